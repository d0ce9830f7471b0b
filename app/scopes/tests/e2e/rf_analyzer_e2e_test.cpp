// The RF spectrum analyzer on the sample configuration's simulated receivers: opened from the
// tool-window command and from a radio window, sweeping through Engine, sharing its radio
// with other windows, and its controls' arithmetic.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "audio/audio_rack.h"
#include "dravik/ui/band_list_dialog.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/scopes_module.h"
#include "scopes/sweep_record.h"
#include "shell/resource.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// An instrument control's event as the operator's action raises it.
void Fire(CWnd& holder, UINT control, int number) {
    EventArgs args;
    holder.OnControlEvent(control, number, args);
}

uint32_t Field32(const scan_vfo_record& record, std::size_t offset) {
    return sweep_field::Read<uint32_t>(record, offset);
}

class RFAnalyzerTest : public RadioWindowTest {
protected:
    void TearDown() override {
        for (CRFAnalyzerFrame* frame : analyzers)
            frame->DestroyWindow();
        analyzers.clear();
        ProcessPendingEvents();
        for (Rig* rig : {vhf, hf})
            rig->templateId = 0;
        RadioWindowTest::TearDown();
    }

    // The analyzer on `rig` as the program opens a new one for it.
    CRFAnalyzerView* OpenOn(Rig* rig) {
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        rig->templateId = IDR_SPECTRUM_ANALYZER;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_SPECTRUM_ANALYZER);
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(nullptr) : nullptr;
        return Track(doc);
    }

    // The analyzer a radio window's scope command opened, in front of the main window.
    CRFAnalyzerView* OpenFromRadioWindow(CWnd* radioFrame, UINT command) {
        radioFrame->SendMessage(WM_COMMAND, command, 0);
        auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
        auto* frame = main ? dynamic_cast<CRFAnalyzerFrame*>(main->MDIGetActive()) : nullptr;
        if (!frame) return nullptr;
        analyzers.push_back(frame);
        return dynamic_cast<CRFAnalyzerView*>(frame->GetActiveView());
    }

    CRFAnalyzerView* Track(CDocument* doc) {
        if (!doc || doc->GetViews().empty()) return nullptr;
        auto* view = dynamic_cast<CRFAnalyzerView*>(doc->GetViews().front());
        if (view) analyzers.push_back(dynamic_cast<CRFAnalyzerFrame*>(view->GetParentFrame()));
        return view;
    }

    // The analyzer's set-up again over start .. stop, paused.
    static void SetRange(CRFAnalyzerView* view, uint32_t start, uint32_t stop) {
        view->PauseSweep();
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, start);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, stop);
        view->PrepareSweep();
        view->ShowSweepSettings();
    }

    // The band chooser, when it shows next, is answered with `band`.
    static void ChooseBandWhenAsked(const char* band) {
        WhenShown<CBandListDialog>([band](CBandListDialog& dialog) {
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_BAND_LIST));
            ASSERT_NE(list, nullptr);
            list->SetCurSel(list->FindString(-1, band));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    }

    std::vector<CRFAnalyzerFrame*> analyzers;
};

