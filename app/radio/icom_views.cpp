// The Icom, OptoScan, PCR-100 and NRD-535 control panels. Every handler puts the view into
// manual mode and writes one field of the active VFO record; refreshing a panel moves its
// switches without raising their events.
#include "mfc/precompiled.h"

#include "radio/icom_views.h"

#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/resources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace model_view;

// Carries settings between the switches of several receiver panels and the fields of the active
// VFO record. Forms are registered first; DoDataExchange then binds their controls, UpdateButtons
// copies a record to the switches, and the event handlers copy a moved switch back into the
// record. A per-class mode table translates between modulation codes and selector positions. Where
// one setting limits another, a rule method runs after the copy and may correct both the record
// and the switches. Overrides call the base class first in DoDataExchange and UpdateButtons, but
// last in LoadControlSettings.
IMPLEMENT_DYNCREATE(CR8500View, CRadioView)
IMPLEMENT_DYNCREATE(CR9000View, CRadioView)
IMPLEMENT_DYNCREATE(CR7100View, CRadioView)
IMPLEMENT_DYNCREATE(COptoScanView, CRadioView)
IMPLEMENT_DYNCREATE(CPCR100View, CRadioView)
IMPLEMENT_DYNCREATE(CR10View, CRadioView)
IMPLEMENT_DYNCREATE(CR20View, CR10View)
IMPLEMENT_DYNCREATE(CNRD535View, CRadioView)
IMPLEMENT_DYNCREATE(CR75View, CRadioView)

namespace {

// Covers the narrow and wide variants too, so the R8500 refresh treats the three FM modulations
// alike.
bool IsFm(BYTE mode) {
    return mode == MOD_FM || mode == MOD_FM_N || mode == MOD_FM_W;
}

// Accepts a null knob, so callers can pass the base view's knob pointers without checking them
// first.
void ShowKnobColour(CiKnobX* knob, COLORREF colour) {
    if (knob) knob->SetColorProperty(knob::kIndicatorColor, colour);
}

// The order of each list is the order of the selector's positions, so its length has to agree with
// the position count of the mode slider in the form. The R8500 has ten entries here and a slider
// of ten positions in AddIcomViewForms.
constexpr BYTE kR8500Modes[] = {MOD_FM,   MOD_FM_N, MOD_FM_W, MOD_AM,  MOD_AM_N,
                                MOD_AM_W, MOD_CW,   MOD_CW_N, MOD_USB, MOD_LSB};
constexpr BYTE kR9000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_CW, MOD_RTTY, MOD_USB, MOD_LSB};
constexpr BYTE kR7100Modes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM, MOD_AM_W, MOD_USB, MOD_LSB};
constexpr BYTE kWideFmAmModes[] = {MOD_FM, MOD_FM_W, MOD_AM};
constexpr BYTE kR10Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kNRD535Modes[] = {MOD_RTTY, MOD_CW,  MOD_USB,    MOD_LSB,   MOD_AM,
                                 MOD_FM,   MOD_FAX, MOD_ECSS_U, MOD_ECSS_L};
constexpr BYTE kR75Modes[] = {MOD_FM, MOD_AM, MOD_CW, MOD_USB, MOD_LSB, MOD_RTTY};

// Captions of the other selectors; the count of captions is the count of positions.
constexpr const char* kAttenuatorSteps = "Off,10 dB,20 dB,30 dB";
constexpr const char* kOffOn = "Off,On";
constexpr const char* kThreeFilters = "Wide,Mid,Narrow";

} // namespace

// The second list gives selector positions, so each of its numbers must stay below the length of
// the mode list: ten modes here, and the largest entry is 9. Several modulations share a position
// where the selector has none of their own. Adding or reordering modes in the first list means
// renumbering the second.
const ModeTable CR8500View::kModes{kR8500Modes, {0, 3, 2, 8, 9, 6, 6, 0, 5, 5, 8, 1, 4, 5, 5, 7}};
const ModeTable CR9000View::kModes{kR9000Modes, {0, 2, 1, 5, 6, 3, 4, 0, 2, 2, 5, 0, 2, 2, 2, 3}};
const ModeTable CR7100View::kModes{kR7100Modes, {0, 3, 2, 5, 6, 5, 5, 0, 2, 2, 5, 1, 3, 4, 4, 5}};
const ModeTable COptoScanView::kModes{kWideFmAmModes, {0, 2, 1, 0, 0, 0, 0, 0, 2, 2, 0, 0, 2, 2, 2, 0}};
const ModeTable CPCR100View::kModes{kWideFmAmModes, {0, 2, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}};
// The R20 shares the R10's six-position layout, whose display row inverts its selector.
const ModeTable CR10View::kModes{kR10Modes, {0, 2, 1, 3, 4, 5, 5, 0, 2, 2, 3, 0, 2, 2, 2, 5}};
// The first entry is 5 because FM stands sixth in the NRD-535 list, whereas the other tables put
// FM at position 0.
const ModeTable CNRD535View::kModes{kNRD535Modes, {5, 4, 5, 2, 3, 1, 0, 6, 7, 8, 2, 5, 4, 4, 4, 1}};
const ModeTable CR75View::kModes{kR75Modes, {0, 1, 0, 3, 4, 2, 5, 0, 1, 1, 3, 0, 1, 1, 1, 2}};

// ---- The forms ----

