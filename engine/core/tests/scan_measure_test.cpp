// Measurement engines: the selection over single-frequency channels, passes and their timing,
// periods closing at the hour, occupancy intervals, per-sample records and period reports, on
// a loaded MEAS engine and virtual time (UTC as the local time zone).
#include "core/scan_measure.h"

#include "core/alarm_thread.h"
#include "core/scan_history.h"
#include "core/tests/scan_fixture.h"
#include "win/dialogs.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace {

// 14 December 2026 10:59:00 UTC.
constexpr std::uint64_t kSeconds1059 = 1797245940;
// Seconds between the start of the Windows file time and that of Unix time: 134774 days of 86400
// seconds. Added to a Unix time and multiplied by 10000000, it gives the 100 ns units the clock
// takes.
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;

// Drives a MEAS engine by hand. Select() plays the step to the next channel and ends a pass at the
// wrap, Sample() sets what the receiver measured, and the test then calls the measuring function
// itself. Passes and periods are kept on the engine, occupancy on the channel, and finished
// records go to the history queue.
class ScanMeasureTest : public ScanFixture {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string, because the pointer from getenv may no longer hold after setenv.
        saved_tz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // Needed after changing the variable, so that local time conversions use the new zone.
        tzset();
        ScanFixture::SetUp();
        // Starts one minute before a full hour, so a test can cross it by advancing the clock for
        // little more than 60 s.
        clock_.Clock().SetRealTime100ns((kSeconds1059 + kSecondsFrom1601To1970) * 10000000ull);
    }
    void TearDown() override {
        // The base fixture is taken down while the zone is still UTC; only then is the old setting
        // restored, or removed if there was none.
        ScanFixture::TearDown();
        if (saved_tz_)
            setenv("TZ", saved_tz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Loads the program as a MEAS engine and starts it as the client's unpause does.
    void LoadMeas(ScanProgramBuilder& builder) {
        builder.Kind(ENGINE_KIND_MEAS);
        Load(builder);
        // A MEAS engine comes up on hold, so the test has to lift it before it can measure.
        ASSERT_EQ(ScanValue(engine_->hold), SCAN_FLAG_ON);
        const DWORD now = Tick();
        engine_->hold = 0;
        // Period and pass start from the same moment, otherwise the first pass length and the
        // first span would count from a tick before the start.
        engine_->period_start_tick = now;
        engine_->period_start_time = engine_time_seconds(nullptr);
        engine_->pass_start_time = engine_->period_start_time;
        engine_->pass_start_tick = now;
        engine_->pass_first_tick = now;
        // Kept in the fixture as well, since the engine's own copy may move on with later passes
        // and a record is compared with the first one.
        engine_precise_time(&pass_start_precise_);
        engine_->pass_start_precise = pass_start_precise_;
    }

    // The next channel's frequency, 0 when none was found.
    DWORD Select(BYTE advance = SCAN_FLAG_ON) {
        // Clears the last selection first, so a failed search leaves zeros there and not the
        // channel found before.
        scan_vfo_record out{};
        selected_ = out;
        if (scan_meas_select(engine_, &Device(1), &out, advance, slot_) != 1) return 0;
        selected_ = out;
        return out.frequency;
    }

    // A complete sample of `observations` at `average` on the current channel.
    void Sample(DWORD average, bool squelch_open, DWORD observations = 4) {
        engine_->signal_obs = observations;
        // The sum is an exact multiple of the count, so the mean is the average passed in without
        // rounding.
        engine_->signal_sum = average * observations;
        // The extremes lie 5 to either side, never below 0, so a test can tell a channel that
        // keeps averages from one that keeps single readings.
        engine_->signal_min = BYTE(average > 5 ? average - 5 : 0);
        engine_->signal_max = BYTE(average + 5);
        Device(1).squelch_open = squelch_open ? SCAN_FLAG_ON : 0;
    }

    // Both limits belong to the window: with 50 to 100, averages of 50 and 100 still count as
    // occupied.
    void SetWindow(int channel, BYTE low, BYTE high) {
        Channel(channel)->template_record.signal_window_low = low;
        Channel(channel)->template_record.signal_window_high = high;
    }

    DWORD Seconds() { return engine_time_seconds(nullptr); }

    scan_vfo_record selected_{};
    std::uint64_t pass_start_precise_ = 0;

private:
    std::optional<std::string> saved_tz_;
};

// Only active single-frequency channels are visited, so of the four the engine alternates between
// 0 and 3. Coming back to 0 is what ends a pass, and the very first selection ends none.
TEST_F(ScanMeasureTest, SelectionVisitsActiveSingleChannelsAndAPassEndsAtTheWrap) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000, MOD_AM);              // 0
    builder.AddRange(430000000, 430250000, 12500, 10); // 1: not a single frequency
    builder.AddSingle(123450000);                      // 2: switched off below
    builder.AddSingle(124000000);                      // 3
    // Above the device's minimum of 200 set below, so it must come through unchanged while the
    // lockup is raised.
    builder.Channel(0).template_record.dwell = 500;
    LoadMeas(builder);
    Channel(2)->active = 0;
    Device(1).MinLockup = 30;
    Device(1).MinDwell = 200;
    // A leftover flag, which selecting a channel has to clear.
    engine_->hit_flags = 0x20;

    EXPECT_EQ(Select(), 121500000u); // just loaded: starts at channel 0 without a pass behind it
    EXPECT_EQ(ScanValue(engine_->channel_index), 0);
    EXPECT_EQ(ScanValue(engine_->pass_count), 0u);
    EXPECT_EQ(ScanValue(selected_.lockup), 30); // raised to the device's minimums
    EXPECT_EQ(ScanValue(selected_.dwell), 500);
    EXPECT_EQ(ScanValue(Channel(0)->last_freq), 121500000u);
    EXPECT_EQ(ScanValue(Channel(0)->last_mod), MOD_AM);
    EXPECT_EQ(ScanValue(engine_->hit_flags), 0u);

    EXPECT_EQ(Select(), 124000000u);
    EXPECT_EQ(ScanValue(engine_->channel_index), 3);

    // A look-ahead finds the next channel without moving or ending the pass.
    EXPECT_EQ(Select(0), 121500000u);
    EXPECT_EQ(ScanValue(engine_->channel_index), 3);
    EXPECT_EQ(ScanValue(engine_->pass_count), 0u);

    // The same wrap as the look-ahead, this time with the advance, so now the pass is counted and
    // clients are notified.
    EXPECT_EQ(Select(), 121500000u);
    EXPECT_EQ(ScanValue(engine_->pass_count), 1u);
    EXPECT_EQ(ScanValue(engine_->period_passes), 1u);
    EXPECT_EQ(ScanValue(engine_->mode_notice), SCAN_FLAG_ON);
}

