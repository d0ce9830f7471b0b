#include "scopes/RFBandScope.h"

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
#include "win/clock.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNCREATE(CRFBandScopeView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CRFBandScopeView, CEnhancedFormView)
ON_MESSAGE(WM_SCAN_DEVICE_EVENT, OnSpanData)
ON_MESSAGE(WM_SCAN_DEVICE_DATA, OnSweepBytes)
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
ON_COMMAND(ID_ZOOM_NORMAL, OnZoomNormal)
ON_COMMAND(ID_RESET_MAXIMUM, OnResetMaximum)
ON_COMMAND(ID_RESET_MINIMUM, OnResetMinimum)
ON_COMMAND(ID_BAND_SCOPE_IGNORED, OnIgnored)
ON_COMMAND(ID_BAND_SCOPE_LOCK_OUT, OnLockOut)
ON_COMMAND(ID_BAND_SCOPE_CLEAR_LOCK_OUTS, OnClearLockOuts)
ON_CBN_SELCHANGE(IDC_RFA_BANDWIDTH, OnBandwidthChanged)
ON_CBN_SELCHANGE(IDC_RFA_ATTENUATOR, OnAttenuatorChanged)
ON_CBN_SELCHANGE(IDC_RFA_OPTION_A, OnOptionAChanged)
ON_CBN_SELCHANGE(IDC_RFA_OPTION_B, OnOptionBChanged)
ON_CBN_SELCHANGE(IDC_RFA_MODE, OnModeChanged)
ON_CBN_SELCHANGE(IDC_RFA_COLOR_SCHEME, OnColorSchemeChanged)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CRFBandScopeView, CEnhancedFormView)
ON_EVENT(CRFBandScopeView, IDC_RFA_START, analog_output::kEventValueChange, OnStartChanged, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_STOP, analog_output::kEventValueChange, OnStopChanged, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_STEP, analog_output::kEventValueChange, OnStepChanged, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_DISPLAY_MODE, switch_led::kEventClick, OnDisplayModeClicked, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_FAST_MODE, switch_led::kEventClick, OnFastModeClicked, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1, OnPanDown, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 1, OnZoomIn, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 2, OnPanUp, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 3, OnZoomOut, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PLOT, plot::kEventMouseMove, OnPlotMouseMove, VTS_I4 VTS_I4)
ON_EVENT(CRFBandScopeView, IDC_RFA_PLOT, plot::kEventClickData, OnPlotClick, VTS_I4 VTS_I4)
ON_EVENT(CRFBandScopeView, IDC_RFB_THRESHOLD, slider::kEventPositionChange, OnThresholdChanged, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

constexpr const char* kSectionSuffix = "_RFBandScope";
constexpr const char* kDocumentKey = "BandScopeFile";
constexpr const char* kSourceName = "RFBandScope";
constexpr int kDeviceOpenLine = 1069;
constexpr uint32_t kAroundSpanHz = 100000;
constexpr uint32_t kAroundStepHz = 20000;
constexpr uint32_t kDefaultSpanHz = 100000;
constexpr uint32_t kDefaultStepHz = 10000;
constexpr uint32_t kZeroStepHz = 5000;
constexpr UINT_PTR kAlertTimer = 1;
constexpr UINT kAlertPeriodMs = 333;
constexpr uint16_t kFastModeFlag = 0x0008;
constexpr uint16_t kFastPointFlag = 0x0008;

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

// Annotations on the plot.
enum { kThresholdLine, kTunedMarker, kBandwidthCaption, kStepCaption };

} // namespace

CRFBandScopeView::CRFBandScopeView() : CEnhancedFormView(IDD_RF_BAND_SCOPE) {}

CRFBandScopeView::~CRFBandScopeView() = default;

scan_vfo_record& CRFBandScopeView::Record() {
    static scan_vfo_record none{};
    return m_pRange ? m_pRange->parm : none;
}

Radio* CRFBandScopeView::TheRadio() const {
    if (m_pDocument && m_pDocument->GetRadio()) return m_pDocument->GetRadio();
    return m_pRig ? m_pRig->radio : nullptr;
}

BOOL CRFBandScopeView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id, CCreateContext* context) {
    if (!context) return FALSE;
    m_pRig = FindScopeRig(context);
    if (!m_pRig || !ScopeRigSweeps(m_pRig)) return FALSE;
    return CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context);
}

