// CRadioView receiver controls: the knobs for squelch, volume, VSC, BFO, RF gain, filter
// bandwidth and selector, notch, voice inversion, IF shift and the AGC times. Each has a reset
// (to the model's default), a change and a save (to the rig's profile). A change edits only the
// active VFO record, which reaches the radio with the next VFO write; squelch, volume and VSC
// also go to the device at once. Every member does nothing when the form lacks its knob.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/vfo_fields.h"
#include "shell/rig.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives the width and sign with which GetField and SetField access the record; it must match the
// field at the given offset.
enum class FieldType { Byte, Int16, UInt16 };

// A knob whose value goes into one integer field of the tuning record.
struct FieldKnob {
    // A pointer to member rather than a knob, so one constant table serves every view and the knob
    // is looked up at each use.
    CiKnobX* CRadioView::*knob;
    int control;
    std::size_t offset;
    FieldType type;
    // Limits applied to the converted value before SetField narrows it. They must lie within the
    // field type, otherwise the stored number would wrap.
    long long low, high;
    bool stepRule;        // BFO, IF shift: whole multiples of the control's step
    bool knobFollowsStep; // the knob shows what the step rule made of the value
    // Runs the model's check on each change, so the knob may be corrected while it is still being
    // turned.
    bool normaliseOnChange;
    bool normaliseOnSave; // the AGC times: the model's check runs when the knob is let go
    bool saveShowsStored; // with a step, the knob is moved to the stored value before saving
    // Name of the profile value, written in the section of the view's rig.
    const char* key;
};

// The step rule leaves this knob where the operator has it, so it can stand between steps while
// the record already holds the multiple. SaveBfo then moves it to the stored value.
const FieldKnob kBfoKnob{&CRadioView::m_pBfoKnob,
                         CONTROL_BFO,
                         vfo_field::kBfo,
                         FieldType::Int16,
                         -32767,
                         32767,
                         true,
                         false,
                         true,
                         false,
                         true,
                         "BFO"};
const FieldKnob kGainKnob{&CRadioView::m_pGainKnob,
                          CONTROL_GAIN,
                          offsetof(scan_vfo_record, model_byte_93),
                          FieldType::Byte,
                          0,
                          255,
                          false,
                          false,
                          true,
                          false,
                          false,
                          "Gain"};
const FieldKnob kNotchKnob{&CRadioView::m_pNotchKnob,
                           CONTROL_NOTCH,
                           vfo_field::kNotch,
                           FieldType::Int16,
                           -32767,
                           32767,
                           false,
                           false,
                           true,
                           false,
                           false,
                           "Notch"};
// Neither the change nor the save runs the model's check here; the value is only clamped, and to
// 32767 although the field is unsigned.
const FieldKnob kVoiceInversionKnob{&CRadioView::m_pVoiceInversionKnob,
                                    CONTROL_VOICE_INVERSION,
                                    vfo_field::kVoiceInversion,
                                    FieldType::UInt16,
                                    0,
                                    32767,
                                    false,
                                    false,
                                    false,
                                    false,
                                    false,
                                    "VoiceInversion"};
// Unlike the BFO knob, this one jumps to the stepped value during the change itself, so the save
// has no need to move it.
const FieldKnob kIFShiftKnob{&CRadioView::m_pIFShiftKnob,
                             CONTROL_IF_SHIFT,
                             vfo_field::kIFShift,
                             FieldType::Int16,
                             -32767,
                             32767,
                             true,
                             true,
                             true,
                             false,
                             false,
                             "IFShift"};
// For this knob, hang and decay, the change stores the clamped value unchecked. The model's check
// waits for the save, so it does not pull the knob about during a turn.
const FieldKnob kAttackKnob{&CRadioView::m_pAttackKnob,
                            CONTROL_ATTACK,
                            vfo_field::kAttack,
                            FieldType::UInt16,
                            0,
                            65535,
                            false,
                            false,
                            false,
                            true,
                            false,
                            "Attack"};