void AddIcomViewForms(CResourceModule& module) {
    using C = ModelControl;
    // The number that ends a slider's entry is its count of positions. It has to agree with the
    // captions bound in the view's DoDataExchange: the attenuator has 4 here and four captions in
    // kAttenuatorSteps. Control identifiers are reused between forms with different kinds of
    // control, so an identifier tells the kind only together with its form.
    module.AddDialog(IDD_R8500_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 10},
                                                {C::Slider, IDC_MV_ATTENUATOR, "Attenuator", 4},
                                                {C::Knob, IDC_RV_IF_SHIFT_KNOB, "IF shift"},
                                                {C::Knob, IDC_MV_LEVEL_KNOB, "Level"},
                                                {C::Button, IDC_MV_LEVEL_BUTTON, "Level on"},
                                                {C::Button, IDC_MV_OPTION_92, "NB"},
                                                {C::Button, IDC_MV_OPTION_97, "APF"}}));
    module.AddDialog(IDD_R9000_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 7},
                                                {C::Slider, IDC_MV_FILTER, "Filter", 3},
                                                {C::Slider, IDC_MV_ATTENUATOR, "Attenuator", 4}}));
    // The attenuator is a button on this form, not a slider as on the R8500 and R9000. CR7100View
    // therefore receives it through its message map as a command, not through the event sink.
    module.AddDialog(IDD_R7100_VIEW,
                     ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 7}, {C::Button, IDC_MV_ATTENUATOR, "ATT"}}));
    module.AddDialog(IDD_OPTOSCAN_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 3},
                                                   {C::Display, IDC_MV_DECODER_DISPLAY, "Decoder"},
                                                   {C::Lamp, IDC_MV_TONE_LAMP, "Tone"},
                                                   {C::Lamp, IDC_MV_CODE_LAMP, "Code"},
                                                   {C::Label, IDC_MV_DECODER_TEXT, "Decoded text"}}));
    // The filter has four positions, one for each bandwidth caption. The two rockers report clicks
    // through the event sink and hold their own on/off state.
    module.AddDialog(IDD_PCR100_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 3},
                                                 {C::Slider, IDC_MV_FILTER, "Filter", 4},
                                                 {C::Rocker, IDC_MV_ROCKER_96, "ATT"},
                                                 {C::Rocker, IDC_MV_OPTION_97, "AGC"}}));
    // Both forms are built alike because CR20View inherits its binding, refresh and mode handler
    // from CR10View; a control missing from one form would break what they share.
    for (UINT form : {IDD_R10_VIEW, IDD_R20_VIEW})
        module.AddDialog(form, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 6}}));
    // Option identifiers that belong to buttons or rockers on other forms are sliders here. The
    // view binds them as sliders and listens for position changes instead of clicks.
    module.AddDialog(IDD_NRD535_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 9},
                                                 {C::Slider, IDC_MV_FILTER, "Filter", 4},
                                                 {C::Slider, IDC_MV_OPTION_92, "AGC", 3},
                                                 {C::Slider, IDC_MV_ROCKER_96, "ATT", 2},
                                                 {C::Slider, IDC_MV_NRD_97, "NB", 3},
                                                 {C::Slider, IDC_MV_OPTION_95, "Antenna", 2},
                                                 {C::Knob, IDC_RV_BFO_KNOB, "BFO"},
                                                 {C::Knob, IDC_RV_IF_SHIFT_KNOB, "IF shift"},
                                                 {C::Knob, IDC_RV_FILTER_KNOB, "Bandwidth"}}));
    // Level is a two-position switch on this panel, not a knob as on the R8500, so the view stores
    // just 0 or 1 for it. Remote/Local is a plain command and holds no state; a status lamp does
    // that.
    module.AddDialog(IDD_R75_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 6},
                                              {C::Slider, IDC_MV_FILTER, "Filter", 3},
                                              {C::Slider, IDC_MV_OPTION_92, "AGC", 3},
                                              {C::Slider, IDC_MV_R75_OPTION_99, "Preamp", 3},
                                              {C::Slider, IDC_MV_ATTENUATOR, "ATT", 2},
                                              {C::Slider, IDC_MV_R75_OPTION_95, "NB", 2},
                                              {C::Slider, IDC_MV_R75_OPTION_98, "NR", 2},
                                              {C::Slider, IDC_MV_NRD_97, "ANF", 2},
                                              {C::Slider, IDC_MV_R75_LEVEL, "Level", 2},
                                              {C::Command, IDC_MV_REMOTE_LOCAL, "Remote/Local"}}));
}

// ---- CR8500View ----

BEGIN_MESSAGE_MAP(CR8500View, CRadioView)
ON_COMMAND(IDC_MV_OPTION_92, OnOption92)
ON_COMMAND(IDC_MV_OPTION_97, OnOption97)
ON_COMMAND(IDC_MV_LEVEL_BUTTON, OnLevelButton)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CR8500View, CRadioView)
ON_EVENT(CR8500View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CR8500View, IDC_MV_ATTENUATOR, switch_slider::kEventPositionChange, OnAttenuatorSelected, VTS_NONE)
// The kit's knob reports a changed position as event 4.
ON_EVENT(CR8500View, IDC_MV_LEVEL_KNOB, knob::kEventPositionChange, OnLevelChanged, VTS_NONE)
ON_EVENT(CR8500View, IDC_MV_LEVEL_KNOB, knob::kEventReset, OnLevelReset, VTS_NONE)
ON_EVENT(CR8500View, IDC_MV_LEVEL_KNOB, knob::kEventMouseDown, OnManualTuneRequest, VTS_NONE)
ON_EVENT(CR8500View, IDC_MV_LEVEL_KNOB, knob::kEventMouseUp, OnLevelReleased, VTS_NONE)
END_EVENTSINK_MAP()

CR8500View::CR8500View() : CRadioView(IDD_R8500_VIEW) {}

// The base binds its own controls first. The mode captions come from the mode table, so the text
// on the selector follows the same order as the positions used to store and show a mode.
void CR8500View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindSlider(dx, IDC_MV_ATTENUATOR, m_attenuatorSlider, kAttenuatorSteps);
    BindOptional(dx, IDC_MV_OPTION_92, m_option92);
    BindOptional(dx, IDC_MV_OPTION_97, m_option97);
    BindOptional(dx, IDC_MV_LEVEL_BUTTON, m_levelButton);
    BindOptional(dx, IDC_MV_LEVEL_KNOB, m_level);
}

void CR8500View::LoadControlSettings() {
    // The level knob is set up only if its window exists.
    if (m_level.m_hWnd) {
        m_level.SetPositionMin(-127);
        m_level.SetPositionMax(127);
        // Centring the knob must not raise the position event: OnLevelChanged would answer it by
        // writing the level field of the active record during set-up.
        m_level.SetPositionNoEvent(0);
        m_level.SetBoolProperty(49, FALSE);
        m_level.SetColorProperty(knob::kKnobColor, ScanColor(scan_color::k3DEffects));
        m_level.SetColorProperty(knob::kColor, ScanColor(scan_color::kKnobMarks));
        // The colour settings may be absent, hence the null test. Display scheme 0 leaves the two
        // knob properties below as they are.
        const CScanColors* colors = CScanColors::Get();
        if (colors && colors->displayScheme != 0) {
            m_level.SetLongProperty(13, 0);
            m_level.SetLongProperty(11, 2);
        }
    }
    StyleSlider(m_attenuatorSlider);
    StyleSlider(m_modeSlider);
    CRadioView::LoadControlSettings();
}

