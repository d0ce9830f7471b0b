// The traffic statistics: how history records fold into a channel's totals, peak hour and
// current hour, the blobs they are kept in, and the chart's values by mode.
#include "logs/traffic_stats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Records are sorted into hours of local time, so UTC is set for each test to keep the expected
// hour limits at multiples of 3600 s.
class TrafficStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// 2026-03-10 14:00:00 UTC.
constexpr uint32_t kHour = 1773151200;

// The cycles argument goes into the record's count field. In the cases below an air time of 0
// makes a record that adds no call but still brings an aperture and cycles.
scan_history_record Record(uint32_t start, uint32_t airMs, uint32_t spanMs, uint32_t cycles, uint32_t obs = 0,
                           uint32_t sum = 0, uint8_t min = 0, uint8_t max = 0) {
    scan_history_record r{};
    r.frequency = 155'000'000;
    r.tag = 7;
    r.start_time = start;
    r.air_ms = airMs;
    r.span_ms = spanMs;
    r.count = cycles;
    r.obs_count = obs;
    r.obs_sum = sum;
    r.min = min;
    r.max = max;
    return r;
}

// Totals keep the first record's start and add up calls and air time; their aperture and cycles
// are those of the latest record. The current hour adds up likewise until a record of another hour
// replaces it. The peak is a copy of the current hour as it stood before the new record, or with
// that record included once the hour has been watched long enough, as with 45 minutes.
TEST_F(TrafficStatsTest, RecordsFoldIntoTotalsPeakAndCurrentHour) {
    struct Case {
        const char* what;
        std::vector<scan_history_record> records;
        // Expected results as start, calls, air time, aperture, cycles, sample sum, sample count,
        // lowest, highest; {} is a period that was never filled.
        TrafficPeriod totals, peak, current;
    };
    // Traced for the last case: the first hit has no samples, so 90 and 110 of the second become
    // the extremes instead of 0; the third raises only the highest, to 180. The current air time
    // of 3000 ms has outgrown the last span of 1000 ms, so the current aperture is lifted to 3000.
    // The peak is the state before the third hit: 2 calls, 2000 ms, sum 400.
    const Case cases[] = {
        {"a record without duration or samples still opens the periods",
         {Record(kHour + 10, 0, 5000, 3)},
         {kHour + 10, 0, 0, 5000, 3, 0, 0, 0, 0},
         {},
         {kHour + 10, 0, 0, 5000, 3, 0, 0, 0, 0}},
        {"an hourly period record sets the hour's aperture and cycles",
         {Record(kHour + 60, 2000, 1000, 1), Record(kHour + 60, 0, 3'600'000, 240)},
         {kHour + 60, 1, 2000, 3'600'000, 240, 0, 0, 0, 0},
         {kHour + 60, 1, 2000, 2000, 1, 0, 0, 0, 0},
         {kHour + 60, 1, 2000, 3'600'000, 240, 0, 0, 0, 0}},
        {"a hit after the hour's first record is never longer than the aperture",
         {Record(kHour + 1, 0, 100, 1), Record(kHour + 2, 9000, 500, 1)},
         {kHour + 1, 1, 9000, 500, 1, 0, 0, 0, 0},
         {kHour + 1, 0, 0, 100, 1, 0, 0, 0, 0},
         {kHour + 1, 1, 9000, 9000, 1, 0, 0, 0, 0}},
        {"a busier hour watched 30 minutes waits for the next record to become the peak",
         {Record(kHour + 5, 4000, 1'800'000, 10)},
         {kHour + 5, 1, 4000, 1'800'000, 10, 0, 0, 0, 0},
         {},
         {kHour + 5, 1, 4000, 1'800'000, 10, 0, 0, 0, 0}},
        {"... and the next record of any kind copies it",
         {Record(kHour + 5, 4000, 1'800'000, 10), Record(kHour + 6, 0, 1'800'000, 10)},
         {kHour + 5, 1, 4000, 1'800'000, 10, 0, 0, 0, 0},
         {kHour + 5, 1, 4000, 1'800'000, 10, 0, 0, 0, 0},
         {kHour + 5, 1, 4000, 1'800'000, 10, 0, 0, 0, 0}},
        {"an hour watched 45 minutes becomes the peak at once",
         {Record(kHour + 5, 1000, 2'700'000, 90)},
         {kHour + 5, 1, 1000, 2'700'000, 90, 0, 0, 0, 0},
         {kHour + 5, 1, 1000, 2'700'000, 90, 0, 0, 0, 0},
         {kHour + 5, 1, 1000, 2'700'000, 90, 0, 0, 0, 0}},
        {"a new local hour lets the finished hour become the peak, then starts afresh",
         {Record(kHour + 5, 4000, 1000, 1), Record(kHour + 3600, 500, 600, 1)},
         {kHour + 5, 2, 4500, 600, 1, 0, 0, 0, 0},
         {kHour + 5, 1, 4000, 4000, 1, 0, 0, 0, 0},
         {kHour + 3600, 1, 500, 600, 1, 0, 0, 0, 0}},
        {"the same hour of another day is a new hour",
         {Record(kHour + 5, 4000, 1000, 1), Record(kHour + 86400 + 5, 500, 600, 1)},
         {kHour + 5, 2, 4500, 600, 1, 0, 0, 0, 0},
         {kHour + 5, 1, 4000, 4000, 1, 0, 0, 0, 0},
         {kHour + 86400 + 5, 1, 500, 600, 1, 0, 0, 0, 0}},
        {"the same day of the year in another year is a new hour",
         {Record(kHour + 5, 4000, 1000, 1), Record(kHour + 365 * 86400 + 5, 500, 600, 1)},
         {kHour + 5, 2, 4500, 600, 1, 0, 0, 0, 0},
         {kHour + 5, 1, 4000, 4000, 1, 0, 0, 0, 0},
         {kHour + 365 * 86400 + 5, 1, 500, 600, 1, 0, 0, 0, 0}},
        {"the engine's period record of the last hour still counts to it",
         {Record(kHour + 3599, 1000, 1000, 1), Record(kHour + 3000, 0, 3'600'000, 200)},
         {kHour + 3599, 1, 1000, 3'600'000, 200, 0, 0, 0, 0},
         {kHour + 3599, 1, 1000, 1000, 1, 0, 0, 0, 0},
         {kHour + 3599, 1, 1000, 3'600'000, 200, 0, 0, 0, 0}},
        {"the first samples set lowest and highest; later ones widen them",
         {Record(kHour, 1000, 1000, 1), Record(kHour + 1, 1000, 1000, 1, 4, 400, 90, 110),
          Record(kHour + 2, 1000, 1000, 1, 2, 300, 120, 180)},
         {kHour, 3, 3000, 1000, 1, 700, 6, 90, 180},
         {kHour, 2, 2000, 2000, 1, 400, 4, 90, 110},
         {kHour, 3, 3000, 3000, 1, 700, 6, 90, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from empty statistics; the order of its records matters, as each fold
        // builds on the current hour the one before left.
        TrafficChannelStats stats;
        for (const scan_history_record& r : c.records)
            FoldTrafficRecord(stats, r);
        const std::pair<const TrafficPeriod*, const TrafficPeriod*> periods[] = {
            {&stats.totals, &c.totals}, {&stats.peak, &c.peak}, {&stats.current, &c.current}};
        for (const auto& [got, want] : periods) {
            EXPECT_EQ(got->start, want->start);
            EXPECT_EQ(got->calls, want->calls);
            EXPECT_EQ(got->airTime, want->airTime);
            EXPECT_EQ(got->aperture, want->aperture);
            EXPECT_EQ(got->cycles, want->cycles);
            EXPECT_EQ(got->signalSum, want->signalSum);
            EXPECT_EQ(got->observations, want->observations);
            EXPECT_EQ(got->lowest, want->lowest);
            EXPECT_EQ(got->highest, want->highest);
        }
    }
}

// The block is a 4-byte head with the tag 3 in its first byte, then totals, peak and current as
// nine 32-bit words each: 4 + 3 * 36 = 112 bytes. The totals therefore start at byte 4 and the
// current hour at 76.
TEST_F(TrafficStatsTest, BlocksOfAnotherSizeOrTagReadEmptyAndWriteBackFieldByField) {
    Blob fresh(traffic_totals_layout::kKind, traffic_totals_layout::kSize); // 0xFF-filled, as made
    // The 0xFF fill is no valid tag, so a new block must read as empty rather than as a start of
    // 0xFFFFFFFF.
    EXPECT_EQ(ReadTrafficStats(fresh).totals.start, 0u);

    TrafficChannelStats stats;
    stats.totals = {kHour, 2, 3000, 4000, 5, 6, 7, 8, 9};
    stats.current.highest = 200;
    WriteTrafficStats(fresh, stats);
    ASSERT_EQ(fresh.Size(), 112u);
    EXPECT_EQ(fresh.m_data[0], 3);
    EXPECT_EQ(BlobNumber(fresh, BlobField{4 + 8, 4}), 3000u);  // totals air time, word 2
    EXPECT_EQ(BlobNumber(fresh, BlobField{76 + 32, 4}), 200u); // current highest, word 8
    EXPECT_EQ(ReadTrafficStats(fresh).totals.signalSum, 6u);

    Blob wrongTag(traffic_totals_layout::kKind);
    wrongTag.m_data = fresh.m_data;
    wrongTag.m_data[0] = 2;
    EXPECT_EQ(ReadTrafficStats(wrongTag).totals.start, 0u);
    Blob shorter(traffic_totals_layout::kKind);
    // The tag is right here, but 108 bytes lack the last word, the current hour's highest; a short
    // block is refused as a whole, not read in part.
    shorter.m_data.assign(fresh.m_data.begin(), fresh.m_data.begin() + 108);
    EXPECT_EQ(ReadTrafficStats(shorter).totals.start, 0u);
}

TEST_F(TrafficStatsTest, SettingsKeepOnlyDbfPathsReadToTheirTerminatorOrEnd) {
    Blob blob(traffic_state_layout::kKind, traffic_state_layout::kSize, 0);
    TrafficSettings settings;
    settings.mostCalls = 12;
    settings.mostAirTime = 34'000;
    settings.chartMode = 13;
    settings.detailPath = "/home/op/TRAFFIC.DBF";
    settings.summaryPath = "/home/op/summary.dbf";
    // Set before the write, so reading back 9 shows that WriteTrafficSettings leaves this byte
    // alone.
    blob.m_data[8] = 9; // the option byte is the list maker's
    WriteTrafficSettings(blob, settings);
    const TrafficSettings back = ReadTrafficSettings(blob);
    EXPECT_EQ(back.mostCalls, 12u);
    EXPECT_EQ(back.mostAirTime, 34'000u);
    EXPECT_EQ(back.engineOption, 9);
    EXPECT_EQ(back.chartMode, 13);
    EXPECT_EQ(back.detailPath, settings.detailPath);
    EXPECT_EQ(back.summaryPath, settings.summaryPath);

    // The detail path's slot starts at byte 10 and takes 260 bytes. 256 letters and .dbf fill it
    // exactly, so the read must stop at the slot's end instead of looking further for a
    // terminator.
    struct Case {
        const char* what;
        std::string stored;
        std::string taken;
    } cases[] = {
        {"a document's own file", "/home/op/RIG1.qwm", ""},
        {"a path filling its slot without terminator", std::string(256, 'a') + ".dbf",
         std::string(256, 'a') + ".dbf"},
        {"a slot of 0xFF bytes", std::string(260, '\xFF'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // std::copy adds no terminator, so a shorter string keeps the tail of what was there: the
        // first case reads as /home/op/RIG1.qwmDBF, which still does not end in .dbf.
        std::copy(c.stored.begin(), c.stored.end(), blob.m_data.begin() + 10);
        EXPECT_EQ(ReadTrafficSettings(blob).detailPath, c.taken);
    }
}

TEST_F(TrafficStatsTest, FullScalesGrowOnlyAndRepaintTheModesThatUseThem) {
    TrafficSettings settings;
    settings.mostCalls = 5;
    settings.mostAirTime = 1000;
    TrafficPeriod totals;
    totals.calls = 5;
    totals.airTime = 1001;
    FullScaleRaise raise = RaiseFullScales(settings, totals);
    EXPECT_FALSE(raise.calls); // strictly greater only
    EXPECT_TRUE(raise.airTime);
    EXPECT_EQ(settings.mostAirTime, 1001u);

    totals.calls = 6;
    // 6 calls beat the stored 5, but the air time of 1001 now equals its full scale, so this raise
    // is for calls alone.
    raise = RaiseFullScales(settings, totals);
    for (int mode = 0; mode < kTrafficChartModes; ++mode) {
        SCOPED_TRACE(mode);
        // Modes 2, 8 and 13 depend on the calls' full scale, mode 12 on that of the air time.
        // Modes 1 and 7 draw air time too, but against a fixed hour of 3'600'000 ms, so no raise
        // touches them.
        EXPECT_EQ(ChartModeRepaintsFor(uint8_t(mode), raise), mode == 2 || mode == 8 || mode == 13);
        EXPECT_EQ(ChartModeRepaintsFor(uint8_t(mode), FullScaleRaise{false, true}), mode == 12);
    }
}

// In the cases, modes 0 to 5 read the peak, 6, 7 and 11 the current hour, 12, 13 and 15 the
// totals. Occupancy is in thousandths of an Erlang: 1800 / 1500 gives 1200 against 1000, and
// 5'000'000 / 600 gives 8'333'333 with the fraction dropped.
TEST_F(TrafficStatsTest, ChartValuesAndFullScalesByMode) {
    TrafficChannelStats stats;
    stats.peak = {kHour, 3, 1800, 1500, 1, 500, 5, 90, 200};
    stats.current = {kHour, 1, 5'000'000, 600, 1, 0, 0, 0, 0};
    stats.totals = {kHour, 9, 20'000, 0, 1, 1000, 10, 40, 250};
    TrafficSettings settings;
    settings.mostCalls = 0;
    settings.mostAirTime = 40'000;
    // Levels 0..255 map onto -120..-20 dBm in whole steps.
    const TrafficSignalScale scale{[](uint32_t sum, uint32_t count) {
                                       const uint32_t raw = count ? sum / count : sum;
                                       // Integer division drops the fraction: raw 100 gives 10'000
                                       // / 255 = 39, so -81 dBm. The bar's value is the distance
                                       // from the lowest level, -81 + 120 = 39, and its full scale
                                       // is -20 + 120 = 100.
                                       return -120 + int(raw) * 100 / 255;
                                   },
                                   -120, -20};
    struct Case {
        uint8_t mode;
        double value, fullScale;
    } cases[] = {
        {0, 1200, 1000},      // 1800 ms in a 1.5 s aperture: 1.2 Erlangs
        {6, 8'333'333, 1000}, // 1-999 ms apertures work too
        {1, 1800, 3'600'000}, {7, 5'000'000, 3'600'000},
        {12, 20'000, 40'000}, {2, 3, 0},    // no call yet anywhere: full scale 0
        {13, 9, 0},           {3, 39, 100}, // average raw 100
        {4, 35, 100},         {5, 78, 100},
        {11, 0, 100},                        // no samples: raw 0
        {15, 15, 100},        {17, 0, 1000}, // beyond the table: occupancy of the totals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Mode 17 also covers an aperture of 0: the totals have none, and the occupancy must come
        // out as 0 instead of dividing by it.
        const TrafficBarValue bar = TrafficChartValue(c.mode, stats, settings, scale);
        EXPECT_DOUBLE_EQ(bar.value, c.value);
        EXPECT_DOUBLE_EQ(bar.fullScale, c.fullScale);
    }
    EXPECT_EQ(TrafficChartTitle(0), "Calculated Channel Occupancy in Erlangs During the Peak Hour");
    EXPECT_EQ(TrafficChartTitle(16), "Highest Observed Signal Strength");
    EXPECT_EQ(TrafficChartTitle(17), "");
}

TEST_F(TrafficStatsTest, PanelStateLampPaceAndFlush) {
    struct LampCase {
        uint8_t hold, mode;
        const char* caption;
        uint32_t color;
    } lamps[] = {
        {255, 7, "Paused", 0x00FFFF}, // hold wins over mode 7
        {255, 1, "Paused", 0x00FFFF},
        {0, 7, "Holding", 0x0000FF},
        {0, 1, "Running", 0x00FF00},
    };
    for (const LampCase& c : lamps) {
        SCOPED_TRACE(c.caption);
        const TrafficStateLamp lamp = StateLampOf(c.hold, c.mode);
        EXPECT_STREQ(lamp.caption, c.caption);
        EXPECT_EQ(lamp.color, c.color);
    }

    // Whole milliseconds per step come first, then 1000 is divided by them: 500 / 10 = 50 gives
    // 20, and 1000 / 3 = 333 gives 3. With 9 ms for 10 steps that quotient is 0, which like 0
    // steps must give 0 and no division by zero.
    struct PaceCase {
        uint32_t stepTime, steps, perSecond;
    } paces[] = {{500, 10, 20}, {10, 10, 1000}, {9, 10, 0}, {0, 0, 0}, {1000, 3, 3}};
    for (const PaceCase& c : paces) {
        SCOPED_TRACE(c.stepTime);
        EXPECT_EQ(ChannelsPerSecond(c.stepTime, c.steps), c.perSecond);
    }

    uint32_t last = 10'000;
    EXPECT_FALSE(TrafficFlushDue(10'600, last)) << "600 s is not more than 600 s";
    EXPECT_TRUE(TrafficFlushDue(10'601, last));
    EXPECT_EQ(last, 10'601u);
    // 5'000 - 10'601 would wrap to a huge unsigned span and look due, so an earlier time must be
    // caught first. It also becomes the new starting point, or the next flush would wait until the
    // clock had passed 11'201.
    EXPECT_FALSE(TrafficFlushDue(5'000, last)) << "the clock went back";
    EXPECT_EQ(last, 5'000u);
    EXPECT_FALSE(TrafficFlushDue(5'600, last));
    EXPECT_TRUE(TrafficFlushDue(5'601, last)) << "ten minutes from the new time";
}

} // namespace
