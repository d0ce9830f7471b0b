// The "Audio Recorder" tab: the recorder's panel as a form view.
#include "mfc/precompiled.h"

#include "audio/audio_view.h"

#include "audio/invert_presets.h"
#include "audio/recorder_panel.h"

#include "dravik/audio_device.h"
#include "dravik/audio_file.h"
#include "dravik/id_format.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/file_dialog.h"
#include "mfc/gdi.h"
#include "mfc/win_app.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <cstring>

namespace {

// The one timer of the view: SetTimer with the same id on the same window replaces the period, so
// TickEvery changes the pace without a KillTimer.
constexpr UINT kAudioViewTimer = 1;
constexpr UINT kAudioViewTimerMs = 100;
// While the recorder has nothing to do (TickQuiet): the radio window's busiest timer need not
// wake the program ten times a second for a recorder that is off.
constexpr UINT kAudioViewQuietTimerMs = 1000;
using namespace recorder_ids;
constexpr UINT kFileName = FileName, kMessage = Message, kSkip = Skip, kMute = Mute, kChain = Chain;
constexpr UINT kPositionSlider = PositionSlider;
// The file header and one segment header precede a segment's sound.
constexpr DWORD kAudioViewFileAndSegmentHeader = 281;
// The header alone, for times counted from a segment's own start. Taken from the 281 above it
// leaves 32 bytes for the file header, so the two constants must change together.
constexpr DWORD kSegmentHeader = 249;
// The order matters: IdKindLamp returns an index into this row, and DoDataExchange binds m_idKinds
// in the same order.
constexpr UINT kIdKindIds[6] = {27506, 27507, 27508, 27509, 27583, 27774};

// Every instrument gets an empty caption and style 0; what it shows is set after the window exists
// and DoDataExchange has bound it.
DialogControlTemplate AudioViewInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

// The segment's own number (its header's Number field).
DWORD SegmentNumber(const wlseg& header) {
    return GetField(header, wlseg_field::Number);
}

// Which of the six ID kind lamps a record lights (-1: none).
int IdKindLamp(const dal& record) {
    // Byte 26 picks the lamp, and several values may share one: 3 and 11 both give lamp 2. Only
    // value 1 needs a second byte to decide.
    switch (record.bytes[26]) {
    case 4:
        return 0;
    case 5:
        return 1;
    case 3:
    case 11:
        return 2;
    case 6:
    case 8:
        return 3;
    case 1:
        // With byte 26 at 1, byte 25 splits three ways: 0 and 15 give lamp 5, 1 to 14 give lamp 4,
        // and 16 or more light none.
        return (record.bytes[25] == 0 || record.bytes[25] == 15) ? 5 : record.bytes[25] > 15 ? -1 : 4;
    case 2:
        return 5;
    default:
        return -1;
    }
}

} // namespace

