// The logger rack: the recorder's panel as a dockable bar.
#include "mfc/precompiled.h"

#include "audio/audio_rack.h"

#include "audio/invert_presets.h"

#include "dravik/id_format.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/frame.h"
#include "mfc/gdi.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <cstring>

namespace {

using namespace recorder_ids;
constexpr UINT kAudioRackTimer = 1;
// Ten ticks a second, each driving OnTimerTick and the check for a floating frame's title.
constexpr UINT kAudioRackTimerMs = 100;
// Taken off a file position in UpdatePosition, so the byte display counts from behind these
// leading bytes.
constexpr DWORD kFileAndSegmentHeader = 281;
// Theme colours: display segments and background, control background, static and message text.
constexpr int kSegmentColour = 12, kDisplayBackground = 13, kStaticText = 17, kControlBackground = 18,
              kMessageText = 26;
// The displays that CreateBar gives the theme's segment and background colours. A display added to
// the template but not to this list keeps its own colours.
constexpr UINT kDisplays[] = {26019, 26020, 26021, 26026, 26027, 26028, 26029, 26030};

// The window class name selects the kind of instrument. There is no caption and no extra style, so
// colours and ranges are set after creation, in CreateBar.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

} // namespace

// Lays the panel out as a flat strip, 600 by 44 dialog units. The IDs are the ones the event map
// and the panel's binding look for, so a control can move freely but must keep its ID.
DialogTemplate AudioRackTemplate() {
    DialogTemplate bar{"", 0, 0, 600, 44, WS_CHILD};
    const struct {
        const char* caption;
        UINT id;
    } transport[] = {{"<<", 26018}, {"<", 26003},  {"||", 26005}, {"[]", 26006},
                     {">", 26007},  {">>", 26001}, {">|", 26002}};
    // Buttons are 16 wide with a gap of 1: they start at 4, 21, 38 and so on to 106. The last one
    // ends at 122, just short of the mode switch at 124.
    int x = 4;
    for (const auto& button : transport) {
        bar.Add(dlg::PushButton(button.caption, button.id, x, 2, 16, 12));
        x += 17;
    }
    bar.Add(dlg::PushButton("File", 27461, 4, 16, 24, 12))
        .Add(dlg::PushButton("Auto", 26010, 30, 16, 24, 12))
        .Add(dlg::PushButton("Setup", 26046, 56, 16, 28, 12))
        .Add(Instrument("TiSwitchSlider", ModeSwitch, 124, 1, 44, 28))
        .Add(Instrument("TiSlider", PositionSlider, 4, 30, 164, 12))
        .Add(Instrument("TiLedRectangle", 26023, 172, 2, 26, 12))
        .Add(Instrument("TiSwitchLed", Skip, 172, 16, 12, 10))
        .Add(Instrument("TiSwitchLed", Mute, 186, 16, 12, 10))
        .Add(Instrument("TiSwitchLed", Chain, 200, 16, 12, 10))
        .Add(Instrument("TiLabel", FileName, 172, 30, 90, 10))
        .Add(Instrument("TiLabel", 26036, 202, 2, 60, 10))
        .Add(Instrument("TiSevenSegmentClock", 26019, 266, 2, 50, 14))
        .Add(Instrument("TiSevenSegmentInteger", 26030, 266, 18, 14, 12))
        .Add(Instrument("TiSevenSegmentInteger", 26028, 282, 18, 14, 12))
        .Add(Instrument("TiSevenSegmentInteger", 26029, 298, 18, 26, 12))
        .Add(Instrument("TiSevenSegmentInteger", 26026, 266, 31, 24, 11))
        .Add(Instrument("TiSevenSegmentInteger", 26027, 292, 31, 32, 11))
        .Add(Instrument("TiSevenSegmentAnalog", 26020, 328, 2, 64, 14))
        .Add(Instrument("TiSevenSegmentAnalog", 26021, 328, 18, 64, 12))
        .Add(Instrument("TiLedRectangle", 26022, 328, 31, 40, 11))
        .Add(Instrument("TiLedRectangle", 26024, 370, 31, 22, 11))
        .Add(Instrument("TiLedBar", 26025, 396, 2, 60, 6))
        .Add(Instrument("TiLedBar", 26034, 396, 9, 60, 6))
        // Wide enough for "No sound card was detected." without a scroll, and tall enough for
        // three whole lines: a segment's text, its frequency and its radio, or the disk-space
        // warning.
        .Add(dlg::LText("", Message, 396, 16, 120, 27))
        .Add(Instrument("TiKnob", VolumeKnob, 520, 2, 24, 24))
        .Add(Instrument("TiSwitchSlider", InvertMode, 546, 2, 20, 28))
        .Add(Instrument("TiKnob", InvertKnob, 568, 2, 24, 24));
    return bar;
}

