#include "mfc/precompiled.h"

#include "scopes/RFAnalyzer.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/wnd_messages.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNCREATE(CRFAnalyzerView, CRFScopeView)

BEGIN_MESSAGE_MAP(CRFAnalyzerView, CRFScopeView)
ON_MESSAGE(WM_SCAN_DEVICE_DATA, OnSweepData)
ON_COMMAND(ID_ANALYZER_ERASE, OnErase)
ON_COMMAND(ID_ERASE_DISPLAY, OnErase)
ON_COMMAND(ID_SELECT_BAND, OnSelectBand)
ON_COMMAND(ID_SNAP_TO_BAND, OnSnapToBand)
ON_COMMAND(ID_SWEEP_BETWEEN_MARKERS, OnSweepBetweenMarkers)
ON_COMMAND_RANGE(ID_RESET_AVERAGE, ID_RESET_MINIMUM, OnResetTrace)
ON_COMMAND(ID_ZOOM_TO_FIT, OnZoomToFit)
ON_CBN_SELCHANGE(IDC_RFA_MODE, OnModeChanged)
ON_CBN_SELCHANGE(IDC_RFA_DETAIL, OnDetailChanged)
ON_CBN_SELCHANGE(IDC_RFA_COLOR_SCHEME, OnColorSchemeChanged)
END_MESSAGE_MAP()

using sweep_field::Get32;
using sweep_field::Get8;
using sweep_field::Set32;
using sweep_field::Set8;

namespace {

// The "Device Open" failure names this source and line, as the program's traces do.
constexpr RFScopeKind kAnalyzerKind{
    .sectionSuffix = "_RFSpectrumAnalyzer",
    .documentKey = "SpectrumAnalyzerFile",
    .titlePrefix = "RF Spectrum Analyzer - ",
    .sourceName = CRFAnalyzerView::kTraceSource,
    .deviceOpenLine = 1154,
    .templateId = IDR_SPECTRUM_ANALYZER,
    .aroundCommand = ID_SPECTRUM_AROUND,
    .bandCommand = ID_SPECTRUM_BAND,
    .destroyEmptyCaptions = false,
    .squelchWhileSweeping = false,
    .readoutPerPoint = false,
    .panStopsAtZero = true,
};

// Rounded down (low) or up (high) to a multiple of 10: -127 gives -130, -33 gives -30.
int LevelBound(int level, bool up) {
    if (up) {
        while (level % 10 != 0)
            ++level;
    } else {
        while (level % 10 != 0)
            --level;
    }
    return level;
}

// Why the analyzer has no step: it steps by the receiver's bandwidth (divided by the Detail),
// and a radio that names no bandwidth gives it none; no other step would show the continuous
// picture it promises.
std::string AnalyzerNoStepReason(const std::string& rig, uint32_t bandwidth) {
    if (bandwidth == 0) return rig + " names no receiver bandwidth to step by: the analyzer cannot sweep it";
    return "The " + format_bandwidth(bandwidth) +
           " bandwidth at this Detail leaves no step: choose a coarser Detail";
}

} // namespace

CRFAnalyzerView::CRFAnalyzerView() : CRFScopeView(IDD_RF_ANALYZER, kAnalyzerKind) {}
CRFAnalyzerView::~CRFAnalyzerView() = default;