// Builds the form in dialog units. A control's id is its only tie to the code: the event map,
// DoDataExchange and OnCommand all find it by that number, so an id changed here must change there
// too.
DialogTemplate AudioViewFormTemplate() {
    DialogTemplate form{"", 0, 0, 520, 176, WS_CHILD};
    // Transport, shown by their icons: rewind, back, pause, stop, play, forward, to the end.
    int x = 7;
    // Each button is 20 wide with a gap of 2, so the seven start at 7, 29 and so on to 139 and end
    // at 159, just short of the mode switch at 165.
    for (UINT id : {26018u, 26003u, 26005u, 26006u, 26007u, 26001u, 26002u}) {
        form.Add(dlg::PushButton("", id, x, 7, 20, 14));
        x += 22;
    }
    // Mode, position, lamps, the file and settings buttons, volume.
    form.Add(AudioViewInstrument("TiSwitchSlider", ModeSwitch, 165, 3, 60, 20))
        .Add(AudioViewInstrument("TiSlider", kPositionSlider, 7, 25, 218, 14))
        .Add(AudioViewInstrument("TiLedRectangle", 26023, 230, 7, 30, 14))
        .Add(AudioViewInstrument("TiLedRectangle", 26024, 230, 25, 30, 14))
        .Add(dlg::CheckBox("Skip", kSkip, 265, 7, 30, 14, BS_PUSHLIKE | BS_CHECKBOX | WS_TABSTOP))
        .Add(dlg::CheckBox("Chain", kChain, 297, 7, 30, 14, BS_PUSHLIKE | BS_CHECKBOX | WS_TABSTOP))
        .Add(AudioViewInstrument("TiKnob", VolumeKnob, 396, 2, 36, 36))
        // Input level: manual knob and its switch, automatic level while recording and playing.
        .Add(AudioViewInstrument("TiKnob", 30063, 436, 2, 28, 28))
        .Add(AudioViewInstrument("TiSwitchSlider", 30069, 468, 2, 14, 20))
        .Add(AudioViewInstrument("TiSwitchSlider", 30064, 484, 2, 14, 20))
        .Add(AudioViewInstrument("TiSwitchSlider", 30071, 500, 2, 14, 20))
        // The file, the message text and the segment's description.
        .Add(AudioViewInstrument("TiLabel", kFileName, 7, 44, 150, 10))
        .Add(AudioViewInstrument("TiLabel", 27027, 160, 44, 130, 10))
        .Add(dlg::Hidden(AudioViewInstrument("TiLinearGauge", 28882, 295, 44, 100, 10)))
        .Add(dlg::LText("", kMessage, 7, 56, 150, 48))
        .Add(AudioViewInstrument("TiSevenSegmentAnalog", 26020, 165, 56, 90, 20))
        .Add(AudioViewInstrument("TiLabel", 27510, 260, 56, 60, 10))
        .Add(AudioViewInstrument("TiSevenSegmentAnalog", 26021, 165, 80, 90, 20))
        .Add(AudioViewInstrument("TiLedRectangle", 26022, 260, 80, 40, 12))
        .Add(AudioViewInstrument("TiLabel", 27819, 260, 93, 60, 10))
        .Add(AudioViewInstrument("TiLedBar", 26025, 325, 56, 98, 8))
        .Add(AudioViewInstrument("TiLedBar", 26034, 325, 68, 98, 8))
        .Add(AudioViewInstrument("TiLedBar", 30070, 325, 80, 98, 8))
        .Add(AudioViewInstrument("TiLabel", 26036, 325, 92, 98, 10));
    // Ids 28451 to 28453, one under the other at 56, 68 and 80. DoDataExchange counts through the
    // same three, and UpdateInfo fills them by the same index.
    for (int i = 0; i < 3; ++i)
        form.Add(AudioViewInstrument("TiLabel", 28451 + i, 428, 56 + i * 12, 88, 10));
    // Counters, clocks and date.
    form.Add(AudioViewInstrument("TiSevenSegmentInteger", 26026, 7, 108, 40, 16))
        .Add(AudioViewInstrument("TiSevenSegmentInteger", 26027, 50, 108, 70, 16))
        .Add(AudioViewInstrument("TiSevenSegmentClock", 26019, 125, 108, 60, 16))
        .Add(AudioViewInstrument("TiSevenSegmentClock", 26050, 190, 108, 60, 16))
        .Add(AudioViewInstrument("TiSevenSegmentInteger", 26030, 255, 108, 20, 16))
        .Add(AudioViewInstrument("TiSevenSegmentInteger", 26028, 277, 108, 20, 16))
        .Add(AudioViewInstrument("TiSevenSegmentInteger", 26029, 299, 108, 34, 16));
    // The row runs from 7 to 257 (the last lamp starts at 7 + 5 * 42 = 217), which leaves the
    // inversion switch its place at 262.
    for (int i = 0; i < 6; ++i)
        form.Add(AudioViewInstrument("TiLedRectangle", kIdKindIds[i], 7 + i * 42, 132, 40, 12));
    // Voice inversion: mode, frequency, presets with their spin and add and remove buttons;
    // the mixer programs.
    form.Add(AudioViewInstrument("TiSwitchSlider", InvertMode, 262, 128, 20, 20))
        .Add(AudioViewInstrument("TiKnob", InvertKnob, 284, 128, 20, 20))
        .Add(AudioViewInstrument("TiModeComboBox", 28696, 306, 132, 50, 12))
        .Add(dlg::Control("", 28699, "msctls_updown32", UDS_ARROWKEYS, 356, 132, 8, 12))
        .Add(dlg::PushButton("+", 28697, 366, 132, 12, 12))
        .Add(dlg::PushButton("-", 28698, 380, 132, 12, 12));
    // The buttons with large icons: files, mute, the other radios' mute, settings, the mixer
    // programs, the folder, and one this window leaves without an action.
    const struct {
        const char* caption;
        UINT id;
        // True makes a push-like check box that can stay down. BS_CHECKBOX does not toggle by
        // itself on a click, so the command handler has to set the new state.
        bool check;
    } large[] = {{"File...", 26009, false},     {"Auto", 26010, false},   {"Mute", kMute, true},
                 {"Mute Others", 26049, false}, {"Setup", 26046, false},  {"Volume", 26047, false},
                 {"Rec Level", 26048, false},   {"Folder", 26051, false}, {"", 28730, false}};
    // A new row starts at the left edge. Nine buttons at a step of 56 end at 7 + 8 * 56 + 53 =
    // 508, inside the form's width of 520.
    x = 7;
    for (const auto& button : large) {
        // The place without an action holds a button the operator cannot press.
        form.Add(button.check ? dlg::CheckBox(button.caption, button.id, x, 150, 53, 22,
                                              BS_PUSHLIKE | BS_CHECKBOX | WS_TABSTOP)
                              : dlg::PushButton(button.caption, button.id, x, 150, 53, 22,
                                                button.id == 28730 ? DWORD(WS_DISABLED) : DWORD(0)));
        x += 56;
    }
    return form;
}

