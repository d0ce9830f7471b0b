/*
 * Sweeps a frequency range with one radio and draws the level of each step as a bin in five plot
 * traces. OnInitialUpdate builds the plot and restores the stored settings, then runs
 * PrepareSweep, UpdateControls and StartSweep in that order. Levels arrive one at a time in
 * OnSweepSample or as a block in OnSweepBytes, which passes each one to OnSweepSample; from there
 * they go into m_bins, onto the plot through PlotBin and to the alert check. These methods share
 * the sweep record for start, stop and step, so PrepareSweep has to settle the step and size
 * m_bins before levels are taken. m_stopped is the gate: while it is set, arriving levels are
 * dropped.
 */
#include "mfc/precompiled.h"

#include "scopes/RFBandScope.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"
#include "scopes/scope_icons.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// CreateBandScopeTemplate names the view by RUNTIME_CLASS, so MFC creates it through this macro
// and the constructor has to stay callable without arguments.
IMPLEMENT_DYNCREATE(CRFBandScopeView, CRFScopeView)

BEGIN_MESSAGE_MAP(CRFBandScopeView, CRFScopeView)
ON_MESSAGE(WM_SCAN_DEVICE_DATA, OnSweepBytes)
ON_COMMAND(ID_ANALYZER_ERASE, OnErase)
ON_COMMAND(ID_ERASE_DISPLAY, OnErase)
ON_COMMAND(ID_SELECT_BAND, OnSelectBand)
ON_COMMAND(ID_RESET_MAXIMUM, OnResetMaximum)
ON_COMMAND(ID_RESET_MINIMUM, OnResetMinimum)
ON_COMMAND(ID_BAND_SCOPE_IGNORED, OnIgnored)
ON_COMMAND(ID_BAND_SCOPE_LOCK_OUT, OnLockOut)
ON_COMMAND(ID_BAND_SCOPE_CLEAR_LOCK_OUTS, OnClearLockOuts)
ON_COMMAND(ID_BAND_SCOPE_LOG_SETTINGS, OnLogSettings)
ON_CBN_SELCHANGE(IDC_RFB_ALARM, OnAlarmChanged)
ON_CBN_SELCHANGE(IDC_RFB_ALERT_DELAY, OnAlertDelayChanged)
ON_CBN_SELCHANGE(IDC_RFB_TIME_OUT, OnTimeOutChanged)
ON_CBN_SELCHANGE(IDC_RFA_MODE, OnModeChanged)
ON_CBN_SELCHANGE(IDC_RFA_COLOR_SCHEME, OnColorSchemeChanged)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CRFBandScopeView, CRFScopeView)
ON_EVENT(CRFBandScopeView, IDC_RFB_STEP, analog_output::kEventValueChange, OnStepChanged, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_DISPLAY_MODE, switch_led::kEventClick, OnDisplayModeClicked, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_FAST_MODE, switch_led::kEventClick, OnFastModeClicked, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PLOT, plot::kEventClickData, OnPlotClick, VTS_I4 VTS_I4)
ON_EVENT(CRFBandScopeView, IDC_RFB_THRESHOLD, slider::kEventPositionChange, OnThresholdChanged, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFA_PLOT, plot::kEventZoomBox, OnPlotZoomBox,
         VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4 VTS_PBOOL)
ON_EVENT(CRFBandScopeView, IDC_RFB_TUNE_ON_ALERT, switch_led::kEventClick, OnTuneOnAlertClicked, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_LOG_ALERTS, switch_led::kEventClick, OnLogAlertsClicked, VTS_NONE)
ON_EVENT(CRFBandScopeView, IDC_RFB_RECORD_AUDIO, switch_led::kEventClick, OnRecordAudioClicked, VTS_NONE)
END_EVENTSINK_MAP()

using sweep_field::Get32;
using sweep_field::Get8;
using sweep_field::Set32;
using sweep_field::Set8;

