/*
 * Checks the compact byte string that carries changes of a device record from one side to a mirror
 * on the other. The encoder compares a current record with a previous one and writes a tag and
 * payload for each changed item, closed by a zero byte. The decoder applies such a string to a
 * record, skipping tags it does not know and refusing malformed input before changing anything.
 * Records start zeroed and are compared as whole memory images, so a stray write to any field is
 * noticed.
 */
#include "core/status_codec.h"
#include "engine/scan_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Device images are 4 KB: keep them off the stack, zeroed.
std::unique_ptr<device> NewDevice() {
    auto record = std::make_unique<device>();
    // Clears padding as well as fields, which the bytewise comparison in SameImage depends on.
    std::memset(record.get(), 0, sizeof(device));
    return record;
}

// Encodes twice: into a buffer, then with a null output that only measures the length. Both must
// agree. The 0xEE filling keeps bytes the encoder failed to write from passing as zeros.
Bytes Encode(const device& current, const device& previous) {
    Bytes out(STATUS_DELTA_MAX, 0xEE);
    DWORD length = status_delta_encode(out.data(), &current, &previous);
    EXPECT_EQ(length, status_delta_encode(nullptr, &current, &previous));
    out.resize(length);
    return out;
}

bool SameImage(const device& a, const device& b) {
    return std::memcmp(&a, &b, sizeof(device)) == 0;
}

// Equal records give length 0 with no end byte, and the output stays untouched. The shared word
// has its 0x4000 bit set, so it is left out for being equal and not for lacking that bit.
TEST(StatusDeltaEncodeTest, EqualRecordsEncodeToNothing) {
    auto a = NewDevice(), b = NewDevice();
    a->status_words[3] = 0x4001;
    b->status_words[3] = 0x4001;
    BYTE out[STATUS_DELTA_MAX];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(status_delta_encode(out, a.get(), b.get()), 0u);
    EXPECT_EQ(out[0], 0xEE);
}

// Payloads are little-endian, so 0x1234 becomes 34 12. A status word takes four bytes, the word
// first and its index last: word 5 holding 0x4123 gives 23 41 00 05. A text is sent with all 16
// bytes even if one changed. When nothing that can be sent has changed, the result is empty,
// without an end byte.
TEST(StatusDeltaEncodeTest, ItemsCarryTheirFieldsInTagOrder) {
    struct Case {
        const char* name;
        void (*change)(device&);
        Bytes expected;
    } cases[] = {
        {"signal", [](device& d) { d.signal = 12; }, {0x01, 0x0C, 0x00}},
        {"driver byte", [](device& d) { d.driver_byte = 0xFF; }, {0x02, 0xFF, 0x00}},
        {"live byte 7", [](device& d) { d.live_byte_7 = 9; }, {0x07, 0x09, 0x00}},
        {"live value A", [](device& d) { d.live_value_a = 0x1234; }, {0x40, 0x34, 0x12, 0x00}},
        {"live value B", [](device& d) { d.live_value_b = 0xBEEF; }, {0x41, 0xEF, 0xBE, 0x00}},
        {"status flags",
         [](device& d) { d.status_flags = 0x01020304; },
         {0x80, 0x04, 0x03, 0x02, 0x01, 0x00}},
        {"live value D",
         [](device& d) { d.live_value_d = 0xA0B0C0D0; },
         {0x81, 0xD0, 0xC0, 0xB0, 0xA0, 0x00}},
        {"status word 5",
         [](device& d) { d.status_words[5] = 0x4123; },
         {0x82, 0x23, 0x41, 0x00, 0x05, 0x00}},
        {"status word without the present bit", [](device& d) { d.status_words[5] = 0x0123; }, {}},
        {"text 2",
         [](device& d) { std::memcpy(d.text_2, "ABCDEFGHIJKLMNOP", 16); },
         {0xC1, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0x00}},
        {"fields the delta does not carry",
         [](device& d) {
             d.driver_state = 3;
             d.status_word = 7;
             d.radio_name[0] = 'x';
         },
         {}},
        {"several, in tag order",
         [](device& d) {
             // The fields are changed in reverse order, so the expected string shows that the
             // encoder orders items by tag and not by time of change.
             d.text_1[15] = 1;
             d.status_words[19] = 0x4000;
             d.live_value_a = 2;
             d.signal = 3;
         },
         {0x01, 0x03, 0x40, 0x02, 0x00, 0x82, 0x00, 0x40, 0x00, 19, 0xC0, 0, 0, 0,
          0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0,    0, 1, 0x00}},
    };
    for (const auto& c : cases) {
        auto previous = NewDevice(), current = NewDevice();
        c.change(*current);
        EXPECT_EQ(Encode(*current, *previous), c.expected) << c.name;
    }
}