TEST_F(ScanMeasureTest, PassLengthsAreAveragedAndTheNextPassStartsNow) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    // Starts the first pass; with one channel, each later call ends a pass.
    Select();
    clock_.Advance(1000);
    // Step statistics belong to one pass, so the next selection has to bring both back to 0.
    engine_->step_count = 7;
    engine_->step_time_sum = 70;
    Select();
    EXPECT_EQ(ScanValue(engine_->last_pass_ms), 1000u);
    EXPECT_EQ(ScanValue(engine_->avg_pass_ms), 1000u);
    EXPECT_EQ(ScanValue(engine_->pass_start_tick), Tick());
    EXPECT_EQ(ScanValue(engine_->pass_start_time), Seconds());
    EXPECT_EQ(ScanValue(engine_->step_count), 0u);
    EXPECT_EQ(ScanValue(engine_->step_time_sum), 0u);
    clock_.Advance(2000);
    Select();
    EXPECT_EQ(ScanValue(engine_->last_pass_ms), 2000u);
    // The first length is taken as the average as it is; after that a new one counts for a tenth:
    // 900 from the old 1000 plus 200 from the new 2000 give 1100.
    EXPECT_EQ(ScanValue(engine_->avg_pass_ms), 1100u);
}

TEST_F(ScanMeasureTest, PauseRequestTakesEffectAtTheLastChannelOfThePass) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    builder.AddSingle(124000000);
    LoadMeas(builder);
    // Only a request: the hold must wait until the pass has reached its last channel, so that no
    // channel is left out of it.
    engine_->meas_stop = SCAN_FLAG_ON;
    Select();
    EXPECT_EQ(ScanValue(engine_->hold), 0);
    Select();
    EXPECT_EQ(ScanValue(engine_->hold), SCAN_FLAG_ON);
    // The request is used up with the hold, or the next resume would stop again at the end of its
    // pass.
    EXPECT_EQ(ScanValue(engine_->meas_stop), 0);
}

