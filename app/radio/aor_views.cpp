// The AOR receivers' control panels. Every handler puts the view into manual mode and writes
// one field of the active VFO record; a refresh moves the controls without raising events.
#include "mfc/precompiled.h"

#include "radio/aor_views.h"

#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "mfc/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace model_view;

// Ties the controls of five AOR receiver panels to fields at fixed offsets in a VFO record.
// UpdateButtons carries a record into the controls, and the event handlers carry a control back
// into the record that ActiveRecord returns, once EnterManualMode has agreed. AddAorViewForms
// supplies the dialogs whose ids the constructors pass on, and DoDataExchange binds and fills the
// controls that the later calls work on. UpdateStatusDisplay reveals knobs for options the radio
// reports, or copies a channel name, while two of the views adjust CompareSettings to what their
// radio treats as a difference.
IMPLEMENT_DYNCREATE(CAR3000View, CRadioView)
IMPLEMENT_DYNCREATE(CAR8000View, CAR3000View)
IMPLEMENT_DYNCREATE(CAR8200View, CAR3000View)
IMPLEMENT_DYNCREATE(CAR5000View, CRadioView)
IMPLEMENT_DYNCREATE(CAROneView, CRadioView)

namespace {

// Record fields of the AOR drivers beyond the shared ones.
constexpr std::size_t kFlagWord = 24;     // bit 14: AR-One squelch type
constexpr std::size_t kAudioFilters = 86; // AR5000: "LP" low byte, "HP" high byte
// The same field numbers can mean different things per model: kOption95 holds the antenna in
// CAR5000View and the amplifier setting in CAROneView.
constexpr std::size_t kEnSetting = 72;    // AR-One, 16-bit
constexpr std::size_t kOneFilters = 74;   // AR-One: "LP" low byte, "HP" high byte
constexpr uint16_t kSquelchTypeBit = 0x4000;

// Device status: the option word and the AR8200 driver's option bytes.
constexpr std::size_t kAorOptionWord = 112;
// Tested by both the AR8200 and the AR5000 view; an option word of 0xA0000000 has this bit and
// kLsOption set together.
constexpr DWORD kVoiceInversionOption = 0x80000000u;
constexpr DWORD kLsOption = 0x20000000u;
constexpr std::size_t kAr8200VoiceInversion = 272;
constexpr std::size_t kAr8200Ls = 273;

// A COLORREF is laid out 0x00BBGGRR, so the low byte is the red part.
constexpr COLORREF kAorRed = 0x0000FF;

// Reads four raw bytes at offset 112 of the status block. The copy through memcpy avoids alignment
// and aliasing trouble, but the offset is tied to the layout of device: moving a member ahead of
// it changes what is read without any compile error.
DWORD OptionWord(const device& status) {
    DWORD word = 0;
    std::memcpy(&word, reinterpret_cast<const BYTE*>(&status) + kAorOptionWord, sizeof word);
    return word;
}

BYTE DeviceByte(const device& status, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&status)[at];
}

// A form that lacks the control is left as it is, so callers need not check for it first.
void ShowControl(CWnd* parent, UINT id, bool shown) {
    if (CWnd* control = parent->GetDlgItem(int(id))) control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// One byte of a 16-bit field: the low (false) or the high (true) byte.
void SetFieldByte(scan_vfo_record& record, std::size_t at, bool high, BYTE value) {
    // With at = 86, low writes byte 86 and high writes byte 87. The other byte keeps its value,
    // which lets two lists share one 16-bit field.
    Byte(record, at + (high ? 1 : 0)) = value;
}

// The order of each mode array is the order of the switch positions: position 1 on the AR-3000 is
// MOD_FM_W, on the AR5000 it is MOD_AM. Handlers that test positions by number depend on this
// order.
constexpr BYTE kAr3000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kAr5000Modes[] = {MOD_FM, MOD_AM, MOD_CW, MOD_USB, MOD_LSB};
constexpr BYTE kAr8000Modes[] = {MOD_FM, MOD_AM, MOD_CW, MOD_USB, MOD_LSB, MOD_FM_W};
constexpr BYTE kAr8200Modes[] = {MOD_FM,   MOD_AM,   MOD_CW,   MOD_USB, MOD_LSB,
                                 MOD_FM_W, MOD_AM_W, MOD_AM_N, MOD_FM_N};
constexpr BYTE kArOneModes[] = {MOD_FM, MOD_AM, MOD_CW, MOD_USB, MOD_LSB, MOD_FM_W, MOD_FM_N};

} // namespace

