// CTrunkTrackerView: the panel of the serially programmed trunk-tracking scanners. It mirrors
// the scanner's own front panel (alpha-tag lines, state line, channel tag, ID display, bank and
// ID-bank LEDs, keys and mode switches) from the fields the trunk-tracker driver keeps in the
// device record, sends the keys as pass-through engine commands, and turns edits of the scan
// list into the scanner's remote-control texts. Four models refine it (bearcat_views.h).
//
// The control ids are the contract between code and form; every control but the labels, the ID
// display and four LEDs is optional: bound only when the form has it, checked before each use.
#pragma once

#include "radio/radioview.h"
#include "toolkit/button.h"

#include "dravik/id_record.h"

#include <array>
#include <cstdint>
#include <string>

class Bank;
class Radio;
class Group;

inline constexpr UINT IDD_TRUNK_TRACKER_VIEW = 28535;

enum TrunkTrackerControlId : UINT {
    IDC_TT_SIGNAL_METER = 26025,
    IDC_TT_LINE1 = 28451,
    IDC_TT_LINE2 = 28452,
    IDC_TT_LINE3 = 28453,
    IDC_TT_STATUS_LINE = 28505,
    IDC_TT_CHANNEL_TAG = 28460,
    IDC_TT_ID_MATRIX = 27729,
    IDC_TT_BANK_MODE_MATRIX = 28461,
    IDC_TT_HOLD_LED = 28639,
    IDC_TT_EDACS_LED = 27509,
    IDC_TT_LTR_LED = 27508,
    IDC_TT_DCS_LED = 27507,
    IDC_TT_CTCSS_LED = 27506,
    IDC_TT_TYPE1_LED = 27583,
    IDC_TT_TYPE2_LED = 27774,
    IDC_TT_SCAN_MODE_LED = 27528,
    IDC_TT_FLAG31_LED = 27529,
    IDC_TT_FLAG28_LED = 28444,
    IDC_TT_FLAG30_OFF_LED = 28446,
    IDC_TT_FLAG25_LED = 28447,
    IDC_TT_ID_FLAG0_LED = 28448,
    IDC_TT_PAUSED_LED = 28454,
    IDC_TT_ID_FLAG5_LED = 28455,
    IDC_TT_SQUELCH_SWITCH = 28471,
    IDC_TT_PRIORITY_SWITCH = 28395,
    IDC_TT_DATA_SKIP_SWITCH = 28473,
    IDC_TT_ID_DISPLAY = 27488,
    IDC_TT_BANK_LEDS1 = 28496,
    IDC_TT_BANK_LEDS2 = 28547,
    IDC_TT_BANK1 = 27667, // banks 1..20: 27667..27686
    IDC_TT_BANK20 = 27686,
    // Keys.
    IDC_TT_HOLD_CURRENT = 28465,
    IDC_TT_KEY_28467 = 28467,
    IDC_TT_LOCKOUT = 27313,
    IDC_TT_KEY_28469 = 28469,
    IDC_TT_KEY_28468 = 28468,
    IDC_TT_KEY_28638 = 28638,
    IDC_TT_SERVICE_SEARCH = 28463,
    IDC_TT_KEY_28464 = 28464,
    IDC_TT_KEY_28462 = 28462,
    IDC_TT_KEY_PASS4 = 28466,
    IDC_TT_KEY_28542 = 28542,
    IDC_TT_ATTENUATOR = 27553,
    IDC_TT_KEY_28543 = 28543,
    IDC_TT_KEY_28544 = 28544,
    IDC_TT_SELECT_SCAN_LIST = 27879,
    IDC_TT_MARK_ALL = 27029,
    IDC_TT_MINI_STATUS = 27169,
    IDC_TT_RECORDER = 27036,
    IDC_TT_DIGIT0 = 28476, // digits 0..9: 28476..28485
    IDC_TT_DIGIT9 = 28485,
    IDC_TT_KEY_28486 = 28486,
    IDC_TT_KEY_27571 = 27571,
    IDC_TT_SHOW_CHANNEL = 28597,
};

