// The scopes of the main tool bar on the sample's emulated PCR receiver, each with its cable
// pulled while it sweeps: the window stops and reads that the radio is not answering, never
// "Running" on a radio that is gone; its Start tries the radio again, says why in the refusal's
// words while the radio stays away, and sweeps once the cable is back. A scope opened from the
// radio window shares that window's engine: the loss reaches the window, which never reads a
// running scan on the radio that went, and scans again once the radio is back.
#include "../emulated_sample_radios.h"
#include "scope_reading.h"

#include "dravik/scan_app.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "scopes/AirTimeFrame.h"
#include "scopes/IntCorFrame.h"
#include "scopes/RFAnalyzer.h"
#include "shell/device_port_refusal.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr const char* kRadio = "PCR1000-3";
constexpr BYTE kPausedMode = 7;
constexpr BYTE kHitMode = 5; // stopped on a channel that has a signal

class ScopeRadios : public ::testing::Environment {
public:
    void TearDown() override { radios.Stop(); }
    static inline EmulatedSampleRadios radios;
};

::testing::Environment* const scope_radios = ::testing::AddGlobalTestEnvironment(new ScopeRadios);

// A tick of the status timers of the scope's bar and view (both number theirs 1).
void TickTimers(CFrameWnd* frame) {
    CWnd* bar = nullptr;
    if (auto* occupancy = dynamic_cast<CAirTimeFrame*>(frame)) bar = occupancy->m_pBar;
    if (auto* correlator = dynamic_cast<CIntCorFrame*>(frame)) bar = correlator->m_pBar;
    for (CWnd* window : {bar, static_cast<CWnd*>(frame->GetActiveView())})
        if (window && window->m_hWnd) window->SendMessage(WM_TIMER, 1, 0);
    ProcessPendingEvents();
}

// The emulated receiver's cable back in: a new receiver on the radio's port.
void PlugInAgain() {
    EmulatedSampleRadios& radios = ScopeRadios::radios;
    radios.pcr = std::make_unique<PcrEmulator>(9600);
    radios.pcr->SetSignal(7200000, 90);
    WritePrivateProfileStringA("Ports", "COM21", radios.pcr->PortPath().c_str(),
                               CScanApp::GetScanApp()->ConfigurationFile().c_str());
}

TEST(ScopeCablePulledTest, EachScopeStopsReadsTheRadioNotAnsweringAndItsStartTriesAgain) {
    ASSERT_TRUE(ScopeRadios::radios.Start([](PcrEmulator& pcr) { pcr.SetSignal(7200000, 90); }));
    CMDIFrameWnd* main = ScopeRadios::radios.program.Main();
    ASSERT_NE(main, nullptr);
    Rig* rig = FindRigByName(kRadio);
    ASSERT_NE(rig, nullptr);
    DialogRecorder boxes;
    const std::string notAnswering = std::string(kRadio) + " is not answering: Start tries it again";
    const struct {
        const char* name;
        UINT command;
        const char* running; // what the lamp reads while the radio sweeps
    } scopes[] = {
        {"spectrum analyzer", ID_SPECTRUM_ANALYZER, "Running"},
        {"band scope", ID_BAND_SCOPE, "Running"},
        {"band occupancy scope", ID_OCCUPANCY_SCOPE, "Run"},
        {"interference correlator", ID_INTERFERENCE_ANALYZER, "Running"},
    };
    for (const auto& scope : scopes) {
        SCOPED_TRACE(scope.name);
        ASSERT_FALSE(rig->IsOpen()) << "the radio is open before the scope";
        ProgramWindows{main}.OpenForRig(scope.command, kRadio);
        ProcessPendingEvents();
        CFrameWnd* frame = main->MDIGetActive();
        ASSERT_NE(frame, nullptr) << "the scope did not open";
        const HWND window = frame->m_hWnd;
        const auto reads = [&](const std::string& lamp) { return ScopeReadingOf(frame).lamp == lamp; };
        ASSERT_TRUE(RunUntil([&] { return reads(scope.running); }, 20000))
            << "the scope does not sweep: " << ScopeReadingOf(frame).lamp;

        // The cable is pulled while the scope sweeps.
        ScopeRadios::radios.pcr->Vanish();
        EXPECT_TRUE(RunUntil([&] { return reads("Not answering"); }, 30000))
            << "the scope still reads \"" << ScopeReadingOf(frame).lamp << "\" on a radio that is gone";
        EXPECT_EQ(ScopeReadingOf(frame).notice, notAnswering);
        // It keeps reading so: no later tick of the window's timers takes the radio for running.
        TickTimers(frame);
        EXPECT_EQ(ScopeReadingOf(frame).lamp, "Not answering");
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;

        // Start asks the radio again; while it stays away the operator reads why, once, in a box.
        const unsigned refusals = RefusalsShown();
        frame->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
        EXPECT_TRUE(RunUntil([&] { return !boxes.Boxes().empty(); }, 20000)) << "Start said nothing";
        ProcessPendingEvents();
        ASSERT_TRUE(::IsWindow(window));
        const auto told = boxes.Boxes();
        ASSERT_EQ(told.size(), 1u) << (told.empty() ? std::string() : told.back().text);
        EXPECT_EQ(told[0].text.substr(0, notAnswering.size()), notAnswering) << told[0].text;
        EXPECT_EQ(told[0].caption, "Radio");
        EXPECT_EQ(RefusalsShown(), refusals + 1) << "Start was also refused with: " << LastRefusal();
        EXPECT_EQ(ScopeReadingOf(frame).lamp, "Not answering");
        EXPECT_EQ(ScopeReadingOf(frame).notice, notAnswering);
        boxes.Clear();

        // With the cable back, Start sweeps again.
        PlugInAgain();
        frame->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
        EXPECT_TRUE(RunUntil([&] { return reads(scope.running); }, 20000))
            << "Start did not sweep on the radio plugged in again: " << ScopeReadingOf(frame).lamp;
        EXPECT_EQ(ScopeReadingOf(frame).notice, "");
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;

        frame->DestroyWindow();
        ProcessPendingEvents();
        boxes.Clear();
    }
}