void CRFBandScopeView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_RFA_PLOT, m_plot);
    bind(IDC_RFA_RIG_TITLE, m_rigTitle);
    bind(IDC_RFA_PEAK_PANEL, m_readoutPanel);
    bind(IDC_RFA_PEAK_LEVEL, m_levelReadout);
    bind(IDC_RFA_PEAK_FREQUENCY, m_frequencyReadout);
    bind(IDC_RFA_POINTER_FREQUENCY, m_cursorFrequency);
    bind(IDC_RFA_POINTER_LEVEL, m_cursorLevel);
    bind(IDC_RFA_START, m_start);
    bind(IDC_RFA_STOP, m_stop);
    bind(IDC_RFB_STEP, m_step);
    bind(IDC_RFA_BANDWIDTH, m_bandwidthList);
    bind(IDC_RFA_ATTENUATOR, m_attenuatorList);
    bind(IDC_RFA_OPTION_A, m_optionAList);
    bind(IDC_RFA_OPTION_B, m_optionBList);
    bind(IDC_RFA_MODE, m_modeList);
    bind(IDC_RFA_COLOR_SCHEME, m_colorSchemeList);
    bind(IDC_RFA_SQUELCH, m_squelch);
    bind(IDC_RFA_VOLUME, m_volume);
    bind(IDC_RFA_GAIN, m_gain);
    bind(IDC_RFB_DISPLAY_MODE, m_displayMode);
    bind(IDC_RFB_FAST_MODE, m_fastMode);
    bind(IDC_RFA_STATUS, m_status);
    bind(IDC_RFA_PAN_ZOOM, m_panZoom);
    bind(IDC_RFB_THRESHOLD, m_threshold);
    bind(IDC_RFB_THRESHOLD_VALUE, m_thresholdValue);
}

