/*
 * Turns positions in a widget into mouse, key, close and activation events in Qt's window-system
 * queue, so these calls return before the widget has seen any of them. The event goes to the
 * window of the widget's top-level, not to the widget, and Qt later works out which child receives
 * it. Mouse positions therefore go from widget to global to window coordinates, and both of the
 * latter are passed on. Where no window exists, nothing is queued.
 */
#include "testing/ui/queued_input.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

QWindow* WindowOf(QWidget* widget) {
    QWidget* top = widget->window();
    // Asking for the id makes Qt create the native window; for a widget not yet shown,
    // windowHandle() could otherwise be null.
    top->winId();
    return top->windowHandle();
}

} // namespace

void QueueClick(QWidget* widget, const QPoint& point, Qt::MouseButton button) {
    QWindow* window = WindowOf(widget);
    if (!window) return;
    const QPoint global = widget->mapToGlobal(point);
    const QPoint local = window->mapFromGlobal(global);
    // The first button argument is the set held after the event, the second the button that
    // changed: a press lists `button` as held, while the release below lists none.
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, button, button,
                                                     QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::NoButton, button,
                                                     QEvent::MouseButtonRelease);
}

void QueueClick(QWidget* widget) {
    QueueClick(widget, widget->rect().center());
}

void QueueDrag(QWidget* widget, const QPoint& from, const QPoint& to) {
    QWindow* window = WindowOf(widget);
    if (!window) return;
    constexpr int kSteps = 4;
    for (int step = 0; step <= kSteps + 1; ++step) {
        // From (0,0) to (100,40), step 0 presses at (0,0), steps 1 to 4 move to (25,10), (50,20),
        // (75,30) and (100,40), and step 5 releases at (100,40). The last move already reaches
        // `to`, so the release adds no movement.
        const QPoint point = step > kSteps ? to : from + (to - from) * step / kSteps;
        const QPoint global = widget->mapToGlobal(point);
        const QPoint local = window->mapFromGlobal(global);
        const QEvent::Type type = step == 0       ? QEvent::MouseButtonPress
                                  : step > kSteps ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseMove;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, held, Qt::LeftButton, type);
    }
}

void QueueMove(QWidget* widget, const QPoint& point) {
    QWindow* window = WindowOf(widget);
    if (!window) return;
    const QPoint global = widget->mapToGlobal(point);
    QWindowSystemInterface::handleMouseEvent<Queued>(window, window->mapFromGlobal(global), global,
                                                     Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
}

void QueueKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QWindow* window = WindowOf(widget);
    if (!window) return;
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, key, modifiers);
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyRelease, key, modifiers);
}

void QueueClose(QWidget* widget) {
    if (QWindow* window = WindowOf(widget)) QWindowSystemInterface::handleCloseEvent<Queued>(window);
}

void QueueActivate(QWidget* widget) {
    if (QWindow* window = WindowOf(widget))
        QWindowSystemInterface::handleWindowActivated<Queued>(window, Qt::ActiveWindowFocusReason);
}