TEST_F(RFAnalyzerTest, TheToolCommandOpensItOnTheChosenRadioAndTheTracesFill) {
    WhenShown<CGlobalRigSelect>(
        [](CGlobalRigSelect& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_SPECTRUM_ANALYZER);
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(main->MDIGetActive());
    ASSERT_NE(frame, nullptr) << "no analyzer opened";
    analyzers.push_back(frame);
    auto* view = dynamic_cast<CRFAnalyzerView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_pRig, vhf);
    EXPECT_EQ(view->m_section, "SIMVHF-1_RFSpectrumAnalyzer");
    EXPECT_EQ(app.GetProfileStringA(vhf->profileSection.c_str(), "SpectrumAnalyzerFile"),
              app.MakeDocPath("SIMVHF-1.qwa"));
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;

    // A fresh document takes the radio's lowest frequency and 100 kHz and the radio's
    // defaults (FM, 12 kHz); the step is that bandwidth halved by the default Detail.
    const scan_vfo_record& record = view->Record();
    EXPECT_EQ(Field32(record, sweep_field::kStart), 25000000u);
    EXPECT_EQ(Field32(record, sweep_field::kStop), 25100000u);
    EXPECT_EQ(Field32(record, sweep_field::kStep), 6000u);
    EXPECT_EQ(view->m_count, 17u);
    EXPECT_EQ(sweep_field::Read<uint16_t>(record, sweep_field::kLockUp), 10);
    EXPECT_EQ(sweep_field::Read<uint16_t>(record, sweep_field::kFlags) & 0x0F00, 0x0F00);
    EXPECT_EQ(vhf->engineMode, 3);
    // The markers come off the cursors (25 % and 75 %) over this range, not an earlier axis.
    EXPECT_EQ(view->m_markers[0], 25025000u);
    EXPECT_EQ(view->m_markers[1], 25075000u);
    EXPECT_EQ(view->SendMessage(WM_SWEEP_STATE_QUERY, ID_PAUSE_SCANNING, ID_RESUME_SCANNING),
              LRESULT(ID_RESUME_SCANNING));

    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(RunUntil([&] { return plot->PointCount(0) >= 5; }, 20000)) << "no sweep points arrived";
    for (int channel = 1; channel < 4; ++channel)
        EXPECT_GE(plot->PointCount(channel), 5);
    EXPECT_NEAR(plot->Point(0, 1).x(), 25.006, 1e-9);

    // Another window taking the radio pauses the sweep; giving it back resumes it.
    HostFrame other;
    ASSERT_TRUE(other.Open(200, 100));
    EXPECT_EQ(vhf->AttachWindow(27401, &other), 0);
    EXPECT_EQ(frame->m_resume, 255);
    EXPECT_FALSE(view->IsSweeping());
    EXPECT_EQ(view->SendMessage(WM_SWEEP_STATE_QUERY, ID_PAUSE_SCANNING, ID_RESUME_SCANNING),
              LRESULT(ID_PAUSE_SCANNING));
    vhf->DetachWindow(&other, 1);
    ASSERT_TRUE(RunUntil([&] { return view->IsSweeping(); }, 5000));
    EXPECT_EQ(frame->m_resume, 0);
    other.DestroyWindow();

    // A pause of a stopped view leaves nothing to resume.
    view->PauseSweep();
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    EXPECT_EQ(frame->m_resume, 0);
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_FALSE(view->IsSweeping());
}

TEST_F(RFAnalyzerTest, TheFrameRelaysPauseAndResumeOnceAndReleasesRecorderAndRig) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(view->IsSweeping());
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    EXPECT_EQ(frame->m_resume, 255);
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_EQ(frame->m_resume, 0);
    view->PauseSweep();
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_FALSE(view->IsSweeping()) << "a second resume does not reach the view";

    // The recorder bar: made once for the frame's rig, bound to it, and let go on closing.
    view->StartSweep();
    ASSERT_EQ(FindRigByFrame(frame), vhf);
    frame->CreateAudioRack();
    ASSERT_NE(frame->m_pAudioRack, nullptr);
    EXPECT_EQ(frame->m_pAudioRack->m_pRig, vhf);
    EXPECT_EQ(vhf->GetAudioLog(), frame->m_pAudioRack);
    EXPECT_EQ(frame->m_pAudioRack->m_panel.m_radioName.GetCaption(), "SIMVHF-1");
    frame->DestroyWindow();
    analyzers.clear();
    ProcessPendingEvents();
    EXPECT_EQ(vhf->GetAudioLog(), nullptr);
    EXPECT_FALSE(vhf->IsOpen()) << "the last window let the radio go";
}

TEST_F(RFAnalyzerTest, PanAndZoomMoveTheRangeAndStopAtZeroHertz) {
    CRFAnalyzerView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    struct Case {
        int button;
        uint32_t start, stop, wantStart, wantStop;
    } cases[] = {
        {4, 100000, 200000, 0, 300000},      // zoom out
        {2, 100000, 200000, 125000, 175000}, // zoom in
        {3, 100000, 200000, 150000, 250000}, // pan up
        {1, 200000, 300000, 150000, 250000}, // pan down
        {1, 40000, 140000, 0, 100000},       // pan down stops at 0 Hz, keeping the span
        {4, 1000000, 1100000, 900000, 1200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "button " << c.button << " on " << c.start << ".." << c.stop);
        SetRange(view, c.start, c.stop);
        view->PanZoom(c.button);
        EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), c.wantStart);
        EXPECT_EQ(Field32(view->Record(), sweep_field::kStop), c.wantStop);
    }
}