void CRFBandScopeView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOWNORMAL);
    m_pDocument = dynamic_cast<CSweepDoc*>(GetDocument());
    if (!m_pDocument || !m_pRig || !m_pRig->radio) return;

    if (!m_pDocument->GetRange()) m_pDocument->SetRoot(new Range);
    m_pRange = m_pDocument->GetRange();
    if (m_pRange->m_radioType == 0) {
        m_pRange->m_radioType = m_pRig->radio->type;
        m_pDocument->SetModifiedFlag();
    }
    m_pDocument->SetRadio(Radio::CreateRadio(m_pRig->radio->type));
    Radio* radio = TheRadio();

    if (m_pDocument->GetPathName().IsEmpty()) {
        CString extension;
        if (CDocTemplate* docTemplate = m_pDocument->GetDocTemplate())
            docTemplate->GetDocString(extension, CDocTemplate::filterExt);
        m_pDocument->SetPathName(app->MakeDocPath(m_pRig->FileStem() + extension.c_str()).c_str(), FALSE);
    }

    m_section = m_pRig->name + kSectionSuffix;
    std::unique_ptr<std::string> title(m_pRig->GetTitle());
    if (m_rigTitle.m_hWnd) m_rigTitle.SetWindowText(title->c_str());
    m_levelMin = int16_t(radio->signalMinimum);
    m_levelMax = int16_t(radio->signalMaximum);
    m_pDocument->SetTitle(("RF Band Scope - " + m_pRig->name +
                           (m_pRig->calibrated == 255 ? " [Calibrated]" : " [Uncalibrated]"))
                              .c_str());

    // The five traces stand as bars on one base below the floor; the annotations are the
    // threshold line, the tuned frequency and the two captions.
    if (PlotWidget* plot = Plot()) {
        while (plot->ChannelCount() < 5)
            plot->AddChannel();
        const char* names[] = {"Max", "Locked Out Max", "Min", "Current", "Locked Out"};
        for (int channel = 0; channel < 5; ++channel)
            plot->SetChannelName(channel, names[channel]);
        while (plot->AnnotationCount() < 4) {
            switch (plot->AnnotationCount()) {
            case kThresholdLine:
                plot->AddAnnotationLine(0, 50, 100, 50, 0x00FFFF);
                break;
            case kTunedMarker:
                plot->AddAnnotationLine(50, 0, 50, 100, 0xFFFF00);
                break;
            case kBandwidthCaption:
                plot->AddAnnotationText(2, 96, "", Qt::AlignLeft, 0x00FFFF);
                break;
            default:
                plot->AddAnnotationText(98, 96, "", Qt::AlignRight, 0x00FFFF);
                break;
            }
        }
        plot->SetAnnotationVisible(kThresholdLine, false);
        plot->SetAnnotationVisible(kTunedMarker, false);
    }

    m_pRig->AttachWindow(int(IDR_BAND_SCOPE), GetParentFrame());

    // Opened from a radio window: around its frequency or over its band, and not as the
    // rig's file.
    scan_vfo_record& record = Record();
    const uint32_t request = m_pRig->templateId;
    if (request == ID_BAND_SCOPE_AROUND || request == ID_BAND_SCOPE_BAND) {
        auto status = std::make_unique<::device>();
        m_pRig->DeviceStatus(status.get());
        std::memcpy(&record, &status->current_vfo, sizeof record);
        const uint32_t hz = record.frequency;
        if (request == ID_BAND_SCOPE_AROUND) {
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
        m_fromRadio = 255;
    } else {
        app->WriteProfileStringA(m_pRig->profileSection.c_str(), kDocumentKey,
                                 m_pDocument->GetPathName().c_str());
    }

    if (Get32(record, sweep_field::kStart) >= Get32(record, sweep_field::kStop) ||
        Get32(record, sweep_field::kStart) == 0 || Get32(record, sweep_field::kStep) == 0) {
        radio->ChannelDefault(m_pRange);
        Set32(record, sweep_field::kStart, radio->coverageLow);
        Set32(record, sweep_field::kStop, radio->coverageLow + kDefaultSpanHz);
        Set32(record, sweep_field::kStep, kDefaultStepHz);
        m_pDocument->SetModifiedFlag();
    }
    sweep_field::Write<uint16_t>(record, sweep_field::kFlags,
                                 sweep_field::Read<uint16_t>(record, sweep_field::kFlags) |
                                     sweep_field::kOpenedFlags);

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
    if (m_colorSchemeList.m_hWnd && m_colorSchemeList.GetCount() == 0)
        for (const char* item : {"Dark", "Light"})
            m_colorSchemeList.AddString(item);
    if (m_levelReadout.m_hWnd) m_levelReadout.SetPrecision(0);
    if (m_cursorLevel.m_hWnd) m_cursorLevel.SetPrecision(1);

    const char* section = m_section.c_str();
    if (m_fastMode.m_hWnd) m_fastMode.SetActiveNoEvent(app->GetProfileIntA(section, "FastMode", 0) != 0);
    if (m_displayMode.m_hWnd)
        m_displayMode.SetActiveNoEvent((app->GetProfileIntA(section, "DisplayMode", 0) & 1) != 0);
    const int scheme = app->GetProfileIntA(section, "ColorScheme", 0) & 1;
    if (m_colorSchemeList.m_hWnd) m_colorSchemeList.SetCurSel(scheme);
    ApplyColorScheme(scheme);

    // The threshold starts at the maximum level (no alerts); a stored value outside the
    // slider's range falls back to it.
    int threshold = app->GetProfileIntA(section, "GlobalThreshold", m_levelMax);
    if (threshold < m_levelMin || threshold > m_levelMax) threshold = m_levelMax;
    if (m_threshold.m_hWnd) {
        m_threshold.SetPositionMin(m_levelMin);
        m_threshold.SetPositionMax(m_levelMax);
        m_threshold.SetPositionNoEvent(threshold);
    }
    if (m_thresholdValue.m_hWnd) m_thresholdValue.SetPrecision(0);
    ShowThreshold(threshold);
    SetTimer(kAlertTimer, kAlertPeriodMs, nullptr);
    PrepareSweep();
    UpdateControls();
    OnZoomNormal();
    m_initialised = 255;
    StartSweep();
}

void CRFBandScopeView::FillLists() {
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
                 {m_optionAList, radio->optionA, IDC_RFA_OPTION_A_CAPTION},
                 {m_optionBList, radio->optionB, IDC_RFA_OPTION_B_CAPTION},
                 {m_modeList, radio->modeNames, IDC_RFA_MODE_CAPTION}};
    for (const auto& l : lists) {
        if (!l.list.m_hWnd) continue;
        l.list.ResetContent();
        const int count = SubStringCount(l.items);
        for (int i = 0; i < count; ++i) {
            const int item = l.list.AddString(SubString(l.items, i).c_str());
            l.list.SetItemData(item, i);
        }
        if (count == 0) {
            l.list.ShowWindow(SW_HIDE);
            if (CWnd* caption = GetDlgItem(int(l.caption))) caption->DestroyWindow();
        }
    }
}