namespace {

// What CRFScopeView is told about this kind of scope. The templateId is the same IDR_BAND_SCOPE
// under which the menu and the document template below are registered, so the three have to change
// together.
constexpr RFScopeKind kBandScopeKind{
    .sectionSuffix = "_RFBandScope",
    .documentKey = "BandScopeFile",
    .titlePrefix = "RF Band Scope - ",
    .sourceName = CRFBandScopeView::kTraceSource,
    .deviceOpenLine = 1069,
    .templateId = IDR_BAND_SCOPE,
    .aroundCommand = ID_BAND_SCOPE_AROUND,
    .bandCommand = ID_BAND_SCOPE_BAND,
    .destroyEmptyCaptions = true,
    .squelchWhileSweeping = true,
    .readoutPerPoint = true,
    .panStopsAtZero = false,
};
// Used by PrepareSweep when the step is still 0 after the radio has normalized it; the bin
// arithmetic divides by the step.
constexpr uint32_t kZeroStepHz = 5000;
constexpr UINT_PTR kAlertTimer = 1;
// About three ticks a second for OnAlertTimer.
constexpr UINT kAlertPeriodMs = 333;
// Tested in the flags of a single point. It has the same value as kFastModeFlag, which is a bit of
// the sweep record's flags; OnSweepSample wants both before it fills skipped bins.
constexpr uint16_t kFastPointFlag = 0x0008;

constexpr ButtonIcon kBandScopeButtonIcons[] = {
    {ID_ANALYZER_START, IDI_SCOPE_START},    {ID_ANALYZER_PAUSE, IDI_SCOPE_PAUSE},
    {ID_ANALYZER_ERASE, IDI_SCOPE_ERASE},    {ID_SELECT_BAND, IDI_SCOPE_SELECT_BAND},
    {ID_ZOOM_NORMAL, IDI_SCOPE_ZOOM_NORMAL}, {ID_BAND_SCOPE_LOG_SETTINGS, IDI_SCOPE_LOG_SETTINGS}};

} // namespace

CRFBandScopeView::CRFBandScopeView() : CRFScopeView(IDD_RF_BAND_SCOPE, kBandScopeKind) {}

CRFBandScopeView::~CRFBandScopeView() = default;

// A control the form lacks stays without a window, which is why the rest of the view tests m_hWnd
// before it touches a control.
void CRFBandScopeView::DoDataExchange(CDataExchange* dx) {
    CRFScopeView::DoDataExchange(dx);
    BindIfPresent(dx, IDC_RFB_STEP, m_step);
    BindIfPresent(dx, IDC_RFB_DISPLAY_MODE, m_displayMode);
    BindIfPresent(dx, IDC_RFB_FAST_MODE, m_fastMode);
    BindIfPresent(dx, IDC_RFB_THRESHOLD, m_threshold);
    BindIfPresent(dx, IDC_RFB_THRESHOLD_VALUE, m_thresholdValue);
    BindIfPresent(dx, IDC_RFB_ALARM, m_alarmList);
    BindIfPresent(dx, IDC_RFB_ALERT_DELAY, m_alertDelayList);
    BindIfPresent(dx, IDC_RFB_TIME_OUT, m_timeOutList);
    BindIfPresent(dx, IDC_RFB_TUNE_ON_ALERT, m_tuneOnAlert);
    BindIfPresent(dx, IDC_RFB_LOG_ALERTS, m_logAlerts);
    BindIfPresent(dx, IDC_RFB_RECORD_AUDIO, m_recordAudio);
    BindIfPresent(dx, IDC_RFB_ALERT_STATE, m_alertState);
}