// After the shift buttons the markers still read the cursors' places over the range to the
// hertz, and the peak read-out the frequency of the point that peaked.
TEST_F(RFAnalyzerTest, ShiftedRangesKeepTheMarkersAndThePeakToTheHertz) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);
    // 22 kHz: a quarter of it in MHz times 10,000 comes to a hair under 5,500 Hz.
    SetRange(view, 145000000, 145022000);
    for (const int button : {3, 3, 1, 4, 2, 1, 3}) {
        SCOPED_TRACE(::testing::Message() << "after button " << button);
        view->PanZoom(button);
        // The operator drags a cursor: the markers are read off the cursors over this range.
        view->UpdateMarkersFromCursors();
        const uint32_t start = Field32(view->Record(), sweep_field::kStart);
        const uint32_t stop = Field32(view->Record(), sweep_field::kStop);
        for (int i = 0; i < 4; ++i) {
            const double percent = plot->CursorPointer(i / 2, i % 2);
            EXPECT_EQ(view->m_markers[i], start + uint32_t(std::llround(percent * (stop - start) / 100.0)))
                << i << " at " << percent << " %";
            EXPECT_NEAR(view->m_markerReadouts[i].GetValue(), view->m_markers[i] / 1e6, 1e-7) << i;
        }
        view->m_stopped = 0;
        std::vector<uint8_t> levels(view->m_count, 20);
        levels.at(view->m_count / 2) = 200;
        view->SendMessage(WM_SCAN_DEVICE_DATA, WPARAM(levels.size()), LPARAM(levels.data()));
        view->m_stopped = 255;
        const uint32_t step = Field32(view->Record(), sweep_field::kStep);
        EXPECT_NEAR(view->m_frequencyReadout.GetValue(), (start + view->m_count / 2 * step) / 1e6, 1e-7);
    }
}

// Five shifts up after Select Band move the band's whole span by halves, to the hertz, and the
// saved file keeps that range: a span a hertz short lost a hertz on every shift.
TEST_F(RFAnalyzerTest, ShiftsAfterSelectBandMoveByHalfTheBandToTheHertz) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    ChooseBandWhenAsked("2m Amateur");
    view->SendMessage(WM_COMMAND, ID_SELECT_BAND, 0);
    for (int press = 0; press < 5; ++press)
        view->PanZoom(3);
    view->UpdateMarkersFromCursors();
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), 154000000u);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStop), 158000000u);
    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->m_markers[i],
                  154000000u + uint32_t(std::llround(plot->CursorPointer(i / 2, i % 2) * 40000)))
            << "marker " << i;

    const std::string path = app.MakeDocPath("Shifted.qwa");
    ASSERT_TRUE(view->GetDocument()->OnSaveDocument(path.c_str()));
    for (CRFAnalyzerFrame* frame : analyzers)
        frame->DestroyWindow();
    analyzers.clear();
    ProcessPendingEvents();
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = vhf;
    vhf->templateId = IDR_SPECTRUM_ANALYZER;
    CRFAnalyzerView* reopened = Track(app.DocTemplate(IDR_SPECTRUM_ANALYZER)->OpenDocumentFile(path.c_str()));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Field32(reopened->Record(), sweep_field::kStart), 154000000u);
    EXPECT_EQ(Field32(reopened->Record(), sweep_field::kStop), 158000000u);
}

// A refusal is also read in the status bar: a beep alone tells nothing without sound.
TEST_F(RFAnalyzerTest, RefusedSetUpsBeepSayWhyPauseAndNeverDivideByZero) {
    CRFAnalyzerView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsSweeping());
    const std::string tooMany = "1.0000 MHz to 29.0000 MHz holds more points than the scope can show: "
                                "choose a narrower range or a coarser step";
    struct Case {
        uint32_t start, stop, bandwidth;
        int detail;
        uint32_t count;
        bool sweeping;
        std::string reason;
    } cases[] = {
        {1000000, 1100000, 12000, 1, 17, true, ""}, // 6 kHz steps
        {1100000, 1000000, 12000, 0, 9, true, ""},  // swapped
        {50000, 1000000, 12000, 1, 0, false, "SIMHF-2 cannot tune 50.000 kHz to 1.0000 MHz"},
        {1000000, 1000000, 12000, 1, 0, true, ""},      // nothing to sweep: every point is dropped
        {1000000, 29000000, 500, 3, 0, false, tooMany}, // 62 Hz over 28 MHz: more points than the traces hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.stop << " bandwidth " << c.bandwidth);
        dialogs.Clear();
        view->PauseSweep();
        view->m_detailList.SetCurSel(c.detail);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kBandwidth, c.bandwidth);
        view->Record().bandwidth = c.bandwidth == 500 ? 0 : 4; // the filter code of that bandwidth
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, c.start);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, c.stop);
        view->PrepareSweep();
        view->StartSweep();
        EXPECT_EQ(view->m_count, c.count);
        EXPECT_EQ(view->IsSweeping(), c.sweeping);
        EXPECT_EQ(dialogs.MessageBeeps().empty(), c.sweeping);
        if (!c.sweeping) {
            EXPECT_EQ(MainStatusMessage(), c.reason);
        }
    }
    view->m_detailList.SetCurSel(1);
}

