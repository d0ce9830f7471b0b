#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/position_time_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts the ID styles back however a test leaves them.
class IdRecordTest : public ::testing::Test {
protected:
    // The setters hand back the style they replace, so one call both saves the old style and
    // starts the test from style 0.
    void SetUp() override {
        motorola_ = format_motorola_style(0);
        edacs_ = format_edacs_style(0);
    }
    // Runs after a failed ASSERT as well, so a style set in a table loop can't reach the next
    // test.
    void TearDown() override {
        format_motorola_style(motorola_);
        format_edacs_style(edacs_);
    }
    int motorola_ = 0, edacs_ = 0;
};

// Value and kind come first here, unlike the field order of IdRecord, so Id(4656, 2) leaves the
// rest zero. The braces fill the record by position: reordering its small integer fields would
// change what the cases mean without a compiler error.
IdRecord Id(uint32_t value, uint8_t kind, uint8_t block = 0, uint8_t fleet = 0, uint8_t subfleet = 0,
            uint8_t sizeCode = 0, uint8_t extra = 0, uint16_t flags = 0) {
    return IdRecord{value, flags, block, fleet, subfleet, sizeCode, kind, extra};
}

// Size code 15 in a fleet map says that the block continues the one before it, so the lookup walks
// down to another code and moves the caller's block number along.
TEST_F(IdRecordTest, SizeCodeTableAndFleetMapContinuation) {
    struct Case {
        int code, blockMask, fleets, subfleets, userMask;
    } cases[] = {{0, 7, 0, 0, 0},       {1, 7, 128, 4, 0x00F}, {4, 7, 1, 16, 0x1FF}, {12, 6, 1, 16, 0x3FF},
                 {13, 4, 1, 16, 0x7FF}, {14, 0, 1, 16, 0xFFF}, {15, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const SizeCodeShape& s = TypeISizeCode(c.code);
        EXPECT_EQ(s.blockMask, c.blockMask);
        EXPECT_EQ(s.fleets, c.fleets);
        EXPECT_EQ(s.subfleets, c.subfleets);
        EXPECT_EQ(s.userMask, c.userMask);
    }
    // Blocks 3 and 2 hold 15 and block 1 holds 4, so block 3 resolves to code 4 and block 1. Block
    // 7 steps once, to block 6 with code 0.
    const uint8_t map[8] = {0, 4, 15, 15, 2, 0, 0, 15};
    struct Walk {
        int block, code, resolvedBlock;
    } walks[] = {{1, 4, 1}, {3, 4, 1}, {4, 2, 4}, {7, 0, 6}};
    for (const Walk& w : walks) {
        // A copy, because TypeISizeCodeOf writes the resolved block back through its argument.
        int block = w.block;
        EXPECT_EQ(TypeISizeCodeOf(map, block), w.code) << w.block;
        EXPECT_EQ(block, w.resolvedBlock) << w.block;
    }
    const uint8_t allContinued[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    int block = 5;
    EXPECT_EQ(TypeISizeCodeOf(allContinued, block), 0) << "a final 15 counts as 0";
}

// A Type I ID typed in parts is packed with its user bits set to ones: "0072-2" gives 72 << 6 =
// 4608, 2 << 4 = 32 and 15, together 4655. Result 0 means accepted and 1 refused.
TEST_F(IdRecordTest, ConvertUserFillsTheRecordFromScannerText) {
    uint8_t map[8] = {1, 4, 2, 0, 0, 0, 0, 0};
    struct Case {
        const char* text;
        int trunkType;
        int result;
        uint32_t value = 0;
        uint16_t flags = 0;
        uint8_t block = 0, fleet = 0, subfleet = 0, sizeCode = 0;
    } cases[] = {
        // Type I: block 0 has size code 1 ("%u%03u-%u"), block 1 size code 4, block 2 size code 2.
        {"0072-2", 1, 0, (0u << 13) | (72u << 6) | (2u << 4) | 0x00F, 0, 0, 72, 2, 1},
        {"100-05", 1, 0, (1u << 13) | (5u << 9) | 0x1FF, 0, 1, 0, 5, 4},
        {"215-07", 1, 0, (2u << 13) | (15u << 9) | (7u << 6) | 0x03F, 0, 2, 15, 7, 2},
        {"216-07", 1, 1},          // fleet beyond the size code's 16
        {"300-01", 1, 1},          // block 3 has no fleets
        {"12345", 1, 0, 12345, 0}, // a plain Type I number
        {"i00123", 1, 0, 123, ID_FLAG_INDIVIDUAL},
        {"065535", 2, 0, 65535, 0},
        {"065536", 2, 1},
        {"110023", 3, 0, (1u << 13) | (10u << 8) | 23, 0}, // LTR area 1, home 10, group 23
        {"132023", 3, 1},                                  // home repeater 32
        {"11023", 3, 1},                                   // five digits
        {"002047", 6, 0, 2047, 0},
        {"002048", 8, 1}, // EDACS groups have 11 bits
        {"i16383", 9, 0, 16383, ID_FLAG_INDIVIDUAL},
        {"65535", 12, 0, 65535, 0},
        {"i1234567", 12, 0, 1234567, ID_FLAG_INDIVIDUAL},
        {"12a4", 2, 1},
        {"-5", 2, 1},
        {"99999999999", 12, 1},
        {"  0 ", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a filled record so that stale fields show: refused text must leave value and
        // valid at 0, not at what is put in here.
        IdRecord id = Id(0xDEAD, 9, 9, 9, 9, 9);
        EXPECT_EQ(convert_user(c.text, &id, c.trunkType, map), c.result);
        EXPECT_EQ(id.value, c.result == 0 ? c.value : 0u);
        if (c.result != 0) {
            EXPECT_EQ(id.valid, 0);
            continue;
        }
        EXPECT_EQ(id.flags, c.flags);
        // Zero is accepted text but means no ID, so "  0 " returns 0 and still leaves valid at 0.
        EXPECT_EQ(id.valid, c.value ? c.trunkType : 0);
        // The parts are compared only for IDs typed with a dash; plain numbers such as 12345 have
        // no size code in the table.
        if (c.trunkType == 1 && c.sizeCode) {
            EXPECT_EQ(id.block, c.block);
            EXPECT_EQ(id.fleet, c.fleet);
            EXPECT_EQ(id.subfleet, c.subfleet);
            EXPECT_EQ(id.size_code, c.sizeCode);
        }
    }
    IdRecord id{};
    EXPECT_EQ(convert_user("0072-2", &id, 1, nullptr), 1) << "Type I parts need a fleet map";
}

// In the Motorola cases 0x1230 is 4656; without its low four bits it is 291, shown as 800291 in
// style 2 and as hex 123 in style 1. 0x2A17 is (1 << 13) + (10 << 8) + 23, hence 1-10-023. 0x5AB
// is 1451, or 11 * 128 + 5 * 8 + 3, which EDACS style 2 writes as 11.053. 0x1A5 reads 645 in
// octal.
TEST_F(IdRecordTest, FormatUserByKindAndStyle) {
    struct Case {
        IdRecord id;
        int motorolaStyle, edacsStyle;
        const char* text;
    } cases[] = {
        {Id(0, 1, 9, 200, 6, 1), 0, 0, "     1072-2"},
        {Id(0, 1, 2, 15, 7, 2), 0, 0, "     215-07"},
        {Id(8191, 2), 2, 0, " FAIL-SOFT "},
        {Id(0x1230, 2), 0, 0, "4656"},
        {Id(0x1230, 1, 0, 0, 0, 15), 1, 0, "123"},
        {Id(0x1230, 2), 2, 0, "800291"},
        {Id(0x2A17, 3, 0, 0, 0, 0, 5), 0, 0, " 1-10-023 [05]"},
        {Id(0x2A17, 3), 0, 0, " 1-10-023 [--]"},
        {Id(1230, 4), 0, 0, "      123.0"},
        {Id(0x1A5, 5), 0, 0, "      D-645"},
        {Id(0x5AB, 6), 0, 0, "       1451"},
        {Id(0x5AB, 8), 1, 1, "5AB"},
        {Id(0x5AB, 6), 0, 2, "   11.053   "},
        {Id(0x2ABCD, 11, 0, 0, 0, 0, 0x1F), 0, 0, "2-43981 [1f]"},
        {Id(123456, 12), 0, 0, "     123456"},
        {Id(5, 7), 0, 0, ""},
        {Id(5, 20), 0, 0, ""},
        {Id(5, 0), 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        format_motorola_style(c.motorolaStyle);
        format_edacs_style(c.edacsStyle);
        EXPECT_EQ(format_user(c.id), c.text);
        EXPECT_EQ(format_edacs_style(255), c.edacsStyle) << "formatting never changes a style";
    }
    format_motorola_style(0);
    // format_user_id gives the text without the blanks that format_user puts in front, such as the
    // six before 123.0.
    EXPECT_EQ(format_user_id(Id(77, 2, 0, 0, 0, 0, 0, ID_FLAG_INDIVIDUAL), 0), "i77");
    EXPECT_EQ(format_user_id(Id(1230, 4), 0), "123.0");
    EXPECT_EQ(format_user_id(Id(0, 0), 0), "");
}

// Every window, log and scanner text that writes a Type I ID by its parts reads it here.
TEST(TypeIFleetId, PartsCutToTheSizeCode) {
    // Code 1 writes three fleet digits and one subfleet digit, the other codes with fleets here
    // two of each. In the third case 7 AND 6 is 6, 5 mod 1 is 0 and 20 mod 16 is 4, hence 600-04.
    // Codes 16 and -1 lie outside the table and must give empty text too.
    struct Case {
        unsigned block, fleet, subfleet;
        int sizeCode;
        char separator;
        const char* text;
    } cases[] = {
        {9, 200, 6, 1, '-', "1072-2"}, // block AND 7, fleet mod 128, subfleet mod 4
        {3, 17, 9, 2, '-', "301-01"},  // fleet mod 16, subfleet mod 8
        {7, 5, 20, 12, '-', "600-04"}, // block mask 6, one fleet
        {7, 0, 17, 14, '.', "000.01"}, // block mask 0; the trunk tracker's number form
        {9, 200, 6, 1, '.', "1072.2"},
        // No fleets: the caller writes the plain number.
        {5, 5, 5, 0, '-', ""},
        {5, 5, 5, 15, '-', ""},
        {5, 5, 5, 16, '-', ""},
        {5, 5, 5, -1, '-', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeCode);
        EXPECT_EQ(format_type1_id(c.block, c.fleet, c.subfleet, c.sizeCode, c.separator), c.text);
    }
}

// The trunk read-outs (tracker panels, decoder displays, the recorder) show IDs from here.
TEST(IdReadoutTest, EachKindAsNumberAndAsText) {
    // Kind 0 marks a record with nothing to show. The decimals are kept apart because a double
    // can't hold a trailing zero: 123.0 needs its 1 to print that way. For kind 5, 0x3FF is cut to
    // nine bits, whose octal digits 777 become the decimal number 777. EDACS 9, 12 and 5 pack to
    // 1253, which style 2 splits into 9.125.
    struct Case {
        IdRecord id;
        int motorolaStyle, edacsStyle;
        int kind;
        const char* number;
        const char* text;
        double value;
        int decimals;
    } cases[] = {
        {Id(0, 1, 9, 200, 6, 1), 0, 0, 1, "1072.2", "1072-2", 1072.2, 1},
        {Id(0, 1, 2, 15, 7, 2), 0, 0, 1, "215.07", "215-07", 215.07, 2},
        {Id(4660, 1, 2, 5, 3, 15), 0, 0, 2, "4660", "4660", 4660, 0}, // no fleets: Type II
        {Id(4660, 1, 2, 5, 3, 17), 0, 0, 2, "4660", "4660", 4660, 0}, // the size code as it stands
        {Id(4660, 2, 2, 5, 3, 1), 0, 0, 2, "4660", "4660", 4660, 0},
        {Id(4667, 2), 2, 0, 2, "800291", "800291", 800291, 0}, // the sixteenths dropped
        {Id((1u << 13) | (5u << 8) | 7, 3), 0, 0, 3, "105007", "1-05-007", 105007, 0},
        {Id(1230, 4), 0, 0, 4, "123.0", "123.0", 123.0, 1},
        {Id(0x1FF | 0x200, 5), 0, 0, 5, "777", "777", 777, 0},
        {Id(0x1A5, 5), 0, 0, 5, "645", "645", 645, 0},
        {Id(1234, 6), 0, 0, 6, "1234", "1234", 1234, 0},
        {Id((9u << 7) | (12u << 3) | 5u, 8), 0, 2, 8, "9.125", "9-125", 9.125, 3},
        {Id((5u << 7) | (2u << 3) | 3u, 6), 2, 1, 6, "659", "659", 659, 0}, // only style 2 splits
        {Id(5, 7), 0, 0, 0, "", "", 0, 0},
        {Id(5, 9), 0, 0, 0, "", "", 0, 0},
        {Id(5, 11), 0, 0, 0, "", "", 0, 0},
        {Id(5, 0), 0, 0, 0, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IdReadout asNumber = ReadOutId(c.id, c.motorolaStyle, c.edacsStyle, IdReadoutForm::Number);
        EXPECT_EQ(asNumber.kind, c.kind);
        EXPECT_EQ(asNumber.text, c.number);
        EXPECT_DOUBLE_EQ(asNumber.number, c.value);
        EXPECT_EQ(asNumber.decimals, c.decimals);
        const IdReadout asText = ReadOutId(c.id, c.motorolaStyle, c.edacsStyle, IdReadoutForm::Text);
        EXPECT_EQ(asText.text, c.text);
        EXPECT_EQ(asText.kind, c.kind);
    }
}

TEST(ScannerIdTextTest, ByTheBanksKindInTheScannersForm) {
    // Members left out of the initializer keep their defaults, so kSix differs from kPlain in its
    // digits alone: 001234 against 1234.
    constexpr ScannerIdForm kPlain{};
    constexpr ScannerIdForm kSix{.digits = 6};
    // The forms of scanners that write every number in six digits, and take no LTR.
    constexpr ScannerIdForm kFilled{.noId = "000000",
                                    .digits = 6,
                                    .zeroFilled = true,
                                    .individualEdacs = false,
                                    .kinds = IdKindBit(ID_KIND_MOTOROLA_TYPE_I) | IdKindBit(ID_KIND_EDACS)};
    // A plain number of zero reads as no ID, but a Type I ID with fleets is written from its parts
    // even when its value is 0, as 2005-3 shows. Size code 0x14 cut to 4 bits is 4, with one
    // fleet, so fleet 5 becomes 00. An individual ID gets an i and five digits, unless the form
    // turns that off for EDACS.
    struct Case {
        IdRecord id;
        int kind;
        ScannerIdForm form;
        const char* text;
    } cases[] = {
        {Id(1234, 0), 2, kSix, "0"}, // no ID
        {Id(1234, 2), 2, kSix, "001234"},
        {Id(1234, 2), 2, kPlain, "1234"},
        {Id(0, 2), 2, kSix, "0"},
        {Id(0, 1, 2, 5, 3, 1), 1, kSix, "2005-3"},
        {Id(0, 1, 2, 5, 3, 0x14), 1, kSix, "200-03"}, // the size code cut to 4 bits
        {Id(4660, 1, 2, 5, 3, 15), 1, kSix, "004660"},
        {Id(0, 1, 2, 5, 3, 15), 1, kSix, "0"}, // no fleets: a zero number
        {Id(4660, 1, 0, 0, 0, 1, 0, ID_FLAG_INDIVIDUAL), 1, kPlain, "i04660"},
        {Id(1234, 6), 8, kSix, "001234"},
        {Id(1234, 6, 0, 0, 0, 0, 0, ID_FLAG_INDIVIDUAL), 6, kPlain, "i01234"},
        {Id(0, 6), 6, kSix, "0"},
        {Id((1u << 13) | (5u << 8) | 7, 3), 3, kPlain, "105007"},
        {Id(0, 3), 3, kPlain, "0"},
        {Id(123456, 12), 12, kPlain, "123456"},
        {Id(5, 4), 4, kPlain, ""},
        {Id(1234, 0), 2, kFilled, "000000"},
        {Id(0, 1), 1, kFilled, "000000"},
        {Id(0, 1, 2, 5, 3, 15), 1, kFilled, "000000"},
        {Id(4660, 1, 0, 0, 0, 1, 0, ID_FLAG_INDIVIDUAL), 1, kFilled, "i04660"},
        {Id(1234, 6, 0, 0, 0, 0, 0, ID_FLAG_INDIVIDUAL), 6, kFilled, "001234"},
        {Id(1234, 2), 2, kFilled, ""}, // a kind the form leaves out
        {Id(1234, 3), 3, kFilled, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScannerIdText(c.id, c.kind, c.form), c.text);
    }
}

// Both directions must use the same digit widths, or 0072-2 would not come back. The LTR ID gains
// [--] because its text carries no extra number and the record starts zeroed. The fixture's style
// 0 matters, since another style writes the numbers differently.
TEST_F(IdRecordTest, ConvertedIdsFormatBackToTheirText) {
    uint8_t map[8] = {1, 4, 2, 0, 0, 0, 0, 0};
    struct Case {
        const char* text;
        int trunkType;
        const char* shown;
    } cases[] = {{"0072-2", 1, "0072-2"}, {"215-07", 1, "215-07"}, {"110023", 3, "1-10-023 [--]"},
                 {"1451", 6, "1451"},     {"i123", 2, "i123"},     {"65000", 12, "65000"}};
    for (const Case& c : cases) {
        IdRecord id{};
        ASSERT_EQ(convert_user(c.text, &id, c.trunkType, map), 0) << c.text;
        EXPECT_EQ(format_user_id(id, 0), c.shown);
    }
}

// Minutes are the fraction of a degree times 60: -77.0365 gives 0.0365 * 60 = 2.19, hence W 077
// 02.190. A nonzero second argument selects longitude with three degree digits, and the width pads
// on the left.
TEST(PositionTimeFormatTest, LatitudesLongitudesAndLocalTime) {
    struct Case {
        double degrees;
        int longitude, width;
        const char* text;
    } cases[] = {
        {38.885, 0, 0, "N 38 53.100"},   {-77.0365, 255, 0, "W 077 02.190"},
        {0.0, 0, 14, "   N 00 00.000"},  {-33.9, 0, 0, "S 33 54.000"},
        {179.5, 255, 0, "E 179 30.000"}, {12.5, 255, 18, "      E 012 30.000"},
    };
    for (const Case& c : cases) {
        // An angle is a 32-bit share of the circle, 2^32 for 360 degrees. It fits int32_t only
        // below 180 degrees, since 180 itself would give 2^31.
        const auto angle = int32_t(std::llround(c.degrees * 4294967296.0 / 360.0));
        EXPECT_EQ(format_latlong(angle, c.longitude, c.width), c.text) << c.degrees;
    }
    const std::tm* epoch = SafeLocalTime(86400 * 365);
    ASSERT_NE(epoch, nullptr);
    // The time is midnight UTC on 1 January 1971, which is still 31 December 1970 in zones west of
    // UTC. Month 11 marks that case, so 70 or 71 is expected by zone.
    EXPECT_EQ(epoch->tm_year, 71 - (epoch->tm_mon == 11 ? 1 : 0));
    EXPECT_EQ(SafeLocalTime(-1), nullptr);
}

} // namespace

// The one size-code table answers what the engine's decoders used to keep in a table of their
// own (fleet shift, subfleet shift and mask, ID mask), and the fleet masks follow the shifts.
TEST(TypeISizeCodes, OneTableServesTheDecodersAndTheTexts) {
    struct Former {
        uint8_t fleetShift, subfleetShift, subfleetMask;
        uint16_t idMask;
    };
    constexpr Former kDecoders[16] = {
        {0, 0, 0x0, 0x000},   {6, 4, 0x3, 0x00F},   {9, 6, 0x7, 0x03F},   {10, 7, 0x7, 0x07F},
        {13, 9, 0xF, 0x1FF},  {7, 5, 0x3, 0x01F},   {8, 5, 0x7, 0x01F},   {8, 6, 0x3, 0x03F},
        {9, 7, 0x3, 0x07F},   {10, 8, 0x3, 0x0FF},  {11, 8, 0x7, 0x0FF},  {12, 8, 0xF, 0x0FF},
        {14, 10, 0xF, 0x3FF}, {15, 11, 0xF, 0x7FF}, {16, 12, 0xF, 0xFFF}, {0, 0, 0x0, 0x000}};
    for (int code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        const SizeCodeShape& shape = TypeISizeCode(code);
        EXPECT_EQ(shape.fleetShift, kDecoders[code].fleetShift);
        EXPECT_EQ(shape.subfleetShift, kDecoders[code].subfleetShift);
        EXPECT_EQ(shape.subfleetMask, kDecoders[code].subfleetMask);
        EXPECT_EQ(shape.userMask, kDecoders[code].idMask);
        const int shift = shape.fleetShift;
        // The fleet lies between its shift and the block at bit 13, so code 2 with shift 9 has
        // four bits and mask 15. Shifts 14 to 16 would make 13 - shift negative, which is
        // undefined in C++, so the range is checked first.
        EXPECT_EQ(shape.fleetMask, shift >= 1 && shift <= 13 ? (1u << (13 - shift)) - 1 : 0u);
        // Codes 0 and 15 have no fleets, so their counts are 0 and not mask + 1.
        if (code >= 1 && code <= 14) {
            EXPECT_EQ(shape.fleets, shape.fleetMask + 1);
            EXPECT_EQ(shape.subfleets, shape.subfleetMask + 1);
        }
    }
    // The texts' block masks of the three largest codes.
    EXPECT_EQ(TypeISizeCode(12).blockMask, 6);
    // A wide subfleet takes bits from the block. Code 12 uses bits 10 to 13 and costs the block
    // its lowest bit, code 13 reaches bit 14 and leaves only mask 4, and code 14 covers bits 12 to
    // 15, the whole block.
    EXPECT_EQ(TypeISizeCode(13).blockMask, 4);
    EXPECT_EQ(TypeISizeCode(14).blockMask, 0);
}

TEST(ScanCompareId, TheSameIdMatchesHoweverItIsShown) {
    // The block is taken from the number itself, so two records with one number differ only in
    // what a case sets, such as the size code.
    const auto id = [](uint8_t kind, uint32_t value, uint16_t flags = 0, uint8_t extra = 0,
                       uint8_t sizeCode = 0) {
        IdRecord record{};
        record.valid = kind;
        record.value = value;
        record.flags = flags;
        record.extra = extra;
        record.size_code = sizeCode;
        record.block = uint8_t(value >> 13);
        return record;
    };
    struct Case {
        const char* what;
        IdRecord a, b;
        int sign;
    };
    // Kind outranks number: 100 of kind 12 sorts after 200 of kind 6.
    const Case cases[] = {
        {"the same", id(12, 4711), id(12, 4711), 0},
        {"another size code shows the same number", id(1, 2032, 0, 0, 4), id(1, 2032, 0, 0, 11), 0},
        {"flag bits other than individual", id(12, 7, 0x8), id(12, 7), 0},
        {"no ID on either side", IdRecord{}, IdRecord{}, 0},
        {"a smaller number", id(12, 100), id(12, 200), -1},
        {"another kind first", id(12, 100), id(6, 200), 1},
        {"an individual ID", id(12, 100, ID_FLAG_INDIVIDUAL), id(12, 100), 1},
        {"another home channel", id(3, 100, 0, 2), id(3, 100, 0, 5), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int forward = scan_compare_id(c.a, c.b);
        // Reduced to its sign, because only the direction of the result counts, not its size.
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign);
        // Swapping the sides must flip the sign, or a sort using this comparison would have no
        // consistent order.
        const int backward = scan_compare_id(c.b, c.a);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign);
    }
}
