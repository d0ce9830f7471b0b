// CTrunkTrackerDMAView: the panel of the dynamic-memory trunk-tracking scanners. It mirrors the
// scanner's display (three name lines, the mode and ID line, the ID display, indicators and the
// 100 system quick keys) from the device record the GSS driver fills, sends its keys as
// pass-through engine commands, and logs hits against the DMA profile that the frame's scan-list
// pane shows. Six model classes differ only in their forms.
//
// The control ids are the contract between code and form; only the five labels must be on every
// form, every other control is bound when present and checked before each use.
#pragma once

#include "radio/radioview.h"
#include "toolkit/button.h"

#include "mfc/dialog.h"

#include <array>
#include <cstdint>
#include <string>

class CDmaProfilePane;
class DRMBase;
class Radio;

inline constexpr UINT IDD_TRUNK_TRACKER_DMA_VIEW = 28889;
inline constexpr UINT IDD_BC246T_VIEW = 28407;
inline constexpr UINT IDD_BCD396T_VIEW = 29325;
inline constexpr UINT IDD_BCR330_VIEW = 29326;
inline constexpr UINT IDD_BCD996XT_VIEW = 30076;
inline constexpr UINT IDD_DMA_SERVICE_SELECT = 29328;

enum TrunkTrackerDmaControlId : UINT {
    IDC_DMA_SIGNAL_METER = 26025,
    IDC_DMA_LINE1 = 28451,
    IDC_DMA_LINE2 = 28452,
    IDC_DMA_LINE3 = 28453,
    IDC_DMA_STATUS_LINE = 28505,
    IDC_DMA_ID_DISPLAY = 27488,
    IDC_DMA_QUICK_KEYS = 29350,
    IDC_DMA_LED_29331 = 29331,
    IDC_DMA_EDACS_LED = 27509,
    IDC_DMA_LTR_LED = 27508,
    IDC_DMA_DCS_LED = 27507,
    IDC_DMA_CTCSS_LED = 27506,
    IDC_DMA_TYPE1_LED = 27583,
    IDC_DMA_TYPE2_LED = 27774,
    IDC_DMA_SCAN_MODE_LED = 27528,
    IDC_DMA_FLAG28_LED = 28447,
    IDC_DMA_ID_FLAG0_LED = 28448,
    IDC_DMA_PAUSED_LED = 28454,
    IDC_DMA_BATTERY_LED = 29327,
    IDC_DMA_ATTENUATOR_LED = 28430,
    IDC_DMA_CLOSE_CALL_LED = 28935,
    IDC_DMA_FLAG25_LED = 28630,
    IDC_DMA_MODULATION_LED = 29322,
    IDC_DMA_FLAG21_LED = 29324,
    IDC_DMA_FLAG22_LED = 29321,
    IDC_DMA_FLAG30_LED = 28892,
    IDC_DMA_FLAG31_LED = 28637,
    IDC_DMA_FLAG17_LED = 29531,
    // Keys.
    IDC_DMA_HOLD_OBJECT = 27553,
    IDC_DMA_STEP_UP = 28543,
    IDC_DMA_STEP_DOWN = 28544,
    IDC_DMA_KEY_SEQ_9 = 28470,
    IDC_DMA_BUTTON_28894 = 28894,
    IDC_DMA_BUTTON_28895 = 28895,
    IDC_DMA_CLOSE_CALL = 29329,
    IDC_DMA_KEY_SEQ_27 = 29330,
    IDC_DMA_WEATHER = 28469,
    IDC_DMA_MINI_STATUS = 27169,
    IDC_DMA_HOLD = 28465,
    IDC_DMA_SERVICE_SEARCH = 28463,
    IDC_DMA_LOCKOUT = 27313,
    IDC_DMA_SCAN = 28462,
    IDC_DMA_MENU_SEQ_2 = 28464,
    IDC_DMA_SELECT_SCAN_LIST = 27879,
};

// The pass-through key codes (argument of op 36) the GSS driver turns into key presses.
enum DmaKeyCode : BYTE {
    DMA_KEY_SCAN = 0,
    DMA_KEY_WEATHER = 1,
    DMA_KEY_MENU_2 = 2,
    DMA_KEY_HOLD = 3,
    DMA_KEY_SERVICE_SEARCH = 7,
    DMA_KEY_SEQ_9 = 9,
    DMA_KEY_UP = 11,
    DMA_KEY_DOWN = 12,
    DMA_KEY_CLOSE_CALL = 26,
    DMA_KEY_SEQ_27 = 27,
};
inline constexpr BYTE kDmaQuickKeyOp = 42;

// The hit flag this view sets: the hit is not the profile's object. (The attachments flag
// comes with the radio views' shared attaching of a fix, digits and notes.)
inline constexpr uint32_t kDmaHitNotInProfile = 0x200000;

// The ID display's text and which ID-format LED it lights, by the record's system type:
// 0 none, 1 Type I, 2 Type II, 3 LTR, 4 CTCSS, 5 DCS, 6 EDACS.
struct DmaIdText {
    std::string text;
    int format = 0;
};
DmaIdText FormatDmaTalkgroupId(const scan_id_record& id);
// The modulation LED's caption for a scanner flag word and the current modulation code.
const char* DmaModulationName(uint32_t scannerFlags, BYTE modulation);

class CTrunkTrackerDMAView : public CRadioView {
    DECLARE_DYNCREATE(CTrunkTrackerDMAView)
public:
    CTrunkTrackerDMAView();
    explicit CTrunkTrackerDMAView(UINT formId);
    ~CTrunkTrackerDMAView() override;

