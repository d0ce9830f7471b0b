// CRadioView: construction, the control table, set-up in OnInitialUpdate, the control ranges
// and saved control values, tool tips, titles, the VFO save, and the message and control-event
// maps. The handlers' bodies live in the view's other units.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "radio/vfo_fields.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/common_controls.h"
#include "mfc/ddx.h"
#include "mfc/document.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/wnd_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// Gives both classes the run-time class data that creating an object by class needs, which also
// calls for a default constructor. InstallRadioWindows relies on it when it lists CRadioView among
// the classes made by name.
IMPLEMENT_DYNCREATE(CFreqEdit, CEdit)
IMPLEMENT_DYNCREATE(CRadioView, CEnhancedFormView)

namespace {

// OnInitialUpdate sends this to the frame to bring the mini status window back, so it must stay
// the number of a command that the frame handles.
constexpr UINT ID_MINI_STATUS_DISPLAY = 27169;

// In Hz, so 10 MHz and, below, 162.55 MHz. SetDefaultVfos gives the first with AM to radios that
// have the HF capability and the second with FM to the others.
constexpr DWORD kHfDefaultHz = 10000000;
constexpr DWORD kVhfDefaultHz = 162550000;

} // namespace

// ---- Maps ----

BEGIN_MESSAGE_MAP(CRadioView, CEnhancedFormView)
ON_WM_DESTROY()
ON_WM_CREATE()
ON_WM_TIMER()
ON_COMMAND(IDC_RV_ENTER_MHZ, OnEnterFrequencyMHz)
ON_COMMAND(IDC_RV_ENTER_KHZ, OnEnterFrequencyKHz)
ON_WM_SETFOCUS()
ON_NOTIFY(UDN_DELTAPOS, IDC_RV_STEP_SPIN, OnStepSpin)
ON_EN_KILLFOCUS(IDC_RV_STEP_ENTRY, OnStepEntryKillFocus)
ON_COMMAND(IDC_RV_MEMORY_WRITE, OnMemoryWrite)
ON_COMMAND(IDC_RV_MEMORY_READ, OnMemoryRead)
ON_NOTIFY(UDN_DELTAPOS, IDC_RV_MEMORY_SPIN, OnMemoryChannelSpin)
ON_COMMAND(IDC_RV_SNAP_BAND_STEP, OnSnapToBandStep)
ON_COMMAND(IDC_RV_SNAP_TUNING_STEP, OnSnapToTuningStep)
ON_COMMAND(IDC_RV_SELECT_BAND, OnSelectBand)
ON_COMMAND(IDC_RV_MARK_RECORDING, OnMarkRecording)
ON_COMMAND(ID_ARROW_KEY_STEPS, OnArrowKeySteps)
ON_WM_KILLFOCUS()
ON_COMMAND(IDC_RV_VFO1, OnVfoButton1)
ON_COMMAND(IDC_RV_VFO1 + 1, OnVfoButton2)
ON_COMMAND(IDC_RV_VFO1 + 2, OnVfoButton3)
ON_COMMAND(IDC_RV_VFO1 + 3, OnVfoButton4)
ON_COMMAND(IDC_RV_VFO1 + 4, OnVfoButton5)
ON_COMMAND(IDC_RV_BAND_STEP_SNAP, OnBandStepSnap)
ON_COMMAND(IDC_RV_TUNING_STEP_SNAP, OnTuningStepSnap)
ON_COMMAND(IDC_RV_VFO_FLAG, OnVfoFlagButton)
ON_COMMAND(IDC_RV_FREQUENCY_FOLLOWING, OnFrequencyFollowing)
ON_COMMAND(IDC_RV_LOG_NOW, OnLogNow)
ON_COMMAND(IDC_RV_SHOW_CHANNEL, OnShowCurrentChannel)
ON_COMMAND(IDC_RV_CONTROL20, OnControl20)
ON_COMMAND(IDC_RV_CONTROL21, OnControl21)
ON_COMMAND_RANGE(IDC_RV_KEYPAD_FIRST, IDC_RV_KEYPAD_LAST, OnKeypadButton)
ON_MESSAGE(WM_SCAN_DTMF, OnEngineDtmf)
ON_MESSAGE(WM_SCAN_DEVICE_EVENT, OnEngineTrunkData)
ON_MESSAGE(WM_SCAN_MODE_CHANGED, OnScanModeChanged)
ON_MESSAGE(WM_SCAN_HISTORY, OnEngineHistory)
ON_MESSAGE(WM_SCAN_STEP, OnScanStep)
ON_MESSAGE(WM_SCAN_LINK_LOST, OnEngineRedial)
ON_MESSAGE(WM_SCAN_RECOVERY_START, OnRecoveryStart)
ON_MESSAGE(WM_SCAN_RECOVERY_DONE, OnRecoveryDone)
ON_MESSAGE(WM_RADIO_STEP, OnQuickTuneStep)
ON_MESSAGE(WM_SCAN_HIT_LIST, OnHitListChanged)
ON_MESSAGE(WM_RIG_STATUS_REFRESH, OnRigStatusRefresh)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CRadioView, CEnhancedFormView)
ON_EVENT(CRadioView, IDC_RV_TUNING_KNOB, knob::kEventPositionChange, OnTuningKnobChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_TUNING_KNOB, knob::kEventMouseUp, OnTuningKnobReleased,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_TUNING_KNOB, knob::kEventMouseDown, OnTuningKnobPressed,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_PHONE_PAD, phone_pad::kEventKey, OnPhonePadClick, VTS_I4 VTS_I2)
ON_EVENT(CRadioView, IDC_RV_STEP_UP, led_rectangle::kEventMouseDown, OnStepUpPressed,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_STEP_UP, led_rectangle::kEventMouseUp, OnStepUpReleased,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_STEP_DOWN, led_rectangle::kEventMouseDown, OnStepDownPressed,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_STEP_DOWN, led_rectangle::kEventMouseUp, OnStepDownReleased,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_STEP_DOWN, led_rectangle::kEventMouseMove, OnStepDownMouseMove,
         VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_STEP_UP, led_rectangle::kEventMouseMove, OnStepUpMouseMove, VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_VFO1, CButton::kEventMouseDown, OnVfoButton1Mouse, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_VFO1 + 1, CButton::kEventMouseDown, OnVfoButton2Mouse,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_VFO1 + 2, CButton::kEventMouseDown, OnVfoButton3Mouse,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_VFO1 + 3, CButton::kEventMouseDown, OnVfoButton4Mouse,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_VFO1 + 4, CButton::kEventMouseDown, OnVfoButton5Mouse,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_PLAYBACK_SWITCH, switch_toggle::kEventClick, OnPlaybackSwitch, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_CAPTION_EDIT, edit::kEventEntered, OnCaptionEditDone, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_CAPTION_EDIT, edit::kEventMouseDown, OnCaptionEditClick,
         VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CRadioView, IDC_RV_CAPTION_EDIT, edit::kEventKeyDown, OnCaptionEditKey, VTS_PI2 VTS_I2)