IMPLEMENT_DYNAMIC(CAudioRack, CRack)

BEGIN_MESSAGE_MAP(CAudioRack, CRack)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CAudioRack, CRack)
ON_EVENT(CAudioRack, 26011, switch_slider::kEventPositionChangeUser, OnModeChanged, VTS_NONE)
ON_EVENT(CAudioRack, 26012, slider::kEventPositionChange, OnPositionChanged, VTS_NONE)
ON_EVENT(CAudioRack, 26012, slider::kEventMouseDown, OnPositionMouseDown, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioRack, 26012, slider::kEventMouseUp, OnPositionMouseUp, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioRack, 26013, switch_led::kEventClick, OnSkipClicked, VTS_NONE)
ON_EVENT(CAudioRack, 26015, switch_led::kEventClick, OnMuteClicked, VTS_NONE)
ON_EVENT(CAudioRack, 26016, switch_led::kEventClick, OnChainClicked, VTS_NONE)
ON_EVENT(CAudioRack, 26043, knob::kEventPositionChange, OnVolumeChanged, VTS_NONE)
ON_EVENT(CAudioRack, 26045, knob::kEventPositionChange, OnInvertKnobChanged, VTS_NONE)
ON_EVENT(CAudioRack, 26045, knob::kEventMouseUp, OnInvertKnobReleased, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioRack, 26044, switch_slider::kEventPositionChangeUser, OnInvertModeChanged, VTS_NONE)
END_EVENTSINK_MAP()

CAudioRack::CAudioRack(std::string section, std::string deviceName)
    : CAudioRec(std::move(section), std::move(deviceName)) {
    // The rack writes HF frequencies in kHz whatever the program's setting.
    m_hfInMHz = 0;
}

// Releases the audio log's tie to this rack, so that it does not outlast the object.
CAudioRack::~CAudioRack() {
    UnbindAudioLog(this);
}

// Translates a control ID into one of the three lamps; another ID, or a lamp without a window, is
// ignored. The no-event setter is used because these lamps also report clicks to the handlers
// below.
void CAudioRack::Controls::SetLamp(UINT id, bool on) {
    CiSwitchLedX* lamp = id == recorder_ids::Skip    ? &m_skip
                         : id == recorder_ids::Mute  ? &m_mute
                         : id == recorder_ids::Chain ? &m_chain
                                                     : nullptr;
    if (lamp && lamp->m_hWnd) lamp->SetActiveNoEvent(on);
}

// The panel binds the controls it handles itself, then the rack adds its three lamps. Each of
// these is attached only if the form has it.
void CAudioRack::DoDataExchange(CDataExchange* dx) {
    CRack::DoDataExchange(dx);
    m_panel.Bind(*this, dx);
    auto bind = [&](UINT id, CWnd& control) {
        if (GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(recorder_ids::Skip, m_panel.m_skip);
    bind(recorder_ids::Mute, m_panel.m_mute);
    bind(recorder_ids::Chain, m_panel.m_chain);
}

// Creates the bar's window first and the recorder second, since the recorder needs a window to
// belong to. If the recorder fails, the result is FALSE, but the window is not destroyed here and
// shows why.
BOOL CAudioRack::CreateBar(CWnd* parent, UINT id, DWORD style) {
    if (!CRack::Create(parent, id, style, id)) return FALSE;
    // Kept so that OnTimer can tell the docked state from a floating one.
    m_dockSite = parent;
    // Set before the recorder is created, so that the owner is already known when it starts.
    m_hOwner = m_hWnd;
    if (!CAudioRec::Create(parent ? parent->m_hWnd : 0, style)) {
        m_panel.SetMessageText("No sound card was detected.\r\nAudio logging is disabled.");
        return FALSE;
    }
    // Started only once the recorder exists, so no tick reaches a rack whose recorder failed.
    SetTimer(kAudioRackTimer, kAudioRackTimerMs);
    for (UINT display : kDisplays)
        if (auto* control = dynamic_cast<CInstrumentCtrl*>(GetDlgItem(int(display)))) {
            // The analog display's property numbers are used for the clock and the integer
            // displays as well, so one loop covers every entry in kDisplays.
            control->SetColorProperty(seven_segment_analog::kSegmentColor, ScanColor(kSegmentColour));
            control->SetColorProperty(seven_segment_analog::kBackgroundColor, ScanColor(kDisplayBackground));
        }
    for (UINT control : {VolumeKnob, InvertKnob, ModeSwitch, InvertMode, 26036u})
        if (auto* instrument = dynamic_cast<CInstrumentCtrl*>(GetDlgItem(int(control))))
            instrument->SetBackColor(ScanColor(kControlBackground));
    m_panel.SetRanges();
    // Nothing has reported a change yet, so the mute, volume and file indicators are given their
    // starting state by hand. Volume is a fraction and the indicator takes percent: 0.5 is sent as
    // 50.
    UpdateIndicators(1, (m_mute || CAudioLog::al_monitor_master_mute) ? 1 : 0);
    UpdateIndicators(9, int(m_volume * 100));
    UpdateIndicators(4, File()->IsOpen() ? 1 : 0);
    UpdateStatus();
    return TRUE;
}

// The File button and 27473 are settled here before the shared recorder commands get their turn;
// what those do not recognise goes to the base bar.
BOOL CAudioRack::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == 27461) {
        OnFileButton();
        return TRUE;
    }
    // Consumed without effect, so neither the recorder's commands nor the base bar act on it.
    if (id == 27473) return TRUE;
    if (RunRecorderCommand(*this, m_panel, id)) return TRUE;
    return CRack::OnCommand(wParam, lParam);
}