const FieldKnob kHangKnob{&CRadioView::m_pHangKnob,
                          CONTROL_HANG,
                          vfo_field::kHang,
                          FieldType::UInt16,
                          0,
                          65535,
                          false,
                          false,
                          false,
                          true,
                          false,
                          "Hang"};
const FieldKnob kDecayKnob{&CRadioView::m_pDecayKnob,
                           CONTROL_DECAY,
                           vfo_field::kDecay,
                           FieldType::UInt16,
                           0,
                           65535,
                           false,
                           false,
                           false,
                           true,
                           false,
                           "Decay"};

// Widening to long long lets one signed type carry all three field types without loss, including
// 65535 and negative offsets.
long long GetField(const scan_vfo_record& vfo, std::size_t offset, FieldType type) {
    switch (type) {
    case FieldType::Byte:
        return vfo_field::Read<uint8_t>(vfo, offset);
    case FieldType::Int16:
        return vfo_field::Read<int16_t>(vfo, offset);
    case FieldType::UInt16:
        return vfo_field::Read<uint16_t>(vfo, offset);
    }
    return 0;
}

// The value has been clamped to the field's range before it is stored.
void SetField(scan_vfo_record& vfo, std::size_t offset, FieldType type, long long value) {
    switch (type) {
    case FieldType::Byte:
        vfo_field::Write<uint8_t>(vfo, offset, uint8_t(value));
        break;
    case FieldType::Int16:
        vfo_field::Write<int16_t>(vfo, offset, int16_t(value));
        break;
    case FieldType::UInt16:
        vfo_field::Write<uint16_t>(vfo, offset, uint16_t(value));
        break;
    }
}

// A radio that is not null implies a rig that is not null. The members below rely on this when
// they call rig after testing only the radio.
const Radio* RadioOfView(const CRadioView& view) {
    return view.rig ? view.rig->radio : nullptr;
}

// The pointer refers to the rig's own string, so use it at once and do not keep it.
const char* SectionOf(const CRadioView& view) {
    return view.rig ? view.rig->profileSection.c_str() : "";
}