// What the running analyzer refuses, the operator also reads; the mode list shows the mode the
// sweep keeps rather than the one refused.
TEST_F(RFAnalyzerTest, AModeWhileSweepingAndMarkersSwitchedOffAreRefusedVisibly) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsSweeping());
    const BYTE mode = view->Record().modulation;
    const int shown = view->m_modeList.GetCurSel();
    ASSERT_GE(shown, 0);
    ASSERT_GT(view->m_modeList.GetCount(), 1);
    dialogs.Clear();
    view->m_modeList.SetCurSel(shown == 0 ? 1 : 0);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RFA_MODE, CBN_SELCHANGE),
                      LPARAM(view->m_modeList.GetSafeHwnd()));
    EXPECT_EQ(view->m_modeList.GetCurSel(), shown);
    EXPECT_EQ(view->Record().modulation, mode);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_EQ(MainStatusMessage(), CRFAnalyzerView::kModeRefused);
    EXPECT_FALSE(dialogs.MessageBeeps().empty());

    view->m_markersSwitch.SetActiveNoEvent(FALSE);
    dialogs.Clear();
    view->SendMessage(WM_COMMAND, ID_SWEEP_BETWEEN_MARKERS, 0);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_EQ(MainStatusMessage(), CRFAnalyzerView::kMarkersRefused);
    EXPECT_FALSE(dialogs.MessageBeeps().empty());
}

// A command with nothing to change says why, and changes nothing: Start on a running sweep, Snap
// to Band while it runs, Zoom Normal at the normal zoom.
TEST_F(RFAnalyzerTest, CommandsWithNothingToChangeSayWhy) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsSweeping());
    view->SendMessage(WM_COMMAND, ID_ZOOM_NORMAL, 0);
    const struct {
        UINT command;
        const char* reason;
    } cases[] = {{ID_ANALYZER_START, CRFScopeView::kAlreadySweeping},
                 {ID_SNAP_TO_BAND, CRFAnalyzerView::kSnapRefused},
                 {ID_ZOOM_NORMAL, CRFScopeView::kAlreadyNormal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const uint32_t start = Field32(view->Record(), sweep_field::kStart);
        const unsigned refusals = RefusalsShown();
        view->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(RefusalsShown(), refusals + 1);
        EXPECT_EQ(MainStatusMessage(), c.reason);
        EXPECT_TRUE(view->IsSweeping());
        EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), start);
    }
}

TEST_F(RFAnalyzerTest, ControlsKeepTheirRules) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);

    // Turning off the last trace brings the signal back.
    for (CiSwitchLedX* control :
         {&view->m_signalTrace, &view->m_averageTrace, &view->m_minimumTrace, &view->m_maximumTrace})
        control->SetActiveNoEvent(FALSE);
    Fire(*view, IDC_RFA_AVERAGE_TRACE, switch_led::kEventClick);
    EXPECT_TRUE(view->m_signalTrace.GetActive());
    EXPECT_TRUE(plot->IsChannelVisible(0));
    EXPECT_FALSE(plot->IsChannelVisible(1));

    // Point marks up to 50 steps, not beyond.
    view->PauseSweep();
    for (auto [steps, marks] : {std::pair{50u, true}, {51u, false}}) {
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, 145000000);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, 145000000 + steps * 1000);
        sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStep, 1000);
        view->ShowSweepSettings();
        EXPECT_EQ(plot->ChannelPoints(0), marks) << steps;
    }

    // The gain is the knob through the radio's scale, limited to a byte.
    Radio* radio = view->m_pDocument->GetRadio();
    ASSERT_NE(radio, nullptr);
    for (auto [position, gain] : {std::pair{0.0, 0}, {4.4, 100}, {4.5, 125}, {10.0, 250}}) {
        view->m_gain.SetPositionNoEvent(position);
        Fire(*view, IDC_RFA_GAIN, knob::kEventPositionChangeUser);
        EXPECT_EQ(view->Record().model_byte_93, gain) << position;
    }
    radio->receiverControls[CONTROL_GAIN].offset = -100;
    view->m_gain.SetPositionNoEvent(0);
    Fire(*view, IDC_RFA_GAIN, knob::kEventPositionChangeUser);
    EXPECT_EQ(view->Record().model_byte_93, 0) << "below 0 stores 0";
    radio->receiverControls[CONTROL_GAIN].offset = 100;
    view->m_gain.SetPositionNoEvent(10);
    Fire(*view, IDC_RFA_GAIN, knob::kEventPositionChangeUser);
    EXPECT_EQ(view->Record().model_byte_93, 255) << "above 255 stores 255";
    radio->receiverControls[CONTROL_GAIN].offset = 0;

    // The volume keeps the radio's value, which the knob shows back unchanged.
    view->m_volume.SetPositionNoEvent(6);
    Fire(*view, IDC_RFA_VOLUME, knob::kEventPositionChangeUser);
    EXPECT_EQ(view->Record().volume, 150);
    view->ShowSweepSettings();
    EXPECT_DOUBLE_EQ(view->m_volume.GetPosition(), 6);

    // Mode texts match either name, ignoring case.
    EXPECT_EQ(view->ModulationFromText("sam"), 13);
    EXPECT_EQ(view->ModulationFromText("AM-SYN"), 13);
    EXPECT_EQ(view->ModulationFromText("fm-n"), 11);
    EXPECT_EQ(view->ModulationFromText("none"), -1);
}

