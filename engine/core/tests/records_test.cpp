// Record images: sizes and offsets are checked at compile time in scan_records.h; these tests
// check what the compiler cannot see: that each field reads the little-endian bytes at its
// place with the right width and sign, and the meaning of status words and fix years.
// Packed fields are read as values (unary +): a reference to one may be misaligned.
#include "engine/scan_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Writes the low `width` bytes of value, lowest first, so 0x01F4 with width 2 stores F4 then 01.
// Shifting the value rather than copying its memory gives the same bytes whatever the host's byte
// order. The image is not grown: it must already hold offset + width bytes.
void put_le(std::vector<std::uint8_t>& image, std::size_t offset, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        image[offset + i] = std::uint8_t(value >> (8 * i));
}

// The bytes are copied into a real Record instead of casting the vector's pointer, which would
// break the aliasing rules. The image must hold at least sizeof(Record) bytes, and Record must be
// trivially copyable.
template <typename Record> Record from_image(const std::vector<std::uint8_t>& image) {
    Record record;
    std::memcpy(&record, image.data(), sizeof record);
    return record;
}

struct field_case {
    const char* name;
    std::size_t offset;
    int width;
    std::uint64_t bytes; // what the image holds, little-endian
    // A lambda without captures converts to this plain function pointer. Widening to 64 bits
    // exposes the field's sign: four FF bytes give -1 from a signed field, while two FF bytes give
    // 65535 from an unsigned one.
    std::int64_t (*read)(const device&);
    std::int64_t expected;
};

TEST(RecordImages, DeviceFieldsReadTheirLittleEndianBytes) {
    // Sums in the offset column are the start of a nested record or array plus the place inside
    // it: status_words[19] is 19 two-byte elements in, hence 3287 + 38. Values with the top bit
    // set, such as 0xFE for signal and 0x80 for priority, tell unsigned from signed fields.
    const field_case cases[] = {
        {"Flags", 32, 4, 0x00001040, [](const device& d) -> std::int64_t { return d.Flags; }, 0x1040},
        {"port_handle", 84, 4, 0xFFFFFFFF, [](const device& d) -> std::int64_t { return d.port_handle; }, -1},
        {"device_number", 144, 2, 0x0003, [](const device& d) -> std::int64_t { return d.device_number; }, 3},
        {"Baud", 150, 2, 0xFFFF, [](const device& d) -> std::int64_t { return d.Baud; }, 65535},
        {"MinLockup", 169, 2, 0x01F4, [](const device& d) -> std::int64_t { return d.MinLockup; }, 500},
        {"Type", 193, 1, 139, [](const device& d) -> std::int64_t { return d.Type; }, 139},
        {"signal", 206, 1, 0xFE, [](const device& d) -> std::int64_t { return d.signal; }, 254},
        {"status_word", 1459, 2, 0x8001, [](const device& d) -> std::int64_t { return d.status_word; },
         0x8001},
        {"current frequency", 1463, 4, 145500000,
         [](const device& d) -> std::int64_t { return d.current_vfo.frequency; }, 145500000},
        {"current channel_tag", 1463 + 20, 4, 0xFFFFFFFE,
         [](const device& d) -> std::int64_t { return d.current_vfo.channel_tag; }, -2},
        {"current priority", 1463 + 112, 1, 0x80,
         [](const device& d) -> std::int64_t { return d.current_vfo.priority; }, -128},
        {"snapshot tx_total", 1872 + 856, 4, 123456,
         [](const device& d) -> std::int64_t { return d.snapshot.tx_total; }, 123456},
        {"status word 19", 3287 + 38, 2, 0x4123,
         [](const device& d) -> std::int64_t { return d.status_words[19]; }, 0x4123},
        {"IPPort", 3351, 2, 8080, [](const device& d) -> std::int64_t { return d.IPPort; }, 8080},
        {"live_byte_7", 4187, 1, 7, [](const device& d) -> std::int64_t { return d.live_byte_7; }, 7},
        {"Password end", 4223, 1, 'z', [](const device& d) -> std::int64_t { return d.Password[16]; }, 'z'},
    };
    for (const field_case& c : cases) {
        // A fresh zeroed image for each case means a field that reads the wrong place gets zeros,
        // not bytes left by an earlier case.
        std::vector<std::uint8_t> image(sizeof(device), 0);
        put_le(image, c.offset, c.bytes, c.width);
        EXPECT_EQ(c.read(from_image<device>(image)), c.expected) << c.name;
    }
}

