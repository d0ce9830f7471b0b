// The signal data recorder's control panel (form 27399): the trigger settings, the engine's
// state and pass read-outs, the squelch knob, and the engine's history into the list and log.
#include "mfc/precompiled.h"

#include "scopes/SignalRecFrame.h"

#include "dravik/group_objects.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "logs/hist_view.h"
#include "mfc/common_controls.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "radio/radio_panes.h"
#include "scopes/scope_icons.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

// Connects the panel's controls with the roster's settings block, the frame and the engine.
// OnInitialUpdate fetches the block, shows it, starts the panel timer and posts the start command.
// After that, each control handler reads a copy through Settings(), changes it and hands it to
// StoreSettings. History messages drain the engine's records into the list and the log, while mode
// messages and the timer both end in ShowEngineState. Controls are tested for a window before use,
// as some may be absent.
IMPLEMENT_DYNCREATE(CSignalRecView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CSignalRecView, CEnhancedFormView)
ON_MESSAGE(WM_SCAN_MODE_CHANGED, OnModeMessage)
ON_MESSAGE(WM_SCAN_HISTORY, OnHistoryMessage)
ON_WM_TIMER()
ON_COMMAND(IDC_SR_LOGGING, OnLogging)
ON_BN_CLICKED(IDC_SR_BEEP, OnBeep)
ON_COMMAND_RANGE(ID_SIGNAL_REC_TRIGGER, ID_SIGNAL_REC_TRIGGER, OnFrameCommand)
ON_COMMAND_RANGE(ID_SIGNAL_REC_START, ID_SIGNAL_REC_PAUSE, OnFrameCommand)
ON_EN_KILLFOCUS(IDC_SR_SECONDS, OnSecondsChanged)
ON_EN_KILLFOCUS(IDC_SR_MINUTES, OnMinutesChanged)
ON_EN_KILLFOCUS(IDC_SR_HOURS, OnHoursChanged)
ON_NOTIFY(UDN_DELTAPOS, IDC_SR_CYCLES_SPIN, OnCyclesSpin)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CSignalRecView, CEnhancedFormView)
ON_EVENT(CSignalRecView, IDC_SR_MODE, switch_rotary::kEventPositionChange, OnModeSwitched, VTS_NONE)
ON_EVENT(CSignalRecView, IDC_SR_SQUELCH, knob::kEventPositionChangeUser, OnSquelchTurned, VTS_NONE)
ON_EVENT(CSignalRecView, IDC_SR_SQUELCH, knob::kEventMouseUp, OnSquelchReleased, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CSignalRecView, IDC_SR_SQUELCH, knob::kEventReset, OnSquelchReset, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

constexpr UINT_PTR kPanelTimer = 1;
constexpr UINT kPanelPeriodMs = 250;
constexpr BYTE kPausedMode = 7;
constexpr COLORREF kTriggerColor = 0x00FFFF, kHoldColor = 0x0000FF, kRunColor = 0x00FF00;
// The switch's position is stored directly as the mode, so this count, the captions and
// SignalRecSettings::Mode must keep the same order.
constexpr int kModeCount = 5;
// The trigger modes by position: continuous, manual, every n seconds, minutes, hours.
constexpr const char* kModeCaptions = "Cont.,Manual,Secs,Mins,Hours";
// The text of kIntervalRefused names this limit too, so the two must change together.
constexpr unsigned kLongestInterval = 999;
constexpr ButtonIcon kButtonIcons[] = {{ID_SIGNAL_REC_START, IDI_SCOPE_START},
                                       {ID_SIGNAL_REC_PAUSE, IDI_SCOPE_PAUSE},
                                       {ID_SIGNAL_REC_TRIGGER, 27872},
                                       {IDC_SR_LOGGING, IDI_SCOPE_LOG_SETTINGS},
                                       {IDC_SR_BEEP, 28137}};

std::string WindowText(CWnd* window) {
    CString text;
    if (window) window->GetWindowText(text);
    return text.c_str();
}

} // namespace

