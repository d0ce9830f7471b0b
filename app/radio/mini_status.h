// The mini status window: a small floating, always-on-top window that repeats the essentials
// of one radio window (frequency, scan state, squelch and signal, trunking ID, active VFO,
// recorder level) with buttons that drive it. CMiniStatus is the floating frame, owned by its
// radio frame; CMiniStatusBar is the bar inside it.
#pragma once

#include "radio/radio_panes.h"

#include "dravik/ui/cool_button.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/frame.h"
#include "radio/decoder_bar.h"
#include "radio/device_frame.h"
#include "radio/quick_tune.h"
#include "toolkit/button.h"

#include <array>
#include <string>
#include <vector>

class CRadioFrame;
class CResourceModule;
class Rig;
struct device;
struct scan_engine;

// The radio frame's toggle of this window.
inline constexpr UINT ID_RADIO_MINI_STATUS = 27169;
// The bar's forms: an HF receiver, a VHF/UHF receiver, a trunking scanner (browsing only).
inline constexpr UINT IDD_MINI_STATUS_HF = 27276;
inline constexpr UINT IDD_MINI_STATUS_VHF = 27366;
inline constexpr UINT IDD_MINI_STATUS_TRUNKING = 27379;
inline constexpr UINT IDD_MINI_STATUS_TRUNKING_BROWSE = 28548;

// The frame buttons' bitmaps: three consecutive ids from each, up first.
enum MiniStatusBitmapId : UINT {
    IDB_MS_RESUME = 27367,
    IDB_MS_PAUSE = 27370,
    IDB_MS_LOCK_OUT = 27373,
    IDB_MS_TEMP_LOCK_OUT = 27376,
    IDB_MS_ID_HOLD = 27380,
    IDB_MS_STORE_ID = 27383,
};

enum MiniStatusControlId : UINT {
    IDC_MS_SCANNING = 27520,
    IDC_MS_HOLD = 27521,
    IDC_MS_LOCK_OUT_MODE = 27524,
    IDC_MS_SQUELCH = 27516,
    IDC_MS_RECORDER = 27530,
    IDC_MS_FREQUENCY = 27510,
    IDC_MS_QUICK_TUNE = 27802,
    IDC_MS_MUTE = 26015,
    IDC_MS_MONITOR = 26049,
    IDC_MS_AUDIO_LEVEL = 26034,
    IDC_MS_VOLUME = 26043,
    IDC_MS_SEARCHING = 27528,
    IDC_MS_ID_HOLD = 27529,
    IDC_MS_RIG_NAME = 27587,
    IDC_MS_S_METER = 27490,
    IDC_MS_ID = 27819,
    IDC_MS_VFO1 = 27745, // VFO 1..5: 27745..27749
    // The ID hold's button, which the frame hears as ID_TOGGLE_ID_HOLD; the other frame buttons
    // carry the frame's own commands.
    IDC_MS_ID_HOLD_BUTTON = 27032,
    // Buttons whose command goes to the radio view, which the trunk-tracking views answer (the
    // bar's two others, 28543 and 28544, are keys whose meaning depends on the scanner's model);
    // its seventh carries ID_APPLY_STORED_LOCK_OUTS.
    IDC_MS_SCAN_KEY = 28462,
    IDC_MS_HOLD_KEY = 28465,
    IDC_MS_KEY_PASS4 = 28466,
    IDC_MS_LOCK_OUT_TOGGLE = 27313,
    // The four text lines a trunk tracker's panel mirrors into the browse-only form.
    IDC_MS_LINE1 = 28451,
    IDC_MS_LINE2 = 28452,
    IDC_MS_LINE3 = 28453,
    IDC_MS_STATUS_LINE = 28505,
};

class CMiniStatusBar : public CRack {
    DECLARE_DYNAMIC(CMiniStatusBar)
public:
    static constexpr UINT_PTR kVfoTimer = 1;
    static constexpr UINT kVfoTimerMs = 333;
    static constexpr int kVfoLeds = 5;

    CMiniStatusBar();

    void DoDataExchange(CDataExchange* dx) override;

    virtual int CreateBar(CWnd* parent, UINT formId, UINT style);
    virtual void UpdateStatus(const char* text, scan_engine* engine, device* dev, Rig* rig, BYTE activity);
    virtual void RefreshVfoLeds();
    virtual void ShowFrequency(DWORD hz);
    // The radio does not run: its lamps out, the frequency the panel shows, and why beside the
    // radio's name.
    void ShowRadioGone(Rig* rig, const char* caption, DWORD hz);

    // The text ShowFrequency writes for `hz` on the owner's radio.
    std::string FrequencyText(DWORD hz) const;
    // Whether DoDataExchange bound the control with this id.
    bool IsBound(UINT id) const;
    // The S-meter's scale from the owner's radio: its signal range in whole tens of dBm.
    void SetUpScale();

    CRadioFrame* ownerFrame = nullptr;
    BYTE lockOutIndicator = 0; // 255 on the trunking form

    CiLedRectangleX m_scanning, m_hold, m_lockOutMode, m_squelch, m_recorder;
    CiSevenSegmentAnalogX m_frequency;
    CQuickTune m_quickTune;
    CXTPButton m_mute, m_monitor;
    CiLedBarX m_audioLevel;
    std::array<CXTPButton, 7> m_iconButtons;  // see kIconButtons
    std::array<CCoolButton, 6> m_coolButtons; // see kCoolButtons
    CiKnobX m_volume;
    CiLedRectangleX m_searching, m_idHold;
    std::array<CiLabelX, 4> m_labels;
    CiLabelX m_rigName;
    CiAngularGaugeX m_sMeter;
    CIDDisplay m_id;
    std::array<CiSwitchLedX, kVfoLeds> m_vfoLeds;

protected:
    void OnTimer(UINT_PTR id);
    void OnViewCommand(UINT id);
    void OnMute();
    void OnMonitor();
    void OnScanningClick();
    void OnHoldClick();
    void OnRecorderClick();
    void OnVolumeChanged();
    void OnVolumeIgnored() {}
    void OnVfoLed(int index);
    void OnVfoLed1() { OnVfoLed(0); }
    void OnVfoLed2() { OnVfoLed(1); }
    void OnVfoLed3() { OnVfoLed(2); }
    void OnVfoLed4() { OnVfoLed(3); }
    void OnVfoLed5() { OnVfoLed(4); }
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void SendToFrame(UINT command);
    std::vector<UINT> m_bound;
};

class CMiniStatus : public CMiniFrameWnd, public CMiniStatusPane {
    DECLARE_DYNAMIC(CMiniStatus)
public:
    // Builds and shows the window; the frame keeps the pointer and the window deletes itself
    // when destroyed.
    CMiniStatus(CRadioFrame* owner, const std::string& name);

    void UpdateStatus(const char* text, scan_engine* engine, device* dev, Rig* rig, BYTE activity) override;
    void ShowFrequency(DWORD hz) override;
    void ShowAudioLevel(int level) override;
    void ShowRadioGone(Rig* rig, const char* caption, DWORD hz) override;

    CMiniStatusBar& Bar() override { return bar; }
    const std::string& Section() const { return section; }
    // The form the bar takes for the owner's rig.
    static UINT FormFor(const Rig* rig);

    CRadioFrame* owner = nullptr;
    CMiniStatusBar bar;
    std::string section;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnFrameCommand(UINT id);
    DECLARE_MESSAGE_MAP()
};

// The bar's forms and bitmaps.
void AddMiniStatusResources(CResourceModule& module);
