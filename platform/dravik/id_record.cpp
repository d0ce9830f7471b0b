/*
 * Converts ID records to and from text. convert_user clears the record, parses by trunk type and
 * sets the kind byte last; format_user and ReadOutId then choose their layout by that byte, while
 * ScannerIdText goes by the kind of the bank it writes for. Type I IDs depend on kSizeCodes in
 * both directions: TypeISizeCodeOf finds the code for a block, ConvertTypeI packs the parts and
 * format_type1_id writes them. format_user asks for the program-wide styles itself, whereas
 * ReadOutId gets them as arguments.
 */
#include "dravik/id_record.h"

#include "dravik/id_format.h"
#include "dravik/trimmed_text.h"
#include "engine/type1_size_codes.h"
#include "win/formatted_text.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The engine's table of the size codes, in the form this library hands out.
constexpr std::array<SizeCodeShape, 16> ShapesOfTheSizeCodes() {
    std::array<SizeCodeShape, 16> shapes{};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const type1_size_code& c = type1_size_codes[i];
        shapes[i] = {c.block_mask, c.fleets,         c.subfleets,     c.fleet_shift,
                     c.fleet_mask, c.subfleet_shift, c.subfleet_mask, c.user_mask};
    }
    return shapes;
}
constexpr std::array<SizeCodeShape, 16> kSizeCodes = ShapesOfTheSizeCodes();

constexpr uint32_t kFailSoft = 8191;

// A whole unsigned decimal number of at most `maxDigits` digits (no sign, nothing after it).
bool ParseDecimal(const char* text, size_t length, int maxDigits, uint32_t* value) {
    // The digit limit also keeps the 64-bit sum from overflowing, as callers ask for 8 digits at
    // most. On failure *value is left as it was.
    if (length == 0 || length > size_t(maxDigits)) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + uint64_t(text[i] - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    *value = uint32_t(v);
    return true;
}

// Without a dash the text is a plain 16-bit number and the size code stays 0, so it later shows as
// a plain number again. With one, the first digit is the block, the digits up to the dash the
// fleet and the rest the subfleet: "2103-4" is block 2, fleet 103, subfleet 4.
int ConvertTypeI(const std::string& text, IdRecord* id, const uint8_t* fleetMap) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        uint32_t v;
        if (!ParseDecimal(text.data(), text.size(), 5, &v) || v > 0xFFFF) return 1;
        id->value = v;
        return 0;
    }
    // The dash needs a block digit and at least one fleet digit before it; this also keeps dash -
    // 1 below from wrapping round.
    if (!fleetMap || dash < 2) return 1;
    uint32_t block, fleet, subfleet;
    if (!ParseDecimal(text.data(), 1, 1, &block) || block > 7) return 1;
    if (!ParseDecimal(text.data() + 1, dash - 1, 3, &fleet)) return 1;
    if (!ParseDecimal(text.data() + dash + 1, text.size() - dash - 1, 2, &subfleet)) return 1;
    // TypeISizeCodeOf moves its argument down to the block that supplies the code. The copy takes
    // that change, so the block as typed goes into the ID.
    int shownBlock = int(block);
    const int sizeCode = TypeISizeCodeOf(fleetMap, shownBlock);
    const SizeCodeShape& shape = kSizeCodes[sizeCode];
    if (shape.fleets == 0 || fleet >= shape.fleets || subfleet >= shape.subfleets) return 1;
    // The block fills the top three bits (block 2 gives 16384), and the user bits are all set. The
    // range checks above keep fleet and subfleet inside their own bits.
    id->value =
        (block << 13) | (fleet << shape.fleetShift) | (subfleet << shape.subfleetShift) | shape.userMask;
    id->block = uint8_t(block);
    id->fleet = uint8_t(fleet);
    id->subfleet = uint8_t(subfleet);
    id->size_code = uint8_t(sizeCode);
    return 0;
}

} // namespace

