// The sweep arithmetic: point counts, indexes, the average rule, the traces, the peak and
// span blocks as a reader sees them in its buffer.
#include "scopes/sweep_record.h"
#include "scopes/sweep_traces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SweepMath, PointCountsAndIndexesFollowStartStopAndStep) {
    struct Case {
        uint32_t start, stop, step, count;
    } cases[] = {
        {100000, 200000, 30000, 4}, // 100, 130, 160, 190 kHz
        {100000, 200000, 25000, 4}, // no remainder
        {100000, 100000, 30000, 0}, // equal ends: nothing to sweep
        {200000, 100000, 30000, 0}, // the caller swaps first
        {100000, 200000, 0, 0},     // a zero step never divides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.stop << " step " << c.step);
        EXPECT_EQ(sweep_math::PointCount(c.start, c.stop, c.step), c.count);
    }
    // 190 kHz is the last point; 220 kHz and anything below the start fall outside.
    EXPECT_EQ(sweep_math::PointIndex(190000, 100000, 30000, 4), 3u);
    EXPECT_EQ(sweep_math::PointIndex(220000, 100000, 30000, 4), 4u);
    EXPECT_EQ(sweep_math::PointIndex(99999, 100000, 30000, 4), 4u);
}

TEST(SweepMath, TheAverageTruncatesTowardZeroInEachDivision) {
    struct Case {
        int16_t average, level, result;
    } cases[] = {{-40, -50, -41}, {-5, -50, -10}, {0, -9, 0}, {100, 100, 100}, {-127, 0, -115}};
    for (const Case& c : cases)
        EXPECT_EQ(sweep_math::Averaged(c.average, c.level), c.result) << c.average;
}

TEST(SweepMath, DetailDividesTheStepAndDecimalsFollowTheFrequency) {
    EXPECT_EQ(sweep_math::DetailStep(12000, 0), 12000u);
    EXPECT_EQ(sweep_math::DetailStep(12000, 1), 6000u);
    EXPECT_EQ(sweep_math::DetailStep(12000, 2), 3000u);
    EXPECT_EQ(sweep_math::DetailStep(12000, 3), 1500u);
    EXPECT_EQ(sweep_math::DetailStep(12000, 7), 12000u);
    EXPECT_EQ(sweep_math::DetailStep(5, 3), 0u) << "a step below the divisor is 0 and must be refused";
    EXPECT_EQ(sweep_math::FrequencyDecimals(99999999), 6);
    EXPECT_EQ(sweep_math::FrequencyDecimals(100000000), 5);
    EXPECT_EQ(sweep_math::FrequencyDecimals(1000000000), 4);
}

TEST(SweepTraces, PointsEnterInOrderAndLaterSweepsAverageAndKeepTheExtremes) {
    SweepTraces traces;
    ASSERT_TRUE(traces.Reset(4));
    // The first point of a fresh trace sets all four traces.
    EXPECT_EQ(traces.Enter(0, -40, 0), SweepTraces::Entry::Appended);
    EXPECT_EQ(traces.signal[0], -40);
    EXPECT_EQ(traces.average[0], -40);
    EXPECT_EQ(traces.minimum[0], -40);
    EXPECT_EQ(traces.maximum[0], -40);
    // A point beyond what the plot holds only keeps its signal.
    EXPECT_EQ(traces.Enter(2, -70, 1), SweepTraces::Entry::Ahead);
    EXPECT_EQ(traces.signal[2], -70);
    EXPECT_EQ(traces.average[2], 0);
    // The next sweep over point 0.
    EXPECT_EQ(traces.Enter(0, -50, 1), SweepTraces::Entry::Updated);
    EXPECT_EQ(traces.average[0], -41);
    EXPECT_EQ(traces.minimum[0], -50);
    EXPECT_EQ(traces.maximum[0], -40);
    EXPECT_EQ(traces.Enter(0, -20, 1), SweepTraces::Entry::Updated);
    EXPECT_EQ(traces.maximum[0], -20);
    EXPECT_EQ(traces.minimum[0], -50);
    EXPECT_EQ(traces.Enter(4, -20, 1), SweepTraces::Entry::Dropped);
    // Resetting a trace restarts it from the signal.
    traces.CopySignalTo(2);
    EXPECT_EQ(traces.maximum, traces.signal);
    // A restart clears everything, even at the same size.
    ASSERT_TRUE(traces.Reset(4));
    EXPECT_EQ(traces.signal, std::vector<int16_t>(4, 0));
    EXPECT_EQ(traces.maximum, std::vector<int16_t>(4, 0));
}

TEST(SweepTraces, ACountBeyondTheBoundIsRefusedAndLeavesNoTraces) {
    SweepTraces traces;
    EXPECT_FALSE(traces.Reset(sweep_math::kMaxPoints + 1));
    EXPECT_EQ(traces.Count(), 0u);
    EXPECT_EQ(traces.Enter(0, -10, 0), SweepTraces::Entry::Dropped);
    EXPECT_TRUE(traces.Reset(sweep_math::kMaxPoints));
}

TEST(SweepPeak, TheFirstOfEqualHighestLevelsWins) {
    SweepPeak peak;
    const int levels[] = {10, 30, 30, 20};
    for (int i = 0; i < 4; ++i)
        peak.Offer(levels[i], 1000u + i);
    EXPECT_EQ(peak.level, 30);
    EXPECT_EQ(peak.frequency, 1001u);
}

std::vector<uint8_t> Block(uint32_t points, uint32_t length, std::vector<uint8_t> levels) {
    std::vector<uint8_t> buffer(span_field::kHeader + levels.size());
    const auto put = [&](std::size_t offset, uint32_t value) {
        std::memcpy(buffer.data() + offset, &value, 4);
    };
    put(span_field::kStart, 100000);
    put(span_field::kStep, 25000);
    put(span_field::kPoints, points);
    put(span_field::kLength, length);
    std::memcpy(buffer.data() + span_field::kHeader, levels.data(), levels.size());
    return buffer;
}

TEST(SpanBlock, OnlyTheLevelsTheBlockHoldsAreRead) {
    struct Case {
        uint32_t points, length;
        std::size_t bufferLevels;
        uint32_t readable;
    } cases[] = {
        {4, 64 + 4, 4, 4}, // whole
        {4, 64 + 2, 4, 2}, // the engine copied two levels
        {9, 64 + 9, 4, 4}, // the block claims more than the buffer holds
        {4, 10, 4, 0},     // a length inside the header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, length " << c.length);
        std::vector<uint8_t> buffer = Block(c.points, c.length, std::vector<uint8_t>(c.bufferLevels, 7));
        SpanBlockView view;
        ASSERT_TRUE(ReadSpanBlock(buffer.data(), buffer.size(), view));
        EXPECT_EQ(view.points, c.readable);
        EXPECT_EQ(view.start, 100000u);
        EXPECT_EQ(view.step, 25000u);
    }
    SpanBlockView view;
    std::vector<uint8_t> tiny(10);
    EXPECT_FALSE(ReadSpanBlock(tiny.data(), tiny.size(), view));
}

} // namespace
