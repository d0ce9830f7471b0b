// The toolkit's look: a paint theme number (its styles all draw with the platform's own look;
// the number is kept for the program to read back) and the global font of the command bars,
// panes, tabs and status bar.
#pragma once

#include "mfc/win_defs.h"

#include <cstdint>

class CFont;

class CXTPPaintManager {
public:
    static void SetTheme(int theme);
    // 0 until a theme is set.
    static int GetTheme();
    // Whether a theme has been set (the paint manager exists).
    static BOOL IsCreated();
};

class CToolkitAuxData {
public:
    // The font of every command bar, pane caption, tab strip and status bar, existing and new;
    // `verticalFont` (for vertical bars) is accepted and the same font is used.
    void SetGlobalFont(const CFont* font, const CFont* verticalFont = nullptr);
};

CToolkitAuxData& XTPAuxData();

// The toolkit's version a.b.c.d, 16 bits each from the top, as the program's start-up
// compares it.
uint64_t ToolkitVersion();
