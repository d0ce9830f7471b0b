// The plain panel, the OptoCom panel and the PCR-1000/1500 panel. Handlers put the view into
// manual mode (except where the radio's own practice says otherwise) and write the active VFO
// record; refreshing moves the switches without raising their events.
#include "mfc/precompiled.h"

#include "radio/opto_pcr_views.h"

#include "shell/rig.h"

#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/id_store.h"
#include "dravik/scan_app.h"
#include "mfc/gdi.h"
#include "mfc/resources.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

using namespace model_view;

// Carries operator moves on the receiver panels into byte positions of the active VFO record, and
// brings records and device status back to the controls. AddOptoPcrViewForms registers the forms,
// and DoDataExchange binds whichever of their controls are present. UpdateButtons shows a record,
// while UpdateStatusDisplay drives lamps and read-outs from engine and device status. On the PCR
// panel a mode or filter choice passes through UpdateModelControls, which may correct the record,
// and PollActiveVfo brings the bandwidth word into step with the filter before the base polls.
IMPLEMENT_DYNCREATE(CBlandView, CRadioView)
IMPLEMENT_DYNCREATE(COptoComView, CRadioView)
IMPLEMENT_DYNCREATE(CPCR1000View, CRadioView)
IMPLEMENT_DYNCREATE(CPCR1500View, CPCR1000View)

namespace {

// Record fields these panels use beyond the shared ones.
constexpr std::size_t kOptoPcrViewsFlagWord = 24; // bit 6: DSP on
constexpr std::size_t kToneValue = 32;            // 32-bit, tenths of a hertz
// The block spans bytes 32 to 43, so it takes in both the tone value at 32 and the tone system
// byte at 42.
constexpr std::size_t kToneBlock = 32;            // 12 bytes, compared as a whole
constexpr std::size_t kToneBlockSize = 12;
constexpr std::size_t kToneSystem = 42;
constexpr std::size_t kAutoNotch = 56; // 16-bit
constexpr std::size_t kDspLevel = 74;  // 16-bit, 0..16
constexpr uint16_t kDspBit = 0x40;
constexpr BYTE kCtcssSystem = 4;

// Device status bytes of the PCR driver.
constexpr std::size_t kDspUnitByte = 212;   // bit 0: a DSP unit answered
constexpr std::size_t kCentreReading = 218; // 0..255, 128 on frequency
constexpr int kMenuColorIndex = 4;          // the system's menu colour

// Reads a status byte by raw offset with no bounds check, so `at` must lie inside `device`, and
// the offsets above must move with its layout.
BYTE OptoPcrViewsDeviceByte(const device& status, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&status)[at];
}

// Motorola Type I fleet maps by size code; codes 0 and 15 are Type II.
constexpr BYTE kOptoComModes[] = {MOD_FM, MOD_FM_W, MOD_AM};
// The order is the slider's: position 3 stores MOD_CW. The display half of CPCR1000View::kModes
// must be its inverse, and the form's count of six positions must match its length.
constexpr BYTE kPcrModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_CW, MOD_USB, MOD_LSB};

// Display and label share one text colour, so every change goes through here to keep the pair
// alike.
void ColourDisplayAndLabel(CiSevenSegmentAnalogX& display, CiLabelX& label, COLORREF text) {
    display.SetColorProperty(seven_segment_analog::kSegmentColor, text);
    label.SetColorProperty(label::kFontColor, text);
}

