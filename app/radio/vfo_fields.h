// The fields of a tuning record (scan_vfo_record) that the radio windows reach by position
// because the record gives them no name of their own: named here once, read and written
// through these accessors.
#pragma once

#include "engine/scan_records.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace vfo_field {

inline constexpr std::size_t kNotch = 56;          // int16
inline constexpr std::size_t kIFBandwidth = 58;    // uint32, Hz
inline constexpr std::size_t kVoiceInversion = 70; // uint16
inline constexpr std::size_t kAttack = 78;         // uint16
inline constexpr std::size_t kHang = 80;           // uint16
inline constexpr std::size_t kDecay = 82;          // uint16
inline constexpr std::size_t kBfo = 84;            // int16
inline constexpr std::size_t kIFShift = 86;        // int16
inline constexpr std::size_t kLevel = 72;          // int16, the R75's level
// Bytes the model panels use under their own meanings, by model.
inline constexpr std::size_t kModulation = offsetof(scan_vfo_record, modulation); // MOD_* code
inline constexpr std::size_t kFilter = offsetof(scan_vfo_record, bandwidth);      // filter index
inline constexpr std::size_t kOption92 = offsetof(scan_vfo_record, agc);
inline constexpr std::size_t kOption95 = offsetof(scan_vfo_record, antenna);
inline constexpr std::size_t kAttenuation = offsetof(scan_vfo_record, attenuation);
inline constexpr std::size_t kOption97 = offsetof(scan_vfo_record, model_bytes_97);
inline constexpr std::size_t kOption98 = kOption97 + 1;
inline constexpr std::size_t kOption99 = kOption97 + 2;
static_assert(offsetof(scan_vfo_record, model_fields_44) + 12 == kNotch);
static_assert(offsetof(scan_vfo_record, model_fields_70) == kVoiceInversion);
static_assert(kOption92 == 92 && kOption95 == 95 && kOption97 == 97);
static_assert(kIFShift + 2 == offsetof(scan_vfo_record, hit_limit));

// Named bytes the windows use under their own meaning.
static_assert(offsetof(scan_vfo_record, model_byte_26) == 26); // VSC level
static_assert(offsetof(scan_vfo_record, model_byte_93) == 93); // RF gain
static_assert(offsetof(scan_vfo_record, output1_off) == 108);  // cleared on every write
static_assert(offsetof(scan_vfo_record, info_text) == 113);

// Flag word bits set by the radio view.
inline constexpr uint16_t kSquelchSetByView = 0x100;
inline constexpr uint16_t kVolumeSetByView = 0x200;
inline constexpr uint16_t kVolumeToSend = 0x800;

template <class T> T Read(const scan_vfo_record& record, std::size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof value);
    return value;
}

template <class T> void Write(scan_vfo_record& record, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &value, sizeof value);
}

} // namespace vfo_field