const SizeCodeShape& TypeISizeCode(int sizeCode) {
    // The mask keeps any argument inside the table: 16 reads entry 0, and -1 reads entry 15.
    return kSizeCodes[sizeCode & 0x0F];
}

// `block` is also a result: it comes back cut to 0..7 and moved to the block whose code was used.
// With a map starting 4, 15, 15, block 2 steps down to block 0 and answers 4.
int TypeISizeCodeOf(const uint8_t fleetMap[8], int& block) {
    block &= 7;
    int code = fleetMap[block] & 0x0F;
    while (code == 15 && block > 0)
        code = fleetMap[--block] & 0x0F;
    return code == 15 ? 0 : code;
}

int convert_user(const char* text, IdRecord* id, int trunkType, const uint8_t* fleetMap) {
    if (!id) return 1;
    std::memset(id, 0, sizeof *id);
    std::string t = text ? text : "";
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.pop_back();
    size_t start = 0;
    while (start < t.size() && std::isspace(static_cast<unsigned char>(t[start])))
        ++start;
    t.erase(0, start);
    // No ID counts as success under any trunk type, even one the switch rejects; the record stays
    // all zero. A null text ends here too.
    if (t.empty() || t == "0") return 0;
    if (t[0] == 'i' || t[0] == 'I') {
        id->flags = ID_FLAG_INDIVIDUAL;
        t.erase(0, 1);
    }
    int result = 1;
    uint32_t v = 0;
    switch (trunkType) {
    case ID_KIND_MOTOROLA_TYPE_I:
        // An individual ID is a plain number up to 65535 and needs no fleet map; only group IDs go
        // through the block and fleet form.
        result = id->flags ? (ParseDecimal(t.data(), t.size(), 5, &v) && v <= 0xFFFF ? (id->value = v, 0) : 1)
                           : ConvertTypeI(t, id, fleetMap);
        break;
    case ID_KIND_MOTOROLA_TYPE_II:
        result = ParseDecimal(t.data(), t.size(), 6, &v) && v <= 0xFFFF ? (id->value = v, 0) : 1;
        break;
    case ID_KIND_LTR:
        // Area (one digit), home repeater (two) and group (three): "%01u%02u%03u".
        if (!id->flags && t.size() == 6 && ParseDecimal(t.data(), 6, 6, &v)) {
            // "112045" splits into area 1, home 12 and group 45, packed as 8192 + 3072 + 45 =
            // 11309. Exactly six digits are taken, so leading zeros must be typed, and the "i"
            // prefix is refused.
            const uint32_t area = v / 100000, home = v / 1000 % 100, group = v % 1000;
            if (area <= 1 && home <= 31 && group <= 255) {
                id->value = area << 13 | home << 8 | group;
                result = 0;
            }
        }
        break;
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
    case ID_KIND_EDACS_SCT:
        // Group IDs are 11 bits, unit IDs 14.
        if (ParseDecimal(t.data(), t.size(), 6, &v) && v <= (id->flags ? 16383u : 2047u)) {
            id->value = v;
            result = 0;
        }
        break;
    case ID_KIND_P25:
        if (ParseDecimal(t.data(), t.size(), 8, &v) && v <= (id->flags ? 0xFFFFFFu : 0xFFFFu)) {
            id->value = v;
            // A group ID is at most 65535, so its block stays 0; unit 65537 gets block 1.
            id->block = uint8_t(v >> 16);
            result = 0;
        }
        break;
    default:
        break;
    }
    if (result != 0) {
        // The "i" prefix may already have set the individual flag, so a failed text must clear the
        // record again.
        std::memset(id, 0, sizeof *id);
        return 1;
    }
    id->valid = uint8_t(trunkType);
    return 0;
}

