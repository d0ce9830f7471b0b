// The RF band scope on the sample configuration's simulated receivers: opened from the
// tool-window command and from a radio window, its bins filling from the engine's sweep,
// click tuning and the two display modes.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "audio/audio_rack.h"
#include "audio/recorder_controls.h"
#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "engine/alarms.h"
#include "mfc/refusal.h"
#include "scopes/IntCorFrame.h"
#include "scopes/RFBandScope.h"
#include "scopes/plot_view.h"
#include "scopes/scopes_module.h"
#include "scopes/sweep_record.h"
#include "shell/resource.h"
#include "testing/file_contents.h"
#include "testing/ui/alarm_window.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "win/ini.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <filesystem>

namespace {

uint32_t Field32(const scan_vfo_record& record, std::size_t offset) {
    return sweep_field::Read<uint32_t>(record, offset);
}

class RFBandScopeTest : public RadioWindowTest {
protected:
    void TearDown() override {
        for (CFrameWnd* frame : scopes)
            frame->DestroyWindow();
        scopes.clear();
        ProcessPendingEvents();
        for (Rig* rig : {vhf, hf})
            rig->templateId = 0;
        RadioWindowTest::TearDown();
    }

    CRFBandScopeView* Active() {
        auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
        auto* frame = main ? dynamic_cast<CRFAnalyzerFrame*>(main->MDIGetActive()) : nullptr;
        if (!frame) return nullptr;
        scopes.push_back(frame);
        return dynamic_cast<CRFBandScopeView*>(frame->GetActiveView());
    }

    CRFBandScopeView* OpenOn(Rig* rig) {
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_BAND_SCOPE);
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(nullptr) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        auto* view = dynamic_cast<CRFBandScopeView*>(doc->GetViews().front());
        if (view) scopes.push_back(view->GetParentFrame());
        return view;
    }

    // Points of a made-up sweep, entered while the view counts as running.
    static void Feed(CRFBandScopeView* view, const std::vector<std::pair<uint32_t, uint32_t>>& points) {
        const BYTE stopped = view->m_stopped;
        view->m_stopped = 0;
        for (auto [hz, raw] : points) {
            scan_event_record point{};
            point.frequency = hz;
            point.signal_sum = raw;
            point.sample_count = 1;
            view->OnSweepSample(point);
        }
        view->m_stopped = stopped;
    }

    std::vector<CFrameWnd*> scopes;
};