// Backgrounds are set only here; later playback changes touch the text colour alone.
void InitialColours(CiSevenSegmentAnalogX& display, CiLabelX& label) {
    ColourDisplayAndLabel(display, label, ScanColor(scan_color::kDigits));
    display.SetColorProperty(seven_segment_analog::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
    label.SetColorProperty(label::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
}

// The playback colours follow the playback state only when it changed since last shown.
void ShowPlaybackColours(const CRadioView& view, CiSevenSegmentAnalogX& display, CiLabelX& label) {
    // Works only while m_shownPlayback still holds the earlier state. Nothing here updates it, and
    // the panels call this before the base's UpdateAudioState.
    if (view.m_playback != view.m_shownPlayback)
        ColourDisplayAndLabel(display, label,
                              ScanColor(view.m_playback ? scan_color::kCyanBackground : scan_color::kDigits));
}

// A null record is the request to clear the text. Otherwise the label itself is the store: its
// caption is read back, extended by the record and written again.
void AppendToLabel(CiLabelX& label, const scan_dtmf_record* record) {
    if (!record) {
        label.SetCaption("");
        return;
    }
    label.SetCaption(RollDecoderText(label.GetCaption().c_str(), *record).c_str());
}

// The label keeps text of one frequency: scanning or a new frequency clears it.
void ClearTextOnNewFrequency(const CRadioView& view, const device& status, CiLabelX& label) {
    // A change is noticed only if m_device still holds an earlier status than the one passed in;
    // were both the same status, the frequencies would always agree.
    if (view.m_scanning || status.current_vfo.frequency != view.m_device.current_vfo.frequency)
        label.SetCaption("");
}

} // namespace

// ---- Shared read-outs ----

DecoderReadout ReadDecodedId(const scan_id_record& id, int motorolaStyle, int edacsStyle) {
    // The number and its decimals come from ReadOutId; this function adds the lamp and the decoder
    // switch position that go with the kind of ID.
    const IdReadout shown = ReadOutId(ToIdRecord(id), motorolaStyle, edacsStyle, IdReadoutForm::Number);
    const auto readout = [&shown](DecoderReadout::Lamp lamp, long decoderSwitch) {
        return DecoderReadout{shown.number, shown.decimals, lamp, decoderSwitch};
    };
    switch (shown.kind) {
    case ID_KIND_MOTOROLA_TYPE_I:
        return readout(DecoderReadout::TypeI, 3);
    case ID_KIND_MOTOROLA_TYPE_II:
        return readout(DecoderReadout::TypeII, 4);
    case ID_KIND_LTR:
        return readout(DecoderReadout::Ltr, 1);
    case ID_KIND_CTCSS:
        return readout(DecoderReadout::Ctcss, 0);
    case ID_KIND_DCS:
        return readout(DecoderReadout::Dcs, 0);
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
        return readout(DecoderReadout::Edacs, 2);
    // An unknown kind gives the defaults: value 0, no decimals, no lamp and switch position 0.
    default:
        return {};
    }
}

// ---- The forms ----

void AddOptoPcrViewForms(CResourceModule& module) {
    using C = ModelControl;
    module.AddDialog(IDD_BLAND_VIEW, RadioViewFormTemplate());
    // The position counts, 3 and 5, agree with kOptoComModes and with the decoder captions given
    // in DoDataExchange; a new mode or decoder has to be added in both places.
    module.AddDialog(IDD_OPTOCOM_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 3},
                                                  {C::Slider, IDC_OC_DECODER_SWITCH, "Decoder", 5},
                                                  {C::Display, IDC_MV_DECODER_DISPLAY, "Decoded"},
                                                  {C::Lamp, IDC_OC_CTCSS_LAMP, "CTCSS"},
                                                  {C::Lamp, IDC_OC_DCS_LAMP, "DCS"},
                                                  {C::Lamp, IDC_OC_LTR_LAMP, "LTR"},
                                                  {C::Lamp, IDC_OC_EDACS_LAMP, "EDACS"},
                                                  {C::Lamp, IDC_OC_TYPE1_LAMP, "Type I"},
                                                  {C::Lamp, IDC_OC_TYPE2_LAMP, "Type II"},
                                                  {C::Lamp, IDC_OC_SCAN_MODE_LAMP, "Search"},
                                                  {C::Lamp, IDC_OC_ID_HOLD_LAMP, "ID hold"},
                                                  {C::Label, IDC_MV_DECODER_TEXT, "Decoded text"}}));
    // Both PCR forms are built from the same control list, with six positions for the six entries
    // of kPcrModes.
    for (UINT form : {IDD_PCR1000_VIEW, IDD_PCR1500_VIEW})
        module.AddDialog(form, ModelForm(PcrFormControls(6)));
    module.AddString(IDS_NO_DSP_UNIT, "The receiver reports no DSP unit.");
}