// The AR-3000's switch is laid out FM, FM-W, AM, USB, LSB, CW so that both mappings agree.
const ModeTable CAR3000View::kModes{kAr3000Modes, {0, 2, 1, 3, 4, 5, 0, 0, 2, 2, 3, 0, 2, 2, 2, 5}};
// In each table the second list turns a record's modulation into a switch position, so every
// number there must stay below the number of modes in the first list. Modulations can share a
// position: the AR8200 uses 6 twice. When a mode is added or moved, both lists have to change
// together.
const ModeTable CAR8000View::kModes{kAr8000Modes, {0, 1, 5, 3, 4, 2, 3, 3, 1, 1, 3, 0, 1, 1, 1, 0}};
const ModeTable CAR8200View::kModes{kAr8200Modes, {0, 1, 5, 3, 4, 2, 3, 3, 1, 1, 3, 8, 7, 6, 6, 0}};
const ModeTable CAR5000View::kModes{kAr5000Modes, {0, 1, 0, 3, 4, 2, 0, 0, 1, 1, 3, 0, 1, 1, 1, 2}};
const ModeTable CAROneView::kModes{kArOneModes, {0, 1, 5, 3, 4, 2, 0, 0, 1, 1, 3, 6, 1, 1, 1, 2}};

// ---- The forms ----

void AddAorViewForms(CResourceModule& module) {
    using C = ModelControl;
    // The number after a slider's caption is its count of positions. It has to match the caption
    // list given in DoDataExchange and, for the mode switch, the length of the model's mode array,
    // here six.
    module.AddDialog(IDD_AR3000_VIEW,
                     ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 6}, {C::Button, IDC_MV_ATTENUATOR, "ATT"}}));
    module.AddDialog(IDD_AR8000_VIEW,
                     ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 6}, {C::Button, IDC_MV_ATTENUATOR, "ATT"}}));
    // The two knobs with a trailing true are the ones that UpdateStatusDisplay shows when their
    // option is reported. The notch knob carries the "Level squelch" caption on this form.
    module.AddDialog(
        IDD_AR8200_VIEW,
        ModelForm(
            {{C::Slider, IDC_MV_MODE, "Mode", 9},
             {C::Button, IDC_MV_ATTENUATOR, "ATT"},
             {C::Button, IDC_MV_OPTION_97, "NL"},
             {C::Knob, IDC_RV_VOICE_INVERSION_KNOB, "Voice inv.", 0, IDC_AOR_VOICE_INVERSION_CAPTION, true},
             {C::Knob, IDC_RV_NOTCH_KNOB, "Level squelch", 0, IDC_AOR_NOTCH_CAPTION, true}}));
    module.AddDialog(IDD_AR5000_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 5},
                                                 {C::Slider, IDC_MV_ATTENUATOR, "ATT", 3},
                                                 {C::Slider, IDC_AOR_AGC, "AGC", 4},
                                                 {C::Slider, IDC_MV_FILTER, "Bandwidth", 7},
                                                 {C::List, IDC_AOR_ANTENNA, "Antenna"},
                                                 {C::List, IDC_AOR_LP, "Low pass"},
                                                 {C::List, IDC_AOR_HP, "High pass"},
                                                 {C::List, IDC_AOR_CW, "CW"},
                                                 {C::List, IDC_AOR_EN, "De-emphasis"},
                                                 {C::Knob, IDC_RV_VSC_KNOB, "VSC"},
                                                 {C::Knob, IDC_RV_VOICE_INVERSION_KNOB, "Voice inv.", 0,
                                                  IDC_AOR_VOICE_INVERSION_CAPTION, true}}));
    // IDC_AOR_ANTENNA is a three-position amplifier slider here, though the AR5000 form uses the
    // same id for its antenna list. The low pass, high pass and de-emphasis ids also name another
    // kind of control than on that form, so their events arrive through the event sink map and not
    // the message map.
    module.AddDialog(IDD_ARONE_VIEW, ModelForm({{C::Slider, IDC_MV_MODE, "Mode", 7},
                                                {C::Slider, IDC_MV_ATTENUATOR, "ATT", 4},
                                                {C::Slider, IDC_AOR_ANTENNA, "Amplifier", 3},
                                                {C::Slider, IDC_AOR_AGC, "AGC", 4},
                                                {C::Slider, IDC_MV_FILTER, "Bandwidth", 9},
                                                {C::ModeCombo, IDC_AOR_EN, "De-emphasis"},
                                                {C::ModeCombo, IDC_AOR_LP, "Low pass"},
                                                {C::ModeCombo, IDC_AOR_HP, "High pass"},
                                                {C::Rocker, IDC_AOR_SQUELCH_TYPE, "Squelch"},
                                                {C::Knob, IDC_RV_BFO_KNOB, "BFO"},
                                                {C::Knob, IDC_RV_GAIN_KNOB, "Gain"}}));
}

