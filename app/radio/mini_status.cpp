/*
 * Runs a small topmost window that mirrors one radio frame and passes clicks back to it.
 * CMiniStatus is the window: it chooses a form for the radio, keeps its position in the profile
 * and holds a CMiniStatusBar as its client. Status, frequency and radio-gone calls go through the
 * window to the bar, which sets its lamps, meter and digits. Clicks travel the other way, as
 * commands to the radio view or the frame. The forms differ in their controls, so an optional
 * control is used only after its m_hWnd has been tested.
 */
#include "mfc/precompiled.h"

#include "radio/mini_status.h"

#include "dravik/audio_log.h"
#include "dravik/device_descriptor.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "engine/scan_records.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/gdi.h"
#include "mfc/mdi.h"
#include "mfc/wnd_messages.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/audio_rec.h"
#include "shell/resource.h"
#include "shell/rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr DWORD kMiniFrameStyle = 0x00C80500; // caption, system menu, thick frame, synchronous activation
constexpr DWORD kBarStyle = 0x50002830;       // child, visible, top-aligned, tool tips and fly-by help
constexpr int kColorMenu = 4;
constexpr int kDefaultPlace = 100;
// One shared bit is enough: FormFor picks a trunking form when the radio's system types overlap
// this mask anywhere.
constexpr UINT kTrunkingSystemTypes = 0x1146;

// Buttons whose command goes to the radio view, with their icons.
struct IconButton {
    UINT id;
    UINT icon;
};
// Read by index alongside m_iconButtons in DoDataExchange and CreateBar, so the order and the
// number of entries have to match that array. The same goes for kCoolButtons with m_coolButtons
// and kLabelIds with m_labels.
constexpr IconButton kIconButtons[] = {{IDC_MS_SCAN_KEY, IDI_RADIO_TO_PC},
                                       {IDC_MS_KEY_PASS4, 27872},
                                       {IDC_MS_LOCK_OUT_TOGGLE, 28498},
                                       {IDC_MS_HOLD_KEY, IDI_PAUSE},
                                       {28543, 28543},
                                       {28544, 28544},
                                       {ID_APPLY_STORED_LOCK_OUTS, IDI_RESET}};
// The frame's bitmap buttons: up, down and focus bitmaps.
struct CoolButton {
    UINT id;
    UINT up, down, focus;
};
// The bitmap order differs between entries: for the first two the down picture follows the up
// picture and focus comes last, while for the other four focus comes second and down third.
constexpr CoolButton kCoolButtons[] = {
    {ID_RESUME_SCANNING, IDB_MS_RESUME, IDB_MS_RESUME + 1, IDB_MS_RESUME + 2},
    {ID_PAUSE_SCANNING, IDB_MS_PAUSE, IDB_MS_PAUSE + 1, IDB_MS_PAUSE + 2},
    {ID_RADIO_LOCK_OUT, IDB_MS_LOCK_OUT, IDB_MS_LOCK_OUT + 2, IDB_MS_LOCK_OUT + 1},
    {ID_RADIO_TEMP_LOCK_OUT, IDB_MS_TEMP_LOCK_OUT, IDB_MS_TEMP_LOCK_OUT + 2, IDB_MS_TEMP_LOCK_OUT + 1},
    {IDC_MS_ID_HOLD_BUTTON, IDB_MS_ID_HOLD, IDB_MS_ID_HOLD + 2, IDB_MS_ID_HOLD + 1},
    {ID_STORE_ID_AND_LOCK_OUT, IDB_MS_STORE_ID, IDB_MS_STORE_ID + 2, IDB_MS_STORE_ID + 1}};
constexpr UINT kLabelIds[] = {IDC_MS_LINE1, IDC_MS_LINE2, IDC_MS_LINE3, IDC_MS_STATUS_LINE};
constexpr UINT kMuteIcon = 29803, kMonitorIcon = 29804;

bool InRange(BYTE value, BYTE low, BYTE high) {
    return value >= low && value <= high;
}

enum class ScanState { Paused, Scanning, Channel, LockOut, Unchanged };