// Trunk ID bank word bits (the view's words and the scanner's copies).
enum : uint16_t {
    TT_BANK_ID_COLUMNS = 0x03FF,
    TT_BANK_KEPT = 0x0400,
    TT_BANK_CHANGE_PENDING = 0x0800,
    TT_BANK_WANT_SCAN = 0x1000,
    TT_BANK_SHOWS_SCAN = 0x2000,
    TT_BANK_VALID = 0x4000,
    TT_BANK_FROM_SCANNER = 0x8000,
};

// The trunk-tracker driver's fields of a device status, by their places in the record.
namespace tt_device {
uint32_t ScannerFlags(const device& status);
const uint8_t* Bytes(const device& status);
uint16_t TrunkIdBank(const device& status, int bank); // 0..19
std::string AlphaTag(const device& status, int line); // 1..3: "%-16.16s", not trimmed
inline constexpr std::size_t kChannelTag1 = 4183, kChannelTag2 = 4184, kCurrentBank = 4185,
                             kScannerMode = 4186;
inline constexpr std::size_t kHighwayState = 216, kIndicatorA = 251, kIndicatorB = 252, kHighwayMode = 253,
                             kAlert = 254;
} // namespace tt_device

class CTrunkTrackerView : public CRadioView {
    DECLARE_DYNCREATE(CTrunkTrackerView)
public:
    static constexpr int kMaxBanks = 20;
    static constexpr int kMaxIdColumns = 10;

    CTrunkTrackerView();
    explicit CTrunkTrackerView(UINT formId);
    ~CTrunkTrackerView() override;

    // ---- Replaced operations of CRadioView ----
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) override;
    void ShowFrequency(DWORD hz) override; // the frequency/mode slot (SetMode)
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void ShowRadioGone(const char* caption) override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void OnRecorderIndicator(CAudioLog* recorder, int indicator, int value) override;
    void SetVfoHold(int vfo, BYTE hold) override;
    int CompareSettings(const scan_vfo_record* a, const scan_vfo_record* b) override;
    void LogStatusToRecorder(dal* record, BYTE trigger, BYTE searching, scan_engine* engineStatus,
                             device* deviceStatus) override;
    void UpdateAudioState() override;
    void ShowTimeStamp(CAudioLog* recorder, DWORD time, int value) override;
    void ShowChannelInfo(CAudioLog* recorder, const dal* info, const char* text) override;

    // ---- New operations, in slot order ----
    virtual void UpdateChannelFlags(Chan* channel, device* deviceStatus);
    virtual void FormatTalkgroupId(const scan_id_record& id);
    virtual std::string FormatChannelCaption(const scan_engine& engineStatus, const device& deviceStatus);

    // The bank-button tip (control 27667..27686): "Bank %u: <name>" cut to 80 characters.
    std::string BankToolTipText(UINT controlId) const;
    // The document's group: its root, or the group the roster's first entry holds; null else.
    Group* DocumentGroup() const;

    // ---- Members ----
    CiLedBarX m_signalMeter;
    CiLabelX m_displayLine1, m_displayLine2, m_displayLine3, m_statusLine, m_channelTag;
    CXTPButton m_button28465, m_button28467, m_button27313, m_button28469, m_button28468, m_button28638;
    CXTPButton m_button28463, m_button28464, m_button28462, m_button28466, m_button28542, m_button27553;
    CXTPButton m_button28543, m_button28544, m_selectScanListButton, m_button27029, m_miniStatusButton;
    CXTPButton m_recorderButton;
    CiLedMatrixX m_trunkIdMatrix, m_trunkBankModeMatrix;
    CiLedRectangleX m_holdLed, m_edacsLed, m_ltrLed, m_dcsLed, m_ctcssLed, m_motorolaType1Led,
        m_motorolaType2Led;
    CiLedRectangleX m_scanModeLed, m_flag31Led, m_flag28Led, m_flag30OffLed, m_flag25Led, m_idFlag0Led,
        m_pausedLed, m_idFlag5Led;
    CiSwitchSliderX m_squelchModeSwitch, m_priorityModeSwitch, m_dataSkipSwitch;
    CiSevenSegmentAnalogX m_idDisplay;
    CiLedMatrixX m_bankLeds1, m_bankLeds2;
    std::array<CXTPButton, kMaxBanks> m_bankButtons;
    CAudioLog* m_audioLog = nullptr;
    CString m_tagText1, m_tagText2, m_tagText3;
    Chan* m_currentChan = nullptr;
    Bank* m_currentBank = nullptr;
    std::array<uint16_t, kMaxBanks> m_trunkIdBanks{};
    uint16_t m_sentBankFlags = 0;
    BYTE m_lastScanMode = 0; // the engine's scan mode at the previous status update
    BYTE m_bankFlagsPending = 0;

    // ---- Commands (trunk_tracker_keys.cpp) ----
    void OnBankButton(UINT id);
    void SendBankMask();
    void OnKeyCommand(UINT id);
    void OnDigitKey(UINT id);
    virtual void OnServiceSearch();
    void OnHoldCurrent();
    void OnAttenuatorToggle();
    void OnLockoutToggle();
    void OnMarkAllChannels();
    void OnShowCurrentChannelKey();
    void OnRecorderToggle();
    void OnMiniStatusKey();
    void OnSelectScanListKey();
    void OnKeyPassThrough4();
    void OnTrunkIdMatrixClick(long row, long column);
    void OnBankModeMatrixClick(long row, long column);
    void OnPriorityModeChange();
    void OnSquelchModeChange();
    void OnDataSkipChange();

    // Pass-through op 36 with `argument` and channel index, then nothing else.
    void SendKey(BYTE argument, uint16_t index = 0, int32_t id = 0, int32_t value = 0);
    // Back from playback: a recorder in mode 2 is set to mode 1.
    void RecorderReturn();
    // Resume when the view is tuned by hand (the frame's "&Resume Scanning").
    void ResumeIfManual();
    // The radio's memory layout words, capped to what the view shows.
    int BankCount() const;
    int IdColumns() const;

