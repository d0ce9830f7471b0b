// CRadioView: the control panel of one radio, the form view that fills a radio frame. Every
// receiver model has a view class derived from it (its own form, the same control ids); a radio
// without a model view uses this class itself. The view reaches the radio only through the
// frame's rig and keeps its settings in the rig's profile section.
//
// The 82 virtual operations below keep their slot order: model views override them by name.
// Controls other than the tuning knob, the frequency entry and the main display are optional:
// each is bound only when the form has it, and every use of it is skipped when it is absent.
#pragma once

#include "radio/radio_panes.h"

#include "dravik/band_select.h"
#include "dravik/ui/scan_colors.h"
#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/dialog.h" // CArrowKeySteps
#include "mfc/dialog_template.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CAudioLog;
class CResourceModule;
class CRadioFrame;
class Chan;
class Note;
class Object;
class Rig;
class User;
struct wlseg;

// Form templates of the plain radio view and of Compact View.
inline constexpr UINT IDD_RADIO_VIEW = 27348;
inline constexpr UINT IDD_COMPACT_VIEW = 29383;

// The quick tune control's step (wParam step Hz, lParam flags).
inline constexpr UINT WM_RADIO_STEP = 0x7E23;

// Control ids of the radio forms; model views' forms use the same ids.
enum RadioViewControlId : UINT {
    IDC_RV_TUNING_KNOB = 27784,
    IDC_RV_FREQUENCY_ENTRY = 28031,
    IDC_RV_MAIN_DISPLAY = 27510,
    IDC_RV_SIGNAL_DISPLAY = 27533,
    IDC_RV_MEMORY_DISPLAY = 27989,
    IDC_RV_STEP_ENTRY = 27787,
    IDC_RV_STEP_SPIN = 27786,
    IDC_RV_MEMORY_SPIN = 27788,
    IDC_RV_ENTER_MHZ = 27571,
    IDC_RV_ENTER_KHZ = 28027,
    IDC_RV_MEMORY_WRITE = 27990,
    IDC_RV_MEMORY_READ = 27991,
    IDC_RV_SNAP_BAND_STEP = 28008,
    IDC_RV_SNAP_TUNING_STEP = 27999,
    IDC_RV_BAND_STEP_SNAP = 27995,
    IDC_RV_TUNING_STEP_SNAP = 28002,
    IDC_RV_FREQUENCY_FOLLOWING = 27790,
    IDC_RV_SELECT_BAND = 28457,
    IDC_RV_MARK_RECORDING = 28723,
    IDC_RV_SHOW_CHANNEL = 28597,
    IDC_RV_VFO1 = 27745, // VFO 1..5: 27745..27749
    IDC_RV_VFO5 = 27749,
    IDC_RV_STEP_UP = 27992,
    IDC_RV_STEP_DOWN = 27994,
    IDC_RV_KHZ_LAMP = 27792,
    IDC_RV_MHZ_LAMP = 27791,
    IDC_RV_LIVE_LAMP = 28502,
    IDC_RV_PLAYBACK_LAMP = 28503,
    IDC_RV_LIVE_INDICATOR = 28695,
    IDC_RV_RECORDER_INDICATOR = 28799,
    IDC_RV_RX_LAMP = 28346,
    IDC_RV_TX_LAMP = 28347,
    IDC_RV_RECOVERY_LAMP = 29395,
    IDC_RV_STATUS_LAMP1 = 27520,
    IDC_RV_STATUS_LAMP2 = 27521,
    IDC_RV_STATUS_LAMP3 = 27524,
    IDC_RV_STATUS_LAMP4 = 27516,
    IDC_RV_STATUS_LAMP5 = 27523,
    IDC_RV_STATUS_LAMP6 = 28847,
    IDC_RV_SIGNAL_BAR = 26034,
    IDC_RV_SIGNAL_METER = 27490,
    IDC_RV_CAPTION_LABEL = 27590,
    IDC_RV_RADIO_NAME = 27587,
    IDC_RV_BANDWIDTH_LABEL = 28255,
    IDC_RV_CAPTION_EDIT = 28724,
    IDC_RV_PHONE_PAD = 27781,
    IDC_RV_LEVEL_KNOB = 26043,
    IDC_RV_PLAYBACK_SWITCH = 26011,
    IDC_RV_SQUELCH_KNOB = 27541,
    IDC_RV_VOLUME_KNOB = 27540,
    IDC_RV_BFO_KNOB = 27548,
    IDC_RV_GAIN_KNOB = 27545,
    IDC_RV_FILTER_KNOB = 28275,
    IDC_RV_FILTER_SELECT_KNOB = 28274,
    IDC_RV_NOTCH_KNOB = 27909,
    IDC_RV_VOICE_INVERSION_KNOB = 27907,
    IDC_RV_IF_SHIFT_KNOB = 27551,
    IDC_RV_ATTACK_KNOB = 28088,
    IDC_RV_HANG_KNOB = 28090,
    IDC_RV_DECAY_KNOB = 28092,
    IDC_RV_VSC_KNOB = 27582,
    IDC_RV_VSC_KNOB_ALT = 29360,
    IDC_RV_VFO_FLAG = 28383,
    IDC_RV_LOG_NOW = 28033,
    IDC_RV_CONTROL20 = 28659,
    IDC_RV_CONTROL21 = 28660,
    IDC_RV_KEYPAD_FIRST = 28476,
    IDC_RV_KEYPAD_LAST = 28487,
    IDC_RV_TIP_FIRST = 27667, // further controls whose tips come from the string table
    IDC_RV_TIP_LAST = 27686,
    IDC_RV_VFO_PANE_FIRST = 28488, // the VFO pane's buttons 1..5 share the VFO tips
};