// The knob's own rounding (whole part, plus one from a half up; a negative position keeps its
// whole part), range-checked before it becomes an integer.
long long RoundedPosition(double position) {
    // Converting a NaN or an infinity to an integer is undefined, so such a position counts as 0.
    if (!std::isfinite(position)) return 0;
    // Examples: 2.4 gives 2, 2.5 gives 3 and -2.7 gives -2.
    const double rounded = position < 0 ? std::trunc(position)
                                        : (position - std::floor(position) >= 0.5 ? std::floor(position) + 1
                                                                                  : std::floor(position));
    // The limits are those of a 32-bit int, so callers can cast the result to int without
    // overflow.
    return static_cast<long long>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// The model turns the position into a device value, which is then clamped. With limits 0 and 255,
// a value of 300 becomes 255, where a bare cast to a byte would give 44.
long long KnobValue(const Radio& radio, int control, const CiKnobX& knob, long long low, long long high) {
    return std::clamp<long long>(radio.KnobToValue(control, knob.GetPosition()), low, high);
}

// The model's check of the whole record; the knob follows when it changed this field.
void Normalise(const Radio& radio, scan_vfo_record& vfo, const FieldKnob& field, CiKnobX& knob) {
    // The check edits the record in place, so the old value must be read before it runs.
    const long long before = GetField(vfo, field.offset, field.type);
    if (!radio.CheckRestrictions(vfo)) return;
    const long long after = GetField(vfo, field.offset, field.type);
    // The position is set without an event, so the correction does not start another change.
    if (after != before) knob.SetPositionNoEvent(radio.ValueToKnob(field.control, double(after)));
}

// The order matters: convert and clamp, apply the step, store, then check. The model's check works
// on the stored record, so it has the last word, even over the step rule.
void ChangeField(CRadioView& view, const FieldKnob& field) {
    CiKnobX* knob = view.*field.knob;
    const Radio* radio = RadioOfView(view);
    if (!knob || !radio) return;
    scan_vfo_record& vfo = view.m_vfo[view.m_activeVfo];
    long long value = KnobValue(*radio, field.control, *knob, field.low, field.high);
    if (field.stepRule) {
        const long long step = radio->receiverControls[field.control].step;
        // A step of 0 means the control has none, and testing it first also avoids a division by
        // zero.
        if (step != 0 && value % step != 0) {
            // With a step of 10, 37 becomes 30 and -37 becomes -30.
            value = value / step * step; // toward zero
            if (field.knobFollowsStep)
                knob->SetPositionNoEvent(radio->ValueToKnob(field.control, double(value)));
        }
    }
    SetField(vfo, field.offset, field.type, value);
    if (field.normaliseOnChange) Normalise(*radio, vfo, field, *knob);
}

// Saves what the record holds, not what the knob shows, so the change must have run first.
void SaveField(CRadioView& view, const FieldKnob& field) {
    CiKnobX* knob = view.*field.knob;
    const Radio* radio = RadioOfView(view);
    if (!knob || !radio) return;
    scan_vfo_record& vfo = view.m_vfo[view.m_activeVfo];
    // The check comes before the read, so the profile receives the corrected value rather than the
    // one the operator left.
    if (field.normaliseOnSave) Normalise(*radio, vfo, field, *knob);
    const long long stored = GetField(vfo, field.offset, field.type);
    if (field.saveShowsStored && radio->receiverControls[field.control].step != 0)
        knob->SetPositionNoEvent(radio->ValueToKnob(field.control, double(stored)));
    // The limits of each knob in the table fit an int, so this cast loses nothing.
    CScanApp::GetScanApp()->WriteProfileInt(SectionOf(view), field.key, int(stored));
}

// Setting the position raises no event, so the change is called by hand to bring the default into
// the record. It must precede the save, because SaveField reads the record.
void ResetField(CRadioView& view, const FieldKnob& field, void (CRadioView::*change)(),
                void (CRadioView::*save)()) {
    CiKnobX* knob = view.*field.knob;
    const Radio* radio = RadioOfView(view);
    if (!knob || !radio) return;
    // The default is a knob position, not a device value; the change converts it just as it would
    // a position set by the operator.
    knob->SetPositionNoEvent(radio->receiverControls[field.control].defaultPosition);
    (view.*change)();
    (view.*save)();
}

} // namespace

// ---- Squelch: the device at once; the record only in VFO mode ----

void CRadioView::ResetSquelch() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pSquelchKnob || !radio) return;
    // The squelch default is a field of its own in the radio, not an entry of receiverControls as
    // for the other knobs.
    m_pSquelchKnob->SetPositionNoEvent(radio->squelchDefault);
    OnSquelchChanged();
    SaveSquelch();
}

void CRadioView::OnSquelchChanged() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pSquelchKnob || !radio) return;
    // Squelch does not use KnobValue: the position is rounded first and then turned into a raw
    // level by the radio's own squelch conversion.
    const WORD value = radio->SquelchRadioToRaw(double(RoundedPosition(m_pSquelchKnob->GetPosition())));
    // Outside VFO mode the record keeps its squelch level and flags, and only the device follows
    // the knob.
    if (m_vfoMode) {
        scan_vfo_record& vfo = m_vfo[m_activeVfo];
        vfo.squelch_level = BYTE(value);
        vfo.flags |= vfo_field::kSquelchSetByView;
    }
    rig->SetSquelch(value);
}

// Stores the rounded knob position, not the raw level sent to the device, so no conversion is
// needed and a rig without a radio can still save.
void CRadioView::SaveSquelch() {
    if (!m_pSquelchKnob || !rig) return;
    CScanApp::GetScanApp()->WriteProfileInt(SectionOf(*this), "Squelch",
                                            int(RoundedPosition(m_pSquelchKnob->GetPosition())));
}

