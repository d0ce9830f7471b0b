#include "scopes/RFAnalyzer.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/doc_template.h"
#include "mfc/wnd_messages.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CRFAnalyzerView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CRFAnalyzerView, CEnhancedFormView)
ON_MESSAGE(WM_SCAN_DEVICE_EVENT, OnSpanData)
ON_MESSAGE(WM_SCAN_DEVICE_DATA, OnSweepData)
ON_MESSAGE(WM_SCAN_FILTER_STATS, OnSpanBlock)
ON_MESSAGE(WM_SWEEP_STATE_QUERY, OnSweepStateQuery)
ON_COMMAND(ID_ANALYZER_START, OnStartCommand)
ON_COMMAND(ID_RACK_PLAY, OnStartCommand)
ON_COMMAND(ID_RESUME_SCANNING, OnStartCommand)
ON_COMMAND(ID_ANALYZER_PAUSE, OnPauseCommand)
ON_COMMAND(ID_RACK_PAUSE, OnPauseCommand)
ON_COMMAND(ID_PAUSE_SCANNING, OnPauseCommand)
ON_COMMAND(ID_ANALYZER_ERASE, OnErase)
ON_COMMAND(ID_ERASE_DISPLAY, OnErase)
ON_COMMAND(ID_SELECT_BAND, OnSelectBand)
ON_COMMAND(ID_SNAP_TO_BAND, OnSnapToBand)
ON_COMMAND(ID_SWEEP_BETWEEN_MARKERS, OnSweepBetweenMarkers)
ON_COMMAND_RANGE(ID_RESET_AVERAGE, ID_RESET_MINIMUM, OnResetTrace)
ON_COMMAND(ID_ZOOM_NORMAL, OnZoomNormal)
ON_COMMAND(ID_ZOOM_TO_FIT, OnZoomToFit)
ON_CBN_SELCHANGE(IDC_RFA_BANDWIDTH, OnBandwidthChanged)
ON_CBN_SELCHANGE(IDC_RFA_MODE, OnModeChanged)
ON_CBN_SELCHANGE(IDC_RFA_ATTENUATOR, OnAttenuatorChanged)
ON_CBN_SELCHANGE(IDC_RFA_OPTION_A, OnOptionAChanged)
ON_CBN_SELCHANGE(IDC_RFA_OPTION_B, OnOptionBChanged)
ON_CBN_SELCHANGE(IDC_RFA_DETAIL, OnDetailChanged)
ON_CBN_SELCHANGE(IDC_RFA_COLOR_SCHEME, OnColorSchemeChanged)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const char* kSectionSuffix = "_RFSpectrumAnalyzer";
constexpr const char* kDocumentKey = "SpectrumAnalyzerFile";
// The "Device Open" failure names this source and line, as the program's traces do.
constexpr const char* kSourceName = "RFAnalyzer";
constexpr int kDeviceOpenLine = 1154;
constexpr uint32_t kAroundSpanHz = 100000;
constexpr uint32_t kAroundStepHz = 20000;
constexpr uint32_t kDefaultSpanHz = 100000;
constexpr uint32_t kDefaultStepHz = 10000;

uint32_t Get32(const scan_vfo_record& record, std::size_t offset) {
    return sweep_field::Read<uint32_t>(record, offset);
}
void Set32(scan_vfo_record& record, std::size_t offset, uint32_t value) {
    sweep_field::Write<uint32_t>(record, offset, value);
}
BYTE Get8(const scan_vfo_record& record, std::size_t offset) {
    return sweep_field::Read<BYTE>(record, offset);
}
void Set8(scan_vfo_record& record, std::size_t offset, BYTE value) {
    sweep_field::Write<BYTE>(record, offset, value);
}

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

} // namespace

CRFAnalyzerView::CRFAnalyzerView() : CEnhancedFormView(IDD_RF_ANALYZER) {}
CRFAnalyzerView::~CRFAnalyzerView() = default;

