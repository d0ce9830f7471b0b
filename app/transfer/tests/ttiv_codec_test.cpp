// TrunkTracker IV replies split into fields, and the value encodings, by tables of cases.
#include "transfer/Load.h"

#include "dravik/id_record.h"
#include "dravik/profile_objects.h"
#include "engine/device_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Fills the loader's own reply buffer, where SplitReply finds its text, so no radio is needed. The
// whole buffer is zeroed first: otherwise the tail of a longer earlier reply would follow a
// shorter one. The length is not checked here, so a case's reply has to be shorter than the
// buffer, which also keeps a zero after its last character.
void SetReply(CMemoryLoader& loader, const std::string& reply) {
    char* text = reinterpret_cast<char*>(&loader.DeviceCopy()) + DEVICE_FIELD_REPLY_TEXT;
    std::memset(text, 0, DEVICE_FIELD_REPLY_TEXT_SIZE);
    std::memcpy(text, reply.data(), reply.size());
}

TEST(TtivSplitReply, CountsFieldsAndReadsValues) {
    struct Case {
        const char* reply;
        const char* expected;
        int count;
        std::vector<std::string> texts;
        std::vector<DWORD> values;
    };
    // A null expected word accepts whatever comes, and even an empty reply then counts as one
    // empty field. A wrong first word gives 0, while "rmb" still matches "RMB". Values come from
    // the leading digits alone: "12abc" reads 12, and "x9", "-1" and an empty field read 0.
    const Case cases[] = {
        {"", nullptr, 1, {""}, {0}},
        {"", "RMB", 0, {}, {}},
        {"MEM,12,34,,5", "MEM", 5, {"MEM", "12", "34", "", "5"}, {0, 12, 34, 0, 5}},
        {"SSP,1,", "SSP", 3, {"SSP", "1", ""}, {0, 1, 0}},
        {"RMB,-1", "RMB", 2, {"RMB", "-1"}, {0, 0}},
        {"rmb,7", "RMB", 2, {"rmb", "7"}, {0, 7}},
        {"CLR,OK", "MEM", 0, {}, {}},
        {"SCO,12abc,x9", "SCO", 3, {"SCO", "12abc", "x9"}, {0, 12, 0}},
        {",,", nullptr, 3, {"", "", ""}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " / " + (c.expected ? c.expected : "(none)"));
        CMemoryLoader loader;
        SetReply(loader, c.reply);
        EXPECT_EQ(loader.SplitReply(c.expected), c.count);
        // Runs over the expected texts, so a refused reply, whose lists are empty, is checked by
        // its count alone.
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(loader.FieldText(int(i)), c.texts[i]) << "field " << i;
            EXPECT_EQ(loader.FieldValue(int(i)), c.values[i]) << "field " << i;
        }
    }
}

TEST(TtivSplitReply, CutsALongReplyAtThirtySixFieldsAndForgetsOlderFields) {
    CMemoryLoader loader;
    std::string reply = "CSP";
    // The command word and the numbers 1 to 39 make 40 fields, four more than are kept. The word
    // is field 0, so the last one kept, field 35, holds the number 35.
    for (int i = 1; i < 40; ++i)
        reply += "," + std::to_string(i);
    SetReply(loader, reply);
    EXPECT_EQ(loader.SplitReply("CSP"), 36);
    EXPECT_EQ(loader.FieldValue(35), 35u);
    // The same loader is used again on purpose: a fresh one would have no older fields to forget.
    SetReply(loader, "CSP,9");
    EXPECT_EQ(loader.SplitReply("CSP"), 2);
    // A field past this reply's end reads as empty, not as what the long reply left.
    EXPECT_EQ(loader.FieldText(2), "");
    EXPECT_EQ(loader.FieldValue(2), 0u);
}

