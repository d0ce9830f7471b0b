// CRadioView: the operations and handlers whose bodies belong to the view's tuning, entry,
// status, audio, logging, manual-mode and receiver-control units. Until those units arrive the
// bodies here keep the base contract that callers rely on and do nothing else.
#include "radio/radioview.h"

void CRadioView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    CEnhancedFormView::OnUpdate(sender, hint, hintObject);
}


// ---- Virtual operations ----
void CRadioView::UpdateModelControls(scan_vfo_record*) {}
void CRadioView::LoadVfoRecord(scan_vfo_record*, int) {}
void CRadioView::TuneFrequency(DWORD, int) {}
void CRadioView::TuneFrequencyMode(DWORD, BYTE) {}
DWORD CRadioView::SnapToBand(DWORD hz) {
    return hz;
}
void CRadioView::EnterManualMode() {}
void CRadioView::SetVfoHold(int, BYTE) {}
void CRadioView::PollActiveVfo() {}
int CRadioView::CompareSettings(const scan_vfo_record*, const scan_vfo_record*) {
    return 0;
}
void CRadioView::WriteVfoFast(scan_vfo_record*) {}
void CRadioView::StepFrequency(UINT) {}
void CRadioView::UpdateBand() {}
void CRadioView::FormatFrequency(DWORD) {}
void CRadioView::ShowTuningStep(DWORD) {}
DWORD CRadioView::ReadTuningStepEntry(DWORD defaultHz) {
    return defaultHz;
}
void CRadioView::UpdateTuningKnobRange(DWORD) {}
void CRadioView::SetKnobFromFrequency(DWORD) {}
void CRadioView::StartResumeTimer() {}
void CRadioView::StepBand(int) {}
void CRadioView::UnusedSlot() {}
void CRadioView::OnRecorderSegment(CAudioLog*, const char*, const wlseg*) {}
void CRadioView::RefreshAudioState(CAudioLog*) {
    UpdateAudioState();
}
void CRadioView::ShowTimeStamp(CAudioLog*, DWORD, int) {}
void CRadioView::ShowAnnotation(CAudioLog*, const wlseg*) {}
void CRadioView::OnManualTuneRequest() {
    EnterManualMode();
}

// Receiver controls: reset, change and save of each knob.
void CRadioView::ResetSquelch() {}
void CRadioView::OnSquelchChanged() {}
void CRadioView::SaveSquelch() {}
void CRadioView::ResetVolume() {}
void CRadioView::OnVolumeChanged() {}
void CRadioView::SaveVolume() {}
void CRadioView::ResetBfo() {}
void CRadioView::OnBfoChanged() {}
void CRadioView::SaveBfo() {}
void CRadioView::ResetGain() {}
void CRadioView::OnGainChanged() {}
void CRadioView::SaveGain() {}
void CRadioView::ResetFilter() {}
void CRadioView::OnFilterChanged() {}
void CRadioView::SaveFilter() {}
void CRadioView::LoadFilterSelect() {}
void CRadioView::OnFilterSelectChanged() {}
void CRadioView::SaveFilterSelect() {}
void CRadioView::ResetNotch() {}
void CRadioView::OnNotchChanged() {}
void CRadioView::SaveNotch() {}
void CRadioView::ResetVsc() {}
void CRadioView::OnVscChanged() {}
void CRadioView::SaveVsc() {}
void CRadioView::ResetVoiceInversion() {}
void CRadioView::OnVoiceInversionChanged() {}
void CRadioView::SaveVoiceInversion() {}
void CRadioView::ResetIFShift() {}
void CRadioView::OnIFShiftChanged() {}
void CRadioView::SaveIFShift() {}
void CRadioView::ResetAttack() {}
void CRadioView::OnAttackChanged() {}
void CRadioView::SaveAttack() {}
void CRadioView::ResetHang() {}
void CRadioView::OnHangChanged() {}
void CRadioView::SaveHang() {}
void CRadioView::ResetDecay() {}
void CRadioView::OnDecayChanged() {}
void CRadioView::SaveDecay() {}

// ---- Message handlers ----
void CRadioView::OnEnterFrequencyMHz() {}
void CRadioView::OnEnterFrequencyKHz() {}
void CRadioView::OnStepSpin(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
}
void CRadioView::OnStepEntryKillFocus() {}
void CRadioView::OnMemoryWrite() {}
void CRadioView::OnMemoryRead() {}
void CRadioView::OnMemoryChannelSpin(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
}
void CRadioView::OnSnapToBandStep() {}
void CRadioView::OnSnapToTuningStep() {}
void CRadioView::OnSelectBand() {}
void CRadioView::OnArrowKeySteps() {}
void CRadioView::OnBandStepSnap() {}
void CRadioView::OnTuningStepSnap() {}
void CRadioView::OnFrequencyFollowing() {}
LRESULT CRadioView::OnQuickTuneStep(WPARAM, LPARAM) {
    return 0;
}

// ---- Control events ----
void CRadioView::OnTuningKnobChanged() {}
void CRadioView::OnTuningKnobReleased(short, short, long, long) {}
void CRadioView::OnTuningKnobPressed(short, short, long, long) {}
void CRadioView::OnStepUpPressed(short, short, long, long) {}
void CRadioView::OnStepUpReleased(short, short, long, long) {}
void CRadioView::OnStepDownPressed(short, short, long, long) {}
void CRadioView::OnStepDownReleased(short, short, long, long) {}
void CRadioView::OnStepDownMouseMove(short, long, long) {}
void CRadioView::OnStepUpMouseMove(short, long, long) {}
void CRadioView::OnTuningKnobKeyDown(short&, short) {}