TEST_F(RFBandScopeTest, TheToolCommandOpensItOnTheChosenRadioThePointsFillAndAClickTunes) {
    WhenShown<CGlobalRigSelect>(
        [](CGlobalRigSelect& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_BAND_SCOPE);
    CRFBandScopeView* view = Active();
    ASSERT_NE(view, nullptr) << "no band scope opened";
    ASSERT_EQ(view->m_pRig, vhf);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    EXPECT_EQ(view->m_section, "SIMVHF-1_RFBandScope");
    EXPECT_EQ(app.GetProfileStringA(vhf->profileSection.c_str(), "BandScopeFile"),
              app.MakeDocPath("SIMVHF-1.qwv"));

    // A fresh document: the radio's lowest frequency and 100 kHz in 10 kHz steps, a band
    // scope sweep of one sample per point.
    const scan_vfo_record& record = view->Record();
    EXPECT_EQ(Field32(record, sweep_field::kStart), 25000000u);
    EXPECT_EQ(Field32(record, sweep_field::kStop), 25100000u);
    EXPECT_EQ(Field32(record, sweep_field::kStep), 10000u);
    EXPECT_EQ(view->m_bins.Count(), 10u);
    EXPECT_EQ(sweep_field::Read<BYTE>(record, sweep_field::kSweepKind), 255);
    EXPECT_EQ(sweep_field::Read<uint16_t>(record, sweep_field::kSamplesPerPoint), 1);
    EXPECT_EQ(view->m_staleTime, 20000000u);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_EQ(vhf->engineMode, 4);
    // The rig's own scope file took the defaults, which the operator did not change: nothing
    // to save, so the Exit asks nothing about it.
    EXPECT_FALSE(view->GetDocument()->IsModified());

    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->ChannelCount(), 5);
    ASSERT_TRUE(RunUntil([&] { return plot->PointCount(0) >= 5; }, 20000)) << "no sweep points arrived";
    for (int channel = 1; channel < 5; ++channel)
        EXPECT_EQ(plot->PointCount(channel), plot->PointCount(0));
    EXPECT_NEAR(plot->Point(0, 1).x(), 25.01, 1e-9);

    // A click tunes to the step nearest the pointer: half a step rounds up, less stays.
    struct Case {
        double mhz;
        uint32_t tuned;
    } cases[] = {{25.0437, 25040000}, {25.045, 25050000}, {25.04499, 25040000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        view->TuneAt(c.mhz);
        EXPECT_FALSE(view->IsSweeping());
        EXPECT_EQ(view->Record().frequency, c.tuned);
        EXPECT_EQ(sweep_field::Read<BYTE>(view->Record(), sweep_field::kSweepMarker), 0);
    }
    ::device status{};
    ASSERT_TRUE(RunUntil(
        [&] { return vhf->DeviceStatus(&status) == 0 && status.current_vfo.frequency == 25040000; }, 5000));
    view->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
    EXPECT_TRUE(view->IsSweeping());
}

TEST_F(RFBandScopeTest, RangesAreCheckedBeforeTheBinsAreMade) {
    CRFBandScopeView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    struct Case {
        uint32_t start, stop, step, count;
        bool sweeping;
        std::string reason; // read in the status bar
    } cases[] = {
        {1000000, 1100000, 30000, 4, true, ""},  // a partial last bin
        {1100000, 1000000, 10000, 10, true, ""}, // swapped
        {1000000, 1100000, 0, 20, true, ""},     // a zero step becomes 5 kHz before any division
        {50000, 1000000, 10000, 0, false,
         "SIMHF-2 cannot tune 50.000 kHz to 1.0000 MHz"}, // below the coverage
        {1000000, 29000000, 100, 0, false,
         "1.0000 MHz to 29.0000 MHz holds more points than the scope can show: choose a narrower range or a "
         "coarser step"}, // more bins than the traces hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.stop << " step " << c.step);
        dialogs.Clear();
        view->PauseSweep();
        view->m_bins.Reset(0);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, c.start);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, c.stop);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStep, c.step);
        view->PrepareSweep();
        view->StartSweep();
        EXPECT_EQ(view->m_bins.Count(), c.count);
        EXPECT_EQ(view->IsSweeping(), c.sweeping);
        EXPECT_EQ(dialogs.MessageBeeps().empty(), c.sweeping);
        if (!c.sweeping) {
            EXPECT_EQ(MainStatusMessage(), c.reason);
        }
    }
}

TEST_F(RFBandScopeTest, EraseClearsTheTracesAndResetsTakeTheCurrentLevels) {
    CRFBandScopeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    view->PauseSweep();
    Feed(view, {{25000000, 120}, {25020000, 200}});
    ASSERT_EQ(view->m_bins.Shown(), 3u);
    Feed(view, {{25020000, 80}});
    EXPECT_GT(view->m_bins.maximum[2], view->m_bins.current[2]);
    view->SendMessage(WM_COMMAND, ID_RESET_MAXIMUM, 0);
    EXPECT_EQ(view->m_bins.maximum[2], view->m_bins.current[2]);
    view->m_bins.lockout[1] = 255;
    view->SendMessage(WM_COMMAND, ID_ERASE_DISPLAY, 0);
    EXPECT_EQ(view->m_bins.Shown(), 0u);
    EXPECT_EQ(view->m_bins.lockout[1], 0);
    EXPECT_EQ(view->m_plot.GetPlot()->PointCount(0), 0);
}

