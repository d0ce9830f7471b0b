// TrunkTracker IV replies as numbered fields, and the text forms of the values that are not
// plain numbers: positions, numbers with a word for none or infinite, colours, hexadecimal
// codes, plan kinds, modulations and key digits.
#include "mfc/precompiled.h"

#include "transfer/Load.h"

#include "engine/device_fields.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// A reply is split into at most 36 fields, counting its leading word as field 0; text beyond the
// 36th is dropped.
constexpr std::size_t kFieldCount = 36;

// Units of 360/2^32 degree per degree, minute, second and hundredth of a second.
constexpr int64_t kDegree = 11930464;
constexpr int64_t kMinute = 198841;
constexpr int64_t kSecond = 3314;
constexpr int64_t kHundredth = 33;

const char* const kColors[] = {"OFF", "BLUE", "RED", "MAGENTA", "GREEN", "CYAN", "YELLOW", "WHITE"};
const char* const kModulations[] = {"AUTO", "AM", "FM", "NFM", "WFM", "FMB"};

bool SameWord(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The leading decimal digits of `text` (0 when none), kept to 32 bits as the scanner's
// numbers are.
DWORD LeadingNumber(const std::string& text) {
    // "12AB" gives 12 and "AB" gives 0. Larger numbers wrap at 32 bits, so "4294967297" gives 1.
    DWORD value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + DWORD(c - '0');
    }
    return value;
}

// The digits of text[from, from + count) as a number; false when one is not a digit.
bool Digits(const std::string& text, std::size_t from, std::size_t count, int64_t& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// A position text of `degreeDigits` degree digits, minutes, seconds, hundredths and the
// hemisphere letter; 0 when it is malformed or lies outside a signed 32-bit angle.
int32_t DecodePosition(const std::string& text, std::size_t degreeDigits, char negative) {
    // Two-digit minutes, seconds and hundredths plus the letter make 7, so a latitude has 9
    // characters and a longitude 10. The check must come first, because Digits indexes the text
    // without testing its length.
    if (text.size() != degreeDigits + 7) return 0;
    int64_t degrees, minutes, seconds, hundredths;
    if (!Digits(text, 0, degreeDigits, degrees) || !Digits(text, degreeDigits, 2, minutes) ||
        !Digits(text, degreeDigits + 2, 2, seconds) || !Digits(text, degreeDigits + 4, 2, hundredths))
        return 0;
    // "45300000N" becomes 45 * 11930464 + 30 * 198841 = 542836110.
    int64_t value = degrees * kDegree + minutes * kMinute + seconds * kSecond + hundredths * kHundredth;
    // Tested before the sign is applied, so both hemispheres share one limit: 180 degrees is
    // 2147483520 and fits, 181 degrees is 2159413984 and reads as 0.
    if (value > INT32_MAX) return 0;
    if (text.back() == negative) value = -value;
    return int32_t(value);
}

std::string EncodePosition(int32_t angle, const char* format, char positive, char negative) {
    // Widened before the negation below, since -2147483648 has no positive counterpart in 32 bits.
    int64_t a = angle;
    char hemisphere = positive;
    if (a < 0) {
        hemisphere = negative;
        a = -a;
    }
    const int64_t degrees = a / kDegree;
    int64_t r = a % kDegree;
    const int64_t minutes = r / kMinute;
    r %= kMinute;
    const int64_t seconds = r / kSecond;
    r %= kSecond;
    // The unit constants are rounded down, so a remainder of 3313 divided by 33 gives 100; the cap
    // keeps the field at two digits.
    const int64_t hundredths = std::min<int64_t>(r / kHundredth, 99);
    char text[24];
    std::snprintf(text, sizeof text, format, int(degrees), int(minutes), int(seconds), int(hundredths),
                  hemisphere);
    return text;
}

} // namespace