// ---- CAR3000View, CAR8000View ----

BEGIN_MESSAGE_MAP(CAR3000View, CRadioView)
ON_COMMAND(IDC_MV_ATTENUATOR, OnAttenuator)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CAR3000View, CRadioView)
ON_EVENT(CAR3000View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
END_EVENTSINK_MAP()

CAR3000View::CAR3000View() : CAR3000View(IDD_AR3000_VIEW, kModes, true) {}
// Derived views pass their own form, mode table and styling choice through here, and the shared
// methods then work from m_modes and m_styled without knowing the model.
CAR3000View::CAR3000View(UINT formId, const ModeTable& modes, bool styled)
    : CRadioView(formId), m_modes(modes), m_styled(styled) {}
// Inside this class kModes is CAR8000View's own table, not the inherited AR-3000 one. This view
// also leaves its slider unstyled.
CAR8000View::CAR8000View() : CAR3000View(IDD_AR8000_VIEW, kModes, false) {}

void CAR3000View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindOptional(dx, IDC_MV_ATTENUATOR, m_attenuator);
    // The captions come from the same table that OnModeSelected looks positions up in, so label
    // and stored mode cannot drift apart.
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, m_modes.Captions().c_str());
}

void CAR3000View::LoadControlSettings() {
    if (m_styled) StyleSlider(m_modeSlider);
    CRadioView::LoadControlSettings();
}

void CAR3000View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    // The base class still gets its update without a record; the controls below then keep what
    // they last showed.
    if (!record) return;
    // Moving the switch with an event would run OnModeSelected, which enters manual mode and
    // writes the record, so a mere refresh would act like a user's choice.
    m_modeSlider.SetPositionNoEvent(m_modes.PositionOf(record->modulation));
    // Any attenuation other than 0 shows as pressed, while OnAttenuator stores just 0 or 1.
    ShowChecked(m_attenuator, record->attenuation != 0);
}

void CAR3000View::OnModeSelected() {
    StoreSelectedMode(*this, m_modes, m_modeSlider);
}

void CAR3000View::OnAttenuator() {
    // When manual mode is refused, the method leaves before Flip, so neither the button nor the
    // record changes.
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = Flip(m_attenuator) ? 1 : 0;
}

// ---- CAR8200View ----

BEGIN_MESSAGE_MAP(CAR8200View, CAR3000View)
ON_COMMAND(IDC_MV_OPTION_97, OnNoiseLimiter)
END_MESSAGE_MAP()

CAR8200View::CAR8200View() : CAR3000View(IDD_AR8200_VIEW, kModes, true) {}

void CAR8200View::DoDataExchange(CDataExchange* dx) {
    CAR3000View::DoDataExchange(dx);
    BindOptional(dx, IDC_MV_OPTION_97, m_noiseLimiter);
}

void CAR8200View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CAR3000View::UpdateButtons(record, text);
    if (record) ShowChecked(m_noiseLimiter, Byte(*record, kOption97) != 0);
}