// ---- Volume: the device at once and the record, whatever the mode ----

void CRadioView::ResetVolume() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pVolumeKnob || !radio) return;
    m_pVolumeKnob->SetPositionNoEvent(radio->receiverControls[CONTROL_VOLUME].defaultPosition);
    // The silent move above changes neither the record nor the device; this call does both before
    // the setting is saved.
    OnVolumeChanged();
    SaveVolume();
}

void CRadioView::OnVolumeChanged() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pVolumeKnob || !radio) return;
    const long long value = KnobValue(*radio, CONTROL_VOLUME, *m_pVolumeKnob, 0, 255);
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    vfo.volume = BYTE(value);
    // The flags are added with OR, so those set by other controls, such as the squelch flag,
    // survive.
    vfo.flags |= vfo_field::kVolumeSetByView | vfo_field::kVolumeToSend;
    rig->SetVolume(uint32_t(value));
}

// The device's value, not the knob position.
void CRadioView::SaveVolume() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pVolumeKnob || !radio) return;
    CScanApp::GetScanApp()->WriteProfileInt(SectionOf(*this), "Volume",
                                            int(KnobValue(*radio, CONTROL_VOLUME, *m_pVolumeKnob, 0, 255)));
}

// ---- VSC: the device at once; the record only in VFO mode ----

void CRadioView::ResetVsc() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pVscKnob || !radio) return;
    m_pVscKnob->SetPositionNoEvent(radio->receiverControls[CONTROL_VSC].defaultPosition);
    OnVscChanged();
    SaveVsc();
}

void CRadioView::OnVscChanged() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pVscKnob || !radio) return;
    const long long value = KnobValue(*radio, CONTROL_VSC, *m_pVscKnob, 0, 255);
    // In VFO mode the record gets the same clamped value as the device, so the next VFO write does
    // not undo the knob.
    if (m_vfoMode) m_vfo[m_activeVfo].model_byte_26 = BYTE(value);
    rig->SetVsc(uint32_t(value));
}

void CRadioView::SaveVsc() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pVscKnob || !radio) return;
    // The value is worked out again from the knob, because outside VFO mode the record does not
    // hold the current setting.
    CScanApp::GetScanApp()->WriteProfileInt(SectionOf(*this), "VSC",
                                            int(KnobValue(*radio, CONTROL_VSC, *m_pVscKnob, 0, 255)));
}

// ---- The record-only knobs ----

void CRadioView::ResetBfo() {
    ResetField(*this, kBfoKnob, &CRadioView::OnBfoChanged, &CRadioView::SaveBfo);
}
void CRadioView::OnBfoChanged() {
    ChangeField(*this, kBfoKnob);
}
void CRadioView::SaveBfo() {
    SaveField(*this, kBfoKnob);
}

void CRadioView::ResetGain() {
    ResetField(*this, kGainKnob, &CRadioView::OnGainChanged, &CRadioView::SaveGain);
}
void CRadioView::OnGainChanged() {
    ChangeField(*this, kGainKnob);
}
void CRadioView::SaveGain() {
    SaveField(*this, kGainKnob);
}

void CRadioView::ResetNotch() {
    ResetField(*this, kNotchKnob, &CRadioView::OnNotchChanged, &CRadioView::SaveNotch);
}
void CRadioView::OnNotchChanged() {
    ChangeField(*this, kNotchKnob);
}
void CRadioView::SaveNotch() {
    SaveField(*this, kNotchKnob);
}

void CRadioView::ResetVoiceInversion() {
    ResetField(*this, kVoiceInversionKnob, &CRadioView::OnVoiceInversionChanged,
               &CRadioView::SaveVoiceInversion);
}
void CRadioView::OnVoiceInversionChanged() {
    ChangeField(*this, kVoiceInversionKnob);
}
void CRadioView::SaveVoiceInversion() {
    SaveField(*this, kVoiceInversionKnob);
}