TEST_F(RFBandScopeTest, TheThresholdAlertsInsideTheRangeOutsideLockedOutBins) {
    // A stored threshold outside the slider's range falls back to the maximum level.
    app.WriteProfileStringA("SIMVHF-1_RFBandScope", "GlobalThreshold", "500");
    CRFBandScopeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_threshold.m_hWnd);
    EXPECT_EQ(view->m_threshold.GetPosition(), view->m_levelMax);
    view->PauseSweep();
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, 25000000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, 25100000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStep, 10000);
    view->PrepareSweep();
    view->m_threshold.SetPositionNoEvent(-80);
    EventArgs moved;
    view->OnControlEvent(IDC_RFB_THRESHOLD, slider::kEventPositionChange, moved);
    EXPECT_EQ(app.GetProfileIntA("SIMVHF-1_RFBandScope", "GlobalThreshold", 0), -80);
    view->m_bins.lockout[3] = 255;
    struct Case {
        uint32_t hz;
        int16_t level;
        bool alert;
    } cases[] = {
        {25000000, -80, true},  // equal to the threshold
        {25000000, -81, false}, // below it
        {24999999, -20, false}, // below the start
        {25100000, -20, false}, // the stop is not in the range
        {25099999, -20, true},  // the partial end of the last bin
        {25030000, -20, false}, // a locked-out bin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(view->IsThresholdHit(c.hz, c.level) != FALSE, c.alert);
    }
    // Nothing locked out: clearing says so.
    view->SendMessage(WM_COMMAND, ID_BAND_SCOPE_CLEAR_LOCK_OUTS, 0);
    const unsigned refusals = RefusalsShown();
    view->SendMessage(WM_COMMAND, ID_BAND_SCOPE_CLEAR_LOCK_OUTS, 0);
    EXPECT_EQ(RefusalsShown(), refusals + 1);
    EXPECT_EQ(MainStatusMessage(), CRFBandScopeView::kNoLockOuts);
    view->m_bins.lockout[3] = 255;
    // The lock-out command takes the radio's own frequency's bin; clearing frees them all.
    view->SendMessage(WM_COMMAND, ID_BAND_SCOPE_CLEAR_LOCK_OUTS, 0);
    EXPECT_TRUE(view->IsThresholdHit(25030000, -20));
    view->TuneAt(25.05);
    ::device status{};
    ASSERT_TRUE(RunUntil(
        [&] { return vhf->DeviceStatus(&status) == 0 && status.current_vfo.frequency == 25050000; }, 5000));
    view->SendMessage(WM_COMMAND, ID_BAND_SCOPE_LOCK_OUT, 0);
    EXPECT_EQ(view->m_bins.lockout[5], 255);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_FALSE(view->IsThresholdHit(25050000, -20));
    // While it sweeps there is no frequency of the radio's own to lock out: the operator reads
    // why nothing happened.
    view->SendMessage(WM_COMMAND, ID_BAND_SCOPE_CLEAR_LOCK_OUTS, 0);
    dialogs.Clear();
    view->SendMessage(WM_COMMAND, ID_BAND_SCOPE_LOCK_OUT, 0);
    EXPECT_EQ(std::count(view->m_bins.lockout.begin(), view->m_bins.lockout.end(), 255), 0);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_EQ(MainStatusMessage(), CRFBandScopeView::kLockOutRefused);
    EXPECT_FALSE(dialogs.MessageBeeps().empty());
}