scan_vfo_record& CRFAnalyzerView::Record() {
    static scan_vfo_record none{};
    return m_pRange ? m_pRange->parm : none;
}

Radio* CRFAnalyzerView::TheRadio() const {
    if (m_pDocument && m_pDocument->GetRadio()) return m_pDocument->GetRadio();
    return m_pRig ? m_pRig->radio : nullptr;
}

BOOL CRFAnalyzerView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                             UINT id, CCreateContext* context) {
    if (!context) return FALSE;
    m_pRig = FindScopeRig(context);
    if (!m_pRig || !ScopeRigSweeps(m_pRig)) return FALSE;
    return CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context);
}

void CRFAnalyzerView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_RFA_PLOT, m_plot);
    bind(IDC_RFA_VOLUME, m_volume);
    bind(IDC_RFA_SQUELCH, m_squelch);
    bind(IDC_RFA_GAIN, m_gain);
    bind(IDC_RFA_START, m_start);
    bind(IDC_RFA_STOP, m_stop);
    bind(IDC_RFA_BANDWIDTH, m_bandwidthList);
    bind(IDC_RFA_MODE, m_modeList);
    bind(IDC_RFA_ATTENUATOR, m_attenuatorList);
    bind(IDC_RFA_OPTION_A, m_optionAList);
    bind(IDC_RFA_OPTION_B, m_optionBList);
    bind(IDC_RFA_DETAIL, m_detailList);
    bind(IDC_RFA_COLOR_SCHEME, m_colorSchemeList);
    bind(IDC_RFA_PAN_ZOOM, m_panZoom);
    bind(IDC_RFA_SIGNAL_TRACE, m_signalTrace);
    bind(IDC_RFA_AVERAGE_TRACE, m_averageTrace);
    bind(IDC_RFA_MINIMUM_TRACE, m_minimumTrace);
    bind(IDC_RFA_MAXIMUM_TRACE, m_maximumTrace);
    bind(IDC_RFA_MARKERS, m_markersSwitch);
    bind(IDC_RFA_BAND_SNAP, m_bandSnap);
    bind(IDC_RFA_STATUS, m_status);
    bind(IDC_RFA_PEAK_PANEL, m_peakPanel);
    bind(IDC_RFA_PEAK_FREQUENCY, m_peakFrequency);
    bind(IDC_RFA_PEAK_LEVEL, m_peakLevel);
    bind(IDC_RFA_POINTER_FREQUENCY, m_pointerFrequency);
    bind(IDC_RFA_POINTER_LEVEL, m_pointerLevel);
    const UINT markerIds[] = {IDC_RFA_MARKER_ONE, IDC_RFA_MARKER_TWO, IDC_RFA_MARKER_THREE,
                              IDC_RFA_MARKER_FOUR};
    for (int i = 0; i < 4; ++i)
        bind(markerIds[i], m_markerReadouts[i]);
    bind(IDC_RFA_DIFFERENCE_ONE_TWO, m_differences[0]);
    bind(IDC_RFA_DIFFERENCE_THREE_FOUR, m_differences[1]);
    bind(IDC_RFA_RIG_TITLE, m_rigTitle);
}

