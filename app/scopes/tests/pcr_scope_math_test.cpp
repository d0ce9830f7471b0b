// The PCR band scope pane's arithmetic: the scope record, the bars drawn from the device's
// scope buffer, their frequencies and the bar under a pixel.
#include "scopes/pcr_scope_math.h"

#include "radio/vfo_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST(PcrScopeMath, PositionsGiveTheRecordAndTheBarsDrawn) {
    const struct {
        int width, resolution;
        uint32_t span;
        uint16_t steps;
        uint32_t step;
        int first, last;
    } cases[] = {
        {2, 2, 200000, 32, 12500, 112, 144},
        {0, 0, 50000, 254, 393, 1, 255},
        {1, 1, 100000, 64, 3125, 96, 160},
    };
    scan_vfo_record current{};
    current.frequency = 100000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const scan_vfo_record record = pcr_scope::OnRecord(current, c.width, c.resolution);
        EXPECT_EQ(vfo_field::Read<uint32_t>(record, 12), c.span);
        EXPECT_EQ(vfo_field::Read<uint16_t>(record, 66), c.steps);
        EXPECT_EQ(vfo_field::Read<uint32_t>(record, 4), c.step);
        EXPECT_EQ(vfo_field::Read<uint16_t>(record, 62), 5);
        EXPECT_EQ(vfo_field::Read<uint16_t>(record, 24) & 0x40, 0x40);
        EXPECT_EQ(record.frequency, 100000000u);
        const pcr_scope::BufferSpan bars = pcr_scope::Bars(c.steps + 1);
        EXPECT_EQ(bars.first, c.first);
        EXPECT_EQ(bars.last, c.last);
    }
    // A position outside 0..2 keeps what the record had; off is zero but the scope flag.
    vfo_field::Write<uint32_t>(current, 12, 77000);
    EXPECT_EQ(vfo_field::Read<uint32_t>(pcr_scope::OnRecord(current, 7, 2), 12), 77000u);
    const scan_vfo_record off = pcr_scope::OffRecord();
    scan_vfo_record expected{};
    vfo_field::Write<uint16_t>(expected, 24, 0x40);
    EXPECT_EQ(std::memcmp(&off, &expected, sizeof off), 0);
    // The level byte is unsigned: the strong half of the scale (0x80 and up) is no negative.
    for (const auto& [byte, level] :
         std::vector<std::pair<uint8_t, int>>{{0x00, 0}, {0x7F, 127}, {0x80, 128}, {0x90, 144}, {0xFF, 255}})
        EXPECT_EQ(pcr_scope::Level(byte), level) << int(byte);
}

TEST(PcrScopeMath, BarsAroundTheCentreAndThePixelUnderThePointer) {
    EXPECT_EQ(pcr_scope::BarFrequency(100000000, 32, 12500, 0), 99800000u);
    EXPECT_EQ(pcr_scope::BarFrequency(100000000, 32, 12500, 16), 100000000u);
    EXPECT_EQ(pcr_scope::BarFrequency(100000000, 32, 12500, 32), 100200000u);
    const struct {
        int x, clientWidth, count, expected;
    } cases[] = {
        {10 + 0, 340, 33, 0}, // 33 cells of 10 px in 330 px, 5 px to spare each side
        {5 + 10 * 16, 340, 33, 16},
        {5 + 10 * 32 + 9, 340, 33, 32},
        {2, 340, 33, 0},    // the division truncates toward zero: just left still counts
        {-20, 340, 33, -1}, // well left of the first bar
        {100, 200, 33, 16}, // cells shrink to 6 px: 198 px, 1 px each side
        {100, 20, 33, -1},  // not even 1 px a bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(pcr_scope::BarAt(c.x, c.clientWidth, 0, 8, 2, c.count, 32), c.expected);
    }
}

} // namespace
