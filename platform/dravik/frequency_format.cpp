/*
 * Converts frequencies between text a user types and whole hertz in a DWORD, and writes hertz and
 * bandwidths back as text. Parsing reads digits, an optional fraction and an optional unit suffix,
 * then builds the value in 64-bit integers before checking that it fits 32 bits. The formatters
 * are pure integer division and remainder handed to FormatPair, so digits beyond the printed ones
 * are cut off, not rounded. No state is kept between calls.
 */
#include "dravik/frequency_format.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The unsigned parameters convert DWORD arguments to the type %u expects, so each format must use
// exactly two unsigned conversions. Output longer than 31 characters would be cut.
std::string FormatPair(const char* format, unsigned a, unsigned b) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string FormatPair(const char* format, unsigned a) {
    char text[32];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// Hz per unit letter, 0 when the letter names no unit.
uint64_t UnitScale(int unit) {
    switch (std::toupper(unit)) {
    case 'G':
        return 1000000000;
    case 'M':
        return 1000000;
    case 'K':
        return 1000;
    case 'H':
        return 1;
    default:
        return 0;
    }
}

// Only the text is folded, so the word must be given in lower case. The text needs no terminator
// at its length.
bool EqualsIgnoringCase(const char* text, size_t length, const char* word) {
    if (std::strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

// The unit a suffix names ("MHz", "m", "Hz"...), 0 for none, -1 when it is not a unit.
int SuffixUnit(const char* text, size_t length) {
    if (length == 0) return 0;
    for (const char* word : {"ghz", "g"})
        if (EqualsIgnoringCase(text, length, word)) return 'G';
    for (const char* word : {"mhz", "m"})
        if (EqualsIgnoringCase(text, length, word)) return 'M';
    for (const char* word : {"khz", "k"})
        if (EqualsIgnoringCase(text, length, word)) return 'K';
    for (const char* word : {"hz", "h"})
        if (EqualsIgnoringCase(text, length, word)) return 'H';
    return -1;
}

} // namespace

// Returns 0 on success, 1 for unusable text or unit, or kFrequencyTooHigh; the output is written
// only on success. A typed suffix wins over the unit argument.
int convert_frequency(const char* text, DWORD* hz, int unit) {
    if (!text || !hz) return 1;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // Whole and fraction digits, kept exactly: a double would turn 145.0125 into 145012499.
    uint64_t whole = 0;
    int wholeDigits = 0;
    bool huge = false; // more digits than any frequency: read on, so that bad text still tells
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (whole > 9999999999ull)
            huge = true;
        else
            whole = whole * 10 + (*p - '0');
        ++p;
        ++wholeDigits;
    }
    char fraction[10] = {};
    int fractionDigits = 0;
    bool point = false;
    if (*p == '.') {
        point = true;
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // Nine digits reach 1 Hz even in GHz; later ones are read but dropped.
            if (fractionDigits < 9) fraction[fractionDigits++] = *p;
            ++p;
        }
    }
    // Accepts "5." and ".5", but rejects a lone point, a sign or empty text.
    if (wholeDigits == 0 && fractionDigits == 0) return 1;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* suffix = p;
    size_t suffixLength = std::strlen(suffix);
    while (suffixLength > 0 && std::isspace(static_cast<unsigned char>(suffix[suffixLength - 1])))
        --suffixLength;
    // Whatever follows the number must be a unit as a whole, so "1.2.3" fails on the suffix ".3".
    const int typed = SuffixUnit(suffix, suffixLength);
    if (typed < 0) return 1;

    int chosen = typed ? typed : unit;
    // With no suffix, "145" means 145 MHz, while "100000" means 100000 Hz.
    if (!typed && unit == kFrequencyUnitAuto) chosen = (point || whole < 100000) ? 'M' : 'H';
    const uint64_t scale = UnitScale(chosen);
    if (scale == 0) return 1;
    // Above 4294967295 in any unit it is too high, and below it the product cannot overflow.
    if (huge || whole > 0xFFFFFFFFull) return kFrequencyTooHigh;

    uint64_t value = whole * scale;
    uint64_t place = scale;
    // Each digit is worth a tenth of the one before. For 145.0125 MHz, 145000000 gains 0, 10000,
    // 2000 and 500, giving 145012500. Digits below 1 Hz are ignored.
    for (int i = 0; i < fractionDigits && place > 1; ++i) {
        place /= 10;
        value += uint64_t(fraction[i] - '0') * place;
    }
    // The fraction can still cross the limit: 4294.967295 MHz fits, 4294.967296 does not.
    if (value > 0xFFFFFFFFull) return kFrequencyTooHigh;
    *hz = static_cast<DWORD>(value);
    return 0;
}

bool scaled_to_hertz(double value, double scale, DWORD* hz) {
    // The range is tested after rounding and before the cast, since converting NaN or an
    // out-of-range double to an integer is undefined.
    const double rounded = std::round(value * scale);
    if (!hz || !std::isfinite(rounded) || rounded < 0 || rounded > 4294967295.0) return false;
    *hz = static_cast<DWORD>(rounded);
    return true;
}

// 145012550 gives "  145.0125": the last 50 Hz are cut.
std::string format_freq_vhf(DWORD hz) {
    return FormatPair("%5u.%04u", hz / 1000000, (hz % 1000000) / 100);
}

std::string format_frequency_vhf(DWORD hz) {
    return format_freq_vhf(hz);
}

std::string format_freq_hf(DWORD hz) {
    return FormatPair("%7u.%03u", hz / 1000, hz % 1000);
}

std::string format_frequency_hf(DWORD hz) {
    return format_freq_hf(hz);
}

std::string format_freq_lhf(DWORD hz) {
    return FormatPair("%4u.%06u", hz / 1000000, hz % 1000000);
}

std::string format_frequency_lhf(DWORD hz) {
    return format_freq_lhf(hz);
}

std::string format_freq(DWORD hz) {
    return FormatPair("%5u.%06u", hz / 1000000, hz % 1000000);
}

std::string format_frequency(DWORD hz) {
    if (hz >= 1000000) return FormatPair("%5u.%04u MHz", hz / 1000000, (hz % 1000000) / 100);
    if (hz >= 1000) return FormatPair("%3u.%03u kHz", hz / 1000, hz % 1000);
    return FormatPair("%3u Hz", hz);
}

std::string format_bandwidth(DWORD b) {
    if (b == 0) return "";
    if (b < 1000) return FormatPair("%u Hz", b);
    // Uses the fewest decimals that show the value, up to two: 25000 gives "25 kHz", 12500 "12.5
    // kHz", 6250 "6.25 kHz".
    if (b < 1000000) {
        if (b % 1000 == 0) return FormatPair("%u kHz", b / 1000);
        if (b % 100 != 0) return FormatPair("%u.%02u kHz", b / 1000, (b % 1000) / 10);
        return FormatPair("%u.%01u kHz", b / 1000, (b % 1000) / 100);
    }
    if (b % 1000000 == 0) return FormatPair("%u MHz", b / 1000000);
    if (b % 100000 == 0) return FormatPair("%u.%01u MHz", b / 1000000, (b % 1000000) / 100000);
    // Three decimals are needed only when the 1 kHz digits matter: 1536000 gives "1.536 MHz",
    // while 1250000 falls through to "1.25 MHz".
    if (b % 10000 != 0) return FormatPair("%u.%03u MHz", b / 1000000, (b % 1000000) / 1000);
    return FormatPair("%u.%02u MHz", b / 1000000, (b % 1000000) / 10000);
}
