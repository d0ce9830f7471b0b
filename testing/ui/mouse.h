// A click as the operator makes it (press, then release; the left button unless told) at `point`
// of `widget`, and the tip the mouse resting there shows, for the tests of windows that cannot
// link Qt's test library.
#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <string>

inline void ClickAt(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The tip the mouse resting on `widget` brings up, as the window answers Qt's tip event ("" when
// none shows).
inline std::string HoverTip(QWidget* widget) {
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text().toLocal8Bit().toStdString() : std::string();
}
