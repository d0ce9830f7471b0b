/*
 * Paints the icons of the recorder buttons at start-up of a resource module and registers each
 * under its icon id. AddRecorderIcons drives it: TransportIcon draws the arrow symbols, while the
 * larger pictures are shared glyphs, some of them passed through Crossed or Recording for a mark
 * on top. The helpers return finished images and share no drawing state, so one icon can change
 * without affecting another.
 */
#include "mfc/precompiled.h"

#include "audio/recorder_icons.h"

#include "mfc/resources.h"
#include "shell/glyphs.h"
#include "shell/shared_pictures.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Names the shapes apart from icon ids, since four of them are registered twice, at 16 and at 32
// pixels.
enum class Transport { Rewind, Back, Forward, End, ToMain };

// Play (26007) and stop (26006) are the radio windows' own icons; these match them and the
// program's play, pause and stop.
QImage TransportIcon(Transport kind, int size = 16) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the symbol is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0); // drawn on a 16-pixel grid
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 140));
    // A triangle pointing left, with its tip at x and its base at x + 6, centred on row 8. At size
    // 32 the scale is 2, so left(4) covers pixels 8 to 20 across.
    auto left = [&](qreal x) {
        p.drawPolygon(QPolygonF({QPointF(x, 8), QPointF(x + 6, 3), QPointF(x + 6, 13)}));
    };
    // The mirror image: base at x, tip at x + 6.
    auto right = [&](qreal x) {
        p.drawPolygon(QPolygonF({QPointF(x, 3), QPointF(x + 6, 8), QPointF(x, 13)}));
    };
    switch (kind) {
    case Transport::Rewind:
        // The bar ends at 4, where the first tip begins. The second tip at 9 reaches one unit into
        // the first triangle, which ends at 10, so the arrows join.
        p.drawRect(QRectF(2, 3, 2, 10));
        left(4);
        left(9);
        break;
    case Transport::Back:
        left(2);
        left(8);
        break;
    case Transport::Forward:
        right(2);
        right(8);
        break;
    case Transport::End:
        right(1);
        right(6);
        p.drawRect(QRectF(12, 3, 2, 10));
        break;
    case Transport::ToMain:
        // The brush changes before both shapes, so the shaft and the arrow head come out in one
        // green. They overlap between 8 and 9 and leave no gap.
        p.setBrush(QColor(60, 140, 70));
        p.drawRect(QRectF(2, 5, 7, 6));
        right(8);
        break;
    }
    return image;
}

// A glyph with a red diagonal across it: muted.
QImage Crossed(QImage image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes follow the image: at 32 pixels the line is 3.2 wide and rises from (6.4, 25.6) to
    // (25.6, 6.4).
    p.setPen(QPen(QColor(200, 30, 30), image.width() / 10.0));
    p.drawLine(QPointF(image.width() * 0.2, image.height() * 0.8),
               QPointF(image.width() * 0.8, image.height() * 0.2));
    return image;
}

// A glyph with a red dot in its corner: recording.
QImage Recording(QImage image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    // At 32 pixels the dot is about 10.9 across and sits in the top right corner, ending near
    // 30.7.
    p.drawEllipse(
        QRectF(image.width() * 0.62, image.height() * 0.02, image.width() * 0.34, image.height() * 0.34));
    return image;
}

} // namespace

void AddRecorderIcons(CResourceModule& module) {
    const std::pair<unsigned, Transport> transport[] = {{26018, Transport::Rewind},
                                                        {26003, Transport::Back},
                                                        {26001, Transport::Forward},
                                                        {26002, Transport::End},
                                                        {26008, Transport::ToMain}};
    for (const auto& [id, kind] : transport)
        module.AddIcon(id, TransportIcon(kind));
    module.AddIcon(26005, PausePicture(16));
    // The audio player's own transport icons, at 32 pixels; its play, pause and stop are the
    // program's shared pictures.
    const std::pair<unsigned, Transport> player[] = {{28517, Transport::Rewind},
                                                     {28519, Transport::Back},
                                                     {28516, Transport::Forward},
                                                     {28518, Transport::End}};
    for (const auto& [id, kind] : player)
        module.AddIcon(id, TransportIcon(kind, 32));
    const QColor steel(70, 90, 110), sand(210, 170, 60);
    module.AddIcon(26009, GlyphImage(Glyph::Folder, sand, 32, 32));
    // The mark is added to the finished glyph, so it lies on top.
    module.AddIcon(26010, Recording(GlyphImage(Glyph::Document, QColor(40, 110, 200), 32, 32)));
    module.AddIcon(26015, Crossed(GlyphImage(Glyph::Speaker, steel, 32, 32)));
    module.AddIcon(28504, GlyphImage(Glyph::Speaker, steel, 32, 32));
    // These are icon ids, not button ids, and the two can differ: kRecorderButtonIcons gives
    // button 26046 this icon.
    module.AddIcon(28145, GlyphImage(Glyph::Recorder, steel, 32, 32));
    module.AddIcon(27017, GlyphImage(Glyph::Speaker, QColor(20, 140, 150), 32, 32));
    module.AddIcon(28343, Recording(GlyphImage(Glyph::Bars, QColor(20, 140, 150), 32, 32)));
    module.AddIcon(26049, Crossed(GlyphImage(Glyph::Radio, steel, 32, 32)));
    module.AddIcon(27362, GlyphImage(Glyph::Folder, QColor(60, 150, 80), 32, 32));
    module.AddIcon(28730, GlyphImage(Glyph::Spectrum, steel, 32, 32));
}