void CRadioView::ResetIFShift() {
    ResetField(*this, kIFShiftKnob, &CRadioView::OnIFShiftChanged, &CRadioView::SaveIFShift);
}
void CRadioView::OnIFShiftChanged() {
    ChangeField(*this, kIFShiftKnob);
}
void CRadioView::SaveIFShift() {
    SaveField(*this, kIFShiftKnob);
}

void CRadioView::ResetAttack() {
    ResetField(*this, kAttackKnob, &CRadioView::OnAttackChanged, &CRadioView::SaveAttack);
}
void CRadioView::OnAttackChanged() {
    ChangeField(*this, kAttackKnob);
}
// If the check lowers a time from 500 to 400, the record, the knob and the profile all end up at
// 400.
void CRadioView::SaveAttack() {
    SaveField(*this, kAttackKnob);
}

void CRadioView::ResetHang() {
    ResetField(*this, kHangKnob, &CRadioView::OnHangChanged, &CRadioView::SaveHang);
}
void CRadioView::OnHangChanged() {
    ChangeField(*this, kHangKnob);
}
void CRadioView::SaveHang() {
    SaveField(*this, kHangKnob);
}

void CRadioView::ResetDecay() {
    ResetField(*this, kDecayKnob, &CRadioView::OnDecayChanged, &CRadioView::SaveDecay);
}
void CRadioView::OnDecayChanged() {
    ChangeField(*this, kDecayKnob);
}
void CRadioView::SaveDecay() {
    SaveField(*this, kDecayKnob);
}

// ---- Filter bandwidth: the nearest bandwidth the radio offers ----

namespace {

// A negative value becomes 0 before the conversion to unsigned; otherwise -1 would turn into
// 4294967295 and ask for the widest filter conceivable. The radio then picks the nearest bandwidth
// it offers.
DWORD KnobBandwidth(const Radio& radio, const CiKnobX& knob) {
    const int value = radio.KnobToValue(CONTROL_FILTER, knob.GetPosition());
    return radio.PickNearestFilter(value < 0 ? 0 : DWORD(value));
}

// The model's check; the knob follows a change of the bandwidth.
void NormaliseBandwidth(const Radio& radio, scan_vfo_record& vfo, CiKnobX& knob) {
    // The bandwidth is a 32-bit field, which FieldType does not cover, so it has its own version
    // of Normalise.
    const uint32_t before = vfo_field::Read<uint32_t>(vfo, vfo_field::kIFBandwidth);
    if (!radio.CheckRestrictions(vfo)) return;
    const uint32_t after = vfo_field::Read<uint32_t>(vfo, vfo_field::kIFBandwidth);
    if (after != before) knob.SetPositionNoEvent(radio.ValueToKnob(CONTROL_FILTER, double(after)));
}

} // namespace

// Reset sets the default and saves; the save applies the bandwidth.
void CRadioView::ResetFilter() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pFilterKnob || !radio) return;
    m_pFilterKnob->SetPositionNoEvent(radio->receiverControls[CONTROL_FILTER].defaultPosition);
    SaveFilter();
}

// The record describes the filter twice, as a bandwidth and as a filter index. Both are written
// from the same picked bandwidth before the check runs, so that the model sees a consistent pair.
// The display comes last and shows the checked result.
void CRadioView::OnFilterChanged() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pFilterKnob || !radio) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    const DWORD bandwidth = KnobBandwidth(*radio, *m_pFilterKnob);
    vfo_field::Write<uint32_t>(vfo, vfo_field::kIFBandwidth, bandwidth);
    vfo.bandwidth = radio->IFBandwidthToFilter(bandwidth);
    NormaliseBandwidth(*radio, vfo, *m_pFilterKnob);
    ShowBandwidth(&vfo);
}