// Gives run-time class information but no creation by the framework: the constructor needs a
// section, a name and a template, which MakeAudioRecorder supplies.
IMPLEMENT_DYNAMIC(CAudioView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CAudioView, CEnhancedFormView)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CAudioView, CEnhancedFormView)
ON_EVENT(CAudioView, 26011, switch_slider::kEventPositionChangeUser, OnModeChanged, VTS_NONE)
ON_EVENT(CAudioView, 26012, slider::kEventPositionChange, OnPositionChanged, VTS_NONE)
ON_EVENT(CAudioView, 26012, slider::kEventMouseDown, OnPositionMouseDown, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 26012, slider::kEventMouseUp, OnPositionMouseUp, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 26043, knob::kEventPositionChangeUser, OnVolumeChanged, VTS_NONE)
ON_EVENT(CAudioView, 26043, knob::kEventMouseDown, OnVolumeKnobDown, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 26043, knob::kEventMouseUp, OnVolumeKnobUp, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 26043, knob::kEventMouseUpAlso, OnVolumeKnobUp, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 26045, knob::kEventPositionChangeUser, OnInvertKnobChanged, VTS_NONE)
ON_EVENT(CAudioView, 26045, knob::kEventMouseUp, OnInvertKnobReleased, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 26044, switch_slider::kEventPositionChangeUser, OnInvertModeChanged, VTS_NONE)
ON_EVENT(CAudioView, 28696, mode_combo::kEventChange, OnPresetChosen, VTS_NONE)
ON_EVENT(CAudioView, 30063, knob::kEventPositionChange, OnManualLevelChanged, VTS_NONE)
ON_EVENT(CAudioView, 30063, knob::kEventMouseUp, OnManualLevelReleased, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CAudioView, 30064, switch_slider::kEventPositionChangeUser, OnRecordAutoLevelChanged, VTS_NONE)
ON_EVENT(CAudioView, 30071, switch_slider::kEventPositionChangeUser, OnPlaybackAutoLevelChanged, VTS_NONE)
ON_EVENT(CAudioView, 30069, switch_slider::kEventPositionChangeUser, OnManualLevelSwitched, VTS_NONE)
ON_EVENT(CAudioView, 28882, linear_gauge::kEventClick, OnGaugeClicked, VTS_NONE)
END_EVENTSINK_MAP()

CAudioView::CAudioView(std::string section, std::string deviceName, UINT templateId)
    : CEnhancedFormView(templateId), CAudioRec(std::move(section), std::move(deviceName)) {}

// The body runs before the base destructors, so the log is unbound while the CAudioRec part of
// this object is still whole.
CAudioView::~CAudioView() {
    UnbindAudioLog(this);
}

// Makes the window only. The owner handle is taken after success, as m_hWnd is not there before;
// the recorder itself starts later, in OnInitialUpdate.
BOOL CAudioView::CreateForm(CWnd* parent, UINT id, DWORD style, CCreateContext* context) {
    if (!CFormView::Create(nullptr, "", style, CRect(10, 10, 100, 100), parent, id, context)) return FALSE;
    m_hOwner = m_hWnd;
    return TRUE;
}

// Mute (26015) and mute peers (26049) are the form's own commands; 28730 does nothing here.
void CAudioView::OnRecorderCommand(UINT command) {
    // Sent, not posted, so the command has run through OnCommand when this returns. Without a
    // window it is dropped.
    if (m_hWnd) SendMessage(WM_COMMAND, command, 0);
}