// ---- The sweep ----

void CRFBandScopeView::PrepareSweep() {
    Radio* radio = TheRadio();
    if (!radio) return;
    scan_vfo_record& record = Record();
    uint32_t start = Get32(record, sweep_field::kStart);
    uint32_t stop = Get32(record, sweep_field::kStop);
    m_refused = 0;
    {
        uint32_t checkStart = start, checkStop = stop;
        if (radio->NormalizeFreq(checkStart) || radio->NormalizeFreq(checkStop)) {
            m_refused = 255;
            MessageBeep(MB_ICONINFORMATION);
            PauseSweep();
            return;
        }
    }
    if (start >= stop) std::swap(start, stop);
    Set32(record, sweep_field::kStart, start);
    Set32(record, sweep_field::kStop, stop);

    // The record's filter entry: modulation, code and bandwidth alike; else code and
    // bandwidth; else the middle entry.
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

    Set32(record, sweep_field::kFrequency, start);
    Set32(record, sweep_field::kResume, start);
    Set8(record, sweep_field::kRepeat, 255);
    Set8(record, sweep_field::kSweepMarker, 255);
    Set8(record, sweep_field::kSweepKind, 255);
    Set8(record, sweep_field::kSquelchSum, 0);
    sweep_field::Write<uint16_t>(record, sweep_field::kSamplesPerPoint, 1);
    sweep_field::Write<uint16_t>(record, sweep_field::kLockUp, radio->sweepLockUp);
    sweep_field::Write<uint16_t>(record, sweep_field::kHang, radio->sweepHang);
    m_savedMode = Get8(record, sweep_field::kModulation);

    uint16_t flags = sweep_field::Read<uint16_t>(record, sweep_field::kFlags);
    if (m_fastMode.m_hWnd) {
        const bool fast = CScanApp::GetScanApp()->GetProfileIntA(m_section.c_str(), "FastMode", 0) != 0;
        flags = fast ? uint16_t(flags | kFastModeFlag) : uint16_t(flags & ~kFastModeFlag);
        sweep_field::Write<uint16_t>(record, sweep_field::kFlags, flags);
    }

    // A step of 0 is replaced before anything divides by it; a range of more bins than the
    // traces hold is refused like a range the radio refuses.
    uint32_t step = Get32(record, sweep_field::kStep);
    radio->NormalizeStep(start, &step);
    if (step == 0) step = kZeroStepHz;
    Set32(record, sweep_field::kStep, step);
    const uint32_t count = sweep_math::PointCount(start, stop, step);
    if (!m_bins.Reset(count)) {
        m_refused = 255;
        MessageBeep(MB_ICONINFORMATION);
        PauseSweep();
        return;
    }
    if (PlotWidget* plot = Plot()) {
        plot->BeginUpdate();
        for (int channel = 0; channel < 5; ++channel) {
            plot->ClearChannel(channel);
            plot->ReserveChannel(channel, int(count));
        }
        plot->EndUpdate();
    }
    ApplyDisplayMode();
    m_staleTime = BandBins::StaleTime(start, stop, step);
    ResetFrequencyAxis();
    const int decimals = sweep_math::FrequencyDecimals(stop);
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetPrecision(decimals);
    if (m_cursorFrequency.m_hWnd) m_cursorFrequency.SetPrecision(decimals);
}