TEST(StatusDeltaEncodeTest, EverythingChangedFitsTheLongestDelta) {
    auto previous = NewDevice(), current = NewDevice();
    current->signal = current->driver_byte = 1;
    current->live_byte_3 = current->live_byte_4 = current->live_byte_5 = current->live_byte_6 =
        current->live_byte_7 = 1;
    current->live_value_a = current->live_value_b = 1;
    current->status_flags = current->live_value_d = 1;
    // The 0x4000 bit is needed for each word to be sent at all. By the item sizes in the table
    // above, the total is 7 * 2 + 2 * 3 + 2 * 5 + 20 * 5 + 3 * 17 + 1 = 182 bytes, and it must
    // match STATUS_DELTA_MAX exactly, since callers size their buffers with it.
    for (int word = 0; word < 20; ++word)
        current->status_words[word] = 0x4001;
    current->text_1[0] = current->text_2[0] = current->text_3[0] = 'a';
    EXPECT_EQ(Encode(*current, *previous).size(), STATUS_DELTA_MAX);
}

TEST(StatusDeltaRoundTripTest, DecodingTheDeltaMakesTheMirrorEqual) {
    // A mirror that follows a changing device through a series of deltas ends up equal in
    // every field the delta carries.
    std::mt19937 random(7);
    // The live record changes, last_sent holds what the other side was last told, and the mirror
    // is touched only by the decoder.
    auto mirror = NewDevice(), last_sent = NewDevice(), live = NewDevice();
    for (int round = 0; round < 200; ++round) {
        switch (random() % 6) {
        case 0:
            live->signal = BYTE(random());
            break;
        case 1:
            live->live_value_b = WORD(random());
            break;
        case 2:
            live->status_flags = DWORD(random());
            break;
        case 3:
            // Without the 0x4000 bit the encoder would leave the word out and the mirror would
            // fall behind.
            live->status_words[random() % 20] = WORD(0x4000 | random());
            break;
        case 4:
            live->text_3[random() % 16] = char(random());
            break;
        case 5:
            live->live_byte_5 = BYTE(random());
            break;
        }
        Bytes delta = Encode(*live, *last_sent);
        // A random value can equal the old one, which gives an empty delta. The decoder refuses
        // empty input, so the round is skipped; last_sent already matches the live record then.
        if (delta.empty()) continue;
        ASSERT_EQ(status_delta_decode(delta.data(), DWORD(delta.size()), mirror.get()), SCAN_OK) << round;
        std::memcpy(last_sent.get(), live.get(), sizeof(device));
    }
    // The whole image can be compared because the rounds above change only fields that the delta
    // carries.
    EXPECT_TRUE(SameImage(*mirror, *live));
}

// Unknown tags can be skipped because the top two bits of a tag tell its payload length: 1, 2, 4
// or 16 bytes. That is how 0x45 passes over two bytes and 0xC7 over sixteen, leaving the known
// items between them readable.
TEST(StatusDeltaDecodeTest, AppliesKnownItemsAndSkipsUnknownOnes) {
    auto record = NewDevice();
    const Bytes delta = {
        0x45, 0xAA, 0xBB,           // unknown two-byte item
        0x01, 0x0C,                 // signal
        0x3F, 0x99,                 // unknown one-byte item
        0x82, 0x23, 0x41, 0x77, 25, // status word 25 % 20 = 5; bits 16..23 ignored
        0xC7, 1,    2,    3,    4,    5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, // unknown 16-byte item
        0x9F, 1,    2,    3,    4,                                               // unknown four-byte item
        0x80, 0x04, 0x03, 0x02, 0x01,                                            // status flags
        0x00,
    };
    ASSERT_EQ(status_delta_decode(delta.data(), DWORD(delta.size()), record.get()), SCAN_OK);
    auto expected = NewDevice();
    expected->signal = 12;
    expected->status_words[5] = 0x4123;
    expected->status_flags = 0x01020304;
    EXPECT_TRUE(SameImage(*record, *expected));
}