TEST(TtivPositions, EncodeAndDecode) {
    struct Case {
        int32_t angle;
        const char* latitude;
        const char* longitude;
    };
    // The digits are degrees, minutes, seconds and hundredths, worth 11930464, 198841, 3314 and 33
    // units. So 12050742 is 12 degrees, 5 minutes, 7 seconds and 42 hundredths. A remainder of
    // 3313 is less than a second, yet 3313 / 33 is 100, which two digits cannot hold, hence 99.
    // For INT32_MIN, 180 degrees take 2147483520 of the 2147483648 units, and the 128 left make 3
    // hundredths.
    const Case cases[] = {
        {0, "00000000N", "000000000E"},
        {-1, "00000000S", "000000000W"},
        {11930464 * 45 + 198841 * 30, "45300000N", "045300000E"},
        {-(11930464 * 12 + 198841 * 5 + 3314 * 7 + 33 * 42), "12050742S", "012050742W"},
        {3313, "00000099N", "000000099E"}, // a remainder of 3300-3313 units is at most 99 hundredths
        {INT32_MIN, "", "180000003W"},     // the most negative angle has no positive twin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // A latitude has two digits for its degrees, so the 180 degrees of this angle have no text
        // to expect.
        if (c.angle != INT32_MIN) {
            EXPECT_EQ(CMemoryLoader::EncodeLatitude(c.angle), c.latitude);
        }
        EXPECT_EQ(CMemoryLoader::EncodeLongitude(c.angle), c.longitude);
    }
    struct Decode {
        const char* text;
        bool longitude;
        int32_t angle;
    };
    // A latitude is 9 characters long and a longitude 10, the hemisphere letter included.
    // Malformed text gives 0, the same as a true zero position, so a caller cannot tell the two
    // apart by the result. The colon in the last case is the character right after '9', which
    // tests the upper edge of the digit check.
    const Decode decodes[] = {
        {"45300000N", false, 11930464 * 45 + 198841 * 30},
        {"12050742S", false, -(11930464 * 12 + 198841 * 5 + 3314 * 7 + 33 * 42)},
        {"12050742s", false, 11930464 * 12 + 198841 * 5 + 3314 * 7 + 33 * 42}, // upper case only
        {"4530000N", false, 0},                                                // wrong length
        {"4530x000N", false, 0},                                               // not a digit
        {"012050742W", true, -(11930464 * 12 + 198841 * 5 + 3314 * 7 + 33 * 42)},
        {"999595999E", true, 0}, // beyond a 32-bit angle: malformed, no overflow
        {"0120507:2E", true, 0},
    };
    for (const Decode& d : decodes) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(d.longitude ? CMemoryLoader::DecodeLongitude(d.text)
                              : CMemoryLoader::DecodeLatitude(d.text),
                  d.angle);
    }
}