// A null record still reaches the base but leaves this panel's switches as they stand. In modes
// other than FM the call ends in UpdateModelControls, so a refresh can also change the record by
// clearing settings that do not apply to its modulation.
void CR8500View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    m_attenuatorSlider.SetPositionNoEvent(Reduce(record->attenuation, 4));
    // The level is read from the active record, where the knob and button handlers write it, while
    // the other settings come from the record passed in. The button has no field of its own: it
    // shows as pressed whenever the level is not 0.
    const int16_t level = Field<int16_t>(ActiveRecord(*this), kLevel);
    ShowChecked(m_levelButton, level != 0);
    m_level.SetPositionNoEvent(level);
    ShowKnobColour(&m_level, level != 0 ? ScanColor(scan_color::kIndicatorSpot) : 0);
    const BYTE mode = record->modulation;
    // FM modes show both options as off and leave at once. The option fields of the record are not
    // cleared on this path; UpdateModelControls does that when the operator selects an FM mode.
    if (IsFm(mode)) {
        ShowChecked(m_option92, 0);
        ShowChecked(m_option97, 0);
        return;
    }
    ShowChecked(m_option92, Byte(*record, kOption92));
    ShowChecked(m_option97, Byte(*record, kOption97));
    const bool sideband = mode == MOD_CW || mode == MOD_CW_N || mode == MOD_USB || mode == MOD_LSB;
    ShowKnobColour(m_pIFShiftKnob, sideband ? ScanColor(scan_color::kIndicatorSpot) : 0);
    // Runs last because it may clear option fields, after which it shows both buttons again from
    // the corrected record. In plain AM a stored option of 1 becomes 0 here and its button goes
    // off.
    UpdateModelControls(record);
}

// The options and the IF shift work in the sideband modes; AM-N and AM-W keep the options.
void CR8500View::UpdateModelControls(scan_vfo_record* record) {
    if (!record) return;
    // The three outcomes are: keep everything, drop the IF shift only, or drop the IF shift and
    // both options. Plain AM is not listed, so it falls to the default together with the FM modes.
    // A new modulation would lose all three settings unless it gets a case.
    switch (record->modulation) {
    case MOD_USB:
    case MOD_LSB:
    case MOD_CW:
    case MOD_CW_N:
        ShowIFShiftColour(ScanColor(scan_color::kIndicatorSpot));
        break;
    case MOD_AM_N:
    case MOD_AM_W:
        SetField<int16_t>(*record, kIFShift, 0);
        ShowIFShiftColour(0);
        break;
    default:
        SetField<int16_t>(*record, kIFShift, 0);
        Byte(*record, kOption92) = 0;
        Byte(*record, kOption97) = 0;
        ShowIFShiftColour(0);
        break;
    }
    // The buttons are read back from the record, not from the case chosen, so they show what was
    // really kept. If option 97 was 1 in USB and the operator selects FM, the field becomes 0
    // above and the button goes off here.
    ShowChecked(m_option92, Byte(*record, kOption92));
    ShowChecked(m_option97, Byte(*record, kOption97));
}

void CR8500View::ShowIFShiftColour(COLORREF colour) {
    ShowKnobColour(m_pIFShiftKnob, colour);
}

// The dependent settings are corrected at once with the new modulation, without waiting for the
// next refresh. A null result from StoreSelectedMode skips that step.
void CR8500View::OnModeSelected() {
    if (scan_vfo_record* record = StoreSelectedMode(*this, kModes, m_modeSlider)) UpdateModelControls(record);
}

// If manual mode is refused the handler leaves without writing, so the record keeps its
// attenuation although the switch has moved. The next refresh puts the switch back to the stored
// step.
void CR8500View::OnAttenuatorSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = Reduce(m_attenuatorSlider.GetPosition(), 4);
}

// Flips the button, stores its new state as 1 or 0 and then lets UpdateModelControls decide
// whether the mode allows it. In FM a click first stores 1; the default case then sets the field
// back to 0 and the button goes off again.
void CR8500View::ToggleOption(CXTPButton& button, std::size_t field) {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    Byte(record, field) = Flip(button) ? 1 : 0;
    UpdateModelControls(&record);
}

void CR8500View::OnOption92() {
    ToggleOption(m_option92, kOption92);
}

void CR8500View::OnOption97() {
    ToggleOption(m_option97, kOption97);
}

// The button decides whether the knob counts. Switching it on copies the knob's present position
// into the level, and switching it off stores 0 while the knob stays where it was, so the next
// press can restore the same level.
void CR8500View::OnLevelButton() {
    if (!EnterManualMode()) return;
    const bool on = Flip(m_levelButton);
    // Truncation goes toward zero on both sides: 12.8 is stored as 12 and -12.8 as -12. The knob's
    // range of -127 to 127 fits the 16-bit field.
    SetField<int16_t>(ActiveRecord(*this), kLevel,
                      on ? int16_t(std::trunc(m_level.GetPosition())) : int16_t(0));
    ShowKnobColour(&m_level, on ? ScanColor(scan_color::kIndicatorSpot) : 0);
}

// Does not ask for manual mode itself; the event sink connects the knob's mouse-down event to
// OnManualTuneRequest. While the button is off, turning the knob stores 0, so the movement has no
// effect on the level.
void CR8500View::OnLevelChanged() {
    const bool on = m_levelButton.GetCheck() == BST_CHECKED;
    SetField<int16_t>(ActiveRecord(*this), kLevel,
                      on ? int16_t(std::trunc(m_level.GetPosition())) : int16_t(0));
}

// Puts knob, button, colour and record to zero together. The knob is moved without an event, so
// OnLevelChanged does not run and the field has to be written here.
void CR8500View::OnLevelReset() {
    m_level.SetPositionNoEvent(0);
    ShowChecked(m_levelButton, 0);
    ShowKnobColour(&m_level, 0);
    SetField<int16_t>(ActiveRecord(*this), kLevel, 0);
}