void CRFAnalyzerView::DoDataExchange(CDataExchange* dx) {
    CRFScopeView::DoDataExchange(dx);
    BindIfPresent(dx, IDC_RFA_DETAIL, m_detailList);
    BindIfPresent(dx, IDC_RFA_SIGNAL_TRACE, m_signalTrace);
    BindIfPresent(dx, IDC_RFA_AVERAGE_TRACE, m_averageTrace);
    BindIfPresent(dx, IDC_RFA_MINIMUM_TRACE, m_minimumTrace);
    BindIfPresent(dx, IDC_RFA_MAXIMUM_TRACE, m_maximumTrace);
    BindIfPresent(dx, IDC_RFA_MARKERS, m_markersSwitch);
    BindIfPresent(dx, IDC_RFA_BAND_SNAP, m_bandSnap);
    const UINT markerIds[] = {IDC_RFA_MARKER_ONE, IDC_RFA_MARKER_TWO, IDC_RFA_MARKER_THREE,
                              IDC_RFA_MARKER_FOUR};
    for (int i = 0; i < 4; ++i)
        BindIfPresent(dx, markerIds[i], m_markerReadouts[i]);
    BindIfPresent(dx, IDC_RFA_DIFFERENCE_ONE_TWO, m_differences[0]);
    BindIfPresent(dx, IDC_RFA_DIFFERENCE_THREE_FOUR, m_differences[1]);
}

void CRFAnalyzerView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    if (!OpenDocumentAndRadio()) return;
    Radio* radio = TheRadio();

    // The level axis runs between whole tens around the radio's range.
    if (CWnd* hidden = GetDlgItem(IDC_RFA_HIDDEN)) hidden->ShowWindow(SW_HIDE);
    m_levelMin = int16_t(LevelBound(radio->signalMinimum, false));
    m_levelMax = int16_t(LevelBound(radio->signalMaximum, true));
    if (PlotWidget* plot = Plot()) {
        while (plot->ChannelCount() < 4)
            plot->AddChannel();
        plot->SetChannelName(0, "Signal");
        plot->SetChannelName(1, "Average");
        plot->SetChannelName(2, "Maximum");
        plot->SetChannelName(3, "Minimum");
        m_plot.SetTitle(("RF Spectrum Analyzer - " + m_pRig->name).c_str());
    }
    TakeRigAndRange();
    SetUpListsAndKnobs();

    // The Detail items divide the bandwidth into steps; the schemes are dark and light.
    if (m_detailList.m_hWnd && m_detailList.GetCount() == 0)
        for (const char* item : {"Bandwidth", "1/2 Bandwidth", "1/4 Bandwidth", "1/8 Bandwidth"})
            m_detailList.AddString(item);

    // 15. The window's settings.
    const char* section = m_section.c_str();
    const BOOL markers = app->GetProfileIntA(section, "MarkerVisible", 0) != 0;
    if (m_markersSwitch.m_hWnd) m_markersSwitch.SetActiveNoEvent(markers);
    if (PlotWidget* plot = Plot()) {
        plot->SetCursorsVisible(markers);
        const char* keys[] = {"MarkerOne", "MarkerTwo", "MarkerThree", "MarkerFour"};
        for (int i = 0; i < 4; ++i)
            plot->SetCursorPointer(i / 2, i % 2, app->GetProfileIntA(section, keys[i], i % 2 ? 75 : 25));
    }
    if (m_detailList.m_hWnd) m_detailList.SetCurSel(app->GetProfileIntA(section, "Detail", 1));
    if (m_bandSnap.m_hWnd) m_bandSnap.SetActiveNoEvent(app->GetProfileIntA(section, "BandSnap", 0) != 0);
    const struct {
        CiSwitchLedX& control;
        const char* key;
        int channel;
        int fallback;
    } traces[] = {{m_signalTrace, "SignalTrace", 0, 1},
                  {m_averageTrace, "AverageTrace", 1, 0},
                  {m_minimumTrace, "MinimumTrace", 3, 0},
                  {m_maximumTrace, "MaximumTrace", 2, 0}};
    for (const auto& t : traces) {
        const bool on = app->GetProfileIntA(section, t.key, t.fallback) != 0;
        if (t.control.m_hWnd) t.control.SetActiveNoEvent(on);
        if (PlotWidget* plot = Plot()) plot->SetChannelVisible(t.channel, on);
    }
    const int scheme = app->GetProfileIntA(section, "ColorScheme", 0);
    if (m_colorSchemeList.m_hWnd) m_colorSchemeList.SetCurSel(scheme);
    ApplyColorScheme(scheme);

    // 16. Set up, show, start.
    if (CWnd* hidden = GetDlgItem(IDC_RFA_HIDDEN_LOG)) hidden->ShowWindow(SW_HIDE);
    PrepareSweep();
    ShowSweepSettings();
    OnZoomNormal();
    m_initialised = 255;
    StartSweep();
}