TEST_F(RFBandScopeTest, AHitLogsItselfTunesToTheStepAndHoldsAndTheListsComeFromTheSettings) {
    // Alarm levels up to the first empty one, a value longer than the buffer read bounded;
    // a stored alert delay outside the list falls back to the default.
    const std::string ini = app.ConfigurationFile();
    WritePrivateProfileStringA("Alarms", "Level1", "S1", ini.c_str());
    WritePrivateProfileStringA("Alarms", "Level2", ("E/opt/" + std::string(200, 'a')).c_str(), ini.c_str());
    WritePrivateProfileStringA("Alarms", "Level3", "", ini.c_str());
    WritePrivateProfileStringA("Alarms", "Level4", "S2", ini.c_str());
    const char* section = "SIMVHF-1_RFBandScope";
    app.WriteProfileInt(section, "AlertDelay", 42);
    app.WriteProfileInt(section, "TimeOut", 30000);
    app.WriteProfileStringA(section, "LogASCIIFile", "alerts.txt");
    app.WriteProfileInt(section, "LogASCII", 1);
    app.WriteProfileInt(section, "LogASCIIDaily", 0);
    std::filesystem::remove(app.MakeDocPath("alerts.txt"));
    CRFBandScopeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_alarmList.m_hWnd && view->m_alertDelayList.m_hWnd && view->m_timeOutList.m_hWnd);
    EXPECT_EQ(view->m_alarmList.GetCount(), 3);
    EXPECT_EQ(view->m_alarmList.GetLBText(2), "Level 2");
    EXPECT_EQ(view->m_alertDelayList.GetCurSel(), 5);
    EXPECT_EQ(view->AlertDelay(), 5000u);
    EXPECT_EQ(view->m_timeOutList.GetLBText(view->m_timeOutList.GetCurSel()), "30 s");
    EXPECT_EQ(view->m_alertState.GetTextProperty(led_rectangle::kCaption), "Off");

    view->PauseSweep();
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, 25000000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, 25100000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStep, 10000);
    view->PrepareSweep();
    view->StartSweep();
    view->m_threshold.SetPositionNoEvent(-80);
    EventArgs none;
    view->OnControlEvent(IDC_RFB_THRESHOLD, slider::kEventPositionChange, none);
    for (CiSwitchLedX* option : {&view->m_logAlerts, &view->m_tuneOnAlert}) {
        option->SetActiveNoEvent(TRUE);
        view->OnControlEvent(option->GetDlgCtrlID(), switch_led::kEventClick, none);
    }
    EXPECT_EQ(sweep_field::Read<uint16_t>(view->Record(), sweep_field::kViewOptions) & 0x0280, 0x0280);
    EXPECT_EQ(view->m_alertState.GetTextProperty(led_rectangle::kCaption), "Ready");
    ASSERT_TRUE(view->IsSweeping());

    // A weak point passes; a strong one half a step above a multiple tunes to the next one
    // and holds.
    scan_event_record point{};
    point.frequency = 25045000;
    point.sample_count = 1;
    point.signal_sum = 0;
    view->OnSweepSample(point);
    EXPECT_TRUE(view->IsSweeping());
    point.signal_sum = 255;
    point.signal_min = 250;
    point.signal_max = 255;
    view->m_alarmList.SetCurSel(1);
    view->OnSweepSample(point);
    EXPECT_FALSE(view->IsSweeping());
    // Looked at before events run: once the hold's timer ticks (every third of a second) it
    // finds this radio quiet and shows the delay it counts down.
    EXPECT_EQ(view->m_alertState.GetTextProperty(led_rectangle::kCaption), "ACTIVE");
    // The chosen alarm sounds (a beep that keeps on opens its window) with the scope's texts
    // and the frequency.
    const std::vector<std::string> alarm = ShownAlarm();
    scan_alarm_register(0);
    EXPECT_EQ(alarm, (std::vector<std::string>{"Alarm Level 1 Activated!", "RF Band Scope",
                                               "Threshold Activity", "", "25.045000"}));
    EXPECT_TRUE(view->m_hold.IsOn());
    EXPECT_EQ(view->Record().frequency, 25050000u);
    EXPECT_EQ(sweep_field::Read<BYTE>(view->Record(), sweep_field::kSweepMarker), 0);
    EXPECT_EQ(view->m_status.GetTextProperty(led_rectangle::kCaption), "Paused");
    CAudioRack* rack = dynamic_cast<CRFAnalyzerFrame*>(view->GetParentFrame())->m_pAudioRack;
    EXPECT_NE(rack, nullptr) << "the recorder hears of the hold and its bar is made";

    // The alert's entry in the log's text form.
    view->m_alertLog.Commit(1);
    const std::string text = FileContents(app.MakeDocPath("alerts.txt"));
    EXPECT_NE(text.find("RF Band Scope Alert"), std::string::npos) << text;
    EXPECT_NE(text.find("25.045000"), std::string::npos) << text;

    // Tune on alert switched off ends the pause at once.
    view->m_tuneOnAlert.SetActiveNoEvent(FALSE);
    view->OnControlEvent(IDC_RFB_TUNE_ON_ALERT, switch_led::kEventClick, none);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_FALSE(view->m_hold.IsOn());
    EXPECT_EQ(view->m_alertState.GetTextProperty(led_rectangle::kCaption), "Off");
}