std::vector<ModelControl> PcrFormControls(int modePositions) {
    using C = ModelControl;
    // The IF shift knob belongs to the base view: CPCR1000View does not bind it, but reaches it
    // through m_pIFShiftKnob. The five filter positions match the five filter captions and the
    // divisor 5 used with Reduce.
    return {{C::Slider, IDC_MV_MODE, "Mode", modePositions},
            {C::Slider, IDC_MV_FILTER, "Filter", 5},
            {C::Knob, IDC_PCR_DSP_KNOB, "DSP NR"},
            {C::Knob, IDC_RV_IF_SHIFT_KNOB, "IF shift"},
            {C::Button, IDC_PCR_DSP, "DSP"},
            {C::Button, IDC_PCR_AGC, "AGC"},
            {C::Button, IDC_PCR_ATTENUATOR, "ATT"},
            {C::Button, IDC_PCR_NOISE_BLANKER, "NB"},
            {C::Button, IDC_PCR_AUTO_NOTCH, "ANF"},
            {C::Button, IDC_PCR_TONE, "Tone"},
            {C::Display, IDC_MV_DECODER_DISPLAY, "Tone Hz"},
            {C::Spin, IDC_PCR_TONE_STEP, ""},
            {C::Lamp, IDC_PCR_CENTRE_LOW, "Low"},
            {C::Lamp, IDC_PCR_CENTRE, "Centre"},
            {C::Lamp, IDC_PCR_CENTRE_HIGH, "High"},
            {C::Label, IDC_MV_DECODER_TEXT, "Decoded text"}};
}

// ---- CBlandView ----

CBlandView::CBlandView() : CRadioView(IDD_BLAND_VIEW) {}

// ---- COptoComView ----

BEGIN_EVENTSINK_MAP(COptoComView, CRadioView)
ON_EVENT(COptoComView, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(COptoComView, IDC_OC_DECODER_SWITCH, switch_slider::kEventPositionChange, OnDecoderSelected,
         VTS_NONE)
END_EVENTSINK_MAP()

const ModeTable COptoComView::kModes{kOptoComModes, {0, 2, 1, 0, 0, 0, 0, 0, 2, 2, 0, 0, 2, 2, 2, 0}};

COptoComView::COptoComView() : CRadioView(IDD_OPTOCOM_VIEW) {}

void COptoComView::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindOptional(dx, IDC_MV_DECODER_TEXT, m_decoderText);
    // Must keep the order of DecoderReadout::Lamp, because UpdateStatusDisplay lights a lamp by
    // comparing its index with that enum.
    const UINT lampIds[] = {IDC_OC_TYPE1_LAMP, IDC_OC_TYPE2_LAMP, IDC_OC_LTR_LAMP,
                            IDC_OC_CTCSS_LAMP, IDC_OC_DCS_LAMP,   IDC_OC_EDACS_LAMP};
    for (std::size_t i = 0; i < m_decoderLamps.size(); ++i)
        BindOptional(dx, lampIds[i], m_decoderLamps[i]);
    BindOptional(dx, IDC_OC_SCAN_MODE_LAMP, m_scanModeLamp);
    BindOptional(dx, IDC_OC_ID_HOLD_LAMP, m_idHoldLamp);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    // The captions run parallel to kDecoderSystems: position 2, EDACS, stores system 6. Reordering
    // one without the other would store the wrong system.
    BindSlider(dx, IDC_OC_DECODER_SWITCH, m_decoderSwitch, "CTCSS,LTR,EDACS,Type I,Type II");
    BindOptional(dx, IDC_MV_DECODER_DISPLAY, m_decoderDisplay);
}

void COptoComView::OnInitialUpdate() {
    CRadioView::OnInitialUpdate();
    InitialColours(m_decoderDisplay, m_decoderText);
    // Unstyled, a slider's pointer is drawn in the track's own grey and no position reads as
    // chosen; the other model panels colour theirs the same way.
    StyleSlider(m_modeSlider);
    StyleSlider(m_decoderSwitch);
}

// The mode switch shows the record's mode with or without an engine: a move of it refused while
// the radio does not run is put back; the ID-hold lamp needs the engine's status.
void COptoComView::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    // Moved without an event, as an event would run OnModeSelected, which asks for manual mode and
    // writes the record.
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    if (!rig || !rig->engine) return;
    // The engine status is fetched into a temporary of its own; if the call fails, the ID-hold
    // lamp keeps its last state.
    auto status = std::make_unique<scan_engine>();
    if (rig->EngineStatus(status.get()) != SCAN_OK) return;
    m_idHoldLamp.SetActive(status->id_hold != 0);
}

