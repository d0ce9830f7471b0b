// CRadioView: the operations and handlers whose bodies belong to the view's tuning, entry,
// status, audio, logging, manual-mode and receiver-control units. Until those units arrive the
// bodies here keep the base contract that callers rely on and do nothing else.
#include "radio/radioview.h"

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
void CRadioView::SetCaptionText(const char*, const device*, DWORD) {}
void CRadioView::ToggleRefreshFlag() {}
void CRadioView::LogStatusToRecorder(dal*, BYTE, BYTE, scan_engine*, device*) {}
void CRadioView::ShowBandwidth(const scan_vfo_record*) {}
void CRadioView::NotifyFrameActivity(CRadioFrame*) {}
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

// ---- Message handlers ----
void CRadioView::OnTimer(UINT_PTR) {}
void CRadioView::OnSetFocus(CWnd*) {}
void CRadioView::OnMarkRecording() {}
void CRadioView::OnVfoButton(int) {}
void CRadioView::OnVfoFlagButton() {}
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
LRESULT CRadioView::OnHitListChanged(WPARAM, LPARAM) {
    return 0;
}
LRESULT CRadioView::OnRigStatusRefresh(WPARAM, LPARAM) {
    RefreshFromRigStatus();
    return 0;
}

// ---- Control events ----
void CRadioView::OnPhonePadClick(long, short) {}
void CRadioView::OnVfoButtonMouse(int, short, short, long, long) {}
void CRadioView::OnPlaybackSwitch() {}
void CRadioView::OnCaptionEditDone() {}
void CRadioView::OnCaptionEditClick(short, short, long, long) {}
void CRadioView::OnCaptionEditKey(short&, short) {}
void CRadioView::OnLevelKnobChanged() {}
void CRadioView::OnLevelKnobReleased() {}
void CRadioView::OnLevelKnobPressed() {}
void CRadioView::OnRecoveryIndicatorClick() {}