TEST(TtivValueWords, EncodeAndDecode) {
    // Only 1 to 999 go out as numbers; the values on either side of that range, 0 and 1000, become
    // the word NONE.
    EXPECT_EQ(CMemoryLoader::EncodeNumberOrNone(1), "1");
    EXPECT_EQ(CMemoryLoader::EncodeNumberOrNone(999), "999");
    EXPECT_EQ(CMemoryLoader::EncodeNumberOrNone(0), "NONE");
    EXPECT_EQ(CMemoryLoader::EncodeNumberOrNone(1000), "NONE");
    // The codes passed are 8 to 15, so the case holds only if the bits above the low three are
    // ignored. Those three add up like light: 1 is blue, 2 red and 4 green, so 3 is magenta, 5
    // cyan, 6 yellow and 7 white.
    const char* colors[] = {"OFF", "BLUE", "RED", "MAGENTA", "GREEN", "CYAN", "YELLOW", "WHITE"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CMemoryLoader::EncodeColor(BYTE(i + 8)), colors[i]);
    // A red-or-green backlight: the profile's colour codes, and 1 as earlier reads stored red.
    const struct {
        BYTE code;
        const char* sent;
    } backlights[] = {{0, "GREEN"}, {1, "RED"}, {2, "RED"}, {3, "RED"},    {4, "GREEN"},
                      {5, "RED"},   {6, "RED"}, {7, "RED"}, {12, "GREEN"}, {10, "RED"}};
    // Only 0 and 4 come out green. Codes 12 and 10 are 4 and 2 with a higher bit set and give the
    // same words as those, so here too the low three bits decide.
    for (const auto& b : backlights) {
        SCOPED_TRACE(int(b.code));
        EXPECT_EQ(CMemoryLoader::EncodeRedGreenBacklight(b.code), b.sent);
    }
    // Codes go out as three upper-case hex digits, zeros in front. The two values after them do
    // not fit three digits and stand for words instead.
    EXPECT_EQ(CMemoryLoader::EncodeHexCode(0), "000");
    EXPECT_EQ(CMemoryLoader::EncodeHexCode(0xABC), "ABC");
    EXPECT_EQ(CMemoryLoader::EncodeHexCode(0x1000), "SRCH");
    EXPECT_EQ(CMemoryLoader::EncodeHexCode(0xFFFF), "NONE");
    EXPECT_EQ(CMemoryLoader::EncodeStdSplCustom(0), "STD");
    EXPECT_EQ(CMemoryLoader::EncodeStdSplCustom(4), "SPL");
    EXPECT_EQ(CMemoryLoader::EncodeStdSplCustom(5), "CUSTOM");
    // Case does not matter, and an unknown word such as "USB" reads as 0, the same code as AUTO.
    const std::pair<const char*, BYTE> modes[] = {{"AUTO", 0}, {"auto", 0}, {"AM", 1},  {"fm", 2},
                                                  {"NFM", 3},  {"WFM", 4},  {"FMB", 5}, {"USB", 0}};
    for (const auto& [text, code] : modes)
        EXPECT_EQ(CMemoryLoader::DecodeModulation(text), code) << text;
    // The byte 255 stands for INF in both directions, so it cannot also be sent as a number.
    EXPECT_EQ(CMemoryLoader::DecodeNumberOrInf("inf"), 255);
    EXPECT_EQ(CMemoryLoader::DecodeNumberOrInf("30"), 30);
    EXPECT_EQ(CMemoryLoader::DecodeNumberOrInf("258"), 2); // low 8 bits
    EXPECT_EQ(CMemoryLoader::EncodeNumberOrInf(255), "INF");
    EXPECT_EQ(CMemoryLoader::EncodeNumberOrInf(5), "5");
}