// The optional knobs appear once the radio reports their option and stay for the view's life.
void CAR8200View::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                      User* user) {
    CAR3000View::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    // The base update runs in either case; the option checks need a status block to read from.
    if (!deviceStatus) return;
    const DWORD options = OptionWord(*deviceStatus);
    // Either source is enough: the driver's own byte or the bit in the shared option word. There
    // is no hiding branch, so a later status without the option leaves the knob and its caption
    // visible, unlike in CAR5000View.
    if (DeviceByte(*deviceStatus, kAr8200VoiceInversion) || (options & kVoiceInversionOption)) {
        if (m_pVoiceInversionKnob) m_pVoiceInversionKnob->ShowWindow(SW_SHOW);
        ShowControl(this, IDC_AOR_VOICE_INVERSION_CAPTION, true);
    }
    if (DeviceByte(*deviceStatus, kAr8200Ls) || (options & kLsOption)) {
        if (m_pNotchKnob) m_pNotchKnob->ShowWindow(SW_SHOW);
        ShowControl(this, IDC_AOR_NOTCH_CAPTION, true);
    }
}

void CAR8200View::OnNoiseLimiter() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption97) = Flip(m_noiseLimiter) ? 1 : 0;
}

// ---- CAR5000View ----

BEGIN_MESSAGE_MAP(CAR5000View, CRadioView)
ON_CBN_SELCHANGE(IDC_AOR_ANTENNA, OnAntenna)
ON_CBN_SELCHANGE(IDC_AOR_EN, OnEn)
ON_CBN_SELCHANGE(IDC_AOR_LP, OnLp)
ON_CBN_SELCHANGE(IDC_AOR_HP, OnHp)
ON_CBN_SELCHANGE(IDC_AOR_CW, OnCw)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CAR5000View, CRadioView)
ON_EVENT(CAR5000View, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CAR5000View, IDC_MV_ATTENUATOR, switch_slider::kEventPositionChange, OnAttenuatorSelected, VTS_NONE)
ON_EVENT(CAR5000View, IDC_AOR_AGC, switch_slider::kEventPositionChange, OnAgcSelected, VTS_NONE)
ON_EVENT(CAR5000View, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnBandwidthSelected, VTS_NONE)
END_EVENTSINK_MAP()

CAR5000View::CAR5000View() : CRadioView(IDD_AR5000_VIEW) {}

void CAR5000View::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    struct List {
        UINT id;
        CComboBox* list;
        const char* entries;
    };
    // The index of an entry is the value stored in the record, so "Auto" is saved as 4. Reordering
    // entries would change the meaning of records already stored.
    const List lists[] = {{IDC_AOR_CW, &m_cwList, "Off,1,2,3"},
                          {IDC_AOR_HP, &m_hpList, "Off,1,2,3"},
                          {IDC_AOR_LP, &m_lpList, "Off,1,2,3"},
                          {IDC_AOR_EN, &m_enList, "Off,1,2,3"},
                          {IDC_AOR_ANTENNA, &m_antennaList, "Ant 1,Ant 2,Ant 3,Ant 4,Auto"}};
    // Data exchange can run more than once for a window. A list that already has a window handle
    // is skipped, so its entries are not added a second time.
    for (const List& list : lists)
        if (!list.list->m_hWnd && BindOptional(dx, list.id, *list.list)) FillList(*list.list, list.entries);
    BindSlider(dx, IDC_MV_ATTENUATOR, m_attenuatorSlider, "Off,10 dB,20 dB");
    BindSlider(dx, IDC_AOR_AGC, m_agcSlider, "Fast,Mid,Slow,Off");
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    // Positions are not in order of width: 3k is 0 and 500 Hz comes last as 6.
    BindSlider(dx, IDC_MV_FILTER, m_bandwidthSlider, "3k,6k,15k,30k,110k,220k,500 Hz");
}