TEST_F(RFAnalyzerTest, AWholeSweepFillsTheTracesUpToItsCountAndReportsTheFirstHighestPeak) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    SetRange(view, 145000000, 145100000);
    const uint32_t count = view->m_count;
    ASSERT_GE(count, 8u);
    view->m_stopped = 0; // the radio is paused: only this message feeds the traces
    std::vector<uint8_t> levels(count + 8, 20);
    levels[2] = levels[5] = 200;
    // The driver's count beyond the traces: the view takes only its own points.
    view->SendMessage(WM_SCAN_DEVICE_DATA, WPARAM(levels.size()), LPARAM(levels.data()));
    PlotWidget* plot = view->m_plot.GetPlot();
    EXPECT_EQ(plot->PointCount(0), int(count));
    const uint32_t step = Field32(view->Record(), sweep_field::kStep);
    EXPECT_NEAR(view->m_frequencyReadout.GetValue(), (145000000 + 2 * step) / 1e6, 1e-9);
    EXPECT_DOUBLE_EQ(view->m_levelReadout.GetValue(), view->CalibratedLevel(200, 1));
    // A second sweep averages into the first and keeps the extremes.
    levels.assign(count, 100);
    view->SendMessage(WM_SCAN_DEVICE_DATA, WPARAM(count), LPARAM(levels.data()));
    const int16_t high = view->CalibratedLevel(200, 1), now = view->CalibratedLevel(100, 1);
    EXPECT_EQ(view->m_traces.maximum[2], high);
    EXPECT_EQ(view->m_traces.minimum[2], now);
    EXPECT_EQ(view->m_traces.average[2], sweep_math::Averaged(high, now));
    EXPECT_DOUBLE_EQ(plot->Point(1, 2).y(), sweep_math::Averaged(high, now));
    // A restart over the same range clears every trace.
    view->m_stopped = 255;
    view->SendMessage(WM_COMMAND, ID_ERASE_DISPLAY, 0);
    view->PauseSweep();
    EXPECT_EQ(view->m_traces.maximum[2], 0);
}