// The program's last channel cannot be selected: the pause comes with the last channel the
// pass can select, and a pass of one more (the resume that asks for one) still runs whole.
TEST_F(ScanMeasureTest, PauseRequestTakesEffectAtTheLastSelectableChannelOfThePass) {
    struct Case {
        const char* what;
        // Makes the last channel unselectable after loading, in one of two ways.
        std::function<void(scan_channel*)> skip;
    };
    const Case cases[] = {
        {"switched off", [](scan_channel* c) { c->active = 0; }},
        {"locked out", [](scan_channel* c) { c->template_record.lockout_counter = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanProgramBuilder builder;
        builder.AddSingle(121500000);
        builder.AddSingle(124000000);
        builder.AddSingle(125000000);
        LoadMeas(builder);
        c.skip(Channel(2));
        // To know that channel 1 is the last, the engine has to look past it and find that channel
        // 2 cannot be selected.
        engine_->meas_stop = SCAN_FLAG_ON;
        EXPECT_EQ(Select(), 121500000u);
        EXPECT_EQ(ScanValue(engine_->hold), 0);
        EXPECT_EQ(Select(), 124000000u);
        EXPECT_EQ(ScanValue(engine_->hold), SCAN_FLAG_ON);
        EXPECT_EQ(ScanValue(engine_->meas_stop), 0);
        EXPECT_EQ(ScanValue(Channel(2)->template_record.frequency), 125000000u) << "looked at on a copy";

        // Resumes with a new request already pending; the hold may not come back at channel 0, as
        // the pass has only begun.
        engine_->hold = 0;
        engine_->meas_stop = SCAN_FLAG_ON; // one pass more
        EXPECT_EQ(Select(), 121500000u);
        EXPECT_EQ(ScanValue(engine_->hold), 0);
        EXPECT_EQ(Select(), 124000000u);
        EXPECT_EQ(ScanValue(engine_->hold), SCAN_FLAG_ON);
    }
}

TEST_F(ScanMeasureTest, NothingSelectableFailsOnTheLastChannelLookedAt) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    builder.AddSingle(124000000);
    builder.AddRange(430000000, 430250000, 12500, 10);
    LoadMeas(builder);
    Select();
    // After this no channel is left: two singles are shut out and the third is a range.
    Channel(0)->active = 0;
    Channel(1)->template_record.lockout_counter = 1; // locked
    EXPECT_EQ(Select(), 0u);
    // The search goes on from channel 0 through 1 and 2 and wraps, so 0 is the last one looked at.
    // Its frequency, stored by the first selection, is cleared.
    EXPECT_EQ(ScanValue(engine_->channel_index), 0);
    EXPECT_EQ(ScanValue(Channel(0)->last_freq), 0u);
}

// Crossing the hour does not close the period at once; the pass under way is finished first. Each
// active channel then reports once, occupied or not, and the inactive one is left out.
TEST_F(ScanMeasureTest, PeriodClosesAtTheFirstPassEndAfterTheHourWithAReportFromEveryActiveChannel) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    builder.AddSingle(124000000);
    builder.AddSingle(125000000);
    LoadMeas(builder);
    Channel(2)->active = 0;
    const DWORD period_start = Tick();
    // Channel 0 has been occupied since 10 s into the period.
    Channel(0)->meas_start_tick = period_start + 10000;
    Channel(0)->meas_start_time = DWORD(kSeconds1059 + 10);
    Channel(0)->meas_sum = 600;
    Channel(0)->meas_count = 8;
    Channel(0)->meas_min = 70;
    Channel(0)->meas_max = 80;
    // Channel 1 never was.
    Channel(1)->meas_sum = 999;
    Channel(1)->meas_count = 9;
    Channel(1)->meas_min = 12;
    Channel(1)->meas_max = 34;

    Select();
    clock_.Advance(30000); // 10:59:30
    Select();
    // Back at channel 0, so one pass is done, but it is only 10:59:30 and the period stays open.
    Select();
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(ScanValue(engine_->period_passes), 1u);

    clock_.Advance(40000); // 11:00:10
    // Past the hour, but still inside the pass, on channel 1. The next call wraps and closes the
    // period.
    Select();
    Select();

    const auto reports = History();
    ASSERT_EQ(reports.size(), 2u);
    const scan_history_record& open = reports[0];
    EXPECT_EQ(ScanValue(open.frequency), 121500000u);
    EXPECT_EQ(ScanValue(open.flags), HIT_FLAG_PERIOD_REPORT);
    // Occupied from 10 s into the period until its end at 70 s, which makes 60000 ms, while the
    // span covers the whole 70000.
    EXPECT_EQ(ScanValue(open.air_ms), 60000u);
    EXPECT_EQ(ScanValue(open.obs_count), 8u);
    EXPECT_EQ(ScanValue(open.obs_sum), 600u);
    EXPECT_EQ(ScanValue(open.min), 70);
    EXPECT_EQ(ScanValue(open.max), 80);
    EXPECT_EQ(ScanValue(open.start_time), DWORD(kSeconds1059 + 10));
    EXPECT_EQ(ScanValue(open.span_ms), 70000u);
    EXPECT_EQ(ScanValue(open.count), 2u);
    const scan_history_record& quiet = reports[1];
    EXPECT_EQ(ScanValue(quiet.frequency), 124000000u);
    EXPECT_EQ(ScanValue(quiet.air_ms), 0u);
    EXPECT_EQ(ScanValue(quiet.obs_count), 0u);
    EXPECT_EQ(ScanValue(quiet.obs_sum), 0u);
    EXPECT_EQ(ScanValue(quiet.min), 255);
    EXPECT_EQ(ScanValue(quiet.max), 0);

    // The new period starts now; the open interval goes on from the boundary.
    EXPECT_EQ(ScanValue(engine_->period_passes), 0u);
    EXPECT_EQ(ScanValue(engine_->pass_count), 0u);
    EXPECT_EQ(ScanValue(engine_->period_close), 0);
    EXPECT_EQ(ScanValue(engine_->period_start_tick), Tick());
    EXPECT_EQ(ScanValue(engine_->period_start_time), Seconds());
    // Moved up to the boundary and not cleared, so the time already reported is not counted twice.
    EXPECT_EQ(ScanValue(Channel(0)->meas_start_tick), Tick());
    EXPECT_EQ(ScanValue(Channel(0)->meas_start_time), Seconds());
    EXPECT_EQ(ScanValue(Channel(0)->meas_count), 0u);
    EXPECT_EQ(ScanValue(Channel(0)->meas_sum), 0u);
}