// Sorts the engine's scan mode into what the three state lamps can show. The ranges do not
// overlap, so the order of the tests does not matter: 7 is Paused, 12 and 35 are Scanning, 26 is
// Channel and 30 is LockOut.
ScanState StateOf(BYTE mode) {
    if (mode == 0 || mode == 7) return ScanState::Paused;
    if (InRange(mode, 1, 4) || InRange(mode, 9, 14) || InRange(mode, 20, 25) || InRange(mode, 34, 36))
        return ScanState::Scanning;
    if (mode == 5 || mode == 8 || mode == 26) return ScanState::Channel;
    if (mode == 6 || InRange(mode, 27, 33)) return ScanState::LockOut;
    return ScanState::Unchanged; // 15..19 and above 36
}

// Divides as a double because signal levels are negative and integer division rounds towards zero:
// -127 has to give -130, where -127 / 10 * 10 would give -120.
int FloorTen(int level) {
    return int(std::floor(level / 10.0)) * 10;
}
int CeilTen(int level) {
    return int(std::ceil(level / 10.0)) * 10;
}

// Null when the frame, its rig or the rig's radio is missing, so callers test the result before
// using it.
Radio* RadioOf(const CRadioFrame* frame) {
    return frame && frame->m_pRig ? frame->m_pRig->radio : nullptr;
}

} // namespace

// ---- CMiniStatusBar ----

IMPLEMENT_DYNAMIC(CMiniStatusBar, CRack)

BEGIN_MESSAGE_MAP(CMiniStatusBar, CRack)
ON_WM_TIMER()
ON_COMMAND_RANGE(IDC_MS_SCAN_KEY, IDC_MS_SCAN_KEY, OnViewCommand)
ON_COMMAND_RANGE(IDC_MS_KEY_PASS4, IDC_MS_KEY_PASS4, OnViewCommand)
ON_COMMAND_RANGE(IDC_MS_LOCK_OUT_TOGGLE, IDC_MS_LOCK_OUT_TOGGLE, OnViewCommand)
ON_COMMAND_RANGE(IDC_MS_HOLD_KEY, IDC_MS_HOLD_KEY, OnViewCommand)
ON_COMMAND_RANGE(28543, 28544, OnViewCommand)
ON_COMMAND_RANGE(ID_APPLY_STORED_LOCK_OUTS, ID_APPLY_STORED_LOCK_OUTS, OnViewCommand)
ON_COMMAND(IDC_MS_MUTE, OnMute)
ON_COMMAND(IDC_MS_MONITOR, OnMonitor)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CMiniStatusBar, CRack)
ON_EVENT(CMiniStatusBar, IDC_MS_SCANNING, led_rectangle::kEventClick, OnScanningClick, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_HOLD, led_rectangle::kEventClick, OnHoldClick, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_RECORDER, led_rectangle::kEventClick, OnRecorderClick, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VOLUME, knob::kEventPositionChange, OnVolumeChanged, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VOLUME, knob::kEventReset, OnVolumeIgnored, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VOLUME, knob::kEventMouseUp, OnVolumeIgnored, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VFO1, switch_led::kEventClick, OnVfoLed1, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VFO1 + 1, switch_led::kEventClick, OnVfoLed2, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VFO1 + 2, switch_led::kEventClick, OnVfoLed3, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VFO1 + 3, switch_led::kEventClick, OnVfoLed4, VTS_NONE)
ON_EVENT(CMiniStatusBar, IDC_MS_VFO1 + 4, switch_led::kEventClick, OnVfoLed5, VTS_NONE)
END_EVENTSINK_MAP()

CMiniStatusBar::CMiniStatusBar() = default;