// When the knob is let go the button shows whether a level is set, as a refresh would.
void CR8500View::OnLevelReleased() {
    // The stored whole number decides, not the knob position. With the button on and the knob left
    // at 0.4, the level was truncated to 0, so the button goes off, and later turns store 0 until
    // it is pressed again.
    const bool on = Field<int16_t>(ActiveRecord(*this), kLevel) != 0;
    ShowChecked(m_levelButton, on);
    ShowKnobColour(&m_level, on ? ScanColor(scan_color::kIndicatorSpot) : 0);
}

// ---- CR9000View ----

BEGIN_EVENTSINK_MAP(CR9000View, CRadioView)
ON_EVENT(CR9000View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CR9000View, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnFilterSelected, VTS_NONE)
ON_EVENT(CR9000View, IDC_MV_ATTENUATOR, switch_slider::kEventPositionChange, OnAttenuatorSelected, VTS_NONE)
END_EVENTSINK_MAP()

CR9000View::CR9000View() : CRadioView(IDD_R9000_VIEW) {}

// The filter captions stand in the order of the stored index, so bandwidth 0 is "Wide" and 2 is
// "Narrow".
void CR9000View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindSlider(dx, IDC_MV_FILTER, m_filterSlider, kThreeFilters);
    BindSlider(dx, IDC_MV_ATTENUATOR, m_attenuatorSlider, kAttenuatorSteps);
}

void CR9000View::LoadControlSettings() {
    for (CiSwitchSliderX* slider : {&m_modeSlider, &m_filterSlider, &m_attenuatorSlider})
        StyleSlider(*slider);
    CRadioView::LoadControlSettings();
}

// The modulation, filter and attenuator fields each pick a switch position. UpdateModelControls
// comes last so that it works on the same record the switches have just been set from.
void CR9000View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    m_filterSlider.SetPositionNoEvent(Reduce(record->bandwidth, 3));
    m_attenuatorSlider.SetPositionNoEvent(Reduce(record->attenuation, 4));
    UpdateModelControls(record);
}

void CR9000View::OnModeSelected() {
    if (scan_vfo_record* record = StoreSelectedMode(*this, kModes, m_modeSlider)) UpdateModelControls(record);
}

// The record's bandwidth field holds the filter's index from 0 to 2 here, not a width in Hz.
void CR9000View::OnFilterSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).bandwidth = Reduce(m_filterSlider.GetPosition(), 3);
}

void CR9000View::OnAttenuatorSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = Reduce(m_attenuatorSlider.GetPosition(), 4);
}

// ---- CR7100View ----

BEGIN_MESSAGE_MAP(CR7100View, CRadioView)
ON_COMMAND(IDC_MV_ATTENUATOR, OnAttenuator)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CR7100View, CRadioView)
ON_EVENT(CR7100View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
END_EVENTSINK_MAP()

CR7100View::CR7100View() : CRadioView(IDD_R7100_VIEW) {}

// The attenuator is bound as a button, which has no captions to hand over.
void CR7100View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindOptional(dx, IDC_MV_ATTENUATOR, m_attenuatorButton);
}

void CR7100View::LoadControlSettings() {
    StyleSlider(m_modeSlider);
    CRadioView::LoadControlSettings();
}

// The attenuation field is a plain on/off value for this receiver: OnAttenuator writes 1 or 0, and
// the button shows the field as it is.
void CR7100View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    ShowChecked(m_attenuatorButton, record->attenuation);
}

// No other setting on this panel depends on the mode, so the result of StoreSelectedMode is not
// needed.
void CR7100View::OnModeSelected() {
    StoreSelectedMode(*this, kModes, m_modeSlider);
}

// Manual mode is asked for before the button is flipped. If it is refused, the button keeps its
// old state and still agrees with the record.
void CR7100View::OnAttenuator() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = Flip(m_attenuatorButton) ? 1 : 0;
}

// ---- COptoScanView ----

BEGIN_EVENTSINK_MAP(COptoScanView, CRadioView)
ON_EVENT(COptoScanView, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

// Kinds of the decoded-code block that the OptoScan boards report.
constexpr BYTE kDecodedTone = 4;
constexpr BYTE kDecodedCode = 5;

} // namespace

COptoScanView::COptoScanView() : CRadioView(IDD_OPTOSCAN_VIEW) {}

// Besides the mode slider this binds the decoder's display, lamps and text. Those only show what
// the board reports and have no handlers in this view.
void COptoScanView::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindOptional(dx, IDC_MV_DECODER_DISPLAY, m_decoderDisplay);
    BindOptional(dx, IDC_MV_TONE_LAMP, m_toneLamp);
    BindOptional(dx, IDC_MV_CODE_LAMP, m_codeLamp);
    BindOptional(dx, IDC_MV_DECODER_TEXT, m_decoderText);
}

// The base call comes first, so the decoder colours set afterwards stand. They are the same digit
// colours that UpdateAudioState brings back when playback ends.
void COptoScanView::OnInitialUpdate() {
    CRadioView::OnInitialUpdate();
    m_decoderDisplay.SetColorProperty(seven_segment_analog::kSegmentColor, ScanColor(scan_color::kDigits));
    m_decoderDisplay.SetColorProperty(seven_segment_analog::kBackgroundColor,
                                      ScanColor(scan_color::kDigitBackground));
    m_decoderText.SetColorProperty(label::kFontColor, ScanColor(scan_color::kDigits));
    m_decoderText.SetColorProperty(label::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
}

// Only the mode comes from the VFO record. The decoder display and lamps follow the device record
// in UpdateStatusDisplay.
void COptoScanView::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (record) m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
}

