#include "win/clock.h"
#include "win/tick_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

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

// A wait for a tick on the system clock ends as that tick turns: never more than its whole
// milliseconds, and no more than one less (the part of the current one already gone). A virtual
// clock's time cannot be waited for this way.
TEST(SystemClockTest, TheTimeUntilATickEndsWhereTheTickTurns) {
    SetClockSource(nullptr);
    for (DWORD ahead : {1u, 2u, 500u}) {
        SCOPED_TRACE(ahead);
        const DWORD before = GetTickCount();
        const std::int64_t left = NanosecondsUntilTick(before + ahead);
        const DWORD after = GetTickCount();
        EXPECT_LE(left, std::int64_t(ahead) * 1'000'000);
        // The tick read inside lay between the two around it.
        EXPECT_GT(left, (std::int64_t(ahead) - std::int64_t(after - before) - 1) * 1'000'000);
    }
    EXPECT_EQ(NanosecondsUntilTick(GetTickCount() - 3), 0) << "a tick gone by";
    VirtualClock clock(1000, 0);
    SetClockSource(&clock);
    EXPECT_EQ(NanosecondsUntilTick(1005), -1);
    SetClockSource(nullptr);
}

// A test's virtual clock is destroyed while another thread (the engine's port thread) reads the
// time: the swap back waits for the reads of it in flight, so none reads a clock that is gone
// (the sanitizers report it when it does).
TEST(VirtualClockTest, ASwapWaitsForTheReadsOfTheClockItReplaces) {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> reads{0};
    std::thread reader([&] {
        while (!stop) {
            GetTickCount();
            GetLongTimeNow();
            ++reads;
        }
    });
    while (reads == 0)
        std::this_thread::yield();
    for (int round = 0; round < 2000; ++round) {
        auto clock = std::make_unique<VirtualClock>(std::uint64_t(round) * 1000);
        SetClockSource(clock.get());
        SetClockSource(nullptr);
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0u);
}

} // namespace
