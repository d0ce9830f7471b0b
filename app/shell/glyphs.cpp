/*
 * Draws small pictures from vector shapes and builds tool bars from them. DrawGlyph places its
 * points as fractions of the box it is given, so one description serves different sizes.
 * GlyphImage draws a single picture on a clear image, while AddGlyphToolBar draws a row of them
 * into one strip and registers the strip and the button list under the same id. Images are matched
 * to commands by order alone, so the two passes over the buttons must skip the same entries.
 */
#include "mfc/precompiled.h"

#include "shell/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// The painter's pen, brush and antialiasing are left changed, so a caller that goes on drawing
// must set its own. Each glyph starts with a darker outline and a fill in the given colour,
// whatever the one before it left behind.
void DrawGlyph(QPainter& p, Glyph glyph, const QColor& colour, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width(), h = box.height(), x = box.x(), y = box.y();
    // The outline grows with the box but never gets thinner than 1: a width of 14 gives 1, a width
    // of 28 gives 2.
    QPen pen(colour.darker(160), std::max<qreal>(1.0, w / 14));
    p.setPen(pen);
    p.setBrush(colour);
    switch (glyph) {
    case Glyph::Document: {
        QPainterPath page;
        page.moveTo(x + w * 0.2, y + h * 0.08);
        // The top edge stops at 0.62 and slants down to 0.82, which cuts off the page's corner.
        page.lineTo(x + w * 0.62, y + h * 0.08);
        page.lineTo(x + w * 0.82, y + h * 0.3);
        page.lineTo(x + w * 0.82, y + h * 0.92);
        page.lineTo(x + w * 0.2, y + h * 0.92);
        page.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setPen(QPen(colour, std::max<qreal>(1.0, w / 16)));
        // The lines lie at 0.42, 0.58 and 0.74 of the height, inside the page's 0.08 to 0.92.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(x + w * 0.32, y + h * (0.42 + 0.16 * i)),
                       QPointF(x + w * 0.7, y + h * (0.42 + 0.16 * i)));
        break;
    }
    case Glyph::Folder:
        p.drawRoundedRect(QRectF(x + w * 0.08, y + h * 0.28, w * 0.84, h * 0.6), 1.5, 1.5);
        // The tab reaches down to 0.32 and the body begins at 0.28, so they overlap and no gap
        // shows at any size.
        p.drawRect(QRectF(x + w * 0.08, y + h * 0.18, w * 0.36, h * 0.14));
        break;
    case Glyph::Radio:
        p.drawRoundedRect(QRectF(x + w * 0.06, y + h * 0.3, w * 0.88, h * 0.58), 2, 2);
        p.drawLine(QPointF(x + w * 0.3, y + h * 0.3), QPointF(x + w * 0.7, y + h * 0.05));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x + w * 0.58, y + h * 0.42, w * 0.28, h * 0.34));
        p.drawRect(QRectF(x + w * 0.16, y + h * 0.44, w * 0.32, h * 0.14));
        break;
    case Glyph::Spectrum: {
        p.setBrush(Qt::black);
        p.drawRect(QRectF(x + w * 0.06, y + h * 0.1, w * 0.88, h * 0.8));
        QPainterPath trace;
        trace.moveTo(x + w * 0.1, y + h * 0.8);
        // Heights are measured from the top, so the smallest number is the highest peak. The eight
        // points run from 0.14 to 0.84 of the width, inside the black panel that ends at 0.94.
        const qreal peaks[] = {0.75, 0.7, 0.3, 0.72, 0.6, 0.2, 0.7, 0.78};
        for (int i = 0; i < 8; ++i)
            trace.lineTo(x + w * (0.14 + 0.1 * i), y + h * peaks[i]);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour.lighter(150), std::max<qreal>(1.0, w / 14)));
        p.drawPath(trace);
        break;
    }
    case Glyph::Scope:
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.84));
        p.setPen(QPen(colour.lighter(150), std::max<qreal>(1.0, w / 14)));
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.5), QPointF(x + w * 0.82, y + h * 0.3));
        p.drawLine(QPointF(x + w * 0.2, y + h * 0.5), QPointF(x + w * 0.8, y + h * 0.5));
        break;
    case Glyph::Play: {
        const QPointF triangle[] = {QPointF(x + w * 0.22, y + h * 0.12), QPointF(x + w * 0.86, y + h * 0.5),
                                    QPointF(x + w * 0.22, y + h * 0.88)};
        p.drawPolygon(triangle, 3);
        break;
    }
    case Glyph::Pause:
        p.drawRect(QRectF(x + w * 0.2, y + h * 0.14, w * 0.22, h * 0.72));
        p.drawRect(QRectF(x + w * 0.58, y + h * 0.14, w * 0.22, h * 0.72));
        break;
    case Glyph::Bars:
        for (int i = 0; i < 4; ++i) {
            // The tops climb from 0.7 to 0.16, and each bar's height is what remains down to 0.9,
            // so all four stand on one base line.
            const qreal top = y + h * (0.7 - 0.18 * i);
            p.drawRect(QRectF(x + w * (0.1 + 0.21 * i), top, w * 0.16, y + h * 0.9 - top));
        }
        break;
    case Glyph::Recorder:
        p.drawRoundedRect(QRectF(x + w * 0.06, y + h * 0.2, w * 0.88, h * 0.6), 2, 2);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x + w * 0.16, y + h * 0.32, w * 0.26, h * 0.34));
        p.drawEllipse(QRectF(x + w * 0.58, y + h * 0.32, w * 0.26, h * 0.34));
        break;
    case Glyph::Globe:
        p.drawEllipse(QRectF(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.84));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(x + w * 0.32, y + h * 0.08, w * 0.36, h * 0.84));
        p.drawLine(QPointF(x + w * 0.08, y + h * 0.5), QPointF(x + w * 0.92, y + h * 0.5));
        break;
    case Glyph::Cascade:
        // Drawn from back to front, each 0.14 further right and down. The last one, alone in
        // colour, covers part of the others, and its far edge is at 0.06 + 0.28 + 0.58 = 0.92.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == 2 ? colour : QColor(Qt::white));
            p.drawRect(QRectF(x + w * (0.06 + 0.14 * i), y + h * (0.06 + 0.14 * i), w * 0.58, h * 0.58));
        }
        break;
    case Glyph::TileAcross:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + w * 0.08, y + h * 0.1, w * 0.84, h * 0.36));
        p.setBrush(colour);
        p.drawRect(QRectF(x + w * 0.08, y + h * 0.54, w * 0.84, h * 0.36));
        break;
    case Glyph::TileDown:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + w * 0.08, y + h * 0.1, w * 0.38, h * 0.8));
        p.setBrush(colour);
        p.drawRect(QRectF(x + w * 0.54, y + h * 0.1, w * 0.38, h * 0.8));
        break;
    case Glyph::Tabs:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + w * 0.08, y + h * 0.34, w * 0.84, h * 0.56));
        p.setBrush(colour);
        p.drawRect(QRectF(x + w * 0.08, y + h * 0.14, w * 0.3, h * 0.2));
        p.drawRect(QRectF(x + w * 0.42, y + h * 0.14, w * 0.3, h * 0.2));
        break;
    case Glyph::Help:
        p.drawEllipse(QRectF(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.84));
        p.setPen(QPen(Qt::white, std::max<qreal>(1.5, w / 9)));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at the left, runs 270 degrees clockwise over the top and ends at the bottom,
        // which makes the hook of a question mark.
        p.drawArc(QRectF(x + w * 0.34, y + h * 0.22, w * 0.32, h * 0.3), 180 * 16, -270 * 16);
        // A point is as big as the pen is wide, so the thick pen set above makes the dot.
        p.drawPoint(QPointF(x + w * 0.5, y + h * 0.74));
        break;
    case Glyph::Calibrate:
        p.setBrush(Qt::white);
        // The pie's box is 1.2 heights tall, which puts its centre at 0.2 + 0.6 = 0.8. Only the
        // upper half is drawn, so the dial stays inside the glyph's box although the pie's box
        // does not. The needle below starts from that centre and must move with it.
        p.drawPie(QRectF(x + w * 0.06, y + h * 0.2, w * 0.88, h * 1.2), 0, 180 * 16);
        p.setPen(QPen(colour, std::max<qreal>(1.0, w / 12)));
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.8), QPointF(x + w * 0.75, y + h * 0.38));
        break;
    case Glyph::Speaker: {
        QPainterPath cone;
        cone.moveTo(x + w * 0.1, y + h * 0.36);
        cone.lineTo(x + w * 0.3, y + h * 0.36);
        cone.lineTo(x + w * 0.56, y + h * 0.12);
        cone.lineTo(x + w * 0.56, y + h * 0.88);
        cone.lineTo(x + w * 0.3, y + h * 0.64);
        cone.lineTo(x + w * 0.1, y + h * 0.64);
        cone.closeSubpath();
        p.drawPath(cone);
        p.setBrush(Qt::NoBrush);
        // From 60 degrees below three o'clock to 60 above it: a sound wave to the right of the
        // cone.
        p.drawArc(QRectF(x + w * 0.5, y + h * 0.26, w * 0.3, h * 0.48), -60 * 16, 120 * 16);
        break;
    }
    case Glyph::Target:
        // The discs go from large to small, because each covers the middle of the one before.
        p.drawEllipse(QRectF(x + w * 0.08, y + h * 0.08, w * 0.84, h * 0.84));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x + w * 0.3, y + h * 0.3, w * 0.4, h * 0.4));
        p.setBrush(colour);
        p.drawEllipse(QRectF(x + w * 0.44, y + h * 0.44, w * 0.12, h * 0.12));
        break;
    case Glyph::Satellite:
        p.drawRect(QRectF(x + w * 0.38, y + h * 0.38, w * 0.24, h * 0.24));
        p.setBrush(colour.lighter(140));
        p.drawRect(QRectF(x + w * 0.04, y + h * 0.42, w * 0.3, h * 0.16));
        p.drawRect(QRectF(x + w * 0.66, y + h * 0.42, w * 0.3, h * 0.16));
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.38), QPointF(x + w * 0.5, y + h * 0.1));
        break;
    case Glyph::Wand:
        p.setPen(QPen(colour.darker(160), std::max<qreal>(1.5, w / 8)));
        p.drawLine(QPointF(x + w * 0.15, y + h * 0.85), QPointF(x + w * 0.65, y + h * 0.35));
        // The spark keeps this fixed gold whatever colour is asked for; its two strokes cross at
        // 0.75, 0.25.
        p.setPen(QPen(QColor(230, 180, 0), std::max<qreal>(1.0, w / 14)));
        p.drawLine(QPointF(x + w * 0.75, y + h * 0.1), QPointF(x + w * 0.75, y + h * 0.4));
        p.drawLine(QPointF(x + w * 0.6, y + h * 0.25), QPointF(x + w * 0.9, y + h * 0.25));
        break;
    }
}