TEST_F(RFAnalyzerTest, SelectBandSquelchPointerReadoutAndZoomToFit) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);

    // Select Band sweeps the chosen band; a cancelled choice changes nothing.
    ChooseBandWhenAsked("2m Amateur");
    view->SendMessage(WM_COMMAND, ID_SELECT_BAND, 0);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), 144000000u);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStop), 148000000u) << "the band, not a hertz less";
    EXPECT_TRUE(view->IsSweeping());
    WhenShown<CBandListDialog>(
        [](CBandListDialog& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    view->SendMessage(WM_COMMAND, ID_SELECT_BAND, 0);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), 144000000u);

    // The squelch goes to the record while stopped; while sweeping the analyzer leaves it.
    Radio* radio = vhf->radio;
    const int squelchTop = radio->receiverControls[CONTROL_SQUELCH].maximum;
    const BYTE before = view->Record().squelch_level;
    view->m_squelch.SetPositionNoEvent(squelchTop);
    Fire(*view, IDC_RFA_SQUELCH, knob::kEventPositionChangeUser);
    EXPECT_EQ(view->Record().squelch_level, before) << "sweeping";
    SetRange(view, 145000000, 145100000);
    view->m_squelch.SetPositionNoEvent(squelchTop);
    Fire(*view, IDC_RFA_SQUELCH, knob::kEventPositionChangeUser);
    EXPECT_EQ(view->Record().squelch_level, BYTE(radio->SquelchRadioToRaw(squelchTop)));

    // The pointer read-out: the frequency and level under the pointer, from the axes (to a
    // pixel's worth).
    view->GetParentFrame()->MoveWindow(0, 0, 1000, 700);
    ProcessPendingEvents();
    plot->SetAxis(PlotWidget::FrequencyAxis, 145.0, 0.1);
    plot->SetAxis(PlotWidget::LevelAxis, -120, 100);
    EventArgs at{(long long)plot->PercentXToPixel(50), (long long)plot->PercentYToPixel(25)};
    view->OnControlEvent(IDC_RFA_PLOT, plot::kEventMouseMove, at);
    EXPECT_NEAR(view->m_cursorFrequency.GetValue(), 145.05, 0.1 / std::max(1, plot->width() / 2));
    EXPECT_NEAR(view->m_cursorLevel.GetValue(), -95, 100.0 / std::max(1, plot->height() / 2));

    // Zoom to Fit: the level axis spans the visible traces' lowest to highest level; one level
    // all along still gets an axis one unit high.
    view->m_stopped = 0;
    std::vector<uint8_t> levels(view->m_count, 50);
    levels[3] = 150;
    view->SendMessage(WM_COMMAND, ID_ZOOM_NORMAL, 0);
    view->SendMessage(WM_SCAN_DEVICE_DATA, WPARAM(levels.size()), LPARAM(levels.data()));
    view->SendMessage(WM_COMMAND, ID_ZOOM_TO_FIT, 0);
    const int low = view->CalibratedLevel(50, 1), high = view->CalibratedLevel(150, 1);
    EXPECT_DOUBLE_EQ(plot->AxisMinimum(PlotWidget::LevelAxis), low);
    EXPECT_DOUBLE_EQ(plot->AxisSpan(PlotWidget::LevelAxis), high - low);
    view->m_stopped = 255;
    view->SendMessage(WM_COMMAND, ID_ERASE_DISPLAY, 0);
    view->PauseSweep();
    view->m_stopped = 0;
    levels.assign(view->m_count, 50);
    view->SendMessage(WM_SCAN_DEVICE_DATA, WPARAM(levels.size()), LPARAM(levels.data()));
    view->SendMessage(WM_COMMAND, ID_ZOOM_TO_FIT, 0);
    EXPECT_DOUBLE_EQ(plot->AxisMinimum(PlotWidget::LevelAxis), low);
    EXPECT_DOUBLE_EQ(plot->AxisSpan(PlotWidget::LevelAxis), 1);
    view->m_stopped = 255;
}

TEST_F(RFAnalyzerTest, TypedFrequenciesKeepTheirLastHertz) {
    CRFAnalyzerView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    view->PauseSweep();
    // Each of these is a hair below the whole hertz once in binary; cut off, the record held
    // one hertz less and the read-outs showed it (1.0045 for 1.0046).
    struct Case {
        CiAnalogOutputX& entry;
        UINT id;
        double typed;
        std::size_t field;
        uint32_t hz;
    } cases[] = {
        {view->m_stop, IDC_RFA_STOP, 1.0109, sweep_field::kStop, 1010900}, // the stop first: no swap
        {view->m_start, IDC_RFA_START, 1.0046, sweep_field::kStart, 1004600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.entry.SetValue(c.typed);
        Fire(*view, c.id, analog_output::kEventValueChange);
        EXPECT_EQ(Field32(view->Record(), c.field), c.hz);
    }
    view->PauseSweep();
}

// A number too high to be a frequency is not kept in the box while the sweep goes on with the
// old one: the box shows the sweep's value again and the operator reads why.
TEST_F(RFAnalyzerTest, TypedFrequenciesBeyondAnyRadioAreRefusedVisibly) {
    CRFAnalyzerView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    const uint32_t start = Field32(view->Record(), sweep_field::kStart);
    const uint32_t stop = Field32(view->Record(), sweep_field::kStop);
    struct Case {
        CiAnalogOutputX& entry;
        UINT id;
        double typed;
    } cases[] = {
        {view->m_start, IDC_RFA_START, 9999.0},
        {view->m_stop, IDC_RFA_STOP, 4294.9673},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.Clear();
        c.entry.SetValue(c.typed);
        Fire(*view, c.id, analog_output::kEventValueChange);
        EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), start);
        EXPECT_EQ(Field32(view->Record(), sweep_field::kStop), stop);
        EXPECT_DOUBLE_EQ(view->m_start.GetValue(), start / 1e6);
        EXPECT_DOUBLE_EQ(view->m_stop.GetValue(), stop / 1e6);
        EXPECT_FALSE(dialogs.MessageBeeps().empty());
        EXPECT_EQ(MainStatusMessage(), CRFScopeView::kEntryTooHigh);
    }
    view->PauseSweep();
}