TEST_F(ScanMeasureTest, RequestedCloseHappensAtTheNextWrapWithinTheHour) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    Select();
    clock_.Advance(1000);
    // Stands in for the hour: the clock is only at 10:59:01, so nothing else could close the
    // period here.
    engine_->period_close = SCAN_FLAG_ON;
    Select();
    EXPECT_EQ(History().size(), 1u);
    EXPECT_EQ(ScanValue(engine_->period_close), 0);
}

TEST_F(ScanMeasureTest, PerSampleStyleReportsNothingAtThePeriodClose) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    // In this style every sample has its own record already, so the close only starts a new
    // period.
    engine_->meas_per_sample = SCAN_FLAG_ON;
    Select();
    clock_.Advance(1000);
    engine_->period_close = SCAN_FLAG_ON;
    Select();
    EXPECT_TRUE(History().empty());
}

// Three passes inside the window build up one interval, and the first one outside closes it. The
// record covers the interval up to that pass, without the sample that ended it.
TEST_F(ScanMeasureTest, InWindowPassesBecomeOneOccupancyRecordWhenTheSignalLeaves) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    SetWindow(0, 50, 100);
    scan_channel* channel = Channel(0);
    const DWORD first_pass = Tick();
    const DWORD first_seconds = Seconds();

    // Includes both edges of the window, so a comparison that left out either limit would split
    // the interval.
    const DWORD averages[] = {70, 100, 50};
    for (const DWORD average : averages) {
        // Selection comes before the sample in each round, as in a real pass, so the fourth call
        // finds 3 passes completed.
        Select();
        Sample(average, true);
        scan_meas_accumulate(engine_, channel, &Device(1), slot_);
        clock_.Advance(1000);
    }
    EXPECT_TRUE(History().empty());
    Select(); // the fourth pass
    const DWORD fourth_pass = Tick();
    Sample(20, true);
    scan_meas_accumulate(engine_, channel, &Device(1), slot_);

    const auto records = History();
    ASSERT_EQ(records.size(), 1u);
    const scan_history_record& r = records[0];
    EXPECT_EQ(ScanValue(r.frequency), 121500000u);
    EXPECT_EQ(ScanValue(r.flags), HIT_FLAG_MEASUREMENT);
    EXPECT_EQ(ScanValue(r.air_ms), fourth_pass - first_pass);
    EXPECT_EQ(ScanValue(r.count), ScanValue(engine_->period_passes));
    EXPECT_EQ(ScanValue(r.count), 3u);
    EXPECT_EQ(ScanValue(r.span_ms), fourth_pass - first_pass);
    EXPECT_EQ(ScanValue(r.obs_count), 12u);
    // Four observations at each average: 280, 400 and 200 add up to 880.
    EXPECT_EQ(ScanValue(r.obs_sum), 4u * (70 + 100 + 50));
    // Lowest and highest average, not single readings, which would be 45 and 105.
    EXPECT_EQ(ScanValue(r.min), 50);
    EXPECT_EQ(ScanValue(r.max), 100);
    EXPECT_EQ(ScanValue(r.start_time), first_seconds);
    EXPECT_EQ(ScanValue(r.start_precise), pass_start_precise_);
    std::uint32_t last_pass_ms = 0;
    // Measurement records keep the last pass length in the first four bytes of the ID field, so it
    // is copied out as a number.
    std::memcpy(&last_pass_ms, &r.id, sizeof last_pass_ms);
    EXPECT_EQ(last_pass_ms, 1000u);
    // A start tick of 0 means that no interval is open.
    EXPECT_EQ(ScanValue(channel->meas_start_tick), 0u);
    EXPECT_EQ(ScanValue(channel->meas_count), 0u);
    // Called to bring the posted messages into the sink; the count itself is not needed.
    Posted(WM_SCAN_HISTORY);
    EXPECT_EQ(sink_.Messages().back().wParam, WPARAM(handle_));

    // Out of the window with nothing open: no record.
    Sample(20, true);
    scan_meas_accumulate(engine_, channel, &Device(1), slot_);
    EXPECT_TRUE(History().empty());
}