std::string format_user(const IdRecord& id) {
    const uint32_t v = id.value;
    const int kind = id.valid;
    switch (kind) {
    case ID_KIND_MOTOROLA_TYPE_I:
    case ID_KIND_MOTOROLA_TYPE_II: {
        if (kind == ID_KIND_MOTOROLA_TYPE_I) {
            const std::string parts = format_type1_id(id.block, id.fleet, id.subfleet, id.size_code & 0x0F);
            // A Type I ID without fleets gives no parts and goes on as a plain Motorola number
            // below.
            if (!parts.empty()) return "     " + parts;
        }
        if (v == kFailSoft) return " FAIL-SOFT ";
        // The value 1616 shows as "065" in style 1 (101 in hex), "800101" in style 2 and "1616"
        // otherwise; the low four bits are dropped in the first two.
        switch (format_motorola_style(255)) {
        case 1:
            return FormattedText("%03X", v >> 4);
        case 2:
            return FormattedText("8%05u", v >> 4);
        default:
            return FormattedText("%u", v);
        }
    }
    case ID_KIND_LTR:
        return FormattedText("%2u-%02u-%03u", (v >> 13) & 1, (v >> 8) & 0x1F, v & 0xFF) +
               (id.extra ? FormattedText(" [%02u]", unsigned(id.extra)) : std::string(" [--]"));
    case ID_KIND_CTCSS:
        return FormattedText("%11.1f", v / 10.0);
    case ID_KIND_DCS:
        return "      D-" + ReadOutId(id, 0, 0, IdReadoutForm::Number).text;
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
        // 255 only asks: the display must not change the program's style.
        switch (format_edacs_style(255)) {
        case 1:
            return FormattedText("%03X", v);
        case 2:
            return "   " + ReadOutId(id, 0, 2, IdReadoutForm::Number).text + "   ";
        default:
            return FormattedText("%11u", v);
        }
    case ID_KIND_PPT:
        return FormattedText("%u-%05u [%x]", (v >> 16) & 3, v & 0xFFFF, unsigned(id.extra));
    case ID_KIND_P25:
        return FormattedText("%11u", v);
    default:
        return "";
    }
}

std::string format_type1_id(unsigned block, unsigned fleet, unsigned subfleet, int sizeCode, char separator) {
    // Besides choosing the layout, this check keeps the remainders below from dividing by zero, as
    // codes 0 and 15 have no fleets. If the code has room for them, block 2, fleet 5, subfleet 3
    // give "2005-3" under code 1 and "205-03" under code 2.
    if (sizeCode < 1 || sizeCode > 14) return "";
    const SizeCodeShape& s = kSizeCodes[sizeCode];
    return FormattedText(sizeCode == 1 ? "%u%03u%c%u" : "%u%02u%c%02u", block & s.blockMask, fleet % s.fleets,
                         separator, subfleet % s.subfleets);
}

std::string format_user_id(const IdRecord& id, int) {
    const std::string text = TrimmedText(format_user(id), " ");
    // The prefix goes on after trimming; otherwise the padding would stand between it and the
    // number.
    return (id.flags & ID_FLAG_INDIVIDUAL) ? "i" + text : text;
}

