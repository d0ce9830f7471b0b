// A hit still heard when something ends the radio window's engine is logged once, with what was
// heard: the program runs on the sample configuration with a PCR-1000 emulated behind a serial
// adapter's stable name, and the scan stops on the HF sample's "Time 10 MHz". Then the cable is
// pulled (the hit held by the window's pause, or with the scan still on it), or the window is
// closed, or File > Exit ends the program: the day's journal holds one record of the hit each
// time, on its frequency, with the air time it had. The redial wait's ticks are given by the test.
#include "../../../shell/tests/ui_environment.h"

#include "logs/enhancedlogview.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/pcr_emulator.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "PCR1000-3";
constexpr int kPcr1000 = 38;
// A station of the radio's first scan list (the HF sample's "Time 10 MHz").
constexpr uint32_t kStation = 10000000;

class HeldHitProgram : public ::testing::Environment {
public:
    void SetUp() override {
        radio = std::make_unique<SerialAdapter<PcrEmulator>>(
            "Radio_PCR1000", [] { return std::make_unique<PcrEmulator>(9600); });
        radio->PlugIn();
        started = program.Start({{kRigName, kPcr1000, "COM21", radio->Name(), "9600"}});
    }
    void TearDown() override {
        program.Stop();
        radio.reset();
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<SerialAdapter<PcrEmulator>> radio;
    static inline bool started = false;
};

::testing::Environment* const held_hit_program = ::testing::AddGlobalTestEnvironment(new HeldHitProgram);

// The journal's records of the station, read from its file.
struct Logged {
    int count = 0;
    uint32_t airMs = 0; // the last one's
};
Logged StationLogged(const std::string& journal) {
    Logged logged;
    File file(journal, FILE_MODE_READ);
    if (file.Status() != FILE_OK || !file.GetObject()) return logged;
    for (const Object* object : file.GetObject()->List())
        if (const auto* log = dynamic_cast<const Log*>(object); log && log->m_frequency == kStation) {
            ++logged.count;
            logged.airMs = log->m_duration;
        }
    return logged;
}

class HeldHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HeldHitProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        radio().PlugIn();
    }
    void TearDown() override {
        if (PcrEmulator* pcr = radio().Plugged()) pcr->SetSignal(kStation, 0);
        if (frame && *alive && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        radio().PlugIn();
    }
    static SerialAdapter<PcrEmulator>& radio() { return *HeldHitProgram::radio; }

    // The radio window on the rig's first scan list, scanning; the journal its History tab
    // writes today.
    void OpenScanning() {
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(rig->FileStem() + ".qws");
        if (rig->CheckScanList(int(IDR_RADIO_CONTROL), path) != 0) rig->CreateEzSearchList(nullptr);
        frame = HeldHitProgram::program.OpenRadioWindow(rig, path);
        ASSERT_NE(frame, nullptr);
        alive = frame->LifeToken();
        auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
        ASSERT_NE(history, nullptr);
        journal = history->JournalPath(std::time(nullptr));
        ASSERT_TRUE(rig->IsEngineOpenFor(frame)) << "the radio opened";
        ::PostMessage(frame->m_hWnd, WM_COMMAND, ID_RESUME_SCANNING, 0);
        CRadioView* view = frame->GetRadioView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(RunUntil([&] { return view->m_scanning != 0; }, 10000)) << "it scans";
    }
    // The station comes up and the scan stops on it; it is heard for longer than the shortest
    // hit the engine logs, and stays on the air.
    void HearTheStation() {
        PcrEmulator* pcr = radio().Plugged();
        ASSERT_NE(pcr, nullptr);
        before = StationLogged(journal).count;
        pcr->SetSignal(kStation, 120);
        scan_engine status{};
        ASSERT_TRUE(RunUntil(
            [&] {
                return rig->EngineStatus(&status) == 0 && status.mode == SCAN_MODE_HIT &&
                       status.current.frequency == kStation;
            },
            20000))
            << "the scan did not stop on the station";
        const DWORD heard = GetTickCount();
        shortest = status.min_hit_ms;
        ASSERT_TRUE(RunUntil([&] { return GetTickCount() - heard > shortest + 500; }, 20000));
        ASSERT_EQ(StationLogged(journal).count, before) << "logged while still on the air";
    }
    // The operator's Pause: the hit is held where it is, still on the air.
    void Pause() {
        frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
        scan_engine status{};
        ASSERT_TRUE(rig->EngineStatus(&status) == 0 && status.mode == SCAN_MODE_FOLLOW);
    }
    // The cable is pulled, the redial wait runs out with the radio still gone.
    void PullTheCable() {
        bool waited = false;
        WhenShown<CReDialWait>([&](CReDialWait& wait) {
            waited = true;
            for (int i = 0; i < kReDialTicks; ++i)
                wait.SendMessage(WM_TIMER, kReDialTimer, 0);
        });
        radio().Pull();
        ASSERT_TRUE(RunUntil([&] { return waited; }, 15000)) << "no redial wait";
        ProcessPendingEvents();
        ASSERT_TRUE(*alive);
    }
    // The journal holds one record more of the station, with the air time it was heard.
    void ExpectLoggedOnce() {
        const Logged logged = StationLogged(journal);
        EXPECT_EQ(logged.count, before + 1) << journal;
        EXPECT_GT(logged.airMs, shortest) << "logged without the air time it had";
    }

    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
    std::shared_ptr<const bool> alive;
    std::string journal;
    int before = 0;
    DWORD shortest = 0;
};

TEST_F(HeldHitTest, AHitHeldByThePauseIsLoggedWhenTheCableIsPulled) {
    ASSERT_NO_FATAL_FAILURE(OpenScanning());
    ASSERT_NO_FATAL_FAILURE(HearTheStation());
    ASSERT_NO_FATAL_FAILURE(Pause());
    ASSERT_NO_FATAL_FAILURE(PullTheCable());
    ExpectLoggedOnce();
    auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
    ASSERT_NE(history, nullptr);
    EXPECT_GT(history->GetReportCtrl().GetRecords()->GetCount(), 0) << "the History tab shows it";
}

TEST_F(HeldHitTest, AHitTheScanIsOnIsLoggedWhenTheCableIsPulled) {
    ASSERT_NO_FATAL_FAILURE(OpenScanning());
    ASSERT_NO_FATAL_FAILURE(HearTheStation());
    ASSERT_NO_FATAL_FAILURE(PullTheCable());
    ExpectLoggedOnce();
}

TEST_F(HeldHitTest, AHitHeldByThePauseIsLoggedWhenTheWindowCloses) {
    ASSERT_NO_FATAL_FAILURE(OpenScanning());
    ASSERT_NO_FATAL_FAILURE(HearTheStation());
    ASSERT_NO_FATAL_FAILURE(Pause());
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_FALSE(*alive);
    ExpectLoggedOnce();
}

// Last: File > Exit ends the program the other tests ran in.
TEST_F(HeldHitTest, AHitOnTheAirIsLoggedAtFileExit) {
    ASSERT_NO_FATAL_FAILURE(OpenScanning());
    ASSERT_NO_FATAL_FAILURE(HearTheStation());
    CWnd* main = HeldHitProgram::program.app->GetMainWnd();
    ASSERT_NE(main, nullptr);
    // The menu posts its command to the main window.
    ::PostMessage(main->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(ID_APP_EXIT), 0), 0);
    ASSERT_TRUE(RunUntil([&] { return !*alive; }, 20000)) << "the window stayed";
    ProcessPendingEvents();
    ExpectLoggedOnce();
}

} // namespace
