// A left click as the operator makes it (press, then release) at `point` of `widget`, for the
// tests of windows that cannot link Qt's test library.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline void ClickAt(QWidget* widget, const QPoint& point) {
    const QPoint global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