// Shows the decoded tone or code on the display and lights the matching lamp. When the
// modulation's position is not 0, the decoded block is zeroed in the caller's device record
// itself, so code that reads this record afterwards finds no code either. Without a device record
// the decoder controls keep their last state.
void COptoScanView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                        User* user) {
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!deviceStatus) return;
    // The boards decode in narrow FM only; what they report in the other modes is stale.
    if (kModes.PositionOf(deviceStatus->current_vfo.modulation) != 0)
        std::memset(&deviceStatus->current_id, 0, sizeof deviceStatus->current_id);
    double value = 0;
    long decimals = 0;
    const BYTE kind = deviceStatus->current_id.system;
    if (kind == kDecodedTone) {
        // Tones arrive in tenths, so 1273 is shown as 127.3 with one decimal.
        value = deviceStatus->current_id.value / 10.0;
        decimals = 1;
    } else if (kind == kDecodedCode) {
        // A DCS code is shown as its octal digits.
        char digits[8];
        // The mask keeps nine bits, which is at most 777 in octal, so three digits always fit the
        // buffer. The digits are then read back as a decimal number because the display takes a
        // value: 19 is printed as "023" and becomes 23.
        std::snprintf(digits, sizeof digits, "%03o", unsigned(deviceStatus->current_id.value & 0x1FF));
        value = std::atoi(digits);
    }
    // Any kind other than tone or code leaves value and decimals at 0, so the display falls back
    // to 0 and both lamps go out instead of holding the last code.
    m_decoderDisplay.SetPrecision(decimals);
    m_decoderDisplay.SetValue(value);
    m_toneLamp.SetActive(kind == kDecodedTone);
    m_codeLamp.SetActive(kind == kDecodedCode);
    // Decoded text belongs to one frequency. It is cleared while scanning and when the reported
    // frequency differs from the one in m_device, so it does not stay beside another channel.
    if (m_scanning || deviceStatus->current_vfo.frequency != m_device.current_vfo.frequency)
        m_decoderText.SetCaption("");
}

// A null record means "clear the text". Otherwise the caption itself is the buffer: its present
// text and the new record go through RollDecoderText, and the result becomes the caption. Clearing
// the caption elsewhere therefore also drops the collected text.
void COptoScanView::AppendDecoderText(const scan_dtmf_record* record) {
    CRadioView::AppendDecoderText(record);
    if (!record) {
        m_decoderText.SetCaption("");
        return;
    }
    m_decoderText.SetCaption(RollDecoderText(m_decoderText.GetCaption().c_str(), *record).c_str());
}

// Recolours the decoder only when the playback state differs from the one last shown. Nothing here
// writes m_shownPlayback, and the comparison is made before the base call; keep that order, since
// the base gets its turn on the same state afterwards.
void COptoScanView::UpdateAudioState() {
    if (m_playback != m_shownPlayback) {
        const COLORREF colour = ScanColor(m_playback ? scan_color::kCyanBackground : scan_color::kDigits);
        m_decoderDisplay.SetColorProperty(seven_segment_analog::kSegmentColor, colour);
        m_decoderText.SetColorProperty(label::kFontColor, colour);
    }
    CRadioView::UpdateAudioState();
}

void COptoScanView::OnModeSelected() {
    StoreSelectedMode(*this, kModes, m_modeSlider);
}

// ---- CPCR100View ----

BEGIN_EVENTSINK_MAP(CPCR100View, CRadioView)
ON_EVENT(CPCR100View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CPCR100View, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnFilterSelected, VTS_NONE)
ON_EVENT(CPCR100View, IDC_MV_ROCKER_96, switch_toggle::kEventClick, OnRocker96, VTS_NONE)
ON_EVENT(CPCR100View, IDC_MV_OPTION_97, switch_toggle::kEventClick, OnRocker97, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

// Both limits are compared with "less than", so exactly 28 MHz keeps its modulation and exactly 50
// MHz may stay in wide FM.
constexpr DWORD kAmOnlyBelowHz = 28000000;
constexpr DWORD kNoWideFmBelowHz = 50000000;
// An index into the filter captions, where position 2 is "230k".
constexpr BYTE kWideFmFilter = 2;

} // namespace

CPCR100View::CPCR100View() : CRadioView(IDD_PCR100_VIEW) {}

// The rockers carry no captions here; their active state stands for on or off.
void CPCR100View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    // Each position names the filter its index tunes as the receiver is sent it.
    BindSlider(dx, IDC_MV_FILTER, m_filterSlider, "15k,50k,230k,6k");
    BindOptional(dx, IDC_MV_ROCKER_96, m_rocker96);
    BindOptional(dx, IDC_MV_OPTION_97, m_rocker97);
}

void CPCR100View::LoadControlSettings() {
    StyleSlider(m_modeSlider);
    StyleSlider(m_filterSlider);
    CRadioView::LoadControlSettings();
}

// Forces a record into what its frequency permits. The modulation is settled first because the
// filter checks depend on it. Wide FM with filter 2 at 40 MHz becomes FM and then drops to filter
// 0; at 27 MHz it becomes AM, also with filter 0. At 100 MHz wide FM with filter 0 or 3 gets
// filter 2, while filter 1 is left alone.
void CPCR100View::ApplyFrequencyRules(scan_vfo_record& record) {
    if (record.frequency < kAmOnlyBelowHz) record.modulation = MOD_AM;
    if (record.frequency < kNoWideFmBelowHz && record.modulation == MOD_FM_W) record.modulation = MOD_FM;
    if ((record.modulation == MOD_AM || record.modulation == MOD_FM) && record.bandwidth == kWideFmFilter)
        record.bandwidth = 0;
    if (record.modulation == MOD_FM_W && (record.bandwidth == 0 || record.bandwidth == 3))
        record.bandwidth = kWideFmFilter;
}

void CPCR100View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    // The rules change the record before the switches are read from it, so the panel shows the
    // corrected mode and filter, not the ones that came in.
    ApplyFrequencyRules(*record);
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    // The receiver is sent the index modulo 4: the switch shows that filter.
    m_filterSlider.SetPositionNoEvent(Reduce(record->bandwidth, 4));
    m_rocker96.SetActive(record->attenuation != 0);
    m_rocker97.SetActive(Byte(*record, kOption97) != 0);
}

// The rules run before the base polls the record, so the base works with a permitted mode and
// filter. Tuning from 30 MHz to 20 MHz in FM thus turns the record to AM at the next poll.
void CPCR100View::PollActiveVfo() {
    ApplyFrequencyRules(ActiveRecord(*this));
    CRadioView::PollActiveVfo();
}