// The order matters: the plot needs its channels and annotations before PrepareSweep clears and
// labels them, and the record must be prepared before UpdateControls shows it.
void CRFBandScopeView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    // On failure the method leaves before it sets m_initialised, starts the alert timer or sends a
    // sweep.
    if (!OpenDocumentAndRadio()) return;

    // The five traces stand as bars on one base below the floor; the annotations are the
    // threshold line, the tuned frequency and the two captions.
    if (PlotWidget* plot = Plot()) {
        // Adds only what is lacking, so channels the plot already has are kept and the numbers 0
        // to 4 match BandScopeChannel.
        while (plot->ChannelCount() < 5)
            plot->AddChannel();
        const char* names[] = {"Max", "Locked Out Max", "Min", "Current", "Locked Out"};
        for (int channel = 0; channel < 5; ++channel)
            plot->SetChannelName(channel, names[channel]);
        // The current count is the index the next annotation will get, so each pass adds the one
        // whose enum value equals it. With two present, the count is 2 and the bandwidth caption
        // is added. The enum order and these cases must stay in step.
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
    SetButtonIcons(*this, kBandScopeButtonIcons, std::size(kBandScopeButtonIcons));

    TakeRigAndRange();
    SetUpListsAndKnobs();

    const char* section = m_section.c_str();
    if (m_fastMode.m_hWnd) m_fastMode.SetActiveNoEvent(app->GetProfileIntA(section, "FastMode", 0) != 0);
    if (m_displayMode.m_hWnd)
        m_displayMode.SetActiveNoEvent((app->GetProfileIntA(section, "DisplayMode", 0) & 1) != 0);
    // The mask keeps the scheme at 0 or 1 whatever the profile holds; a stored 3, for example,
    // becomes 1. The scheme is applied even when the form has no list for it.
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
    PrepareAlerts();

    // The alert log writes under the view's section; a stored record-audio option brings the
    // recorder bar at once.
    m_alertLog.m_title = "RF Band Scope Logging";
    m_alertLog.Start(m_section.c_str());
    SetTimer(kAlertTimer, kAlertPeriodMs, nullptr);
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(GetParentFrame());
    // CreateAudioRack overwrites the frame's pointer with a new rack, and the frame deletes just
    // the one it holds at the end, so a rack that exists already must not be created again.
    if ((ViewOptions() & kRecordAudio) && frame && !frame->m_pAudioRack) frame->CreateAudioRack();
    PrepareSweep();
    UpdateControls();
    OnZoomNormal();
    // Set late on purpose: PauseSweep does nothing until this is 255, so a range refused by the
    // PrepareSweep above cannot try to break a sweep that was not started yet.
    m_initialised = 255;
    StartSweep();
}

// ---- The sweep ----

void CRFBandScopeView::PrepareSweep() {
    // Turns the document's range into a sweep record the other methods can rely on: fast flag set,
    // step not 0, bins and plot channels emptied to match. A refusal leaves early through
    // RefuseSweep, with the old traces still on the plot.
    Radio* radio = TheRadio();
    if (!radio) return;
    // Cleared for each attempt, so a range corrected after a refusal is not held back by the
    // earlier result.
    m_refused = 0;
    if (!SetUpRecord(255, false)) {
        RefuseSweep(false);
        return;
    }
    scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    sweep_field::Write<uint16_t>(record, sweep_field::kSamplesPerPoint, 1);

    uint16_t flags = sweep_field::Read<uint16_t>(record, sweep_field::kFlags);
    // With the switch on the form, the profile decides and the record's bit is overwritten;
    // without it, the record keeps its own bit. Example: flags 0x0089 with fast mode off become
    // 0x0081, and 0x0081 with it on becomes 0x0089.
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
    // Written back because PlotBin, OnSweepSample and SendFloorPoints read the step from the
    // record; they must use the same value that sized the bins.
    Set32(record, sweep_field::kStep, step);
    const uint32_t count = sweep_math::PointCount(start, stop, step);
    if (!m_bins.Reset(count)) {
        RefuseSweep(true);
        return;
    }
    // The channels are emptied together with the bins, since PlotBin uses the bin number as the
    // point's index in its channel.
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

// Marks the set-up as refused and shows why; tooManyPoints tells a range with too many bins from
// one SetUpRecord turned down.
void CRFBandScopeView::RefuseSweep(bool tooManyPoints) {
    m_refused = 255;
    ShowSetUpRefusal(SetUpRefusal(tooManyPoints));
    // A stopped view has nothing to pause (and pausing one that does not hold the radio would
    // say so over the reason).
    if (IsSweeping()) PauseSweep();
}

void CRFBandScopeView::UpdateControls() {
    Radio* radio = TheRadio();
    if (!radio) return;
    const scan_vfo_record& record = Record();
    // The record holds Hz; start and stop are shown in MHz and the step in kHz, so 100000000 reads
    // 100 and 5000 reads 5.
    if (m_start.m_hWnd) m_start.SetValue(Get32(record, sweep_field::kStart) / 1e6);
    if (m_stop.m_hWnd) m_stop.SetValue(Get32(record, sweep_field::kStop) / 1e6);
    if (m_step.m_hWnd) m_step.SetValue(Get32(record, sweep_field::kStep) / 1e3);
    const int entry = ShowReceiverSettings();
    // A negative entry means no filter matches, and it must not be used as an index; the caption
    // then has no bandwidth after "RES BW".
    const std::string bandwidthText = entry >= 0 ? format_bandwidth(radio->filters[entry].bandwidthHz) : "";
    if (PlotWidget* plot = Plot(); plot && plot->AnnotationCount() >= 4) {
        plot->SetAnnotationText(kBandwidthCaption, QString::fromStdString("RES BW " + bandwidthText));
        char step[48];
        // The caption shows whole kHz: a step of 8330 Hz reads "STEP 8 kHz", while the step
        // control gets 8.33.
        std::snprintf(step, sizeof step, "STEP %.f kHz", Get32(record, sweep_field::kStep) / 1000.0);
        plot->SetAnnotationText(kStepCaption, step);
    }
    // The alert settings the document keeps.
    if (m_thresholdValue.m_hWnd && m_threshold.m_hWnd) m_thresholdValue.SetValue(m_threshold.GetPosition());
    const uint16_t options = ViewOptions();
    const struct {
        CiSwitchLedX& control;
        uint16_t bit;
    } switches[] = {{m_tuneOnAlert, kTuneOnAlert}, {m_recordAudio, kRecordAudio}, {m_logAlerts, kLogAlerts}};
    for (const auto& s : switches)
        if (s.control.m_hWnd) s.control.SetActiveNoEvent((options & s.bit) != 0);
    // An alarm number beyond the end of the list selects the first entry instead.
    if (m_alarmList.m_hWnd && m_pRange)
        m_alarmList.SetCurSel(m_pRange->m_alarmLevel < m_alarmList.GetCount() ? m_pRange->m_alarmLevel : 0);
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetFocus();
}

void CRFBandScopeView::ResetFrequencyAxis() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    const scan_vfo_record& record = Record();
    // A refused range may still have its stop below its start.
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t low = std::min(start, stop), high = std::max(start, stop);
    const uint32_t step = Get32(record, sweep_field::kStep);
    // The axis begins a quarter step below the lowest frequency. With 100 to 101 MHz in steps of
    // 5000 Hz it begins at 99.99875 MHz and the width passed is 1 MHz.
    plot->SetAxis(PlotWidget::FrequencyAxis, low / 1e6 - step / 4e6, (high - low) / 1e6);
}