// ---- The sweep ----

void CRFAnalyzerView::PrepareSweep() {
    Radio* radio = TheRadio();
    if (!radio) return;
    // 1-5. The radio's coverage, the filter entry and the sweep's fields.
    m_refused = 0;
    if (!SetUpRecord(0, true)) {
        RefuseSweep(SetUpRefusal(false));
        return;
    }
    scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);

    // 6. The step from the bandwidth, the radio's raster and the Detail. A radio that names no
    // bandwidth gives the analyzer nothing to step by, whatever a file may hold.
    const uint32_t bandwidth = radio->filters.empty() ? 0 : Get32(record, sweep_field::kBandwidth);
    uint32_t step = bandwidth;
    radio->NormalizeStep(start, &step);
    const int detail = m_detailList.m_hWnd ? m_detailList.GetCurSel() : 1;
    step = sweep_math::DetailStep(step, detail);
    if (detail >= 0 && detail <= 3) sweep_field::Write<uint16_t>(record, sweep_field::kSamplesPerPoint, 1);
    radio->NormalizeStep(start, &step);
    Set32(record, sweep_field::kStep, step);

    // 7-8. A step of 0, or more points than the traces hold, is refused like a refused
    // range, each for what it is: nothing divides by it and nothing is allocated for it.
    if (step == 0) {
        RefuseSweep(AnalyzerNoStepReason(m_pRig ? m_pRig->name : std::string("The radio"), bandwidth));
        return;
    }
    if ((stop - start) / step >= sweep_math::kMaxPoints) {
        RefuseSweep(SetUpRefusal(true));
        return;
    }
    m_traces.Reset(sweep_math::PointCount(start, stop, step));
    m_count = m_traces.Count();
    ClearPlot();

    // 9-11. The markers are read off the cursors over the new axis, not the one before it
    // (which would put them outside the range until a cursor moved).
    ResetFrequencyAxis();
    if (m_markers[0] < start || m_markers[1] > stop || m_markers[2] < start || m_markers[3] > stop)
        UpdateMarkersFromCursors();
    SetReadoutDecimals(sweep_math::FrequencyDecimals(stop));
    // 12. Points of an earlier sweep are not this one's.
    if (m_pRig && m_pRig->IsOpen()) {
        scan_event_record stale{};
        while ((m_pRig->SpanGetData(&stale) & 0xFFFF) == 0) {
        }
    }
}

void CRFAnalyzerView::ClearPlot() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    plot->BeginUpdate();
    for (int channel = 0; channel < 4; ++channel) {
        plot->ClearChannel(channel);
        plot->ReserveChannel(channel, int(m_count));
    }
    plot->EndUpdate();
}

void CRFAnalyzerView::RefuseSweep(const std::string& reason) {
    // The record keeps what the operator typed; the traces and the plot are emptied so that
    // no point of the old range is taken for one of the new. The axis shows the refused range
    // as the entries do, and the markers are read off it, not kept from the old range.
    m_refused = 255;
    m_traces.Reset(0);
    m_count = 0;
    ClearPlot();
    ResetFrequencyAxis();
    UpdateMarkersFromCursors();
    ShowSetUpRefusal(reason);
    // A stopped view has nothing to pause (and pausing one that does not hold the radio would
    // say so over the reason).
    if (IsSweeping()) PauseSweep();
}

