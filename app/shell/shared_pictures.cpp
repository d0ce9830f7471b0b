/*
 * Draws each shared icon in memory with QPainter and files it in a resource module under its icon
 * number. AddSharedPictures drives the work: it calls one drawing function for each picture, and
 * takes the document and scan list icons from GlyphImage. The play, pause, stop and erase pictures
 * go through Canvas, which lets them use 16-unit coordinates at whatever size is asked for; the
 * reset and direction pictures are laid out in real pixels for kSize alone.
 */
#include "mfc/precompiled.h"

#include "shell/shared_pictures.h"

#include "mfc/resources.h"
#include "shell/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int kSize = 32;

// A transparent picture with a painter on a 16-pixel grid.
struct Canvas {
    // The image is declared before the painter so that it is destroyed after it; a painter must
    // not outlive the device it paints on.
    QImage image;
    QPainter p;
    explicit Canvas(int size = kSize) : image(size, size, QImage::Format_ARGB32_Premultiplied) {
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // At size 32 the factor is 2, so a point at (4, 2) lands on pixel (8, 4). Pen widths scale
        // too.
        p.scale(size / 16.0, size / 16.0);
    }
    QImage Done() {
        // Painting has to end before the image is handed out. The canvas can't be drawn on after
        // this.
        p.end();
        return image;
    }
};

// An eraser lying aslant on the line it wipes.
QImage ErasePicture() {
    Canvas c;
    c.p.setPen(QPen(QColor(110, 110, 120), 1));
    c.p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
    // The line is drawn before the turn so that it stays level; what follows is placed around the
    // new origin.
    c.p.translate(8.5, 7.5);
    c.p.rotate(-35);
    c.p.setPen(QPen(QColor(90, 40, 50), 0.8));
    c.p.setBrush(QColor(215, 70, 90));
    c.p.drawRoundedRect(QRectF(-6.5, -3, 6, 6), 1, 1);
    c.p.setBrush(QColor(235, 235, 240));
    c.p.drawRoundedRect(QRectF(-0.5, -3, 7, 6), 1, 1);
    return c.Done();
}

// An arrow running round to its start: things begin again as they were.
QImage ResetPicture() {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(190, 40, 40);
    p.setPen(QPen(red, 3.5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 100 to 390 degrees, leaving a 70-degree gap right of the top; the arrowhead covers its
    // start.
    p.drawArc(QRectF(6, 6, 20, 20), 100 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawPolygon(QPolygonF({QPointF(11, 1), QPointF(19, 7), QPointF(11, 12)}));
    return image;
}

// A radio and a PC with an arrow from one to the other.
QImage DirectionPicture(bool toPc) {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(90, 90, 90));
    painter.drawRect(2, 10, 9, 18); // the radio
    painter.drawLine(6, 10, 6, 2);  // its antenna
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(20, 10, 10, 9); // the PC's screen
    painter.drawRect(18, 22, 13, 5);
    QPainterPath arrow;
    const qreal from = toPc ? 12 : 19, to = toPc ? 19 : 12, dir = toPc ? 1 : -1;
    // The shaft stops 3 pixels before the tip so that its blunt end stays inside the head. Towards
    // the PC it runs from 12 to 16, with the head from 15 to 19.
    arrow.moveTo(from, 16);
    arrow.lineTo(to - 3 * dir, 16);
    painter.setPen(QPen(QColor(0, 120, 0), 2));
    painter.drawPath(arrow);
    painter.setBrush(QColor(0, 120, 0));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({QPointF(to, 16), QPointF(to - 4 * dir, 12), QPointF(to - 4 * dir, 20)}));
    return image;
}

QImage ScanListPicture(UINT id) {
    // The Super Tactical View's pane shows a target.
    if (id == IDI_SUPER_TACTICAL) return GlyphImage(Glyph::Target, QColor(60, 170, 80), kSize, kSize);
    const Glyph glyphs[] = {Glyph::Radio, Glyph::Satellite, Glyph::Globe, Glyph::Target, Glyph::Speaker};
    const QColor colours[] = {QColor(30, 90, 200), QColor(0, 140, 70), QColor(200, 60, 40),
                              QColor(150, 60, 170)};
    // The remainder picks the glyph and the quotient the colour, so 20 numbers get distinct
    // pictures: n = 7 gives the globe in the second colour. An n of 20 or more would read past the
    // colours.
    const UINT n = id - IDI_SCAN_LIST_FIRST;
    return GlyphImage(glyphs[n % 5], colours[n / 5], kSize, kSize);
}

} // namespace

QImage PlayPicture(int size) {
    Canvas c(size);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(30, 150, 60));
    c.p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
    return c.Done();
}

QImage PausePicture(int size) {
    Canvas c(size);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(40, 70, 140));
    c.p.drawRect(QRectF(4, 3, 3, 10));
    c.p.drawRect(QRectF(9, 3, 3, 10));
    return c.Done();
}

QImage StopPicture(int size) {
    Canvas c(size);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(200, 40, 40));
    c.p.drawRect(QRectF(3, 3, 10, 10));
    return c.Done();
}

void AddSharedPictures(CResourceModule& module) {
    const QColor steel(70, 90, 110);
    module.AddIcon(IDI_RESUME, PlayPicture(kSize));
    module.AddIcon(IDI_PAUSE, PausePicture(kSize));
    module.AddIcon(IDI_STOP, StopPicture(kSize));
    module.AddIcon(IDI_ERASE, ErasePicture());
    module.AddIcon(IDI_RESET, ResetPicture());
    module.AddIcon(IDI_LOG_SETTINGS, GlyphImage(Glyph::Document, steel, kSize, kSize));
    module.AddIcon(IDI_LOG_SETTINGS_PANEL, GlyphImage(Glyph::Document, steel, kSize, kSize));
    module.AddIcon(IDI_RADIO_TO_PC, DirectionPicture(true));
    module.AddIcon(IDI_PC_TO_RADIO, DirectionPicture(false));
    // The last number is included. A longer range needs more colours in ScanListPicture.
    for (UINT id = IDI_SCAN_LIST_FIRST; id <= IDI_SCAN_LIST_LAST; ++id)
        module.AddIcon(id, ScanListPicture(id));
}