// The names follow the order of the log's outputs. With the first and third on, the tip reads
// "Logging: ASCII, Binary".
std::string SignalRecLoggingTip(const CLog& log) {
    static const char* const kForms[kLogFormCount] = {"ASCII", "Comma Delimited", "Binary", "Database"};
    std::string chosen;
    for (int form = 0; form < kLogFormCount; ++form) {
        if (!log.m_outputs[form].on) continue;
        if (!chosen.empty()) chosen += ", ";
        chosen += kForms[form];
    }
    return "Logging: " + (chosen.empty() ? std::string("none") : chosen);
}

CSignalRecView::CSignalRecView() : CEnhancedFormView(IDD_SIGNAL_REC_VIEW) {}

BOOL CSignalRecView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                            UINT id, CCreateContext* context) {
    if (!CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    // The frame and the chart write to the displays before the first showing may have come.
    CDataExchange dx(this, FALSE);
    // OnInitialUpdate may run the exchange again; that is harmless because controls already bound
    // are skipped.
    DoDataExchange(&dx);
    EnableToolTips(TRUE);
    return TRUE;
}

void CSignalRecView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // Binds a control only if its member has no window yet and the form has the control.
    // DDX_Control must not attach a member twice, and a squelch knob that was destroyed is simply
    // passed over.
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_SR_BEEP, m_beep);
    bind(IDC_SR_CYCLES_SPIN, m_cyclesSpin);
    bind(IDC_SR_MODE, m_mode);
    bind(IDC_SR_SECONDS_LED, m_secondsLed);
    bind(IDC_SR_MINUTES_LED, m_minutesLed);
    bind(IDC_SR_HOURS_LED, m_hoursLed);
    bind(IDC_SR_STATE, m_state);
    bind(IDC_SR_MANUAL_LED, m_manualLed);
    bind(IDC_SR_LOGGING_LED, m_loggingLed);
    bind(IDC_SR_PASS_TIME, m_passTime);
    bind(IDC_SR_SINCE_TRIGGER, m_sinceTrigger);
    bind(IDC_SR_CHANNELS, m_channels);
    bind(IDC_SR_PASSES, m_passes);
    bind(IDC_SR_CYCLES, m_cycles);
    bind(IDC_SR_RATE, m_rate);
    bind(IDC_SR_PASS_SECONDS, m_passSeconds);
    bind(IDC_SR_FREQUENCY, m_frequency);
    bind(IDC_SR_LEVEL, m_level);
    bind(IDC_SR_SQUELCH, m_squelch);
    bind(IDC_SR_RIG_NAME, m_rigName);
}

CSignalRecFrame* CSignalRecView::Frame() const {
    return dynamic_cast<CSignalRecFrame*>(GetParentFrame());
}

Rig* CSignalRecView::TheRig() const {
    CSignalRecFrame* frame = Frame();
    return frame ? frame->m_pRig : nullptr;
}

