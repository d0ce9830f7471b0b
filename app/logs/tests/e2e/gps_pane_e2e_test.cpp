// The GPS pane against a GPS receiver talking NMEA on a pseudo-terminal, reached through the
// configuration's "GPS" section and the engine: the pane's own timer opens the receiver, shows
// its fix and makes it the engine's current fix.
#include "logs/GPSBar.h"

#include "dravik/history_events.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/tests/ui_environment.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "testing/nmea_talker.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

class GpsPaneEndToEnd : public TemporaryHomeTest {
protected:
    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the engine's waits
        talker.SetWireBaud(4800);
        // COM7 is port number 56.
        UsePort(talker.PortPath());
        ASSERT_TRUE(frame.Open(700, 260));
    }
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        ProcessPendingEvents();
        const gps_fix none{};
        scan_gps_set_data(const_cast<gps_fix*>(&none));
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        SetGpsPresent(false);
    }
    void UsePort(const std::string& path) {
        std::ofstream(CScanApp::GetScanApp()->ConfigurationFile())
            << "[Ports]\nCOM7=" << path << "\n[GPS]\nType=24\nPort=56\nPortName=COM7\nBaud=4800\n";
    }
    // Runs the event loop (the pane's timer among it) until `condition` holds.
    static bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition()) {
            if (elapsed.elapsed() > timeoutMs) return false;
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
    std::string Text(CGPSBar* bar, UINT id) {
        CString text;
        bar->GetDlgItemText(int(id), text);
        return std::string(text);
    }

    NmeaTalker talker;
    HostFrame frame;
};

TEST_F(GpsPaneEndToEnd, TheTalkersFixReachesThePaneAndTheEngine) {
    talker.SetBodies({"GPGGA,120000.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                      "GPRMC,120000,A,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W"});
    auto* bar = new CGPSBar;
    ASSERT_TRUE(bar->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 660, 220), &frame, 27403));
    bar->OnInitialUpdate();
    ASSERT_TRUE(RunUntil([&] { return bar->m_gpsHandle != 0; }, 10000)) << "the receiver opens";
    EXPECT_TRUE(GpsPresent());
    ASSERT_TRUE(RunUntil([&] { return Text(bar, IDC_GPS_UTC_LABEL) == "UTC"; }, 10000));
    EXPECT_EQ(Text(bar, IDC_GPS_LAT_HEMISPHERE), "\xC2\xB0N");
    EXPECT_EQ(Text(bar, IDC_GPS_LON_HEMISPHERE), "\xC2\xB0"
                                                 "E");
    EXPECT_EQ(Text(bar, IDC_GPS_SPEED_UNIT), "kmh");
    auto* degrees = dynamic_cast<CiSevenSegmentIntegerX*>(bar->GetDlgItem(IDC_GPS_LAT_DEGREES));
    ASSERT_NE(degrees, nullptr);
    EXPECT_EQ(degrees->GetValue(), 48);
    // 10 knots is 18.5 km/h: moving, so the heading is the course.
    EXPECT_DOUBLE_EQ(bar->m_fix.heading, 84.4);

    gps_fix engineFix{};
    ASSERT_TRUE(RunUntil(
        [&] {
            scan_gps_get_data(&engineFix);
            return engineFix.valid == 255;
        },
        5000));
    EXPECT_EQ(engineFix.latitude, 574061707);
    EXPECT_EQ(engineFix.time_of_day, 43200000u);
    EXPECT_NE(engineFix.fix_time, 0u) << "the receipt time the pane stamps";

    // The receiver falls silent: after 5 s the displays are cleared.
    talker.SetBodies({});
    ASSERT_TRUE(RunUntil([&] { return Text(bar, IDC_GPS_UTC_LABEL).empty(); }, 12000));
    EXPECT_TRUE(bar->m_fix.stale);
    EXPECT_EQ(Text(bar, IDC_GPS_LAT_HEMISPHERE), "");
}

// The receiver's cable is pulled and plugged back: the pane opens it again within seconds of
// its return, and while it is gone tries to open it only now and then, each wait longer than
// the last up to a few seconds (the pane's own timer: the test gives no tick).
TEST_F(GpsPaneEndToEnd, AReceiverPluggedBackIsOpenedWithinSecondsAndAnAbsentOneIsTriedSeldom) {
    SerialAdapter<NmeaTalker> adapter("GPS_Receiver", [] {
        auto receiver = std::make_unique<NmeaTalker>();
        receiver->SetWireBaud(4800);
        receiver->SetBodies({"GPGGA,120000.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                             "GPRMC,120000,A,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W"});
        return receiver;
    });
    adapter.PlugIn();
    UsePort(adapter.Name());
    auto* bar = new CGPSBar;
    ASSERT_TRUE(bar->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 660, 220), &frame, 27403));
    int tries = 0;
    bar->m_openDevice = [&](const char* section) {
        ++tries;
        return scan_open_device(section, bar->m_hWnd, 0);
    };
    bar->OnInitialUpdate();
    ASSERT_TRUE(RunUntil([&] { return bar->m_gpsHandle != 0; }, 10000)) << "the receiver opens";
    ASSERT_TRUE(RunUntil([&] { return Text(bar, IDC_GPS_SPEED_UNIT) == "kmh"; }, 10000));

    adapter.Pull();
    ASSERT_TRUE(RunUntil([&] { return bar->m_gpsHandle == 0; }, 10000)) << "the pane kept the lost receiver";
    EXPECT_EQ(Text(bar, IDC_GPS_SPEED_UNIT), "") << "shown gone";
    // Timers come late on a busy machine, never much early: four tries take at least the
    // waits before them (a few percent less, the timers' own leeway).
    const int lostAt = tries;
    QElapsedTimer absent;
    absent.start();
    ASSERT_TRUE(RunUntil([&] { return tries >= lostAt + 4; }, 30000))
        << "the absent receiver is not tried again";
    constexpr int kFourWaits = 500 + 1000 + 2000 + 4000;
    EXPECT_GE(absent.elapsed(), kFourWaits * 9 / 10) << "tried too often while it is gone";
    EXPECT_EQ(bar->m_gpsHandle, 0);

    // Plugged back: opened at the next try, a few seconds at most (the generous time-out
    // allows for a loaded machine, and is far below the minute the pane once waited).
    adapter.PlugIn();
    ASSERT_TRUE(RunUntil([&] { return bar->m_gpsHandle != 0; }, 30000))
        << "the returned receiver is not opened";
    ASSERT_TRUE(RunUntil([&] { return Text(bar, IDC_GPS_SPEED_UNIT) == "kmh"; }, 10000))
        << "its fix is shown";
}

} // namespace
