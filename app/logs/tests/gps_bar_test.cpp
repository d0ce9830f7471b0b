// The GPS pane: the configuration decides the GPS-present flag, an open failure of any kind
// leaves the device closed, a fix from the receiver's status reaches the displays and the
// engine, the restart after the configuration dialog reads the file again, and its form fits.
#include "logs/GPSBar.h"
#include "logs/logs_module.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/history_events.h"
#include "dravik/scan_app.h"
#include "instruments/dispids.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/tests/web_page_test.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The top-level window that hears of a change of the PC clock.
class ClockFrame : public HostFrame {
public:
    int timeChanges = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TIMECHANGE) ++timeChanges;
        return HostFrame::WindowProc(message, wParam, lParam);
    }
};

class GpsBarTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(frame.Open(660, 260));
        bar = new CGPSBar;
        ASSERT_TRUE(bar->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 220), &frame, 27403));
        bar->OnInitialUpdate();
        bar->m_openDevice = [this](const char*) {
            ++opens;
            return openAnswer;
        };
        bar->m_deviceStatus = [this](uint16_t, device* record) {
            std::memcpy(record, status.get(), sizeof(device));
            return 0u;
        };
        bar->m_fix.publish = [this](const gps_fix* fix) {
            if (fix)
                published.push_back(*fix);
            else
                ++withdrawals;
            return 0u;
        };
        bar->m_fix.longTimeNow = [this] { return stamp; };
        // 2025-01-02 03:04:07 UTC on the PC: two seconds ahead of the fixes below.
        bar->m_fix.pcTime = [] { return std::time_t(1735787047); };
        bar->m_fix.engineTime = [] { return 1735787045u; };
        bar->m_now = [] { return std::time_t(1735787047); };
        std::memset(status.get(), 0, sizeof(device));
        CScanApp::s_eventLog = [this](const std::string& line) { eventLog.push_back(line); };
    }
    void TearDown() override {
        CScanApp::s_eventLog = nullptr;
        bar->m_gpsHandle = 0;
        if (frame.m_hWnd) frame.DestroyWindow();
        ProcessPendingEvents();
        SetGpsPresent(false);
    }
    void Configure(int type) {
        const std::string file = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("GPS", "Type", std::to_string(type).c_str(), file.c_str());
    }
    void Receive(gps_fix fix, uint32_t sentences) {
        auto* bytes = reinterpret_cast<uint8_t*>(status.get());
        std::memcpy(bytes + 211, &fix, sizeof fix);
        std::memcpy(bytes + 36, &sentences, sizeof sentences);
        std::memcpy(bytes + 128, &stamp, sizeof stamp);
    }
    std::string Text(UINT id) {
        CString text;
        bar->GetDlgItemText(int(id), text);
        return std::string(text);
    }

    ClockFrame frame;
    CGPSBar* bar = nullptr;
    std::unique_ptr<device> status = std::make_unique<device>();
    uint32_t openAnswer = 3;
    int opens = 0;
    uint64_t stamp = 5000000000ULL;
    std::vector<gps_fix> published;
    int withdrawals = 0;
    std::vector<std::string> eventLog;
};

gps_fix ValidFix(uint32_t timeOfDayMs) {
    gps_fix fix{};
    fix.valid = 255;
    fix.latitude = 11930464 * 38;
    fix.time_of_day = timeOfDayMs;
    return fix;
}

bool Blank(CGPSBar& bar, UINT id) {
    auto* display = dynamic_cast<CInstrumentCtrl*>(bar.GetDlgItem(int(id)));
    if (!display) return false;
    const int property = id == IDC_GPS_UTC_CLOCK || id == IDC_GPS_LOCAL_CLOCK ? seven_segment_clock::kBlank
                         : id == IDC_GPS_SATELLITES || id == IDC_GPS_OFFSET   ? seven_segment_integer::kBlank
                                                                              : seven_segment_analog::kBlank;
    return display->GetBoolProperty(property) != FALSE;
}

