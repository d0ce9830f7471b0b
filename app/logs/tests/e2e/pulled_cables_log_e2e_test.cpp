// Pulled cables under a logging radio window: the program runs on the sample configuration with
// a PCR-1000 and a GPS receiver, each emulated behind a serial adapter's stable name. Both are
// pulled, the radio comes back first and the GPS receiver later. Every hit in the radio's
// journal carries the time the PC's clock gave it, and a position only while the GPS pane has a
// receiver giving fixes; while the receiver is gone the pane shows it gone and the engine holds
// no fix, and the pane opens the receiver again once it is back. The waits' ticks (the redial
// wait's, the pane's retry) are given by the test.
#include "../../../shell/tests/ui_environment.h"

#include "logs/GPSBar.h"
#include "logs/enhancedlogview.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "engine/scan_api.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/nmea_talker.h"
#include "testing/pcr_emulator.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "win/clock.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "PCR1000-3";
constexpr int kPcr1000 = 38;
constexpr int kGpsReceiver = 24;
// A station of the radio's first scan list (the HF sample's "Time 10 MHz").
constexpr uint32_t kStation = 10000000;
// The seconds a loaded machine may take to carry a fix from the receiver to the engine: the GPS
// time the engine follows runs that far behind the PC's. A fix that froze, or an offset that
// climbs, goes past them.
constexpr long kFixLag = 5;

std::unique_ptr<NmeaTalker> MakeReceiver() {
    auto talker = std::make_unique<NmeaTalker>();
    talker->SetWireBaud(4800);
    talker->SetBodies(NmeaTalker::MovingFixBodies(std::time(nullptr), 0));
    return talker;
}