void CRFAnalyzerView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOWNORMAL);
    m_pDocument = dynamic_cast<CSweepDoc*>(GetDocument());
    if (!m_pDocument || !m_pRig || !m_pRig->radio) return;

    // 2. The range and the radio it is swept with.
    if (!m_pDocument->GetRange()) m_pDocument->SetRoot(new Range);
    m_pRange = m_pDocument->GetRange();
    if (m_pRange->m_radioType == 0) {
        m_pRange->m_radioType = m_pRig->radio->type;
        m_pDocument->SetModifiedFlag();
    }
    m_pDocument->SetRadio(Radio::CreateRadio(m_pRig->radio->type));
    Radio* radio = TheRadio();

    // 3. A new document is named after the rig.
    if (m_pDocument->GetPathName().IsEmpty()) {
        CString extension;
        if (CDocTemplate* docTemplate = m_pDocument->GetDocTemplate())
            docTemplate->GetDocString(extension, CDocTemplate::filterExt);
        m_pDocument->SetPathName(app->MakeDocPath(m_pRig->FileStem() + extension.c_str()).c_str(), FALSE);
    }

    // 4-6. Title, plot, section, level bounds.
    std::unique_ptr<std::string> title(m_pRig->GetTitle());
    if (m_rigTitle.m_hWnd) m_rigTitle.SetWindowText(title->c_str());
    if (CWnd* hidden = GetDlgItem(IDC_RFA_HIDDEN)) hidden->ShowWindow(SW_HIDE);
    m_section = m_pRig->name + kSectionSuffix;
    m_levelLow = LevelBound(radio->signalMinimum, false);
    m_levelHigh = LevelBound(radio->signalMaximum, true);
    if (PlotWidget* plot = Plot()) {
        while (plot->ChannelCount() < 4)
            plot->AddChannel();
        plot->SetChannelName(0, "Signal");
        plot->SetChannelName(1, "Average");
        plot->SetChannelName(2, "Maximum");
        plot->SetChannelName(3, "Minimum");
        m_plot.SetTitle(("RF Spectrum Analyzer - " + m_pRig->name).c_str());
    }
    m_pDocument->SetTitle(("RF Spectrum Analyzer - " + m_pRig->name +
                           (m_pRig->calibrated == 255 ? " [Calibrated]" : " [Uncalibrated]"))
                              .c_str());

    // 7. The frame takes the rig.
    m_pRig->AttachWindow(int(IDR_SPECTRUM_ANALYZER), GetParentFrame());

    // 8-9. Opened from a radio window: around its frequency, and not as the rig's file.
    scan_vfo_record& record = Record();
    const uint32_t request = m_pRig->templateId;
    if (request == ID_SPECTRUM_AROUND || request == ID_SPECTRUM_BAND) {
        auto status = std::make_unique<::device>();
        m_pRig->DeviceStatus(status.get());
        std::memcpy(&record, &status->current_vfo, sizeof record);
        const uint32_t hz = record.frequency;
        if (request == ID_SPECTRUM_AROUND) {
            Set32(record, sweep_field::kStart, hz - kAroundSpanHz);
            Set32(record, sweep_field::kStop, hz + kAroundSpanHz);
            Set32(record, sweep_field::kStep, kAroundStepHz);
        } else {
            band found{};
            if (CBandSelect().LocateBand(record, found) && found.name >= 1) {
                Set32(record, sweep_field::kStart, found.lower);
                Set32(record, sweep_field::kStop, uint32_t(BuiltInBandPlan()[found.name - 1].upper));
                Set32(record, sweep_field::kStep, found.step);
            }
        }
        m_aroundRadio = 255;
    } else {
        app->WriteProfileStringA(m_pRig->profileSection.c_str(), kDocumentKey,
                                 m_pDocument->GetPathName().c_str());
    }

    // 10. A range that cannot be swept takes the radio's defaults.
    if (Get32(record, sweep_field::kStart) >= Get32(record, sweep_field::kStop) ||
        Get32(record, sweep_field::kStart) == 0 || Get32(record, sweep_field::kStep) == 0) {
        radio->ChannelDefault(m_pRange);
        Set32(record, sweep_field::kStart, radio->coverageLow);
        Set32(record, sweep_field::kStop, radio->coverageLow + kDefaultSpanHz);
        Set32(record, sweep_field::kStep, kDefaultStepHz);
        m_pDocument->SetModifiedFlag();
    }
    // 11.
    sweep_field::Write<uint16_t>(record, sweep_field::kFlags,
                                 sweep_field::Read<uint16_t>(record, sweep_field::kFlags) |
                                     sweep_field::kOpenedFlags);

    // 12-14. Lists, knobs, entries.
    FillLists();
    const struct {
        CiKnobX& knob;
        UINT caption;
        DWORD control;
        int index;
    } knobs[] = {{m_squelch, IDC_RFA_SQUELCH_CAPTION, RADIO_CONTROL_SQUELCH, CONTROL_SQUELCH},
                 {m_volume, IDC_RFA_VOLUME_CAPTION, RADIO_CONTROL_VOLUME, CONTROL_VOLUME},
                 {m_gain, IDC_RFA_GAIN_CAPTION, RADIO_CONTROL_GAIN, CONTROL_GAIN}};
    for (const auto& k : knobs) {
        if (!k.knob.m_hWnd) continue;
        if (radio->controls & k.control) {
            k.knob.SetPositionMin(radio->receiverControls[k.index].minimum);
            k.knob.SetPositionMax(radio->receiverControls[k.index].maximum);
        } else {
            k.knob.DestroyWindow();
            if (CWnd* caption = GetDlgItem(int(k.caption))) caption->DestroyWindow();
        }
    }

    // The Detail items divide the bandwidth into steps; the schemes are dark and light.
    if (m_detailList.m_hWnd && m_detailList.GetCount() == 0)
        for (const char* item : {"Bandwidth", "1/2 Bandwidth", "1/4 Bandwidth", "1/8 Bandwidth"})
            m_detailList.AddString(item);
    if (m_colorSchemeList.m_hWnd && m_colorSchemeList.GetCount() == 0)
        for (const char* item : {"Dark", "Light"})
            m_colorSchemeList.AddString(item);

    if (m_peakLevel.m_hWnd) m_peakLevel.SetPrecision(0);
    if (m_pointerLevel.m_hWnd) m_pointerLevel.SetPrecision(1);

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