    // ---- Replaced operations of CRadioView ----
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) override;
    void AppendDecoderText(const scan_dtmf_record* record) override;
    void LogHit(scan_history_record* record, Chan* channel, User* user) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void ShowRadioGone(const char* caption) override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void SetVfoHold(int vfo, BYTE hold) override;
    int CompareSettings(const scan_vfo_record* a, const scan_vfo_record* b) override;
    void LogStatusToRecorder(dal* record, BYTE trigger, BYTE searching, scan_engine* engineStatus,
                             device* deviceStatus) override;
    void UpdateAudioState() override;
    void ShowTimeStamp(CAudioLog* recorder, DWORD time, int value) override;
    void ShowChannelInfo(CAudioLog* recorder, const dal* info, const char* text) override;

    // ---- New operation ----
    virtual void ShowTalkgroupId(const scan_id_record& id);

    // The profile object the three names designate in the frame's DMA scan-list pane; null
    // without the pane or object.
    DRMBase* FindCurrentProfileObject(std::string system, std::string site, std::string group);
    CDmaProfilePane* DmaScanList() const;
    // Beeps and says why `command` found no profile object for the current call.
    void RefuseWithoutProfileObject(const char* command);

    // ---- Members ----
    CiLedBarX m_signalMeter;
    CiLabelX m_displayLine1, m_displayLine2, m_displayLine3, m_statusLine, m_idDisplay;
    CXTPButton m_holdObjectButton, m_stepUpButton, m_stepDownButton, m_keySeq9Button, m_button28894,
        m_button28895, m_closeCallButton, m_keySeq27Button, m_weatherButton, m_miniStatusButton, m_holdButton,
        m_serviceSearchButton, m_lockoutButton, m_scanButton, m_menuSeq2Button, m_selectScanListButton;
    CiLedMatrixX m_quickKeyMatrix;
    CiLedRectangleX m_led29331, m_edacsLed, m_ltrLed, m_dcsLed, m_ctcssLed, m_motorolaType1Led,
        m_motorolaType2Led, m_scanModeLed, m_flag28Led, m_idFlag0Led, m_pausedLed, m_batteryLed,
        m_attenuatorLed, m_closeCallLed, m_flag25Led, m_modulationLed, m_flag21Led, m_flag22Led, m_flag30Led,
        m_flag31Led, m_flag17Led;
    CFont m_boldFont;
    CAudioLog* m_audioLog = nullptr;
    CString m_systemName, m_siteName, m_groupName;
    std::array<uint16_t, 10> m_quickKeyOn{};
    std::array<uint16_t, 10> m_quickKeyPresent{};
    BYTE m_lastScanMode = 0;
    // 255 while the display shows that no profile is loaded.
    BYTE m_profileNotice = 0;

    void OnTimer(UINT_PTR id);
    // Without a profile the window has nothing to scan: its display says so and how to load
    // one; the notice goes once a profile is there.
    void ShowProfileNotice();

    // ---- Commands ----
    void OnSelectScanListKey();
    void OnMiniStatusKey();
    void OnWeather();
    void OnHoldObject();
    void OnScan();
    void OnHold();
    void OnToggleLockout();
    void OnKeySeq9();
    void OnMenuSeq2();
    void OnServiceSearch();
    void OnCloseCall();
    void OnKeySeq27();
    void OnStepUp();
    void OnStepDown();
    void OnQuickKeyClick(long row, long column);

    // Op 36 with the key code (and the channel index), the result not looked at.
    void SendKey(BYTE code, uint16_t index = 0);
    // Back from playback: a recorder in mode 2 is set to mode 1.
    void RecorderReturn();

protected:
    void ResumeIfManual();
    void MarkModified();
    bool Bind(CDataExchange* dx, UINT id, CWnd& control, bool always = false);
    static void SetLed(CiLedRectangleX& led, bool on);
    void ClearIdDisplay();
    bool Playback() const { return m_playback != 0; }
    int ProfileInt(const char* key, int fallback) const;
    void WriteProfileInt(const char* key, int value) const;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// The six model views: one form each.
#define DMA_MODEL_VIEW(name)                                                                                 \
    class name : public CTrunkTrackerDMAView {                                                               \
        DECLARE_DYNCREATE(name)                                                                              \
    public:                                                                                                  \
        name();                                                                                              \
                                                                                                             \
    protected:                                                                                               \
        DECLARE_MESSAGE_MAP()                                                                                \
    };
DMA_MODEL_VIEW(CBC246TView)
DMA_MODEL_VIEW(CBCD396TView)
DMA_MODEL_VIEW(CBCD996TView)
DMA_MODEL_VIEW(CBCR330View)
DMA_MODEL_VIEW(CBCD996XTView)
DMA_MODEL_VIEW(CBCD396XTView)
#undef DMA_MODEL_VIEW

// The service category of the DMA view's service search: 15 radio buttons, 101..115, of which
// the model shows 10 to 13.
class CDMAServiceSelect : public CDialog {
    DECLARE_DYNAMIC(CDMAServiceSelect)
public:
    CDMAServiceSelect(Radio* radio, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    Radio* m_radio = nullptr;
    int m_category = -1;
};
// The extra category buttons (beyond 101..110) a radio type shows.
std::vector<UINT> DmaExtraServiceCategories(int radioType);

void AddTrunkTrackerDmaForms(CResourceModule& module);