// The bytes 02 07 after the first zero would set the driver byte to 7 if decoding went on.
TEST(StatusDeltaDecodeTest, StopsAtTheEndByte) {
    auto record = NewDevice();
    const Bytes delta = {0x01, 0x05, 0x00, 0x02, 0x07, 0x00};
    ASSERT_EQ(status_delta_decode(delta.data(), DWORD(delta.size()), record.get()), SCAN_OK);
    EXPECT_EQ(record->signal, 5);
    EXPECT_EQ(record->driver_byte, 0);
}

// Several strings begin with a valid signal item, 01 05, and break off later. The record must
// still be unchanged, so the decoder has to check the whole string before applying its first item.
TEST(StatusDeltaDecodeTest, MalformedStringsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"no end byte", {0x01, 0x05}},
        {"one-byte payload cut off", {0x01}},
        {"two-byte payload cut off", {0x01, 0x05, 0x40, 0x34}},
        {"four-byte payload cut off", {0x80, 1, 2, 3}},
        {"sixteen-byte payload cut off",
         {0xC0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'}},
        {"unknown item cut off", {0x01, 0x05, 0xFF, 1, 2}},
        {"payload fits but the end byte is missing", {0x40, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        // Each string sits at the very end of its own heap block, so a read past it is caught
        // by the address sanitizer.
        auto data = std::make_unique<BYTE[]>(c.data.size() + 1);
        // Starting one byte into the block keeps the string's end at the block's end, and gives
        // the empty case a pointer that is not null, so it is refused for its length and not as a
        // missing buffer.
        BYTE* start = data.get() + 1;
        if (!c.data.empty()) std::memcpy(start, c.data.data(), c.data.size());
        auto record = NewDevice(), untouched = NewDevice();
        EXPECT_EQ(status_delta_decode(start, DWORD(c.data.size()), record.get()), SCAN_E_BAD_ARGUMENT)
            << c.name;
        EXPECT_TRUE(SameImage(*record, *untouched)) << c.name;
    }
}

// Fixed seeds make a failure repeatable. The first loop has no zero byte, so each string must be
// refused, including those of length 0.
TEST(StatusDeltaDecodeTest, GarbageNeverReadsPastItsLength) {
    std::mt19937 random(11);
    auto record = NewDevice();
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = random() % 64;
        std::vector<BYTE> garbage(length);
        for (auto& byte : garbage)
            byte = BYTE(random() | 1); // no end byte anywhere
        // A block of exactly the string's length lets the address sanitizer catch a read beyond
        // it.
        auto data = std::make_unique<BYTE[]>(length);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (length) std::memcpy(data.get(), garbage.data(), length);
        EXPECT_EQ(status_delta_decode(data.get(), DWORD(length), record.get()), SCAN_E_BAD_ARGUMENT);
    }
    // Random items that do end within their length are applied without complaint.
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = 1 + random() % 64;
        auto data = std::make_unique<BYTE[]>(length);
        for (std::size_t i = 0; i < length; ++i)
            data[i] = BYTE(random());
        // Random bytes may or may not form a complete string, so both results are accepted. The
        // point is that decoding stays within the length and returns no other status.
        WORD status = status_delta_decode(data.get(), DWORD(length), record.get());
        EXPECT_TRUE(status == SCAN_OK || status == SCAN_E_BAD_ARGUMENT);
    }
}

// The decoder reports a missing buffer with its own code, apart from malformed data. In the
// encoder call a null output is allowed, as Encode uses it to measure, so the 0 comes from the
// missing current record.
TEST(StatusDeltaDecodeTest, MissingBuffersAreRefused) {
    auto record = NewDevice();
    const BYTE end = 0;
    EXPECT_EQ(status_delta_decode(nullptr, 1, record.get()), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(status_delta_decode(&end, 1, nullptr), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(status_delta_encode(nullptr, nullptr, record.get()), 0u);
}

} // namespace
