// Token lists and bit maps of the engine's scan programs, as the core library writes and reads them.
#include "dravik/roster_compile.h"

#include <cstring>
#include <iterator>

namespace scan_tokens {
namespace {

// Data bytes after tokens 0..76: -1 invalid, -2 the text token (runs to its byte with bit 7).
// clang-format off
constexpr signed char kDataLength[kLastValid + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0-15 modulation
    -1,                                             // 16 invalid
    4, 2, 2, 2, 2,                                  // 17-21 frequency
    4, 2, 4, 2, 2, 2, 2, 2, 4,                      // 22-30
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,          // 31-43
    2, 1, 16,                                       // 44-46
    0, 0, 0, 0, 0, 0, 0, 0,                         // 47-54 yields, lock marks, end
    -2,                                             // 55 text
    4, 0, 2, 1, 1, 2, 1, 1, 1, 1, 2,                // 56-66
    2, 2, 2, 2, 2, 2, 2,                            // 67-73
    1, 8, 1,                                        // 74-76
};
// clang-format on

// A token that copies its data into the record at `offset`. Where two tokens set one field
// (a narrow one widened, a wide one), the narrow one comes first and is used when it fits.
struct ValueToken {
    uint8_t token;
    uint8_t offset;
    uint8_t width;     // bytes in the record
    uint8_t dataWidth; // bytes after the token
};
constexpr ValueToken kValueTokens[] = {
    {22, 8, 4, 4},     {66, 24, 2, 2},  {63, 26, 1, 1},  {64, 27, 1, 1},  {43, 28, 2, 1},  {44, 28, 2, 2},
    {45, 30, 1, 1},    {62, 31, 1, 1},  {29, 32, 4, 2},  {30, 32, 4, 4},  {58, 36, 2, 2},  {59, 42, 1, 1},
    {23, 56, 2, 2},    {24, 58, 4, 4},  {25, 62, 2, 2},  {26, 66, 2, 2},  {60, 68, 2, 1},  {61, 68, 2, 2},
    {67, 70, 2, 2},    {68, 72, 2, 2},  {69, 74, 2, 2},  {70, 76, 2, 2},  {71, 78, 2, 2},  {72, 80, 2, 2},
    {73, 82, 2, 2},    {27, 84, 2, 2},  {28, 86, 2, 2},  {31, 88, 1, 1},  {32, 91, 1, 1},  {33, 92, 1, 1},
    {65, 93, 1, 1},    {74, 94, 1, 1},  {34, 95, 1, 1},  {35, 96, 1, 1},  {36, 97, 1, 1},  {75, 98, 8, 8},
    {37, 106, 1, 1},   {38, 107, 1, 1}, {39, 108, 1, 1}, {40, 109, 1, 1}, {41, 110, 1, 1}, {42, 112, 1, 1},
    {46, 113, 16, 16},
};

// Record bytes no token sets. A list entry that differs there needs a template of its own;
// the lock-out counter (+111) is the engine's own in a list and is not compared.
constexpr uint8_t kUntokened[][2] = {{4, 8}, {12, 20}, {38, 42}, {43, 44}, {44, 56}, {64, 66}};

constexpr size_t kModulation = 89;
constexpr size_t kModulationCopy = 90;
constexpr size_t kFrequency = 0;
constexpr size_t kTagOffset = 20;

uint32_t ReadLE(const uint8_t* p, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width && i < 4; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void WriteLE(uint8_t* p, size_t width, uint32_t v) {
    for (size_t i = 0; i < width; ++i)
        p[i] = i < 4 ? uint8_t(v >> (8 * i)) : 0;
}

void Append(std::vector<uint8_t>* out, uint8_t token, const uint8_t* data, size_t width) {
    out->push_back(token);
    out->insert(out->end(), data, data + width);
}

void AppendNumber(std::vector<uint8_t>* out, uint8_t token, uint32_t value, size_t width) {
    uint8_t bytes[4];
    WriteLE(bytes, width, value);
    Append(out, token, bytes, width);
}

// The shortest frequency token for `hz`.
void AppendFrequency(std::vector<uint8_t>* out, uint32_t hz) {
    struct Compact {
        uint8_t token;
        uint32_t unit;
        uint32_t base;
    };
    constexpr Compact kCompact[] = {
        {18, 5000, 0}, {19, 5000, 300000000}, {20, 12500, 0}, {21, 12500, 800000000}};
    for (const Compact& c : kCompact) {
        if (hz < c.base || (hz - c.base) % c.unit != 0) continue;
        const uint32_t n = (hz - c.base) / c.unit;
        if (n <= 0xFFFF) return AppendNumber(out, c.token, n, 2);
    }
    AppendNumber(out, 17, hz, 4);
}

// Applies one value token to the record; false for a token that sets nothing here.
void Apply(uint8_t token, const uint8_t* data, uint8_t* record) {
    if (token <= 15) {
        record[kModulation] = token;
        record[kModulationCopy] = token;
        return;
    }
    switch (token) {
    case 17:
        WriteLE(record + kFrequency, 4, ReadLE(data, 4));
        return;
    case 18:
        WriteLE(record + kFrequency, 4, ReadLE(data, 2) * 5000u);
        return;
    case 19:
        WriteLE(record + kFrequency, 4, ReadLE(data, 2) * 5000u + 300000000u);
        return;
    case 20:
        WriteLE(record + kFrequency, 4, ReadLE(data, 2) * 12500u);
        return;
    case 21:
        WriteLE(record + kFrequency, 4, ReadLE(data, 2) * 12500u + 800000000u);
        return;
    case kTag:
        WriteLE(record + kTagOffset, 4, ReadLE(data, 4));
        return;
    case 76:
        record[kModulationCopy] = data[0];
        return;
    case kText: {
        std::memset(record + 113, 0, 16);
        for (size_t i = 0; i < 16; ++i) {
            record[113 + i] = data[i] & 0x7F;
            if (data[i] & 0x80) break;
        }
        return;
    }
    default:
        break;
    }
    for (const ValueToken& v : kValueTokens)
        if (v.token == token) {
            if (v.width > 4)
                std::memcpy(record + v.offset, data, v.width);
            else
                WriteLE(record + v.offset, v.width, ReadLE(data, v.dataWidth));
            return;
        }
}

} // namespace

bool IsYield(uint8_t token) {
    return (token >= kYield && token <= kLastCount) || token == kSearchYield;
}

uint8_t YieldForLock(uint8_t lockout) {
    if (lockout == 255) return kLocked;
    if (lockout == 1) return kTempFirst;
    return kYield;
}

uint8_t LockForYield(uint8_t token) {
    if (token == kLocked) return 255;
    if (token >= kTempFirst && token <= kLastCount) return 1;
    return 0;
}

size_t TokenLength(const uint8_t* token, size_t available) {
    if (!token || available == 0 || token[0] > kLastValid || kDataLength[token[0]] == -1) return 0;
    if (token[0] == kText) {
        for (size_t taken = 1; taken <= 16; ++taken) {
            if (taken >= available) return 0;
            if (token[taken] & 0x80) return taken + 1;
        }
        return 17;
    }
    const size_t length = 1 + size_t(kDataLength[token[0]]);
    return length <= available ? length : 0;
}

bool EncodeEntry(const scan_vfo_record& base, const scan_vfo_record& record, uint32_t tag, uint8_t lockout,
                 std::vector<uint8_t>* out) {
    const auto* want = reinterpret_cast<const uint8_t*>(&record);
    const auto* have = reinterpret_cast<const uint8_t*>(&base);
    for (const auto& span : kUntokened)
        if (std::memcmp(want + span[0], have + span[0], size_t(span[1] - span[0])) != 0) return false;
    const uint8_t modulation = want[kModulation];
    if (modulation != have[kModulation] && modulation > 15) return false;

    AppendNumber(out, kTag, tag, 4);
    if (ReadLE(want, 4) != ReadLE(have, 4)) AppendFrequency(out, ReadLE(want, 4));
    uint8_t copy = have[kModulationCopy];
    if (modulation != have[kModulation] ||
        (want[kModulationCopy] != copy && modulation <= 15 && want[kModulationCopy] == modulation)) {
        out->push_back(modulation);
        copy = modulation;
    }
    if (want[kModulationCopy] != copy) AppendNumber(out, 76, want[kModulationCopy], 1);
    for (size_t i = 0; i < std::size(kValueTokens); ++i) {
        const ValueToken& v = kValueTokens[i];
        if (std::memcmp(want + v.offset, have + v.offset, v.width) == 0) continue;
        // A narrow token is followed by its wide twin for the same field: use whichever holds it.
        const bool hasWide = i + 1 < std::size(kValueTokens) && kValueTokens[i + 1].offset == v.offset;
        if (hasWide) {
            const uint32_t value = ReadLE(want + v.offset, v.width);
            if (value >> (8 * v.dataWidth) == 0)
                AppendNumber(out, v.token, value, v.dataWidth);
            else
                AppendNumber(out, kValueTokens[i + 1].token, value, kValueTokens[i + 1].dataWidth);
            ++i;
            continue;
        }
        Append(out, v.token, want + v.offset, v.width);
    }
    out->push_back(YieldForLock(lockout));
    return true;
}

std::vector<DecodedEntry> DecodeEntries(const scan_vfo_record& base, const uint8_t* list, size_t length) {
    std::vector<DecodedEntry> entries;
    DecodedEntry entry{base, 0, 0, 0};
    size_t at = 0;
    while (at < length) {
        const uint8_t token = list[at];
        if (token == kEnd) break;
        const size_t size = TokenLength(list + at, length - at);
        if (size == 0) break;
        if (IsYield(token)) {
            entry.tag = uint32_t(entry.record.channel_tag);
            entry.yield = token;
            entry.yieldOffset = at;
            entries.push_back(entry);
            entry = DecodedEntry{base, 0, 0, 0};
        } else {
            Apply(token, list + at + 1, reinterpret_cast<uint8_t*>(&entry.record));
        }
        at += size;
    }
    return entries;
}

} // namespace scan_tokens

namespace scan_maps {

uint32_t RangeSteps(uint32_t lower, uint32_t upper, uint32_t step) {
    if (step == 0 || upper <= lower) return 0;
    return (upper - lower) / step;
}

uint32_t MapSize(uint32_t steps) {
    if (steps == 0) return 0;
    const uint64_t bytes = (uint64_t((steps - 1) | 7) + 1) / 8 + kHeadSize;
    return bytes <= kMaxMapSize ? uint32_t(bytes) : 0;
}

bool TestBit(const uint8_t* map, uint32_t size, uint32_t k) {
    const uint64_t byte = kHeadSize + uint64_t(k / 8);
    return map && byte < size && (map[byte] >> (k % 8)) & 1;
}

void SetBit(uint8_t* map, uint32_t size, uint32_t k, bool on) {
    const uint64_t byte = kHeadSize + uint64_t(k / 8);
    if (!map || byte >= size) return;
    if (on)
        map[byte] = uint8_t(map[byte] | (1u << (k % 8)));
    else
        map[byte] = uint8_t(map[byte] & ~(1u << (k % 8)));
}

} // namespace scan_maps