ON_EVENT(CRadioView, IDC_RV_SQUELCH_KNOB, knob::kEventReset, ResetSquelch, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_SQUELCH_KNOB, knob::kEventPositionChangeUser, OnSquelchChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_SQUELCH_KNOB, knob::kEventMouseUp, SaveSquelch, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOLUME_KNOB, knob::kEventReset, ResetVolume, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOLUME_KNOB, knob::kEventPositionChangeUser, OnVolumeChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOLUME_KNOB, knob::kEventMouseUp, SaveVolume, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_BFO_KNOB, knob::kEventReset, ResetBfo, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_BFO_KNOB, knob::kEventPositionChangeUser, OnBfoChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_BFO_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_BFO_KNOB, knob::kEventMouseUp, SaveBfo, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_GAIN_KNOB, knob::kEventReset, ResetGain, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_GAIN_KNOB, knob::kEventPositionChangeUser, OnGainChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_GAIN_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_GAIN_KNOB, knob::kEventMouseUp, SaveGain, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_NOTCH_KNOB, knob::kEventPositionChangeUser, OnNotchChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_NOTCH_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_NOTCH_KNOB, knob::kEventReset, ResetNotch, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_NOTCH_KNOB, knob::kEventMouseUp, SaveNotch, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VSC_KNOB, knob::kEventReset, ResetVsc, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VSC_KNOB, knob::kEventPositionChange, OnVscChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VSC_KNOB, knob::kEventMouseUp, SaveVsc, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VSC_KNOB_ALT, knob::kEventReset, ResetVsc, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VSC_KNOB_ALT, knob::kEventPositionChange, OnVscChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VSC_KNOB_ALT, knob::kEventMouseUp, SaveVsc, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_SELECT_KNOB, knob::kEventReset, LoadFilterSelect, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_SELECT_KNOB, knob::kEventPositionChangeUser, OnFilterSelectChanged,
         VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_SELECT_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_SELECT_KNOB, knob::kEventMouseUp, SaveFilterSelect, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_KNOB, knob::kEventReset, ResetFilter, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_KNOB, knob::kEventPositionChangeUser, OnFilterChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_FILTER_KNOB, knob::kEventMouseUp, SaveFilter, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_IF_SHIFT_KNOB, knob::kEventPositionChangeUser, OnIFShiftChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_IF_SHIFT_KNOB, knob::kEventReset, ResetIFShift, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_IF_SHIFT_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_IF_SHIFT_KNOB, knob::kEventMouseUp, SaveIFShift, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_ATTACK_KNOB, knob::kEventReset, ResetAttack, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_ATTACK_KNOB, knob::kEventPositionChangeUser, OnAttackChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_ATTACK_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_ATTACK_KNOB, knob::kEventMouseUp, SaveAttack, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_HANG_KNOB, knob::kEventReset, ResetHang, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_HANG_KNOB, knob::kEventPositionChangeUser, OnHangChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_HANG_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_HANG_KNOB, knob::kEventMouseUp, SaveHang, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_DECAY_KNOB, knob::kEventReset, ResetDecay, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_DECAY_KNOB, knob::kEventPositionChangeUser, OnDecayChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_DECAY_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_DECAY_KNOB, knob::kEventMouseUp, SaveDecay, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOICE_INVERSION_KNOB, knob::kEventReset, ResetVoiceInversion, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOICE_INVERSION_KNOB, knob::kEventPositionChange, OnVoiceInversionChanged,
         VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOICE_INVERSION_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_VOICE_INVERSION_KNOB, knob::kEventMouseUp, SaveVoiceInversion, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_LEVEL_KNOB, knob::kEventPositionChangeUser, OnLevelKnobChanged, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_LEVEL_KNOB, knob::kEventMouseUpAlso, OnLevelKnobReleased, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_LEVEL_KNOB, knob::kEventMouseDown, OnLevelKnobPressed, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_LEVEL_KNOB, knob::kEventMouseUp, OnLevelKnobReleased, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_RECOVERY_LAMP, led_rectangle::kEventClickAlso, OnRecoveryIndicatorClick, VTS_NONE)
ON_EVENT(CRadioView, IDC_RV_TUNING_KNOB, knob::kEventKeyDown, OnTuningKnobKeyDown, VTS_PI2 VTS_I2)
END_EVENTSINK_MAP()

// ---- Construction ----

CRadioView::CRadioView() : CRadioView(IDD_RADIO_VIEW) {}