void CRFAnalyzerView::StartSweep() {
    if (!SendSweep()) return;
    if (m_status.m_hWnd) {
        m_status.SetActive(TRUE);
        m_status.SetLedCaption("Running");
    }
    m_stopped = 0;
    m_pRig->SetVolume(0);
    m_pRig->SetDeviceWindow(this);
}

void CRFAnalyzerView::BeforeSpectrum(scan_vfo_record& record) {
    if (Radio* radio = TheRadio())
        Set8(record, sweep_field::kSquelch,
             BYTE(radio->SquelchRadioToRaw(radio->receiverControls[CONTROL_SQUELCH].minimum)));
}

void CRFAnalyzerView::PauseSweep() {
    if (m_initialised != 255) return;
    if (m_notAnswering) return ShowRefusal(ScopeNotAnsweringReason(m_pRig));
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) return RefuseScopePause(m_pRig);
    m_pRig->DeviceBreak();
    m_stopped = 255;
    ShowPaused();
    m_pRig->SetVolume(Get8(Record(), sweep_field::kVolume));
    auto scratch = std::make_unique<::device>();
    m_pRig->DeviceStatus(scratch.get());
}

void CRFAnalyzerView::ShowPaused() {
    if (!m_status.m_hWnd) return;
    m_status.SetActive(FALSE);
    m_status.SetLedCaption("Paused");
}

void CRFAnalyzerView::ShowNotAnsweringLamp() {
    if (!m_status.m_hWnd) return;
    m_status.SetActive(FALSE);
    m_status.SetLedCaption(kScopeNotAnsweringLamp);
}

int16_t CRFAnalyzerView::OnSweepSample(const scan_event_record& record) {
    if (!m_pRig || m_stopped) return 0;
    const int16_t level = CalibratedLevel(record.signal_sum, record.sample_count);
    ShowReadout(record.frequency, level);
    scan_vfo_record& sweep = Record();
    Set32(sweep, sweep_field::kFrequency, record.frequency);
    Set32(sweep, sweep_field::kResume, record.frequency);
    const uint32_t index = sweep_math::PointIndex(record.frequency, Get32(sweep, sweep_field::kStart),
                                                  Get32(sweep, sweep_field::kStep), m_count);
    PlotWidget* plot = Plot();
    const uint32_t plotted = plot ? uint32_t(plot->PointCount(0)) : index;
    const SweepTraces::Entry entry = m_traces.Enter(index, level, plotted);
    if (!plot) return level;
    plot->BeginUpdate();
    if (entry == SweepTraces::Entry::Appended) {
        m_x = record.frequency / 1e6;
        for (int channel = 0; channel < 4; ++channel)
            plot->AddPoint(channel, m_x, level);
    } else if (entry == SweepTraces::Entry::Updated) {
        for (int channel = 0; channel < 4; ++channel)
            plot->SetPointY(channel, int(index), m_traces.Trace(channel)[index]);
    }
    plot->EndUpdate();
    return level;
}

LRESULT CRFAnalyzerView::OnSweepData(WPARAM wParam, LPARAM lParam) {
    if (!m_pRig || m_stopped || !lParam) return 0;
    scan_vfo_record& sweep = Record();
    const uint32_t start = Get32(sweep, sweep_field::kStart), step = Get32(sweep, sweep_field::kStep);
    Set32(sweep, sweep_field::kFrequency, start);
    Set32(sweep, sweep_field::kResume, start);
    // The driver says in wParam how many levels it posted: never read past them.
    const uint32_t count = std::min<uint32_t>(uint32_t(wParam), m_count);
    const auto* levels = reinterpret_cast<const uint8_t*>(lParam);
    SweepPeak peak;
    if (Radio* radio = TheRadio()) peak.Offer(radio->signalMinimum, start);
    PlotWidget* plot = Plot();
    if (plot) plot->BeginUpdate();
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t hz = start + p * step;
        const int16_t level = CalibratedLevel(levels[p], 1);
        if (level > peak.level) peak.Offer(level, hz);
        const uint32_t plotted = plot ? uint32_t(plot->PointCount(0)) : p;
        const SweepTraces::Entry entry = m_traces.Enter(p, level, plotted);
        if (!plot) continue;
        if (entry == SweepTraces::Entry::Appended) {
            for (int channel = 0; channel < 4; ++channel)
                plot->AddPoint(channel, hz / 1e6, level);
        } else if (entry == SweepTraces::Entry::Updated) {
            for (int channel = 0; channel < 4; ++channel)
                plot->SetPointY(channel, int(p), m_traces.Trace(channel)[p]);
        }
    }
    if (plot) plot->EndUpdate();
    if (m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Peak Level");
    ShowReadout(peak.frequency, peak.level);
    return 0;
}

