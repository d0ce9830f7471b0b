// The control panels of the Icom receivers (and the simulated receivers, which get the R8500's),
// the OptoScan boards, the PCR-100 and the NRD-535. Each view edits only the active VFO record;
// the base view's VFO poll finds the difference and writes it to the radio.
#pragma once

#include "radio/model_views.h"

#include "toolkit/button.h"

// Form ids of the views.
inline constexpr UINT IDD_R8500_VIEW = 27308;
inline constexpr UINT IDD_R9000_VIEW = 27309;
inline constexpr UINT IDD_R7100_VIEW = 27310;
inline constexpr UINT IDD_OPTOSCAN_VIEW = 27325;
inline constexpr UINT IDD_PCR100_VIEW = 27391;
inline constexpr UINT IDD_R10_VIEW = 27395;
inline constexpr UINT IDD_NRD535_VIEW = 27452;
inline constexpr UINT IDD_R20_VIEW = 28458;
inline constexpr UINT IDD_R75_VIEW = 28459;

// The ids above name the views' forms, so this has to have filled the module before a view is
// created.
void AddIcomViewForms(CResourceModule& module);

// Input reaches this view in two ways. The CXTPButton members are ordinary windows whose clicks
// arrive as WM_COMMAND through the message map, while the Ci controls raise events that arrive
// through the event sink map. A handler entered in the wrong map is not called.
class CR8500View : public CRadioView {
    // The framework creates a view from its runtime class without arguments, so each view here
    // keeps a public default constructor.
    DECLARE_DYNCREATE(CR8500View)
public:
    static const model_view::ModeTable kModes;

    CR8500View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateModelControls(scan_vfo_record* record) override;

    CiSwitchSliderX m_modeSlider, m_attenuatorSlider;
    CXTPButton m_option92, m_option97, m_levelButton;
    CiKnobX m_level;

protected:
    void OnModeSelected();
    void OnAttenuatorSelected();
    void OnOption92();
    void OnOption97();
    void OnLevelButton();
    // The knob reports a position change, a reset and the release of the mouse as separate events,
    // as the mini status bar's volume knob does, so each has its own handler.
    void OnLevelChanged();
    void OnLevelReset();
    void OnLevelReleased();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void ToggleOption(CXTPButton& button, std::size_t field);
    void ShowIFShiftColour(COLORREF colour);
};

// Has sliders but no CXTPButton, so it declares an event sink map and no message map; window
// messages are looked up in CRadioView's map.
class CR9000View : public CRadioView {
    DECLARE_DYNCREATE(CR9000View)
public:
    static const model_view::ModeTable kModes;

    CR9000View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;

    CiSwitchSliderX m_modeSlider, m_filterSlider, m_attenuatorSlider;

protected:
    void OnModeSelected();
    void OnFilterSelected();
    void OnAttenuatorSelected();
    DECLARE_EVENTSINK_MAP()
};

class CR7100View : public CRadioView {
    DECLARE_DYNCREATE(CR7100View)
public:
    static const model_view::ModeTable kModes;

    CR7100View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;

    CiSwitchSliderX m_modeSlider;
    CXTPButton m_attenuatorButton;

protected:
    void OnModeSelected();
    void OnAttenuator();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// Besides the mode slider this view shows decoder results, so it takes part in three more of the
// base view's updates: status, decoder text and audio state. It leaves LoadControlSettings to the
// base view.
class COptoScanView : public CRadioView {
    DECLARE_DYNCREATE(COptoScanView)
public:
    static const model_view::ModeTable kModes;

    COptoScanView();
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void AppendDecoderText(const scan_dtmf_record* record) override;
    void UpdateAudioState() override;

