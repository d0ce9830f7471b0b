// The operator's input as the window system hands it over: queued behind Qt's other events and
// taken only by a loop that accepts input. A wait that holds input back leaves it in the queue,
// where a click sent straight to a widget (ClickAt) would have reached the widget anyway.
#pragma once

#include <QPoint>

class QWidget;

// A left click (press, then release) at `point` of `widget`.
void QueueClick(QWidget* widget, const QPoint& point);
// A click in the middle of `widget`.
void QueueClick(QWidget* widget);
// A key pressed and released in the top-level window of `widget` (it goes to that window's focus).
void QueueKey(QWidget* widget, int key);
// The close box in the title bar of the top-level window of `widget`.
void QueueClose(QWidget* widget);