void CAR5000View::LoadControlSettings() {
    // The profile section is taken from rig, which may be null; the knob falls back to 0 when no
    // "VoiceInversion" value is found. Its indicator colour is not set here but in
    // UpdateModelControls.
    const char* section = rig ? rig->profileSection.c_str() : "";
    if (m_pVoiceInversionKnob)
        m_pVoiceInversionKnob->SetPositionNoEvent(
            CScanApp::GetScanApp()->GetProfileIntA(section, "VoiceInversion", 0));
    for (CiSwitchSliderX* slider : {&m_modeSlider, &m_bandwidthSlider, &m_agcSlider, &m_attenuatorSlider})
        StyleSlider(*slider);
    CRadioView::LoadControlSettings();
}

void CAR5000View::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    m_attenuatorSlider.SetPositionNoEvent(Reduce(record->attenuation, 3));
    // Masking with 3 fits any byte to the four AGC positions: a stored 6 shows as 2, "Slow".
    m_agcSlider.SetPositionNoEvent(Byte(*record, kOption92) & 3);
    m_antennaList.SetCurSel(Reduce(Byte(*record, kOption95), 5));
    m_bandwidthSlider.SetPositionNoEvent(Reduce(record->bandwidth, 7));
    // SetCurSel sends no CBN_SELCHANGE, so OnLp and the other list handlers do not run during a
    // refresh. These four bytes are used unreduced, and an index beyond the last entry leaves the
    // list with no selection.
    m_lpList.SetCurSel(Byte(*record, kAudioFilters));
    m_hpList.SetCurSel(Byte(*record, kAudioFilters + 1));
    m_cwList.SetCurSel(Byte(*record, kOption98));
    m_enList.SetCurSel(Byte(*record, kOption99));
    UpdateModelControls(record);
}

// The colours follow from the knob positions alone and the record is ignored, which is why the
// knob handlers can pass nullptr. VSC lights above 0, voice inversion at any position other than
// 0.
void CAR5000View::UpdateModelControls(scan_vfo_record*) {
    if (m_pVscKnob)
        m_pVscKnob->SetColorProperty(
            knob::kIndicatorColor, m_pVscKnob->GetPosition() > 0 ? ScanColor(scan_color::kIndicatorSpot) : 0);
    if (m_pVoiceInversionKnob)
        m_pVoiceInversionKnob->SetColorProperty(
            knob::kIndicatorColor,
            m_pVoiceInversionKnob->GetPosition() != 0 ? ScanColor(scan_color::kIndicatorSpot) : 0);
}

void CAR5000View::OnVscChanged() {
    // The base handler deals with the new position first; the light is then set from what the knob
    // holds afterwards.
    CRadioView::OnVscChanged();
    UpdateModelControls(nullptr);
}

void CAR5000View::OnVoiceInversionChanged() {
    CRadioView::OnVoiceInversionChanged();
    UpdateModelControls(nullptr);
}

void CAR5000View::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                      User* user) {
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    if (!deviceStatus) return;
    // Evaluated at each status, so the knob and its caption disappear again when the option bit is
    // no longer reported.
    const bool shown = (OptionWord(*deviceStatus) & kVoiceInversionOption) != 0;
    if (m_pVoiceInversionKnob) m_pVoiceInversionKnob->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    ShowControl(this, IDC_AOR_VOICE_INVERSION_CAPTION, shown);
}

// The radio runs no AGC setting in FM: there the AGC byte is no difference. The radio's record
// is compared as a copy, so the view's record of the radio's state stays as it was read; the
// view's own record takes the FM value.
int CAR5000View::CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) {
    // The special case depends on the view's record being in FM, whatever mode the radio is in.
    // Missing records and the other modes go straight to the base comparison.
    if (!deviceRecord || !activeRecord || activeRecord->modulation != MOD_FM)
        return CRadioView::CompareSettings(deviceRecord, activeRecord);
    scan_vfo_record radio = *deviceRecord;
    scan_vfo_record own = *activeRecord;
    // Both copies get the same value, so an AGC byte of 3 in the radio and 0 in the view no longer
    // differ. A difference in mode still reaches the base comparison.
    Byte(radio, kOption92) = Byte(own, kOption92) = 1;
    // The argument is const, so the writable record is found by its address among the view's VFOs.
    // This comparison therefore has a side effect: the AGC byte of that VFO becomes 1, which the
    // slider shows as "Mid". A record from elsewhere is compared the same way but not altered.
    for (scan_vfo_record& vfo : m_vfo)
        if (&vfo == activeRecord) Byte(vfo, kOption92) = 1;
    return CRadioView::CompareSettings(&radio, &own);
}