TEST_F(ScanMeasureTest, ClosedSquelchOrNoObservationsIsOutOfTheWindow) {
    struct Case {
        const char* name;
        DWORD observations;
        DWORD sum;
        bool squelch_open;
    };
    // The window reaches down to 0, so an average taken of nothing would fall inside it.
    const Case cases[] = {
        {"squelch closed", 4, 400, false},
        {"no observations", 0, 400, true},
        {"no observations, no sum", 0, 0, true},
    };
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    SetWindow(0, 0, 255);
    scan_channel* channel = Channel(0);
    Select();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens an interval with 4 good observations, so each row has something to close.
        Sample(60, true);
        scan_meas_accumulate(engine_, channel, &Device(1), slot_); // opens an interval
        // Replaces the sample with the row's values. In the first row 400 over 4 gives 100, inside
        // the window, so only the squelch can put it outside.
        engine_->signal_obs = c.observations;
        engine_->signal_sum = c.sum;
        Device(1).squelch_open = c.squelch_open ? SCAN_FLAG_ON : 0;
        scan_meas_accumulate(engine_, channel, &Device(1), slot_);
        const auto records = History();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(ScanValue(records[0].obs_count), 4u);
        EXPECT_EQ(ScanValue(channel->meas_start_tick), 0u);
    }
}