// Cuts the reply held in m_device at its commas and fills the text and number arrays that
// FieldText and FieldValue read until the next call. The count returned includes the word:
// "RMB,12" gives 2, with 12 in field 1. A null `expected` accepts whatever word came back.
int CMemoryLoader::SplitReply(const char* expected) {
    const char* reply = reinterpret_cast<const char*>(&m_device) + DEVICE_FIELD_REPLY_TEXT;
    std::string work(reply, strnlen(reply, DEVICE_FIELD_REPLY_TEXT_SIZE));
    m_fieldTexts[0].clear();
    std::size_t i = 0;
    while (i < kFieldCount) {
        // A trailing comma still counts as an empty last field, so "RMB," gives 2; an empty reply
        // gives 1 with an empty word.
        if (work.empty()) {
            m_fieldTexts[i].clear();
            m_fieldValues[i++] = 0;
            break;
        }
        const std::size_t comma = work.find(',');
        const std::string text = work.substr(0, comma);
        // Both "-1" and "0" get the number 0, so a caller that must tell them apart compares the
        // text, as CreateObject does.
        m_fieldTexts[i] = text;
        // "-1" is the scanner's word for nothing there.
        m_fieldValues[i++] = SameWord(text, "-1") ? 0 : LeadingNumber(text);
        if (comma == std::string::npos) break;
        work.erase(0, comma + 1);
    }
    m_fieldCount = int(i);
    // With the count at 0 the accessors return empty text and 0, so fields of a wrong reply cannot
    // be taken for an answer.
    if (expected != nullptr && !SameWord(m_fieldTexts[0], expected)) {
        m_fieldCount = 0;
        return 0;
    }
    return int(i);
}

std::string CMemoryLoader::FieldText(int index) const {
    return index >= 0 && index < m_fieldCount ? m_fieldTexts[std::size_t(index)] : std::string();
}

DWORD CMemoryLoader::FieldValue(int index) const {
    return index >= 0 && index < m_fieldCount ? m_fieldValues[std::size_t(index)] : 0;
}

int32_t CMemoryLoader::DecodeLatitude(const std::string& text) {
    return DecodePosition(text, 2, 'S');
}

int32_t CMemoryLoader::DecodeLongitude(const std::string& text) {
    return DecodePosition(text, 3, 'W');
}

std::string CMemoryLoader::EncodeLatitude(int32_t angle) {
    return EncodePosition(angle, "%02d%02d%02d%02d%c", 'N', 'S');
}

std::string CMemoryLoader::EncodeLongitude(int32_t angle) {
    return EncodePosition(angle, "%03d%02d%02d%02d%c", 'E', 'W');
}

std::string CMemoryLoader::EncodeNumberOrNone(WORD value) {
    return value >= 1 && value <= 999 ? std::to_string(value) : "NONE";
}

std::string CMemoryLoader::EncodeColor(BYTE value) {
    return kColors[value & 7];
}

std::string CMemoryLoader::EncodeRedGreenBacklight(BYTE value) {
    return value == 0 || EncodeColor(value) == "GREEN" ? "GREEN" : "RED";
}

std::string CMemoryLoader::EncodeHexCode(WORD value) {
    // Tested first because 0xFFFF also lies above 0xFFF. Of the rest, 0x1A gives "01A" and 0x1000
    // gives "SRCH".
    if (value == 0xFFFF) return "NONE";
    if (value > 0xFFF) return "SRCH";
    char text[8];
    std::snprintf(text, sizeof text, "%03X", unsigned(value));
    return text;
}

std::string CMemoryLoader::EncodeStdSplCustom(BYTE value) {
    // The remainder keeps the index inside the table, so 3 comes out as "STD" again.
    static const char* const kKinds[] = {"STD", "SPL", "CUSTOM"};
    return kKinds[value % 3];
}

BYTE CMemoryLoader::DecodeModulation(const std::string& text) {
    for (std::size_t i = 0; i < std::size(kModulations); ++i)
        if (SameWord(text, kModulations[i])) return BYTE(i);
    return 0;
}

BYTE CMemoryLoader::DecodeNumberOrInf(const std::string& text) {
    // 255 stands for infinite here and in EncodeNumberOrInf. Other numbers keep their low 8 bits,
    // so "300" gives 44.
    return SameWord(text, "INF") ? 255 : BYTE(LeadingNumber(text));
}

std::string CMemoryLoader::EncodeNumberOrInf(BYTE value) {
    return value == 255 ? "INF" : std::to_string(value);
}

BYTE CMemoryLoader::DecodeKeyDigits(int index, int width) const {
    const std::string text = FieldText(index);
    // 255 means no key and goes back out as "." in EncodeKeyDigits. The width is only checked to
    // be 1 or 2; it does not limit the digits read.
    if (text.empty() || text[0] == '.' || (width != 1 && width != 2)) return 255;
    return BYTE(FieldValue(index));
}

std::string CMemoryLoader::EncodeKeyDigits(BYTE value, int width) {
    if (value == 255) return ".";
    // The width cuts from the left and never pads: 12 in width 1 gives "2", and 5 in width 2 gives
    // "5".
    if (width == 1) return std::to_string(value % 10);
    if (width == 2) return std::to_string(value % 100);
    return ".";
}