TEST_F(RFAnalyzerTest, AClickInThePlotTunesTheRadio) {
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    SetRange(view, 145000000, 146000000);
    view->SendMessage(WM_COMMAND, ID_ZOOM_NORMAL, 0);
    PlotWidget* plot = view->m_plot.GetPlot();
    int x = 0;
    while (x < 2000 && plot->PixelXToPercent(x) < 50)
        ++x;
    ASSERT_LT(x, 2000);
    int y = 0;
    while (y < 2000 && plot->PixelYToPercent(y) > 50)
        ++y;
    EventArgs args{(long long)x, (long long)y};
    view->OnControlEvent(IDC_RFA_PLOT, plot::kEventClickData, args);
    const uint32_t tuned = view->Record().frequency;
    EXPECT_NEAR(double(tuned), 145500000.0, 5000.0);
    EXPECT_DOUBLE_EQ(view->m_frequencyReadout.GetValue(), tuned / 1e6) << "the read-out shows where it tuned";
    EXPECT_EQ(sweep_field::Read<BYTE>(view->Record(), sweep_field::kSweepMarker), 0);
    ::device status{};
    ASSERT_TRUE(RunUntil(
        [&] { return vhf->DeviceStatus(&status) == 0 && status.current_vfo.frequency == tuned; }, 5000))
        << "the radio is tuned there";
}

TEST_F(RFAnalyzerTest, ARadioWindowOpensItAroundItsFrequencyWithoutTakingTheRigsFile) {
    app.WriteProfileStringA(vhf->profileSection.c_str(), "SpectrumAnalyzerFile", "Kept.qwa");
    CRadioFrame* radioFrame = Open(vhf);
    ASSERT_NE(radioFrame, nullptr);
    radioFrame->SendMessage(WM_RADIO_TUNE, 145500000, 0);
    ::device status{};
    ASSERT_TRUE(RunUntil(
        [&] { return vhf->DeviceStatus(&status) == 0 && status.current_vfo.frequency == 145500000; }, 5000));
    CRFAnalyzerView* view = OpenFromRadioWindow(radioFrame, ID_SPECTRUM_AROUND);
    ASSERT_NE(view, nullptr) << "no analyzer in front";
    CFrameWnd* frame = view->GetParentFrame();
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStart), 145400000u);
    EXPECT_EQ(Field32(view->Record(), sweep_field::kStop), 145600000u);
    EXPECT_TRUE(view->IsSweeping());
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "closing it untouched asks nothing";
    // A range of its own, saved as the rig's analyzer file, to be opened by name below.
    const std::string saved = app.MakeDocPath(vhf->name + ".qwa");
    sweep_field::Set32(view->Record(), sweep_field::kStart, 150000000);
    sweep_field::Set32(view->Record(), sweep_field::kStop, 151000000);
    ASSERT_TRUE(view->GetDocument()->OnSaveDocument(saved.c_str()));
    frame->DestroyWindow();
    analyzers.clear();
    ProcessPendingEvents();
    EXPECT_EQ(app.GetProfileStringA(vhf->profileSection.c_str(), "SpectrumAnalyzerFile"), "Kept.qwa");

    // Opened by name afterwards, as File > Open does: its own range, not around the radio again.
    CRFAnalyzerView* reopened = Track(app.OpenDocumentFile(saved.c_str()));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Field32(reopened->Record(), sweep_field::kStart), 150000000u);
    EXPECT_EQ(Field32(reopened->Record(), sweep_field::kStop), 151000000u);
    std::filesystem::remove(saved);
}