void COptoComView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                       User* user) {
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!engineStatus || !deviceStatus) return;
    const BYTE mode = engineStatus->mode;
    // The search lamp is touched only when the scan mode changes. Modes 1 to 6 and 8 to 14 put it
    // out and 20 to 36 light it; others leave it alone. Going from 25 to 17 keeps it lit, and a
    // further move to 3 puts it out.
    if (mode != m_lastScanMode) {
        if ((mode >= 1 && mode <= 6) || (mode >= 8 && mode <= 14))
            m_scanModeLamp.SetActive(FALSE);
        else if (mode >= 20 && mode <= 36)
            m_scanModeLamp.SetActive(TRUE);
        m_lastScanMode = mode;
    }
    ClearTextOnNewFrequency(*this, *deviceStatus, m_decoderText);
    // Returning here also leaves the decoder lamps and the decoder switch at the held ID.
    if (engineStatus->id_hold) return; // the display keeps the held ID

    const scan_id_record& id = deviceStatus->current_id;
    DecoderReadout readout;
    // While scanning, or for a system outside 1 to 8 or equal to 7, the read-out stays at its
    // defaults, so the lamps go out and the display shows 0.
    if (!m_scanning && id.system >= 1 && id.system <= 8 && id.system != 7)
        readout = ReadDecodedId(id, format_motorola_style(255), format_edacs_style(255));
    // Lamp::None is 6, one past the last index, so it matches no lamp and all six go out.
    for (std::size_t i = 0; i < m_decoderLamps.size(); ++i)
        m_decoderLamps[i].SetActive(int(i) == readout.lamp);
    // In VFO mode the switch is the operator's choice of decoder and must not follow the received
    // ID. Outside it, the position is also remembered for ShowPanelAgain.
    if (!m_vfoMode) {
        m_decoderSwitch.SetPositionNoEvent(readout.decoderSwitch);
        m_decoderShown = readout.decoderSwitch;
    }
    m_decoderDisplay.SetPrecision(readout.decimals);
    m_decoderDisplay.SetValue(readout.value);
}

void COptoComView::UpdateAudioState() {
    ShowPlaybackColours(*this, m_decoderDisplay, m_decoderText);
    CRadioView::UpdateAudioState();
}

void COptoComView::AppendDecoderText(const scan_dtmf_record* record) {
    CRadioView::AppendDecoderText(record);
    AppendToLabel(m_decoderText, record);
}

void COptoComView::OnModeSelected() {
    // The answer is ignored because no other control on this panel depends on the mode.
    StoreSelectedMode(*this, kModes, m_modeSlider);
}

void COptoComView::OnDecoderSelected() {
    // Leaving before m_decoderShown is changed keeps the old position there, which ShowPanelAgain
    // needs to put a refused move back.
    if (!EnterManualMode()) return;
    const long position = m_decoderSwitch.GetPosition();
    m_decoderShown = position;
    // Position 3, Type I, stores system 1 in byte 42. A position beyond the five entries leaves
    // the record as it was.
    if (position >= 0 && std::size_t(position) < kDecoderSystems.size())
        Byte(ActiveRecord(*this), kToneSystem) = kDecoderSystems[std::size_t(position)];
}

// The decoder switch shows the decoder read out, not a record's: a refused control puts it back.
void COptoComView::ShowPanelAgain() {
    CRadioView::ShowPanelAgain();
    if (m_decoderSwitch.m_hWnd) m_decoderSwitch.SetPositionNoEvent(m_decoderShown);
}

// ---- CPCR1000View and CPCR1500View ----

