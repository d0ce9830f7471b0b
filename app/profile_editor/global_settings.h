// The global settings form of a DMA profile: the scanner-wide settings record shown in one form
// per scanner family. Every change goes straight back into the record and marks the profile
// modified; the memory transfer sends the record later. The families differ only in their
// templates: every control is optional, and one the template lacks is skipped.
#pragma once

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/gdi.h"

#include <array>
#include <string>

class Blob;
class CResourceModule;
class DRMBlob;

// A global settings record as a scanner keeps it before anyone set it: zero-filled, marked as a
// record the scanner can take, every close-call band on, no close-call key and the priority
// values the scanners start from.
void ResetGlobalSettings(Blob& record);

inline constexpr UINT IDD_GLOBAL_SETTINGS_996 = 29351;
inline constexpr UINT IDD_GLOBAL_SETTINGS_396 = 29352;
inline constexpr UINT IDD_GLOBAL_SETTINGS_15 = 29353;
inline constexpr UINT IDD_GLOBAL_SETTINGS_246 = 29354;
inline constexpr UINT IDD_GLOBAL_SETTINGS_330 = 29355;
inline constexpr UINT IDD_GLOBAL_SETTINGS_XT = 30077;

inline constexpr UINT IDC_GS_TITLE = 27587;
inline constexpr UINT IDC_GS_OPENING_MESSAGE = 29258;
inline constexpr UINT IDC_GS_TIME_ZONE = 29251;
inline constexpr UINT IDC_GS_TIME_ZONE_FROM_PC = 29036;
inline constexpr UINT IDC_GS_CLOSE_CALL_HOLD = 29232; // 0-255
inline constexpr UINT IDC_GS_SEARCH_DELAY = 29225;    // 0-255
inline constexpr UINT IDC_GS_P25_THRESHOLD = 29221;   // 0-63
inline constexpr UINT IDC_GS_BAND_LOWER_FIRST = 29278;
inline constexpr UINT IDC_GS_BAND_UPPER_FIRST = 29288;
inline constexpr UINT IDC_GS_SCO_FLAG_FIRST = 29262; // 29262-29277
inline constexpr UINT IDC_GS_CLC_FLAG_FIRST = 29236; // 29236-29242
inline constexpr UINT IDC_GS_BLT_EVENT = 29356;
inline constexpr UINT IDC_GS_SPARE_CHECK = 29357;

class CGlobalSettings : public CEnhancedFormView {
    DECLARE_DYNCREATE(CGlobalSettings)
public:
    CGlobalSettings();
    explicit CGlobalSettings(UINT templateId);
    ~CGlobalSettings() override;

    void OnFieldChanged();
    void OnTimeZoneChanged();
    void OnTimeZoneFromPC();
    // Stores one combo's value into its record byte.
    void OnComboChanged(UINT id);

    DRMBlob* m_blob = nullptr;
    uint8_t* m_record = nullptr;
    // The record was never read from a scanner (a profile made before new profiles started
    // from the defaults): the form shows the defaults, and the first change stores them.
    bool m_neverRead = false;
    CFont m_messageFont;
    CEdit m_openingMessage;
    std::array<BOOL, 16> m_scoFlags{};
    std::array<BOOL, 7> m_clcFlags{};
    // The single check boxes by id (29357 is exchanged but keeps no byte).
    BOOL m_scnField2 = FALSE, m_agvFlag1 = FALSE, m_agvFlag2 = FALSE, m_dudFlag = FALSE, m_scoField3 = FALSE,
         m_scoField5 = FALSE, m_scoField6 = FALSE, m_scoField8 = FALSE, m_scoField12 = FALSE,
         m_clcField2 = FALSE, m_clcField8 = FALSE, m_spareCheck = FALSE;
    BYTE m_closeCallHold = 0;
    BYTE m_searchDelay = 0;
    BYTE m_p25Threshold = 0;
    float m_timeZone = 0;
    std::array<CString, 20> m_bandLimits;
    CiLabelX m_title;
    std::array<CiModeComboBoxX, 20> m_combos;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void OnCheckClicked(UINT id);
    void OnEditLeft(UINT id);
    template <UINT id> void OnCombo() { OnComboChanged(id); }
    void TellChanged();
    void AdoptDefaults();
    void ShowTitle(bool neverRead);
    BOOL* CheckMember(UINT id);
};

class CGlobalSettings996 : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings996)
public:
    CGlobalSettings996() : CGlobalSettings(IDD_GLOBAL_SETTINGS_996) {}
};
class CGlobalSettings396 : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings396)
public:
    CGlobalSettings396() : CGlobalSettings(IDD_GLOBAL_SETTINGS_396) {}
};
class CGlobalSettings15 : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings15)
public:
    CGlobalSettings15() : CGlobalSettings(IDD_GLOBAL_SETTINGS_15) {}
};
class CGlobalSettings246 : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings246)
public:
    CGlobalSettings246() : CGlobalSettings(IDD_GLOBAL_SETTINGS_246) {}
};
class CGlobalSettings330 : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings330)
public:
    CGlobalSettings330() : CGlobalSettings(IDD_GLOBAL_SETTINGS_330) {}
};
class CGlobalSettings396XT : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings396XT)
public:
    CGlobalSettings396XT() : CGlobalSettings(IDD_GLOBAL_SETTINGS_XT) {}
};
class CGlobalSettings996XT : public CGlobalSettings {
    DECLARE_DYNCREATE(CGlobalSettings996XT)
public:
    CGlobalSettings996XT() : CGlobalSettings(IDD_GLOBAL_SETTINGS_XT) {}
};

// The forms' templates, one per family.
void AddGlobalSettingsResources(CResourceModule& module);