void CSignalRecView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    CSignalRecFrame* frame = Frame();
    Rig* rig = TheRig();
    auto* doc = dynamic_cast<CRosterDoc*>(GetDocument());
    // Without a frame, rig or roster document nothing is set up: no settings block, no timer and
    // no start.
    if (!frame || !rig || !doc) return;
    CScanApp* app = CScanApp::GetScanApp();

    if (m_rigName.m_hWnd) m_rigName.SetWindowText(rig->name.c_str());
    SetButtonIcons(*this, kButtonIcons, std::size(kButtonIcons));
    frame->ShowWindow(SW_SHOW);
    if (m_manualLed.m_hWnd) m_manualLed.SetLedCaption("Manual");
    if (m_loggingLed.m_hWnd) m_loggingLed.SetLedCaption("Log");

    if (m_squelch.m_hWnd) {
        const Radio* radio = rig->radio;
        // The knob takes its range before its position. For a radio without squelch control the
        // knob and caption are destroyed, and ApplySquelch then returns early because the member
        // has no window.
        if (radio && (radio->controls & RADIO_CONTROL_SQUELCH)) {
            m_squelch.SetPositionMin(radio->receiverControls[CONTROL_SQUELCH].minimum);
            m_squelch.SetPositionMax(radio->receiverControls[CONTROL_SQUELCH].maximum);
            // Set without an event, so showing the default doesn't run OnSquelchTurned and send it
            // to the radio.
            m_squelch.SetPositionNoEvent(radio->squelchDefault);
        } else {
            m_squelch.DestroyWindow();
            if (CWnd* caption = GetDlgItem(int(IDC_SR_SQUELCH_CAPTION))) caption->DestroyWindow();
        }
    }

    // A document that has no roster yet gets one with a single slot, and a path made from the
    // rig's name. The root must be set before the scan list is shown again and before the settings
    // block is fetched from the roster.
    if (!doc->GetRoster()) {
        auto* roster = new Roster;
        roster->AddObject(new Slot, 1);
        doc->SetRoot(roster);
        // The rig's name keeps everything but its "@" in the file's name.
        std::string bare = rig->name;
        bare.erase(std::remove(bare.begin(), bare.end(), '@'), bare.end());
        // FALSE keeps this generated path out of the recent file list.
        doc->SetPathName(app->MakeDocPath(SafeFileName(bare) + ".qwe").c_str(), FALSE);
        doc->SetModifiedFlag();
        if (CScanListPane* scanList = frame->ScanListRole()) scanList->ShowListAgain();
    }
    // After the path, which would name the document after its file.
    // The calibration mark is shown with the name, not part of it.
    doc->SetTitle(("Signal Data Recorder - " + rig->name).c_str());
    doc->SetTitleNote(rig->calibrated ? " [Calibrated]" : " [Uncalibrated]");
    // Must come before the settings are shown or changed: while m_pSettings is null, Settings()
    // returns the defaults and StoreSettings drops what it is given.
    m_pSettings = SignalRecSettings::Fetch(doc->GetRoster());
    ShowSettings(Settings());

    // Written after the path is settled, so the rig's profile names the document whether it was
    // just made or already had its roster.
    app->WriteProfileStringA(rig->profileSection.c_str(), kSignalRecFileKey, doc->GetPathName().c_str());
    SetTimer(kPanelTimer, kPanelPeriodMs, nullptr);
    // Posted, not called, so the start runs from the message loop after this first update has
    // returned.
    frame->PostMessage(WM_COMMAND, ID_SIGNAL_REC_START, 0);
}

SignalRecSettings CSignalRecView::Settings() const {
    // The result is a copy; a change reaches the document only through StoreSettings.
    return m_pSettings ? SignalRecSettings::Read(*m_pSettings) : SignalRecSettings();
}

void CSignalRecView::StoreSettings(const SignalRecSettings& settings) {
    if (!m_pSettings) return;
    settings.Write(*m_pSettings);
    if (CDocument* doc = GetDocument()) doc->SetModifiedFlag();
}

void CSignalRecView::ShowSettings(const SignalRecSettings& settings) {
    if (m_beep.m_hWnd) m_beep.SetCheck(settings.beep ? BST_CHECKED : BST_UNCHECKED);
    if (m_cycles.m_hWnd) m_cycles.SetValue(long(settings.cycles));
    if (m_mode.m_hWnd) {
        m_mode.SetPositionCount(kModeCount);
        m_mode.SetTextProperty(switch_rotary::kPositionCaptions, kModeCaptions);
        m_mode.SetPosition(settings.mode);
    }
    for (auto [id, value] : {std::pair<UINT, unsigned>{IDC_SR_SECONDS, settings.seconds},
                             {IDC_SR_MINUTES, settings.minutes},
                             {IDC_SR_HOURS, settings.hours}})
        if (CWnd* edit = GetDlgItem(int(id))) edit->SetWindowText(std::to_string(value).c_str());
    // At most one of the three lights is on; in the continuous and manual modes all are off.
    if (m_secondsLed.m_hWnd) m_secondsLed.SetActive(settings.mode == SignalRecSettings::kSeconds);
    if (m_minutesLed.m_hWnd) m_minutesLed.SetActive(settings.mode == SignalRecSettings::kMinutes);
    if (m_hoursLed.m_hWnd) m_hoursLed.SetActive(settings.mode == SignalRecSettings::kHours);
}