// ---- Markers, peak and axes ----

void CRFAnalyzerView::UpdateMarkersFromCursors() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const uint32_t start = Get32(Record(), sweep_field::kStart), stop = Get32(Record(), sweep_field::kStop);
    const uint32_t low = std::min(start, stop), span = std::max(start, stop) - low;
    // Reckoned in hertz from the range itself: the axis's span in MHz times a percentage lands
    // a hair below a whole hertz as often as not, and truncated it put the markers, and every
    // range swept between them, a hertz or more off after each shift.
    for (int i = 0; i < 4; ++i)
        m_markers[i] = low + uint32_t(std::llround(plot->CursorPointer(i / 2, i % 2) * span / 100.0));
    ShowMarkers();
}

void CRFAnalyzerView::ShowMarkers() {
    CScanApp* app = CScanApp::GetScanApp();
    if (PlotWidget* plot = Plot()) {
        const char* keys[] = {"MarkerOne", "MarkerTwo", "MarkerThree", "MarkerFour"};
        for (int i = 0; i < 4; ++i)
            app->WriteProfileInt(m_section.c_str(), keys[i], int(plot->CursorPointer(i / 2, i % 2)));
    }
    for (int i = 0; i < 4; ++i)
        if (m_markerReadouts[i].m_hWnd) m_markerReadouts[i].SetValue(m_markers[i] / 1e6);
    for (int pair = 0; pair < 2; ++pair) {
        const uint32_t a = m_markers[pair * 2], b = m_markers[pair * 2 + 1];
        const uint32_t difference = a > b ? a - b : b - a;
        if (!m_differences[pair].m_hWnd) continue;
        m_differences[pair].SetPrecision(sweep_math::FrequencyDecimals(difference));
        m_differences[pair].SetValue(difference / 1e6);
    }
}

void CRFAnalyzerView::SetReadoutDecimals(int decimals) {
    for (CiSevenSegmentAnalogX* readout : {&m_frequencyReadout, &m_cursorFrequency, &m_markerReadouts[0],
                                           &m_markerReadouts[1], &m_markerReadouts[2], &m_markerReadouts[3]})
        if (readout->m_hWnd) readout->SetPrecision(decimals);
}

void CRFAnalyzerView::ResetFrequencyAxis() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const scan_vfo_record& record = Record();
    // A refused range may still have its stop below its start.
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t low = std::min(start, stop), high = std::max(start, stop);
    plot->SetAxis(PlotWidget::FrequencyAxis, low / 1e6, (high - low) / 1e6);
}

void CRFAnalyzerView::OnZoomToFit() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    bool any = false;
    int low = 0, high = 0;
    for (int channel = 0; channel < 4; ++channel) {
        if (!plot->IsChannelVisible(channel)) continue;
        for (int i = 0; i < plot->PointCount(channel); ++i) {
            const int y = int(plot->Point(channel, i).y());
            low = any ? std::min(low, y) : y;
            high = any ? std::max(high, y) : y;
            any = true;
        }
    }
    if (!any) return ShowQuietRefusal(kNothingSwept);
    if (high == low) ++high;
    plot->SetAxis(PlotWidget::LevelAxis, low, high - low);
}
