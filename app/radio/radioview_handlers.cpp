// CRadioView: the operations and handlers whose bodies belong to the view's tuning, entry,
// status, audio, logging, manual-mode and receiver-control units. Until those units arrive the
// bodies here keep the base contract that callers rely on and do nothing else.
#include "radio/radioview.h"

void CRadioView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    CEnhancedFormView::OnUpdate(sender, hint, hintObject);
}

BOOL CRadioView::PreTranslateMessage(MSG* msg) {
    return CEnhancedFormView::PreTranslateMessage(msg);
}

// ---- Virtual operations ----
void CRadioView::ShowFrequency(DWORD) {}
void CRadioView::AppendDecoderText(const scan_dtmf_record* record) {
    if (!record) m_dtmfText.clear();
}
void CRadioView::LogHit(scan_history_record*, Chan*, User*) {}
void CRadioView::UpdateStatusToggle(CAudioLog*) {}
void CRadioView::UpdateStatusDisplay(scan_engine*, device*, Chan*, User*) {}
void CRadioView::UpdateButtons(scan_vfo_record*, const char*) {}
void CRadioView::OnRecorderIndicator(CAudioLog*, int, int) {}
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
void CRadioView::SetCaptionText(const char*, const device*, DWORD) {}
void CRadioView::ToggleRefreshFlag() {}
void CRadioView::LogStatusToRecorder(dal*, BYTE, BYTE, scan_engine*, device*) {}
void CRadioView::FormatFrequency(DWORD) {}
void CRadioView::ShowBandwidth(const scan_vfo_record*) {}
void CRadioView::ShowTuningStep(DWORD) {}
DWORD CRadioView::ReadTuningStepEntry(DWORD defaultHz) {
    return defaultHz;
}
void CRadioView::UpdateTuningKnobRange(DWORD) {}
void CRadioView::SetKnobFromFrequency(DWORD) {}
void CRadioView::StartResumeTimer() {}
void CRadioView::NotifyFrameActivity(CRadioFrame*) {}
void CRadioView::StepBand(int) {}
void CRadioView::RefreshFromRigStatus() {}
void CRadioView::UnusedSlot() {}
void CRadioView::UpdateAudioState() {}
void CRadioView::OnRecorderSegment(CAudioLog*, const char*, const wlseg*) {}
void CRadioView::RefreshAudioState(CAudioLog*) {
    UpdateAudioState();
}
void CRadioView::ShowTimeStamp(CAudioLog*, DWORD, int) {}
void CRadioView::ShowChannelInfo(CAudioLog*, const dal*, const char*) {}
void CRadioView::ShowAnnotation(CAudioLog*, const wlseg*) {}
void CRadioView::SetSignalBar(CAudioLog*, double, double) {}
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
void CRadioView::OnTimer(UINT_PTR) {}
void CRadioView::OnEnterFrequencyMHz() {}
void CRadioView::OnEnterFrequencyKHz() {}
void CRadioView::OnSetFocus(CWnd*) {}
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
void CRadioView::OnMarkRecording() {}
void CRadioView::OnArrowKeySteps() {}
void CRadioView::OnVfoButton(int) {}
void CRadioView::OnBandStepSnap() {}
void CRadioView::OnTuningStepSnap() {}
void CRadioView::OnVfoFlagButton() {}
void CRadioView::OnFrequencyFollowing() {}
void CRadioView::OnLogNow() {}
void CRadioView::OnControl20() {}
void CRadioView::OnControl21() {}
void CRadioView::OnKeypadButton(UINT) {}
LRESULT CRadioView::OnEngineDtmf(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnEngineTrunkData(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnScanModeChanged(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnEngineHistory(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnScanStep(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnRecoveryStart(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnRecoveryDone(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnQuickTuneStep(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnHitListChanged(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnRigStatusRefresh(WPARAM, LPARAM) {
    RefreshFromRigStatus();
    return 0;
}

// ---- Control events ----
void CRadioView::OnTuningKnobChanged() {}
void CRadioView::OnTuningKnobReleased(short, short, long, long) {}
void CRadioView::OnTuningKnobPressed(short, short, long, long) {}
void CRadioView::OnPhonePadClick(long, short) {}
void CRadioView::OnStepUpPressed(short, short, long, long) {}
void CRadioView::OnStepUpReleased(short, short, long, long) {}
void CRadioView::OnStepDownPressed(short, short, long, long) {}
void CRadioView::OnStepDownReleased(short, short, long, long) {}
void CRadioView::OnStepDownMouseMove(short, long, long) {}
void CRadioView::OnStepUpMouseMove(short, long, long) {}
void CRadioView::OnVfoButtonMouse(int, short, short, long, long) {}
void CRadioView::OnPlaybackSwitch() {}
void CRadioView::OnCaptionEditDone() {}
void CRadioView::OnCaptionEditClick(short, short, long, long) {}
void CRadioView::OnCaptionEditKey(short&, short) {}
void CRadioView::OnLevelKnobChanged() {}
void CRadioView::OnLevelKnobReleased() {}
void CRadioView::OnLevelKnobPressed() {}
void CRadioView::OnRecoveryIndicatorClick() {}
void CRadioView::OnTuningKnobKeyDown(short&, short) {}