void CAR5000View::OnAntenna() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption95) = BYTE(m_antennaList.GetCurSel());
}

void CAR5000View::OnEn() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption99) = BYTE(m_enList.GetCurSel());
}

void CAR5000View::OnLp() {
    if (!EnterManualMode()) return;
    // Low pass goes to byte 86 and leaves the high pass choice in byte 87 alone; OnHp does the
    // reverse.
    SetFieldByte(ActiveRecord(*this), kAudioFilters, false, BYTE(m_lpList.GetCurSel()));
}

void CAR5000View::OnHp() {
    if (!EnterManualMode()) return;
    SetFieldByte(ActiveRecord(*this), kAudioFilters, true, BYTE(m_hpList.GetCurSel()));
}

void CAR5000View::OnCw() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption98) = BYTE(m_cwList.GetCurSel());
}

// AM and the sideband modes take the AGC switch's setting with them; FM keeps the record's.
void CAR5000View::OnModeSelected() {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    BYTE mode = 0;
    const long position = m_modeSlider.GetPosition();
    // A position without a mode in the table leaves the record untouched.
    if (!kModes.ModeAt(position, mode)) return;
    record.modulation = mode;
    // Position 0 is FM in kAr5000Modes. Choosing position 2, CW, with the AGC slider at 1 stores
    // MOD_CW and an AGC byte of 1. If FM moved to another place in the array, this test would have
    // to follow.
    if (position > 0) Byte(record, kOption92) = BYTE(m_agcSlider.GetPosition());
}

void CAR5000View::OnAttenuatorSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).attenuation = BYTE(m_attenuatorSlider.GetPosition());
}

void CAR5000View::OnAgcSelected() {
    if (!EnterManualMode()) return;
    Byte(ActiveRecord(*this), kOption92) = BYTE(m_agcSlider.GetPosition());
}

void CAR5000View::OnBandwidthSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).bandwidth = BYTE(m_bandwidthSlider.GetPosition());
}

// ---- CAROneView ----

BEGIN_EVENTSINK_MAP(CAROneView, CRadioView)
ON_EVENT(CAROneView, IDC_MV_MODE, switch_slider::kEventPositionChange, OnModeSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_AOR_AGC, switch_slider::kEventPositionChange, OnAgcSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_MV_ATTENUATOR, switch_slider::kEventPositionChange, OnAttenuatorSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_AOR_ANTENNA, switch_slider::kEventPositionChange, OnAmplifierSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_MV_FILTER, switch_slider::kEventPositionChange, OnBandwidthSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_AOR_EN, mode_combo::kEventChange, OnEnSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_AOR_HP, mode_combo::kEventChange, OnHpSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_AOR_LP, mode_combo::kEventChange, OnLpSelected, VTS_NONE)
ON_EVENT(CAROneView, IDC_AOR_SQUELCH_TYPE, switch_toggle::kEventClick, OnSquelchType, VTS_NONE)
END_EVENTSINK_MAP()

CAROneView::CAROneView() : CRadioView(IDD_ARONE_VIEW) {}

