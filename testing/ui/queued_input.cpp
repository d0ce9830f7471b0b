#include "testing/ui/queued_input.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

QWindow* WindowOf(QWidget* widget) {
    QWidget* top = widget->window();
    top->winId();
    return top->windowHandle();
}

} // namespace

void QueueClick(QWidget* widget, const QPoint& point) {
    QWindow* window = WindowOf(widget);
    if (!window) return;
    const QPoint global = widget->mapToGlobal(point);
    const QPoint local = window->mapFromGlobal(global);
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
}

void QueueClick(QWidget* widget) {
    QueueClick(widget, widget->rect().center());
}

void QueueKey(QWidget* widget, int key) {
    QWindow* window = WindowOf(widget);
    if (!window) return;
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyPress, key, Qt::NoModifier);
    QWindowSystemInterface::handleKeyEvent<Queued>(window, QEvent::KeyRelease, key, Qt::NoModifier);
}

void QueueClose(QWidget* widget) {
    if (QWindow* window = WindowOf(widget)) QWindowSystemInterface::handleCloseEvent<Queued>(window);
}