// Binds the control members to the windows of whichever form was loaded. A control the form lacks
// keeps a null m_hWnd, which is what the rest of the class tests before touching it.
void CMiniStatusBar::DoDataExchange(CDataExchange* dx) {
    CRack::DoDataExchange(dx);
    struct Binding {
        UINT id;
        CWnd* control;
    };
    // The first six are on every form; the rest are bound only when the form has them.
    std::vector<Binding> table = {{IDC_MS_SCANNING, &m_scanning},
                                  {IDC_MS_HOLD, &m_hold},
                                  {IDC_MS_LOCK_OUT_MODE, &m_lockOutMode},
                                  {IDC_MS_SQUELCH, &m_squelch},
                                  {IDC_MS_RECORDER, &m_recorder},
                                  {IDC_MS_FREQUENCY, &m_frequency},
                                  {IDC_MS_QUICK_TUNE, &m_quickTune},
                                  {IDC_MS_MUTE, &m_mute},
                                  {IDC_MS_MONITOR, &m_monitor},
                                  {IDC_MS_AUDIO_LEVEL, &m_audioLevel},
                                  {IDC_MS_VOLUME, &m_volume},
                                  {IDC_MS_SEARCHING, &m_searching},
                                  {IDC_MS_ID_HOLD, &m_idHold},
                                  {IDC_MS_RIG_NAME, &m_rigName},
                                  {IDC_MS_S_METER, &m_sMeter},
                                  {IDC_MS_ID, &m_id}};
    // Everything appended from here on has an index of 6 or more and so counts as optional in the
    // loop below. A control inserted among the first six entries would be bound without a check
    // that the form has it.
    for (std::size_t i = 0; i < m_iconButtons.size(); ++i)
        table.push_back({kIconButtons[i].id, &m_iconButtons[i]});
    for (std::size_t i = 0; i < m_coolButtons.size(); ++i)
        table.push_back({kCoolButtons[i].id, &m_coolButtons[i]});
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        table.push_back({kLabelIds[i], &m_labels[i]});
    for (int i = 0; i < kVfoLeds; ++i)
        table.push_back({UINT(IDC_MS_VFO1 + i), &m_vfoLeds[i]});
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Binding& binding = table[i];
        if (i >= 6 && !GetDlgItem(int(binding.id))) continue;
        if (binding.control->m_hWnd) continue; // a second exchange
        DDX_Control(dx, int(binding.id), *binding.control);
        if (binding.control->m_hWnd) m_bound.push_back(binding.id);
    }
}

// Answers from the ids that DoDataExchange really attached, so it is false for everything until
// the first exchange has run.
bool CMiniStatusBar::IsBound(UINT id) const {
    return std::find(m_bound.begin(), m_bound.end(), id) != m_bound.end();
}