TEST_F(GpsBarTest, OnlyAGpsReceiverInTheConfigurationMakesItPresent) {
    Configure(5);
    bar->OnTimer(CGPSBar::kPollTimer);
    EXPECT_FALSE(GpsPresent());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(Text(IDC_GPS_SPEED_UNIT), "") << "the absent state";

    // The restart after the configuration dialog reads the file again.
    Configure(24);
    static_cast<CGpsDeviceRestart*>(bar)->Restart();
    bar->OnTimer(CGPSBar::kPollTimer);
    EXPECT_TRUE(GpsPresent());
    EXPECT_EQ(bar->m_gpsHandle, 3);
    EXPECT_EQ(Text(IDC_GPS_SPEED_UNIT), "kmh");
}

TEST_F(GpsBarTest, TheDisplaysGoBlankWithoutAReceiverAndLightWithOne) {
    const UINT displays[] = {IDC_GPS_UTC_CLOCK, IDC_GPS_LOCAL_CLOCK, IDC_GPS_HDOP,
                             IDC_GPS_SPEED,     IDC_GPS_SATELLITES,  IDC_GPS_OFFSET};
    Configure(24);
    openAnswer = 0x8000;
    bar->OnTimer(CGPSBar::kPollTimer);
    for (UINT id : displays)
        EXPECT_TRUE(Blank(*bar, id)) << id;
    ProcessPendingEvents();
    ExpectScreenshot(bar->GetWidget(), "gps_bar_no_device");

    openAnswer = 3;
    bar->OnTimer(CGPSBar::kPollTimer);
    for (UINT id : displays)
        EXPECT_FALSE(Blank(*bar, id)) << id;
}

TEST_F(GpsBarTest, ANegativeDeclinationIsStoredInTenthsAndReadBack) {
    auto* control = dynamic_cast<CiAnalogOutputX*>(bar->GetDlgItem(IDC_GPS_DECLINATION));
    ASSERT_NE(control, nullptr);
    control->SetValue(-12.3);
    EventArgs args;
    bar->OnControlEvent(IDC_GPS_DECLINATION, analog_output::kEventValueChange, args);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Settings", "CompassDeclination", 0), -123);

    // A pane made afresh (the next start) shows the stored value.
    auto* again = new CGPSBar;
    ASSERT_TRUE(again->Create(nullptr, "", WS_CHILD, CRect(0, 0, 640, 220), &frame, 27404));
    again->OnInitialUpdate();
    auto* shown = dynamic_cast<CiAnalogOutputX*>(again->GetDlgItem(IDC_GPS_DECLINATION));
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(shown->GetValue(), -12.3);
}

// The compass needle takes the colour the program gives its instrument controls, not the
// control's own.
TEST_F(GpsBarTest, TheCompassTakesTheProgramsControlColour) {
    CVeltrimApp app;
    auto* again = new CGPSBar;
    ASSERT_TRUE(again->Create(nullptr, "", WS_CHILD, CRect(0, 0, 640, 220), &frame, 27404));
    again->OnInitialUpdate();
    auto* compass = dynamic_cast<CiCompassX*>(again->GetDlgItem(IDC_GPS_COMPASS));
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(compass->GetColorProperty(compass::kNeedleColor), app.controlColor);
    EXPECT_EQ(app.controlColor, COLORREF(0)) << "black";
}

// "Declination..." opens the page that works the declination out; without a web browser a box
// over the pane says so and gives the address.
TEST_F(GpsBarTest, TheDeclinationPageOpensOrTheOperatorReadsWhereItIs) {
    CVeltrimApp app;
    ExpectThePageOrItsAddress(
        app, [&] { bar->SendMessage(WM_COMMAND, ID_GPS_DECLINATION_PAGE, 0); }, CGPSBar::s_declinationPage,
        bar->GetSafeHwnd(), "Declination");
}