TEST_F(RFBandScopeTest, TheKnobsTurnTheRadioAndTheZoomBoxStaysOnTheAxes) {
    CRFBandScopeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_squelch.m_hWnd && view->m_volume.m_hWnd);
    Radio* radio = vhf->radio;
    EventArgs none;
    // Stopped: the squelch goes to the radio and into the record.
    view->PauseSweep();
    view->m_squelch.SetPositionNoEvent(radio->receiverControls[CONTROL_SQUELCH].maximum);
    view->OnControlEvent(IDC_RFA_SQUELCH, knob::kEventPositionChangeUser, none);
    const BYTE code = BYTE(radio->SquelchRadioToRaw(radio->receiverControls[CONTROL_SQUELCH].maximum));
    EXPECT_EQ(view->Record().squelch_level, code);
    // The volume is stored as the radio's value and read back the same.
    view->m_volume.SetPositionNoEvent(radio->receiverControls[CONTROL_VOLUME].maximum);
    view->OnControlEvent(IDC_RFA_VOLUME, knob::kEventMouseUp, none);
    EXPECT_EQ(view->Record().volume,
              BYTE(radio->KnobToValue(CONTROL_VOLUME, radio->receiverControls[CONTROL_VOLUME].maximum)));
    view->UpdateControls();
    EXPECT_DOUBLE_EQ(view->m_volume.GetPosition(), radio->receiverControls[CONTROL_VOLUME].maximum);

    PlotWidget* plot = view->m_plot.GetPlot();
    long left = 0, top = 0, right = 100000, bottom = 100000;
    BOOL cancel = FALSE;
    EventArgs box{static_cast<void*>(&left), static_cast<void*>(&top), static_cast<void*>(&right),
                  static_cast<void*>(&bottom), static_cast<void*>(&cancel)};
    view->OnControlEvent(IDC_RFA_PLOT, plot::kEventZoomBox, box);
    EXPECT_EQ(right, plot->PercentXToPixel(100));
    EXPECT_EQ(bottom, plot->PercentYToPixel(0));
}

TEST_F(RFBandScopeTest, ARadioWindowOpensItAroundItsFrequencyWithoutTakingTheRigsFile) {
    app.WriteProfileStringA(vhf->profileSection.c_str(), "BandScopeFile", "Kept.qwv");
    CRadioFrame* radioFrame = Open(vhf);
    ASSERT_NE(radioFrame, nullptr);
    radioFrame->SendMessage(WM_RADIO_TUNE, 145500000, 0);
    ::device status{};
    ASSERT_TRUE(RunUntil(
        [&] { return vhf->DeviceStatus(&status) == 0 && status.current_vfo.frequency == 145500000; }, 5000));
    radioFrame->SendMessage(WM_COMMAND, ID_BAND_SCOPE_AROUND, 0);
    CRFBandScopeView* view = Active();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), 145400000u);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStop), 145600000u);
    EXPECT_EQ(view->m_bins.Count(), 10u);
    EXPECT_TRUE(view->IsSweeping());
    // Nothing the operator changed: closing asks nothing and writes no file.
    EXPECT_FALSE(view->GetDocument()->IsModified());
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    scopes.clear();
    ProcessPendingEvents();
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    EXPECT_EQ(app.GetProfileStringA(vhf->profileSection.c_str(), "BandScopeFile"), "Kept.qwv");
}

TEST_F(RFBandScopeTest, APauseWithoutTheRigSaysWhyAsWellAsBeeping) {
    CRFBandScopeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    // The correlator takes the rig from the band scope.
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = vhf;
    CMultiDocTemplate* correlatorTemplate = app.DocTemplate(IDR_INTERFERENCE_CORRELATOR);
    ASSERT_NE(correlatorTemplate, nullptr);
    CDocument* doc = correlatorTemplate->OpenDocumentFile(nullptr);
    ASSERT_TRUE(doc && !doc->GetViews().empty());
    CFrameWnd* correlator = doc->GetViews().front()->GetParentFrame();
    scopes.push_back(correlator);
    ASSERT_FALSE(vhf->IsOpenFor(view->GetParentFrame()));

    dialogs.Clear();
    view->SendMessage(WM_COMMAND, ID_ANALYZER_PAUSE, 0);
    EXPECT_FALSE(dialogs.MessageBeeps().empty());
    EXPECT_EQ(MainStatusMessage(), "SIMVHF-1 is in use by the Interference Correlator");

    // The sweep-statistics scopes refuse alike.
    struct Case {
        Rig* rig;
        std::string reason;
    } cases[] = {{vhf, "SIMVHF-1 is in use by the Interference Correlator"},
                 {nullptr, "No radio is open for this window"}};
    for (const Case& c : cases) {
        dialogs.Clear();
        PauseSweepFor(c.rig, view->GetParentFrame());
        EXPECT_FALSE(dialogs.MessageBeeps().empty());
        EXPECT_EQ(MainStatusMessage(), c.reason);
    }
}