// Loads the form and dresses the controls it turned out to have. The caller has to set ownerFrame
// first: without a frame that has a radio view, the function stops after loading the form, before
// any colours, scale, quick tune or timer.
int CMiniStatusBar::CreateBar(CWnd* parent, UINT formId, UINT style) {
    // Any non-zero value works; UpdateStatus tests this flag before it drives the searching lamp,
    // so that lamp stays untouched on the other forms.
    if (formId == IDD_MINI_STATUS_TRUNKING) lockOutIndicator = 255;
    if (!CRack::Create(parent, formId, style, formId)) return 1;
    if (!ownerFrame || !ownerFrame->GetRadioView()) return 1;

    for (std::size_t i = 0; i < m_coolButtons.size(); ++i)
        if (m_coolButtons[i].m_hWnd)
            m_coolButtons[i].LoadBitmaps(kCoolButtons[i].up, kCoolButtons[i].down, kCoolButtons[i].focus);
    for (std::size_t i = 0; i < m_iconButtons.size(); ++i)
        if (m_iconButtons[i].m_hWnd) m_iconButtons[i].SetIcon(CSize(16, 16), kIconButtons[i].icon);
    // The cast gives null under another application class. The buttons then miss the application's
    // styling but still get their icons.
    auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    if (m_mute.m_hWnd) {
        if (app) app->StyleMuteButton(&m_mute, nullptr);
        m_mute.SetIcon(CSize(16, 16), kMuteIcon);
        m_mute.SetImageGap(-12);
    }
    if (m_monitor.m_hWnd) {
        if (app) app->StyleButton(&m_monitor, nullptr);
        m_monitor.SetIcon(CSize(16, 16), kMonitorIcon);
        m_monitor.SetImageGap(-12);
    }
    // Needs no m_hWnd test, as the frequency display is among the six controls on every form; the
    // ID display below is optional.
    m_frequency.SetColorProperty(seven_segment_analog::kSegmentColor, ScanColor(scan_color::kDigits));
    m_frequency.SetColorProperty(seven_segment_analog::kBackgroundColor,
                                 ScanColor(scan_color::kDigitBackground));
    if (m_id.m_hWnd) {
        m_id.SetColorProperty(lcd_matrix::kCharacterColor, ScanColor(scan_color::kDigits));
        m_id.SetColorProperty(lcd_matrix::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
    }
    SetUpScale();
    if (m_quickTune.m_hWnd) m_quickTune.Setup(ownerFrame->GetRadioView(), 4);
    // The timer is needed only on forms with VFO lamps, where it polls the view's active VFO.
    if (m_vfoLeds[0].m_hWnd) SetTimer(kVfoTimer, kVfoTimerMs, nullptr);
    return 1;
}

// The S-meter's scale from the radio's signal range, in whole tens of dBm.
void CMiniStatusBar::SetUpScale() {
    const Radio* radio = RadioOf(ownerFrame);
    if (!m_sMeter.m_hWnd || !radio) return;
    // With a range of -127 to -13 the scale runs from -130 to -10. The background colour fills up
    // to -127, green runs to -53, yellow to -33 and red to -13, and the background colour fills
    // the rest. The rounded ends thus carry no signal colour.
    const int lowest = radio->signalMinimum;
    const int highest = radio->signalMaximum;
    using namespace angular_gauge;
    m_sMeter.SetDoubleProperty(kMinimum, FloorTen(lowest));
    m_sMeter.SetDoubleProperty(kMaximum, CeilTen(highest));
    // Five sections have four set ends; the fifth starts at the highest signal and takes what is
    // left. The properties of neighbouring sections have consecutive ids, hence the + 1 to + 4
    // below.
    m_sMeter.SetLongProperty(kSectionCount, 5);
    m_sMeter.SetDoubleProperty(kSectionEnd1, lowest);
    m_sMeter.SetColorProperty(kSectionColor1, ScanColor(scan_color::kDigitBackground));
    m_sMeter.SetDoubleProperty(kSectionEnd1 + 1, highest - 40);
    // Colours are in COLORREF order, with red in the lowest byte: 0x00FFFF is yellow and 0x0000FF
    // red.
    m_sMeter.SetColorProperty(kSectionColor1 + 1, 0x00FF00);
    m_sMeter.SetDoubleProperty(kSectionEnd1 + 2, highest - 20);
    m_sMeter.SetColorProperty(kSectionColor1 + 2, 0x00FFFF);
    m_sMeter.SetDoubleProperty(kSectionEnd1 + 3, highest);
    m_sMeter.SetColorProperty(kSectionColor1 + 3, 0x0000FF);
    m_sMeter.SetColorProperty(kSectionColor1 + 4, ScanColor(scan_color::kDigitBackground));
    m_sMeter.SetTextProperty(kCaption, "S - dBm");
    m_sMeter.SetColorProperty(kPointerColor, ScanColor(scan_color::kDigits));
    m_sMeter.SetColorProperty(kTickColor, ScanColor(scan_color::kDigits));
    m_sMeter.SetColorProperty(kTickLabelColor, ScanColor(scan_color::kDigits));
    m_sMeter.SetColorProperty(kFaceColor, ScanColor(scan_color::kDigitBackground));
}

// Shows one status reading. Without both an engine and a device record nothing changes; a null rig
// is allowed, and the owner's radio then supplies the signal scale while the rig name stays as
// shown.
void CMiniStatusBar::UpdateStatus(const char*, scan_engine* engine, device* dev, Rig* rig, BYTE activity) {
    if (!engine || !dev) return;
    const Radio* radio = rig ? rig->radio : RadioOf(ownerFrame);
    // The meter follows the signal only while the squelch is open and otherwise rests at the
    // radio's minimum. The closed branch also writes to the caller's device record, so code that
    // reads the same record afterwards finds the ID cleared.
    if (dev->squelch_open) {
        m_squelch.SetActive(TRUE);
        if (m_sMeter.m_hWnd && radio) m_sMeter.SetValue(radio->scan_raw_to_dbm(dev->signal, 1));
    } else {
        m_squelch.SetActive(FALSE);
        if (m_sMeter.m_hWnd && radio) m_sMeter.SetValue(radio->signalMinimum);
        // A closed squelch forgets the last decoded ID, except on the radios that report it
        // themselves.
        if (!TypeHasTraits(dev->Type, MODEL_REPORTS_DECODED_ID))
            std::memset(&dev->current_vfo.id, 0, sizeof dev->current_vfo.id);
    }
    // Level and mute come from the rig's recorder and not from the status records, so both
    // controls keep their last state while there is no recorder.
    if (CAudioRec* recorder =
            ownerFrame && ownerFrame->m_pRig ? ownerFrame->m_pRig->GetAudioLog() : nullptr) {
        if (m_audioLevel.m_hWnd) m_audioLevel.SetValue(recorder->m_inputLevel);
        if (m_mute.m_hWnd) m_mute.SetCheck(recorder->m_mute ? 1 : 0);
    }
    m_recorder.SetActive(activity == 2 || activity == 4);
    if (m_idHold.m_hWnd) m_idHold.SetActive(engine->id_hold != 0);

    // The frequency is the panel's reading of it, shown as the panel shows it (ShowFrequency).
    switch (StateOf(engine->mode)) {
    // The three lamps are set together so that at most one is lit. Channel puts all of them out,
    // while Unchanged leaves the picture of the previous reading.
    case ScanState::Paused:
        m_scanning.SetActive(FALSE), m_hold.SetActive(TRUE), m_lockOutMode.SetActive(FALSE);
        break;
    case ScanState::Scanning:
        m_scanning.SetActive(TRUE), m_hold.SetActive(FALSE), m_lockOutMode.SetActive(FALSE);
        break;
    case ScanState::Channel:
        m_scanning.SetActive(FALSE), m_hold.SetActive(FALSE), m_lockOutMode.SetActive(FALSE);
        break;
    case ScanState::LockOut:
        m_scanning.SetActive(FALSE), m_hold.SetActive(FALSE), m_lockOutMode.SetActive(TRUE);
        break;
    case ScanState::Unchanged:
        break;
    }
    const BYTE mode = engine->mode;
    // Modes 1 to 6 and 8 to 14 put the lamp out and 20 to 36 light it. Others, the paused modes 0
    // and 7 among them, leave it alone: an engine that goes from mode 21 to 7 still shows the lamp
    // lit.
    if (lockOutIndicator && m_searching.m_hWnd) {
        if (InRange(mode, 1, 6) || InRange(mode, 8, 14))
            m_searching.SetActive(FALSE);
        else if (InRange(mode, 20, 36))
            m_searching.SetActive(TRUE);
    }
    // Has to follow the switch above, because it reads the scanning lamp just set there: a
    // scanning engine shows a blank ID, a stopped one the current ID. While an ID is held the
    // display is not touched and keeps what it showed.
    if (engine->id_hold == 0 && m_id.m_hWnd)
        m_id.ShowId(m_scanning.GetActive() ? nullptr : &engine->current_id);
    if (m_rigName.m_hWnd && rig) m_rigName.SetCaption(rig->name.c_str());
}

// Puts the bar at rest when there is no status to show: lamps out, needle at the radio's minimum,
// ID blank. The frequency given is still shown, and the caption follows the rig's name, as in
// "Base: Off"; a null caption leaves "Base: ".
void CMiniStatusBar::ShowRadioGone(Rig* rig, const char* caption, DWORD hz) {
    for (CiLedRectangleX* lamp : {&m_scanning, &m_hold, &m_lockOutMode, &m_squelch, &m_searching, &m_idHold})
        if (lamp->m_hWnd) lamp->SetActive(FALSE);
    const Radio* radio = rig ? rig->radio : RadioOf(ownerFrame);
    if (m_sMeter.m_hWnd && radio) m_sMeter.SetValue(radio->signalMinimum);
    if (m_id.m_hWnd) m_id.ShowId(nullptr);
    ShowFrequency(hz);
    if (m_rigName.m_hWnd && rig) m_rigName.SetCaption((rig->name + ": " + (caption ? caption : "")).c_str());
}

// Formats a frequency in one of three ways. A radio with VHF/UHF, or one not marked as HF, gets
// MHz with four decimals: 162550000 gives "162.5500". An HF-only radio gets "7.100500" or
// "7100.500" for 7100500, depending on the view's MHz setting. A missing radio has no capabilities
// and so uses the first form.
std::string CMiniStatusBar::FrequencyText(DWORD hz) const {
    const Radio* radio = RadioOf(ownerFrame);
    const DWORD capabilities = radio ? radio->capabilities : 0;
    char text[32];
    // Dividing by 100 cuts the last two digits and does not round: 162550099 also gives
    // "162.5500".
    if ((capabilities & RADIO_CAP_VHF_UHF) || !(capabilities & RADIO_CAP_HF))
        std::snprintf(text, sizeof text, "%u.%04u", hz / 1000000u, (hz % 1000000u) / 100u);
    else if (ownerFrame && ownerFrame->GetRadioView() && ownerFrame->GetRadioView()->m_hfInMHz)
        std::snprintf(text, sizeof text, "%u.%06u", hz / 1000000u, hz % 1000000u);
    else
        std::snprintf(text, sizeof text, "%u.%03u", hz / 1000u, hz % 1000u);
    return text;
}

// Goes through the text so that the digits agree with FrequencyText, cut-off decimals included.
// For "162.5500" the length is 8 and the point is at index 3, so the precision is 8 - 3 - 1 = 4.
// Each format of FrequencyText writes a point, so the search always finds one.
void CMiniStatusBar::ShowFrequency(DWORD hz) {
    if (!ownerFrame || !ownerFrame->GetRadioView() || !m_frequency.m_hWnd) return;
    const std::string text = FrequencyText(hz);
    // The display shows as many decimals as the text has.
    m_frequency.SetPrecision(long(text.size() - text.find('.') - 1));
    m_frequency.SetValue(std::atof(text.c_str()));
}

// The view counts VFOs from 1 and the lamps from 0: an active VFO of 3 lights lamp 2, and 0 lights
// none. A number above kVfoLeds has no lamp here and leaves them as they were.
void CMiniStatusBar::RefreshVfoLeds() {
    if (!m_vfoLeds[0].m_hWnd || !ownerFrame || !ownerFrame->GetRadioView()) return;
    const BYTE active = ownerFrame->GetRadioView()->m_activeVfo;
    if (active > kVfoLeds) return;
    // The lamps are set without raising an event, because a click event from here would run
    // OnVfoLed and press the panel's VFO button on each timer tick.
    for (int i = 0; i < kVfoLeds; ++i)
        if (m_vfoLeds[i].m_hWnd) m_vfoLeds[i].SetActiveNoEvent(active == i + 1);
}

void CMiniStatusBar::OnTimer(UINT_PTR id) {
    Default();
    if (id == kVfoTimer) RefreshVfoLeds();
}

// Carries a key of the bar to the view or the frame. Nothing is sent without a view, or when the
// id does not pass the gate and the view's controls do not reach the radio.
void CMiniStatusBar::OnViewCommand(UINT id) {
    CRadioView* view = ownerFrame ? ownerFrame->GetRadioView() : nullptr;
    if (!view) return;
    // The panel's gate judges the keys by their roles as it judges its own controls.
    if (!CRadioView::PassesGate(id) && !view->ControlReachesRadio()) return;
    // A key of the panel goes to the panel; the others are the frame's commands.
    AFX_CMDHANDLERINFO handler;
    // With a handler record passed in, OnCmdMsg only reports whether the view has a handler and
    // does not run it; the command itself is sent afterwards.
    if (view->OnCmdMsg(id, CN_COMMAND, nullptr, &handler))
        view->SendMessage(WM_COMMAND, id, 0);
    else
        SendToFrame(id);
}

// The zero lParam makes this look like a menu command to the frame, with no control behind it.
// SendToFrame instead names the bar as the sender.
void CMiniStatusBar::OnMute() {
    if (ownerFrame) ownerFrame->SendMessage(WM_COMMAND, IDC_MS_MUTE, 0);
}

void CMiniStatusBar::OnMonitor() {
    if (ownerFrame) ownerFrame->SendMessage(WM_COMMAND, IDC_MS_MONITOR, 0);
}

void CMiniStatusBar::SendToFrame(UINT command) {
    if (ownerFrame) ownerFrame->SendMessage(WM_COMMAND, command, LPARAM(m_hWnd));
}

// The lamps double as buttons. This handler and the two below only send the command; the lamps are
// set from the next status reading, so they show what the engine does and not what was asked for.
void CMiniStatusBar::OnScanningClick() {
    SendToFrame(ID_RESUME_SCANNING);
}
void CMiniStatusBar::OnHoldClick() {
    SendToFrame(ID_PAUSE_SCANNING);
}
void CMiniStatusBar::OnRecorderClick() {
    SendToFrame(ID_TOGGLE_REFRESH);
}

// The position is cut to a whole number, so 57.9 sets a volume of 57.
void CMiniStatusBar::OnVolumeChanged() {
    CAudioRec* recorder = ownerFrame && ownerFrame->m_pRig ? ownerFrame->m_pRig->GetAudioLog() : nullptr;
    if (!recorder) return;
    // Cap before narrowing: a position of 300 must not wrap round to 44.
    const double position = std::clamp(m_volume.GetPosition(), 0.0, 100.0);
    recorder->Volume(double(BYTE(position)));
}

// Works the matching VFO button on the radio panel, so that a change made here runs the panel's
// own code. The index counts from 0 and selects both the lamp and the button id after IDC_RV_VFO1.
void CMiniStatusBar::OnVfoLed(int index) {
    CRadioView* view = ownerFrame ? ownerFrame->GetRadioView() : nullptr;
    if (!view) return;
    const UINT id = UINT(IDC_RV_VFO1 + index);
    auto* button = dynamic_cast<CButton*>(view->GetDlgItem(int(id)));
    if (!button) return;
    // SetCheck changes the button without notifying its parent, so the click is sent separately.
    // The check comes first so that the panel's handler finds the button in its new state.
    button->SetCheck(m_vfoLeds[index].GetActive() ? 1 : 0);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button->m_hWnd));
}