// Wide FM takes the wide filter; the other modes never keep it.
void CPCR100View::ApplyFilterRule() {
    // Works on the active record after the operator has changed mode or filter. The slider is
    // corrected without an event, otherwise OnFilterSelected would be entered again from inside
    // its own correction.
    scan_vfo_record& record = ActiveRecord(*this);
    const bool wide = record.modulation == MOD_FM_W;
    if (wide && record.bandwidth < kWideFmFilter) {
        record.bandwidth = kWideFmFilter;
        m_filterSlider.SetPositionNoEvent(kWideFmFilter);
    } else if (!wide && record.bandwidth == kWideFmFilter) {
        record.bandwidth = 0;
        m_filterSlider.SetPositionNoEvent(0);
    }
}

// A change between wide FM and another mode can make the present filter unusable, so the filter
// rule follows each stored mode. Going from wide FM to AM takes filter 2 back to 0.
void CPCR100View::OnModeSelected() {
    if (StoreSelectedMode(*this, kModes, m_modeSlider)) ApplyFilterRule();
}

// The choice is stored first and checked afterwards. Picking "230k" in FM stores 2, which
// ApplyFilterRule at once turns back into 0, and the slider returns to "15k".
void CPCR100View::OnFilterSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).bandwidth = Reduce(m_filterSlider.GetPosition(), 4);
    ApplyFilterRule();
}

// The rocker keeps its own state, so the handler reads it instead of flipping it as the R8500 and
// R7100 handlers do with their buttons.
void CPCR100View::OnRocker96() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = m_rocker96.GetActive() ? 1 : 0;
}

void CPCR100View::OnRocker97() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption97) = m_rocker97.GetActive() ? 1 : 0;
}

// ---- CR10View and CR20View ----

BEGIN_EVENTSINK_MAP(CR10View, CRadioView)
ON_EVENT(CR10View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
END_EVENTSINK_MAP()

CR10View::CR10View() : CR10View(IDD_R10_VIEW) {}
// Lets a derived view supply its own form and keep the behaviour. The form must hold the mode
// slider, as the R10 and R20 forms do.
CR10View::CR10View(UINT formId) : CRadioView(formId) {}
CR20View::CR20View() : CR10View(IDD_R20_VIEW) {}

void CR10View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
}

// Only the mode is shown here; other controls on the form are left to the base class.
void CR10View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (record) m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
}

void CR10View::OnModeSelected() {
    StoreSelectedMode(*this, kModes, m_modeSlider);
}

// ---- CNRD535View ----

BEGIN_EVENTSINK_MAP(CNRD535View, CRadioView)
ON_EVENT(CNRD535View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CNRD535View, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnFilterSelected, VTS_NONE)
ON_EVENT(CNRD535View, IDC_MV_OPTION_92, switch_slider::kEventPositionChange, OnSlider92, VTS_NONE)
ON_EVENT(CNRD535View, IDC_MV_ROCKER_96, switch_slider::kEventPositionChange, OnSlider96, VTS_NONE)
ON_EVENT(CNRD535View, IDC_MV_NRD_97, switch_slider::kEventPositionChange, OnSlider97, VTS_NONE)
ON_EVENT(CNRD535View, IDC_MV_OPTION_95, switch_slider::kEventPositionChange, OnSlider95, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

// The filter index that FM forces, captioned "Narrow" on the selector.
constexpr BYTE kNrdFmFilter = 2;
// Ties a filter index to the bandwidth span, in Hz, that the knob may set while that filter is
// selected. Filters 1 and 2 have no entry because their width is not adjustable.
struct FilterRange {
    BYTE selector;
    DWORD lowHz, highHz;
};
// The filters whose bandwidth the knob sets, and the span of each.
constexpr FilterRange kNrdFilterRanges[] = {{0, 500, 2200}, {3, 2200, 5500}};

} // namespace

CNRD535View::CNRD535View() : CRadioView(IDD_NRD535_VIEW) {}

// The caption order defines the stored values. For the AGC slider 0 is "Fast", 1 is "Slow" and 2
// is "Off"; reordering the text would change what is written to the record.
void CNRD535View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindSlider(dx, IDC_MV_FILTER, m_filterSlider, "Wide,Inter,Narrow,Aux");
    BindSlider(dx, IDC_MV_OPTION_92, m_slider92, "Fast,Slow,Off");
    BindSlider(dx, IDC_MV_ROCKER_96, m_slider96, kOffOn);
    BindSlider(dx, IDC_MV_NRD_97, m_slider97, "Off,1,2");
    BindSlider(dx, IDC_MV_OPTION_95, m_slider95, "1,2");
}

void CNRD535View::LoadControlSettings() {
    for (CiSwitchSliderX* slider :
         {&m_modeSlider, &m_filterSlider, &m_slider92, &m_slider96, &m_slider97, &m_slider95})
        StyleSlider(*slider);
    CRadioView::LoadControlSettings();
}

// Sets the switches from the record and then applies the mode's rules, which may change the record
// and move the filter selector again. The order matters in FM, where the rules replace any filter
// with index 2.
void CNRD535View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    // A property write: the kit raises no event for it, so a refresh never leaves scanning.
    m_filterSlider.SetPosition(record->bandwidth & 3);
    m_slider92.SetPositionNoEvent(Reduce(Byte(*record, kOption92), 3));
    m_slider96.SetPositionNoEvent(record->attenuation & 1);
    m_slider97.SetPositionNoEvent(Reduce(Byte(*record, kOption97), 3));
    m_slider95.SetPositionNoEvent(Byte(*record, kOption95) & 1);
    UpdateModelControls(record);
}

