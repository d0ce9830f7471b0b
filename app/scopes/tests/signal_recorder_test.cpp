// The signal data recorder's settings block and trigger rule, without a window.
#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "scopes/SignalRecFrame.h"
#include "testing/virtual_clock_fixture.h"

#include "engine/scan_api.h"

#include <gtest/gtest.h>

namespace {

// Fetch is given a roster with no block, a stub and a full-size block in turn, and Read turns each
// result into settings. A zero interval or count reads as its default, while a zero beep stays 0,
// since that is its default.
TEST(SignalRecSettingsTest, AMissingOrShortBlockIsMadeWithTheDefaultsAndZerosReadAsThem) {
    using namespace roster_options_layout;
    Roster missing;
    Blob* made = SignalRecSettings::Fetch(&missing);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Size(), kSize);
    SignalRecSettings settings = SignalRecSettings::Read(*made);
    EXPECT_EQ(settings.seconds, 15);
    EXPECT_EQ(settings.minutes, 1);
    EXPECT_EQ(settings.hours, 1);
    EXPECT_EQ(settings.cycles, 1);
    EXPECT_EQ(settings.beep, 0);
    EXPECT_EQ(settings.mode, SignalRecSettings::kContinuous);

    // A short block holds no settings: its stray bytes go, not just the missing ones.
    Roster shortOne;
    // Three bytes of 0xFF are shorter than kSize. If Fetch only lengthened the block, those bytes
    // would remain and could be read as settings, so the defaults below show that the content was
    // replaced.
    auto* stub = new Blob(kKind, 3, 0xFF);
    shortOne.AddObject(stub, 1);
    settings = SignalRecSettings::Read(*SignalRecSettings::Fetch(&shortOne));
    EXPECT_EQ(settings.seconds, 15);
    EXPECT_EQ(settings.mode, SignalRecSettings::kContinuous);

    // A whole block keeps what it holds; its zeros read as the defaults.
    Roster kept;
    // Only minutes, mode and beep are set in this zeroed block, so seconds and cycles must come
    // back as 15 and 1 while the stored 7 and 255 survive.
    auto* whole = new Blob(kKind, kSize, 0);
    SetBlobNumber(*whole, kIntervalMinutes, 7);
    SetBlobNumber(*whole, kTriggerMode, SignalRecSettings::kMinutes);
    SetBlobNumber(*whole, kBeepOnTrigger, 255);
    kept.AddObject(whole, 1);
    settings = SignalRecSettings::Read(*SignalRecSettings::Fetch(&kept));
    EXPECT_EQ(settings.minutes, 7);
    EXPECT_EQ(settings.seconds, 15);
    EXPECT_EQ(settings.cycles, 1);
    EXPECT_EQ(settings.beep, 255);
    // The mode selects the unit: 7 minutes * 60 = 420 s, and the 15 in the seconds field plays no
    // part.
    EXPECT_EQ(settings.IntervalSeconds(), 420u);
}

// The rule on the engine's clock, which follows the virtual one here.
TEST(SignalRecTriggerTest, EachModeTriggersOnItsOwnIntervalAndAClockSetBackAtOnce) {
    // The virtual clock must be in place before the first scan_get_time, or the last trigger would
    // be stamped from a different clock than the later readings.
    ScopedVirtualClock clock;
    const uint32_t last = scan_get_time(nullptr);
    struct Case {
        BYTE mode;
        uint32_t after;
        bool due;
    };
    const Case cases[] = {
        {SignalRecSettings::kContinuous, 0, true},   {SignalRecSettings::kManual, 0, false},
        {SignalRecSettings::kManual, 100000, false}, {SignalRecSettings::kSeconds, 14, false},
        {SignalRecSettings::kSeconds, 15, true},     {SignalRecSettings::kMinutes, 59, false},
        {SignalRecSettings::kMinutes, 60, true},     {SignalRecSettings::kHours, 3599, false},
        {SignalRecSettings::kHours, 3600, true},
    };
    // Seconds the clock now stands past last. The cases are not sorted by time, so the loop needs
    // this to know whether to rewind or only to advance.
    uint32_t elapsed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " after " << c.after << " s");
        if (c.after < elapsed) {
            // Real time counts in 100 ns units, 10000000 to the second. Going from the 100000 s
            // case to the 14 s one first returns to last, then advances 14 s.
            clock.Clock().SetRealTime100ns(clock.Clock().RealTime100ns() - uint64_t(elapsed) * 10000000);
            elapsed = 0;
        }
        clock.Advance(uint64_t(c.after - elapsed) * 1000);
        elapsed = c.after;
        // Fresh settings carry the default intervals, which is why the cases change over at 15, 60
        // and 3600 s.
        SignalRecSettings settings;
        settings.mode = c.mode;
        EXPECT_EQ(SignalRecTriggerDue(settings, scan_get_time(nullptr), last), c.due);
    }
    // The clock set back before the last trigger: every mode but none waits.
    clock.Clock().SetRealTime100ns(clock.Clock().RealTime100ns() - uint64_t(elapsed + 60) * 10000000);
    // After the last case elapsed is 3600, so the rewind of 3660 s leaves the clock 60 s before
    // last.
    SignalRecSettings hourly;
    hourly.mode = SignalRecSettings::kHours;
    EXPECT_LT(scan_get_time(nullptr), last);
    EXPECT_TRUE(SignalRecTriggerDue(hourly, scan_get_time(nullptr), last));
}

TEST(SignalRecLoggingTipTest, TheTipNamesTheChosenFormsInOrder) {
    CSignalRecLog log;
    EXPECT_EQ(SignalRecLoggingTip(log), "Logging: none");
    // The forms are switched on out of order to show that the tip follows its own fixed order.
    log.m_outputs[kLogDatabase].on = 255;
    log.m_outputs[kLogText].on = 255;
    EXPECT_EQ(SignalRecLoggingTip(log), "Logging: ASCII, Database");
    log.m_outputs[kLogComma].on = 255;
    log.m_outputs[kLogBinary].on = 255;
    EXPECT_EQ(SignalRecLoggingTip(log), "Logging: ASCII, Comma Delimited, Binary, Database");
}

} // namespace
