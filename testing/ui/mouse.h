// A click as the operator makes it (press, then release; the left button unless told) at `point`
// of `widget`, for the tests of windows that cannot link Qt's test library.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline void ClickAt(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