void CRFBandScopeView::StartSweep() {
    // If the sweep could not be sent, the hold, the lamps and m_stopped stay as they were.
    if (!SendSweep()) return;
    m_hold.End();
    // From here OnSweepSample and OnSweepBytes accept levels again.
    m_stopped = 0;
    m_pRig->SetVolume(1);
    m_pRig->SetVolume(0);
    if (m_status.m_hWnd) {
        m_status.SetActive(TRUE);
        m_status.SetLedCaption("Running");
    }
    // The lamp speaks for tune-on-alert alone; logging or recording may be switched on while it
    // says "Off". The colours are COLORREF values, with red in the low byte: 0x00FF00 is green and
    // 0x0000FF red.
    if (ViewOptions() & kTuneOnAlert)
        ShowAlertState(0x00FF00, "Ready");
    else
        ShowAlertState(0x0000FF, "Off");
    if (PlotWidget* plot = Plot(); plot && plot->AnnotationCount() > kTunedMarker)
        plot->SetAnnotationVisible(kTunedMarker, false);
    if (m_pRig->IsOpenFor(GetParentFrame())) m_pRig->LogStatusTagged(m_section.c_str(), 1);
    m_pRig->SetDeviceWindow(this);
}

void CRFBandScopeView::ShowTakenElsewhere() {
    // The hold ends with the radio gone: its timer would otherwise resume the sweep and take
    // the radio back from the window that has it.
    m_hold.End();
    // The hold has just ended, so ShowStopped could no longer tell this case by m_hold; the
    // argument makes it show "Paused" rather than "Hold".
    ShowStopped(true);
}

void CRFBandScopeView::ShowNotAnsweringLamp() {
    // The hold ends with the radio gone: its timer would otherwise start the sweep again, and
    // no alert comes from a radio that does not answer.
    m_hold.End();
    ShowAlertState(0x0000FF, "Off");
    // The hold and the alert lamp are dealt with above this check, so they change even on a form
    // without a status lamp.
    if (!m_status.m_hWnd) return;
    m_status.SetActive(FALSE);
    m_status.SetLedCaption(kScopeNotAnsweringLamp);
    m_status.SetColorProperty(led_rectangle::kInactiveColor, 0x0000FF);
    m_status.SetColorProperty(led_rectangle::kCaptionColor, 0xFFFFFF);
}

