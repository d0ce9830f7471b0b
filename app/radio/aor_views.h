// The AOR receivers' control panels: AR-3000, AR8000 and AR8200 (mode switch, attenuator and
// the AR8200's options), AR5000 (AGC, bandwidth, antenna and audio filters) and AR-One.
#pragma once

#include "radio/model_views.h"

#include "toolkit/button.h"

inline constexpr UINT IDD_AR3000_VIEW = 27326;
inline constexpr UINT IDD_AR5000_VIEW = 27327;
inline constexpr UINT IDD_AR8000_VIEW = 27387;
inline constexpr UINT IDD_AR8200_VIEW = 27388;
inline constexpr UINT IDD_ARONE_VIEW = 27253;

// The enumerators are plain UINTs, so they serve directly as dialog ids and as keys of the role
// table. AddRadioControlRoles enters each of them by hand. An id added here without a row there is
// treated by RoleOfControl as reaching the radio, and ControlRoleFaults reports it once a checked
// form carries it.
enum AorControlId : UINT {
    IDC_AOR_AGC = 27592,
    // An id has to be unique only within one form, so two panels can use this one for different
    // controls. The role table is keyed by id alone, however, so both controls must have the same
    // role.
    IDC_AOR_ANTENNA = 27594, // AR5000 antenna list, AR-One amplifier switch
    IDC_AOR_CW = 29001,
    IDC_AOR_HP = 27913,
    IDC_AOR_LP = 27910,
    IDC_AOR_EN = 28288,
    IDC_AOR_SQUELCH_TYPE = 29358,
    IDC_AOR_NOTCH_CAPTION = 28292,
    IDC_AOR_VOICE_INVERSION_CAPTION = 28293,
};

void AddAorViewForms(CResourceModule& module);

// The AR-3000 panel, and the base of the AR8000's and the AR8200's: a mode switch and an
// attenuator button.
class CAR3000View : public CRadioView {
    // Gives the class a CRuntimeClass, through which ControlRoleFaults builds a panel from its
    // name alone. That needs a constructor without arguments.
    DECLARE_DYNCREATE(CAR3000View)
public:
    static const model_view::ModeTable kModes;

    CAR3000View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;

    CiSwitchSliderX m_modeSlider;
    CXTPButton m_attenuator;
    // A static kModes is not virtual: inside this class the name means the AR-3000's table even
    // when the object is an AR8200 panel. Code shared with the derived panels has to read this
    // reference instead.
    const model_view::ModeTable& m_modes;

protected:
    // For derived panels, which choose their own form and mode table here. Only a reference to the
    // table is kept, so pass one that outlives the view, such as a static kModes, and not a
    // temporary.
    CAR3000View(UINT formId, const model_view::ModeTable& modes, bool styled);
    void OnModeSelected();
    void OnAttenuator();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    bool m_styled;
};

class CAR8000View : public CAR3000View {
    DECLARE_DYNCREATE(CAR8000View)
public:
    static const model_view::ModeTable kModes;
    CAR8000View();
};

class CAR8200View : public CAR3000View {
    DECLARE_DYNCREATE(CAR8200View)
public:
    static const model_view::ModeTable kModes;

    CAR8200View();
    void DoDataExchange(CDataExchange* dx) override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;

    CXTPButton m_noiseLimiter; // the "NL" setting

protected:
    void OnNoiseLimiter();
    // No event sink map is declared here, so the events of the inherited mode slider are still
    // looked up in the base's map.
    DECLARE_MESSAGE_MAP()
};

class CAR5000View : public CRadioView {
    DECLARE_DYNCREATE(CAR5000View)
public:
    static const model_view::ModeTable kModes;

    CAR5000View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void UpdateModelControls(scan_vfo_record* record) override;
    int CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) override;
    void OnVscChanged() override;
    void OnVoiceInversionChanged() override;

    // These are ordinary Windows combo boxes, whose notifications arrive through the message map.
    // The sliders below are ActiveX controls that fire events through the event sink map, so the
    // class declares both maps.
    CComboBox m_cwList, m_hpList, m_lpList, m_enList, m_antennaList;
    CiSwitchSliderX m_attenuatorSlider, m_agcSlider, m_modeSlider, m_bandwidthSlider;

protected:
    void OnAntenna();
    void OnEn();
    void OnLp();
    void OnHp();
    void OnCw();
    void OnModeSelected();
    void OnAttenuatorSelected();
    void OnAgcSelected();
    void OnBandwidthSelected();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

class CAROneView : public CRadioView {
    DECLARE_DYNCREATE(CAROneView)
public:
    static const model_view::ModeTable kModes;

    CAROneView();
    void DoDataExchange(CDataExchange* dx) override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void UpdateModelControls(scan_vfo_record* record) override;
    int CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) override;

    CiSwitchSliderX m_attenuatorSlider, m_agcSlider, m_modeSlider, m_bandwidthSlider, m_amplifierSlider;
    CiModeComboBoxX m_enCombo, m_hpCombo, m_lpCombo;
    CiSwitchRockerX m_squelchType;

protected:
    void OnModeSelected();
    void OnAgcSelected();
    void OnAttenuatorSelected();
    void OnAmplifierSelected();
    void OnBandwidthSelected();
    void OnEnSelected();
    void OnHpSelected();
    void OnLpSelected();
    void OnSquelchType();
    DECLARE_EVENTSINK_MAP()

private:
    void ShowBfoLight(bool lit);
    void ShowGainLight(BYTE agc);
};
