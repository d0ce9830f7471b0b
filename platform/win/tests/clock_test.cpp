#include "win/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(TickComparison, OrdersAcrossTheWrap) {
    struct Case {
        DWORD a, b;
        bool before;
    } cases[] = {
        {1, 2, true},
        {2, 1, false},
        {5, 5, false},
        {0xFFFFFFF0u, 0x10, true}, // b is 32 ms later, past the wrap
        {0x10, 0xFFFFFFF0u, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickBefore(c.a, c.b), c.before) << c.a << " vs " << c.b;
    EXPECT_EQ(TickDifference(0x10, 0xFFFFFFF0u), 32);
}

TEST(VirtualClockTest, DrivesTickAndLongTime) {
    VirtualClock clock(1000, 0);
    SetClockSource(&clock);
    EXPECT_EQ(GetTickCount(), 1000u);
    int notified = 0;
    clock.AddListener([&] { ++notified; });
    clock.Advance(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    EXPECT_EQ(GetLongTimeNow(), 250u * 10'000u);
    clock.SetTick(0xFFFFFFFEu);
    clock.Advance(4);
    EXPECT_EQ(GetTickCount(), 2u); // wrapped
    EXPECT_EQ(notified, 3);
    SetClockSource(nullptr);
}

TEST(SystemClockTest, LongTimeIsAfter2020) {
    SetClockSource(nullptr);
    // 2020-01-01 in 100 ns units since 1601.
    EXPECT_GT(GetLongTimeNow(), 132'223'104'000'000'000ull);
}

} // namespace