// The recorder's wave messages arrive at this window. A message it takes is answered with its
// result and does not reach the bar's own handling.
LRESULT CAudioRack::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (RouteWaveMessage(message, wParam, lParam, &result)) return result;
    return CRack::WindowProc(message, wParam, lParam);
}

HBRUSH CAudioRack::OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor) {
    if (window && window->GetDlgCtrlID() == int(Message) && dc) {
        // This colour fills only the cells behind the characters; the black brush returned below
        // paints the rest of the control. The two have to match, or the text would stand in boxes.
        dc->SetBkColor(RGB(0, 0, 0));
        dc->SetTextColor(ScanColor(kMessageText));
        // A stock brush belongs to the system and must not be deleted.
        return HBRUSH(GetStockObject(BLACK_BRUSH));
    }
    if (ctlColor == CTLCOLOR_STATIC && dc) dc->SetTextColor(ScanColor(kStaticText));
    return nullptr;
}

void CAudioRack::OnTimer(UINT_PTR) {
    OnTimerTick();
    // A floating rack sits in a small frame of its own: name it when it has no title.
    CFrameWnd* frame = GetParentFrame();
    // When docked, the parent frame is the dock site itself. The test is repeated on each tick
    // because the rack can be floated at any time, and a title already present is left as it is.
    if (frame && frame != m_dockSite) {
        CString title;
        frame->GetWindowText(title);
        if (title.IsEmpty()) frame->SetWindowText(kFloatingCaption);
    }
}

void CAudioRack::OnModeChanged() {
    m_panel.OnModeSwitched(*this);
}

void CAudioRack::OnPositionChanged() {
    recorder_panel::Seek(*this, m_panel.m_position.GetPosition());
}

// Mouse down and mouse up bracket a drag of the slider: the recorder is held here and released in
// OnPositionMouseUp, while the changes in between arrive through OnPositionChanged and seek.
void CAudioRack::OnPositionMouseDown(short, short, long, long) {
    recorder_panel::HoldForPositioning(*this);
}

void CAudioRack::OnPositionMouseUp(short, short, long, long) {
    recorder_panel::ReleasePositioning(*this);
}

void CAudioRack::OnSkipClicked() {
    OnClickSkip();
}

// Takes the wanted state from the lamp instead of flipping a flag, so the recorder follows what
// the user sees.
void CAudioRack::OnMuteClicked() {
    Mute(m_panel.m_mute.GetActive() ? 1 : 0);
}

void CAudioRack::OnChainClicked() {
    OnClickChain();
}

void CAudioRack::OnVolumeChanged() {
    // The knob runs in percent and the recorder takes a fraction: 37 becomes 0.37. Values from 101
    // to 255 are cut to 100, giving 1.0.
    const int position = int(m_panel.m_volumeKnob.GetPosition()) & 0xFF;
    Volume(std::min(position, 100) / 100.0);
}

// Applies the frequency on every step, so the change is heard while turning. Saving waits for
// OnInvertKnobReleased, which spares the settings a write per step.
void CAudioRack::OnInvertKnobChanged() {
    m_invertFrequency = float(m_panel.m_invertKnob.GetPosition());
    DSPInvertSetup();
}

void CAudioRack::OnInvertKnobReleased(short, short, long, long) {
    // Stored as a whole number; any fraction of the frequency is dropped from the setting but
    // stays in use until the rack closes.
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "InvertFreq", int(m_invertFrequency));
}

void CAudioRack::OnInvertModeChanged() {
    bool refused = false;
    // The role decides which modes are allowed. For a refused position, ModeFor still returns a
    // usable mode, and the switch is moved to it so that it shows what is in force.
    const int mode = invert_presets::ModeFor(m_role, int(m_panel.m_invertSwitch.GetPosition()), &refused);
    if (refused) {
        MessageBeep(MB_ICONINFORMATION);
        m_panel.m_invertSwitch.SetPositionNoEvent(mode);
    }
    m_invertMode = BYTE(mode);
    // Written whether or not the choice was refused, so the setting always agrees with
    // m_invertMode.
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "InvertMode", mode);
}