void CRFBandScopeView::UpdateControls() {
    Radio* radio = TheRadio();
    if (!radio) return;
    const scan_vfo_record& record = Record();
    if (m_start.m_hWnd) m_start.SetValue(Get32(record, sweep_field::kStart) / 1e6);
    if (m_stop.m_hWnd) m_stop.SetValue(Get32(record, sweep_field::kStop) / 1e6);
    if (m_step.m_hWnd) m_step.SetValue(Get32(record, sweep_field::kStep) / 1e3);
    if (m_volume.m_hWnd) m_volume.SetPositionNoEvent(radio->ValueToKnob(CONTROL_VOLUME, record.volume));
    if (m_gain.m_hWnd) m_gain.SetPositionNoEvent(radio->ValueToKnob(CONTROL_GAIN, record.model_byte_93));
    if (m_squelch.m_hWnd) m_squelch.SetPositionNoEvent(radio->SquelchRawToRadio(record.squelch_level));
    if (m_attenuatorList.m_hWnd) m_attenuatorList.SetCurSel(record.attenuation);
    if (m_optionAList.m_hWnd) m_optionAList.SetCurSel(record.agc);
    if (m_optionBList.m_hWnd) m_optionBList.SetCurSel(record.model_bytes_97[0]);
    if (m_modeList.m_hWnd) {
        const char* known = ModulationName(record.modulation);
        const std::string name = known ? known : "";
        m_modeList.SetCurSel(-1);
        for (int i = 0; i < m_modeList.GetCount(); ++i) {
            CString text;
            m_modeList.GetLBText(i, text);
            if (!name.empty() && strcasecmp(text.c_str(), name.c_str()) == 0) {
                m_modeList.SetCurSel(i);
                break;
            }
        }
    }
    std::string bandwidthText;
    const DWORD bandwidth = Get32(record, sweep_field::kBandwidth);
    for (std::size_t i = 0; i < radio->filters.size(); ++i)
        if (radio->filters[i].bandwidthHz == bandwidth) {
            if (m_bandwidthList.m_hWnd) m_bandwidthList.SetCurSel(int(i));
            bandwidthText = format_bandwidth(bandwidth);
            break;
        }
    if (PlotWidget* plot = Plot(); plot && plot->AnnotationCount() >= 4) {
        plot->SetAnnotationText(kBandwidthCaption, QString::fromStdString("RES BW " + bandwidthText));
        char step[48];
        std::snprintf(step, sizeof step, "STEP %.f kHz", Get32(record, sweep_field::kStep) / 1000.0);
        plot->SetAnnotationText(kStepCaption, step);
    }
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetFocus();
}

void CRFBandScopeView::ResetFrequencyAxis() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t step = Get32(record, sweep_field::kStep);
    plot->SetAxis(PlotWidget::FrequencyAxis, start / 1e6 - step / 4e6, (stop - start) / 1e6);
}

void CRFBandScopeView::ResetLevelAxis() {
    if (PlotWidget* plot = Plot()) plot->SetAxis(PlotWidget::LevelAxis, m_levelMin, m_levelMax - m_levelMin);
}

void CRFBandScopeView::OnZoomNormal() {
    ResetFrequencyAxis();
    ResetLevelAxis();
}

void CRFBandScopeView::StartSweep() {
    if (m_initialised != 255 || m_stopped == 0 || !m_pRig || m_refused) return;
    CFrameWnd* frame = GetParentFrame();
    // The engine knows the scopes' sweeps by the analyzer's window kind.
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
        UpdateControls();
    }
    m_spanBlock.clear();
    Set8(record, sweep_field::kSweepMarker, 255);
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t resume = Get32(record, sweep_field::kResume);
    Set32(record, sweep_field::kFrequency, resume < start ? start : resume >= stop ? start : resume);
    // The engine sweeps silently; the range keeps the operator's volume.
    const BYTE volume = Get8(record, sweep_field::kVolume);
    Set8(record, sweep_field::kVolume, 0);
    m_pRig->Spectrum(&record);
    Set8(record, sweep_field::kVolume, volume);
    m_holdSince = 0;
    m_stopped = 0;
    m_pRig->SetVolume(1);
    m_pRig->SetVolume(0);
    if (m_status.m_hWnd) {
        m_status.SetActive(TRUE);
        m_status.SetLedCaption("Running");
    }
    if (PlotWidget* plot = Plot(); plot && plot->AnnotationCount() > kTunedMarker)
        plot->SetAnnotationVisible(kTunedMarker, false);
    if (m_pRig->IsOpenFor(frame)) m_pRig->LogStatusTagged(m_section.c_str(), 1);
    m_pRig->SetDeviceWindow(this);
}

void CRFBandScopeView::ShowStopped() {
    m_stopped = 255;
    if (!m_status.m_hWnd) return;
    m_status.SetActive(FALSE);
    if (m_holdSince) {
        m_status.SetLedCaption("Paused");
        m_status.SetColorProperty(led_rectangle::kInactiveColor, 0x00FFFF);
        m_status.SetColorProperty(led_rectangle::kCaptionColor, 0x000000);
    } else {
        m_status.SetLedCaption("Hold");
        m_status.SetColorProperty(led_rectangle::kInactiveColor, 0x0000FF);
        m_status.SetColorProperty(led_rectangle::kCaptionColor, 0xFFFFFF);
    }
}