BEGIN_MESSAGE_MAP(CPCR1000View, CRadioView)
ON_COMMAND(IDC_PCR_DSP, OnDsp)
ON_COMMAND(IDC_PCR_TONE, OnTone)
ON_NOTIFY(UDN_DELTAPOS, IDC_PCR_TONE_STEP, OnToneStep)
ON_COMMAND(IDC_PCR_AGC, OnAgc)
ON_COMMAND(IDC_PCR_ATTENUATOR, OnAttenuator)
ON_COMMAND(IDC_PCR_NOISE_BLANKER, OnNoiseBlanker)
ON_COMMAND(IDC_PCR_AUTO_NOTCH, OnAutoNotch)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CPCR1000View, CRadioView)
ON_EVENT(CPCR1000View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CPCR1000View, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnFilterSelected, VTS_NONE)
ON_EVENT(CPCR1000View, IDC_PCR_DSP_KNOB, knob::kEventReset, OnDspReset, VTS_NONE)
ON_EVENT(CPCR1000View, IDC_PCR_DSP_KNOB, knob::kEventPositionChangeUser, OnDspChanged, VTS_NONE)
ON_EVENT(CPCR1000View, IDC_PCR_DSP_KNOB, knob::kEventMouseUp, OnDspSave, VTS_NONE)
ON_EVENT(CPCR1000View, IDC_PCR_DSP_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
END_EVENTSINK_MAP()

const ModeTable CPCR1000View::kModes{kPcrModes, {0, 2, 1, 4, 5, 3, 0, 0, 2, 2, 4, 0, 2, 2, 2, 3}};
// Ascending, from 67.0 Hz to 254.1 Hz, so that OnToneStep's neighbour in the table is the next
// tone up or down. Values are looked up by exact match, and m_toneIndex counts from 1.
const std::array<uint32_t, 51> CPCR1000View::kTones = {
    670,  693,  710,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000, 1035, 1072, 1109,
    1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567, 1598, 1622, 1655, 1679, 1713, 1738, 1773,
    1799, 1835, 1862, 1899, 1928, 1966, 1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};

// The protected constructor keeps a reference to the mode table, so the table must outlive the
// view; the static kModes does. The captions are kept as a string because DoDataExchange needs
// them later.
CPCR1000View::CPCR1000View() : CPCR1000View(IDD_PCR1000_VIEW, kModes, kModes.Captions(), false) {}
CPCR1000View::CPCR1000View(UINT formId, const ModeTable& modes, std::string modeCaptions, bool p25)
    : CRadioView(formId), m_modes(modes), m_modeCaptions(std::move(modeCaptions)), m_p25Mode(p25) {}
CPCR1500View::CPCR1500View() : CPCR1000View(IDD_PCR1500_VIEW, kModes, kModes.Captions(), false) {}

void CPCR1000View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindOptional(dx, IDC_PCR_DSP_KNOB, m_dspKnob);
    BindOptional(dx, IDC_MV_DECODER_TEXT, m_decoderText);
    struct Button {
        UINT id;
        CXTPButton* button;
    };
    const Button buttons[] = {{IDC_PCR_DSP, &m_dsp},
                              {IDC_PCR_TONE, &m_tone},
                              {IDC_PCR_AGC, &m_agc},
                              {IDC_PCR_ATTENUATOR, &m_attenuator},
                              {IDC_PCR_NOISE_BLANKER, &m_noiseBlanker},
                              {IDC_PCR_AUTO_NOTCH, &m_autoNotch}};
    for (const Button& b : buttons)
        BindOptional(dx, b.id, *b.button);
    // A position is the record's filter index as the drivers send it, not the filters' order.
    BindSlider(dx, IDC_MV_FILTER, m_filterSlider, "15k,50k,230k,2.8k,6k");
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, m_modeCaptions.c_str());
    // Low, centre, high: the same order as the indexes 0, 1 and 2 worked out in
    // UpdateStatusDisplay.
    const UINT lampIds[] = {IDC_PCR_CENTRE_LOW, IDC_PCR_CENTRE, IDC_PCR_CENTRE_HIGH};
    for (std::size_t i = 0; i < m_centreLamps.size(); ++i)
        BindOptional(dx, lampIds[i], m_centreLamps[i]);
    BindOptional(dx, IDC_MV_DECODER_DISPLAY, m_toneDisplay);
}

void CPCR1000View::LoadControlSettings() {
    if (m_dspKnob.m_hWnd) {
        // The knob's range is the range of the level field, 0 to 16, so OnDspChanged can store the
        // position with rounding alone.
        m_dspKnob.SetPositionMin(0);
        m_dspKnob.SetPositionMax(16);
        m_dspKnob.SetBoolProperty(49, FALSE);
        m_dspKnob.SetColorProperty(knob::kKnobColor, ScanColor(scan_color::k3DEffects));
        const char* section = rig ? rig->profileSection.c_str() : "";
        // Restores the knob only; the record is not written here. The key's spelling has to stay
        // the same as in OnDspReset and OnDspSave, or saved levels are no longer found.
        m_dspKnob.SetPositionNoEvent(CScanApp::GetScanApp()->GetProfileIntA(section, "DSPNoiceReducer", 0));
    }
    for (CiLedRectangleX& lamp : m_centreLamps)
        lamp.SetColorProperty(led_rectangle::kColor, GetSysColor(kMenuColorIndex));
    StyleSlider(m_modeSlider);
    StyleSlider(m_filterSlider);
    InitialColours(m_toneDisplay, m_decoderText);
    CRadioView::LoadControlSettings();
}

