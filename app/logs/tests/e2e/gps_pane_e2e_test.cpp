// The GPS pane against a GPS receiver talking NMEA on a pseudo-terminal, reached through the
// configuration's "GPS" section and the engine: the pane's own timer opens the receiver, shows
// its fix and makes it the engine's current fix.
#include "logs/GPSBar.h"

#include "dravik/history_events.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/tests/ui_environment.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "testing/file_contents.h"
#include "testing/nmea_talker.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/status_message.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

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

    // The pane in the frame, opening the receiver through Engine and counting its tries.
    CGPSBar* CountingPane() {
        auto* bar = new CGPSBar;
        if (!bar->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 660, 220), &frame, 27403))
            return nullptr;
        bar->m_openDevice = [this, bar](const char* section) {
            ++tries;
            return scan_open_device(section, bar->m_hWnd, 0);
        };
        return bar;
    }

    NmeaTalker talker;
    HostFrame frame;
    int tries = 0;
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
    CGPSBar* bar = CountingPane();
    ASSERT_NE(bar, nullptr);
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

// A mistyped path in the port map names a file of the user's, or the map lies in a configuration
// other users could write: the pane writes nothing to the port and tells the operator, in the
// main frame's status line and one box, the port's name and path. Its retries do not tell it
// again; after the port failed otherwise or opened, a refusal is told anew.
TEST_F(GpsPaneEndToEnd, ARefusedPortIsToldOnceByNameAndPathAndItsFileKeepsItsBytes) {
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    const std::string notes = home_.Root() + "/notes.txt";
    const std::string kept = "Tuesday: call the club about the repeater.\n";
    std::ofstream(notes, std::ios::binary) << kept;
    const MainWindowShowingRefusals shown(frame);
    CGPSBar* bar = CountingPane();
    ASSERT_NE(bar, nullptr);
    const auto mapTo = [&](const std::string& path, mode_t mode) {
        UsePort(path);
        ASSERT_EQ(::chmod(ini.c_str(), mode), 0);
    };
    // The pointer over a menu item with this prompt ("" off the menu), as Qt tells the window.
    const auto hoverMenu = [&](const char* prompt) {
        QStatusTipEvent tip{QString(prompt)};
        QApplication::sendEvent(frame.GetWidget(), &tip);
    };
    // The open the pane's timer makes, at once.
    const auto retry = [&] {
        const int before = tries;
        bar->OnTimer(CGPSBar::kPollTimer);
        ASSERT_EQ(tries, before + 1) << "the pane tried the port";
    };
    const struct {
        const char* what;
        mode_t mode;
        std::string told;
    } cases[] = {
        {"a file at the port's path", 0600, "COM7 is \"" + notes + "\", a file, not a serial port"},
        {"a port map others could write", 0666,
         "COM7 is not opened at \"" + notes + "\": the port map can be changed by other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder dialogs;
        mapTo(notes, c.mode);
        bar->Restart();
        for (int i = 0; i < 3; ++i)
            retry();
        EXPECT_EQ(bar->m_gpsHandle, 0);
        EXPECT_TRUE(FileContents(notes) == kept) << "the file keeps its bytes";
        ASSERT_EQ(dialogs.Boxes().size(), 1u) << "told once, not at every retry";
        const std::string box = dialogs.Boxes()[0].text;
        EXPECT_EQ(dialogs.Boxes()[0].caption, "GPS");
        EXPECT_NE(box.find(c.told), std::string::npos) << box;
        EXPECT_EQ(MainStatusMessage(), "GPS: " + c.told);
        // A menu's prompts take the status line while the pointer is over its items; the
        // refusal shows again when they go, and at every retry that meets it.
        hoverMenu("Opens an existing document");
        EXPECT_EQ(MainStatusLine(), "Opens an existing document");
        hoverMenu("");
        EXPECT_EQ(MainStatusLine(), "GPS: " + c.told);
        retry();
        EXPECT_EQ(MainStatusLine(), "GPS: " + c.told);

        // A port that is not there is another failure: the refusal told is over, and the same
        // refusal after it is told again.
        mapTo(home_.Root() + "/ttyUSB9", 0600);
        retry();
        EXPECT_EQ(MainStatusLine(), "") << "the refusal's line stays after it";
        mapTo(notes, c.mode);
        retry();
        retry();
        EXPECT_EQ(dialogs.Boxes().size(), 2u);
        EXPECT_EQ(MainStatusMessage(), "GPS: " + c.told);

        // Mended in Configuration (which restarts the pane as it closes), the receiver is found
        // without a word, and the refusal's line goes.
        mapTo(talker.PortPath(), 0600);
        bar->Restart();
        ASSERT_TRUE(RunUntil([&] { return bar->m_gpsHandle != 0; }, 10000)) << "the mended port opens";
        EXPECT_EQ(dialogs.Boxes().size(), 2u);
        EXPECT_EQ(MainStatusLine(), "");
        EXPECT_TRUE(FileContents(notes) == kept);
    }
}

// Told before the main window shows (as at the program's start), the refusal's message and the
// line that stands beneath it were both drawn, one over the other: the standing line waits
// hidden under the message and shows once the message goes.
TEST_F(GpsPaneEndToEnd, ARefusalToldBeforeTheWindowShowsIsDrawnOnce) {
    const std::string notes = home_.Root() + "/notes.txt";
    std::ofstream(notes, std::ios::binary) << "notes\n";
    const MainWindowShowingRefusals shown(frame);
    CGPSBar* bar = CountingPane();
    ASSERT_NE(bar, nullptr);
    frame.ShowWindow(SW_HIDE);
    ProcessPendingEvents();
    DialogRecorder dialogs;
    UsePort(notes);
    bar->Restart();
    bar->OnTimer(CGPSBar::kPollTimer);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    frame.ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    auto* status = frame.GetWidget()->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(status, nullptr);
    auto* standing = status->findChild<QLabel*>("gpsPortRefusal", Qt::FindDirectChildrenOnly);
    ASSERT_NE(standing, nullptr);
    ASSERT_FALSE(status->currentMessage().isEmpty());
    EXPECT_FALSE(standing->isVisible()) << "drawn once, as the message";
    status->clearMessage();
    ProcessPendingEvents();
    EXPECT_TRUE(standing->isVisible()) << "the refusal stands once the message goes";
    EXPECT_EQ(MainStatusLine(), standing->text().toStdString());
}

} // namespace