void CRFBandScopeView::ShowStopped(bool paused) {
    // Set before the lamp is looked at, so that levels are dropped whether or not the form has
    // one.
    m_stopped = 255;
    if (!m_status.m_hWnd) return;
    m_status.SetActive(FALSE);
    if (paused || m_hold.IsOn()) {
        m_status.SetLedCaption("Paused");
        m_status.SetColorProperty(led_rectangle::kInactiveColor, 0x00FFFF);
        m_status.SetColorProperty(led_rectangle::kCaptionColor, 0x000000);
    } else {
        m_status.SetLedCaption("Hold");
        m_status.SetColorProperty(led_rectangle::kInactiveColor, 0x0000FF);
        m_status.SetColorProperty(led_rectangle::kCaptionColor, 0xFFFFFF);
    }
}

// The checks run from the general to the particular: not yet set up, radio not answering, radio
// not open for this frame. Each returns before the device is touched.
void CRFBandScopeView::PauseSweep() {
    if (m_initialised != 255) return;
    if (m_notAnswering) return ShowRefusal(ScopeNotAnsweringReason(m_pRig));
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) return RefuseScopePause(m_pRig);
    // A rig with remoteKind 2 gets no break; ApplyTuning treats that kind apart as well.
    if (m_pRig->remoteKind != 2) m_pRig->DeviceBreak();
    ShowStopped();
    // OnSweepSample keeps the latest point's frequency in the record, so writing the record now
    // leaves the radio where the sweep stopped.
    ApplyTuning(&Record());
}

// Remote kind 2 has the record stored through the rig; other rigs get the fast VFO write. A
// missing rig or record is ignored.
void CRFBandScopeView::ApplyTuning(scan_vfo_record* record) {
    if (!m_pRig || !record) return;
    if (m_pRig->remoteKind == 2)
        m_pRig->StoreVfoRecord(record);
    else
        m_pRig->VfoFastWrite(record);
}

// Virtual, so a derived scope can change how samples become a level; OnSweepSample clamps the
// result to the level range afterwards.
int16_t CRFBandScopeView::GetLevel(uint32_t sum, uint32_t count) {
    return CalibratedLevel(sum, count);
}

// Brings one bin's five traces to the plot. Appending is right only for the next bin in order,
// because a later update finds the point by its bin number; a bin already drawn has just its
// height changed.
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

// The one way in for levels, real or synthetic. It returns the clamped level, which OnSweepBytes
// uses to find the peak, or 0 when the view is stopped or has no rig.
int16_t CRFBandScopeView::OnSweepSample(const scan_event_record& point) {
    if (!m_pRig || m_stopped) return 0;
    const int16_t level =
        std::clamp<int16_t>(GetLevel(point.signal_sum, point.sample_count), m_levelMin, m_levelMax);
    scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    // Division rounds down to the bin the frequency falls in: from 100000000 Hz in steps of 5000,
    // 100012000 gives bin 2. A point beyond the last bin still returns its level but is neither
    // stored nor drawn.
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
        // Bins filled on the way to this one are appended first, to keep point index and bin
        // number equal. With firstFilled 3 and filled 2, bins 3 and 4 are drawn before this one.
        for (uint32_t i = intake.firstFilled; i < intake.firstFilled + intake.filled; ++i)
            PlotBin(i, true);
        PlotBin(bin, intake.appended);
        plot->EndUpdate();
    }
    // Comes last, so the bin and the record already hold this point when the alert acts on it.
    if (IsThresholdHit(point.frequency, level)) RunAlert(point);
    return level;
}

void CRFBandScopeView::FillSkippedBins(uint32_t bin) {
    SendFloorPoints(m_bins.SkippedBins(bin));
}

void CRFBandScopeView::DecayStaleBins() {
    // Bins not refreshed within m_staleTime, which PrepareSweep derives from the range and step,
    // go back to the floor.
    SendFloorPoints(m_bins.StaleBins(GetLongTimeNow(), m_staleTime, m_levelMin));
}

// A synthetic point at the floor for each bin: no samples, the lowest above the highest.
void CRFBandScopeView::SendFloorPoints(const std::vector<uint32_t>& bins) {
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    // One redraw for the lot: a whole range gone stale would otherwise outlast the timer's tick.
    PlotWidget* plot = Plot();
    // OnSweepSample opens its own update pair for each point, so those pairs are nested inside
    // this one.
    if (plot) plot->BeginUpdate();
    for (uint32_t i : bins) {
        // The zeroed flags matter: without kFastPointFlag, OnSweepSample does not call
        // FillSkippedBins again, so filling cannot recurse.
        scan_event_record floor{};
        floor.time_stamp = GetLongTimeNow();
        // The exact reverse of the bin calculation in OnSweepSample: bin 7 from 100000000 Hz in
        // steps of 5000 becomes 100035000, which divides back to 7.
        floor.frequency = start + i * step;
        floor.signal_min = 255;
        OnSweepSample(floor);
    }
    if (plot) plot->EndUpdate();
}