void CPCR1000View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    // Reduce keeps the slider in range whatever the record holds: a bandwidth of 7 shows as
    // position 2.
    m_filterSlider.SetPositionNoEvent(Reduce(record->bandwidth, 5));
    m_modeSlider.SetPositionNoEvent(m_modes.PositionOf(record->modulation));
    ShowChecked(m_agc, Byte(*record, kOption92) != 0);
    ShowChecked(m_attenuator, record->attenuation != 0);
    ShowChecked(m_noiseBlanker, Byte(*record, kOption97) != 0);
    ShowChecked(m_autoNotch, Field<uint16_t>(*record, kAutoNotch) != 0);
    ShowChecked(m_dsp, (Field<uint16_t>(*record, kOptoPcrViewsFlagWord) & kDspBit) != 0);
    const uint32_t tone = Field<uint32_t>(*record, kToneValue);
    ShowChecked(m_tone, tone != 0);
    m_dspKnob.SetPositionNoEvent(Field<int16_t>(*record, kDspLevel));
    // While scanning the display reads 0, though the Tone button still follows the record.
    m_toneDisplay.SetValue(m_scanning ? 0.0 : tone / 10.0);
    // Comes last because it may change the record's filter and IF shift, and because it colours
    // the DSP knob from the state of m_dsp, which was set above.
    UpdateModelControls(record);
}

// Each mode takes the filters and the IF shift the receiver allows in it.
void CPCR1000View::UpdateModelControls(scan_vfo_record* record) {
    if (!record) return;
    // A reference into the record, so the rules below change the caller's record directly.
    BYTE& filter = record->bandwidth;
    const BYTE before = filter;
    bool ifShiftLit = false;
    switch (record->modulation) {
    case MOD_FM_N:
        // Without the P-25 meaning, FM-N has no rule here: filter, IF shift and indicators are all
        // left alone, as for an unlisted mode.
        if (!m_p25Mode) return;
        [[fallthrough]];
    case MOD_FM:
        // Indexes follow the slider captions: 0 is 15k, 1 is 50k, 2 is 230k, 3 is 2.8k and 4 is
        // 6k. FM therefore replaces 230k and 2.8k by 15k.
        if (filter == 2 || filter == 3) filter = 0;
        break;
    case MOD_AM:
        if (filter == 2) filter = 4;
        break;
    case MOD_FM_W:
        // Wide FM accepts 50k and 230k; anything else, including an index above 4, becomes 230k.
        if (filter != 1 && filter != 2) filter = 2;
        break;
    case MOD_CW:
    case MOD_USB:
    case MOD_LSB:
        // CW and sideband accept 2.8k and 6k, so arriving from wide FM with 230k gives 2.8k. These
        // are also the modes in which the IF shift is kept.
        if (filter != 3 && filter != 4) filter = 3;
        ifShiftLit = true;
        break;
    default:
        return;
    }
    // Each replacement already satisfies its own rule, so a second pass over the same record
    // leaves the filter alone and does not move the slider again.
    if (filter != before) m_filterSlider.SetPosition(filter);
    // A shift set in sideband must not carry over into a mode without one. The record is cleared
    // even when the form has no IF shift knob.
    if (!ifShiftLit) {
        SetField<int16_t>(*record, kIFShift, 0);
        if (m_pIFShiftKnob) m_pIFShiftKnob->SetPositionNoEvent(0);
    }
    if (m_pIFShiftKnob)
        m_pIFShiftKnob->SetColorProperty(knob::kIndicatorColor,
                                         ifShiftLit ? ScanColor(scan_color::kIndicatorSpot) : 0);
    // The indicator follows the button and not the record, so callers have to bring m_dsp to its
    // final state first.
    m_dspKnob.SetColorProperty(knob::kIndicatorColor,
                               m_dsp.GetCheck() == BST_CHECKED ? ScanColor(scan_color::kIndicatorSpot) : 0);
}

void CPCR1000View::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                       User* user) {
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!deviceStatus) return;
    // -1 matches no lamp, so a closed squelch puts all three out.
    int lit = -1;
    if (deviceStatus->squelch_open) {
        const BYTE reading = OptoPcrViewsDeviceByte(*deviceStatus, kCentreReading);
        // Readings 120 to 136 count as centred, 8 either side of 128; 137 lights the high lamp and
        // 119 the low one.
        lit = reading > 136 ? 2 : reading < 120 ? 0 : 1;
    }
    for (int i = 0; i < int(m_centreLamps.size()); ++i)
        m_centreLamps[std::size_t(i)].SetActive(i == lit);
    ClearTextOnNewFrequency(*this, *deviceStatus, m_decoderText);
}