// The "&Arrow Key Tuning Steps" menu command.
inline constexpr UINT ID_ARROW_KEY_STEPS = 1698;
// Icons of the band selection and mark-recording buttons.
inline constexpr UINT IDI_RV_SELECT_BAND = 28457;
inline constexpr UINT IDI_RV_MARK_RECORDING = 28703;

// The frequency entry (radioview_entry.cpp): white while it has the focus, the menu colour
// otherwise, through its reflected WM_CTLCOLOR.
class CFreqEdit : public CEdit {
    DECLARE_DYNCREATE(CFreqEdit)
public:
    CFreqEdit();
    ~CFreqEdit() override = default;

    HBRUSH CtlColor(CDC* dc, UINT code);
    BYTE m_focused = 0;
    COLORREF m_focusColor = 0xFFFFFF;
    COLORREF m_idleColor = 0;
    CBrush m_focusBrush, m_idleBrush;

protected:
    void OnEnSetFocus();
    void OnEnKillFocus();
    DECLARE_MESSAGE_MAP()
};

// The bandwidth label's text (empty for 0) and the mini status line's frequency text.
std::string FormatBandwidth(DWORD hz);
std::string FormatStatusFrequency(DWORD hz, DWORD capabilities, bool hfInMHz);
// The first text of a hit heard without a channel, from the radio's three texts.
std::string TidyRadioTexts(const char* text1, const char* text2, const char* text3);