// Takes the form's id so that a view with another form can share this set-up. Controls which that
// form lacks simply stay unbound, see DoDataExchange.
CRadioView::CRadioView(UINT formId) : CEnhancedFormView(formId) {
    // Fills the record with 0xFF bytes, so its unsigned fields begin at their largest value
    // instead of at zero. The byte-wise fill asks that the record stay a plain structure without
    // members that have constructors.
    std::memset(&m_reference, 0xFF, sizeof m_reference);
}

// The VFOs are written here, after the window is gone, so SaveVfos may use data members but no
// controls. The rig must outlive the view, as its profile section is read during this call.
CRadioView::~CRadioView() {
    SaveVfos();
}

BOOL CRadioView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, CCreateContext* context) {
    return CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context);
}

int CRadioView::OnCreate(LPCREATESTRUCT cs) {
    // Found before the base class runs, so that whatever creation triggers can already reach the
    // frame. It is null when the parent frame is of another class, which is why the other methods
    // test it.
    frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    // A result of -1 makes Windows give up creating the window. Other results of the base class
    // are turned into 0.
    return CEnhancedFormView::OnCreate(cs) == -1 ? -1 : 0;
}

void CRadioView::OnDestroy() {
    // The view owns its notes. The list is cleared after the deletes so that no dangling pointer
    // is left for a message that still arrives while the window goes down.
    for (Note* note : m_notes)
        delete note;
    m_notes.clear();
    // The step buttons' control ids double as timer ids. KillTimer on an id without a running
    // timer merely returns false, so there is no need to know which of them are active.
    for (UINT_PTR id :
         {kStatusTimer, kSlowTimer, kResumeTimer, UINT_PTR(IDC_RV_STEP_UP), UINT_PTR(IDC_RV_STEP_DOWN)})
        KillTimer(id);
    // Needs the rig for the section name and the document for the path. It runs before the base
    // class's handler, while the view still has its document.
    if (rig && GetDocument())
        CScanApp::GetScanApp()->WriteProfileStringA(Section(), "ScanListFile", GetDocument()->GetPathName());
    CEnhancedFormView::OnDestroy();
}

INT_PTR CRadioView::OnToolHitTest(CPoint point, TOOLINFOA* info) const {
    // Calls CWnd's version directly and so passes over any hit test the classes in between may
    // have.
    return CWnd::OnToolHitTest(point, info);
}

// The pointer belongs to the rig's own string: use it at once and do not keep it beyond the rig or
// a change of its section. Without a rig the result is an empty string, not null, so callers can
// pass it on unchecked.
const char* CRadioView::Section() const {
    return rig ? rig->profileSection.c_str() : "";
}

// ---- The control table ----

std::vector<CRadioView::ControlBinding> CRadioView::ControlTable() {
    // A row holds the id, the member it binds to, an optional pointer to set once a knob is bound,
    // and whether binding is tried even if the form has no such child. That last flag is true for
    // the tuning knob, the frequency entry and the main display. The table is built anew at each
    // call, as it holds addresses of this view's members.
    std::vector<ControlBinding> table = {
        {IDC_RV_TUNING_KNOB, &m_tuningKnob, nullptr, true},
        {IDC_RV_FREQUENCY_ENTRY, &m_frequencyEntry, nullptr, true},
        {IDC_RV_MAIN_DISPLAY, &m_mainDisplay, nullptr, true},
        {IDC_RV_SIGNAL_DISPLAY, &m_signalDisplay, nullptr, false},
        {IDC_RV_MEMORY_DISPLAY, &m_memoryDisplay, nullptr, false},
        {IDC_RV_ENTER_MHZ, &m_enterMHz, nullptr, false},
        {IDC_RV_ENTER_KHZ, &m_enterKHz, nullptr, false},
        {IDC_RV_MEMORY_WRITE, &m_memoryWrite, nullptr, false},
        {IDC_RV_MEMORY_READ, &m_memoryRead, nullptr, false},
        {IDC_RV_SNAP_BAND_STEP, &m_snapBandStep, nullptr, false},
        {IDC_RV_SNAP_TUNING_STEP, &m_snapTuningStep, nullptr, false},
        {IDC_RV_BAND_STEP_SNAP, &m_bandStepSnapCheck, nullptr, false},
        {IDC_RV_TUNING_STEP_SNAP, &m_tuningStepSnapCheck, nullptr, false},
        {IDC_RV_FREQUENCY_FOLLOWING, &m_frequencyFollowing, nullptr, false},
        {IDC_RV_SELECT_BAND, &m_selectBand, nullptr, false},
        {IDC_RV_MARK_RECORDING, &m_markRecording, nullptr, false},
        {IDC_RV_SHOW_CHANNEL, &m_showChannel, nullptr, false},
        {IDC_RV_STEP_UP, &m_stepUp, nullptr, false},
        {IDC_RV_STEP_DOWN, &m_stepDown, nullptr, false},
        {IDC_RV_KHZ_LAMP, &m_kHzLamp, nullptr, false},
        {IDC_RV_MHZ_LAMP, &m_MHzLamp, nullptr, false},
        {IDC_RV_LIVE_LAMP, &m_liveLamp, nullptr, false},
        {IDC_RV_PLAYBACK_LAMP, &m_playbackLamp, nullptr, false},
        {IDC_RV_LIVE_INDICATOR, &m_liveIndicator, nullptr, false},
        {IDC_RV_RECORDER_INDICATOR, &m_recorderIndicator, nullptr, false},
        {IDC_RV_RX_LAMP, &m_rxLamp, nullptr, false},
        {IDC_RV_TX_LAMP, &m_txLamp, nullptr, false},
        {IDC_RV_RECOVERY_LAMP, &m_recoveryLamp, nullptr, false},
        {IDC_RV_SIGNAL_BAR, &m_signalBar, nullptr, false},
        {IDC_RV_SIGNAL_METER, &m_signalMeter, nullptr, false},
        {IDC_RV_CAPTION_LABEL, &m_captionLabel, nullptr, false},
        {IDC_RV_RADIO_NAME, &m_radioName, nullptr, false},
        {IDC_RV_BANDWIDTH_LABEL, &m_bandwidthLabel, nullptr, false},
        {IDC_RV_CAPTION_EDIT, &m_captionEdit, nullptr, false},
        {IDC_RV_PHONE_PAD, &m_phonePad, nullptr, false},
        {IDC_RV_LEVEL_KNOB, &m_levelKnob, nullptr, false},
        {IDC_RV_PLAYBACK_SWITCH, &m_playbackSwitch, nullptr, false},
        {IDC_RV_SQUELCH_KNOB, &m_squelchKnob, &m_pSquelchKnob, false},
        {IDC_RV_VOLUME_KNOB, &m_volumeKnob, &m_pVolumeKnob, false},
        {IDC_RV_BFO_KNOB, &m_bfoKnob, &m_pBfoKnob, false},
        {IDC_RV_GAIN_KNOB, &m_gainKnob, &m_pGainKnob, false},
        {IDC_RV_FILTER_KNOB, &m_filterKnob, &m_pFilterKnob, false},
        {IDC_RV_FILTER_SELECT_KNOB, &m_filterSelectKnob, &m_pFilterSelectKnob, false},
        {IDC_RV_NOTCH_KNOB, &m_notchKnob, &m_pNotchKnob, false},
        {IDC_RV_VOICE_INVERSION_KNOB, &m_voiceInversionKnob, &m_pVoiceInversionKnob, false},
        {IDC_RV_IF_SHIFT_KNOB, &m_ifShiftKnob, &m_pIFShiftKnob, false},
        {IDC_RV_ATTACK_KNOB, &m_attackKnob, &m_pAttackKnob, false},
        {IDC_RV_HANG_KNOB, &m_hangKnob, &m_pHangKnob, false},
        {IDC_RV_DECAY_KNOB, &m_decayKnob, &m_pDecayKnob, false},
        // A form has one of the two VSC ids; both bind the same knob.
        {IDC_RV_VSC_KNOB, &m_vscKnob, &m_pVscKnob, false},
        {IDC_RV_VSC_KNOB_ALT, &m_vscKnob, &m_pVscKnob, false},
    };
    // Button i stands for m_vfo[i + 1]: the first button, with index 0 and id IDC_RV_VFO1, shows
    // VFO 1. Slot 0 has no button, as VfoToolTipText also assumes.
    for (int i = 0; i < 5; ++i)
        table.push_back({UINT(IDC_RV_VFO1 + i), &m_vfoButtons[i], nullptr, false});
    const UINT lampIds[] = {IDC_RV_STATUS_LAMP1, IDC_RV_STATUS_LAMP2, IDC_RV_STATUS_LAMP3,
                            IDC_RV_STATUS_LAMP4, IDC_RV_STATUS_LAMP5, IDC_RV_STATUS_LAMP6};
    // The loop runs by the size of m_statusLamps, so lampIds must have an id for each lamp and has
    // to grow together with the array.
    for (std::size_t i = 0; i < m_statusLamps.size(); ++i)
        table.push_back({lampIds[i], &m_statusLamps[i], nullptr, false});
    return table;
}