TEST_F(ScanMeasureTest, PerSampleRecordsFollowTheSquelch) {
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    engine_->meas_per_sample = SCAN_FLAG_ON;
    scan_channel* channel = Channel(0);
    // Starts at the empty value, so that the first average counts as the lowest.
    channel->meas_min = 255;
    Select();
    clock_.Advance(800);
    Select(); // one pass of 800 ms behind
    // Sets the present 200 ms into the pass, so the span of 1000 since the period began differs
    // from the 800 ms of the last pass.
    clock_.Advance(200);

    // With the squelch closed the record keeps its 5 observations but shows no level and no air
    // time.
    Sample(60, false, 5);
    scan_meas_record_sample(engine_, channel, &Device(1), slot_);
    // With it open the record gets the sum 240, its own extremes and the last pass length as air
    // time.
    Sample(80, true, 3);
    scan_meas_record_sample(engine_, channel, &Device(1), slot_);

    const auto records = History();
    ASSERT_EQ(records.size(), 2u);
    const scan_history_record& closed = records[0];
    EXPECT_EQ(ScanValue(closed.obs_count), 5u);
    EXPECT_EQ(ScanValue(closed.obs_sum), 0u);
    EXPECT_EQ(ScanValue(closed.air_ms), 0u);
    EXPECT_EQ(ScanValue(closed.min), 0);
    EXPECT_EQ(ScanValue(closed.max), 0);
    // The GPS bit is masked out, as it is not what this test is about.
    EXPECT_EQ(ScanValue(closed.flags) & ~DWORD(HIT_FLAG_GPS_CORRECTED), HIT_FLAG_MEASUREMENT);
    EXPECT_EQ(ScanValue(closed.start_time), Seconds());
    EXPECT_EQ(ScanValue(closed.span_ms), 1000u);
    EXPECT_EQ(ScanValue(closed.count), 1u);
    const scan_history_record& open = records[1];
    EXPECT_EQ(ScanValue(open.obs_count), 3u);
    EXPECT_EQ(ScanValue(open.obs_sum), 240u);
    EXPECT_EQ(ScanValue(open.air_ms), 800u);
    EXPECT_EQ(ScanValue(open.min), 75);
    EXPECT_EQ(ScanValue(open.max), 85);

    // Only the open sample counts towards the channel; its start tick totals occupied time.
    EXPECT_EQ(ScanValue(channel->meas_count), 3u);
    EXPECT_EQ(ScanValue(channel->meas_sum), 240u);
    EXPECT_EQ(ScanValue(channel->meas_min), 80);
    EXPECT_EQ(ScanValue(channel->meas_max), 80);
    // In this style the field holds a sum of milliseconds and not a tick: one open sample adds the
    // pass length of 800.
    EXPECT_EQ(ScanValue(channel->meas_start_tick), 800u);

    // Nothing to report without observations or before a pass was timed.
    engine_->signal_obs = 0;
    scan_meas_record_sample(engine_, channel, &Device(1), slot_);
    Sample(80, true);
    engine_->last_pass_ms = 0;
    scan_meas_record_sample(engine_, channel, &Device(1), slot_);
    EXPECT_TRUE(History().empty());
}

