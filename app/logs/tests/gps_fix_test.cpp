// The GPS pane's handling of fixes: the displays' split of positions, the sentence lamp, the
// clock offset across midnight with and without a date, staleness, a repeated fix, and setting
// the PC clock through a setter that succeeds or is refused.
#include "logs/GPSBar_fix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(GpsDisplay, AnglesSplitIntoHemisphereDegreesMinutesSeconds) {
    struct Case {
        int32_t value;
        bool longitude;
        const char* hemisphere;
        int degrees, minutes;
        double seconds;
    };
    // A degree is 11930464 units, a minute 198841 and a second 3314, so the first nonzero row
    // builds 38 degrees 53 minutes 7 seconds from its parts. The sign picks the hemisphere and the
    // parts come back as magnitudes; zero has no hemisphere letter. The longitude E stands in a
    // literal of its own because a hex escape takes in every hex digit after it, and E is one.
    const Case cases[] = {
        {0, false, "", 0, 0, 0},
        {11930464 * 38 + 198841 * 53 + 3314 * 7, false, "\xC2\xB0N", 38, 53, 7.0},
        {-(11930464 * 22 + 198841 * 30), false, "\xC2\xB0S", 22, 30, 0},
        {-(11930464 * 77 + 198841 * 2), true, "\xC2\xB0W", 77, 2, 0},
        {11930464 * 151, true,
         "\xC2\xB0"
         "E",
         151, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const GpsAngleParts parts = GpsAngle(c.value, c.longitude);
        EXPECT_EQ(parts.hemisphere, c.hemisphere);
        EXPECT_EQ(parts.degrees, c.degrees);
        EXPECT_EQ(parts.minutes, c.minutes);
        // The tolerance of 0.01 second is about 33 units, room for rounding but not for a wrong
        // scale.
        EXPECT_NEAR(parts.seconds, c.seconds, 0.01);
    }
}

TEST(GpsDisplay, TheSentenceLampCountsKinds) {
    struct Case {
        uint32_t bits;
        bool on;
        COLORREF colour;
        const char* caption;
    };
    // The top bit chooses green over yellow and is left out of the count: with 0x2 and 0x100
    // beside it the caption is 2, not 3. Ten kinds, as in 0x3FF, no longer fit one digit and show
    // as a star.
    const Case cases[] = {
        {0, false, RGB(255, 255, 0), "0"},
        {0x80000000u | 0x2 | 0x100, true, RGB(0, 255, 0), "2"},
        {0x2 | 0x4, true, RGB(255, 255, 0), "2"},
        {0x80000000u | 0x3FF, true, RGB(0, 255, 0), "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const GpsSentenceLamp lamp = GpsSentences(c.bits);
        EXPECT_EQ(lamp.on, c.on);
        // An unlit lamp's colour is not compared, so the yellow in the first row is a placeholder.
        if (c.on) {
            EXPECT_EQ(lamp.colour, c.colour);
        }
        EXPECT_EQ(lamp.caption, c.caption);
    }
}

class GpsFixTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.publish = [this](const gps_fix* fix) {
            // A null pointer takes back the fix published before; the two outcomes are counted
            // apart so that a withdrawal cannot pass for a publication.
            if (fix)
                published.push_back(*fix);
            else
                ++withdrawals;
            return 0u;
        };
        // The clocks read the fixture's members at the time of the call, so a test moves time by
        // changing engineNow, pcNow or longNow.
        state.engineTime = [this] { return engineNow; };
        state.pcTime = [this] { return std::time_t(pcNow); };
        state.longTimeNow = [this] { return longNow; };
        state.eventLog = [this](const std::string& line) { log.push_back(line); };
    }
    // Day, month and year left at zero make an undated fix, which carries a time of day alone.
    gps_fix Fix(uint32_t timeOfDayMs, uint8_t day = 0, uint8_t month = 0, uint8_t year = 0) {
        gps_fix fix{};
        fix.valid = 255;
        fix.time_of_day = timeOfDayMs;
        fix.day = day, fix.month = month, fix.year = year;
        return fix;
    }
    void Tick(const gps_fix& fix) {
        state.current = fix;
        // Stamping the fix with the present time makes it fresh; a test of staleness has to set
        // the stamp itself or leave the old one.
        state.fixTimeStamp = longNow;
        state.PublishFix();
        state.EndTick();
    }

    CGpsFixState state;
    std::vector<gps_fix> published;
    int withdrawals = 0;
    std::vector<std::string> log;
    uint32_t engineNow = 1000;
    int64_t pcNow = 1735862399; // 2025-01-02 23:59:59 UTC
    uint64_t longNow = 1000000000;
};