class PulledCablesProgram : public ::testing::Environment {
public:
    void SetUp() override {
        radio = std::make_unique<SerialAdapter<PcrEmulator>>(
            "Radio_PCR1000", [] { return std::make_unique<PcrEmulator>(9600); });
        gps = std::make_unique<SerialAdapter<NmeaTalker>>("GPS_Receiver", MakeReceiver);
        radio->PlugIn();
        gps->PlugIn();
        started = program.Start({{kRigName, kPcr1000, "COM21", radio->Name(), "9600"},
                                 {kGpsSection, kGpsReceiver, "COM25", gps->Name(), "4800"}});
    }
    void TearDown() override {
        program.Stop();
        radio.reset();
        gps.reset();
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<SerialAdapter<PcrEmulator>> radio;
    static inline std::unique_ptr<SerialAdapter<NmeaTalker>> gps;
    static inline bool started = false;
};

::testing::Environment* const pulled_cables_program =
    ::testing::AddGlobalTestEnvironment(new PulledCablesProgram);

gps_fix EngineFix() {
    gps_fix fix{};
    scan_gps_get_data(&fix);
    return fix;
}

// The PC's clock in whole seconds, from the real-time clock the engine reads. std::time reads
// the system's coarse clock, which for a few milliseconds after a second turns may still show
// the one before, while the engine already shows the next.
long PcSeconds() {
    return long(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// The engine's time lies between the PC's clock before and after it is read, less at most
// `lagging` seconds: the GPS time it follows runs behind the PC's by the time a fix takes to
// arrive, never ahead.
void ExpectEngineTimeIsThePcs(long lagging) {
    const long before = PcSeconds();
    uint32_t engine = 0;
    scan_get_time(&engine);
    const long after = PcSeconds();
    EXPECT_GE(long(engine), before - lagging);
    EXPECT_LE(long(engine), after);
}

class PulledCablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PulledCablesProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        auto* main = dynamic_cast<CMainFrame*>(PulledCablesProgram::program.app->GetMainWnd());
        ASSERT_NE(main, nullptr);
        bar = dynamic_cast<CGPSBar*>(main->gpsBar);
        ASSERT_NE(bar, nullptr) << "the configuration's GPS receiver brings the GPS pane";
        // The receiver's fix follows the PC's clock, as a receiver's follows GPS time.
        QObject::connect(&receiverClock, &QTimer::timeout, [] {
            static int seconds = 0;
            if (NmeaTalker* talker = PulledCablesProgram::gps->Plugged())
                talker->SetBodies(NmeaTalker::MovingFixBodies(std::time(nullptr), ++seconds));
        });
        receiverClock.start(200);
    }
    void TearDown() override {
        receiverClock.stop();
        if (frame && *alive && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
    }
    static SerialAdapter<PcrEmulator>& radio() { return *PulledCablesProgram::radio; }
    static SerialAdapter<NmeaTalker>& gps() { return *PulledCablesProgram::gps; }

    std::string PaneText(UINT id) const {
        CString text;
        bar->GetDlgItemText(int(id), text);
        return std::string(text);
    }
    bool ReceiverShown() const { return bar->m_gpsHandle != 0 && PaneText(IDC_GPS_SPEED_UNIT) == "kmh"; }
    // The receiver is open and the engine holds its current fix: one the receiver gave after
    // this wait began (the receiver's time is the PC's), however long the fix took to arrive.
    void ExpectReceiverFixes() {
        const std::time_t began = std::time(nullptr);
        ASSERT_TRUE(RunUntil(
            [&] {
                const gps_fix fix = EngineFix();
                const std::time_t now = std::time(nullptr);
                const long sinceBegan = (long(fix.time_of_day / 1000) - long(began % 86400) + 86400) % 86400;
                return ReceiverShown() && fix.valid == 255 && sinceBegan <= long(now - began);
            },
            30000))
            << "the receiver's current fix did not reach the engine";
    }

    int HistoryRows() const {
        auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
        return history ? history->GetReportCtrl().GetRecords()->GetCount() : -1;
    }

    struct Hit {
        std::time_t from, to; // the PC's clock before the station came up and once it was heard
        bool position;        // the GPS pane had a receiver giving fixes
    };
    // The station comes up, the scan stops on it and hears it a while, the station goes: the
    // engine logs the hit.
    void LogAHit(bool position) {
        PcrEmulator* pcr = radio().Plugged();
        ASSERT_NE(pcr, nullptr);
        const int rows = HistoryRows();
        Hit hit{std::time(nullptr), 0, position};
        pcr->SetSignal(kStation, 120);
        scan_engine status{};
        ASSERT_TRUE(RunUntil(
            [&] {
                return rig->EngineStatus(&status) == 0 && status.mode == 5 &&
                       status.current.frequency == kStation;
            },
            20000))
            << "the scan did not stop on the station";
        // Heard for longer than the shortest hit the engine logs.
        const DWORD heard = GetTickCount();
        const DWORD shortest = status.min_hit_ms;
        ASSERT_TRUE(RunUntil([&] { return GetTickCount() - heard > shortest + 500; }, 20000));
        hit.to = std::time(nullptr);
        pcr->SetSignal(kStation, 0);
        ASSERT_TRUE(RunUntil([&] { return HistoryRows() > rows; }, 20000)) << "the hit was not logged";
        hits.push_back(hit);
    }
    void ClickResume() { ::PostMessage(frame->m_hWnd, WM_COMMAND, ID_RESUME_SCANNING, 0); }

    Rig* rig = nullptr;
    CGPSBar* bar = nullptr;
    CRadioFrame* frame = nullptr;
    std::shared_ptr<const bool> alive;
    QTimer receiverClock;
    std::vector<Hit> hits;
};

TEST_F(PulledCablesTest, EveryHitIsLoggedAtTheClocksTimeWithAPositionOnlyWhileTheReceiverGivesOne) {
    ASSERT_NO_FATAL_FAILURE(ExpectReceiverFixes());

    const std::string path = CScanApp::GetScanApp()->MakeDocPath(rig->FileStem() + ".qws");
    if (rig->CheckScanList(int(IDR_RADIO_CONTROL), path) != 0) rig->CreateEzSearchList(nullptr);
    frame = PulledCablesProgram::program.OpenRadioWindow(rig, path);
    ASSERT_NE(frame, nullptr);
    alive = frame->LifeToken();
    ClickResume();
    ASSERT_NO_FATAL_FAILURE(LogAHit(true));

    // Both cables are pulled. The radio's redial wait runs out with the radio still gone.
    bool waited = false;
    WhenShown<CReDialWait>([&](CReDialWait& wait) {
        waited = true;
        for (int i = 0; i < kReDialTicks; ++i)
            wait.SendMessage(WM_TIMER, kReDialTimer, 0);
    });
    const uint64_t pulledAt = GetLongTimeNow();
    gps().Pull();
    radio().Pull();
    ASSERT_TRUE(RunUntil([&] { return waited; }, 15000)) << "no redial wait";
    ProcessPendingEvents();
    ASSERT_TRUE(*alive);

    // The pane shows the receiver gone and the engine keeps none of its fixes, also once its
    // last fix would have gone stale: the engine's time is the PC's.
    ASSERT_TRUE(RunUntil([&] { return bar->m_gpsHandle == 0; }, 10000)) << "the pane kept the lost receiver";
    ASSERT_TRUE(RunUntil([&] { return GetLongTimeNow() - pulledAt > 2 * CGpsFixState::kStaleTicks; }, 30000));
    EXPECT_EQ(bar->m_gpsHandle, 0);
    EXPECT_EQ(PaneText(IDC_GPS_SPEED_UNIT), "") << "the pane shows a receiver that is gone";
    EXPECT_EQ(PaneText(IDC_GPS_UTC_LABEL), "");
    EXPECT_EQ(EngineFix().valid, 0) << "the engine kept the lost receiver's fix";
    ExpectEngineTimeIsThePcs(0);

    // The radio comes back: one Resume scans, and its hit is logged at the PC's time, without
    // a position.
    radio().PlugIn();
    ClickResume();
    ASSERT_NO_FATAL_FAILURE(LogAHit(false));

    // The receiver comes back: the pane's next try opens it, and its fixes are current again.
    gps().PlugIn();
    bar->SendMessage(WM_TIMER, CGPSBar::kPollTimer, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectReceiverFixes());
    ExpectEngineTimeIsThePcs(kFixLag);
    ASSERT_NO_FATAL_FAILURE(LogAHit(true));

    // The journal file keeps each hit, in order, at its time, with a position where there was
    // one.
    auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
    ASSERT_NE(history, nullptr);
    File journal(history->m_journalPath, FILE_MODE_READ);
    ASSERT_EQ(journal.Status(), FILE_OK) << history->m_journalPath;
    std::vector<const Log*> logged;
    for (const Object* object : journal.GetObject()->List())
        if (const auto* log = dynamic_cast<const Log*>(object)) logged.push_back(log);
    ASSERT_EQ(logged.size(), hits.size());
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const Log* log = logged[i];
        const Hit* hit = &hits[i];
        SCOPED_TRACE("hit " + std::to_string(i));
        EXPECT_GE(log->m_startTime, hit->from - kFixLag);
        EXPECT_LE(log->m_startTime, hit->to + 1);
        const Gps* position = nullptr;
        for (const Object* child : log->List())
            if (const auto* gpsChild = dynamic_cast<const Gps*>(child)) position = gpsChild;
        EXPECT_EQ(position != nullptr, hit->position) << "a position without a receiver, or none with one";
        if (position) {
            EXPECT_NE(position->m_latitude, 0);
            EXPECT_GE(position->m_time, hit->from - kFixLag);
            EXPECT_LE(position->m_time, hit->to + 1);
        }
    }
}

} // namespace