void CRFAnalyzerView::FillLists() {
    Radio* radio = TheRadio();
    if (!radio) return;
    if (m_bandwidthList.m_hWnd) {
        m_bandwidthList.ResetContent();
        for (std::size_t i = 0; i < radio->filters.size(); ++i) {
            const int item =
                m_bandwidthList.AddString(format_bandwidth(radio->filters[i].bandwidthHz).c_str());
            m_bandwidthList.SetItemData(item, i);
        }
    }
    const struct {
        CComboBox& list;
        const std::string& items;
        UINT caption;
    } lists[] = {{m_attenuatorList, radio->attenuators, IDC_RFA_ATTENUATOR_CAPTION},
                 {m_optionBList, radio->optionB, IDC_RFA_OPTION_B_CAPTION},
                 {m_optionAList, radio->optionA, IDC_RFA_OPTION_A_CAPTION},
                 {m_modeList, radio->modeNames, IDC_RFA_MODE_CAPTION}};
    for (const auto& l : lists) {
        if (!l.list.m_hWnd) continue;
        l.list.ResetContent();
        const int count = SubStringCount(l.items);
        for (int i = 0; i < count; ++i) {
            const int item = l.list.AddString(SubString(l.items, i).c_str());
            l.list.SetItemData(item, i);
        }
        const bool shown = count > 0;
        l.list.ShowWindow(shown ? SW_SHOW : SW_HIDE);
        if (CWnd* caption = GetDlgItem(int(l.caption))) caption->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

// ---- The sweep ----

void CRFAnalyzerView::PrepareSweep() {
    Radio* radio = TheRadio();
    if (!radio) return;
    scan_vfo_record& record = Record();
    // 1. The radio's coverage.
    uint32_t start = Get32(record, sweep_field::kStart);
    uint32_t stop = Get32(record, sweep_field::kStop);
    m_refused = 0;
    if (radio->NormalizeFreq(start) || radio->NormalizeFreq(stop)) {
        RefuseSweep();
        return;
    }
    // 2.
    if (stop <= start) std::swap(start, stop);
    Set32(record, sweep_field::kStart, start);
    Set32(record, sweep_field::kStop, stop);

    // 3-4. The record's filter entry: modulation, code and bandwidth alike; else code and
    // bandwidth (taking the entry's modulation); else the middle entry.
    if (!radio->filters.empty()) {
        const IFFilter* entry = nullptr;
        const DWORD bandwidth = Get32(record, sweep_field::kBandwidth);
        const BYTE code = Get8(record, sweep_field::kFilter);
        const BYTE modulation = Get8(record, sweep_field::kModulation);
        if (bandwidth != 0) {
            for (const IFFilter& f : radio->filters)
                if (!entry && f.modulation == modulation && f.filterCode == code &&
                    f.bandwidthHz == bandwidth)
                    entry = &f;
            for (const IFFilter& f : radio->filters)
                if (!entry && f.filterCode == code && f.bandwidthHz == bandwidth) entry = &f;
        }
        if (!entry) entry = &radio->filters[radio->filters.size() / 2];
        Set8(record, sweep_field::kFilter, entry->filterCode);
        Set32(record, sweep_field::kBandwidth, entry->bandwidthHz);
        if (entry->modulation != kAnyModulation) Set8(record, sweep_field::kModulation, entry->modulation);
    }

    // 5.
    Set32(record, sweep_field::kFrequency, start);
    Set32(record, sweep_field::kResume, start);
    Set8(record, sweep_field::kSweepMarker, 255);
    Set8(record, sweep_field::kRepeat, 255);
    Set8(record, sweep_field::kSweepKind, 0);
    Set8(record, sweep_field::kSquelchSum, 0);
    m_savedMode = Get8(record, sweep_field::kModulation);
    sweep_field::Write<uint16_t>(record, sweep_field::kLockUp, radio->sweepLockUp);
    sweep_field::Write<uint16_t>(record, sweep_field::kHang, radio->sweepHang);

    // 6. The step from the bandwidth, the radio's raster and the Detail.
    uint32_t step = Get32(record, sweep_field::kBandwidth);
    radio->NormalizeStep(start, &step);
    const int detail = m_detailList.m_hWnd ? m_detailList.GetCurSel() : 1;
    step = sweep_math::DetailStep(step, detail);
    if (detail >= 0 && detail <= 3) sweep_field::Write<uint16_t>(record, sweep_field::kSamplesPerPoint, 1);
    radio->NormalizeStep(start, &step);
    Set32(record, sweep_field::kStep, step);

    // 7-8. A step of 0, or more points than the traces hold, is refused like a refused
    // range: nothing divides by it and nothing is allocated for it.
    if (step == 0 || (stop - start) / step >= sweep_math::kMaxPoints) {
        RefuseSweep();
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

void CRFAnalyzerView::RefuseSweep() {
    // The record keeps what the operator typed; the traces and the plot are emptied so that
    // no point of the old range is taken for one of the new.
    m_refused = 255;
    m_traces.Reset(0);
    m_count = 0;
    ClearPlot();
    MessageBeep(MB_ICONINFORMATION);
    PauseSweep();
}

void CRFAnalyzerView::StartSweep() {
    // A range the set-up refused is not handed to the radio.
    if (m_initialised != 255 || m_stopped == 0 || !m_pRig || m_refused) return;
    CFrameWnd* frame = GetParentFrame();
    if (m_pRig->AttachWindow(int(IDR_SPECTRUM_ANALYZER), frame) != 0) return;
    scan_vfo_record& record = Record();
    Set8(record, sweep_field::kModulation, m_savedMode);
    if (!m_pRig->IsOpen()) {
        const uint32_t status = m_pRig->OpenDevice(this);
        if (status & 0x8000) {
            CScanApp::GetScanApp()->ErrorMessage("Radio", "Device Open", kSourceName, kDeviceOpenLine,
                                                 int(status), MB_ICONERROR);
            m_pRig->DetachWindow(frame, 255);
            return;
        }
    }
    if (m_pRig->RefreshActive()) {
        FillLists();
        ShowSweepSettings();
    }
    if (Radio* radio = TheRadio())
        Set8(record, sweep_field::kSquelch,
             BYTE(radio->SquelchRadioToRaw(radio->receiverControls[CONTROL_SQUELCH].minimum)));
    m_spanBlock.clear();
    Set8(record, sweep_field::kSweepMarker, 255);
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t resume = Get32(record, sweep_field::kResume);
    Set32(record, sweep_field::kFrequency, resume < start || resume >= stop ? start : resume);
    // The engine sweeps silently; the range keeps the operator's volume.
    const BYTE volume = Get8(record, sweep_field::kVolume);
    Set8(record, sweep_field::kVolume, 0);
    m_pRig->Spectrum(&record);
    Set8(record, sweep_field::kVolume, volume);
    if (m_status.m_hWnd) {
        m_status.SetActive(TRUE);
        m_status.SetLedCaption("Running");
    }
    m_stopped = 0;
    m_pRig->SetVolume(0);
    m_pRig->SetDeviceWindow(this);
}

void CRFAnalyzerView::PauseSweep() {
    if (m_initialised != 255) return;
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_pRig->DeviceBreak();
    m_stopped = 255;
    if (m_status.m_hWnd) {
        m_status.SetActive(FALSE);
        m_status.SetLedCaption("Paused");
    }
    m_pRig->SetVolume(Get8(Record(), sweep_field::kVolume));
    auto scratch = std::make_unique<::device>();
    m_pRig->DeviceStatus(scratch.get());
}

int16_t CRFAnalyzerView::CalibratedLevel(uint32_t sum, uint32_t count) {
    if (!m_pRig) return 0;
    const uint32_t raw = count ? sum / count : sum;
    return m_pRig->CalibratedSignal(BYTE(std::min<uint32_t>(raw, 255)), 1);
}

LRESULT CRFAnalyzerView::OnSpanData(WPARAM, LPARAM) {
    if (!m_pRig) return 0;
    scan_event_record record{};
    while ((m_pRig->SpanGetData(&record) & 0xFFFF) == 0)
        OnSweepSample(record);
    return 0;
}

void CRFAnalyzerView::OnSweepSample(const scan_event_record& record) {
    if (!m_pRig || m_stopped) return;
    const int16_t level = CalibratedLevel(record.signal_sum, record.sample_count);
    ShowPeak(record.frequency, level);
    scan_vfo_record& sweep = Record();
    Set32(sweep, sweep_field::kFrequency, record.frequency);
    Set32(sweep, sweep_field::kResume, record.frequency);
    const uint32_t index = sweep_math::PointIndex(record.frequency, Get32(sweep, sweep_field::kStart),
                                                  Get32(sweep, sweep_field::kStep), m_count);
    PlotWidget* plot = Plot();
    const uint32_t plotted = plot ? uint32_t(plot->PointCount(0)) : index;
    const SweepTraces::Entry entry = m_traces.Enter(index, level, plotted);
    if (!plot) return;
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
    if (m_peakPanel.m_hWnd) m_peakPanel.SetWindowText("Peak Level");
    ShowPeak(peak.frequency, peak.level);
    return 0;
}

LRESULT CRFAnalyzerView::OnSpanBlock(WPARAM, LPARAM) {
    if (m_blockGuard) return 0;
    m_blockGuard = 255;
    struct Clear {
        BYTE& guard;
        ~Clear() { guard = 0; }
    } clear{m_blockGuard};
    if (!m_pRig) return 0;
    if (m_spanBlock.empty()) {
        const uint32_t size = m_pRig->SpanGetBlockSize(0);
        if (size < span_field::kHeader) return 0;
        m_spanBlock.assign(size, 0);
        const uint32_t length = size;
        std::memcpy(m_spanBlock.data() + span_field::kLength, &length, 4);
        if (m_peakPanel.m_hWnd) m_peakPanel.SetWindowText("Peak Level");
    }
    const uint32_t status = m_pRig->SpanGetBlock(reinterpret_cast<span_block*>(m_spanBlock.data()), 0);
    if (status & 0x8000) return 0;
    const uint32_t levelsAt = uint32_t(span_field::kHeader);
    std::memcpy(m_spanBlock.data() + span_field::kLevels, &levelsAt, 4);
    SpanBlockView block;
    if (!ReadSpanBlock(m_spanBlock.data(), m_spanBlock.size(), block) || block.points == 0) return 0;
    SweepPeak peak;
    peak.Offer(block.levels[0], block.start);
    uint64_t time = block.time;
    for (uint32_t i = 0; i < block.points; ++i) {
        scan_event_record point{};
        point.time_stamp = time;
        point.frequency = block.start + i * block.step;
        point.signal_sum = block.levels[i];
        point.sample_count = 1;
        point.signal_min = point.signal_max = block.levels[i];
        peak.Offer(block.levels[i], point.frequency);
        OnSweepSample(point);
        time += block.duration / block.points;
    }
    const Radio* radio = TheRadio();
    ShowPeak(peak.frequency, peak.level + (radio ? radio->signalMinimum : 0));
    return 0;
}

LRESULT CRFAnalyzerView::OnSweepStateQuery(WPARAM wParam, LPARAM lParam) {
    return m_stopped ? LRESULT(wParam) : lParam;
}

void CRFAnalyzerView::OnStartCommand() {
    StartSweep();
}

void CRFAnalyzerView::OnPauseCommand() {
    PauseSweep();
}

void CRFAnalyzerView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CEnhancedFormView::OnActivateView(activate, activateView, deactiveView);
    if (!activate || !m_pRig) return;
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(GetParentFrame());
    if (frame && frame->m_resume && m_pRig->engineMode != 4) StartSweep();
}

// ---- Markers, peak and axes ----

void CRFAnalyzerView::UpdateMarkersFromCursors() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const uint32_t start = Get32(Record(), sweep_field::kStart);
    const double spanMHz = plot->AxisSpan(PlotWidget::FrequencyAxis);
    for (int i = 0; i < 4; ++i)
        m_markers[i] = uint32_t(int64_t(plot->CursorPointer(i / 2, i % 2) * spanMHz * 10000.0)) + start;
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

void CRFAnalyzerView::ShowPeak(uint32_t hz, int level) {
    if (m_peakFrequency.m_hWnd) m_peakFrequency.SetValue(hz / 1e6);
    if (m_peakLevel.m_hWnd) m_peakLevel.SetValue(level);
}

void CRFAnalyzerView::SetReadoutDecimals(int decimals) {
    for (CiSevenSegmentAnalogX* readout : {&m_peakFrequency, &m_pointerFrequency, &m_markerReadouts[0],
                                           &m_markerReadouts[1], &m_markerReadouts[2], &m_markerReadouts[3]})
        if (readout->m_hWnd) readout->SetPrecision(decimals);
}

void CRFAnalyzerView::ResetFrequencyAxis() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    plot->SetAxis(PlotWidget::FrequencyAxis, start / 1e6, (stop - start) / 1e6);
}

void CRFAnalyzerView::ResetLevelAxis() {
    if (PlotWidget* plot = Plot()) plot->SetAxis(PlotWidget::LevelAxis, m_levelLow, m_levelHigh - m_levelLow);
}

void CRFAnalyzerView::OnZoomNormal() {
    ResetFrequencyAxis();
    ResetLevelAxis();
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
    if (!any) return;
    if (high == low) ++high;
    plot->SetAxis(PlotWidget::LevelAxis, low, high - low);
}

void CRFAnalyzerView::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    if (!GetParentFrame() || !m_plot.m_hWnd || cx <= 0 || cy <= 0) return;
    CRect area;
    m_plot.GetWindowRect(&area);
    ScreenToClient(&area);
    if (cx > area.left + 20 && cy > area.top + 20)
        m_plot.MoveWindow(area.left, area.top, cx - area.left, cy - area.top);
}

void CRFAnalyzerView::OnDestroy() {
    if (m_pRig) {
        if (!m_aroundRadio && m_pDocument)
            CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), kDocumentKey,
                                                        m_pDocument->GetPathName().c_str());
        Rig* rig = m_pRig;
        m_pRig = nullptr;
        rig->DetachWindow(GetParentFrame(), 1);
    }
    CEnhancedFormView::OnDestroy();
}