TEST_F(ScanMeasureTest, AnIntervalGoingOnAfterThePeriodCloseKeepsLevelsOfItsOwnSpanOnly) {
    // Strong before the hour, weak after it: the record of the interval's rest has its own
    // lowest and highest average, which bracket its own mean.
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    SetWindow(0, 40, 120);
    scan_channel* channel = Channel(0);
    for (const DWORD average : {100u, 110u}) {
        Select();
        Sample(average, true);
        scan_meas_accumulate(engine_, channel, &Device(1), slot_);
        clock_.Advance(20000);
    }
    // Brings the clock to 70 s after 10:59:00, so the next wrap finds the hour passed.
    clock_.Advance(30000); // 11:00:10
    Select();              // the pass ends after the hour: the period closes
    const auto reports = History();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(ScanValue(reports[0].min), 100);
    EXPECT_EQ(ScanValue(reports[0].max), 110);
    // The averages 50 and 60 are inside the window and go on with the interval; 20 is below 40 and
    // ends it.
    for (const DWORD average : {50u, 60u, 20u}) {
        Sample(average, true);
        scan_meas_accumulate(engine_, channel, &Device(1), slot_);
        clock_.Advance(1000);
        Select();
    }
    const auto records = History();
    ASSERT_EQ(records.size(), 1u);
    const scan_history_record& rest = records[0];
    EXPECT_EQ(ScanValue(rest.flags), HIT_FLAG_MEASUREMENT);
    // 200 and 240 over 8 observations give 55. Extremes carried over from before the hour would
    // leave 110 as the highest.
    EXPECT_EQ(ScanValue(rest.obs_sum) / ScanValue(rest.obs_count), 55u);
    EXPECT_EQ(ScanValue(rest.min), 50);
    EXPECT_EQ(ScanValue(rest.max), 60);
}

TEST_F(ScanMeasureTest, FullHistoryQueueRaisesTheAlarmAndStillResetsTheChannel) {
    // Silences the alarm this test sets off and keeps the earlier hook, to be put back at the end.
    BeepHook previous_beep = SetBeepHook([](DWORD, DWORD) {});
    ScanProgramBuilder builder;
    builder.AddSingle(121500000);
    LoadMeas(builder);
    SetWindow(0, 50, 100);
    scan_channel* channel = Channel(0);
    Select();
    Sample(70, true);
    // Opens the interval while the queue still has room, so that only its closing meets the full
    // pool.
    scan_meas_accumulate(engine_, channel, &Device(1), slot_);
    scan_history_record filler{};
    for (unsigned i = 0; i < HISTORY_POOL_NODES; ++i)
        ASSERT_EQ(engine_history_push(engine_, &filler), 0);

    Sample(20, true);
    scan_meas_accumulate(engine_, channel, &Device(1), slot_);

    EXPECT_EQ(alarm_set_level(5), 5); // already sounding at level 5
    // The alarm is stopped and released before the hook goes back, so it cannot sound through the
    // earlier one.
    alarm_set_level(0);
    alarm_release();
    SetBeepHook(std::move(previous_beep));
    EXPECT_EQ(History().size(), std::size_t(HISTORY_POOL_NODES));
    // The interval is closed although its record was lost; otherwise its counts would run on into
    // the next one.
    EXPECT_EQ(ScanValue(channel->meas_start_tick), 0u);
    EXPECT_EQ(ScanValue(channel->meas_count), 0u);
}

} // namespace