void CPCR1000View::UpdateAudioState() {
    ShowPlaybackColours(*this, m_toneDisplay, m_decoderText);
    CRadioView::UpdateAudioState();
}

void CPCR1000View::AppendDecoderText(const scan_dtmf_record* record) {
    CRadioView::AppendDecoderText(record);
    AppendToLabel(m_decoderText, record);
}

// Answers 1 for a tone difference and 2 for a DSP difference; with neither, or with a null record,
// the base decides.
int CPCR1000View::CompareSettings(const scan_vfo_record* a, const scan_vfo_record* b) {
    if (a && b) {
        const auto* left = reinterpret_cast<const BYTE*>(a);
        const auto* right = reinterpret_cast<const BYTE*>(b);
        if (std::memcmp(left + kToneBlock, right + kToneBlock, kToneBlockSize) != 0) return 1;
        // The exclusive or leaves the differing bits, and the mask drops all but the DSP bit: 0x41
        // against 0x01 is a difference, 0x41 against 0x40 is not.
        if ((Field<uint16_t>(*a, kOptoPcrViewsFlagWord) ^ Field<uint16_t>(*b, kOptoPcrViewsFlagWord)) &
            kDspBit)
            return 2;
    }
    return CRadioView::CompareSettings(a, b);
}

// The receiver is sent the filter index alone; the bandwidth word beside it (what the panel's
// bandwidth label shows) is kept to the filter that index selects before each write, whatever
// set the index: the filter switch, a mode rule or a record taken from the radio.
void CPCR1000View::PollActiveVfo() {
    if (rig && rig->radio) {
        scan_vfo_record& record = ActiveRecord(*this);
        // Must run before the base poll. The index is reduced for the lookup only;
        // record.bandwidth itself keeps its value.
        SetField<uint32_t>(record, kIFBandwidth,
                           rig->radio->FilterToIFBandwidth(Reduce(record.bandwidth, 5)));
    }
    CRadioView::PollActiveVfo();
}

void CPCR1000View::ShowTone(uint32_t tenths) {
    m_toneDisplay.SetValue(tenths / 10.0);
}

void CPCR1000View::OnDsp() {
    if (!EnterManualMode()) return;
    // The unit is looked up in the last device status at each press, not once at start.
    m_dspPresent = OptoPcrViewsDeviceByte(m_device, kDspUnitByte) & 1;
    scan_vfo_record& record = ActiveRecord(*this);
    // Starts with the DSP bit cleared and the other flags kept, so switching off and finding no
    // unit both end with the bit at 0.
    uint16_t flags = Field<uint16_t>(record, kOptoPcrViewsFlagWord) & uint16_t(~kDspBit);
    if (Flip(m_dsp)) {
        if (m_dspPresent) {
            flags |= kDspBit;
        } else {
            MessageBeep(MB_ICONASTERISK);
            MessageBoxA(m_hWnd, AfxLoadString(IDS_NO_DSP_UNIT).c_str(), "No DSP", MB_ICONERROR);
            // Flip has already turned the button on, so it is put back to match the cleared bit.
            ShowChecked(m_dsp, false);
        }
    }
    SetField(record, kOptoPcrViewsFlagWord, flags);
    // Called for the knob's indicator colour, which depends on the button state settled above.
    UpdateModelControls(&record);
}

// The tone is set in the record without entering manual mode; the poll writes it once the
// view is in manual mode.
void CPCR1000View::OnTone() {
    if (!m_tone.m_hWnd) return;
    scan_vfo_record& record = ActiveRecord(*this);
    const bool on = Flip(m_tone);
    // m_toneIndex survives switching off, so switching on again brings back the last stepped tone;
    // index 14 gives 1000, or 100.0 Hz.
    const uint32_t tone = on ? kTones[std::size_t(m_toneIndex - 1) % kTones.size()] : 0;
    SetField(record, kToneValue, tone);
    // Value and system are set and cleared together, so no CTCSS system is left behind without a
    // tone.
    Byte(record, kToneSystem) = on ? kCtcssSystem : 0;
    ShowTone(tone);
}