void CRadioView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    for (const ControlBinding& binding : ControlTable()) {
        // Model forms carry different sets of controls. One that the form leaves out is skipped,
        // and its member keeps a null m_hWnd, which is what the tests throughout this file look at
        // before they touch a control.
        if (!binding.always && !GetDlgItem(binding.id)) continue;
        if (binding.control->m_hWnd) continue; // the VSC knob's second id, or a second exchange
        DDX_Control(dx, int(binding.id), *binding.control);
        if (!binding.control->m_hWnd) continue;
        // Recorded after the exchange has produced a window, so IsBound reports what is really on
        // the form and not what the table offers.
        m_bound.push_back(binding.id);
        // The knob pointers are set nowhere else in this file, and LoadControlSettings takes a
        // null one to mean that the form has no such knob. The cast holds because the rows that
        // name a knob pointer have a CiKnobX as their control.
        if (binding.knobPointer) *binding.knobPointer = static_cast<CiKnobX*>(binding.control);
    }
}

bool CRadioView::IsBound(UINT id) const {
    // Of the two ids of the VSC knob, the one the form used is found and the other is not, though
    // both rows name the same member.
    return std::find(m_bound.begin(), m_bound.end(), id) != m_bound.end();
}

// ---- OnInitialUpdate ----

void CRadioView::OnInitialUpdate() {
    // The base class goes first: its initial update runs the data exchange that binds the
    // controls, and before that the m_hWnd tests below would all fail.
    CEnhancedFormView::OnInitialUpdate();
    AddToolTips();

    if (m_selectBand.m_hWnd) m_selectBand.SetIcon(AfxLoadIcon(IDI_RV_SELECT_BAND));
    if (m_markRecording.m_hWnd) {
        m_markRecording.SetIcon(AfxLoadIcon(IDI_RV_MARK_RECORDING));
        // Starts hidden, although it is on the form and bound.
        m_markRecording.ShowWindow(SW_HIDE);
    }

    CScanApp* app = CScanApp::GetScanApp();
    // Written at the start as well as in OnDestroy, so the profile names the current list while
    // the window is open and not only after it has closed.
    if (rig && GetDocument())
        app->WriteProfileStringA(Section(), "ScanListFile", GetDocument()->GetPathName());
    m_hfInMHz = app->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 0xFF : 0;

    // The order matters. The defaults fill the records completely, the saved values then replace
    // what the profile has, and a short saved record keeps defaults in its tail. SetArrowSteps
    // comes last because it may look at the active VFO's frequency.
    SetDefaultVfos();
    LoadSavedVfos();
    SetArrowSteps();

    // The window takes the rig and starts its engine (or reloads the program of one that runs).
    if (frame) {
        frame->m_stallFlag = 255;
        frame->OnResumeScanning();
    }

    // Comes after the frame has taken the rig, since this call moves the knobs and also passes
    // volume, squelch and VSC on to the rig.
    LoadControlSettings();
    UpdateButtons(&m_vfo[m_activeVfo], m_vfoText[m_activeVfo].c_str());
    // A start that failed above keeps saying why, and shows no VFO of the window's as the radio's
    // tuning: it was never tuned.
    if (frame && frame->m_notAnswering) {
        // The text is copied first: ShowRadioGone gets a plain pointer, and one into m_statusText
        // would go stale if that member were assigned during the call.
        const std::string why = m_statusText;
        ShowRadioGone(why.c_str());
    }

    if (m_memoryDisplay.m_hWnd) {
        // The radio's first memory number is the fallback when no channel was saved, because
        // memories need not start at 0. Without a radio it is 0.
        const int first = rig && rig->radio ? rig->radio->firstMemory : 0;
        m_memoryDisplay.SetValue(app->GetProfileIntA(Section(), "MemoryChannel", first));
        m_memoryDisplay.SetColorProperty(seven_segment_integer::kSegmentColor,
                                         ScanColor(scan_color::kDigits));
        m_memoryDisplay.SetColorProperty(seven_segment_integer::kBackgroundColor,
                                         ScanColor(scan_color::kDigitBackground));
    }

    // The step saved on its own replaces the one that came with the active VFO's record, or 100 if
    // none was saved. The other VFOs keep the step from their records.
    m_vfo[m_activeVfo].step = DWORD(app->GetProfileIntA(Section(), "TuningStep", 100));
    ShowTuningStep(m_vfo[m_activeVfo].step);

    if (m_frequencyFollowing.m_hWnd)
        m_frequencyFollowing.SetCheck(app->GetProfileIntA(Section(), "FrequencyFollowing", 0) ? 1 : 0);
    m_lastBand = band{};
    ApplySnapSettings();
    UpdateAudioState();

    // The timers start after the VFOs, knobs and snap settings are in place, so a tick cannot find
    // them half loaded. The periods are 200, 1000 and 250 milliseconds, and the ticks arrive as
    // WM_TIMER messages.
    SetTimer(kStatusTimer, 200, nullptr);
    SetTimer(kSlowTimer, 1000, nullptr);
    SetTimer(kIndicatorTimer, 250, nullptr);
    RefreshTitles();
    // Shown only now: starting the engine may take seconds, and until then the panel would
    // show under the file's name with none of its ranges and settings.
    if (frame) frame->ShowWindow(SW_SHOWNORMAL);

    // Reopens the mini status window if the profile asks for it and the frame has none yet.
    // SendMessage returns after the frame has handled the command, unlike a posted message.
    if (frame && !frame->MiniStatusRole() && app->GetProfileIntA(Section(), "MiniStatus", 0))
        frame->SendMessage(WM_COMMAND, ID_MINI_STATUS_DISPLAY, 0);
}