void CAudioRack::CloseOwner() {
    if (m_hWnd) DestroyWindow();
}

// Only the drawing depends on the window; the base is called in either case, so other listeners
// still learn of the change.
void CAudioRack::UpdateStatus() {
    if (m_hWnd) {
        m_panel.ShowStatusLamp(*this);
        // The lamp stays lit after a click until the skip has been carried out, then goes dark
        // without raising a click of its own.
        if (m_panel.m_skip.m_hWnd && m_panel.m_skip.GetActive() && m_skipDone)
            m_panel.m_skip.SetActiveNoEvent(FALSE);
        if (m_panel.m_modeSwitch.m_hWnd) {
            // The middle caption follows the role, which can change while the rack is open, so the
            // captions are set on each update. The mode serves directly as the switch position, so
            // the captions must keep the order of the mode values.
            m_panel.m_modeSwitch.SetPositionCaptions(m_role == AUDIO_ROLE_LIVE ? "Off,Live,Play\n"
                                                                               : "Off,Rec,Play");
            m_panel.m_modeSwitch.SetPositionNoEvent(m_mode);
        }
    }
    CAudioRec::UpdateStatus();
}

void CAudioRack::UpdatePosition() {
    if (m_hWnd) {
        CAudioFile& file = *File();
        // Turns a file position into an offset from the chain's base, less the leading 281 bytes.
        // With a base of 10000, position 10781 gives 500. Anything up to 10281 gives 0, because
        // the unsigned subtraction would otherwise wrap to a huge number.
        auto offsetOf = [&](DWORD position) {
            return position > file.ChainBase() + kFileAndSegmentHeader
                       ? long(position - file.ChainBase() - kFileAndSegmentHeader)
                       : 0L;
        };
        m_panel.ShowStatusLamp(*this);
        if (m_mode == AUDIO_MODE_RECORD) {
            m_panel.m_bytePosition.SetValue(offsetOf(file.WritePosition()));
            m_panel.m_segmentNumber.SetValue(long(GetField(file.CurrentHeader(), wlseg_field::Number)));
        } else {
            long position = offsetOf(file.PlayPosition());
            if (!m_playQueue.empty()) {
                // The buffer being heard, not the one being read ahead.
                position = offsetOf(m_playQueue.front().second);
                // The front buffer's offset plus what the output reports for it: 8000 and 1200
                // show as 9200.
                if (AudioStream* output = OutputStream()) position += long(output->Bytes());
            }
            m_panel.m_segmentNumber.SetValue(long(GetField(file.PlayingHeader(), wlseg_field::Number)));
            // While playback is held, the byte count and the slider stay put, so updates do not
            // pull the slider from under the user. The segment number above is still refreshed.
            if (!(m_mode == AUDIO_MODE_PLAY && m_playState == AUDIO_PLAY_HELD)) {
                m_panel.m_bytePosition.SetValue(position);
                // The slider takes percent: offset 9200 of 36800 is 25. An end of zero is skipped,
                // as it would divide by zero.
                if (m_mode == AUDIO_MODE_PLAY && file.DataEnd())
                    m_panel.MovePositionSlider(*this, double(position) / file.DataEnd() * 100.0);
            }
        }
    }
    CAudioRec::UpdatePosition();
}

void CAudioRack::UpdateTime(DWORD time, int value) {
    if (m_hWnd) m_panel.ShowTime(*this, time);
    CAudioRec::UpdateTime(time, value);
}

// Without a window the text is dropped entirely, base included, unlike UpdateStatus and
// UpdateTime.
void CAudioRack::UpdateInfo(const dal* record, const char* text) {
    if (!m_hWnd) return;
    DWORD hz = 0;
    // The frequency in hertz is the four bytes at offset 4 of the record, copied out so that
    // alignment does not matter. 460125000 is shown as 460.125 MHz; without a record it stays 0.
    if (record) std::memcpy(&hz, record->bytes + 4, sizeof hz);
    m_panel.ShowInfo(*this, record, hz / 1e6, 4, format_edacs_style(255), text);
    CAudioRec::UpdateInfo(record, text);
}

// Updates that arrive before the window exists are lost, which is why CreateBar sends the starting
// values itself.
void CAudioRack::UpdateIndicators(int code, int value) {
    if (!m_hWnd) return;
    m_panel.ShowStatusLamp(*this);
    m_panel.ShowIndicator(*this, code, value, false);
    CAudioRec::UpdateIndicators(code, value);
}

// The rack's meter is its own: the radio view and the core library do not hear it.
void CAudioRack::UpdateVUMeter(double level, double) {
    if (m_panel.m_level.m_hWnd) m_panel.m_level.SetValue(level);
}