// On this form a lamp is a push-like check box, so lit means checked. An id the form does not have
// is ignored, which lets shared panel code name any lamp.
void CAudioView::Controls::SetLamp(UINT id, bool on) {
    if (!m_window || !m_window->m_hWnd) return;
    if (auto* button = static_cast<CButton*>(m_window->GetDlgItem(int(id))))
        button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

// The shared panel binds its controls first, then the view adds its own. The template is chosen by
// the caller, so a control may be absent; its member then keeps a null m_hWnd, which is why other
// methods test that handle before they use a control.
void CAudioView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    m_panel.Bind(*this, dx);
    // The view's own controls, each optional.
    auto bind = [&](UINT id, CWnd& control) {
        // DDX_Control fails on an id the dialog lacks, so the id is looked up first.
        if (GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(30070, m_level2);
    bind(26050, m_segmentTime);
    bind(27027, m_fileTitle);
    bind(27510, m_frequencyText);
    bind(27819, m_idText);
    for (int i = 0; i < 3; ++i)
        bind(28451 + i, m_texts[i]);
    for (int i = 0; i < 6; ++i)
        bind(kIdKindIds[i], m_idKinds[i]);
    bind(28696, m_presetList);
    bind(30063, m_manualLevel);
    bind(30064, m_recordAutoSwitch);
    bind(30071, m_playbackAutoSwitch);
    bind(30069, m_manualLevelSwitch);
    bind(28882, m_inputGauge);
    // Entry i of the icon table belongs to m_iconButtons[i], a pairing ShowButtonIcons relies on.
    // A button already attached is passed over, so a repeated exchange does not attach it twice.
    for (std::size_t i = 0; i < std::size(kRecorderButtonIcons); ++i)
        if (!m_iconButtons[i].m_hWnd) bind(kRecorderButtonIcons[i].button, m_iconButtons[i]);
}

// The base call comes first because it runs the data exchange: until then no control member has a
// window, and every m_hWnd test below would skip its work.
void CAudioView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    m_hOwner = m_hWnd;
    // The result is kept for the end: the indicator calls below go to the same panel, so the
    // message about a missing sound card is written after them.
    const BOOL created = CAudioRec::Create(m_hWnd, 0);
    m_panel.SetRanges();
    ShowButtonIcons();
    if (m_panel.m_modeSwitch.m_hWnd) m_panel.m_modeSwitch.SetPositionCaptions("Off,Rec,Play");
    if (m_manualLevel.m_hWnd) {
        m_manualLevel.SetPositionMin(0);
        m_manualLevel.SetPositionMax(32767);
    }
    // From here m_tickMs is not 0, which UpdateStatus takes as the sign that the timer runs.
    TickEvery(kAudioViewTimerMs);
    OnRoleUpdate();
    // Ids the form does not have, such as 27933 and 30072 with AudioViewFormTemplate, give a null
    // item and are passed over.
    for (UINT id : {26044u, 26045u, 28293u, 28696u, 28699u, 28697u, 28698u, 27933u, 30072u})
        if (CWnd* item = GetDlgItem(int(id))) item->ShowWindow(SW_SHOW);
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_keyName.c_str();
    // The switch's present position serves as the default, so a section without this key leaves
    // the switch as it stands. The same holds for the two switches below.
    if (m_recordAutoSwitch.m_hWnd)
        m_recordAutoSwitch.SetPositionNoEvent(
            app->GetProfileIntA(section, "RecordAutoLevelControl", int(m_recordAutoSwitch.GetPosition())));
    if (m_playbackAutoSwitch.m_hWnd)
        m_playbackAutoSwitch.SetPositionNoEvent(app->GetProfileIntA(section, "PlaybackAutoLevelControl",
                                                                    int(m_playbackAutoSwitch.GetPosition())));
    if (m_manualLevelSwitch.m_hWnd)
        m_manualLevelSwitch.SetPositionNoEvent(
            app->GetProfileIntA(section, "ManualInLevelControl", int(m_manualLevelSwitch.GetPosition())));
    // Set without an event, because this knob reports every change of position and not only the
    // operator's; otherwise restoring the level would run OnManualLevelChanged.
    if (m_manualLevel.m_hWnd)
        m_manualLevel.SetPositionNoEvent(app->GetProfileIntA(section, "ManualInLevelValue", 32768));
    LoadInvertPresets();
    // The panel starts from the recorder's state: code 1 is mute, lit by the recorder's own mute
    // or the master mute; code 9 is the volume in percent, so 0.5 is sent as 50; code 4 tells
    // whether a file is open.
    UpdateIndicators(1, (m_mute || CAudioLog::al_monitor_master_mute) ? 1 : 0);
    UpdateIndicators(9, int(m_volume * 100));
    UpdateIndicators(4, File()->IsOpen() ? 1 : 0);
    // Without a sound card the panel says so rather than ask for a file.
    if (!created) m_panel.SetMessageText("No sound card was detected.\r\nAudio logging is disabled.");
    UpdateStatus();
}

// Works only after DoDataExchange has bound the buttons; those without a window are left out.
void CAudioView::ShowButtonIcons() {
    for (std::size_t i = 0; i < std::size(kRecorderButtonIcons); ++i) {
        const RecorderButtonIcon& icon = kRecorderButtonIcons[i];
        CXTPButton& button = m_iconButtons[i];
        if (!button.m_hWnd) continue;
        // Mute takes the program's own style first. The caption layout is set after it, so that
        // the layout chosen here is the one that stays.
        if (icon.button == kMute) {
            if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->StyleMuteButton(&button, nullptr);
            // The panel's large buttons are wide, not tall: the icon goes before the caption.
            button.SetTextImageRelation(xtpButtonImageBeforeText);
            button.SetImageGap(3);
        }
        button.SetIcon(CSize(icon.size, icon.size), icon.icon, icon.hotIcon);
    }
}

CString CAudioView::MessageTextShown() const {
    return m_panel.MessageText();
}

// Lets callers set a label without knowing whether the template has it.
void CAudioView::SetLabel(CiLabelX& label, const std::string& text) {
    if (label.m_hWnd) label.SetCaption(text.c_str());
}

BOOL CAudioView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Commands common to all recorder panels are taken here first. The cases below see only what
    // this call declines, and ids unknown to both go to the base class.
    if (RunRecorderCommand(*this, m_panel, id)) return TRUE;
    switch (id) {
    case kMute: {
        auto* button = static_cast<CButton*>(GetDlgItem(kMute));
        // The click has not changed the button, as BS_CHECKBOX leaves that to the program, so this
        // is the state before the press. Unchecked gives lamp on and Mute(1); checked gives lamp
        // off and Mute(0). A command sent by OnRecorderCommand toggles in the same way.
        const bool muted = button && button->GetCheck() == BST_CHECKED;
        m_panel.SetLamp(kMute, !muted);
        Mute(muted ? 0 : 1);
        return TRUE;
    }
    case 26049:
        // With no other recorder to mute the operator is told why nothing happens.
        if (!HasPeers())
            m_panel.ShowRefusalReason(recorder_panel::kNoPeers);
        else
            MutePeers(1);
        return TRUE;
    case 26047:
    case 26048:
        // The configured mixer program with its own arguments; no program is looked up by a
        // bare name here.
        if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->StartMixerProgram({});
        return TRUE;
    case 26051: {
        // The folder of the recording file; with none open, the recordings folder itself (not
        // the folder above it).
        CScanApp* scanApp = CScanApp::GetScanApp();
        const std::string file = File()->Path();
        // absolutePath drops the file name: a recording at C:/Rec/a.qwq opens C:/Rec. The path is
        // completed by MakeDocPath first, since File() may hold it in another form than the shell
        // needs.
        const QString folder =
            file.empty() ? QString::fromStdString(scanApp->RecordingsFolder())
                         : QFileInfo(QString::fromStdString(scanApp->MakeDocPath(file))).absolutePath();
        if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp()))
            app->OpenLocalPath(folder.toStdString(), m_hWnd, "Recordings Folder");
        return TRUE;
    }
    case 28697: // add the inversion frequency in use as a preset
        if (m_presetList.m_hWnd) AddInvertPreset();
        return TRUE;
    case 28698: // remove the selected preset
        if (m_presetList.m_hWnd) {
            // The list's item value is the frequency itself, so the preset is found by value and
            // not by its place in the list. A selection that is not a preset removes nothing.
            const auto found =
                std::find(m_presets.begin(), m_presets.end(), int(m_presetList.GetSelectedItemValue()));
            if (found != m_presets.end()) {
                // Erase, save, load, in this order: LoadInvertPresets refills m_presets from the
                // profile, so without the save the removed preset would come straight back.
                m_presets.erase(found);
                SaveInvertPresets();
                LoadInvertPresets();
            }
        }
        return TRUE;
    case kSkip:
        OnClickSkip();
        return TRUE;
    case kChain:
        OnClickChain();
        return TRUE;
    // Answered here with no action, so the base class does not get to route them further.
    case 28730:
    case 30068:
        return TRUE;
    default:
        return CEnhancedFormView::OnCommand(wParam, lParam);
    }
}