void CRadioView::AddToolTips() {
    // An existing tool tip window is used again, so a second call creates no new one. If creation
    // fails the panel works on without tips.
    if (!m_toolTip.m_hWnd && !m_toolTip.Create(this)) return;
    // LPSTR_TEXTCALLBACK stores no text. The tip asks for it each time it is about to show,
    // through TTN_NEEDTEXTA and OnToolTipNotify, so a VFO button's tip gives the frequency of that
    // moment. Ids without a child on this form are passed over.
    const auto addRange = [this](UINT first, UINT last) {
        for (UINT id = first; id <= last; ++id)
            if (CWnd* child = GetDlgItem(id)) m_toolTip.AddTool(child, LPSTR_TEXTCALLBACK);
    };
    addRange(IDC_RV_VFO1, IDC_RV_VFO5);
    for (UINT step : {UINT(IDC_RV_STEP_UP), UINT(IDC_RV_STEP_DOWN)})
        if (CWnd* child = GetDlgItem(step)) m_toolTip.AddTool(child, LPSTR_TEXTCALLBACK);
    addRange(IDC_RV_TIP_FIRST, IDC_RV_TIP_LAST);
}

void CRadioView::SetDefaultVfos() {
    const Radio* radio = rig ? rig->radio : nullptr;
    // The HF capability decides even if the radio covers higher bands too. Without a rig or a
    // radio the VHF values are used.
    const bool hf = radio && (radio->capabilities & RADIO_CAP_HF);
    // One scratch channel serves all the VFOs. It is made only when there is a radio to ask, and
    // released on return.
    std::unique_ptr<Chan> channel(radio ? new Chan : nullptr);
    for (scan_vfo_record& vfo : m_vfo) {
        vfo.frequency = hf ? kHfDefaultHz : kVhfDefaultHz;
        vfo.modulation = hf ? MOD_AM : MOD_FM;
        if (!channel) continue;
        // ChannelDefault works on a list object, not on a bare VFO record. So the record is copied
        // into the channel, the radio adjusts it there, and the result is copied back over the
        // VFO.
        channel->parm = vfo;
        radio->ChannelDefault(static_cast<Object*>(channel.get()));
        vfo = channel->parm;
    }
}