TEST_F(RFBandScopeTest, FormLintAndBothDisplayModes) {
    for (const std::string& problem : LintDialogTemplate(RFBandScopeFormTemplate()))
        ADD_FAILURE() << problem;
    app.WriteProfileInt("SIMVHF-1_RFBandScope", "TimeOut", 0);
    app.WriteProfileInt("SIMVHF-1_RFBandScope", "AlertDelay", 5);
    CRFBandScopeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    // The alert timer would show the radio's own frequency and level whenever it ticks.
    view->KillTimer(1);
    for (const std::string& problem : LintDialogWindow(*view))
        ADD_FAILURE() << problem;
    // The read-outs' panel paints its bold caption two pixels inside each edge.
    if (CWnd* panel = view->GetDlgItem(IDC_RFA_PEAK_PANEL)) {
        QFont bold("Arial");
        bold.setBold(true);
        EXPECT_GE(panel->GetWidget()->height(), QFontMetrics(bold).height() + 4);
    }
    // The command buttons show their pictures beside their captions; the trace resets have none.
    struct Button {
        UINT id;
        bool icon;
    } buttons[] = {{ID_ANALYZER_START, true}, {ID_ANALYZER_PAUSE, true},
                   {ID_ANALYZER_ERASE, true}, {ID_SELECT_BAND, true},
                   {ID_ZOOM_NORMAL, true},    {ID_RESET_MAXIMUM, false},
                   {ID_RESET_MINIMUM, false}, {ID_BAND_SCOPE_LOG_SETTINGS, true}};
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.id);
        CWnd* control = view->GetDlgItem(int(button.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->SendMessage(BM_GETIMAGE, IMAGE_ICON, 0) != 0, button.icon);
    }
    // A known picture: paused over 24 bins, a sweep, and a weaker second one.
    view->PauseSweep();
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, 145000000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, 145240000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStep, 10000);
    view->PrepareSweep();
    view->UpdateControls();
    view->ResetFrequencyAxis();
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::pair<uint32_t, uint32_t>> points;
        for (uint32_t i = 0; i < 24; ++i)
            points.push_back({145000000 + i * 10000, uint32_t((40 + 17 * ((i * 7) % 11)) / (pass + 1))});
        Feed(view, points);
    }
    view->m_threshold.SetPositionNoEvent(-60);
    EventArgs moved;
    view->OnControlEvent(IDC_RFB_THRESHOLD, slider::kEventPositionChange, moved);
    // A paused scope tells the radio's recorder so, and the frame shows its recorder bar.
    view->ReportRecorderStatus();
    CFrameWnd* frame = view->GetParentFrame();
    CAudioRack* rack = dynamic_cast<CRFAnalyzerFrame*>(frame)->m_pAudioRack;
    ASSERT_NE(rack, nullptr);
    // The bar's message (without a sound card, why audio logging is off) is read whole.
    const std::string message = "control " + std::to_string(recorder_ids::Message) + " ";
    for (const std::string& problem : LintDialogWindow(*rack))
        if (problem.rfind(message, 0) == 0) ADD_FAILURE() << problem;
    frame->MoveWindow(0, 0, 900, 640);
    for (bool profile : {false, true}) {
        view->m_displayMode.SetActiveNoEvent(profile);
        view->ApplyColorScheme(0);
        ProcessPendingEvents();
        ExpectScreenshot(frame->GetWidget(), profile ? "rf_band_scope_profile" : "rf_band_scope_max");
    }
    view->m_displayMode.SetActiveNoEvent(FALSE);
}

} // namespace
