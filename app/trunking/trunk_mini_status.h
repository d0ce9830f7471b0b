// The radio frame's mini status window repeats a trunk-tracker view's display: both trunk views
// copy their four text lines and their trunk lamps into it the same way.
#pragma once

#include <array>

class CRadioFrame;
class CiLabelX;
class CiLedRectangleX;

// The four text lines of the frame's mini status window, where each exists, take the captions of
// `lines` (the view's three display lines and its status line).
void MirrorMiniStatusLines(CRadioFrame* frame, const std::array<const CiLabelX*, 4>& lines);
// The mini status window's searching, ID hold and scanning lamps take the states of the view's
// `searching`, `idHold` and `scanning` lamps; a null lamp, or one either window lacks, is not
// copied.
void MirrorMiniStatusLamps(CRadioFrame* frame, const CiLedRectangleX* searching,
                           const CiLedRectangleX* idHold, const CiLedRectangleX* scanning);
// The mini status window's SCAN lamp reads the view's PAUSE lamp: lit while the view shows its
// scanner scanning, out while it shows it held (by the window's pause or a memory transfer).
void MirrorMiniStatusScanning(CRadioFrame* frame, const CiLedRectangleX& paused);
