// The interference correlator on the simulated receivers: opened from the tool-window command,
// refused for a remote radio, counting busy steps only while the switch is on, per completed
// sweep.
#include "plot_scope_fixture.h"

#include "dravik/ui/object_doc.h"
#include "scopes/IntCorFrame.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/sweep_record.h"
#include "shell/resource.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

namespace {

class CorrelatorTest : public PlotScopeTest<CIntCorView, IDR_INTERFERENCE_CORRELATOR> {
protected:
    // `count` bins of 25 kHz from 145 MHz.
    static void Quiet(CIntCorView* view, uint32_t count) {
        PlotScopeTest::Quiet(view, 145000000, 145000000 + count * 25000, 25000);
    }

    // One pass over the bins; `busy` says which steps opened the squelch.
    static void Pass(CIntCorView* view, uint32_t count, const std::function<bool(uint32_t)>& busy) {
        for (uint32_t i = 0; i < count; ++i) {
            scan_event_record event{};
            event.frequency = 145000000 + i * 25000;
            event.signal_sum = busy(i) ? 1 : 0;
            event.sample_count = 1;
            view->AddSample(event);
        }
    }
};

TEST_F(CorrelatorTest, TheToolCommandOpensItAndItSweeps) {
    WhenShown<CGlobalRigSelect>(
        [](CGlobalRigSelect& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_INTERFERENCE_ANALYZER);
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    auto* frame = main ? dynamic_cast<CIntCorFrame*>(main->MDIGetActive()) : nullptr;
    ASSERT_NE(frame, nullptr) << "no correlator opened";
    windows.push_back(frame);
    CIntCorView* view = frame->m_pView;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    EXPECT_EQ(app.GetProfileStringA(vhf->profileSection.c_str(), "InterferenceCorrelatorFile"),
              app.MakeDocPath("SIMVHF-1.qww"));
    // The layout hands the range to the rig's scope record, which the rig keeps.
    EXPECT_EQ(vhf->ScopeParm.low_limit, view->Start());
    EXPECT_EQ(vhf->ScopeParm.high_limit, view->Stop());
    EXPECT_EQ(vhf->ScopeParm.sum_squelch, 255);
    ASSERT_TRUE(RunUntil([&] { return view->m_completedSweeps >= 1; }, 20000)) << "no sweep completed";
    ASSERT_TRUE(RunUntil([&] { return frame->m_pBar->m_state.GetCaption() == CString("Running"); }, 5000));
}

TEST_F(CorrelatorTest, ARemoteRadioIsRefused) {
    const uint32_t kind = vhf->remoteKind;
    vhf->remoteKind = 1;
    CIntCorView* view = OpenOn(vhf);
    vhf->remoteKind = kind;
    EXPECT_EQ(view, nullptr);
    ProcessPendingEvents();
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    EXPECT_EQ(main ? dynamic_cast<CIntCorFrame*>(main->MDIGetActive()) : nullptr, nullptr);
}

TEST_F(CorrelatorTest, BarsCountBusyStepsPerCompletedSweepOnlyWithTheSwitchOn) {
    CIntCorView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    Quiet(view, 4);
    ASSERT_EQ(view->m_completedSweeps, -1);
    const int full = view->m_plotHeight;
    ASSERT_GT(full, 0);
    view->m_pBar->ToggleSource();
    EXPECT_EQ(view->m_switch, 255);
    EXPECT_TRUE(view->m_pBar->m_switchState.GetActive());
    // Bin 0 busy at every step, bin 1 every other pass.
    auto busy = [](int pass) { return [pass](uint32_t i) { return i == 0 || (i == 1 && pass % 2 == 0); }; };
    Pass(view, 4, busy(0));
    EXPECT_EQ(view->m_completedSweeps, 0);
    EXPECT_EQ(view->BarValue(view->m_bins[0]), 0) << "empty during the first pass";
    for (int pass = 1; pass < 4; ++pass)
        Pass(view, 4, busy(pass));
    EXPECT_EQ(view->m_completedSweeps, 3);
    // Four busy steps in three completed sweeps: clamped at full height.
    EXPECT_EQ(view->BarValue(view->m_bins[0]), full);
    EXPECT_DOUBLE_EQ(view->BarValue(view->m_bins[1]), full * 2.0 / 3);
    // With the switch off nothing counts: the bars shrink as sweeps complete.
    view->m_pBar->ToggleSource();
    for (int pass = 0; pass < 5; ++pass)
        Pass(view, 4, busy(0));
    EXPECT_EQ(view->m_bins[0].busy, 4u);
    EXPECT_DOUBLE_EQ(view->BarValue(view->m_bins[0]), full * 4.0 / 8);
    // The display follows an event outside the range too.
    scan_event_record outside{};
    outside.frequency = 150000000;
    view->AddSample(outside);
    EXPECT_DOUBLE_EQ(view->m_pBar->m_frequency.GetValue(), 150.0);
    // A restart clears the bins, not the switch.
    view->m_pBar->ToggleSource();
    view->m_pBar->SendMessage(WM_COMMAND, ID_ANALYZER_ERASE, 0);
    EXPECT_EQ(view->m_completedSweeps, -1);
    EXPECT_EQ(view->m_bins[0].busy, 0u);
    EXPECT_EQ(view->m_switch, 255);
}

// A Start typed above the Stop, or a Stop below the Start, is refused with a word: the range,
// its edits and what was counted stay as they were. A range kept that way in a file sweeps
// nothing and says why.
TEST_F(CorrelatorTest, AStartAboveTheStopIsRefusedAndTheRangeStays) {
    CIntCorView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    const MainWindowShowingRefusals shown(*app.GetMainWnd());
    Quiet(view, 4);
    view->m_pBar->ToggleSource();
    Pass(view, 4, [](uint32_t) { return true; });
    CIntCorBar* bar = view->m_pBar;
    const auto text = [&](UINT id) {
        CString shownText;
        bar->GetDlgItemText(int(id), shownText);
        return std::string(shownText);
    };
    const struct {
        UINT edit;
        const char* typed;
        const char* kept;
        const char* told;
    } cases[] = {
        {kStartEdit, "150.0", "145.0000", "Start refused: 150.0000 is above the Stop, 145.1000"},
        {kStopEdit, "140", "145.1000", "Stop refused: 140.0000 is below the Start, 145.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.Clear();
        bar->GetDlgItem(int(c.edit))->SetWindowText(c.typed);
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(c.edit, EN_KILLFOCUS), 0);
        EXPECT_EQ(MainStatusMessage(), c.told);
        EXPECT_FALSE(dialogs.MessageBeeps().empty());
        EXPECT_EQ(text(c.edit), c.kept) << "the edit is put back";
        EXPECT_EQ(view->Start(), 145000000u);
        EXPECT_EQ(view->Stop(), 145100000u);
        EXPECT_FALSE(view->Refused());
        EXPECT_EQ(view->m_bins.at(0).busy, 1u) << "nothing restarted";
    }

    dialogs.Clear();
    PlotScopeTest::Quiet(view, 146000000, 145000000, 25000);
    EXPECT_TRUE(view->Refused());
    EXPECT_TRUE(view->m_bins.empty());
    EXPECT_EQ(MainStatusMessage(), "The Start, 146.0000, is above the Stop, 145.0000: nothing is swept");
}

// The caption names the filter of the sweep's mode (the one of its filter code when the radio
// has it), not a filter of the table picked by another field.
TEST_F(CorrelatorTest, TheCaptionNamesTheFilterOfTheSweepsMode) {
    CIntCorView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    Quiet(view, 4);
    const struct {
        BYTE modulation, filterCode;
        const char* shown;
    } cases[] = {
        {MOD_FM, 0, "145.0000 to 145.1000 (FM 12.000 kHz"},
        {MOD_AM, 3, "145.0000 to 145.1000 (AM 9.000 kHz"},
        {MOD_AM, 4, "145.0000 to 145.1000 (AM 9.000 kHz"},
        {MOD_AM_W, 4, "145.0000 to 145.1000 (AM-W 12.000 kHz"},
    };
    for (const auto& c : cases) {
        view->Record().modulation = c.modulation;
        view->Record().bandwidth = c.filterCode;
        view->Record().channel_number = 0;
        EXPECT_EQ(view->CaptionText(), c.shown);
    }
}

// Tiled side by side, the window is narrower than its bar: the bar scrolls sideways, and its
// scroll bar lies below the buttons, not over them.
TEST_F(CorrelatorTest, ANarrowWindowKeepsTheButtonRowInSight) {
    CIntCorView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    CWnd* button = view->m_pBar->GetDlgItem(IDC_IC_SWITCH);
    ASSERT_TRUE(button && button->GetWidget());
    for (const int width : {900, 360}) {
        SCOPED_TRACE(width);
        frame->MoveWindow(0, 0, width, 420);
        ProcessPendingEvents();
        QWidget* shown = button->GetWidget();
        EXPECT_EQ(shown->visibleRegion().boundingRect().height(), shown->height());
    }
}

TEST_F(CorrelatorTest, FormLintAndTheCorrelationPicture) {
    for (const std::string& problem : LintDialogTemplate(IntCorBarTemplate()))
        ADD_FAILURE() << problem;
    CIntCorView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    for (const std::string& problem : LintDialogWindow(*view->m_pBar))
        ADD_FAILURE() << problem;
    CFrameWnd* frame = view->GetParentFrame();
    frame->MoveWindow(0, 0, 900, 420);
    ProcessPendingEvents();
    Quiet(view, 24);
    view->m_pBar->ToggleSource();
    for (int pass = 0; pass < 10; ++pass)
        Pass(view, 24, [pass](uint32_t i) { return (i * 5 + pass) % 7 < i % 4; });
    view->OnStatusTimer();
    view->m_pBar->m_frequency.SetValue(145.2);
    ProcessPendingEvents();
    ExpectScreenshot(frame->GetWidget(), "interference_correlator");
}

} // namespace