// A saved value shorter than a record fills its start; a longer one is cut.
void CRadioView::LoadSavedVfos() {
    if (!rig) return;
    CScanApp* app = CScanApp::GetScanApp();
    // Slot i is read from "VFO" plus i and its text from the same key with "Info" added, for
    // example "VFO2" and "VFO2Info". SaveVfos writes the same names, so change both together.
    for (int i = 0; i < kVfoCount; ++i) {
        const std::string key = "VFO" + std::to_string(i);
        std::vector<BYTE> saved;
        // The record is kept as raw bytes, which makes the field order of scan_vfo_record a stored
        // format. A field inserted in the middle would shift the saved values after it; one added
        // at the end just keeps its default when an older, shorter value is read.
        if (app->GetProfileBinary(Section(), key.c_str(), &saved))
            std::memcpy(&m_vfo[i], saved.data(), std::min(saved.size(), sizeof(scan_vfo_record)));
        m_vfoText[i] = app->GetProfileStringA(Section(), (key + "Info").c_str(), "");
    }
    // Set even when the profile had no VFOs yet, as the defaults are then worth saving. It stays
    // unset without a rig, and SaveVfos writes nothing until it is set.
    m_vfosLoaded = true;
}

void CRadioView::SetArrowSteps() {
    const DWORD capabilities = rig && rig->radio ? rig->radio->capabilities : 0;
    DWORD step = 1;
    // VHF/UHF is tested first, so a radio with both capabilities gets 100. The active frequency
    // decides only for a radio that reports neither capability.
    if (capabilities & RADIO_CAP_VHF_UHF)
        step = 100;
    else if (capabilities & RADIO_CAP_HF)
        step = 1;
    else if (m_vfo[m_activeVfo].frequency > kHfUpperEdgeHz)
        step = 100;
    m_arrowLRStep = DWORD(CScanApp::GetScanApp()->GetProfileIntA(Section(), "ArrowLRStep", int(step)));
    // Up and down default to ten times the left and right default: 1000 where that is 100, 10
    // where it is 1. The factor applies to the default, not to a saved "ArrowLRStep", so changing
    // one setting does not move the other.
    m_arrowUDStep = DWORD(CScanApp::GetScanApp()->GetProfileIntA(Section(), "ArrowUDStep", int(step * 10)));
}

// Both keys set: the tuning-step button wins on screen while both flags stay set.
void CRadioView::ApplySnapSettings() {
    CScanApp* app = CScanApp::GetScanApp();
    // A form without this button leaves the flag as it was, and the saved setting is not read. The
    // same goes for the block below.
    if (m_bandStepSnapCheck.m_hWnd) {
        const bool on = app->GetProfileIntA(Section(), "BandStepSnap", 0) != 0;
        m_bandStepSnap = on ? 0xFF : 0;
        m_bandStepSnapCheck.SetCheck(on ? 1 : 0);
        if (on && m_tuningStepSnapCheck.m_hWnd) m_tuningStepSnapCheck.SetCheck(0);
    }
    if (m_tuningStepSnapCheck.m_hWnd) {
        const bool on = app->GetProfileIntA(Section(), "TuningStepSnap", 0) != 0;
        m_tuningStepSnap = on ? 0xFF : 0;
        m_tuningStepSnapCheck.SetCheck(on ? 1 : 0);
        // With both keys set, the first block checks the band button, then this one checks the
        // tuning button and clears the band button again. The flags are not cleared along with the
        // buttons, so both hold 0xFF at the end.
        if (on && m_bandStepSnapCheck.m_hWnd) m_bandStepSnapCheck.SetCheck(0);
    }
}

// ---- Control ranges and saved control values ----