void CPCR1000View::OnToneStep(NMHDR* header, LRESULT* result) {
    if (!m_tone.m_hWnd || !m_toneDisplay.m_hWnd) return; // a form without the tone controls
    // Stepping never enters manual mode itself; it works only when the view is already there and
    // not scanning.
    if (!m_vfoMode || m_scanning) return;
    // Zero lets the up-down control accept the change.
    if (result) *result = 0;
    if (m_tone.GetCheck() != BST_CHECKED) return;
    // The display holds tenths exactly enough that a small margin recovers the whole number.
    const auto shown = uint32_t(std::max(0.0, std::trunc(m_toneDisplay.GetValue() * 10 + 1e-6)));
    // The index is taken again from the tone on show, since a refresh may have displayed another
    // record's tone. A tone missing from the table restarts at index 1; a display of 0 keeps the
    // current index.
    if (shown != 0) {
        const auto found = std::find(kTones.begin(), kTones.end(), shown);
        m_toneIndex = found == kTones.end() ? 1 : BYTE(found - kTones.begin() + 1);
    }
    // A negative delta moves up the table, and anything else, including the 0 of a null header,
    // moves down. From 100.0 Hz, index 14, a delta of -1 gives index 15 and 103.5 Hz. The ends
    // wrap: up from 254.1 Hz gives 67.0 Hz, and down from 67.0 Hz gives 254.1 Hz.
    const int delta = header ? reinterpret_cast<NMUPDOWN*>(header)->iDelta : 0;
    const BYTE count = BYTE(kTones.size());
    if (delta < 0)
        m_toneIndex = m_toneIndex >= count ? 1 : BYTE(m_toneIndex + 1);
    else
        m_toneIndex = m_toneIndex <= 1 ? count : BYTE(m_toneIndex - 1);
    scan_vfo_record& record = ActiveRecord(*this);
    const uint32_t tone = kTones[m_toneIndex - 1];
    SetField(record, kToneValue, tone);
    Byte(record, kToneSystem) = kCtcssSystem;
    ShowTone(tone);
}

void CPCR1000View::OnAgc() {
    // Asked before Flip, so a refusal leaves both the button and the record unchanged; the
    // handlers below keep the same order.
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption92) = Flip(m_agc) ? 1 : 0;
}

void CPCR1000View::OnAttenuator() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = Flip(m_attenuator) ? 1 : 0;
}

void CPCR1000View::OnNoiseBlanker() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption97) = Flip(m_noiseBlanker) ? 1 : 0;
}

void CPCR1000View::OnAutoNotch() {
    if (!EnterManualMode()) return;
    // Written as a full 16-bit word because UpdateButtons tests the whole word: a leftover upper
    // byte would show the notch as on.
    SetField<uint16_t>(ActiveRecord(*this), kAutoNotch, Flip(m_autoNotch) ? 1 : 0);
}

void CPCR1000View::OnModeSelected() {
    // The new mode may not allow the present filter, so the rules run at once; a refused manual
    // mode gives null and skips them.
    if (scan_vfo_record* record = StoreSelectedMode(*this, m_modes, m_modeSlider))
        UpdateModelControls(record);
}

void CPCR1000View::OnFilterSelected() {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    record.bandwidth = Reduce(m_filterSlider.GetPosition(), 5);
    // The rules can overrule the choice: picking 50k in USB ends at 2.8k.
    UpdateModelControls(&record);
}

void CPCR1000View::OnDspReset() {
    if (rig) CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "DSPNoiceReducer", 0);
    // Moved without an event, so the record's level has to be cleared separately below. Profile,
    // knob and record all end at 0, though without a rig the profile is skipped.
    m_dspKnob.SetPositionNoEvent(0);
    SetField<int16_t>(ActiveRecord(*this), kDspLevel, 0);
}

void CPCR1000View::OnDspChanged() {
    // Rounds to the nearest whole level, so 7.4 stores 7 and 7.5 stores 8. The profile is left for
    // OnDspSave on mouse up, which spares a write for each step of a drag.
    SetField(ActiveRecord(*this), kDspLevel, int16_t(std::floor(m_dspKnob.GetPosition() + 0.5)));
}

void CPCR1000View::OnDspSave() {
    if (!rig) return;
    // Saves the level from the record, not from the knob, so the profile gets the rounded value.
    CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "DSPNoiceReducer",
                                            Field<int16_t>(ActiveRecord(*this), kDspLevel));
}
