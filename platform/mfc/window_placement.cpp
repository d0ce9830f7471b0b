#include "mfc/precompiled.h"

#include "mfc/window_placement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kPlacedWindowGap = 8;

// The windows placed so far; those gone or hidden no longer count.
std::vector<QPointer<QWidget>>& PlacedWindows() {
    static auto* placed = new std::vector<QPointer<QWidget>>; // never destroyed: usable during exit
    return *placed;
}

// The point the window about `over` is centred on. A minimised window shows no more than its
// icon (at the foot of the main window or the screen), so what is about it goes over the main
// window instead.
QPoint CentreOver(const QWidget* over) {
    for (const QWidget* widget = over; widget; widget = widget->parentWidget()) {
        if (!widget->isMinimized()) continue;
        const QWidget* top = over->window();
        if (top->isMinimized()) return top->normalGeometry().center();
        return top->mapToGlobal(top->rect().center());
    }
    return over->mapToGlobal(over->rect().center());
}

} // namespace

void AfxPlaceOverWindow(QWidget* window, const QWidget* over) {
    if (!window) return;
    std::vector<QPointer<QWidget>>& placed = PlacedWindows();
    placed.erase(std::remove_if(placed.begin(), placed.end(),
                                [window](const QPointer<QWidget>& other) {
                                    return other.isNull() || other == window || !other->isVisible();
                                }),
                 placed.end());
    QRect place(window->pos(), window->frameGeometry().size().expandedTo(window->size()));
    if (over && over->isVisible()) place.moveCenter(CentreOver(over));
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    for (bool moved = true; moved;) {
        moved = false;
        for (const QPointer<QWidget>& other : placed) {
            const QRect taken = other->frameGeometry();
            if (!taken.intersects(place)) continue;
            place.moveTop(taken.bottom() + kPlacedWindowGap);
            if (!area.isEmpty() && place.bottom() > area.bottom())
                place.moveTopLeft(QPoint(taken.right() + kPlacedWindowGap, taken.top()));
            moved = true;
        }
    }
    if (!area.isEmpty()) {
        place.moveRight(std::min(place.right(), area.right()));
        place.moveBottom(std::min(place.bottom(), area.bottom()));
        place.moveLeft(std::max(place.left(), area.left()));
        place.moveTop(std::max(place.top(), area.top()));
    }
    window->move(place.topLeft());
    placed.emplace_back(window);
}
