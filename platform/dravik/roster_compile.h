// Scan lists into scan programs: the pieces of the engine's program layout that a scan list's
// compile writes and its map copies read back. The layout itself is the engine's
// (engine/scan_records.h); the token numbers and lengths below are that layout's, named once
// here for the core library, which does not link the engine.
#pragma once

#include "engine/scan_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scan_tokens {
inline constexpr uint8_t kYield = 47;     // open entry
inline constexpr uint8_t kLocked = 48;    // locked entry
inline constexpr uint8_t kTempFirst = 49; // temporary lock-out, first count
inline constexpr uint8_t kLastCount = 53; // temporary lock-out, last count
inline constexpr uint8_t kEnd = 54;
inline constexpr uint8_t kText = 55;
inline constexpr uint8_t kTag = 56;
inline constexpr uint8_t kSearchYield = 57; // open entry holding a SEARCH engine's hit
inline constexpr uint8_t kLastValid = 76;

bool IsYield(uint8_t token);
// The yield token for an object's lock-out byte (255 locked, 1 temporary, else open) and back.
uint8_t YieldForLock(uint8_t lockout);
uint8_t LockForYield(uint8_t token);
// The whole length of the token at `token` (token byte and data) within `available` bytes; 0
// for an invalid token or one cut off.
size_t TokenLength(const uint8_t* token, size_t available);

// Appends one list entry to `out`: the tag, the tokens that turn `base` into `record`, and the
// yield token for `lockout`. False (nothing appended) when `record` differs from `base` in a
// field no token sets; such a record needs a template of its own.
bool EncodeEntry(const scan_vfo_record& base, const scan_vfo_record& record, uint32_t tag, uint8_t lockout,
                 std::vector<uint8_t>* out);
// A list's entries as the engine would yield them: each entry's record, tag and yield token.
struct DecodedEntry {
    scan_vfo_record record;
    uint32_t tag;
    uint8_t yield;
    size_t yieldOffset; // of the yield token, from the list's start
};
// Walks a list (stops at the end token, an invalid token or the end of the bytes).
std::vector<DecodedEntry> DecodeEntries(const scan_vfo_record& base, const uint8_t* list, size_t length);
} // namespace scan_tokens

namespace scan_maps {
// The 8-byte head of a skip or heard map, and the largest lock-out map a range keeps.
inline constexpr uint32_t kHeadSize = 8;
inline constexpr uint32_t kMaxMapSize = 65504;
// Steps of a range: (upper - lower) / step; 0 when the step is 0 or the upper limit is not
// above the lower.
uint32_t RangeSteps(uint32_t lower, uint32_t upper, uint32_t step);
// The map's size, head included, for `steps` steps: 0 when there are none or it would exceed
// kMaxMapSize.
uint32_t MapSize(uint32_t steps);
// Bit k of a map: bit k mod 8 of byte 8 + k / 8 (false past `size`).
bool TestBit(const uint8_t* map, uint32_t size, uint32_t k);
void SetBit(uint8_t* map, uint32_t size, uint32_t k, bool on);
} // namespace scan_maps

// Engine limits a compiled program keeps within.
inline constexpr uint32_t kMaxProgramChannels = 0xFFFF;
inline constexpr uint64_t kMaxProgramLength = 0xFFFFFFFFull - SCAN_ENGINE_RECORD_SIZE;
// Program flag: the device scans its own memory.
inline constexpr uint16_t PROGRAM_FLAG_DEVICE_PASS_THROUGH = 0x2;
// Channel flag: the channel has an ID filter.
inline constexpr uint32_t CHANNEL_FLAG_ID_LIST = 0x800;
// Channel types (`chan_type`).
namespace scan_channel_kind {
inline constexpr uint8_t kList = 1;
inline constexpr uint8_t kRange = 2;
inline constexpr uint8_t kRangeHeard = 3;
inline constexpr uint8_t kSingle = 4;
} // namespace scan_channel_kind