LRESULT CAudioView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The recorder looks at each message before the framework does. When it takes one, its own
    // result is returned and the base class never sees the message.
    if (RouteWaveMessage(message, wParam, lParam, &result)) return result;
    return CEnhancedFormView::WindowProc(message, wParam, lParam);
}

HBRUSH CAudioView::OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor) {
    HBRUSH brush = CEnhancedFormView::OnCtlColor(dc, window, ctlColor);
    // This test must come before the general one below: the message text is a static control too
    // and would otherwise get the form's face colour.
    if (window && window->GetDlgCtrlID() == int(kMessage) && dc) {
        // The background colour fills behind the letters and the brush fills the rest, so both
        // must be black or the text would stand in boxes. Stock and system brushes are not ours to
        // delete, and none is created per call.
        dc->SetBkColor(RGB(0, 0, 0));
        dc->SetTextColor(RGB(0, 255, 0));
        return HBRUSH(GetStockObject(BLACK_BRUSH));
    }
    if ((ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN) && dc) {
        // The captions sit on the form's own face: the theme's label colour does not read on
        // the display background the base gives them.
        dc->SetTextColor(ScanColor(17));
        dc->SetBkColor(GetSysColor(COLOR_3DFACE));
        return GetSysColorBrush(COLOR_3DFACE);
    }
    return brush;
}

// Each tick refreshes what no report brings, lets the recorder do its periodic work in
// OnTimerTick, and then chooses the pace of the next tick from what that work left.
void CAudioView::OnTimer(UINT_PTR) {
    // For these roles the lamp follows m_activity; the recorder role gets its lamp from
    // ShowStatusLamp in UpdatePosition.
    if (m_role > AUDIO_ROLE_RECORDER && m_panel.m_status.m_hWnd) m_panel.m_status.SetActive(m_activity != 0);
    // With manual level off the knob shows what the automatic control does.
    if (m_manualLevel.m_hWnd && m_manualLevelSwitch.m_hWnd && m_manualLevelSwitch.GetPosition() == 0)
        m_manualLevel.SetPositionNoEvent(m_autoInputLevel);
    OnTimerTick();
    if (m_hWnd) TickEvery(TickQuiet() ? kAudioViewQuietTimerMs : kAudioViewTimerMs);
}

void CAudioView::TickEvery(UINT ms) {
    // SetTimer also restarts the countdown. Without this test, status reports arriving faster than
    // the period would keep pushing the next tick away.
    if (ms == m_tickMs) return;
    m_tickMs = ms;
    SetTimer(kAudioViewTimer, ms);
}

// The spin is a common control and reports through WM_NOTIFY, not through the event map. A result
// of 0 lets the control go on with its change.
BOOL CAudioView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == 28699 && header->code == UDN_DELTAPOS) {
        StepPreset(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        if (result) *result = 0;
        return TRUE;
    }
    return CEnhancedFormView::OnNotify(wParam, lParam, result);
}

// Settings go to the recorder's own section, the one OnInitialUpdate and LoadInvertPresets read
// from.
void CAudioView::WriteSetting(const char* key, int value) {
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), key, value);
}

// The common end of each way to choose a frequency. The value is set before DSPInvertSetup runs.
// The knob is left alone when it is itself the source, and storing the value is left to the
// callers.
void CAudioView::TakeInvertFrequency(int hz, bool moveKnob) {
    m_invertFrequency = float(hz);
    if (moveKnob && m_panel.m_invertKnob.m_hWnd) m_panel.m_invertKnob.SetPositionNoEvent(hz);
    DSPInvertSetup();
}

void CAudioView::StepPreset(int delta) {
    // The early return on an empty list also protects the indexing below, which needs at least one
    // preset.
    if (!m_presetList.m_hWnd || m_presets.empty()) return;
    const auto found =
        std::find(m_presets.begin(), m_presets.end(), int(m_presetList.GetSelectedItemValue()));
    // -1 stands for a frequency that is not among the presets, such as one set by the knob. Step
    // has to turn this too into an index from 0 to size - 1, as the result is used unchecked.
    const int index = found == m_presets.end() ? -1 : int(found - m_presets.begin());
    const int next = invert_presets::Step(index, int(m_presets.size()), delta);
    m_presetList.SetSelectedItemValue(m_presets[std::size_t(next)]);
    TakeInvertFrequency(m_presets[std::size_t(next)], true);
    WriteSetting("InvertFreq", m_presets[std::size_t(next)]);
}

