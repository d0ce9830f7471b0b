// The GPS pane against a GPS receiver talking NMEA on a pseudo-terminal, reached through the
// configuration's "GPS" section and the engine: the pane's own timer opens the receiver, shows
// its fix and makes it the engine's current fix.
#include "logs/GPSBar.h"

#include "dravik/history_events.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/tests/ui_environment.h"
#include "testing/nmea_talker.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

class GpsPaneEndToEnd : public TemporaryHomeTest {
protected:
    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the engine's waits
        talker.SetWireBaud(4800);
        // COM7 is port number 56.
        std::ofstream(CScanApp::GetScanApp()->ConfigurationFile())
            << "[Ports]\nCOM7=" << talker.PortPath()
            << "\n[GPS]\nType=24\nPort=56\nPortName=COM7\nBaud=4800\n";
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

} // namespace