TEST_F(GpsFixTest, TheOffsetAcrossMidnightIsSmallDatedOrNot) {
    struct Case {
        const char* name;
        gps_fix fix;
        int offset;
    };
    // The PC shows 23:59:59 on January 2nd; the GPS 00:00:01 on January 3rd: the PC is 2 s behind.
    const Case cases[] = {
        {"undated", Fix(1000), -2},
        {"dated", Fix(1000, 3, 1, 25), -2},
        {"a day byte out of range counts as undated", Fix(1000, 40, 1, 25), -2},
        {"PC ahead", Fix(86397000), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row keeps one row's offset estimate out of the next. The two clocks
        // suffice because EstimateClockOffset is called directly and nothing is published.
        CGpsFixState fresh;
        fresh.engineTime = state.engineTime;
        fresh.pcTime = state.pcTime;
        fresh.current = c.fix;
        fresh.EstimateClockOffset();
        // The offset is PC minus GPS. Undated, 86399 s minus 1 s gives 86398, which has to wrap by
        // a day of 86400 to -2; in the last row 23:59:59 minus 23:59:57 is simply 2.
        EXPECT_EQ(fresh.current.clock_offset, c.offset);
        EXPECT_EQ(fresh.ShownOffset(), -c.offset);
        EXPECT_EQ(fresh.current.fix_time, engineNow);
    }
}

TEST_F(GpsFixTest, ARepeatedFixIsNotPublishedAgainAndAStaleOneIsCleared) {
    Tick(Fix(1000));
    // The engine's clock moves on so that a repeat overwriting the first receipt time would show
    // up as 1001.
    engineNow = 1001;
    Tick(Fix(1000));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(state.previous.fix_time, 1000u) << "the first publication's receipt time";
    Tick(Fix(2000));
    EXPECT_EQ(published.size(), 2u);
    EXPECT_FALSE(state.stale);

    // No new fix time stamp for more than 5 s.
    state.current = Fix(2000);
    // Tick is not used here, as it would renew the stamp; the stamp stays at the last Tick while
    // the clock passes the limit by a single tick.
    longNow += CGpsFixState::kStaleTicks + 1;
    state.PublishFix();
    EXPECT_TRUE(state.stale);
    EXPECT_EQ(state.current.valid, 0);
    EXPECT_EQ(state.previous.valid, 0);
    EXPECT_EQ(withdrawals, 1) << "the engine keeps no stale fix";
}

TEST_F(GpsFixTest, AReceiverThatFellSilentLeavesNoFixAndNoOffsetSampleUntilItSpeaksAgain) {
    pcNow = 1735862399;
    Tick(Fix(86399000)); // 23:59:59, the PC's time: no offset
    ASSERT_EQ(published.size(), 1u);
    const double average = state.offsetAverage;

    // The receiver went quiet: the device record keeps its last fix and that fix's stamp while
    // the clocks run on, for a minute.
    const uint64_t lastStamp = longNow;
    for (int second = 1; second <= 60; ++second) {
        // One second on each clock; longNow counts ten million ticks to the second. After 60
        // rounds the PC stands at 00:00:59 on January 3rd, which is why the fix of 59000 ms below
        // gives an offset of 0.
        pcNow += 1, engineNow += 1, longNow += 10000000;
        state.current = Fix(86399000);
        state.fixTimeStamp = lastStamp;
        state.PublishFix();
        state.EndTick();
    }
    EXPECT_EQ(published.size(), 1u) << "the frozen fix was published again as new";
    EXPECT_EQ(withdrawals, 1) << "once stale, the fix is taken back from the engine, once";
    // Sampling the frozen fix against the running PC clock would have pulled the average away by
    // up to a minute.
    EXPECT_EQ(state.offsetAverage, average) << "no offset sample from a fix that did not change";

    // It speaks again: its next fix is new.
    Tick(Fix(59000, 3, 1, 25));
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].time_of_day, 59000u);
    EXPECT_EQ(published[1].clock_offset, 0) << "the PC and GPS agree, as before the silence";
}