protected:
    // The service search with the channel index a model sends for the dialog's selection
    // (a negative index: no dialog, channel index 0).
    void RunServiceSearch(int (*indexOf)(int selection));
    // Brings the form's optional control up when present.
    bool Bind(CDataExchange* dx, UINT id, CWnd& control, bool always = false);
    void ApplySwitch(CiSwitchSliderX& control, const char* key, BYTE op);
    void SetLed(CiLedRectangleX& led, bool on);
    void SetIdDisplay(double value, long decimals);
    void ColourLed(CiLedRectangleX& led);
    // The ID-format LEDs all off.
    void IdLedsOff();
    // The rig's profile words.
    int ProfileInt(const char* key, int fallback) const;
    void WriteProfileInt(const char* key, int value) const;
    bool Playback() const { return m_playback != 0; }
    bool ControlsReady() const;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// The talk-group ID text of the scanner's "TG" command for an ID of a bank of `systemType`
// (size code 15 prints as an ID without fleet map).
std::string TrunkTrackerIdText(const IdRecord& id, int systemType);
// The step text of a channel frequency: the smallest of the remainders by 5, 7.5 and 12.5 kHz.
const char* TrunkTrackerStepText(uint32_t hz);
// A name as it goes into a scanner command: control characters become blanks.
std::string ScannerSafeName(const std::string& name);

// The remote-control texts of one document edit, in the batches they are sent in. `changed`
// is set when the object was only marked changed (no blob or group); `callBase` when the base
// update runs.
struct TrunkRemoteBatches {
    std::vector<std::string> batches;
    bool callBase = false;
};
TrunkRemoteBatches TrunkRemoteCommands(Object* object, LPARAM hint, Group* group, const Radio* radio);

void AddTrunkTrackerForms(CResourceModule& module);