void CRadioView::SaveFilter() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pFilterKnob || !radio) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    const DWORD bandwidth = KnobBandwidth(*radio, *m_pFilterKnob);
    // Here the knob snaps to the bandwidth picked for it. During a change it stays where the
    // operator has it, unless the check alters the bandwidth.
    m_pFilterKnob->SetPositionNoEvent(radio->ValueToKnob(CONTROL_FILTER, double(bandwidth)));
    CScanApp::GetScanApp()->WriteProfileInt(SectionOf(*this), "Filter",
                                            int(vfo_field::Read<uint32_t>(vfo, vfo_field::kIFBandwidth)));
    NormaliseBandwidth(*radio, vfo, *m_pFilterKnob);
    ShowBandwidth(&vfo);
}

// ---- Filter selector: knob position n selects filter n - 1, wrapping round ----

namespace {

// The filter index of the knob's position, or false for a radio without filters.
bool SelectedFilter(const Radio& radio, const CiKnobX& knob, BYTE& index) {
    // Also protects the modulo below from a division by zero.
    if (radio.filterCount == 0) return false;
    const uint32_t position = uint32_t(RoundedPosition(knob.GetPosition()) - 1);
    // With four filters, position 1 selects index 0, position 4 selects index 3, and position 5
    // wraps round to index 0.
    index = BYTE(position % radio.filterCount);
    return true;
}

// The counterpart of OnFilterChanged: here the index is chosen and the bandwidth derived from it.
// The caller must have tested the knob, which is used without a check. A false result means that
// the record was not touched.
bool ApplyFilterSelection(CRadioView& view, const Radio& radio) {
    BYTE index = 0;
    if (!SelectedFilter(radio, *view.m_pFilterSelectKnob, index)) return false;
    scan_vfo_record& vfo = view.m_vfo[view.m_activeVfo];
    vfo.bandwidth = index;
    vfo_field::Write<uint32_t>(vfo, vfo_field::kIFBandwidth, radio.FilterToIFBandwidth(index));
    // The knob counts from 1 and the index from 0, so a check that moves the selection to index 2
    // puts the knob at 3.
    if (radio.CheckRestrictions(vfo) && vfo.bandwidth != index)
        view.m_pFilterSelectKnob->SetPositionNoEvent(double(vfo.bandwidth) + 1);
    view.ShowBandwidth(&vfo);
    return true;
}

} // namespace

// The default is not a stored knob position: ParmDefault runs on the active VFO record, and the
// knob is then placed from the filter index found there.
void CRadioView::LoadFilterSelect() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pFilterSelectKnob || !radio) return;
    scan_vfo_record& vfo = m_vfo[m_activeVfo];
    radio->ParmDefault(vfo);
    m_pFilterSelectKnob->SetPositionNoEvent(double(vfo.bandwidth) + 1);
    // The save reads the selection back from the knob, so the knob has to be in place first.
    SaveFilterSelect();
}

void CRadioView::OnFilterSelectChanged() {
    const Radio* radio = RadioOfView(*this);
    // The tests run from left to right, so the selection is applied only once the knob and the
    // radio are known to exist.
    if (!m_pFilterSelectKnob || !radio || !ApplyFilterSelection(*this, *radio)) return;
    // The check covers the whole record and may have altered more than the filter, so the model's
    // controls are refreshed from it.
    UpdateModelControls(&m_vfo[m_activeVfo]);
    StartResumeTimer();
}

// Applies the selection again before writing, so a correction by the model has already moved the
// knob when its position is read for the profile.
void CRadioView::SaveFilterSelect() {
    const Radio* radio = RadioOfView(*this);
    if (!m_pFilterSelectKnob || !radio || !ApplyFilterSelection(*this, *radio)) return;
    // The number saved is the knob position, counted from 1, whereas SaveFilter writes a bandwidth
    // under the same key. Code that reads the key must know which of the two knobs the form has.
    CScanApp::GetScanApp()->WriteProfileInt(SectionOf(*this), "Filter",
                                            int(RoundedPosition(m_pFilterSelectKnob->GetPosition())));
    ShowBandwidth(&m_vfo[m_activeVfo]);
    StartResumeTimer();
}