// The radio window of the receiver, its engine running, and the spectrum analyzer opened from
// its Action menu (+/- 100 kHz), sweeping on the window's engine.
class RadioWindowScope : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScopeRadios::radios.Start([](PcrEmulator& pcr) { pcr.SetSignal(7200000, 90); }));
        main = ScopeRadios::radios.program.Main();
        ASSERT_NE(main, nullptr);
        rig = FindRigByName(kRadio);
        ASSERT_NE(rig, nullptr);
        ASSERT_FALSE(rig->IsOpen()) << "the radio is open before its window";
        ProgramWindows{main}.OpenRadioWindow(kRadio);
        ProcessPendingEvents();
        window = dynamic_cast<CRadioFrame*>(main->MDIGetActive());
        ASSERT_NE(window, nullptr) << "the radio window did not open";
        windowAlive = window->LifeToken();
        panel = window->GetRadioView();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpenFor(window) != FALSE; }, 20000)) << "no engine";
        window->SendMessage(WM_COMMAND, ID_SPECTRUM_100_KHZ, 0);
        ProcessPendingEvents();
        scope = main->MDIGetActive();
        ASSERT_NE(scope, nullptr);
        ASSERT_NE(scope, static_cast<CFrameWnd*>(window)) << "the scope did not open";
        scopeAlive = scope->LifeToken();
        ASSERT_TRUE(RunUntil([&] { return ScopeReadingOf(scope).lamp == "Running"; }, 20000))
            << "the scope does not sweep: " << ScopeReadingOf(scope).lamp;
        ASSERT_TRUE(rig->IsEngineOpen()) << "the scope sweeps on the window's engine";
    }
    void TearDown() override {
        if (scopeAlive && *scopeAlive && scope->GetSafeHwnd()) scope->DestroyWindow();
        if (windowAlive && *windowAlive && window->GetSafeHwnd()) window->DestroyWindow();
        ProcessPendingEvents();
        // The cable is back for the next test.
        if (pulled) PlugInAgain();
        EXPECT_TRUE(RunUntil([&] { return !rig->IsOpen(); }, 10000)) << "the radio stayed open";
    }
    void Pull() {
        pulled = true;
        ScopeRadios::radios.pcr->Vanish();
    }
    void CloseScope() {
        scope->DestroyWindow();
        ProcessPendingEvents();
        ASSERT_FALSE(*scopeAlive);
    }
    bool ScanLamp() const { return panel->m_statusLamps[0].GetActive() != FALSE; }
    // The window's engine runs on the radio: scanning, or stopped on the receiver's signal.
    bool WindowRuns() const {
        scan_engine status{};
        return rig->IsEngineOpenFor(window) && !window->m_notAnswering && rig->EngineStatus(&status) == 0 &&
               status.mode != kPausedMode && (panel->m_scanning != 0 || status.mode == kHitMode);
    }
    // The window has the radio back and reads that it is not answering, not a running scan.
    void ExpectNotAnswering() {
        EXPECT_TRUE(RunUntil([&] { return rig->activeWindow == window && window->m_notAnswering; }, 20000))
            << "the window took the radio back as if it answered";
        EXPECT_FALSE(rig->IsEngineOpen()) << "the window kept its engine on the radio that went";
        EXPECT_EQ(panel->m_shownCaption, CString("Not answering"));
        EXPECT_EQ(panel->m_scanning, 0) << "the window reads a running scan on a radio that is gone";
        EXPECT_FALSE(ScanLamp());
        // Its commands say why, in the gate's words.
        window->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
        EXPECT_EQ(LastRefusal(), NotAnsweringReason(kRadio, "Resume Scanning"));
    }
    // With a new receiver on the port, the operator's Resume scans again.
    void ExpectScansOnceTheRadioIsBack() {
        PlugInAgain();
        pulled = false;
        ::PostMessage(window->m_hWnd, WM_COMMAND, ID_RESUME_SCANNING, 0);
        EXPECT_TRUE(RunUntil([&] { return WindowRuns(); }, 20000))
            << "the window does not scan the radio that is back";
        EXPECT_FALSE(window->m_notAnswering);
        EXPECT_NE(panel->m_shownCaption, CString("Not answering"));
    }

    CMDIFrameWnd* main = nullptr;
    Rig* rig = nullptr;
    CRadioFrame* window = nullptr;
    CRadioView* panel = nullptr;
    CFrameWnd* scope = nullptr;
    std::shared_ptr<const bool> windowAlive, scopeAlive;
    bool pulled = false;
    DialogRecorder boxes;
};