TEST(TtivKeyDigits, DecodeAndEncode) {
    struct Case {
        const char* field;
        int width;
        BYTE key;
    };
    // 255 is the key for "no digits": an empty field, a leading dot and a width other than 1 or 2
    // all give it. A negative number gives 0 instead.
    const Case cases[] = {{"", 2, 255},  {".", 1, 255}, {".5", 2, 255}, {"-1", 2, 0},
                          {"42", 2, 42}, {"7", 1, 7},   {"7", 3, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CMemoryLoader loader;
        SetReply(loader, std::string("SSP,") + c.field);
        ASSERT_EQ(loader.SplitReply("SSP"), 2);
        EXPECT_EQ(loader.DecodeKeyDigits(1, c.width), c.key);
    }
    // The width keeps the last digits: 123 in two is "23", 17 in one is "7". The test for 255 has
    // to come before that cut, or 255 in one digit would be sent as "5" and not as the dot.
    EXPECT_EQ(CMemoryLoader::EncodeKeyDigits(123, 2), "23");
    EXPECT_EQ(CMemoryLoader::EncodeKeyDigits(7, 1), "7");
    EXPECT_EQ(CMemoryLoader::EncodeKeyDigits(17, 1), "7");
    EXPECT_EQ(CMemoryLoader::EncodeKeyDigits(255, 1), ".");
    EXPECT_EQ(CMemoryLoader::EncodeKeyDigits(255, 2), ".");
    EXPECT_EQ(CMemoryLoader::EncodeKeyDigits(5, 3), ".");
}

TEST(TtivTalkGroupIds, TextByTheSystemsKind) {
    struct Case {
        int kind;
        uint32_t value;
        uint16_t flags;
        uint8_t block, fleet, subfleet, sizeCode;
        // In the first case size code 0x11 is cut to 1, which gives block 9 AND 7 = 1, fleet 130
        // mod 128 = 2 and subfleet 5 mod 4 = 1, so "1002-1". An individual ID takes the "i" form
        // even where its size code has fleets. For kind 3, 0x2305 splits into bit 13 (1), the five
        // bits below it (3) and the low byte (5), giving "1", "03" and "005". Kind 9 has no form
        // and gives an empty text.
        const char* text;
    } cases[] = {
        {1, 0, 0, 9, 130, 5, 0x11, "1002-1"}, // the size code's high bits are dropped
        {1, 300, 0, 0, 0, 0, 0, "300"},       {1, 42, ID_FLAG_INDIVIDUAL, 0, 0, 0, 4, "i00042"},
        {1, 300, 0, 9, 130, 5, 15, "300"}, // size code 15 has no fleets either: the plain number
        {3, 0x2305, 0, 0, 0, 0, 0, "103005"}, {3, 0, 0, 0, 0, 0, 0, "0"},
        {2, 4112, 0, 0, 0, 0, 0, "4112"},     {12, 123456, 0, 0, 0, 0, 0, "123456"},
        {6, 0, 0, 0, 0, 0, 0, "0"},           {8, 77, ID_FLAG_INDIVIDUAL, 0, 0, 0, 0, "i00077"},
        {6, 2049, 0, 0, 0, 0, 0, "2049"},     {9, 5, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        IdRecord id{};
        id.value = c.value;
        id.flags = c.flags;
        id.block = c.block;
        id.fleet = c.fleet;
        id.subfleet = c.subfleet;
        id.size_code = c.sizeCode;
        id.valid = uint8_t(c.kind);
        EXPECT_EQ(CMemoryLoader::TalkGroupIdText(id, c.kind), c.text) << c.kind << " " << c.value;
        // The call changes the record it is given: the size code is left cut to its low 4 bits.
        EXPECT_EQ(id.size_code, c.sizeCode & 0x0F);
    }
    IdRecord none{};
    EXPECT_EQ(CMemoryLoader::TalkGroupIdText(none, 2), "0");
}

TEST(TtivToneIndex, ReadAndWrite) {
    // Indexes 64 to 113 are CTCSS tones in tenths of a hertz, so 670 is 67.0 Hz. 128 to 231 are
    // DCS codes, stored as plain numbers: 19 is octal 023 and 492 is octal 754. 127 is the tone
    // search, told by flag 0x80. 114 and 232 lie just past the two ranges and store no tone.
    struct Case {
        unsigned index;
        uint32_t code;
        uint8_t kind;
        uint16_t flags;
    } cases[] = {
        {0, 0, 0, 0},    {64, 670, 4, 0},  {76, 1000, 4, 0}, {113, 2541, 4, 0}, {127, 0, 10, 0x80},
        {128, 19, 5, 0}, {231, 492, 5, 0}, {114, 0, 0, 0},   {232, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Freq freq;
        // Values from an earlier tone, which have to be gone after the store, also when the index
        // has no tone.
        freq.m_toneCode = 999;
        freq.m_toneFlags = 0x100;
        CMemoryLoader::StoreScannerTone(freq, c.index);
        EXPECT_EQ(freq.m_toneCode, c.code) << c.index;
        EXPECT_EQ(freq.m_toneKind, c.kind) << c.index;
        EXPECT_EQ(freq.m_toneFlags, c.flags) << "the record is cleared first";
        EXPECT_EQ(CMemoryLoader::ScannerToneIndex(freq), c.index == 114 || c.index == 232 ? 0u : c.index);
    }
    // The search flag comes before the code: 1000 is the tone of index 76, yet the result is 127.
    Freq search;
    search.m_toneFlags = 0x80;
    search.m_toneCode = 1000;
    EXPECT_EQ(CMemoryLoader::ScannerToneIndex(search), 127u);
    Freq dcsMarked;
    // Bit 0x8000 in the code marks a DCS code here, with no kind set; without the bit it is 19
    // again, index 128.
    dcsMarked.m_toneCode = 0x8000 | 19;
    EXPECT_EQ(CMemoryLoader::ScannerToneIndex(dcsMarked), 128u);
    // A tone has to match exactly: 1001 is not taken for its neighbour 1000 but reads as no tone.
    Freq unknown;
    unknown.m_toneCode = 1001;
    unknown.m_toneKind = 4;
    EXPECT_EQ(CMemoryLoader::ScannerToneIndex(unknown), 0u);
}

} // namespace
