// The scopes of the main tool bar on the sample's emulated PCR receiver, each with its cable
// pulled while it sweeps: the window stops and reads that the radio is not answering, never
// "Running" on a radio that is gone; its Start tries the radio again, says why in the refusal's
// words while the radio stays away, and sweeps once the cable is back.
#include "../emulated_sample_radios.h"
#include "scope_reading.h"

#include "dravik/scan_app.h"
#include "mfc/refusal.h"
#include "scopes/AirTimeFrame.h"
#include "scopes/IntCorFrame.h"
#include "scopes/RFAnalyzer.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr const char* kRadio = "PCR1000-3";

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

} // namespace
