// The shapes the program's buttons and icons show, drawn in code (no fonts: they may be drawn
// before the GUI application exists), and the tool bars made of them.
#pragma once

#include "mfc/resources.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <vector>

class QPainter;

// What a button or icon shows.
enum class Glyph {
    Document,
    Folder,
    Radio,
    Spectrum,
    Scope,
    Bars,
    Recorder,
    Globe,
    Cascade,
    TileAcross,
    TileDown,
    Tabs,
    Help,
    Calibrate,
    Speaker,
    Target,
    Satellite,
    Wand,
    Play,
    Pause
};

void DrawGlyph(QPainter& p, Glyph glyph, const QColor& colour, const QRectF& box);
QImage GlyphImage(Glyph glyph, const QColor& colour, int width, int height);

// One tool bar button: its command and picture; command 0 is a separator.
struct GlyphButton {
    UINT id;
    Glyph glyph;
    QColor colour;
};

inline constexpr int kToolBarButtonWidth = 16;
inline constexpr int kToolBarButtonHeight = 15;

// Adds tool bar `id` with those buttons, left to right, and its strip of images (bitmap `id`).
void AddGlyphToolBar(CResourceModule& m, UINT id, const std::vector<GlyphButton>& buttons);