// Brings the BFO, IF shift and filter bandwidth into line with the modulation. FM clears BFO and
// IF shift and fixes the filter, CW keeps both, and the other modes clear only the BFO. Knob
// colours tell the operator which knobs count: lit when in use, 0 when not.
void CNRD535View::UpdateModelControls(scan_vfo_record* record) {
    if (!record) return;
    const COLORREF active = ScanColor(scan_color::kIndicatorSpot);
    const BYTE mode = record->modulation;
    if (mode == MOD_FM) {
        record->bandwidth = kNrdFmFilter;
        m_filterSlider.SetPosition(kNrdFmFilter); // the selector shows what FM forces
        SetField<int16_t>(*record, kBfo, 0);
        SetField<int16_t>(*record, kIFShift, 0);
        for (CiKnobX* knob : {m_pBfoKnob, m_pIFShiftKnob}) {
            if (!knob) continue;
            // The record fields are already 0; moving the knob without an event keeps its change
            // handler from writing them again.
            knob->SetPositionNoEvent(0);
            ShowKnobColour(knob, 0);
        }
    } else if (mode == MOD_CW) {
        ShowKnobColour(m_pBfoKnob, active);
        ShowKnobColour(m_pIFShiftKnob, active);
    } else {
        SetField<int16_t>(*record, kBfo, 0);
        if (m_pBfoKnob) m_pBfoKnob->SetPositionNoEvent(0);
        ShowKnobColour(m_pBfoKnob, 0);
        ShowKnobColour(m_pIFShiftKnob, active);
    }
    // Read only now, because the FM branch may just have set it to 2. FM therefore ends here with
    // the bandwidth knob dark and its stored bandwidth untouched.
    const BYTE selector = record->bandwidth;
    if (selector == 1 || selector == 2) {
        ShowKnobColour(m_pFilterKnob, 0);
        return;
    }
    for (const FilterRange& range : kNrdFilterRanges) {
        if (range.selector != selector) continue;
        if (m_pFilterKnob) {
            m_pFilterKnob->SetPositionMin(range.lowHz);
            m_pFilterKnob->SetPositionMax(range.highHz);
        }
        ShowKnobColour(m_pFilterKnob, active);
        const DWORD bandwidth = Field<DWORD>(*record, kIFBandwidth);
        // A bandwidth kept from the other filter may lie outside the new span. With 5000 Hz set
        // under filter 3, changing to filter 0 gives 2200; the reverse change with 1000 Hz gives
        // 2200 as well, the lower end of filter 3. A value already inside the span is not
        // rewritten.
        const DWORD clamped = std::clamp(bandwidth, range.lowHz, range.highHz);
        if (clamped != bandwidth) {
            SetField<DWORD>(*record, kIFBandwidth, clamped);
            if (m_pFilterKnob) m_pFilterKnob->SetPositionNoEvent(clamped / FilterScale());
        }
    }
}

// Gives the number of Hz per knob unit: with a scale of 10, position 220 means 2200 Hz.
double CNRD535View::FilterScale() const {
    // A description without a scale gives the knob in Hz.
    const double scale = rig && rig->radio ? rig->radio->filterScale : 0.0;
    // Zero and negative scales become 1, which also keeps the divisions by this value away from
    // zero.
    return scale > 0 ? scale : 1.0;
}

// Sets the knob to its upper limit and stores and saves the result. The knob is moved silently, so
// OnFilterChanged is called directly to do the storing. If manual mode is refused there, the
// record stays as it was and SaveFilter writes that unchanged bandwidth to the profile.
void CNRD535View::ResetFilter() {
    if (m_pFilterKnob) m_pFilterKnob->SetPositionNoEvent(m_pFilterKnob->GetPositionMax());
    OnFilterChanged();
    SaveFilter();
}

void CNRD535View::OnFilterChanged() {
    if (!m_pFilterKnob) return;
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    const double scale = FilterScale();
    // The fraction is cut off and the result kept to 16 bits before it goes into the 32-bit field:
    // at scale 1, position 1234.7 is stored as 1234.
    const DWORD bandwidth = DWORD(uint16_t(long(std::trunc(m_pFilterKnob->GetPosition() * scale))));
    SetField<DWORD>(record, kIFBandwidth, bandwidth);
    // When CheckRestrictions returns true the knob is set again from the record, so it shows the
    // bandwidth the record holds after the check. The silent move avoids entering this handler a
    // second time.
    if (rig && rig->radio && rig->radio->CheckRestrictions(record))
        m_pFilterKnob->SetPositionNoEvent(Field<DWORD>(record, kIFBandwidth) / scale);
}

// Saves the bandwidth in Hz, not the knob position, so the stored number does not depend on the
// scale. Each rig has its own profile section; without a rig there is nowhere to save.
void CNRD535View::SaveFilter() {
    if (!rig) return;
    CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "Filter",
                                            int(Field<DWORD>(ActiveRecord(*this), kIFBandwidth)));
}

void CNRD535View::OnModeSelected() {
    if (scan_vfo_record* record = StoreSelectedMode(*this, kModes, m_modeSlider)) UpdateModelControls(record);
}

// A new filter also changes the knob's limits, so the rules run straight after the write. In FM
// they undo the choice: selecting "Wide" stores 0, and UpdateModelControls returns record and
// selector to 2.
void CNRD535View::OnFilterSelected() {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    record.bandwidth = BYTE(m_filterSlider.GetPosition());
    UpdateModelControls(&record);
}

// The slider has three positions, so the stored byte is 0 to 2 in caption order.
void CNRD535View::OnSlider92() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption92) = BYTE(m_slider92.GetPosition());
}

void CNRD535View::OnSlider96() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = BYTE(m_slider96.GetPosition());
}

void CNRD535View::OnSlider97() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption97) = BYTE(m_slider97.GetPosition());
}

void CNRD535View::OnSlider95() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption95) = BYTE(m_slider95.GetPosition());
}

// ---- CR75View ----

BEGIN_MESSAGE_MAP(CR75View, CRadioView)
ON_COMMAND(IDC_MV_REMOTE_LOCAL, OnRemoteLocal)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CR75View, CRadioView)
ON_EVENT(CR75View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnFilterSelected, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_OPTION_92, switch_slider::kEventPositionChange, OnSlider92, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_R75_OPTION_99, switch_slider::kEventPositionChange, OnSlider99, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_ATTENUATOR, switch_slider::kEventPositionChange, OnSlider96, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_R75_OPTION_95, switch_slider::kEventPositionChange, OnSlider95, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_R75_OPTION_98, switch_slider::kEventPositionChange, OnSlider98, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_NRD_97, switch_slider::kEventPositionChange, OnSlider97, VTS_NONE)
ON_EVENT(CR75View, IDC_MV_R75_LEVEL, switch_slider::kEventPositionChange, OnLevelSelected, VTS_NONE)
END_EVENTSINK_MAP()