    CiSwitchSliderX m_modeSlider;
    CiSevenSegmentAnalogX m_decoderDisplay;
    CiLedRectangleX m_toneLamp, m_codeLamp;
    CiLabelX m_decoderText;

protected:
    void OnModeSelected();
    DECLARE_EVENTSINK_MAP()
};

// The limits depend on the frequency as well as the mode, so a retune alone can make a record
// break them: a wide FM record moved from 100 MHz to 40 MHz no longer fits. The rule function is
// static and works on the record it is given, so it needs no view and updates no control.
class CPCR100View : public CRadioView {
    DECLARE_DYNCREATE(CPCR100View)
public:
    static const model_view::ModeTable kModes;

    CPCR100View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void PollActiveVfo() override;

    // The receiver's limits, applied to a record in place: AM below 28 MHz, no wide FM below
    // 50 MHz, and the filters each mode allows.
    static void ApplyFrequencyRules(scan_vfo_record& record);

    CiSwitchSliderX m_modeSlider, m_filterSlider;
    CiSwitchRockerX m_rocker96, m_rocker97;

protected:
    void OnModeSelected();
    void OnFilterSelected();
    void OnRocker96();
    void OnRocker97();
    DECLARE_EVENTSINK_MAP()

private:
    void ApplyFilterRule();
};

// The R10 and the R20 share one six-position layout.
class CR10View : public CRadioView {
    DECLARE_DYNCREATE(CR10View)
public:
    static const model_view::ModeTable kModes;

    CR10View();
    void DoDataExchange(CDataExchange* dx) override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;

    CiSwitchSliderX m_modeSlider;

protected:
    // For a derived view that has the same controls on another form. Event handlers are found by
    // control id, so that form has to give the mode slider the id it has on the R10's form.
    explicit CR10View(UINT formId);
    void OnModeSelected();
    DECLARE_EVENTSINK_MAP()
};

// Adds only a constructor and its own runtime class; data exchange, button updates and event
// handling are inherited, so a change in CR10View changes this view too.
class CR20View : public CR10View {
    DECLARE_DYNCREATE(CR20View)
public:
    CR20View();
};

class CNRD535View : public CRadioView {
    DECLARE_DYNCREATE(CNRD535View)
public:
    static const model_view::ModeTable kModes;

    CNRD535View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateModelControls(scan_vfo_record* record) override;
    // These three overrides replace the base view's handling of the filter knob as a set. They
    // have to agree on the Hz per position, or a stored filter would come back at another knob
    // position.
    void ResetFilter() override;
    void OnFilterChanged() override;
    void SaveFilter() override;

    CiSwitchSliderX m_modeSlider, m_filterSlider, m_slider92, m_slider96, m_slider97, m_slider95;

protected:
    void OnModeSelected();
    void OnFilterSelected();
    void OnSlider92();
    void OnSlider96();
    void OnSlider97();
    void OnSlider95();
    DECLARE_EVENTSINK_MAP()

private:
    // Hz per filter-knob position.
    double FilterScale() const;
};

class CR75View : public CRadioView {
    DECLARE_DYNCREATE(CR75View)
public:
    static const model_view::ModeTable kModes;
    // Codes for SendDeviceControl. They are sent directly and are not part of the VFO record, so
    // the poll that compares records does not carry them.
    static constexpr BYTE kRemoteControl = 9;
    static constexpr BYTE kLocalControl = 10;

    CR75View();
    void DoDataExchange(CDataExchange* dx) override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    bool EnterManualMode() override;
    int CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) override;

    CiSwitchSliderX m_modeSlider, m_filterSlider, m_slider92, m_slider99, m_slider96, m_slider95;
    CiSwitchSliderX m_slider98, m_slider97, m_levelSlider;

protected:
    // The remote/local switch's control code goes to the radio at once.
    virtual void SendDeviceControl(BYTE code);
    void OnRemoteLocal();
    void OnModeSelected();
    void OnFilterSelected();
    void OnSlider92();
    void OnSlider99();
    void OnSlider96();
    void OnSlider95();
    void OnSlider98();
    void OnSlider97();
    void OnLevelSelected();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void ShowRemoteLocal(bool local);
    void StoreSlider(CiSwitchSliderX& slider, std::size_t field, unsigned count);
};