// ---- Settings controls ----

void CSignalRecView::IntervalChanged(UINT id) {
    SignalRecSettings settings = Settings();
    // A reference into the local copy: assigning to it changes the settings that are stored below.
    // Any id other than seconds or minutes means hours.
    uint16_t& interval = id == IDC_SR_SECONDS   ? settings.seconds
                         : id == IDC_SR_MINUTES ? settings.minutes
                                                : settings.hours;
    const std::string text = WindowText(GetDlgItem(int(id)));
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number in range. "15" is taken; "12x" stops at the x and is
    // refused, as are an empty edit, "0" and "1000". A number too long for strtol comes back as
    // its limit and fails the range test.
    if (text.empty() || *end != '\0' || value < 1 || value > long(kLongestInterval)) {
        ShowRefusal(kIntervalRefused, MB_ICONASTERISK);
        // The edit still holds the refused text, so the stored value is written back into it.
        if (CWnd* edit = GetDlgItem(int(id))) edit->SetWindowText(std::to_string(interval).c_str());
        return;
    }
    // Leaving the edit without a change doesn't mark the document as modified.
    if (uint16_t(value) == interval) return;
    interval = uint16_t(value);
    StoreSettings(settings);
}

void CSignalRecView::OnBeep() {
    // The button checks itself when pressed; the setting follows it.
    SignalRecSettings settings = Settings();
    // A checked button is stored as 255, not 1, so test the setting for zero or nonzero.
    settings.beep = m_beep.m_hWnd && m_beep.GetCheck() == BST_CHECKED ? 255 : 0;
    StoreSettings(settings);
}

void CSignalRecView::OnCyclesSpin(NMHDR* header, LRESULT* result) {
    if (result) *result = 1; // the spin's own position is not used
    const auto* step = reinterpret_cast<NMUPDOWN*>(header);
    // Only the sign of the step counts: negative adds one cycle, anything else takes one away,
    // however large the step is.
    CyclesSpun(step && step->iDelta < 0 ? 1 : -1);
}

void CSignalRecView::CyclesSpun(int delta) {
    SignalRecSettings settings = Settings();
    // The sum is cut to a byte and 0 is never stored. Down from 1 gives 0 and is put back to 1; up
    // from 255 wraps to 0 and so also becomes 1.
    settings.cycles = BYTE(settings.cycles + delta);
    if (settings.cycles == 0) settings.cycles = 1;
    StoreSettings(settings);
    if (m_cycles.m_hWnd) m_cycles.SetValue(long(settings.cycles));
    // The engine takes the new count with its program.
    CSignalRecFrame* frame = Frame();
    if (!frame) return;
    // The order matters: the engine is paused first, and the reload flag is set before OnStart so
    // that the restart can see it.
    frame->OnPause();
    frame->m_reload = 255;
    frame->OnStart();
}

void CSignalRecView::OnModeSwitched() {
    ModeChanged();
}

void CSignalRecView::ModeChanged() {
    if (!m_mode.m_hWnd) return;
    SignalRecSettings settings = Settings();
    const BYTE before = settings.mode;
    // Held to 0-4 so that the byte stored is a valid mode; position 3, for example, is kMinutes.
    settings.mode = BYTE(std::clamp(m_mode.GetPosition(), 0L, long(kModeCount - 1)));
    StoreSettings(settings);
    ShowSettings(settings);
    Rig* rig = TheRig();
    // The continuous mode triggers on every timer tick, so passes may be running when manual is
    // chosen. Pausing the engine makes it wait for the operator. Other mode changes send the
    // engine no command.
    if (before == SignalRecSettings::kContinuous && settings.mode == SignalRecSettings::kManual && rig)
        rig->EngineCommand(ECMD_PAUSE);
}

