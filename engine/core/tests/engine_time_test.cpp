/*
 * Checks the engine's clocks against a virtual clock: the wrapping tick, the 100 ns time a GPS
 * reference can correct, the seconds clock a fix can shift, and the stored fix itself. SetUp puts
 * real time on a whole second, so a test knows the sub-second part it adds. Reference and fix are
 * engine-wide state that outlives a test, so TearDown clears both. Most tests set one of them,
 * move the clock and then compare what the engine reads back.
 */
#include "core/engine_time.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

constexpr std::uint64_t kSecond = 10'000'000; // 100 ns units
// 2024-01-01 00:00:00 UTC in 100 ns units since 1601.
constexpr std::uint64_t kWholeSecond = 133'485'408'000'000'000ull;
// The same instant as kWholeSecond: 13,348,540,800 s since 1601 less the 11,644,473,600 s between
// 1601 and 1970.
constexpr DWORD kUnixSeconds = 1'704'067'200u;

class EngineTimeTest : public VirtualClockTest {
protected:
    void SetUp() override { clock_.Clock().SetRealTime100ns(kWholeSecond); }
    void TearDown() override {
        engine_gps_set_reference(gps_reference{});
        engine_gps_set_data(nullptr);
    }
};

TEST_F(EngineTimeTest, TickIsTheClockSourcesTickAndWraps) {
    clock_.SetTick(0xFFFFFFFFu);
    EXPECT_EQ(engine_tick_now(), 0xFFFFFFFFu);
    EXPECT_EQ(engine_tick_raw(), 0xFFFFFFFFu);
    // The tick has 32 bits: 0xFFFFFFFF + 3 wraps to 2.
    clock_.Advance(3);
    EXPECT_EQ(engine_tick_now(), 2u);
}

TEST_F(EngineTimeTest, WithoutReferenceThePreciseTimeIsTheLocalTime) {
    clock_.Clock().SetRealTime100ns(kWholeSecond + 1234);
    std::uint64_t now = 0;
    EXPECT_EQ(engine_precise_time(&now), 0);
    EXPECT_EQ(now, kWholeSecond + 1234);
    EXPECT_EQ(engine_precise_time(nullptr), 0);
}

TEST_F(EngineTimeTest, CorrectionAddsTheTimeSinceTheLastSecondMark) {
    const std::uint64_t reference_time = 140'000'000'000'000'000ull;
    struct Case {
        const char* what;
        // Where in the local second the mark fell. The correction is sub_second - phase, plus one
        // second if that is not positive: 1,000 - 9,999,000 + 10,000,000 = 2,000.
        std::uint64_t phase;
        std::uint64_t sub_second;
        std::uint64_t offset;
        int corrected;
        std::uint64_t expected; // 0: the local time itself
    };
    const Case cases[] = {
        {"mark 0.2 ms ago across the second", 9'999'000, 1'000, 0, 1, reference_time + 2'000},
        {"mark earlier in this second", 1'000, 5'000'000, 0, 1, reference_time + 4'999'000},
        {"offset is subtracted", 1'000, 5'000'000, 300, 1, reference_time + 4'999'000 - 300},
        {"exactly on the phase counts a whole second", 4'000, 4'000, 0, 1, reference_time + kSecond},
        {"a phase beyond one second cannot correct", 30'000'000, 500, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_gps_set_reference(gps_reference{reference_time, c.phase, c.offset});
        // The five whole seconds must not show in a corrected time, which takes only the
        // sub-second part from the local clock.
        const std::uint64_t local = kWholeSecond + 5 * kSecond + c.sub_second;
        clock_.Clock().SetRealTime100ns(local);
        std::uint64_t now = 0;
        EXPECT_EQ(engine_precise_time(&now), c.corrected);
        EXPECT_EQ(now, c.expected ? c.expected : local);
    }
}

TEST_F(EngineTimeTest, AReferenceNotRefreshedStopsCorrecting) {
    const gps_reference reference{140'000'000'000'000'000ull, 0, 0};
    engine_gps_set_reference(reference);
    // An age equal to the limit still corrects; one millisecond more does not.
    clock_.Advance(GPS_REFERENCE_MAX_AGE_MS);
    EXPECT_EQ(engine_precise_time(nullptr), 1);

    clock_.Advance(1);
    std::uint64_t now = 0;
    EXPECT_EQ(engine_precise_time(&now), 0);
    EXPECT_EQ(now, GetLongTimeNow());

    engine_gps_set_reference(reference); // the next fix
    EXPECT_EQ(engine_precise_time(nullptr), 1);
    engine_gps_set_reference(gps_reference{}); // 0: no reference
    EXPECT_EQ(engine_precise_time(nullptr), 0);
}

TEST_F(EngineTimeTest, SecondsClockFollowsAValidFixOffset) {
    DWORD out = 0;
    EXPECT_EQ(engine_time_seconds(&out), kUnixSeconds);
    EXPECT_EQ(out, kUnixSeconds);

    gps_fix fix{};
    fix.clock_offset = 3;
    fix.valid = 0;
    engine_gps_set_data(&fix);
    EXPECT_EQ(engine_time_seconds(nullptr), kUnixSeconds);

    // A positive offset means the PC clock is ahead, so it is subtracted.
    fix.valid = 255;
    engine_gps_set_data(&fix);
    EXPECT_EQ(engine_time_seconds(&out), kUnixSeconds - 3);
    EXPECT_EQ(out, kUnixSeconds - 3);

    fix.clock_offset = -2; // the PC clock runs behind
    engine_gps_set_data(&fix);
    EXPECT_EQ(engine_time_seconds(nullptr), kUnixSeconds + 2);
}

TEST_F(EngineTimeTest, FixRoundTripsAndNullClearsIt) {
    gps_fix fix;
    // Filling every byte, padding included, lets memcmp compare the whole struct.
    std::memset(&fix, 0x5A, sizeof fix);
    engine_gps_set_data(&fix);
    gps_fix copy{};
    EXPECT_EQ(engine_gps_get_data(&copy), 0);
    EXPECT_EQ(std::memcmp(&copy, &fix, sizeof fix), 0);

    engine_gps_set_data(nullptr);
    // The answer is 0 for a cleared fix too, so only the contents show that there is none.
    EXPECT_EQ(engine_gps_get_data(&copy), 0);
    const gps_fix zeros{};
    EXPECT_EQ(std::memcmp(&copy, &zeros, sizeof zeros), 0);
}

TEST_F(EngineTimeTest, ReadersAlwaysGetOneWholeFix) {
    gps_fix a;
    gps_fix b;
    std::memset(&a, 0x11, sizeof a);
    std::memset(&b, 0x22, sizeof b);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i)
            engine_gps_set_data(i % 2 ? &a : &b);
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        gps_fix copy;
        engine_gps_get_data(&copy);
        if (std::memcmp(&copy, &a, sizeof copy) != 0 && std::memcmp(&copy, &b, sizeof copy) != 0) {
            const gps_fix zeros{};
            // Zeros are a whole fix as well: the reader may come before the writer's first store.
            if (std::memcmp(&copy, &zeros, sizeof copy) != 0) ++torn;
        }
    }
    // The writer loops until it sees this, so join would hang without it.
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