// ---- CMiniStatus ----

IMPLEMENT_DYNAMIC(CMiniStatus, CMiniFrameWnd)

BEGIN_MESSAGE_MAP(CMiniStatus, CMiniFrameWnd)
ON_WM_SYSCOMMAND()
ON_WM_GETMINMAXINFO()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_COMMAND_RANGE(ID_RADIO_LOCK_OUT, ID_RADIO_TEMP_LOCK_OUT, OnFrameCommand)
ON_COMMAND_RANGE(ID_PAUSE_SCANNING, ID_RESUME_SCANNING, OnFrameCommand)
ON_COMMAND_RANGE(ID_STORE_ID_AND_LOCK_OUT, IDC_MS_ID_HOLD_BUTTON, OnFrameCommand)
END_MESSAGE_MAP()

CMiniStatus::CMiniStatus(CRadioFrame* ownerFrame, const std::string& name)
    : owner(ownerFrame), section(name + "_MiniStatusWindow") {
    CScanApp* app = CScanApp::GetScanApp();
    // The profile section carries the name passed in, so windows with different names keep
    // separate positions; a first start uses 100, 100.
    const int left = app->GetProfileIntA(section.c_str(), "Left", kDefaultPlace);
    const int top = app->GetProfileIntA(section.c_str(), "Top", kDefaultPlace);
    // Not owned by the radio frame: the window stays where the operator put it, on top of
    // every window, while the radio window is minimised or behind others.
    if (!Create(nullptr, "Veltrim", kMiniFrameStyle, CRect(10, 10, 20, 20), nullptr)) return;
    // The size always comes from the bar; a stored width or height is only written.
    const CSize size = bar.m_hWnd ? bar.m_sizeDefault : CSize(0, 0);
    // Adds the frame around the bar: a border on both sides, the caption and 12 pixels of height.
    // Create has already run OnCreateClient by now, so the bar exists and its size is known; if it
    // could not be created, just the frame's own size remains.
    SetWindowPos(&wndTopMost, left, top, size.cx + 2 * GetSystemMetrics(SM_CXFRAME),
                 size.cy + GetSystemMetrics(SM_CYCAPTION) + 12, SWP_SHOWWINDOW);
    EnableWindow(TRUE);
}