void CSignalRecView::OnLogging() {
    if (CSignalRecFrame* frame = Frame()) frame->m_log.Settings();
}

void CSignalRecView::OnFrameCommand(UINT id) {
    CSignalRecFrame* frame = Frame();
    if (!frame) return;
    // The ids arrive through two ranges in the message map because the trigger's id is not next to
    // those of start and pause.
    if (id == ID_SIGNAL_REC_START) frame->OnStart();
    if (id == ID_SIGNAL_REC_PAUSE) frame->OnPause();
    if (id == ID_SIGNAL_REC_TRIGGER) frame->OnTriggerNow();
}

// ---- Squelch ----

void CSignalRecView::ApplySquelch(bool store) {
    Rig* rig = TheRig();
    if (!rig || !rig->radio || !m_squelch.m_hWnd) return;
    // Adding a half before floor rounds to the nearest step: 4.6 becomes 5 and 4.4 becomes 4. Only
    // the low byte of the converted value goes to the radio and the profile.
    const WORD raw = rig->radio->SquelchRadioToRaw(std::floor(m_squelch.GetPosition() + 0.5));
    rig->SetSquelch(raw & 0xFF);
    if (store) CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "Squelch", raw & 0xFF);
}

void CSignalRecView::OnSquelchTurned() {
    // The radio follows the knob while it turns, but the profile is not written at each step.
    ApplySquelch(false);
}

void CSignalRecView::OnSquelchReleased(short, short, long, long) {
    // The profile gets the value when the mouse button is let go, one write for a whole drag.
    ApplySquelch(true);
}

void CSignalRecView::OnSquelchReset() {
    Rig* rig = TheRig();
    if (rig && rig->radio && m_squelch.m_hWnd) m_squelch.SetPositionNoEvent(rig->radio->squelchDefault);
}

// ---- The engine's messages ----

void CSignalRecView::TakeHistoryRecord(scan_history_record& record) {
    if (record.frequency == 0) return;
    CSignalRecFrame* frame = Frame();
    auto* doc = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = doc ? doc->GetRoster() : nullptr;
    Rig* rig = TheRig();
    // The record's tag leads back to its channel in the roster. A tag that finds nothing leaves
    // the channel and user null, and the record is still listed and logged.
    Object* channel = roster ? roster->TagToObject(uint32_t(record.tag)) : nullptr;
    Object* user =
        channel ? scan_format_user_details(channel, roster, &record.id, nullptr, nullptr) : nullptr;
    // The user's name comes first, then the channel's, and the name is empty when neither was
    // found.
    const std::string name = user ? user->m_name : channel ? channel->m_name : std::string();
    if (frame && frame->m_pHistory) frame->m_pHistory->AddEntry(record, channel, user, rig);
    if (frame) frame->m_log.LogEntry(std::string(), rig, record, name);
}

LRESULT CSignalRecView::OnHistoryMessage(WPARAM, LPARAM) {
    Rig* rig = TheRig();
    if (!rig) return 0;
    scan_history_record record{};
    // One message may stand for several records, so the queue is read until GetHistory reports
    // something other than SCAN_OK.
    while (rig->GetHistory(&record) == SCAN_OK) {
        TakeHistoryRecord(record);
        // Cleared before each read so that no field of one record carries over into the next.
        record = scan_history_record{};
    }
    return 0;
}

LRESULT CSignalRecView::OnModeMessage(WPARAM, LPARAM) {
    ShowEngineState(false);
    return 0;
}

void CSignalRecView::OnTimer(UINT_PTR id) {
    if (id == kPanelTimer) ShowEngineState(true);
}