QImage GlyphImage(Glyph glyph, const QColor& colour, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawGlyph(painter, glyph, colour, QRectF(0, 0, width, height));
    return image;
}

void AddGlyphToolBar(CResourceModule& m, UINT id, const std::vector<GlyphButton>& buttons) {
    ToolBarResource bar;
    bar.bitmapId = id;
    bar.buttonWidth = kToolBarButtonWidth;
    bar.buttonHeight = kToolBarButtonHeight;
    int images = 0;
    for (const GlyphButton& button : buttons) {
        bar.buttons.push_back(button.id);
        // An id of 0 is a separator: it takes a place in the button list but has no image. Ids 10,
        // 0, 11 give three buttons and two images.
        if (button.id) ++images;
    }
    // One image per command, in order, along one strip.
    QImage strip(kToolBarButtonWidth * images, kToolBarButtonHeight, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        // The painter has a block of its own so that drawing has ended before the strip is handed
        // to AddBitmap.
        QPainter painter(&strip);
        int index = 0;
        for (const GlyphButton& button : buttons) {
            // index stays put for a separator, so the next command takes the next cell and no
            // empty one is left.
            if (!button.id) continue;
            // Each glyph is set in by one pixel on every side, which keeps neighbours in the strip
            // apart.
            DrawGlyph(painter, button.glyph, button.colour,
                      QRectF(index * kToolBarButtonWidth + 1, 1, kToolBarButtonWidth - 2,
                             kToolBarButtonHeight - 2));
            ++index;
        }
    }
    m.AddBitmap(id, strip);
    m.AddToolBar(id, bar);
}