TEST(RecordImages, EngineAndExchangeRecordsReadTheirBytes) {
    std::vector<std::uint8_t> engine(sizeof(scan_engine), 0);
    put_le(engine, 278, 2, 2);                       // main_handle
    put_le(engine, 312, SCAN_MODE_STOP, 1);          // mode
    put_le(engine, 341 + 89, MOD_AM_W, 1);           // current.modulation
    // Entries are 129 bytes apart and frequency comes first in each, so index 99 lands at 579 +
    // 12771 = 13350. Testing the last entry also catches a wrong stride, which index 0 would not.
    put_le(engine, 579 + 99 * 129, 30000000, 4);     // last hit-list entry's frequency
    put_le(engine, 13479 + 99 * 12 + 10, 0xBEEF, 2); // last deferred slot's index
    put_le(engine, 14711 + 15, 'x', 1);              // last byte of extra_text_2
    const scan_engine record = from_image<scan_engine>(engine);
    EXPECT_EQ(+record.main_handle, 2);
    // One-byte fields need no unary +, since they cannot be misaligned.
    EXPECT_EQ(record.mode, SCAN_MODE_STOP);
    EXPECT_EQ(record.current.modulation, MOD_AM_W);
    EXPECT_EQ(+record.hit_list[99].frequency, 30000000u);
    EXPECT_EQ(+record.deferred[99].index, 0xBEEF);
    EXPECT_EQ(record.extra_text_2[15], 'x');

    std::vector<std::uint8_t> command(sizeof(engine_command_block), 0);
    command[0] = ECMD_SKIP_HIT;
    // The id starts at byte 2, not right after the op byte; byte 1 stays zero here.
    put_le(command, 2, 0xFFFFFFFF, 4); // id -1: every channel
    put_le(command, 6, 162550000, 4);
    const engine_command_block block = from_image<engine_command_block>(command);
    EXPECT_EQ(block.op, ECMD_SKIP_HIT);
    EXPECT_EQ(+block.id, -1);
    EXPECT_EQ(+block.value, 162550000);

    std::vector<std::uint8_t> fix(sizeof(gps_fix), 0);
    // -1000 becomes 0xFFFFFC18, stored as 18 FC FF FF, and must come back negative through the
    // signed field.
    put_le(fix, 0, std::uint32_t(-1000), 4); // south of the equator
    put_le(fix, 12, 3, 4);
    fix[35] = 255;
    const gps_fix position = from_image<gps_fix>(fix);
    EXPECT_EQ(+position.latitude, -1000);
    EXPECT_EQ(+position.clock_offset, 3);
    EXPECT_EQ(position.valid, 255);
}

TEST(RecordImages, ChannelLockedFlagIsTheTemplatesLockoutByte) {
    std::vector<std::uint8_t> image(sizeof(scan_channel), 0);
    // The byte is set by its offset in the whole channel but read through the nested
    // template_record, which ties the two layouts together.
    image[206] = 255;
    image[358] = 2; // a range channel
    const scan_channel channel = from_image<scan_channel>(image);
    EXPECT_EQ(channel.template_record.lockout_counter, 255);
    EXPECT_EQ(channel.chan_type, 2);
}

TEST(StatusWords, BitFifteenAloneMakesAnError) {
    // The false rows include 0x7FFF, the largest 16-bit value with bit 15 clear; the true rows
    // start from the bare error bit.
    const struct {
        std::uint32_t status;
        bool error;
    } cases[] = {
        {SCAN_OK, false},
        {SCAN_COUNT_BASE + 3, false}, // three open devices: a count
        {DEVICE_RECORD_SIZE, false},
        {SCAN_ENGINE_RECORD_SIZE, false},
        {0x7FFF, false},
        {SCAN_ERROR_BIT, true},
        {SCAN_E_RADIO_NOT_CONFIGURED, true},
        {SCAN_E_OS_ERROR_BASE + 5, true},
        {DRV_NOT_HANDLED, true},
        {0x12348000u, true}, // callers look at the low 16 bits only
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan_status_is_error(c.status) != 0, c.error) << std::hex << c.status;
}

TEST(GpsFix, TwoDigitYearsSplitAtEighty) {
    // 79 and 80 sit on either side of the split, while 0 and 99 are the ends of the two-digit
    // range.
    EXPECT_EQ(gps_fix_full_year(79), 2079);
    EXPECT_EQ(gps_fix_full_year(80), 1980);
    EXPECT_EQ(gps_fix_full_year(0), 2000);
    EXPECT_EQ(gps_fix_full_year(99), 1999);
}

} // namespace
