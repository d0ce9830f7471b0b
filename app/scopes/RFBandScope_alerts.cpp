// The band scope's threshold alerts: the three actions of a hit (alarm, alert log, tune and
// hold), the hold's timer, the recorder's status, the alarm, delay and time-out lists, the
// option switches, the alert log's settings and the zoom box's limits.
#include "mfc/precompiled.h"

#include "scopes/RFBandScope.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "engine/alarms.h"
#include "engine/scan_api.h"
#include "scopes/sweep_record.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"
#include "win/ini.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

using sweep_field::Get32;

namespace {

// Index of the tuned-frequency line among the plot's annotations. OnAlertTimer tests
// AnnotationCount() > 1 before it uses the line, because index 1 exists only from two annotations
// up.
enum { kRFBandScopeAlertsTunedMarker = 1 };
constexpr uint16_t kRFBandScopeAlertsFastModeFlag = 0x0008;

// Alert delay and time-out items: text and milliseconds.
struct TimedItem {
    const char* text;
    uint32_t ms;
};
// The profile keeps the chosen delay as an index into this table, so inserting or reordering rows
// changes what a saved "AlertDelay" means. kDefaultAlertDelay is such an index too: 5 selects "5
// s", 5000 ms.
constexpr TimedItem kAlertDelays[] = {{"0.5 s", 500},  {"1 s", 1000},   {"2 s", 2000},
                                      {"3 s", 3000},   {"4 s", 4000},   {"5 s", 5000},
                                      {"10 s", 10000}, {"15 s", 15000}, {"30 s", 30000}};
constexpr int kDefaultAlertDelay = 5;
// Unlike the delay, the time-out is saved in milliseconds, so rows may be moved or added without
// touching stored settings. "None" must stay first, as index 0 is what PrepareAlerts selects when
// no row matches the stored value.
constexpr TimedItem kTimeOuts[] = {{"None", 0},       {"10 s", 10000},   {"30 s", 30000},   {"1 min", 60000},
                                   {"2 min", 120000}, {"5 min", 300000}, {"10 min", 600000}};

// "Level%d" of [Alarms] are read into a buffer of this size, however long a hand edit made them.
constexpr DWORD kAlarmValueSize = 40;

// If the text is all blanks, find_first_not_of returns npos, and erase(0, npos) leaves an empty
// string.
std::string TrimmedFrequency(uint32_t hz) {
    std::string text = format_freq(hz);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

uint16_t CRFBandScopeView::ViewOptions() {
    return sweep_field::Read<uint16_t>(Record(), sweep_field::kViewOptions);
}

// Sets or clears one bit of the options word in the sweep record and leaves the other bits as they
// were. The options are part of the document's data, hence the modified flag.
void CRFBandScopeView::SetViewOption(uint16_t bit, bool on) {
    const uint16_t options = ViewOptions();
    sweep_field::Write<uint16_t>(Record(), sweep_field::kViewOptions,
                                 on ? uint16_t(options | bit) : uint16_t(options & ~bit));
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

// The LED is lit for each state, "Off" included, because the colour is set as its active colour.
// Colours are COLORREF values, 0x00BBGGRR: 0x00FFFF is yellow, 0xFFFF00 cyan and 0x0000FF red.
void CRFBandScopeView::ShowAlertState(COLORREF color, const char* text) {
    if (!m_alertState.m_hWnd) return;
    m_alertState.SetActive(TRUE);
    m_alertState.SetColorProperty(led_rectangle::kActiveColor, color);
    m_alertState.SetLedCaption(text);
}

// ---- The lists at opening ----

void CRFBandScopeView::PrepareAlerts() {
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_section.c_str();
    if (m_alarmList.m_hWnd) {
        m_alarmList.ResetContent();
        m_alarmList.SetItemData(m_alarmList.AddString("Off"), 0);
        const std::string file = app->ConfigurationFile();
        for (int level = 1; level <= 25; ++level) {
            char value[kAlarmValueSize] = {};
            const std::string key = "Level" + std::to_string(level);
            GetPrivateProfileStringA("Alarms", key.c_str(), "", value, kAlarmValueSize, file.c_str());
            // The list ends at the first missing level, which keeps each item's index equal to its
            // level number. With Level1, Level2 and Level4 set, the list is Off, Level 1, Level 2.
            // RunAlert depends on this, since it passes the index on as the level.
            if (!value[0]) break;
            m_alarmList.SetItemData(m_alarmList.AddString(("Level " + std::to_string(level)).c_str()), level);
        }
    }
    if (m_alertDelayList.m_hWnd) {
        m_alertDelayList.ResetContent();
        for (const TimedItem& item : kAlertDelays)
            m_alertDelayList.SetItemData(m_alertDelayList.AddString(item.text), item.ms);
        int index = app->GetProfileIntA(section, "AlertDelay", kDefaultAlertDelay);
        // A saved index outside the table, such as the -1 written when nothing was selected, falls
        // back to the default delay.
        if (index < 0 || index >= int(std::size(kAlertDelays))) index = kDefaultAlertDelay;
        m_alertDelayList.SetCurSel(index);
    }
    if (m_timeOutList.m_hWnd) {
        m_timeOutList.ResetContent();
        for (const TimedItem& item : kTimeOuts)
            m_timeOutList.SetItemData(m_timeOutList.AddString(item.text), item.ms);
        const uint32_t stored = uint32_t(app->GetProfileIntA(section, "TimeOut", 0));
        int index = 0;
        for (int i = 0; i < int(std::size(kTimeOuts)); ++i)
            if (kTimeOuts[i].ms == stored) index = i;
        m_timeOutList.SetCurSel(index);
    }
}

// ---- A hit ----

void CRFBandScopeView::RunAlert(const scan_event_record& point) {
    // With no selection GetCurSel gives -1, which std::max turns into 0, the "Off" item.
    const int alarm = m_alarmList.m_hWnd ? std::max(0, m_alarmList.GetCurSel()) : 0;
    if (alarm > 0)
        scan_alarm(uint16_t(alarm), "RF Band Scope", "Threshold Activity", "",
                   TrimmedFrequency(point.frequency).c_str());
    const uint16_t options = ViewOptions();
    if (options & kLogAlerts) {
        scan_history_record entry{};
        entry.frequency = point.frequency;
        entry.start_time = scan_get_time(nullptr);
        // The count and the sum of the signal readings are handed over separately, together with
        // the extremes; no average is worked out here.
        entry.obs_count = point.sample_count;
        entry.obs_sum = point.signal_sum;
        entry.min = point.signal_min;
        entry.max = point.signal_max;
        m_alertLog.LogEntry(CScanApp::GetScanApp()->ApplicationLabel(), m_pRig, entry, "RF Band Scope Alert");
    }
    if (!(options & kTuneOnAlert) || !m_pRig) return;
    m_hold.Begin(scan_timer_read());
    PauseSweep();
    scan_vfo_record& record = Record();
    // The record gets its frequency before LocateBand runs, because the band is looked up from the
    // record. Monitor comes after both, so the radio receives the rounded frequency and, if a band
    // was found, that band's preferred mode.
    record.frequency = RoundToStep(point.frequency, Get32(record, sweep_field::kStep));
    sweep_field::Write<BYTE>(record, sweep_field::kSweepMarker, 0);
    band found{};
    if (CBandSelect().LocateBand(record, found) == 1) record.modulation = found.preferred;
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetValue(record.frequency / 1e6);
    SelectModeItem(record.modulation);
    m_pRig->Monitor(&record);
    ReportRecorderStatus();
    ShowAlertState(0x00FFFF, "ACTIVE");
}

// ---- The hold's timer ----

uint32_t CRFBandScopeView::AlertDelay() const {
    if (!m_alertDelayList.m_hWnd || m_alertDelayList.GetCurSel() < 0)
        return kAlertDelays[kDefaultAlertDelay].ms;
    return uint32_t(m_alertDelayList.GetItemData(m_alertDelayList.GetCurSel()));
}

// Runs the alerts' periodic work. The log and the holder notice are served on each tick, the rest
// only while this window has the radio. During a sweep the tuned marker is hidden and the tick
// ends. While stopped, the signal is read, shown, compared with the threshold and passed to
// m_hold, whose answer restarts the sweep or sets the state LED.
void CRFBandScopeView::OnAlertTimer() {
    m_alertLog.OnTimer();
    RefreshHolderNotice();
    // What the radio does while another window has it is that window's business: no read-out,
    // no alert and no end of a hold here.
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) return;
    if (sweep_field::Read<uint16_t>(Record(), sweep_field::kFlags) & kRFBandScopeAlertsFastModeFlag)
        DecayStaleBins();
    PlotWidget* plot = Plot();
    const bool marker = plot && plot->AnnotationCount() > kRFBandScopeAlertsTunedMarker;
    if (!m_stopped) {
        if (marker) plot->SetAnnotationVisible(kRFBandScopeAlertsTunedMarker, false);
        return;
    }
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t step = Get32(record, sweep_field::kStep);
    if (marker && stop > start) {
        // The position is a percentage of the swept span, moved right by a quarter step. With a
        // start of 100 MHz, a stop of 101 MHz, a step of 20 kHz and the radio at 100.5 MHz, it is
        // (500000 + 5000) / 1000000 * 100 = 50.5. Converting to double first keeps a frequency
        // below the start from wrapping round.
        const double x = (double(record.frequency) - start + step / 4.0) / double(stop - start) * 100.0;
        plot->SetAnnotationLine(kRFBandScopeAlertsTunedMarker, x, 0, x, 100);
        plot->SetAnnotationVisible(kRFBandScopeAlertsTunedMarker, true);
    }
    const uint32_t now = scan_timer_read();
    auto status = std::make_unique<::device>();
    m_pRig->DeviceStatus(status.get());
    const int16_t level = m_pRig->CalibratedSignal(status->signal, 1);
    ShowReadout(status->current_vfo.frequency, level);
    // An open squelch alone does not keep a hold active. The level must also reach the threshold,
    // in a bin that is not locked out.
    const bool active = status->squelch_open && IsThresholdHit(record.frequency, level);
    ReportRecorderStatus();
    // The time-out is read again on every tick, so a change takes effect during a hold.
    const uint32_t timeOut =
        m_timeOutList.m_hWnd
            ? uint32_t(CScanApp::GetScanApp()->GetProfileIntA(m_section.c_str(), "TimeOut", 0))
            : 0;
    switch (m_hold.Tick(now, active, AlertDelay(), timeOut)) {
    case AlertHold::Resume:
        StartSweep();
        break;
    case AlertHold::Active:
        ShowAlertState(0x00FFFF, "ACTIVE");
        break;
    case AlertHold::Delay:
        ShowAlertState(0xFFFF00, "DELAY");
        break;
    case AlertHold::Idle:
        break;
    }
}

// ---- The recorder ----

void CRFBandScopeView::ReportRecorderStatus() {
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(GetParentFrame());
    if (!m_pRig || !frame || !m_pRig->IsOpenFor(frame)) return;
    if (!frame->m_pAudioRack) frame->CreateAudioRack();
    const bool record = (ViewOptions() & kRecordAudio) != 0;
    if (m_pRig->remoteKind == 2 && frame->m_pAudioRack)
        if (CAudioRec* recorder = m_pRig->GetAudioLog()) recorder->m_remoteRecord = record ? 255 : 0;
    m_pRig->LogStatusTagged(m_section.c_str(), record ? 2 : 8);
}

// ---- Lists and switches ----

void CRFBandScopeView::OnAlarmChanged() {
    if (!m_alarmList.m_hWnd || m_alarmList.GetCurSel() < 0 || !m_pRange) return;
    // The item data holds the level, at most 25, so it fits the byte.
    m_pRange->m_alarmLevel = uint8_t(m_alarmList.GetItemData(m_alarmList.GetCurSel()));
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFBandScopeView::OnAlertDelayChanged() {
    if (m_alertDelayList.m_hWnd)
        CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "AlertDelay",
                                                m_alertDelayList.GetCurSel());
}

void CRFBandScopeView::OnTimeOutChanged() {
    if (!m_timeOutList.m_hWnd || m_timeOutList.GetCurSel() < 0) return;
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), "TimeOut",
                                            int(m_timeOutList.GetItemData(m_timeOutList.GetCurSel())));
}

