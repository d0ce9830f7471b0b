// Where a window about another of the program's windows opens: a radio window's reconnecting
// wait, a box about its failure. It sits over the window it is about, so that the operator sees
// which one it concerns, and clear of the others placed the same way that are still up, so that
// those of windows lost at once are all seen rather than stacked one on the other.
#pragma once

class QWidget;

// Moves the top-level `window`, about to show, centred over `over` (where it stands when `over`
// is not shown; over the main window when `over` is minimised), then below, or beside at the screen's foot,
// any window placed here that is still up and that it would cover, and inside the screen.
void AfxPlaceOverWindow(QWidget* window, const QWidget* over);