// A radio window that opened the analyzer lends it its radio: when the analyzer is closed (its
// changes saved at the question) the window takes the radio back but stays held where it was,
// and its panel says held, as the engine is, until the operator resumes the scan.
TEST_F(RFAnalyzerTest, TheRadioWindowThatOpenedItStaysHeldAfterItClosesAndSaysSo) {
    CRadioFrame* radioFrame = Open(vhf);
    ASSERT_NE(radioFrame, nullptr);
    CRadioView* panel = radioFrame->GetRadioView();
    ASSERT_NE(panel, nullptr);
    // Modes 0 and 7 are the engine's holds. The panel's SCAN and HOLD lamps, and the engine.
    struct Reading {
        bool scan, hold, engineScans;
        bool operator==(const Reading&) const = default;
    };
    const auto read = [&] {
        const BYTE mode = Status(vhf).mode;
        return Reading{panel->m_statusLamps[0].GetActive() != FALSE,
                       panel->m_statusLamps[1].GetActive() != FALSE, mode != 0 && mode != 7};
    };
    const Reading scanning{true, false, true}, held{false, true, false};
    const auto shows = [&](const Reading& wanted) {
        const bool reached = RunUntil([&] { return read() == wanted; }, 10000);
        const Reading now = read();
        return reached ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "SCAN " << now.scan << ", HOLD " << now.hold
                                                       << ", engine scanning " << now.engineScans;
    };
    radioFrame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    ASSERT_TRUE(shows(scanning));

    CRFAnalyzerView* view = OpenFromRadioWindow(radioFrame, ID_SPECTRUM_100_KHZ);
    ASSERT_NE(view, nullptr) << "no analyzer in front";
    CFrameWnd* frame = view->GetParentFrame();
    EXPECT_TRUE(RunUntil([&] { return view->IsSweeping(); }, 10000));
    EXPECT_TRUE(shows(held)) << "while the analyzer has the radio";

    const std::string saved = app.MakeDocPath("Lent.qwa");
    view->GetDocument()->SetPathName(saved.c_str(), FALSE);
    view->GetDocument()->SetModifiedFlag(TRUE);
    dialogs.ScriptAnswer(IDYES);
    frame->SendMessage(WM_CLOSE);
    analyzers.clear();
    ProcessPendingEvents();
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(vhf->activeWindow, radioFrame) << "the radio is the window's again";
    EXPECT_TRUE(shows(held)) << "after the analyzer closed";
    radioFrame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(shows(scanning)) << "after Resume";
    std::filesystem::remove(saved);
}

TEST_F(RFAnalyzerTest, AScopeFileThatDoesNotReadOpensNoWindowAndBreaksNothing) {
    const std::string path = app.MakeDocPath("Broken.qwa");
    {
        std::ofstream broken(path, std::ios::binary);
        broken << "not an object file at all";
    }
    app.WriteProfileStringA(hf->profileSection.c_str(), "SpectrumAnalyzerFile", "Broken.qwa");
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = hf;
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    hf->OpenDocument(".qwa", "SpectrumAnalyzerFile", IDR_SPECTRUM_ANALYZER,
                     app.DocTemplate(IDR_SPECTRUM_ANALYZER));
    ProcessPendingEvents();
    EXPECT_EQ(dynamic_cast<CRFAnalyzerFrame*>(main->MDIGetActive()), nullptr);
    EXPECT_FALSE(hf->IsOpen()) << "no window holds the radio";
    EXPECT_FALSE(dialogs.Boxes().empty()) << "the reader says why";
    // The radio still sweeps for a window with a readable document.
    app.WriteProfileStringA(hf->profileSection.c_str(), "SpectrumAnalyzerFile", "");
    CRFAnalyzerView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsSweeping());
}

TEST_F(RFAnalyzerTest, FormLintAndBothColourSchemes) {
    for (const std::string& problem : LintDialogTemplate(RFAnalyzerFormTemplate()))
        ADD_FAILURE() << problem;
    CRFAnalyzerView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    for (const std::string& problem : LintDialogWindow(*view))
        ADD_FAILURE() << problem;
    // A known picture: paused, then twelve points of a made-up sweep.
    SetRange(view, 145000000, 145120000);
    view->PauseSweep();
    view->m_stopped = 0;
    for (uint32_t i = 0; i < 12; ++i) {
        scan_event_record point{};
        point.frequency = 145000000 + i * Field32(view->Record(), sweep_field::kStep);
        point.signal_sum = uint32_t(40 + 15 * std::abs(int(i) - 6) % 90);
        point.sample_count = 1;
        view->OnSweepSample(point);
    }
    view->m_stopped = 255;
    CFrameWnd* frame = view->GetParentFrame();
    frame->MoveWindow(0, 0, 900, 560);
    for (int scheme : {0, 1}) {
        view->m_colorSchemeList.SetCurSel(scheme);
        view->ApplyColorScheme(scheme);
        ProcessPendingEvents();
        ExpectScreenshot(frame->GetWidget(), scheme ? "rf_analyzer_light" : "rf_analyzer_dark");
    }
}

} // namespace