IdReadout ReadOutId(const IdRecord& id, int motorolaStyle, int edacsStyle, IdReadoutForm form) {
    const bool number = form == IdReadoutForm::Number;
    const uint32_t v = id.value;
    switch (id.valid) {
    case ID_KIND_MOTOROLA_TYPE_I:
        if (const std::string parts = format_type1_id(id.block, id.fleet, id.subfleet, id.size_code, '.');
            !parts.empty()) {
            const std::string text =
                number ? parts : format_type1_id(id.block, id.fleet, id.subfleet, id.size_code, '-');
            // The number comes from the '.' form even when the text uses '-'. The decimals keep a
            // trailing zero of the subfleet visible: one digit under code 1, two under the others.
            return {ID_KIND_MOTOROLA_TYPE_I, text, std::strtod(parts.c_str(), nullptr),
                    id.size_code == 1 ? 1 : 2};
        }
        [[fallthrough]];
    case ID_KIND_MOTOROLA_TYPE_II: {
        const uint32_t n = motorolaStyle == 2 ? v / 16 + 800000 : v;
        return {ID_KIND_MOTOROLA_TYPE_II, FormattedText("%u", n), double(n), 0};
    }
    case ID_KIND_LTR: {
        const unsigned area = (v >> 13) & 1, home = (v >> 8) & 0x1F, group = v & 0xFF;
        // The number form has the six digits convert_user takes; area 0 keeps its zero in the text
        // but not in the double ("012045" against 12045).
        return {ID_KIND_LTR, FormattedText(number ? "%u%02u%03u" : "%u-%02u-%03u", area, home, group),
                double(area * 100000 + home * 1000 + group), 0};
    }
    case ID_KIND_CTCSS:
        return {ID_KIND_CTCSS, FormattedText("%.1f", v / 10.0), v / 10.0, 1};
    case ID_KIND_DCS: {
        // The octal code's digits read as a decimal number on a numeric display.
        const std::string octal = FormattedText("%03o", v & 0x1FF);
        return {ID_KIND_DCS, octal, std::strtod(octal.c_str(), nullptr), 0};
    }
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
        if (edacsStyle == 2) {
            // The 11 bits split 4-4-3: 1234 is agency 9, fleet 10, subfleet 2, giving "9.102" as a
            // number and "9-102" as text.
            const unsigned agency = (v >> 7) & 0xF, fleet = (v >> 3) & 0xF, subfleet = v & 7;
            const std::string afs = FormattedText("%u.%02u%u", agency, fleet, subfleet);
            return {id.valid, number ? afs : FormattedText("%u-%02u%u", agency, fleet, subfleet),
                    std::strtod(afs.c_str(), nullptr), 3};
        }
        return {id.valid, FormattedText("%u", v), double(v), 0};
    default:
        return {};
    }
}

std::string ScannerIdText(const IdRecord& id, int kind, const ScannerIdForm& form) {
    // Comes before the test of the kinds, so an empty record gives noId even for a kind the
    // scanner does not take.
    if (id.valid == 0) return form.noId;
    // The range test must come first, because IdKindBit shifts a 32-bit one by `kind`.
    if (kind < 0 || kind > 31 || (form.kinds & IdKindBit(kind)) == 0) return "";
    const uint32_t v = id.value;
    const auto plain = [v, &form] {
        // With 5 digits, 42 is written "00042", but 0 stays "0" unless zeroFilled is set.
        return v == 0 && !form.zeroFilled ? std::string("0") : FormattedText("%0*u", form.digits, v);
    };
    const bool individual = (id.flags & ID_FLAG_INDIVIDUAL) != 0;
    switch (kind) {
    case ID_KIND_LTR: {
        if (v == 0) return plain();
        // ReadOutId goes by the record's own kind, which may differ from the bank's, so a copy is
        // given the LTR kind.
        IdRecord ltr = id;
        ltr.valid = ID_KIND_LTR;
        return ReadOutId(ltr, 0, 0, IdReadoutForm::Number).text;
    }
    case ID_KIND_MOTOROLA_TYPE_II:
    case ID_KIND_P25:
        return plain();
    case ID_KIND_MOTOROLA_TYPE_I: {
        if (individual) return FormattedText("i%05u", v);
        const std::string parts = format_type1_id(id.block, id.fleet, id.subfleet, id.size_code & 0x0F);
        return parts.empty() ? plain() : parts;
    }
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
        if (v == 0) return plain();
        return individual && form.individualEdacs ? FormattedText("i%05u", v) : plain();
    default:
        return "";
    }
}

int scan_compare_id(const IdRecord& a, const IdRecord& b) {
    // The first key that differs decides, so equal numbers under different system kinds are
    // different IDs.
    const auto order = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (int c = order(a.valid, b.valid)) return c;
    if (int c = order(a.value, b.value)) return c;
    if (int c = order(a.flags & ID_FLAG_INDIVIDUAL, b.flags & ID_FLAG_INDIVIDUAL)) return c;
    return order(a.extra, b.extra);
}