void CAudioView::AddInvertPreset() {
    const double shown =
        m_panel.m_invertKnob.m_hWnd ? m_panel.m_invertKnob.GetPosition() : double(m_invertFrequency);
    // A value that is not finite becomes 0 and is refused on the next line, since lround has no
    // defined result for it. A knob at 3300.4 gives the preset 3300.
    const int hz = std::isfinite(shown) ? int(std::lround(shown)) : 0;
    if (hz <= 0) return m_panel.ShowRefusalReason(kNoInvertFrequency);
    // A frequency already present is not added twice; the save and reload still run and select it
    // if it is the one in use.
    if (std::find(m_presets.begin(), m_presets.end(), hz) == m_presets.end()) m_presets.push_back(hz);
    SaveInvertPresets();
    LoadInvertPresets();
}

// Refills m_presets and the visible list together from the profile, so changes to m_presets that
// were not saved are lost here. The list then selects the frequency in use.
void CAudioView::LoadInvertPresets() {
    if (!m_presetList.m_hWnd) return;
    m_presetList.Clear();
    m_presets = invert_presets::Load(m_keyName);
    for (int hz : m_presets)
        m_presetList.AddItem(invert_presets::Caption(hz).c_str(), hz);
    m_presetList.SetSelectedItemValue(long(m_invertFrequency));
}

void CAudioView::SaveInvertPresets() {
    // Without the list control LoadInvertPresets never filled m_presets, so saving would replace
    // the stored presets with an empty set.
    if (!m_presetList.m_hWnd) return;
    invert_presets::Save(m_keyName, m_presets);
}

// Runs on each move of the knob: the list and the sound follow at once, while the profile is
// written only on release, so one turn does not cause a row of writes.
void CAudioView::OnInvertKnobChanged() {
    const int hz = int(std::lround(m_panel.m_invertKnob.GetPosition()));
    if (m_presetList.m_hWnd) m_presetList.SetSelectedItemValue(hz);
    TakeInvertFrequency(hz, false);
}

void CAudioView::OnInvertKnobReleased(short, short, long, long) {
    WriteSetting("InvertFreq", int(m_invertFrequency));
}

void CAudioView::OnInvertModeChanged() {
    m_invertMode = BYTE(m_panel.m_invertSwitch.GetPosition());
    WriteSetting("InvertMode", m_invertMode);
}

// The item value is the frequency in hertz. The knob is moved to match, without an event, so
// OnInvertKnobChanged does not answer.
void CAudioView::OnPresetChosen() {
    const int hz = int(m_presetList.GetSelectedItemValue());
    TakeInvertFrequency(hz, true);
    WriteSetting("InvertFreq", hz);
}

void CAudioView::OnManualLevelChanged() {
    // With the switch at 0 the knob only displays the automatic level that OnTimer gives it; the
    // test keeps such a displayed value from being sent back as a manual level.
    if (m_manualLevelSwitch.GetPosition() != 0) AutoGainControl(1, int(m_manualLevel.GetPosition()));
}

void CAudioView::OnManualLevelReleased(short, short, long, long) {
    // Stored at the end of the turn, and only when the knob is a control and not a display.
    if (m_manualLevelSwitch.GetPosition() != 0)
        WriteSetting("ManualInLevelValue", int(m_manualLevel.GetPosition()));
}

// The flag takes only on or off, while the profile keeps the raw position so that OnInitialUpdate
// can put the switch back exactly.
void CAudioView::OnRecordAutoLevelChanged() {
    const int position = int(m_recordAutoSwitch.GetPosition());
    CAudioLog::m_recordAutoLevel = position > 0;
    WriteSetting("RecordAutoLevelControl", position);
}

void CAudioView::OnPlaybackAutoLevelChanged() {
    const int position = int(m_playbackAutoSwitch.GetPosition());
    CAudioLog::m_playbackAutoLevel = position > 0;
    WriteSetting("PlaybackAutoLevelControl", position);
}

void CAudioView::OnManualLevelSwitched() {
    const int position = int(m_manualLevelSwitch.GetPosition());
    // Switching to manual applies the level the knob shows at that moment. Switching back passes
    // 0, and from the next tick OnTimer moves the knob again to show the automatic level.
    if (position)
        AutoGainControl(1, int(m_manualLevel.GetPosition()));
    else
        AutoGainControl(0, 0);
    WriteSetting("ManualInLevelControl", position);
}

void CAudioView::OnGaugeClicked() {
    // 0 also means that no peak is held: the next UpdateStatus then starts the peak at the current
    // level and does not let it creep up from nothing.
    m_peakLevel = 0;
    m_inputGauge.SetPointerPosition(0, m_inputLevel);
    m_inputGauge.SetPointerPosition(1, 0);
    m_inputGauge.Invalidate();
}

void CAudioView::OnModeChanged() {
    m_panel.OnModeSwitched(*this);
}

void CAudioView::OnPositionChanged() {
    recorder_panel::Seek(*this, m_panel.m_position.GetPosition());
}

// Press, moves and release form one action: hold here, Seek for each change, release on mouse up.
// While playing is held UpdatePosition leaves the slider alone, so it does not move under the
// operator's hand.
void CAudioView::OnPositionMouseDown(short, short, long, long) {
    recorder_panel::HoldForPositioning(*this);
}

void CAudioView::OnPositionMouseUp(short, short, long, long) {
    recorder_panel::ReleasePositioning(*this);
}

void CAudioView::OnVolumeChanged() {
    // The knob counts in percent and the recorder in parts of one: 50 gives 0.5, and anything over
    // 100 is cut to 1.0.
    Volume(std::min(m_panel.m_volumeKnob.GetPosition(), 100.0) / 100.0);
}

