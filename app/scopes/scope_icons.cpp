/*
 * Paints the band-selection picture in memory and puts icons on form buttons. AddScopeIcons stores
 * the picture in a resource module under its id; SetButtonIcons loads pictures by id and sends
 * them to the buttons.
 */
#include "mfc/precompiled.h"

#include "scopes/scope_icons.h"

#include "mfc/resources.h"
#include "mfc/wnd.h"

#include <QPainter>
#include <QPolygonF>

namespace {

constexpr int kIconSize = 32;

// A transparent icon with a painter on a 16-pixel grid.
struct Canvas {
    // Declared before p: members are destroyed in reverse order, so the painter goes while its
    // image still exists.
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

// Signal bars with a bracketed band among them.
QImage SelectBandIcon() {
    Canvas c;
    const qreal heights[] = {4, 7, 11, 9, 6, 3};
    c.p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // Bars 1 to 4 span x 3.8 to 12.3, inside the brackets drawn at 3.4 and 12.9; a new spacing
        // must move the brackets too.
        const bool inside = i >= 1 && i <= 4;
        c.p.setBrush(inside ? QColor(50, 160, 70) : QColor(150, 160, 150));
        // y grows downward, so each bar starts at 14 minus its height and all stand on 14.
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
    module.AddIcon(IDI_SCOPE_SELECT_BAND, SelectBandIcon());
}

void SetButtonIcons(CWnd& form, const ButtonIcon* icons, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (CWnd* button = form.GetDlgItem(int(icons[i].button)))
            if (HICON image = AfxLoadIcon(icons[i].icon))
                button->SendMessage(BM_SETIMAGE, IMAGE_ICON, LPARAM(image));
}