// Closed with the cable still out: the window the radio returns to reads that it is not
// answering, with no second word on what the scope told already.
TEST_F(RadioWindowScope, ClosedWithTheCableOutTheRadioWindowReadsNotAnswering) {
    Pull();
    ASSERT_TRUE(RunUntil([&] { return ScopeReadingOf(scope).lamp == "Not answering"; }, 30000))
        << ScopeReadingOf(scope).lamp;
    ASSERT_NO_FATAL_FAILURE(CloseScope());
    ExpectNotAnswering();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
    ExpectScansOnceTheRadioIsBack();
}

// The scope's Start while the window's engine held the lost radio: said why while the radio
// stays away, a sweep once it is back; closed then, the window scans the radio again.
TEST_F(RadioWindowScope, ItsStartSweepsOnceTheRadioIsBackAndTheWindowScansAfterIt) {
    Pull();
    ASSERT_TRUE(RunUntil([&] { return ScopeReadingOf(scope).lamp == "Not answering"; }, 30000))
        << ScopeReadingOf(scope).lamp;
    const std::string notAnswering = std::string(kRadio) + " is not answering: Start tries it again";
    scope->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
    EXPECT_TRUE(RunUntil([&] { return !boxes.Boxes().empty(); }, 20000)) << "Start said nothing";
    ProcessPendingEvents();
    ASSERT_TRUE(*scopeAlive);
    const auto told = boxes.Boxes();
    ASSERT_EQ(told.size(), 1u) << told.back().text;
    EXPECT_EQ(told[0].text.substr(0, notAnswering.size()), notAnswering) << told[0].text;
    EXPECT_EQ(ScopeReadingOf(scope).lamp, "Not answering");
    boxes.Clear();

    PlugInAgain();
    pulled = false;
    const unsigned refusals = RefusalsShown();
    scope->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
    EXPECT_TRUE(RunUntil([&] { return ScopeReadingOf(scope).lamp == "Running"; }, 20000))
        << "Start did not sweep on the radio plugged in again: " << ScopeReadingOf(scope).lamp;
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
    // The radio window, which has no engine to pause, hands the radio over without a word.
    EXPECT_EQ(RefusalsShown(), refusals) << LastRefusal();

    ASSERT_NO_FATAL_FAILURE(CloseScope());
    EXPECT_TRUE(RunUntil([&] { return WindowRuns(); }, 20000))
        << "the window does not scan the radio it took back";
    EXPECT_FALSE(window->m_notAnswering);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
}

// The scope gone before the loss reached it: the window finds the port lost when it takes the
// radio back, and recovers as from its own loss: the redial wait, then a start that says the
// radio is not answering.
TEST_F(RadioWindowScope, ALossTheScopeNeverHeardOfIsFoundWhenTheWindowTakesTheRadioBack) {
    Pull();
    // The port's loss is seen without serving the program's messages, so the scope never reads it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!rig->PortLost() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_TRUE(rig->PortLost()) << "the port was not seen lost";
    bool waited = false;
    WhenShown<CReDialWait>([&](CReDialWait& wait) {
        waited = true;
        for (int i = 0; i < kReDialTicks; ++i)
            wait.SendMessage(WM_TIMER, kReDialTimer, 0);
    });
    ASSERT_NO_FATAL_FAILURE(CloseScope());
    EXPECT_TRUE(RunUntil([&] { return waited && window->m_notAnswering; }, 30000))
        << "the window took the radio back as if it answered";
    EXPECT_TRUE(waited) << "no redial wait";
    ExpectNotAnswering();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "the restart's failure";
    EXPECT_NE(boxes.Boxes()[0].text.find("Engine Open"), std::string::npos) << boxes.Boxes()[0].text;
    ExpectScansOnceTheRadioIsBack();
}

} // namespace