TEST_F(GpsFixTest, TheClockIsSetOnlyFromAFreshFixAfterAnotherAndTheLogTellsTheTruth) {
    setenv("TZ", "UTC", 1);
    tzset();
    // One second behind pcNow and unlike the fixes' times of day, so the checks below show that
    // the time set is the engine's.
    engineNow = 1735862398; // 2025-01-02 23:59:58 UTC
    struct Case {
        const char* name;
        ClockSetResult answer;
        const char* line;
    };
    const Case cases[] = {
        {"set", {true, {}}, "CLOCK: PC clock set from GPS to  1/02/2025 @ 23:59:58 UTC."},
        {"refused",
         {false, "Interactive authentication required"},
         "CLOCK: PC clock not set from GPS to  1/02/2025 @ 23:59:58 UTC: Interactive authentication "
         "required."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGpsFixState fresh;
        std::vector<std::time_t> set;
        std::vector<std::string> refusals;
        int changes = 0;
        fresh.publish = [](const gps_fix*) { return 0u; };
        fresh.engineTime = [this] { return engineNow; };
        fresh.pcTime = [this] { return std::time_t(pcNow); };
        fresh.longTimeNow = [this] { return longNow; };
        fresh.eventLog = [this](const std::string& line) { log.push_back(line); };
        fresh.clockChanged = [&] { ++changes; };
        fresh.clockRefused = [&](const std::string& reason) { refusals.push_back(reason); };
        // This setter answers before it returns, so the outcome can be checked straight after
        // PublishFix.
        fresh.setPcClock = [&](std::time_t when, ClockSetDone done) {
            set.push_back(when);
            done(c.answer);
        };
        log.clear();
        fresh.setClockRequest = 255;
        fresh.current = Fix(1000);
        fresh.fixTimeStamp = longNow;
        fresh.PublishFix();
        fresh.EndTick();
        EXPECT_TRUE(set.empty()) << "one valid fix is not enough";
        // The new time of day makes this a second fix; the stamp is still current because longNow
        // has not moved.
        fresh.current = Fix(2000);
        fresh.PublishFix();
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0], std::time_t(engineNow));
        // The request is used up by a refusal too, so later fixes do not ask again.
        EXPECT_EQ(fresh.setClockRequest, 0);
        EXPECT_EQ(log, std::vector<std::string>{c.line});
        EXPECT_EQ(changes, c.answer.set ? 1 : 0) << "windows told and beep only when the clock moved";
        EXPECT_EQ(refusals.size(), c.answer.set ? 0u : 1u) << "the operator hears of a refusal";
        EXPECT_EQ(fresh.offsetStarted, !c.answer.set) << "the estimate starts again once the clock moved";
    }
}

TEST_F(GpsFixTest, AnAnswerAfterThePaneHasGoneIsDropped) {
    ClockSetDone later;
    {
        CGpsFixState fresh;
        fresh.publish = [](const gps_fix*) { return 0u; };
        fresh.engineTime = [this] { return engineNow; };
        fresh.pcTime = [this] { return std::time_t(pcNow); };
        fresh.longTimeNow = [this] { return longNow; };
        fresh.eventLog = [this](const std::string& line) { log.push_back(line); };
        // The answer is kept instead of given, and so outlives the state that asked for it.
        fresh.setPcClock = [&](std::time_t, ClockSetDone done) { later = std::move(done); };
        fresh.setClockRequest = 255;
        fresh.current = Fix(1000);
        fresh.fixTimeStamp = longNow;
        fresh.PublishFix();
        fresh.EndTick();
        fresh.current = Fix(2000);
        fresh.PublishFix();
    }
    ASSERT_TRUE(later);
    // The log belongs to the fixture and is still there after the state is gone, so a late line
    // would be seen.
    log.clear();
    later({true, {}});
    EXPECT_TRUE(log.empty());
}

TEST_F(GpsFixTest, TheHeadingFollowsTheCourseOnlyWhileMoving) {
    gps_fix fix = Fix(1000);
    fix.course = 1234;
    // Speed is in tenths of a km/h and course in tenths of a degree: 49 is 4.9 km/h, just under
    // the limit, 50 reaches it, and 1234 becomes 123.4 degrees.
    fix.speed = 49;
    state.current = fix;
    state.heading = 90;
    state.UseGpsCourse(true);
    EXPECT_EQ(state.heading, 90) << "below 5 km/h the heading stays";
    state.current.speed = 50;
    state.UseGpsCourse(false);
    EXPECT_EQ(state.heading, 90) << "no device";
    state.UseGpsCourse(true);
    EXPECT_DOUBLE_EQ(state.heading, 123.4);
    EXPECT_TRUE(state.courseValid);
}

} // namespace
