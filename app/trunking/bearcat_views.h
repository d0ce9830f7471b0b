// The trunk-tracker models with panels of their own: the ID display and the service search
// differ, and the BCT8 adds its highway-patrol panel. The service category dialog is here too.
#pragma once

#include "trunking/trunk_tracker_view.h"

#include "mfc/controls.h"
#include "mfc/dialog.h"

class Radio;

inline constexpr UINT IDD_BC780_VIEW = 28534;
inline constexpr UINT IDD_BC895_VIEW = 28536;
inline constexpr UINT IDD_BC2052_VIEW = 28538;
inline constexpr UINT IDD_BCT8_VIEW = 28540;
inline constexpr UINT IDD_BEARCAT_SERVICE_SELECT = 28472;

enum Bct8ControlId : UINT {
    IDC_BCT8_ALERT_KEY = 28631,
    IDC_BCT8_PASS4 = 28636,
    IDC_BCT8_STATE_LIST = 28634,
    IDC_BCT8_HIGHWAY_LED1 = 28629,
    IDC_BCT8_HIGHWAY_LED2 = 28628,
    IDC_BCT8_LED_B = 28632,
    IDC_BCT8_HIGHWAY_SWITCH = 28633,
    IDC_BCT8_LED_A = 28630,
};

// The 50 highway-patrol states as the list shows them, with the code the scanner uses: the
// rank of the postal code among the 50 sorted.
struct HighwayState {
    const char* name;
    const char* postal;
};
extern const HighwayState kHighwayStates[50];
int HighwayStateCode(const HighwayState& state);

class CBearcatServiceSelect : public CDialog {
    DECLARE_DYNAMIC(CBearcatServiceSelect)
public:
    CBearcatServiceSelect(const Radio* radio, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    const Radio* m_radio = nullptr;
    int m_selection = -1;
};

class CBC780View : public CTrunkTrackerView {
    DECLARE_DYNCREATE(CBC780View)
public:
    CBC780View();
    void OnServiceSearch() override;

protected:
    DECLARE_MESSAGE_MAP()
};

class CBC895View : public CTrunkTrackerView {
    DECLARE_DYNCREATE(CBC895View)
public:
    CBC895View();
    void FormatTalkgroupId(const scan_id_record& id) override;
};

class CBC2052View : public CTrunkTrackerView {
    DECLARE_DYNCREATE(CBC2052View)
public:
    CBC2052View();
    void FormatTalkgroupId(const scan_id_record& id) override;
    void OnServiceSearch() override;

protected:
    DECLARE_MESSAGE_MAP()
};

class CBCT8View : public CTrunkTrackerView {
    DECLARE_DYNCREATE(CBCT8View)
public:
    CBCT8View();
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void FormatTalkgroupId(const scan_id_record& id) override;
    void OnServiceSearch() override;
    void OnAlertKey();
    void OnStateSelected();
    void OnHighwaySwitch();

    BYTE m_lastAlert = 0;
    BYTE m_lastHighwayState = 0;
    CXTPButton m_button28636;
    CComboBox m_stateList;
    CiLedRectangleX m_highwayLed1, m_highwayLed2, m_bct8LedB;
    CiSwitchSliderX m_highwaySwitch;
    CiLedRectangleX m_bct8LedA;

protected:
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

void AddBearcatForms(CResourceModule& module);
