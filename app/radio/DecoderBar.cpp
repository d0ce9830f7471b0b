/*
 * Turns a decoded ID into the text for an LCD matrix. ShowId hands the record and the display's
 * column count to IdText, which picks a format from the record's system byte. EDACS IDs and
 * Motorola IDs written as one number also follow the current number style, which is asked for at
 * each call, so nothing is kept between calls.
 */
#include "radio/DecoderBar.h"

#include "dravik/id_format.h"

#include <array>
#include <cstdio>

IMPLEMENT_DYNCREATE(CIDDisplay, CiLCDMatrixX)

namespace {

// Motorola Type I size codes: how block, fleet and subfleet are cut (index = size code).
constexpr std::array<unsigned, 16> kBlockMask = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 6, 4, 0, 0};
constexpr std::array<unsigned, 16> kFleetModulus = {0, 128, 16, 8, 1, 64, 32, 32, 16, 8, 4, 2, 1, 1, 1, 0};
// The zeros at 0 and 15 must not be used as divisors; IdText leaves before dividing for those size
// codes.
constexpr std::array<unsigned, 16> kSubfleetModulus = {0, 4, 8, 8, 16, 4, 8, 4, 4, 4, 8, 16, 16, 16, 16, 0};

enum IdKind : BYTE {
    kMotorolaTypeI = 1,
    kMotorolaTypeII = 2,
    kLtr = 3,
    kCtcss = 4,
    kDcs = 5,
    kEdacs = 6,
    kEdacsAlt = 8,
    kPpt = 11,
};

constexpr uint32_t kFailSoft = 8191;
// The style calls answer the current style without changing it for these arguments.
constexpr int kAskMotorolaStyle = 255;
constexpr int kAskEdacsStyle = 85;

// Text beyond 63 characters is cut. The arguments go through C varargs, so their types must match
// the format.
template <typename... Args> std::string Format(const char* format, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Fail-soft is tested before the style, so it reads the same in every style. With 4656, style 1
// gives 123 and style 2 gives 800291, both from the value shifted right by 4.
std::string MotorolaText(uint32_t v) {
    if (v == kFailSoft) return " FAIL-SOFT ";
    switch (format_motorola_style(kAskMotorolaStyle)) {
    case 1:
        return Format("%03X", v >> 4);
    case 2:
        return Format("8%05u", v >> 4);
    default:
        return Format("%u", v);
    }
}

} // namespace

std::string CIDDisplay::IdText(const scan_id_record* id, long columns) {
    if (!id) return "";
    const uint32_t v = id->value;
    const BYTE kind = id->system;
    const BYTE extra = id->reserved;
    switch (kind) {
    case kMotorolaTypeI: {
        const unsigned size = id->parts_valid;
        if (size == 0 || size >= 15) return MotorolaText(v);
        const unsigned block = id->part1 & kBlockMask[size];
        // Size code 2 with parts 9, 20 and 3 gives block 1, fleet 4 and subfleet 3, shown as
        // 104-03.
        const unsigned fleet = id->part2 % kFleetModulus[size];
        const unsigned subfleet = id->part3 % kSubfleetModulus[size];
        return Format(size == 1 ? "     %u%03u-%u" : "     %u%02u-%02u", block, fleet, subfleet);
    }
    case kMotorolaTypeII:
        return MotorolaText(v);
    case kLtr: {
        std::string text = Format("%2u-%02lu-%03lu", (v >> 13) & 1u, (unsigned long)((v >> 8) & 0x1F),
                                  (unsigned long)(v & 0xFF));
        // The nine characters of the ID plus five for the bracket make 14, hence the column test.
        if (columns >= 14) text += extra ? Format(" [%02u]", unsigned(extra)) : std::string(" [--]");
        return text;
    }
    case kCtcss:
        return Format("%11.1f", double(v) / 10.0);
    case kDcs:
        return Format("      D-%03o", v & 0x1FF);
    case kEdacs:
    case kEdacsAlt:
        switch (format_edacs_style(kAskEdacsStyle)) {
        case 1:
            return Format("%03lX", (unsigned long)v);
        case 2:
            // 1234 splits into 9, 10 and 2 and is shown as 9.102.
            return Format("   %d.%02d%d   ", int((v >> 7) & 0xF), int((v >> 3) & 0xF), int(v & 0x7));
        default:
            return Format("%11u", v);
        }
    case kPpt:
        return Format("%u-%05lu [%x]", (v >> 16) & 3u, (unsigned long)(v & 0xFFFF), unsigned(extra));
    default:
        return ""; // none, 7, 9, 10, 12..19 and what is not an ID (20 and above)
    }
}

void CIDDisplay::ShowId(const scan_id_record* id) {
    if (!m_hWnd) return;
    SetText(IdText(id, GetColumnCount()).c_str());
}