void CRFBandScopeView::OnTuneOnAlertClicked() {
    if (!m_tuneOnAlert.m_hWnd) return;
    const bool on = m_tuneOnAlert.GetActive() != FALSE;
    if (on) {
        ShowAlertState(0x00FF00, "Ready");
    } else {
        // Switching the option off during a hold restarts the sweep at once, rather than leaving
        // it stopped until the hold's timer ends it.
        if (m_stopped) StartSweep();
        ShowAlertState(0x0000FF, "Off");
    }
    SetViewOption(kTuneOnAlert, on);
}

void CRFBandScopeView::OnLogAlertsClicked() {
    if (m_logAlerts.m_hWnd) SetViewOption(kLogAlerts, m_logAlerts.GetActive() != FALSE);
}

void CRFBandScopeView::OnRecordAudioClicked() {
    if (!m_recordAudio.m_hWnd) return;
    SetViewOption(kRecordAudio, m_recordAudio.GetActive() != FALSE);
    ReportRecorderStatus();
}

void CRFBandScopeView::OnLogSettings() {
    m_alertLog.Settings();
}

// ---- The zoom box ----

void CRFBandScopeView::OnPlotZoomBox(long&, long&, long& right, long& bottom, BOOL&) {
    PlotWidget* plot = Plot();
    if (!plot) return;
    right = std::min<long>(right, plot->PercentXToPixel(100));
    bottom = std::min<long>(bottom, plot->PercentYToPixel(0));
}