void CRFBandScopeView::PauseSweep() {
    if (m_initialised != 255) return;
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    if (m_pRig->remoteKind != 2) m_pRig->DeviceBreak();
    ShowStopped();
    ApplyTuning(&Record());
}

void CRFBandScopeView::ApplyTuning(scan_vfo_record* record) {
    if (!m_pRig || !record) return;
    if (m_pRig->remoteKind == 2)
        m_pRig->StoreVfoRecord(record);
    else
        m_pRig->VfoFastWrite(record);
}

int16_t CRFBandScopeView::GetLevel(uint32_t sum, uint32_t count) {
    if (!m_pRig) return 0;
    const uint32_t raw = count ? sum / count : sum;
    return m_pRig->CalibratedSignal(BYTE(std::min<uint32_t>(raw, 255)), 1);
}

void CRFBandScopeView::PlotBin(uint32_t bin, bool append) {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const uint32_t start = Get32(Record(), sweep_field::kStart), step = Get32(Record(), sweep_field::kStep);
    for (int trace = 0; trace < 5; ++trace) {
        const int16_t y = m_bins.TraceValue(trace, bin, m_levelMin);
        if (append)
            plot->AddPoint(kBandScopeChannelOf[trace], (start + double(bin) * step) / 1e6, y);
        else
            plot->SetPointY(kBandScopeChannelOf[trace], int(bin), y);
    }
}

int16_t CRFBandScopeView::OnSweepSample(const scan_event_record& point) {
    if (!m_pRig || m_stopped) return 0;
    const int16_t level =
        std::clamp<int16_t>(GetLevel(point.signal_sum, point.sample_count), m_levelMin, m_levelMax);
    scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    const uint32_t bin = step ? (point.frequency - start) / step : 0;
    if (bin >= m_bins.Count()) return level;
    if ((sweep_field::Read<uint16_t>(record, sweep_field::kFlags) & kFastModeFlag) &&
        (point.flags & kFastPointFlag))
        FillSkippedBins(bin);
    Set32(record, sweep_field::kFrequency, point.frequency);
    Set32(record, sweep_field::kResume, point.frequency);
    m_currentMHz = point.frequency / 1e6;
    const BandBins::Intake intake = m_bins.Enter(bin, level, point.time_stamp, m_levelMin);
    if (PlotWidget* plot = Plot()) {
        plot->BeginUpdate();
        for (uint32_t i = intake.firstFilled; i < intake.firstFilled + intake.filled; ++i)
            PlotBin(i, true);
        PlotBin(bin, intake.appended);
        plot->EndUpdate();
    }
    return level;
}

void CRFBandScopeView::FillSkippedBins(uint32_t bin) {
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    for (uint32_t i : m_bins.SkippedBins(bin)) {
        scan_event_record floor{};
        floor.time_stamp = GetLongTimeNow();
        floor.frequency = start + i * step;
        floor.signal_min = 255;
        OnSweepSample(floor);
    }
}

void CRFBandScopeView::DecayStaleBins() {
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    for (uint32_t i : m_bins.StaleBins(GetLongTimeNow(), m_staleTime, m_levelMin)) {
        scan_event_record floor{};
        floor.time_stamp = GetLongTimeNow();
        floor.frequency = start + i * step;
        floor.signal_min = 255;
        OnSweepSample(floor);
    }
}

void CRFBandScopeView::RedrawTraces() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    plot->BeginUpdate();
    for (uint32_t bin = 0; bin < m_bins.Shown(); ++bin)
        PlotBin(bin, false);
    plot->EndUpdate();
}

void CRFBandScopeView::ShowReadout(uint32_t hz, int level) {
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetValue(hz / 1e6);
    if (m_levelReadout.m_hWnd) m_levelReadout.SetValue(level);
}