// Chooses the form from the radio. The trunking test comes before the HF test, so a radio that
// meets both gets a trunking form, and browseOnly then decides which of the two. No rig or no
// radio gives the VHF form.
UINT CMiniStatus::FormFor(const Rig* rig) {
    const Radio* radio = rig ? rig->radio : nullptr;
    if (!radio) return IDD_MINI_STATUS_VHF;
    if (radio->systemTypes & kTrunkingSystemTypes)
        return rig->browseOnly ? IDD_MINI_STATUS_TRUNKING_BROWSE : IDD_MINI_STATUS_TRUNKING;
    return (radio->capabilities & RADIO_CAP_HF) ? IDD_MINI_STATUS_HF : IDD_MINI_STATUS_VHF;
}

BOOL CMiniStatus::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    // Has to precede CreateBar, which gives up early without an owner. It relies on the
    // constructor having set the owner before it calls Create.
    bar.ownerFrame = owner;
    bar.CreateBar(this, FormFor(owner ? owner->m_pRig : nullptr), kBarStyle);
    return CMiniFrameWnd::OnCreateClient(cs, context);
}

void CMiniStatus::UpdateStatus(const char* text, scan_engine* engine, device* dev, Rig* rig, BYTE activity) {
    if (rig) {
        // GetTitle hands over a string the caller has to free, which the unique_ptr does at the
        // end of the block.
        std::unique_ptr<std::string> title(rig->GetTitle());
        SetWindowText(title->c_str());
    }
    bar.UpdateStatus(text, engine, dev, rig, activity);
}

