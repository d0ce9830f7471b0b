// The fields of the sweep record (a scan_vfo_record) and of a span block that the scopes
// read and write, named once here. The record gives some of them names of its own meaning
// (the engine's scan fields); a sweep uses them differently.
#pragma once

#include "engine/scan_records.h"
#include "radio/vfo_fields.h"

#include <cstddef>
#include <cstdint>

namespace sweep_field {

inline constexpr std::size_t kFrequency = offsetof(scan_vfo_record, frequency); // uint32, the next point
inline constexpr std::size_t kStep = offsetof(scan_vfo_record, step);           // uint32, Hz
inline constexpr std::size_t kResume = offsetof(scan_vfo_record, source_tick);  // uint32, last point seen
inline constexpr std::size_t kStart = offsetof(scan_vfo_record, low_limit);     // uint32, first point
inline constexpr std::size_t kStop = offsetof(scan_vfo_record, high_limit);     // uint32, exclusive
inline constexpr std::size_t kViewOptions = offsetof(scan_vfo_record, squelch_kind); // uint16, carried
inline constexpr std::size_t kFlags = offsetof(scan_vfo_record, flags);              // uint16
inline constexpr std::size_t kSquelch = offsetof(scan_vfo_record, squelch_level);    // byte, squelch code
inline constexpr std::size_t kVolume = offsetof(scan_vfo_record, volume);            // byte
inline constexpr std::size_t kBandwidth = vfo_field::kIFBandwidth;                   // uint32, Hz
inline constexpr std::size_t kSamplesPerPoint = offsetof(scan_vfo_record, dwell);    // uint16
inline constexpr std::size_t kLockUp = offsetof(scan_vfo_record, lockup);            // uint16, ms
inline constexpr std::size_t kHang = offsetof(scan_vfo_record, hang); // uint16, ms between readings
inline constexpr std::size_t kSweepKind =
    offsetof(scan_vfo_record, hit_limit); // byte: 0 spectrum, 255 band scope
inline constexpr std::size_t kModulation = offsetof(scan_vfo_record, modulation);   // byte
inline constexpr std::size_t kFilter = offsetof(scan_vfo_record, bandwidth);        // byte, filter code
inline constexpr std::size_t kOptionA = offsetof(scan_vfo_record, agc);             // byte, list index
inline constexpr std::size_t kGain = offsetof(scan_vfo_record, model_byte_93);      // byte
inline constexpr std::size_t kAttenuator = offsetof(scan_vfo_record, attenuation);  // byte, list index
inline constexpr std::size_t kOptionB = offsetof(scan_vfo_record, model_bytes_97);  // byte, list index
inline constexpr std::size_t kSweepMarker = offsetof(scan_vfo_record, output1_off); // 255 sweeping, 0 tuned
inline constexpr std::size_t kSquelchSum = offsetof(scan_vfo_record, sum_squelch);  // byte
inline constexpr std::size_t kRepeat = offsetof(scan_vfo_record, lockout_counter);  // byte, 255: sweep again

static_assert(kFrequency == 0 && kStep == 4 && kResume == 8 && kStart == 12 && kStop == 16);
static_assert(kViewOptions == 24 && kFlags == 28 && kSquelch == 30 && kVolume == 31);
static_assert(kBandwidth == 58 && kSamplesPerPoint == 62 && kLockUp == 64 && kHang == 66);
static_assert(kSweepKind == 88 && kModulation == 89 && kFilter == 91 && kOptionA == 92 && kGain == 93);
static_assert(kAttenuator == 96 && kOptionB == 97 && kSweepMarker == 108 && kSquelchSum == 109 &&
              kRepeat == 111);

// Flag bits the scopes set when they open.
inline constexpr uint16_t kOpenedFlags = 0x0F00;

using vfo_field::Read;
using vfo_field::Write;

inline uint32_t Get32(const scan_vfo_record& record, std::size_t offset) {
    return Read<uint32_t>(record, offset);
}
inline void Set32(scan_vfo_record& record, std::size_t offset, uint32_t value) {
    Write<uint32_t>(record, offset, value);
}
inline uint8_t Get8(const scan_vfo_record& record, std::size_t offset) {
    return Read<uint8_t>(record, offset);
}
inline void Set8(scan_vfo_record& record, std::size_t offset, uint8_t value) {
    Write<uint8_t>(record, offset, value);
}

} // namespace sweep_field

namespace span_field {

inline constexpr std::size_t kTime = offsetof(span_block, start_time);          // uint64, 100 ns
inline constexpr std::size_t kDuration = offsetof(span_block, filtered_period); // uint64, one sweep
inline constexpr std::size_t kStart = offsetof(span_block, first_position);     // uint32, Hz
inline constexpr std::size_t kStep = offsetof(span_block, position_step);       // uint32, Hz
inline constexpr std::size_t kPoints = offsetof(span_block, expected_samples);  // uint32
inline constexpr std::size_t kLength = offsetof(span_block, block_length);      // uint32, bytes
inline constexpr std::size_t kSweeps = offsetof(span_block, new_data_counter);  // uint32
inline constexpr std::size_t kLevels = offsetof(span_block, samples);           // where the levels lie
inline constexpr std::size_t kHeader = sizeof(span_block);                      // levels follow here

static_assert(kTime == 0 && kDuration == 8 && kStart == 20 && kStep == 28 && kPoints == 32);
static_assert(kLength == 36 && kSweeps == 56 && kLevels == 60 && kHeader == 64);

} // namespace span_field
