// The band scope's bins: how a point enters them, the floor rule, fast sweeps' skipped bins
// and stale bins.
#include "scopes/band_bins.h"
#include "scopes/sweep_traces.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int16_t kFloor = -120;

TEST(BandBins, PointsBeyondTheRangeChangeNothingAndGapsFillAtTheFloor) {
    BandBins bins;
    ASSERT_TRUE(bins.Reset(10));
    EXPECT_FALSE(bins.Enter(10, -50, 1, kFloor).entered);
    EXPECT_EQ(bins.Shown(), 0u);

    // The first point lands on bin 5: bins 0-4 appear at the floor first.
    const BandBins::Intake first = bins.Enter(5, -60, 7, kFloor);
    EXPECT_TRUE(first.entered);
    EXPECT_TRUE(first.appended);
    EXPECT_EQ(first.firstFilled, 0u);
    EXPECT_EQ(first.filled, 5u);
    EXPECT_EQ(bins.Shown(), 6u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bins.current[i], kFloor);
        EXPECT_EQ(bins.minimum[i], kFloor);
        EXPECT_EQ(bins.maximum[i], kFloor);
    }
    EXPECT_EQ(bins.minimum[5], -60);
    EXPECT_EQ(bins.maximum[5], -60);
    EXPECT_EQ(bins.time[5], 7u);

    // Known bins widen their minimum and maximum; a floor point leaves both.
    struct Step {
        int16_t level;
        int16_t current, minimum, maximum;
    } steps[] = {
        {-40, -40, -60, -40},
        {-70, -70, -70, -40},
        {kFloor, kFloor, -70, -40},
        {-55, -55, -70, -40},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        const BandBins::Intake again = bins.Enter(5, s.level, 9, kFloor);
        EXPECT_FALSE(again.appended);
        EXPECT_EQ(again.filled, 0u);
        EXPECT_EQ(bins.current[5], s.current);
        EXPECT_EQ(bins.minimum[5], s.minimum);
        EXPECT_EQ(bins.maximum[5], s.maximum);
    }
    // A bin first shown at the floor takes its first real level as its minimum.
    bins.Enter(2, -90, 10, kFloor);
    EXPECT_EQ(bins.minimum[2], -90);
    EXPECT_EQ(bins.maximum[2], -90);
}

TEST(BandBins, LockedOutTracesShowOnlyLockedBins) {
    BandBins bins;
    ASSERT_TRUE(bins.Reset(3));
    bins.Enter(0, -50, 1, kFloor);
    bins.Enter(1, -40, 1, kFloor);
    bins.lockout[1] = 255;
    EXPECT_EQ(bins.TraceValue(3, 0, kFloor), kFloor - 1);
    EXPECT_EQ(bins.TraceValue(4, 0, kFloor), kFloor - 1);
    EXPECT_EQ(bins.TraceValue(3, 1, kFloor), -40);
    EXPECT_EQ(bins.TraceValue(4, 1, kFloor), -40);
    EXPECT_EQ(bins.TraceValue(0, 0, kFloor), -50);
}

TEST(BandBins, BinCountsAndPartialLastBin) {
    BandBins bins;
    // 100 kHz in 30 kHz steps: three whole bins and a partial one.
    EXPECT_TRUE(bins.Reset(sweep_math::PointCount(100000, 200000, 30000)));
    EXPECT_EQ(bins.Count(), 4u);
    EXPECT_FALSE(bins.Reset(sweep_math::kMaxPoints + 1)) << "more bins than the traces hold";
    EXPECT_EQ(bins.Count(), 0u);
    EXPECT_FALSE(bins.Enter(0, -50, 1, kFloor).entered);
}

TEST(BandBins, FastSweepsFillSkippedBinsWrappingAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<uint32_t> flagged;
        std::vector<uint32_t> skipped; // of the last flagged point
    } cases[] = {
        {"first point only starts the walk", {3}, {}},
        {"neighbours skip nothing", {3, 4}, {}},
        {"a gap", {1, 5}, {2, 3, 4}},
        {"wraps at the end", {6, 2}, {7, 0, 1}},
        {"the same bin twice goes once round", {4, 4}, {5, 6, 7, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BandBins bins;
        ASSERT_TRUE(bins.Reset(8));
        std::vector<uint32_t> skipped;
        for (uint32_t bin : c.flagged)
            skipped = bins.SkippedBins(bin);
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST(BandBins, StaleBinsAreThoseAboveTheFloorNotHeardForTheStaleTime) {
    // 2 s for every 50 bins, at least 2 s.
    EXPECT_EQ(BandBins::StaleTime(100000000, 100100000, 10000), 20000000u);
    EXPECT_EQ(BandBins::StaleTime(100000000, 101000000, 5000), 80000000u); // 200 bins
    BandBins bins;
    ASSERT_TRUE(bins.Reset(4));
    bins.Enter(0, -50, 100, kFloor);
    bins.Enter(1, kFloor, 100, kFloor);
    bins.Enter(2, -50, 900, kFloor);
    bins.Enter(3, -50, 500, kFloor);
    EXPECT_EQ(bins.StaleBins(1000, 500, kFloor), (std::vector<uint32_t>{0, 3}));
    EXPECT_TRUE(bins.StaleBins(1000, 901, kFloor).empty());
}

} // namespace