// Gets the same title treatment as UpdateStatus, so the caption stays current even when no status
// arrives.
void CMiniStatus::ShowRadioGone(Rig* rig, const char* caption, DWORD hz) {
    if (rig) {
        std::unique_ptr<std::string> title(rig->GetTitle());
        SetWindowText(title->c_str());
    }
    bar.ShowRadioGone(rig, caption, hz);
}

void CMiniStatus::ShowFrequency(DWORD hz) {
    bar.ShowFrequency(hz);
}

void CMiniStatus::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of the id itself: dragging by the caption arrives as 0xF012,
    // and without the mask it would not match SC_MOVE, 0xF010.
    const UINT command = id & 0xFFF0;
    // Brings the radio's own window to the front of the MDI area. It does nothing when the owner,
    // the main frame or its client window is missing.
    const auto activateOwner = [this] {
        auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
        if (owner && main && main->GetMDIClient())
            main->GetMDIClient()->SendMessage(WM_MDIACTIVATE, WPARAM(owner->m_hWnd), 0);
    };
    // The radio is activated before the base class is called, because the move runs its own
    // message loop there and returns only when the drag has ended.
    if (command == SC_MOVE) {
        activateOwner();
        CMiniFrameWnd::OnSysCommand(id, lParam);
    } else if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) {
        activateOwner(); // the mini window itself is never minimised, maximised or restored
    } else {
        CMiniFrameWnd::OnSysCommand(id, lParam);
    }
}