void CRFBandScopeView::RedrawTraces() {
    PlotWidget* plot = Plot();
    if (!plot) return;
    plot->BeginUpdate();
    // Stops at the bins shown so far, since those have points on the plot that can be changed;
    // later ones have none yet.
    for (uint32_t bin = 0; bin < m_bins.Shown(); ++bin)
        PlotBin(bin, false);
    plot->EndUpdate();
}

// Takes a block of one-byte levels, one for each bin from the start upward, and sends each through
// OnSweepSample as a point of a single sample.
LRESULT CRFBandScopeView::OnSweepBytes(WPARAM wParam, LPARAM lParam) {
    if (!m_pRig || m_stopped || !lParam) return 0;
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), step = Get32(record, sweep_field::kStep);
    // The driver says in wParam how many levels it posted: never read past them.
    const uint32_t count = std::min<uint32_t>(uint32_t(wParam), m_bins.Count());
    const auto* levels = reinterpret_cast<const uint8_t*>(lParam);
    // With an empty block, or one that never rises above the floor, the read-out shows the floor
    // at the start frequency.
    int peak = m_levelMin;
    uint32_t peakHz = start;
    for (uint32_t i = 0; i < count; ++i) {
        scan_event_record point{};
        point.frequency = start + i * step;
        point.signal_sum = levels[i];
        point.sample_count = 1;
        point.signal_min = point.signal_max = levels[i];
        const int16_t level = OnSweepSample(point);
        // Strictly greater, so of equal peaks the lowest frequency is shown: levels 40, 55, 55
        // report the second bin.
        if (level > peak) {
            peak = level;
            peakHz = point.frequency;
        }
    }
    ShowReadout(peakHz, peak);
    if (m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Peak Level");
    return 0;
}

void CRFBandScopeView::OnTimer(UINT_PTR id) {
    if (id == kAlertTimer) OnAlertTimer();
}

void CRFBandScopeView::OnDestroy() {
    // Stopped before the base class tears down, so no further alert ticks are asked for while the
    // view goes away.
    KillTimer(kAlertTimer);
    CRFScopeView::OnDestroy();
}

// The band scope's menu: the program's File, Window and Help around its own Band Scope and
// View.
void AddBandScopeMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    MenuResource scope;
    // The items send the command ids that the message maps handle; ID_ERASE_DISPLAY here and the
    // form's ID_ANALYZER_ERASE button both reach OnErase.
    scope.items = {
        MainMenuPopup("&File"),
        Popup("&Band Scope",
              {Item("&Start Analyzer", ID_ANALYZER_START), Item("&Pause Analyzer", ID_ANALYZER_PAUSE),
               Separator(), Item("&Erase Display", ID_ERASE_DISPLAY), Item("Select &Band", ID_SELECT_BAND),
               Separator(), Item("Lock &Out Frequency", ID_BAND_SCOPE_LOCK_OUT),
               Item("&Clear Lock-Outs", ID_BAND_SCOPE_CLEAR_LOCK_OUTS),
               Item("&Log Settings", ID_BAND_SCOPE_LOG_SETTINGS)}),
        Popup("&View", {Item("Zoom &Normal", ID_ZOOM_NORMAL), Separator(),
                        Item("Reset Ma&ximum Trace", ID_RESET_MAXIMUM),
                        Item("Reset M&inimum Trace", ID_RESET_MINIMUM)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    // Must be the id given to the document template, because MFC loads a document type's menu by
    // the template's resource id.
    m.AddMenu(IDR_BAND_SCOPE, std::move(scope));
}

// Pairs the band scope view with the same document and frame classes the spectrum analyzer uses,
// which is why OnInitialUpdate can look for a CRFAnalyzerFrame. The caller receives the newly
// allocated template.
CMultiDocTemplate* CreateBandScopeTemplate() {
    return new CMultiDocTemplate(IDR_BAND_SCOPE, RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CRFAnalyzerFrame),
                                 RUNTIME_CLASS(CRFBandScopeView));
}
