// The colour table entry `index` (Color12 display text, Color13 display background, ...), or
// its default before the table is loaded.
#pragma once

#include "dravik/ui/scan_colors.h"

inline COLORREF RadioTableColor(int index) {
    const CScanColors* colors = CScanColors::Get();
    return colors ? colors->GetColor(index) : DefaultScanColor(index);
}
