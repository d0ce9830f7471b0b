// The weather and SAME settings form of a DMA profile: the weather alert options and five SAME
// groups (a name and up to eight six-digit location codes each). Every accepted change goes
// straight into the record and marks the profile modified.
#pragma once

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"

#include <array>
#include <string>

class CResourceModule;
class DRMBlob;

inline constexpr UINT IDD_WEATHER_SETTINGS = 29192;
inline constexpr UINT IDC_WX_GROUP_NAME_FIRST = 100; // 100-104
inline constexpr UINT IDC_WX_CODE_FIRST = 110;       // code c of group g: 110 + 10 c + g
inline constexpr UINT IDC_WX_ALERT_PRIORITY = 28343; // byte 7
inline constexpr UINT IDC_WX_ALERT = 27531;          // byte 5
inline constexpr UINT IDC_WX_PRIORITY = 28395;       // byte 6
inline constexpr UINT IDC_WX_MODE = 28032;           // byte 4
inline constexpr UINT IDC_WX_SAME_CODES_PAGE = 28575;

// The page that lists the SAME location codes: a profile setting with this default.
inline constexpr char kSameCodesSection[] = "Settings";
inline constexpr char kSameCodesKey[] = "SameCodesPage";
inline constexpr char kSameCodesPage[] = "https://www.weather.gov/nwr/counties";

class CWeatherSettings : public CEnhancedFormView {
    DECLARE_DYNCREATE(CWeatherSettings)
public:
    CWeatherSettings();
    ~CWeatherSettings() override;

    void OnOpenSameCodesPage();
    void OnSameFieldChanged();
    void OnComboChanged();

    DRMBlob* m_blob = nullptr;
    uint8_t* m_record = nullptr;
    std::array<CString, 5> m_groupNames;
    std::array<CString, 40> m_codes; // code c of group g at 8 g + c
    BOOL m_alertPriority = FALSE;
    BOOL m_alert = FALSE;
    BOOL m_priority = FALSE;
    CiModeComboBoxX m_mode;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void OnAlertPriorityChanged();
    void OnAlertChanged();
    void OnPriorityChanged();
    void OnSameFieldLeft(UINT id);
    void StoreFlag(BOOL value, int offset);
    void CheckAndStoreSameGroups();
    bool m_checking = false;
    void TellChanged();
};

void AddWeatherSettingsResources(CResourceModule& module);