void CRadioView::LoadControlSettings() {
    if (m_levelKnob.m_hWnd) m_levelKnob.SetUnitText(" %");
    const Radio* radio = rig ? rig->radio : nullptr;
    CScanApp* app = CScanApp::GetScanApp();

    if (radio) {
        struct KnobRange {
            CiKnobX* knob;
            int control;
        };
        // Pairs each knob pointer with its index into the radio's receiverControls. The pointers
        // are read here, after the data exchange, so knobs missing from the form appear as null
        // and are skipped.
        const KnobRange ranges[] = {
            {m_pGainKnob, CONTROL_GAIN},        {m_pFilterKnob, CONTROL_FILTER},
            {m_pIFShiftKnob, CONTROL_IF_SHIFT}, {m_pFilterSelectKnob, CONTROL_FILTER_SELECT},
            {m_pSquelchKnob, CONTROL_SQUELCH},  {m_pVolumeKnob, CONTROL_VOLUME},
            {m_pBfoKnob, CONTROL_BFO},          {m_pNotchKnob, CONTROL_NOTCH},
            {m_pVscKnob, CONTROL_VSC},          {m_pVoiceInversionKnob, CONTROL_VOICE_INVERSION},
            {m_pAttackKnob, CONTROL_ATTACK},    {m_pHangKnob, CONTROL_HANG},
            {m_pDecayKnob, CONTROL_DECAY},
        };
        for (const KnobRange& range : ranges) {
            if (!range.knob) continue;
            const ReceiverControl& control = radio->receiverControls[range.control];
            range.knob->SetPositionMin(control.minimum);
            range.knob->SetPositionMax(control.maximum);
            // A selector knob shows one tick per position. Counted from 0, a maximum of 4 means
            // the five positions 0 to 4, hence the + 1.
            if (range.knob == m_pFilterSelectKnob)
                range.knob->SetLongProperty(knob::kTickCount, long(control.maximum) + 1);
            if (range.knob == m_pAttackKnob || range.knob == m_pHangKnob || range.knob == m_pDecayKnob)
                range.knob->SetLongProperty(knob::kOption, control.option);
        }
    }

    if (m_phonePad.m_hWnd) {
        m_phonePad.SetColorProperty(phone_pad::kKeyColor, ScanColor(scan_color::kIndicatorLabels));
        m_phonePad.SetColorProperty(phone_pad::kKeyTextColor, ScanColor(scan_color::k3DEffects));
        m_phonePad.SetBoolProperty(6, FALSE);
    }
    if (m_statusLamps[5].m_hWnd)
        m_statusLamps[5].SetColorProperty(led_rectangle::kColor, ScanColor(scan_color::kDigitBackground));

    if (m_signalMeter.m_hWnd && radio) {
        const int low = radio->signalMinimum;
        const int high = radio->signalMaximum;
        // The scale is widened outwards to whole tens. A signal range of -113 to -27 gives
        // floor(-11.3) * 10 = -120 at the bottom and ceil(-2.7) * 10 = -20 at the top.
        const double bottom = std::floor(low / 10.0) * 10.0;
        const double top = std::ceil(high / 10.0) * 10.0;
        m_signalMeter.SetDoubleProperty(angular_gauge::kMinimum, bottom);
        m_signalMeter.SetDoubleProperty(angular_gauge::kMaximum, top);
        m_signalMeter.SetLongProperty(angular_gauge::kSectionCount, 5);
        // Four ends cut the scale into five sections. For -113 to -27 they lie at -113, -67, -47
        // and -27: background up to the minimum, green to -67, yellow to -47, red to the maximum,
        // background beyond. A range wider than 40 keeps the ends in rising order.
        const double ends[4] = {double(low), double(high - 40), double(high - 20), double(high)};
        // A COLORREF is laid out as 0x00BBGGRR, with red in the lowest byte. So 0x00FFFF is yellow
        // and 0x0000FF is red, the reverse of the usual web notation.
        const COLORREF colours[5] = {ScanColor(scan_color::kDigitBackground), 0x00FF00, 0x00FFFF, 0x0000FF,
                                     ScanColor(scan_color::kDigitBackground)};
        // The end and colour properties are addressed by counting up from the first one's number,
        // so this relies on the gauge numbering them consecutively. The fifth section needs no
        // end: it runs to the top of the scale.
        for (int i = 0; i < 4; ++i)
            m_signalMeter.SetDoubleProperty(angular_gauge::kSectionEnd1 + i, ends[i]);
        for (int i = 0; i < 5; ++i)
            m_signalMeter.SetColorProperty(angular_gauge::kSectionColor1 + i, colours[i]);
        m_signalMeter.SetTextProperty(angular_gauge::kCaption, "Signal");
    }

    if (radio && rig) {
        const ReceiverControl& volume = radio->receiverControls[CONTROL_VOLUME];
        const int v = app->GetProfileIntA(Section(), "Volume", int(volume.defaultPosition));
        // The saved volume is the radio's value, not the knob's position, so offset and scale are
        // undone here. With an offset of 10 and a scale of 2, a saved 50 puts the knob at 20. The
        // test for 0 keeps a control without a scale from dividing by it.
        if (m_pVolumeKnob && volume.scale != 0)
            m_pVolumeKnob->SetPositionNoEvent((v - volume.offset) / volume.scale);
        // The rig gets the value whether or not the form has a volume knob, so a panel without one
        // still sets the saved or default volume.
        rig->SetVolume(uint32_t(v));

        const ReceiverControl& squelch = radio->receiverControls[CONTROL_SQUELCH];
        const int s = app->GetProfileIntA(Section(), "Squelch", int(squelch.defaultPosition));
        if (m_pSquelchKnob) m_pSquelchKnob->SetPositionNoEvent(s);
        // Unlike the volume, the squelch is saved as the knob's position and converted for the rig
        // by the radio. Only the low byte of the result is passed on: 0x123 would become 0x23.
        rig->SetSquelch(radio->SquelchRadioToRaw(s) & 0xFF);
        rig->SetVsc(uint32_t(app->GetProfileIntA(Section(), "VSC", 0)));

        struct Agc {
            const char* key;
            int control;
            CiKnobX* knob;
            // Byte offset of the setting's 16-bit field inside scan_vfo_record, which lets one
            // loop fill three different fields.
            std::size_t offset;
        };
        const Agc agcs[] = {{"Attack", CONTROL_ATTACK, m_pAttackKnob, vfo_field::kAttack},
                            {"Hang", CONTROL_HANG, m_pHangKnob, vfo_field::kHang},
                            {"Decay", CONTROL_DECAY, m_pDecayKnob, vfo_field::kDecay}};
        for (const Agc& agc : agcs) {
            const ReceiverControl& control = radio->receiverControls[agc.control];
            // The saved value is in the radio's units, so the default position is multiplied by
            // the scale to match. With a scale of 20 and an offset of 0, a default position of 5
            // gives 100, and the line below turns that back into position 5.
            const int value =
                app->GetProfileIntA(Section(), agc.key, int(control.defaultPosition * control.scale));
            if (agc.knob && control.scale != 0)
                agc.knob->SetPositionNoEvent((value - control.offset) / control.scale);
            // The field is 16 bits wide, so the value is cut to that size here: 70000 would be
            // stored as 4464.
            const uint16_t word = uint16_t(value);
            // Copied byte by byte because the target is known only by its offset, which says
            // nothing about alignment or type. Only the active VFO takes the setting, and it does
            // so even if the form has no such knob.
            std::memcpy(reinterpret_cast<BYTE*>(&m_vfo[m_activeVfo]) + agc.offset, &word, sizeof word);
        }
    }

    // The knob's range is worked out from the active VFO's frequency, so this has to follow
    // LoadSavedVfos.
    UpdateTuningKnobRange(m_vfo[m_activeVfo].frequency);

    // The panel starts in the live state, with the live lamp on and the playback lamp off.
    if (m_liveLamp.m_hWnd) m_liveLamp.SetActive(TRUE);
    if (m_playbackLamp.m_hWnd) m_playbackLamp.SetActive(FALSE);
    if (m_liveIndicator.m_hWnd) {
        m_liveIndicator.SetLedCaption("LIVE");
        m_liveIndicator.SetActiveColor(ScanColor(scan_color::kDigitBackground));
        m_liveIndicator.SetCaptionColor(ScanColor(scan_color::kDigits));
    }
}

// ---- Tool tips ----

