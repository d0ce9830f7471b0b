/*
 * Copies captions and lamp states from a trunk view's controls into the frame's mini status bar.
 * The three mirror functions start by asking OpenMiniStatusBar for the bar, and a null answer ends
 * the call with nothing written. Nothing is kept between calls, so the bar holds what the last
 * call wrote.
 */
#include "mfc/precompiled.h"

#include "trunking/trunk_mini_status.h"

#include "radio/RadioFrame.h"
#include "radio/mini_status.h"

namespace {

// The frame's open mini status bar; null once the frame closes or while the window is shut.
CMiniStatusBar* OpenMiniStatusBar(CRadioFrame* frame) {
    if (!frame || frame->m_closing) return nullptr;
    CMiniStatusPane* mini = frame->MiniStatusRole();
    return mini ? &mini->Bar() : nullptr;
}

} // namespace

void MirrorMiniStatusLines(CRadioFrame* frame, const std::array<const CiLabelX*, 4>& lines) {
    CMiniStatusBar* bar = OpenMiniStatusBar(frame);
    if (!bar) return;
    static_assert(std::tuple_size_v<decltype(bar->m_labels)> == 4);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        CiLabelX& theirs = bar->m_labels[i];
        // Both ends are checked for a window, but with different results: a bar label without one
        // is skipped, while a missing view label blanks the bar's line, so no old text stays
        // there.
        if (!theirs.m_hWnd) continue;
        const CiLabelX* ours = lines[i];
        theirs.SetCaption(ours && ours->m_hWnd ? ours->GetCaption().c_str() : "");
    }
}

void MirrorMiniStatusLamps(CRadioFrame* frame, const CiLedRectangleX* searching,
                           const CiLedRectangleX* idHold, const CiLedRectangleX* scanning) {
    CMiniStatusBar* bar = OpenMiniStatusBar(frame);
    if (!bar) return;
    const std::pair<CiLedRectangleX*, const CiLedRectangleX*> mirrored[] = {
        {&bar->m_searching, searching}, {&bar->m_idHold, idHold}, {&bar->m_scanning, scanning}};
    for (const auto& [theirs, ours] : mirrored)
        if (ours && theirs->m_hWnd && ours->m_hWnd) theirs->SetActive(ours->GetActive());
}

void MirrorMiniStatusScanning(CRadioFrame* frame, const CiLedRectangleX& paused) {
    CMiniStatusBar* bar = OpenMiniStatusBar(frame);
    if (!bar || !bar->m_scanning.m_hWnd || !paused.m_hWnd) return;
    bar->m_scanning.SetActive(!paused.GetActive());
}
