// CRadioView: the operations and handlers whose bodies belong to the view's tuning, entry,
// status, audio, logging, manual-mode and receiver-control units. Until those units arrive the
// bodies here keep the base contract that callers rely on and do nothing else.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

// ---- Virtual operations ----
void CRadioView::UpdateModelControls(scan_vfo_record*) {}
void CRadioView::UnusedSlot() {}
void CRadioView::OnRecorderSegment(CAudioLog*, const char*, const wlseg*) {}
void CRadioView::RefreshAudioState(CAudioLog*) {
    UpdateAudioState();
}
void CRadioView::ShowTimeStamp(CAudioLog*, DWORD, int) {}
void CRadioView::ShowAnnotation(CAudioLog*, const wlseg*) {}

// ---- Message handlers ----

// ---- Control events ----