void CAudioView::OnVolumeKnobDown(short, short, long, long) {
    // UpdateIndicators passes this flag to the panel, so that a volume report can be told apart
    // from the operator's own turn of the knob. Two mouse-up events clear it; clearing it twice
    // does no harm.
    m_volumeKnobHeld = 1;
}

void CAudioView::OnVolumeKnobUp(short, short, long, long) {
    m_volumeKnobHeld = 0;
}

void CAudioView::SetRole(int role) {
    OnRoleUpdate();
    CAudioRec::SetRole(role);
}

void CAudioView::CloseOwner() {
    // An MFC view deletes itself once its window is destroyed, so nothing may use this object
    // after the call.
    if (m_hWnd) DestroyWindow();
}

void CAudioView::UpdateStatus() {
    // The recorder has work again: the tick that serves it comes at its own pace.
    if (m_hWnd && m_tickMs != 0 && !TickQuiet()) TickEvery(kAudioViewTimerMs);
    // The template makes the input gauge 28882 hidden, and the live role brings it up here. An id
    // the form lacks is skipped.
    if (m_hWnd && m_role == AUDIO_ROLE_LIVE)
        for (UINT id : {28882u, 27641u, 27570u})
            if (CWnd* item = GetDlgItem(int(id))) item->ShowWindow(SW_SHOW);
    if (m_inputGauge.m_hWnd) {
        // The held peak decays by a hundredth per report and rises with the level.
        const float level = float(m_inputLevel);
        if (m_peakLevel == 0) {
            m_peakLevel = level;
        } else {
            // A hundredth of the level comes in and a hundredth of the sum goes out. A peak of 100
            // with level 0 falls to 99; with level 200 it goes to 102 and then 100.98. Under a
            // steady level it settles at 0.99 of that level.
            m_peakLevel += level / 100;
            m_peakLevel -= m_peakLevel / 100;
        }
        m_inputGauge.SetPointerPosition(0, level);
        m_inputGauge.SetPointerPosition(1, m_peakLevel);
    }
    if (m_hWnd) {
        // The mode number is used directly as the switch position, so the captions set in
        // OnInitialUpdate must keep the order of the modes. No event is raised, or the display
        // would act as a new mode command.
        if (m_panel.m_modeSwitch.m_hWnd) m_panel.m_modeSwitch.SetPositionNoEvent(m_mode);
        m_panel.ShowStatusLamp(*this);
    }
    CAudioRec::UpdateStatus();
}

void CAudioView::UpdatePosition() {
    if (!m_panel.HasFileLabel()) return;
    CAudioFile& file = *File();
    // A format without a byte rate counts as 1 byte per second, which avoids a division by zero in
    // secondsInto.
    const double bytesPerSecond = file.Format().nAvgBytesPerSec ? double(file.Format().nAvgBytesPerSec) : 1.0;
    auto offsetOf = [&](DWORD position) {
        // The positions are unsigned, so the comparison must come before the subtraction or a
        // position inside the headers would wrap to a huge number. With a chain base of 0,
        // position 1281 gives 1000 and position 100 gives 0.
        return position > file.ChainBase() + kAudioViewFileAndSegmentHeader
                   ? long(position - file.ChainBase() - kAudioViewFileAndSegmentHeader)
                   : 0L;
    };
    auto secondsInto = [&](DWORD position, DWORD segment) {
        // The same protection for one segment. A segment at 32 with the position at 16281 has
        // 16000 bytes of sound, which at 8000 bytes per second is 2.0 seconds.
        return position > segment + kSegmentHeader ? (position - segment - kSegmentHeader) / bytesPerSecond
                                                   : 0.0;
    };
    if (m_role == AUDIO_ROLE_RECORDER) m_panel.ShowStatusLamp(*this);
    // While recording, the figures come from the write position and the header being written; in
    // all other cases they come from the play position and the segment being played.
    if (m_mode == AUDIO_MODE_RECORD && (m_role == AUDIO_ROLE_RECORDER || m_role == AUDIO_ROLE_LIVE)) {
        m_panel.m_bytePosition.SetValue(offsetOf(file.WritePosition()));
        m_panel.m_segmentNumber.SetValue(long(SegmentNumber(file.CurrentHeader())));
        m_segmentTime.SetSeconds(
            secondsInto(file.WritePosition(), GetField(file.CurrentHeader(), wlseg_field::SelfOffset)));
    } else {
        m_panel.m_segmentNumber.SetValue(long(SegmentNumber(file.PlayingHeader())));
        // During a hold only the segment number is refreshed; byte position, time and slider keep
        // still until playing is released.
        if (!(m_mode == AUDIO_MODE_PLAY && m_playState == AUDIO_PLAY_HELD)) {
            m_panel.m_bytePosition.SetValue(offsetOf(file.PlayPosition()));
            m_segmentTime.SetSeconds(secondsInto(file.PlayPosition(), file.PlayingSegment()));
            // The slider works in percent: offset 1000 with a data end of 4000 gives 25. A data
            // end of 0 would divide by zero, so the slider is then not moved.
            if (m_mode == AUDIO_MODE_PLAY && file.DataEnd())
                m_panel.MovePositionSlider(*this,
                                           double(offsetOf(file.PlayPosition())) / file.DataEnd() * 100.0);
        }
    }
    CAudioRec::UpdatePosition();
}

