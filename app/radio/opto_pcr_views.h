// The plain panel, the OptoCom panel with its decoder read-out, and the PCR-1000/1500 panel
// (DSP noise reducer, CTCSS tone, filter, mode, AGC, attenuator, noise blanker, auto notch and
// the tuning-centre lamps).
#pragma once

#include "radio/model_views.h"

#include "toolkit/button.h"

#include <array>
#include <string>

inline constexpr UINT IDD_BLAND_VIEW = 27255;
inline constexpr UINT IDD_OPTOCOM_VIEW = 27293;
inline constexpr UINT IDD_PCR1000_VIEW = 27307;
inline constexpr UINT IDD_PCR1500_VIEW = 28848;
// The message of the DSP button on a receiver without the unit.
inline constexpr UINT IDS_NO_DSP_UNIT = 27904;

enum OptoPcrControlId : UINT {
    IDC_OC_DCS_LAMP = 27507,
    IDC_OC_EDACS_LAMP = 27509,
    IDC_OC_LTR_LAMP = 27508,
    IDC_OC_CTCSS_LAMP = 27506,
    IDC_OC_TYPE1_LAMP = 27583,
    IDC_OC_TYPE2_LAMP = 27774,
    IDC_OC_SCAN_MODE_LAMP = 27528,
    IDC_OC_ID_HOLD_LAMP = 27529,
    IDC_OC_DECODER_SWITCH = 27542,
    IDC_PCR_DSP_KNOB = 27532,
    IDC_PCR_DSP = 27607,
    IDC_PCR_TONE = 27902,
    IDC_PCR_TONE_STEP = 27903,
    IDC_PCR_AGC = 28003,
    IDC_PCR_ATTENUATOR = 27553,
    IDC_PCR_NOISE_BLANKER = 27555,
    IDC_PCR_AUTO_NOTCH = 28041,
    IDC_PCR_CENTRE_LOW = 27817,
    IDC_PCR_CENTRE = 27793,
    IDC_PCR_CENTRE_HIGH = 27818,
};

void AddOptoPcrViewForms(CResourceModule& module);
// The PCR panel's controls on a form, with `modePositions` positions on the mode switch.
std::vector<model_view::ModelControl> PcrFormControls(int modePositions);

// What the decoder read-out shows for a decoded ID.
struct DecoderReadout {
    enum Lamp { TypeI, TypeII, Ltr, Ctcss, Dcs, Edacs, None };
    double value = 0;
    long decimals = 0;
    Lamp lamp = None;
    long decoderSwitch = 0;
};
// The read-out of `id` with the operator's Motorola and EDACS ID styles.
DecoderReadout ReadDecodedId(const scan_id_record& id, int motorolaStyle, int edacsStyle);

class CBlandView : public CRadioView {
    DECLARE_DYNCREATE(CBlandView)
public:
    CBlandView();
};

class COptoComView : public CRadioView {
    DECLARE_DYNCREATE(COptoComView)
public:
    static const model_view::ModeTable kModes;
    // Decoder switch position -> decoder system stored.
    static constexpr std::array<BYTE, 5> kDecoderSystems = {4, 3, 6, 1, 2};

    COptoComView();
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void UpdateAudioState() override;
    void ShowPanelAgain() override;
    void AppendDecoderText(const scan_dtmf_record* record) override;

    CiLabelX m_decoderText;
    // Type I, Type II, LTR, CTCSS, DCS, EDACS: the order of DecoderReadout::Lamp.
    std::array<CiLedRectangleX, 6> m_decoderLamps;
    CiLedRectangleX m_scanModeLamp, m_idHoldLamp;
    CiSwitchSliderX m_modeSlider, m_decoderSwitch;
    CiSevenSegmentAnalogX m_decoderDisplay;
    BYTE m_lastScanMode = 0;
    long m_decoderShown = 0; // the decoder switch's position as last read out or chosen

protected:
    void OnModeSelected();
    void OnDecoderSelected();
    DECLARE_EVENTSINK_MAP()
};

class CPCR1000View : public CRadioView {
    DECLARE_DYNCREATE(CPCR1000View)
public:
    static const model_view::ModeTable kModes;
    static const std::array<uint32_t, 51> kTones; // tenths of a hertz

    CPCR1000View();
    void DoDataExchange(CDataExchange* dx) override;
    void LoadControlSettings() override;
    void UpdateButtons(scan_vfo_record* record, const char* text) override;
    void UpdateModelControls(scan_vfo_record* record) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    void UpdateAudioState() override;
    void AppendDecoderText(const scan_dtmf_record* record) override;
    int CompareSettings(const scan_vfo_record* a, const scan_vfo_record* b) override;
    void PollActiveVfo() override;

    CiKnobX m_dspKnob;
    CiLabelX m_decoderText;
    CXTPButton m_dsp, m_tone, m_agc, m_attenuator, m_noiseBlanker, m_autoNotch;
    CiSwitchSliderX m_filterSlider, m_modeSlider;
    std::array<CiLedRectangleX, 3> m_centreLamps; // low, centred, high
    CiSevenSegmentAnalogX m_toneDisplay;
    BYTE m_dspPresent = 0;
    BYTE m_toneIndex = 1; // 1..51

protected:
    CPCR1000View(UINT formId, const model_view::ModeTable& modes, std::string modeCaptions, bool p25);
    void OnDsp();
    void OnTone();
    void OnToneStep(NMHDR* header, LRESULT* result);
    void OnAgc();
    void OnAttenuator();
    void OnNoiseBlanker();
    void OnAutoNotch();
    void OnModeSelected();
    void OnFilterSelected();
    void OnDspReset();
    void OnDspChanged();
    void OnDspSave();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

    const model_view::ModeTable& m_modes;
    std::string m_modeCaptions;
    bool m_p25Mode; // FM-N is the P-25 mode, ruled as FM

private:
    void ShowTone(uint32_t tenths);
};

class CPCR1500View : public CPCR1000View {
    DECLARE_DYNCREATE(CPCR1500View)
public:
    CPCR1500View();
};