class CRadioView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CRadioView)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "radioview";
    static constexpr int kVfoCount = 6;

    CRadioView();
    explicit CRadioView(UINT formId);
    ~CRadioView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* info) const override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) override;
    // The gate of the panel's controls (radioview_gate.cpp): while the radio does not run, a
    // control's command, notification or event that has a handler here and is not one of the
    // window's own settings is refused in one place, before the handler runs, and the control
    // shows again what it showed. A model view's controls pass the same gate.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnControlEvent(UINT controlId, int eventNumber, EventArgs& args) override;

    // ---- The view's own virtual operations, in slot order ----
    virtual void ShowFrequency(DWORD hz);
    virtual void AppendDecoderText(const scan_dtmf_record* record);
    virtual void LogHit(scan_history_record* record, Chan* channel, User* user);
    virtual void UpdateStatusToggle(CAudioLog* recorder);
    virtual void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                     User* user);
    virtual void UpdateButtons(scan_vfo_record* record, const char* text);
    virtual void OnRecorderIndicator(CAudioLog* recorder, int indicator, int value);
    virtual void UpdateModelControls(scan_vfo_record* record);
    virtual void LoadVfoRecord(scan_vfo_record* record, int anticipate);
    // Answers whether the radio was tuned: false when the take-over was refused (and said why).
    virtual bool TuneFrequency(DWORD hz, int anticipate);
    virtual void TuneFrequencyMode(DWORD hz, BYTE mode);
    virtual DWORD SnapToBand(DWORD hz);
    virtual void LoadControlSettings();
    // Takes the radio over for manual tuning. Every control that would tune the radio asks it
    // before it changes anything, and changes nothing on false: the radio does not run in any
    // window (it did not answer its start), or another radio window holds it. The operator has
    // then been told why, as the window's other commands tell it, and the panel shows again what
    // it showed.
    [[nodiscard]] virtual bool EnterManualMode();
    // The refusal of a radio that does not run, asked by EnterManualMode and by what edits the
    // tuning from outside the panel's controls (the VFO pane, the step entry's typed step): false,
    // having told the operator and shown the panel again. The panel's own controls are refused
    // before their handlers run, by the gate below.
    bool ControlReachesRadio();
    // Whether the radio runs in this window: its engine is open and answering. A window without a
    // frame or a rig (a panel shown alone) has nothing to refuse.
    virtual bool RadioRuns() const;
    // The panel shows again the settings it last showed: a refused control's put-back. A model
    // view whose controls show more than the tuning record adds its own.
    virtual void ShowPanelAgain();
    // The window's own settings among the panel's controls, as the table of control roles gives
    // them (radio/control_roles.h): they reach nothing of the radio, so the gate lets them through
    // while it does not run.
    static bool IsWindowSetting(UINT controlId);
    // What the gate lets through while the radio does not run: the window's settings and what
    // only shows.
    static bool PassesGate(UINT controlId);
    virtual void SetVfoHold(int vfo, BYTE hold);
    virtual void PollActiveVfo();
    virtual int CompareSettings(const scan_vfo_record* a, const scan_vfo_record* b);
    virtual WORD WriteVfoFast(scan_vfo_record* record);
    virtual void StepFrequency(UINT controlId);
    virtual void UpdateBand();
    virtual void SetCaptionText(const char* text, const device* deviceStatus, DWORD hz);
    virtual void ToggleRefreshFlag();
    virtual void LogStatusToRecorder(dal* record, BYTE trigger, BYTE searching, scan_engine* engineStatus,
                                     device* deviceStatus);
    virtual void FormatFrequency(DWORD hz);
    virtual void ShowBandwidth(const scan_vfo_record* record);
    virtual void ShowTuningStep(DWORD hz);
    virtual DWORD ReadTuningStepEntry(DWORD defaultHz);
    virtual void UpdateTuningKnobRange(DWORD hz);
    virtual void SetKnobFromFrequency(DWORD hz);
    virtual void RefreshTitles();
    virtual void StartResumeTimer();
    virtual void NotifyFrameActivity(CRadioFrame* radioFrame);
    virtual void StepBand(int amount);
    virtual void RefreshFromRigStatus();
    virtual void UnusedSlot(); // keeps the slot; nothing calls it
    virtual void UpdateAudioState();
    virtual void OnRecorderSegment(CAudioLog* recorder, const char* path, const wlseg* segment);
    virtual void RefreshAudioState(CAudioLog* recorder);
    virtual void ShowTimeStamp(CAudioLog* recorder, DWORD time, int value);
    virtual void ShowChannelInfo(CAudioLog* recorder, const dal* info, const char* text);
    virtual void ShowAnnotation(CAudioLog* recorder, const wlseg* segment);
    virtual void SetSignalBar(CAudioLog* recorder, double level, double secondLevel);
    virtual void OnManualTuneRequest();
    virtual void ResetSquelch();
    virtual void OnSquelchChanged();
    virtual void SaveSquelch();
    virtual void ResetVolume();
    virtual void OnVolumeChanged();
    virtual void SaveVolume();
    virtual void ResetBfo();
    virtual void OnBfoChanged();
    virtual void SaveBfo();
    virtual void ResetGain();
    virtual void OnGainChanged();
    virtual void SaveGain();
    virtual void ResetFilter();
    virtual void OnFilterChanged();
    virtual void SaveFilter();
    virtual void LoadFilterSelect();
    virtual void OnFilterSelectChanged();
    virtual void SaveFilterSelect();
    virtual void ResetNotch();
    virtual void OnNotchChanged();
    virtual void SaveNotch();
    virtual void ResetVsc();
    virtual void OnVscChanged();
    virtual void SaveVsc();
    virtual void ResetVoiceInversion();
    virtual void OnVoiceInversionChanged();
    virtual void SaveVoiceInversion();
    virtual void ResetIFShift();
    virtual void OnIFShiftChanged();
    virtual void SaveIFShift();
    virtual void ResetAttack();
    virtual void OnAttackChanged();
    virtual void SaveAttack();
    virtual void ResetHang();
    virtual void OnHangChanged();
    virtual void SaveHang();
    virtual void ResetDecay();
    virtual void OnDecayChanged();
    virtual void SaveDecay();

    // ---- Commands of this class ----
    void OnShowCurrentChannel();

    // The formatted tip of VFO `number` (1..5).
    CString VfoToolTipText(int number) const;
    // The tip of one of the view's controls: a VFO button's formatted tip, else the string of the
    // control's id.
    CString ControlTipText(UINT id) const;
    // The view's tool-tip control (the VFO buttons and the tipped controls are its tools).
    CToolTipCtrl& ToolTips() { return m_toolTip; }

    // ---- Members ----
    CRadioFrame* frame = nullptr; // set by OnCreate
    Rig* rig = nullptr;           // set by the frame before OnInitialUpdate
    device m_device{};
    std::array<scan_vfo_record, kVfoCount> m_vfo{};
    scan_vfo_record m_reference{};
    std::array<std::string, kVfoCount> m_vfoText;
    BYTE m_activeVfo = 0;
    std::array<BYTE, kVfoCount> m_vfoHold{};
    DWORD m_arrowLRStep = 1000;
    DWORD m_arrowUDStep = 10000;
    BYTE m_bandStepSnap = 0;
    BYTE m_tuningStepSnap = 0;
    BYTE m_hfInMHz = 0;
    BYTE m_vfoPaneLock = 0;
    BYTE m_playback = 0;
    BYTE m_shownPlayback = 0xFF;
    DWORD m_levelKnobHeld = 0;
    band m_lastBand{};
    DWORD m_knobBase = 0xFFFFFFFF;
    DWORD m_knobSpan = 0;
    int16_t m_stepShift = 0;
    int16_t m_stepButton = 0;
    std::string m_enteredFrequency;
    BYTE m_resumePending = 0;
    BYTE m_manualStep = 0;
    BYTE m_frontPanel = 0;
    BYTE m_editPending = 0;
    DWORD m_lastEditTick = 0;
    BYTE m_vfoMode = 0;
    BYTE m_scanning = 0;
    BYTE m_paused = 0;
    BYTE m_force = 0;
    BYTE m_recorderTrigger = 0;
    BYTE m_captionFlag = 0;
    DWORD m_lastRxCount = 0;
    DWORD m_lastTxCount = 0;
    Chan* m_forcedChannel = nullptr;
    User* m_forcedUser = nullptr;
    Chan* m_alarmedChannel = nullptr;
    User* m_alarmedUser = nullptr;
    DWORD m_lastFrontPanelFrequency = 0;
    std::string m_dtmfText;
    std::string m_secondText;
    std::vector<Note*> m_notes; // owned; deleted in OnDestroy

    // ---- Controls ----
    CiKnobX m_tuningKnob;
    CFreqEdit m_frequencyEntry;
    CiSevenSegmentAnalogX m_mainDisplay;
    CiSevenSegmentAnalogX m_signalDisplay;
    CiSevenSegmentIntegerX m_memoryDisplay;
    CButton m_enterMHz, m_enterKHz, m_memoryWrite, m_memoryRead;
    CButton m_snapBandStep, m_snapTuningStep, m_bandStepSnapCheck, m_tuningStepSnapCheck;
    CButton m_frequencyFollowing, m_selectBand, m_markRecording, m_showChannel;
    std::array<CButton, 5> m_vfoButtons;
    CiLedRectangleX m_stepUp, m_stepDown, m_kHzLamp, m_MHzLamp, m_liveLamp, m_playbackLamp;
    CiLedRectangleX m_liveIndicator, m_recorderIndicator, m_rxLamp, m_txLamp, m_recoveryLamp;
    std::array<CiLedRectangleX, 6> m_statusLamps; // 27520, 27521, 27524, 27516, 27523, 28847
    CiLedBarX m_signalBar;
    CiAngularGaugeX m_signalMeter;
    CiLabelX m_captionLabel, m_radioName, m_bandwidthLabel;
    CiEditX m_captionEdit;
    CiPhonePadX m_phonePad;
    CiKnobX m_levelKnob;
    CiSwitchToggleX m_playbackSwitch;
    CiKnobX m_squelchKnob, m_volumeKnob, m_bfoKnob, m_gainKnob, m_filterKnob, m_filterSelectKnob;
    CiKnobX m_notchKnob, m_voiceInversionKnob, m_ifShiftKnob, m_attackKnob, m_hangKnob, m_decayKnob;
    CiKnobX m_vscKnob; // 27582 or 29360
    // Bound only by model views (one is the VFO flag check button).
    CButton m_modelButton1, m_modelButton2;
    // Non-null exactly when the knob was bound.
    CiKnobX* m_pSquelchKnob = nullptr;
    CiKnobX* m_pVolumeKnob = nullptr;
    CiKnobX* m_pBfoKnob = nullptr;
    CiKnobX* m_pGainKnob = nullptr;
    CiKnobX* m_pFilterKnob = nullptr;
    CiKnobX* m_pFilterSelectKnob = nullptr;
    CiKnobX* m_pNotchKnob = nullptr;
    CiKnobX* m_pVoiceInversionKnob = nullptr;
    CiKnobX* m_pIFShiftKnob = nullptr;
    CiKnobX* m_pAttackKnob = nullptr;
    CiKnobX* m_pHangKnob = nullptr;
    CiKnobX* m_pDecayKnob = nullptr;
    CiKnobX* m_pVscKnob = nullptr;

    // One control of the table that DoDataExchange binds.
    struct ControlBinding {
        UINT id;
        CWnd* control;
        CiKnobX** knobPointer; // null for controls without one
        bool always;
    };
    std::vector<ControlBinding> ControlTable();
    // Whether DoDataExchange bound the control with this id.
    bool IsBound(UINT id) const;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnEnterFrequencyMHz();
    void OnEnterFrequencyKHz();
    void OnSetFocus(CWnd* oldWnd);
    void OnStepSpin(NMHDR* header, LRESULT* result);
    void OnStepEntryKillFocus();
    void OnMemoryWrite();
    void OnMemoryRead();
    void OnMemoryChannelSpin(NMHDR* header, LRESULT* result);
    void OnSnapToBandStep();
    void OnSnapToTuningStep();
    void OnSelectBand();
    void OnMarkRecording();
    void OnArrowKeySteps();
    void OnVfoButton(int number);
    void OnVfoButton1() { OnVfoButton(1); }
    void OnVfoButton2() { OnVfoButton(2); }
    void OnVfoButton3() { OnVfoButton(3); }
    void OnVfoButton4() { OnVfoButton(4); }
    void OnVfoButton5() { OnVfoButton(5); }
    void OnBandStepSnap();
    void OnTuningStepSnap();
    void OnVfoFlagButton();
    void OnFrequencyFollowing();
    void OnLogNow();
    void OnControl20();
    void OnControl21();
    void OnKeypadButton(UINT id);
    LRESULT OnEngineDtmf(WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineTrunkData(WPARAM wParam, LPARAM lParam);
    LRESULT OnScanModeChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineHistory(WPARAM wParam, LPARAM lParam);
    LRESULT OnScanStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnEngineRedial(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecoveryStart(WPARAM wParam, LPARAM lParam);
    LRESULT OnRecoveryDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnQuickTuneStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnHitListChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRigStatusRefresh(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Control events.
    void OnTuningKnobChanged();
    void OnTuningKnobReleased(short button, short shift, long x, long y);
    void OnTuningKnobPressed(short button, short shift, long x, long y);
    void OnPhonePadClick(long key, short shift);
    void OnStepUpPressed(short button, short shift, long x, long y);
    void OnStepUpReleased(short button, short shift, long x, long y);
    void OnStepDownPressed(short button, short shift, long x, long y);
    void OnStepDownReleased(short button, short shift, long x, long y);
    void OnStepDownMouseMove(short shift, long x, long y);
    void OnStepUpMouseMove(short shift, long x, long y);
    void OnVfoButtonMouse(int number, short button, short shift, long x, long y);
    void OnVfoButton1Mouse(short b, short s, long x, long y) { OnVfoButtonMouse(1, b, s, x, y); }
    void OnVfoButton2Mouse(short b, short s, long x, long y) { OnVfoButtonMouse(2, b, s, x, y); }
    void OnVfoButton3Mouse(short b, short s, long x, long y) { OnVfoButtonMouse(3, b, s, x, y); }
    void OnVfoButton4Mouse(short b, short s, long x, long y) { OnVfoButtonMouse(4, b, s, x, y); }
    void OnVfoButton5Mouse(short b, short s, long x, long y) { OnVfoButtonMouse(5, b, s, x, y); }
    void OnPlaybackSwitch();
    void OnCaptionEditDone();
    void OnCaptionEditClick(short button, short shift, long x, long y);
    void OnCaptionEditKey(short& key, short shift);
    void OnLevelKnobChanged();
    void OnLevelKnobReleased();
    void OnLevelKnobPressed();
    void OnRecoveryIndicatorClick();
    void OnTuningKnobKeyDown(short& key, short shift);
    DECLARE_EVENTSINK_MAP()

public:
    // ---- radioview_engine, radioview_status, radioview_logging ----
    // The radio went away (its link lost, or its restart not answered): the panel stops showing
    // its last live state, which would read as the radio's own, and the caption says why. A
    // model view with a status display of its own clears that too.
    virtual void ShowRadioGone(const char* caption);
    // The frame stopped the engine (nothing left to scan): it polls the radio no more, so until
    // it runs again the panel shows the squelch shut rather than the last poll's signal.
    void ShowEngineStopped();
    // The window resumed its scan: the view leaves its VFO and any tuning hold-off and follows
    // the engine again. Left to the next change of scan mode, a hold-off running then kept the
    // VFO, and the view's poll went on retuning the scanning radio to it.
    void FollowEngine();
    // VFO 0 takes the radio's tuning record (keeping its own step) when the record has a
    // frequency; a record without one leaves VFO 0 as it is.
    void TakeRadiosTuning(const scan_vfo_record& radio);
    // The refresh of OnScanModeChanged once both statuses were read.
    void RefreshFromStatus(scan_engine& engineStatus, device& deviceStatus);
    // LogHit's body for any scan-list object: a channel, a search range (not a Chan) or none,
    // and a user or talk group.
    void LogHitOn(scan_history_record* record, Object* channel, Object* user);
    // A hit's attachments, shared with the views that log hits their own way: the current GPS
    // fix when it is valid, then the pending DTMF text and notes, which the log takes over
    // (each marks the record and the log as having attachments).
    void AttachGpsFix(Log& log);
    void AttachPendingObjects(Log& log, scan_history_record& record);
    void LogFound(scan_history_record* record, Object* found, Object* user);
    // One drained history record of `source` (the rig or the frame's second rig).
    void HandleHistoryRecord(Rig* source, scan_history_record& record);
    // The forced and alarmed channel and user as scan-list objects (ranges and talk groups too).
    void ProgramWords(uint32_t program, DWORD& a, DWORD& b);
    uint32_t m_programHandle = 0;
    std::array<DWORD, 2> m_programWords{};
    void RememberForced(Object* channel, Object* user);
    void RememberAlarmed(Object* channel, Object* user);
    Object* m_forcedObject = nullptr;
    Object* m_forcedUserObject = nullptr;
    Object* m_alarmedObject = nullptr;
    Object* m_alarmedUserObject = nullptr;
    BYTE m_lastScanMode = 255;    // no engine reports it: the first refresh always evaluates
    bool m_scanHeldOff = false;   // the engine scanned again while a tuning hold-off kept the VFO
    bool m_engineStopped = false; // see ShowEngineStopped
    BYTE m_displaySuppressed = 0;
    CString m_shownCaption; // the caption as SetCaptionText last showed it
    // The settings UpdateButtons last showed (the active VFO's, or the radio's while the view
    // follows the scan): what a refused control puts back.
    scan_vfo_record m_shownRecord{};
    // The frequency the main display shows (ShowFrequency): the one reading of it that the mini
    // status window shows too, and that a VFO's right click stores.
    DWORD m_shownFrequency = 0;
    // The radio's engine has reported a status to this window since it opened: a radio whose
    // first start failed was never tuned to the window's VFO.
    bool m_radioReported = false;
    std::string m_statusText; // the status text of the last refresh

private:
    // The view's timers, set and handled across its files. The step buttons' repeat runs under
    // their own control ids (IDC_RV_STEP_UP, IDC_RV_STEP_DOWN), which none of these may take.
    static constexpr UINT_PTR kStatusTimer = 1;    // 200 ms
    static constexpr UINT_PTR kSlowTimer = 2;      // 1000 ms
    static constexpr UINT_PTR kResumeTimer = 3;    // one shot after manual tuning
    static constexpr UINT_PTR kIndicatorTimer = 4; // 250 ms
    static constexpr UINT_PTR kIdleTimer = 29933;  // keyboard idle
    static constexpr BYTE kNoScanMode = 255;       // as last scan mode: the next refresh evaluates

    // Ends the hold-off after manual tuning: the knob takes its own colour again.
    void EndResumeHoldOff();
    // Tells why a control was refused and puts the panel back as it was; answers false.
    bool RefuseControl();

    // ---- The gate (radioview_gate.cpp) ----
    // What a control showed when the operator's press reached it, to put back if it is refused.
    struct TouchedControl {
        UINT id = 0;
        int check = -1;
        int selection = -1;
        std::vector<std::pair<int, InstrumentValue>> properties;
    };
    // The operator's press or key on one of the panel's controls starts a new use of it: what the
    // control shows is kept, and its first refusal is told again.
    void NoteOperatorInput(const MSG& msg);
    // The child control of this view that holds `wnd`; null for none.
    CWnd* PanelControlOf(CWnd* wnd);
    // Refuses a use of the control `id`: told once a use (a key is a use of its own), the later
    // events of the same use put back silently.
    void RefuseAtGate(UINT id, bool key);
    void PutBackTouchedControl(UINT id);
    TouchedControl m_touched;
    UINT m_refusedControl = 0; // the control whose use was refused and told, until the next use
    DWORD m_refusedTick = 0;

    void InitMembers();
    void AddToolTips();
    void SetDefaultVfos();
    void LoadSavedVfos();
    void SetArrowSteps();
    void ApplySnapSettings();
    void SaveVfos();
    const char* Section() const;

    CToolTipCtrl m_toolTip;
    std::vector<UINT> m_bound; // ids DoDataExchange bound
    bool m_vfosLoaded = false; // the VFOs are saved only once they were loaded
};

// ---- radioview_tuning.cpp: the arrow-key step dialog and its resources ----
inline constexpr UINT IDC_ARROW_LR_STEP = 30154;
inline constexpr UINT IDC_ARROW_UD_STEP = 30155;
class CArrowKeySteps : public CDialog {
    DECLARE_DYNAMIC(CArrowKeySteps)
public:
    explicit CArrowKeySteps(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    UINT m_leftRight = 0;
    UINT m_upDown = 0;
};
void AddArrowKeyStepsResources(CResourceModule& module);

// The run-time class of the view for the rig's radio. A model view class that is not in the
// program yet falls back to CRadioView (with a trace line).
const CRuntimeClass* SelectRadioViewClass(const Rig* rig);
// The class name the chooser picks for the rig's radio, before it is resolved.
const char* RadioViewClassName(const Rig* rig);
// Every class name the chooser may answer, once each.
std::vector<std::string> RadioViewClassNames();

// The forms declared in code (radio_forms.cpp).
DialogTemplate RadioViewFormTemplate();
DialogTemplate CompactViewFormTemplate();
void AddRadioViewResources(CResourceModule& module);