void CAudioView::UpdateTime(DWORD time, int value) {
    // Without the clock control neither the panel nor the base class is told of the time.
    if (!m_panel.m_clock.m_hWnd) return;
    m_panel.ShowTime(*this, time);
    CAudioRec::UpdateTime(time, value);
}

void CAudioView::UpdateInfo(const dal* record, const char* text) {
    if (!m_panel.HasFileLabel()) return;
    DWORD hz = 0;
    // The frequency lies in bytes 4 to 7 of the record in the machine's own byte order. Copying it
    // avoids a read through a misaligned pointer; with no record it stays 0.
    if (record) std::memcpy(&hz, record->bytes + 4, sizeof hz);
    // The view's scale: MHz with 4 decimals above 30 MHz; HF in MHz (6) or kHz (3).
    const bool vhf = hz > 30000000;
    // 155250000 Hz becomes 155.2500. 7200000 Hz becomes 7.200000 in MHz or 7200.000 in kHz,
    // depending on m_hfInMHz. Exactly 30 MHz still counts as HF.
    const double frequency = vhf || m_hfInMHz ? hz / 1e6 : hz / 1e3;
    const recorder_panel::IdView id = m_panel.ShowInfo(*this, record, frequency,
                                                       vhf         ? 4
                                                       : m_hfInMHz ? 6
                                                                   : 3,
                                                       format_edacs_style(85), text);
    // All lamps go out first, so the one lit below is the only one, and a record without a known
    // kind leaves them all dark.
    for (CiLedRectangleX& lamp : m_idKinds)
        lamp.SetActive(FALSE);
    // A record with frequency 0 is treated like no record at all: the labels are cleared so that
    // the previous segment's description does not stay on view.
    if (record && hz) {
        SetLabel(m_frequencyText, CAudioRec::FrequencyText(hz, m_hfInMHz != 0));
        SetLabel(m_idText, id.text);
        if (const int lamp = IdKindLamp(*record); lamp >= 0) m_idKinds[lamp].SetActive(TRUE);
        for (int i = 0; i < 3; ++i)
            SetLabel(m_texts[i], DalText(*record, i));
        // Read as a C string straight from byte 33, so the record must hold a terminating zero
        // after the name.
        SetLabel(m_panel.m_radioName, reinterpret_cast<const char*>(record->bytes + 33));
    } else {
        SetLabel(m_frequencyText, "0.0");
        SetLabel(m_idText, "");
        for (CiLabelX& label : m_texts)
            SetLabel(label, "");
        SetLabel(m_panel.m_radioName, "");
    }
    CAudioRec::UpdateInfo(record, text);
}

void CAudioView::UpdateIndicators(int code, int value) {
    if (!m_panel.HasFileLabel()) return;
    m_panel.ShowIndicator(*this, code, value, m_volumeKnobHeld != 0);
    // Code 3 puts the segment clock back to zero without waiting for the next position report.
    if (code == 3) m_segmentTime.SetSeconds(0);
    // For code 4 a value of 1 shows the title of the open file, 3 leaves the title as it is, and
    // other values clear it.
    if (code == 4 && value != 3) SetLabel(m_fileTitle, value == 1 ? File()->Title() : "");
    CAudioRec::UpdateIndicators(code, value);
}

void CAudioView::UpdateVUMeter(double level, double second) {
    if (m_panel.m_level.m_hWnd) m_panel.m_level.SetValue(level);
    if (m_level2.m_hWnd) m_level2.SetValue(second);
    CAudioRec::UpdateVUMeter(level, second);
}

// Returns the chosen path, or an empty string when the operator cancels, so callers must take
// empty as no choice.
std::string ChooseRecordingFile(const std::string& current) {
    const std::string folder = CScanApp::GetScanApp()->RecordingsFolder();
    CFileDialog dialog(TRUE, "QWQ", current.c_str(),
                       OFN_CREATEPROMPT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Digital Audio (*.qwq)|*.qwq||", AfxGetMainWnd());
    // The dialog keeps only the pointer, so the folder string has to live until DoModal returns.
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    dialog.m_ofn.lpstrTitle = "Select Audio Recording File";
    if (dialog.DoModal() != IDOK) return std::string();
    return std::string(dialog.GetPathName());
}

namespace {

// Makes the recorder's tab inside the radio frame, or returns null. After success the window keeps
// the view: it goes away with its window and must not be deleted by the caller.
CRecorderPane* MakeAudioRecorder(CRadioFrame& frame, const std::string& section, const std::string& title,
                                 UINT form, CCreateContext* context) {
    auto* view = new CAudioView(section, title, form);
    // The rig first: the recorder's settings follow the radio's capabilities when it starts.
    view->m_pRig = frame.m_pRig;
    if (!view->CreateForm(&frame.GetTabContainer(), 1, WS_CHILD | WS_VISIBLE, context)) {
        // The rig was taken from the frame, so the pointer is cleared before the destructors of
        // the failed view run.
        view->m_pRig = nullptr;
        delete view;
        return nullptr;
    }
    return view;
}

} // namespace

// Hooks this view and its file dialog into the rest of the program through function pointers. It
// has to run before a radio window asks for a recorder; the file chooser is a static member, so
// one dialog function serves every recorder.
void InstallRecorderServices() {
    TheRadioServices().makeRecorder = &MakeAudioRecorder;
    CAudioLog::s_chooseFile = [](CAudioLog&, const std::string& current) {
        return ChooseRecordingFile(current);
    };
}