LRESULT CRFBandScopeView::OnSpanData(WPARAM, LPARAM) {
    if (!m_pRig) return 0;
    scan_event_record point{};
    while ((m_pRig->SpanGetData(&point) & 0xFFFF) == 0)
        ShowReadout(point.frequency, OnSweepSample(point));
    if (m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Current Activity");
    return 0;
}

LRESULT CRFBandScopeView::OnSweepBytes(WPARAM wParam, LPARAM lParam) {
    if (!m_pRig || m_stopped || !lParam) return 0;
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    // The driver says in wParam how many levels it posted: never read past them.
    const uint32_t count = std::min<uint32_t>(uint32_t(wParam), m_bins.Count());
    const auto* levels = reinterpret_cast<const uint8_t*>(lParam);
    int peak = m_levelMin;
    uint32_t peakHz = start;
    for (uint32_t i = 0; i < count; ++i) {
        scan_event_record point{};
        point.frequency = start + i * step;
        point.signal_sum = levels[i];
        point.sample_count = 1;
        point.signal_min = point.signal_max = levels[i];
        const int16_t level = OnSweepSample(point);
        if (level > peak) {
            peak = level;
            peakHz = point.frequency;
        }
    }
    ShowReadout(peakHz, peak);
    if (m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Peak Level");
    return 0;
}

LRESULT CRFBandScopeView::OnSpanBlock(WPARAM, LPARAM) {
    if (m_blockBusy) return 0;
    m_blockBusy = 255;
    struct Clear {
        BYTE& busy;
        ~Clear() { busy = 0; }
    } clear{m_blockBusy};
    if (!m_pRig) return 0;
    if (m_spanBlock.empty()) {
        const uint32_t size = m_pRig->SpanGetBlockSize(0);
        if (size < span_field::kHeader) return 0;
        m_spanBlock.assign(size, 0);
        std::memcpy(m_spanBlock.data() + span_field::kLength, &size, 4);
        if (m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Peak Level");
    }
    const uint32_t status = m_pRig->SpanGetBlock(reinterpret_cast<span_block*>(m_spanBlock.data()), 0);
    if (status & 0x8000) return 0;
    const uint32_t levelsAt = uint32_t(span_field::kHeader);
    std::memcpy(m_spanBlock.data() + span_field::kLevels, &levelsAt, 4);
    // Only as far as the block was copied.
    SpanBlockView block;
    if (!ReadSpanBlock(m_spanBlock.data(), m_spanBlock.size(), block) || block.points == 0) return 0;
    SweepPeak peak;
    peak.Offer(block.levels[0], block.start);
    for (uint32_t i = 0; i < block.points; ++i) {
        scan_event_record point{};
        point.time_stamp = block.time + i * (block.duration / block.points);
        point.frequency = block.start + i * block.step;
        point.signal_sum = block.levels[i];
        point.sample_count = 1;
        point.signal_min = point.signal_max = block.levels[i];
        peak.Offer(block.levels[i], point.frequency);
        OnSweepSample(point);
    }
    ShowReadout(peak.frequency, peak.level + m_levelMin);
    return 0;
}

LRESULT CRFBandScopeView::OnSweepStateQuery(WPARAM wParam, LPARAM lParam) {
    return m_stopped ? LRESULT(wParam) : lParam;
}

void CRFBandScopeView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CEnhancedFormView::OnActivateView(activate, activateView, deactiveView);
    if (!activate || !m_pRig) return;
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(GetParentFrame());
    if (frame && frame->m_resume && m_pRig->engineMode != 4) StartSweep();
}

void CRFBandScopeView::OnTimer(UINT_PTR id) {
    if (id != kAlertTimer) return;
    if (!m_stopped && (sweep_field::Read<uint16_t>(Record(), sweep_field::kFlags) & kFastModeFlag))
        DecayStaleBins();
}

void CRFBandScopeView::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    if (!GetParentFrame() || !m_plot.m_hWnd || cx <= 0 || cy <= 0) return;
    CRect area;
    m_plot.GetWindowRect(&area);
    ScreenToClient(&area);
    if (cx > area.left + 20 && cy > area.top + 20)
        m_plot.MoveWindow(area.left, area.top, cx - area.left, cy - area.top);
}

void CRFBandScopeView::OnDestroy() {
    KillTimer(kAlertTimer);
    if (m_pRig) {
        if (!m_fromRadio && m_pDocument)
            CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), kDocumentKey,
                                                        m_pDocument->GetPathName().c_str());
        Rig* rig = m_pRig;
        m_pRig = nullptr;
        rig->DetachWindow(GetParentFrame(), 1);
    }
    CEnhancedFormView::OnDestroy();
}