CString CRadioView::VfoToolTipText(int number) const {
    // Numbers 1 to 5 match the five buttons. Others give an empty text; 0 is a valid slot of m_vfo
    // but has no button to show a tip for.
    if (number < 1 || number > 5) return {};
    const scan_vfo_record& vfo = m_vfo[number];
    // A field with nothing in it (a VFO without a text, say) is left out, not shown as ", ,".
    std::string info(vfo.info_text, strnlen(vfo.info_text, 16));
    // A text made up of blanks counts as empty. The read above stops at 16 characters because the
    // field may be full, with no terminating zero.
    const bool hasInfo = info.find_first_not_of(' ') != std::string::npos;
    const std::string frequency = format_freq_vhf(vfo.frequency);
    std::string text = "VFO " + std::to_string(number);
    if (!frequency.empty()) text += "," + frequency;
    // Only the low four bits of the modulation choose the name: 0x13 is looked up as 3, and
    // whatever the higher bits hold does not reach the tip.
    text += std::string(", ") + ModulationName(vfo.modulation & 0x0F);
    if (hasInfo) text += ", " + info;
    text += ", right-click to copy into.";
    // The tip structure has a fixed buffer of 80 characters. The text is cut to 79 to leave room
    // for the terminating zero, and what is lost is the end, the right-click hint.
    if (text.size() >= sizeof(NMTTDISPINFOA::szText)) text.resize(sizeof(NMTTDISPINFOA::szText) - 1);
    return CString(text.c_str());
}

BOOL CRadioView::OnToolTipNotify(UINT, NMHDR* header, LRESULT* result) {
    // Answers through ControlTipText, which gets the id of the control under the mouse. A new kind
    // of tip therefore belongs there and not in this handler.
    return AnswerToolTipRequest(header, result, [this](UINT id) { return ControlTipText(id); });
}

CString CRadioView::ControlTipText(UINT id) const {
    // The panel's buttons and the VFO pane's have separate id ranges but describe the same VFOs:
    // the third id of either range gives the text of VFO 3.
    if (id >= IDC_RV_VFO1 && id <= IDC_RV_VFO5) return VfoToolTipText(int(id - IDC_RV_VFO1) + 1);
    if (id >= IDC_RV_VFO_PANE_FIRST && id < IDC_RV_VFO_PANE_FIRST + 5)
        return VfoToolTipText(int(id - IDC_RV_VFO_PANE_FIRST) + 1);
    // For other controls the tip is the string resource that has the control's own id, so a new
    // button gets its tip by adding such a string.
    return AfxLoadString(id);
}

// ---- Titles, the current channel, the engine's link ----

void CRadioView::RefreshTitles() {
    // The title is the rig's name rather than the scan list's file name, so it has to be set again
    // after anything that retitles the document.
    if (CDocument* document = GetDocument(); document && rig) document->SetTitle(rig->name.c_str());
}

void CRadioView::OnShowCurrentChannel() {
    if (!rig) return;
    // The tag identifies an entry of the scan list. It comes from the active VFO in VFO mode and
    // from the engine otherwise, and the lookup below is the same for both.
    int32_t tag = 0;
    if (m_vfoMode) {
        tag = m_vfo[m_activeVfo].channel_tag;
    } else {
        // The channel the scan is on is the engine's: a radio that does not run in the window
        // has none, and the gate says why.
        if (!RadioRuns() || (frame && !rig->IsEngineOpenFor(frame))) {
            if (frame) frame->RefuseRadioDown();
            return;
        }
        auto status = std::make_unique<scan_engine>();
        // Asked only after the checks above have shown that the radio runs in this window. A
        // status call that fails leaves the tag unknown, so the method stops here instead of
        // looking up 0.
        if (rig->EngineStatus(status.get()) != SCAN_OK) {
            ShowRefusal(rig->name + " is not answering: its current channel is not known");
            return;
        }
        tag = status->current.channel_tag;
    }
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = document ? document->GetRoster() : nullptr;
    Object* object = roster ? roster->TagToObject(uint32_t(tag)) : nullptr;
    // The lookup can come up empty at three points: the document is no roster document, it has no
    // roster, or the tag names nothing in it. All of them end as type 0 and lead to the one
    // message below, as does an object that is neither a channel nor a range.
    const uint32_t type = object ? object->Type() : 0;
    if (type != OBJECT_TYPE_CHAN && type != OBJECT_TYPE_RANGE && type != OBJECT_TYPE_CHAN_ALT) {
        ShowRefusal("The radio's current channel is not in the scan list");
        return;
    }
    // The row is selected by the scan list pane, reached through its role. If the frame has no
    // such pane, a trace entry is all that happens.
    if (CScanListPane* scanList = frame ? frame->ScanListRole() : nullptr)
        scanList->ShowObject(object);
    else
        CScanApp::GetScanApp()->Trace(kTraceSource, __LINE__);
}

LRESULT CRadioView::OnEngineRedial(WPARAM, LPARAM) {
    // The view merely receives the engine's message. The frame runs the redial, and the message's
    // parameters are not handed on.
    if (frame) frame->OnRedial(0, 0);
    return 0;
}

// ---- The VFO save ----

void CRadioView::SaveVfos() {
    // Without loaded VFOs (a view that never got its initial update) the saved ones stay.
    if (!rig || !m_vfosLoaded) return;
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt(Section(), "ActiveVFO", m_activeVfo);
    // Mirrors LoadSavedVfos slot by slot, including slot 0. The whole record is written each time,
    // so a short value from an older profile is replaced by a full-length one.
    for (int i = 0; i < kVfoCount; ++i) {
        const std::string key = "VFO" + std::to_string(i);
        app->WriteProfileBinary(Section(), key.c_str(), &m_vfo[i], sizeof(scan_vfo_record));
        app->WriteProfileStringA(Section(), (key + "Info").c_str(), m_vfoText[i].c_str());
    }
    app->Trace(kTraceSource, __LINE__);
}