CR75View::CR75View() : CRadioView(IDD_R75_VIEW) {}

// The two-position sliders share one caption pair, with "Off" as 0 and "On" as 1. The refresh
// relies on that when it turns a field into a position.
void CR75View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindSlider(dx, IDC_MV_FILTER, m_filterSlider, kThreeFilters);
    BindSlider(dx, IDC_MV_OPTION_92, m_slider92, "Fast,Mid,Slow");
    BindSlider(dx, IDC_MV_R75_OPTION_99, m_slider99, "Off,1,2");
    BindSlider(dx, IDC_MV_ATTENUATOR, m_slider96, kOffOn);
    BindSlider(dx, IDC_MV_R75_OPTION_95, m_slider95, kOffOn);
    BindSlider(dx, IDC_MV_R75_OPTION_98, m_slider98, kOffOn);
    BindSlider(dx, IDC_MV_NRD_97, m_slider97, kOffOn);
    BindSlider(dx, IDC_MV_R75_LEVEL, m_levelSlider, kOffOn);
}

// This override itself only reads the record and applies no mode rules to it. For the on/off
// sliders any value other than 0 counts as on: a level of 50 shows position 1, the same as a level
// of 1.
void CR75View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    m_filterSlider.SetPositionNoEvent(record->bandwidth);
    m_slider92.SetPositionNoEvent(Reduce(Byte(*record, kOption92), 3));
    m_slider99.SetPositionNoEvent(Reduce(Byte(*record, kOption99), 3));
    m_slider96.SetPositionNoEvent(record->attenuation != 0);
    m_slider95.SetPositionNoEvent(Byte(*record, kOption95) != 0);
    m_slider98.SetPositionNoEvent(Byte(*record, kOption98) != 0);
    m_slider97.SetPositionNoEvent(Byte(*record, kOption97) != 0);
    m_levelSlider.SetPositionNoEvent(Field<int16_t>(*record, kLevel) != 0);
}

// Without a rig the code is dropped silently, though callers still update the lamp.
void CR75View::SendDeviceControl(BYTE code) {
    if (rig) rig->DeviceControl(code);
}

// The status lamp 6 of the base view shows the receiver's remote/local state.
void CR75View::ShowRemoteLocal(bool local) {
    CiLedRectangleX& lamp = m_statusLamps[5];
    // The lamp is also the view's memory of the state: OnRemoteLocal and EnterManualMode read it
    // back with GetActive. Using it for something else would send the wrong control code.
    lamp.SetActive(local);
    lamp.SetLedCaption(local ? "Local" : "Remote");
}

void CR75View::OnRemoteLocal() {
    // Calls the base version on purpose. The override below would first switch a receiver in local
    // state to remote and put the lamp out; this handler would then read "remote" and send it back
    // to local, so the button could never leave the local state.
    if (!CRadioView::EnterManualMode()) return;
    const bool local = m_statusLamps[5].GetActive();
    SendDeviceControl(local ? kRemoteControl : kLocalControl);
    ShowRemoteLocal(!local);
}

// Any control the operator moves takes a receiver in local state back under remote control; a
// receiver that does not run is sent nothing.
bool CR75View::EnterManualMode() {
    // Tested before anything is sent. In local state the remote code then goes out before the base
    // call, and so before the calling handler writes its field.
    if (!ControlReachesRadio()) return false;
    if (m_statusLamps[5].GetActive()) {
        SendDeviceControl(kRemoteControl);
        ShowRemoteLocal(false);
    }
    return CRadioView::EnterManualMode();
}

// The radio reports its own values of these two fields; they alone never call for a write.
// The comparison works on a copy, so the view's record of the radio's state stays as read.
int CR75View::CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) {
    // With a record missing there is nothing to copy or adjust, so the base decides about the
    // nulls.
    if (!deviceRecord || !activeRecord) return CRadioView::CompareSettings(deviceRecord, activeRecord);
    scan_vfo_record compared = *deviceRecord;
    // Copying the active record's values makes the two fields equal in the comparison. If the
    // radio reports a step of 5000 and the active record has 10000, that difference alone is not
    // seen, while any other field is still compared as read.
    compared.step = activeRecord->step;
    SetField(compared, kIFBandwidth, Field<uint32_t>(*activeRecord, kIFBandwidth));
    return CRadioView::CompareSettings(&compared, activeRecord);
}

// Stores a slider position in one byte of the active record, at the given field offset. The count
// must be the slider's number of positions. It suits byte fields only; the 16-bit level has its
// own handler.
void CR75View::StoreSlider(CiSwitchSliderX& slider, std::size_t field, unsigned count) {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), field) = Reduce(slider.GetPosition(), count);
}

void CR75View::OnModeSelected() {
    StoreSelectedMode(*this, kModes, m_modeSlider);
}

// The field named here has to be the same byte that UpdateButtons reads as the record's bandwidth,
// or the slider would jump back at the next refresh.
void CR75View::OnFilterSelected() {
    StoreSlider(m_filterSlider, kFilter, 3);
}

void CR75View::OnSlider92() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption92) = BYTE(m_slider92.GetPosition());
}

void CR75View::OnSlider99() {
    StoreSlider(m_slider99, kOption99, 3);
}

// Writes through the field offset, while the refresh reads the attenuation member; both must mean
// the same byte.
void CR75View::OnSlider96() {
    StoreSlider(m_slider96, kAttenuation, 2);
}

void CR75View::OnSlider95() {
    StoreSlider(m_slider95, kOption95, 2);
}

void CR75View::OnSlider98() {
    StoreSlider(m_slider98, kOption98, 2);
}

void CR75View::OnSlider97() {
    StoreSlider(m_slider97, kOption97, 2);
}

// The level is a 16-bit field, so StoreSlider would write only one of its bytes. The value stored
// is 0 or 1, and the refresh treats anything but 0 as on.
void CR75View::OnLevelSelected() {
    if (!EnterManualMode()) return;
    SetField<int16_t>(ActiveRecord(*this), kLevel, int16_t(Reduce(m_levelSlider.GetPosition(), 2)));
}