void CAROneView::DoDataExchange(CDataExchange* dx) {
    CRadioView::DoDataExchange(dx);
    BindSlider(dx, IDC_MV_ATTENUATOR, m_attenuatorSlider, "Off,10 dB,20 dB,Auto");
    BindSlider(dx, IDC_AOR_AGC, m_agcSlider, "Fast,Mid,Slow,Off");
    BindSlider(dx, IDC_MV_MODE, m_modeSlider, kModes.Captions().c_str());
    BindSlider(dx, IDC_MV_FILTER, m_bandwidthSlider, "0.5k,3k,6k,8.5k,16k,30k,100k,200k,300k");
    BindSlider(dx, IDC_AOR_ANTENNA, m_amplifierSlider, "Off,On,Auto");
    struct Combo {
        UINT id;
        CiModeComboBoxX* combo;
        const char* entries;
    };
    // UpdateButtons takes the stored numbers modulo 6 for de-emphasis and modulo 5 for the two
    // filters, the lengths of these lists. Adding an entry means changing the matching divisor as
    // well.
    const Combo combos[] = {{IDC_AOR_EN, &m_enCombo, "Off,25 us,50 us,75 us,750 us,Auto"},
                            {IDC_AOR_HP, &m_hpCombo, "Off,50 Hz,200 Hz,300 Hz,400 Hz"},
                            {IDC_AOR_LP, &m_lpCombo, "Off,3 kHz,4 kHz,6 kHz,12 kHz"}};
    for (const Combo& combo : combos)
        if (!combo.combo->m_hWnd && BindOptional(dx, combo.id, *combo.combo))
            FillList(*combo.combo, combo.entries);
    BindOptional(dx, IDC_AOR_SQUELCH_TYPE, m_squelchType);
}

void CAROneView::ShowBfoLight(bool lit) {
    if (m_pBfoKnob) m_pBfoKnob->SetColorProperty(knob::kIndicatorColor, lit ? kAorRed : 0);
}

void CAROneView::ShowGainLight(BYTE agc) {
    // AGC value 3 is the "Off" entry of the slider, so the gain knob lights while AGC is off.
    if (m_pGainKnob) m_pGainKnob->SetColorProperty(knob::kIndicatorColor, agc == 3 ? kAorRed : 0);
}

void CAROneView::UpdateButtons(scan_vfo_record* record, const char* text) {
    CRadioView::UpdateButtons(record, text);
    if (!record) return;
    m_modeSlider.SetPositionNoEvent(kModes.PositionOf(record->modulation));
    m_attenuatorSlider.SetPositionNoEvent(record->attenuation & 3);
    m_agcSlider.SetPositionNoEvent(Byte(*record, kOption92) & 3);
    m_bandwidthSlider.SetPositionNoEvent(Reduce(record->bandwidth, 9));
    m_amplifierSlider.SetPositionNoEvent(Reduce(Byte(*record, kOption95), 3));
    // The remainder keeps an unexpected number within the list: a stored 7 selects value 1, "25
    // us".
    m_enCombo.SetSelectedItemValue(Field<uint16_t>(*record, kEnSetting) % 6);
    m_lpCombo.SetSelectedItemValue(Byte(*record, kOneFilters) % 5);
    m_hpCombo.SetSelectedItemValue(Byte(*record, kOneFilters + 1) % 5);
    UpdateModelControls(record);
}

void CAROneView::UpdateModelControls(scan_vfo_record* record) {
    if (!record) return;
    m_squelchType.SetActive((Field<uint16_t>(*record, kFlagWord) & kSquelchTypeBit) != 0);
    const BYTE mode = record->modulation;
    // The same three modes are positions 2 to 4 of the switch, which is how OnModeSelected
    // recognises them. The two tests must agree, or the light would change at the next refresh.
    ShowBfoLight(mode == MOD_CW || mode == MOD_USB || mode == MOD_LSB);
    ShowGainLight(Byte(*record, kOption92));
}

// A memory channel just read from the radio takes the radio's name for it.
void CAROneView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                     User* user) {
    if (deviceStatus && m_vfoMode && m_manualStep) {
        char text[17];
        // Pads or cuts the name to exactly 16 characters and reads no more than 16 from the
        // radio's field, so that field needs no terminator. "TOWER" becomes TOWER and eleven
        // spaces. The copy below takes the size of info_text, which must not exceed the 17-byte
        // buffer.
        std::snprintf(text, sizeof text, "%-16.16s", deviceStatus->current_vfo.info_text);
        std::memcpy(ActiveRecord(*this).info_text, text, sizeof ActiveRecord(*this).info_text);
    }
    // Called after the name is copied, so the base display already works with the new one.
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
}

