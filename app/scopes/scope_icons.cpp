#include "scopes/scope_icons.h"

#include "mfc/resources.h"
#include "mfc/wnd.h"
#include "shell/glyphs.h"

#include <QPainter>
#include <QPolygonF>

namespace {

constexpr int kIconSize = 32;

// A transparent icon with a painter on a 16-pixel grid.
struct Canvas {
    QImage image{kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied};
    QPainter p;
    Canvas() {
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kIconSize / 16.0, kIconSize / 16.0);
    }
    QImage Done() {
        p.end();
        return image;
    }
};

// An eraser lying aslant on the line it wipes.
QImage EraseIcon() {
    Canvas c;
    c.p.setPen(QPen(QColor(110, 110, 120), 1));
    c.p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
    c.p.translate(8.5, 7.5);
    c.p.rotate(-35);
    c.p.setPen(QPen(QColor(90, 40, 50), 0.8));
    c.p.setBrush(QColor(215, 70, 90));
    c.p.drawRoundedRect(QRectF(-6.5, -3, 6, 6), 1, 1);
    c.p.setBrush(QColor(235, 235, 240));
    c.p.drawRoundedRect(QRectF(-0.5, -3, 7, 6), 1, 1);
    return c.Done();
}

// Signal bars with a bracketed band among them.
QImage SelectBandIcon() {
    Canvas c;
    const qreal heights[] = {4, 7, 11, 9, 6, 3};
    c.p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const bool inside = i >= 1 && i <= 4;
        c.p.setBrush(inside ? QColor(50, 160, 70) : QColor(150, 160, 150));
        c.p.drawRect(QRectF(1.5 + i * 2.3, 14 - heights[i], 1.6, heights[i]));
    }
    c.p.setPen(QPen(QColor(40, 90, 190), 1.3));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPolyline(
        QPolygonF({QPointF(4.8, 1.5), QPointF(3.4, 1.5), QPointF(3.4, 14.5), QPointF(4.8, 14.5)}));
    c.p.drawPolyline(
        QPolygonF({QPointF(11.5, 1.5), QPointF(12.9, 1.5), QPointF(12.9, 14.5), QPointF(11.5, 14.5)}));
    return c.Done();
}

} // namespace

void AddScopeIcons(CResourceModule& module) {
    const struct {
        UINT id;
        QImage image;
    } icons[] = {
        {IDI_SCOPE_ERASE, EraseIcon()},
        {IDI_SCOPE_SELECT_BAND, SelectBandIcon()},
        // As the radio window's bar draws these two commands.
        {IDI_SCOPE_ZOOM_NORMAL, GlyphImage(Glyph::Target, QColor(120, 80, 170), kIconSize, kIconSize)},
        {IDI_SCOPE_LOG_SETTINGS, GlyphImage(Glyph::Document, QColor(70, 90, 110), kIconSize, kIconSize)},
    };
    for (const auto& icon : icons)
        if (!AfxLoadIcon(icon.id)) module.AddIcon(icon.id, icon.image);
}

void SetButtonIcons(CWnd& form, const ButtonIcon* icons, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (CWnd* button = form.GetDlgItem(int(icons[i].button)))
            if (HICON image = AfxLoadIcon(icons[i].icon))
                button->SendMessage(BM_SETIMAGE, IMAGE_ICON, LPARAM(image));
}