void CMiniStatus::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}

// Saves the placement and tells the owner. Both happen before the base class call, while the
// window still has a rectangle and the owner is given a pointer to a live object.
void CMiniStatus::OnDestroy() {
    CRect rect;
    GetWindowRect(&rect);
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt(section.c_str(), "Left", rect.left);
    app->WriteProfileInt(section.c_str(), "Width", rect.right - rect.left);
    app->WriteProfileInt(section.c_str(), "Top", rect.top);
    app->WriteProfileInt(section.c_str(), "Height", rect.bottom - rect.top);
    if (owner) owner->MiniStatusClosed(this);
    CMiniFrameWnd::OnDestroy();
}

// Paints just the part that needs it and returns TRUE, which tells Windows that the background is
// done and keeps it from being erased again.
BOOL CMiniStatus::OnEraseBkgnd(CDC* dc) {
    if (!dc) return TRUE;
    CRect clip;
    dc->GetClipBox(&clip);
    dc->FillSolidRect(&clip, GetSysColor(kColorMenu));
    return TRUE;
}

void CMiniStatus::OnFrameCommand(UINT id) {
    if (!owner) return;
    // The hold button has an id of its own on the form, while the frame knows the action as
    // ID_TOGGLE_ID_HOLD. The other buttons in the mapped ranges already carry the frame's command
    // ids.
    const UINT command = id == IDC_MS_ID_HOLD_BUTTON ? ID_TOGGLE_ID_HOLD : id;
    owner->SendMessage(WM_COMMAND, command, LPARAM(m_hWnd));
}

// Drives the same meter that UpdateStatus sets from the recorder, so the level can be refreshed
// between status readings; forms without the meter ignore it.
void CMiniStatus::ShowAudioLevel(int level) {
    if (bar.m_audioLevel.m_hWnd) bar.m_audioLevel.SetValue(level);
}