TEST_F(GpsBarTest, SettingTheClockTellsTheWindowsOrTheOperator) {
    Configure(24);
    for (bool permitted : {true, false}) {
        SCOPED_TRACE(permitted);
        DialogRecorder recorder;
        eventLog.clear();
        frame.timeChanges = 0;
        bar->m_fix.setPcClock = [&](std::time_t, ClockSetDone done) {
            done(permitted ? ClockSetResult{true, {}} : ClockSetResult{false, "Access denied"});
        };
        bar->SendMessage(WM_COMMAND, ID_GPS_SET_CLOCK, 0);
        Receive(ValidFix(permitted ? 10000 : 30000), 0x80000000u);
        bar->OnTimer(CGPSBar::kPollTimer);
        Receive(ValidFix(permitted ? 11000 : 31000), 0x80000000u);
        bar->OnTimer(CGPSBar::kPollTimer);
        ProcessPendingEvents();
        ASSERT_EQ(eventLog.size(), 1u);
        if (permitted) {
            EXPECT_EQ(eventLog[0], "CLOCK: PC clock set from GPS to  1/02/2025 @ 03:04:05 UTC.");
            EXPECT_EQ(frame.timeChanges, 1);
            EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_OK});
            EXPECT_TRUE(recorder.Boxes().empty());
        } else {
            EXPECT_EQ(eventLog[0].rfind("CLOCK: PC clock not set from GPS", 0), 0u) << eventLog[0];
            EXPECT_EQ(frame.timeChanges, 0);
            ASSERT_EQ(recorder.Boxes().size(), 1u);
            EXPECT_NE(recorder.Boxes()[0].text.find("Access denied"), std::string::npos);
        }
    }
}

// A compass alone feeds the pane too: with no receiver to set the clock from, the press is refused
// and nothing waits for a fix.
TEST_F(GpsBarTest, SettingTheClockWithoutAReceiverIsRefused) {
    Configure(110);
    const unsigned refusals = RefusalsShown();
    bar->SendMessage(WM_COMMAND, ID_GPS_SET_CLOCK, 0);
    EXPECT_EQ(RefusalsShown(), refusals + 1);
    EXPECT_EQ(LastRefusal(), "No GPS receiver is configured to set the PC clock from");
    EXPECT_EQ(bar->m_fix.setClockRequest, 0);
}

TEST_F(GpsBarTest, AnyOpenFailureLeavesTheDeviceClosed) {
    Configure(24);
    for (uint32_t answer : {0x8000u, 0x1F40u, 0u, 11u}) {
        SCOPED_TRACE(answer);
        openAnswer = answer;
        bar->Restart();
        bar->OnTimer(CGPSBar::kPollTimer);
        EXPECT_EQ(bar->m_gpsHandle, 0);
    }
}