void CSignalRecView::ShowEngineState(bool fromTimer) {
    CSignalRecFrame* frame = Frame();
    Rig* rig = TheRig();
    if (!frame || !rig || !rig->IsEngineOpen()) return;
    // Timer updates need the frame to own the engine, while a mode message updates the light even
    // when it doesn't.
    if (fromTimer && !frame->OwnsEngine()) return;
    auto status = std::make_unique<scan_engine>();
    if (rig->EngineStatus(status.get()) != 0) return;
    if (m_state.m_hWnd) {
        // Hold is tested before the paused mode, so a status with both shows TRIG.
        if (status->hold != 0) {
            m_state.SetActiveColor(kTriggerColor);
            m_state.SetLedCaption("TRIG");
            if (Settings().mode == SignalRecSettings::kManual && m_manualLed.m_hWnd)
                m_manualLed.SetActive(TRUE);
        } else if (status->mode == kPausedMode) {
            m_state.SetActiveColor(kHoldColor);
            m_state.SetLedCaption("HOLD");
        } else {
            m_state.SetActiveColor(kRunColor);
            m_state.SetLedCaption("RUN");
        }
        m_state.SetActive(TRUE);
    }
    // A mode message ends here with the light and the channel count; the pass read-outs below
    // change only on the timer.
    if (!fromTimer) {
        if (m_channels.m_hWnd) m_channels.SetValue(long(frame->m_channelCount));
        return;
    }
    // A change in the pass count marks a finished pass. The clock shows the local time at which
    // this tick noticed it, up to about a quarter second late: 13:05:09 is set as 46800 + 300 + 9
    // = 47109 seconds. The chart is repainted only then, not on every tick.
    if (status->pass_count != m_lastPasses) {
        m_lastPasses = status->pass_count;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        if (m_passTime.m_hWnd)
            m_passTime.SetSeconds(local.tm_hour * 3600.0 + local.tm_min * 60 + local.tm_sec);
        if (frame->m_pChart && frame->m_pChart->GetSafeHwnd()) frame->m_pChart->Invalidate(FALSE);
    }
    if (m_passes.m_hWnd) m_passes.SetValue(long(status->pass_count));
    // Under a millisecond a step averages 0 ms: the rate shown stays as it was.
    if (status->step_count != 0) {
        // Whole-number division twice: 1200 ms over 50 steps averages 24 ms, and 1000 / 24 shows
        // 41 channels a second.
        const uint32_t averageMs = status->step_time_sum / status->step_count;
        if (averageMs != 0 && m_rate.m_hWnd) m_rate.SetValue(double(1000 / averageMs));
    }
    if (m_passSeconds.m_hWnd) m_passSeconds.SetValue(status->last_pass_ms / 1000.0);
    // A first trigger time of 0 means none has come yet, and the clock is then left as it is.
    if (frame->m_firstTrigger != 0 && m_sinceTrigger.m_hWnd)
        m_sinceTrigger.SetSeconds(double(scan_get_time(nullptr) - frame->m_firstTrigger));
    if (m_loggingLed.m_hWnd) {
        // Lit when at least one output is on, by the same flags that SignalRecLoggingTip reads, so
        // the light and the tip agree.
        bool on = false;
        for (const LogOutput& output : frame->m_log.m_outputs)
            on = on || output.on;
        m_loggingLed.SetActive(on);
    }
}

BOOL CSignalRecView::OnToolTipNotify(UINT, NMHDR* header, LRESULT* result) {
    return AnswerToolTipRequest(header, result, [this](UINT id) {
        // Other controls take the string resource numbered like their id. The logging tip is built
        // at each request, so it follows the log's current settings.
        if (id != IDC_SR_LOGGING) return std::string(AfxLoadString(id).c_str());
        CSignalRecFrame* frame = Frame();
        return frame ? SignalRecLoggingTip(frame->m_log) : std::string();
    });
}