int CAROneView::CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) {
    // The exclusive or leaves the bits that differ, and the mask drops all but the squelch type.
    // Flag words 0x4001 and 0x0001 give 0x4000 and count as a difference; 0x0003 and 0x0001 give
    // 0x0002, which is masked away and left to the base comparison.
    if (deviceRecord && activeRecord &&
        ((Field<uint16_t>(*deviceRecord, kFlagWord) ^ Field<uint16_t>(*activeRecord, kFlagWord)) &
         kSquelchTypeBit))
        return 1;
    return CRadioView::CompareSettings(deviceRecord, activeRecord);
}

void CAROneView::OnModeSelected() {
    // If no mode was stored, the light stays as it was.
    if (!StoreSelectedMode(*this, kModes, m_modeSlider)) return;
    const long position = m_modeSlider.GetPosition();
    ShowBfoLight(position >= 2 && position <= 4);
}

void CAROneView::OnAgcSelected() {
    if (!EnterManualMode()) return;
    const BYTE agc = BYTE(m_agcSlider.GetPosition());
    Byte(ActiveRecord(*this), kOption92) = agc;
    // Sets the light at once from the value just stored, without waiting for the next
    // UpdateButtons.
    ShowGainLight(agc);
}

// The attenuator and the amplifier work together: one leaving off takes the other off off.
void CAROneView::OnAttenuatorSelected() {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    record.attenuation = BYTE(m_attenuatorSlider.GetPosition());
    // The new attenuation is already in the record here, and that ends the mutual calls. With both
    // at 0, choosing 20 dB stores 2, moves the amplifier slider to 1 and calls
    // OnAmplifierSelected; that stores 1, finds attenuation at 2 and returns. Setting either
    // control back to off does not change the other.
    if (record.attenuation != 0 && Byte(record, kOption95) == 0) {
        m_amplifierSlider.SetPositionNoEvent(1);
        OnAmplifierSelected();
    }
}

void CAROneView::OnAmplifierSelected() {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    Byte(record, kOption95) = BYTE(m_amplifierSlider.GetPosition());
    if (Byte(record, kOption95) != 0 && record.attenuation == 0) {
        // The slider has to move before the call, because OnAttenuatorSelected reads its value
        // from the slider. Moving it without an event keeps the handler from being started a
        // second time.
        m_attenuatorSlider.SetPositionNoEvent(1);
        OnAttenuatorSelected();
    }
}

void CAROneView::OnBandwidthSelected() {
    if (!EnterManualMode()) return;
    ActiveRecord(*this).bandwidth = BYTE(m_bandwidthSlider.GetPosition());
}

void CAROneView::OnEnSelected() {
    if (!EnterManualMode()) return;
    // A negative value, such as -1 for no selection, is stored as 0, "Off". Cast directly, -1
    // would become 65535, and UpdateButtons would show 65535 % 6 = 3, "75 us".
    SetField<uint16_t>(ActiveRecord(*this), kEnSetting,
                       uint16_t(std::max(0L, m_enCombo.GetSelectedItemValue())));
}

void CAROneView::OnHpSelected() {
    if (!EnterManualMode()) return;
    // High pass is byte 75 and low pass byte 74 of the record, each written without disturbing the
    // other.
    SetFieldByte(ActiveRecord(*this), kOneFilters, true,
                 BYTE(std::max(0L, m_hpCombo.GetSelectedItemValue())));
}

void CAROneView::OnLpSelected() {
    if (!EnterManualMode()) return;
    SetFieldByte(ActiveRecord(*this), kOneFilters, false,
                 BYTE(std::max(0L, m_lpCombo.GetSelectedItemValue())));
}

void CAROneView::OnSquelchType() {
    if (!EnterManualMode()) return;
    scan_vfo_record& record = ActiveRecord(*this);
    // The bit is cleared first and set again if the rocker is active, so the other fifteen flags
    // of the word survive. CompareSettings looks at this same bit.
    uint16_t flags = Field<uint16_t>(record, kFlagWord) & uint16_t(~kSquelchTypeBit);
    if (m_squelchType.GetActive()) flags |= kSquelchTypeBit;
    SetField(record, kFlagWord, flags);
}