// The local clock is labelled with the zone's own abbreviation, daylight time included.
TEST_F(GpsBarTest, TheLocalClockCarriesTheZonesName) {
    Configure(24);
    const struct {
        const char* zone;
        std::time_t when;
        const char* label;
    } cases[] = {
        {"UTC", 1735787047, "UTC"},
        {"America/New_York", 1735787047, "EST"},
        {"America/New_York", 1751425447, "EDT"}, // 2025-07-02
        {"Europe/Berlin", 1751425447, "CEST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        tzset();
        bar->m_now = [when = c.when] { return when; };
        bar->OnTimer(CGPSBar::kPollTimer);
        EXPECT_EQ(Text(IDC_GPS_ZONE), c.label);
    }
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST_F(GpsBarTest, AFixReachesTheDisplaysAndTheEngine) {
    Configure(24);
    gps_fix fix{};
    fix.valid = 255;
    fix.latitude = -(11930464 * 33 + 198841 * 52);
    fix.longitude = 11930464 * 151 + 198841 * 12;
    fix.altitude = -25;
    fix.speed = 600;
    fix.course = 2700;
    fix.hdop = 12;
    fix.satellites = 7;
    fix.time_of_day = (3 * 3600 + 4 * 60 + 5) * 1000;
    fix.day = 2, fix.month = 1, fix.year = 25;
    Receive(fix, 0x80000000u | 0x2 | 0x100);
    bar->OnTimer(CGPSBar::kPollTimer);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(Text(IDC_GPS_LAT_HEMISPHERE), "\xC2\xB0S");
    EXPECT_EQ(Text(IDC_GPS_LON_HEMISPHERE), "\xC2\xB0"
                                            "E");
    EXPECT_EQ(Text(IDC_GPS_UTC_LABEL), "UTC");
    EXPECT_EQ(Text(IDC_GPS_ZONE), "UTC");
    EXPECT_DOUBLE_EQ(bar->m_fix.heading, 270.0);
    EXPECT_EQ(bar->m_fix.ShownOffset(), -2) << "GPS minus PC";
    // The same fix at the next tick is not published again.
    bar->OnTimer(CGPSBar::kPollTimer);
    EXPECT_EQ(published.size(), 1u);
    ProcessPendingEvents();
    ExpectScreenshot(bar->GetWidget(), "gps_bar");
}

// A pulled cable: the engine says so in the receiver's status or by its notice, whichever
// comes first. The receiver is shown gone, the engine keeps none of its fixes (its time is the
// PC's), and the next try opens it again.
TEST_F(GpsBarTest, ALostReceiverIsShownGoneLeavesNoFixAndIsOpenedAgain) {
    Configure(24);
    uint32_t timeOfDay = (3 * 3600 + 4 * 60 + 5) * 1000;
    const auto connect = [&] {
        status->Flags = 0;
        timeOfDay += 1000;
        Receive(ValidFix(timeOfDay), 0x80000000u | 0x2);
        bar->OnTimer(CGPSBar::kPollTimer);
        ASSERT_EQ(bar->m_gpsHandle, 3);
        ASSERT_EQ(Text(IDC_GPS_SPEED_UNIT), "kmh");
    };
    const std::function<void()> losses[] = {
        [&] {
            status->Flags |= DEVICE_FLAG_CONNECTION_LOST;
            bar->OnTimer(CGPSBar::kPollTimer);
        },
        [&] { bar->SendMessage(WM_SCAN_LINK_LOST, 0, 0); },
    };
    for (int i = 0; i < int(std::size(losses)); ++i) {
        SCOPED_TRACE(i == 0 ? "lost in the status" : "lost by notice");
        ASSERT_NO_FATAL_FAILURE(connect());
        const std::size_t before = published.size();
        ASSERT_EQ(before, std::size_t(i + 1));
        losses[i]();
        EXPECT_EQ(bar->m_gpsHandle, 0);
        EXPECT_EQ(withdrawals, i + 1);
        EXPECT_EQ(Text(IDC_GPS_SPEED_UNIT), "") << "shown gone";
        EXPECT_TRUE(Blank(*bar, IDC_GPS_UTC_CLOCK));
        EXPECT_EQ(published.size(), before);
    }
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(published.size(), 3u);
}

// The configuration dialog restarts the pane, which clears the hemispheres; a receiver that
// has not moved (or moves along a parallel) must still get them back with its next fix.
TEST_F(GpsBarTest, AfterARestartTheNextFixShowsTheHemispheresOfAPositionThatDidNotMove) {
    Configure(24);
    gps_fix fix = ValidFix((3 * 3600 + 4 * 60 + 5) * 1000);
    fix.longitude = -11930464 * 77;
    Receive(fix, 0x80000000u | 0x2);
    bar->OnTimer(CGPSBar::kPollTimer);
    ASSERT_EQ(Text(IDC_GPS_LAT_HEMISPHERE), "\xC2\xB0N");
    bar->Restart();
    ASSERT_EQ(Text(IDC_GPS_LAT_HEMISPHERE), "");
    fix.time_of_day += 1000;
    Receive(fix, 0x80000000u | 0x2);
    bar->OnTimer(CGPSBar::kPollTimer);
    EXPECT_EQ(Text(IDC_GPS_LAT_HEMISPHERE), "\xC2\xB0N");
    EXPECT_EQ(Text(IDC_GPS_LON_HEMISPHERE), "\xC2\xB0W");
    EXPECT_EQ(Text(IDC_GPS_UTC_LABEL), "UTC");
}

TEST_F(GpsBarTest, TheFormFitsItsControls) {
    const DialogTemplate* form = AfxFindDialogTemplate(IDD_GPS_BAR);
    ASSERT_NE(form, nullptr);
    for (const std::string& problem : LintDialogTemplate(*form))
        ADD_FAILURE() << problem;
    // Docked at the left edge, the pane leaves the radio windows beside it their width: on a
    // screen 1024 pixels wide it takes less than a third.
    EXPECT_LT(bar->GetPaneSize().cx, 1024 / 3);
}

} // namespace
