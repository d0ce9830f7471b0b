// The operator's input as the window system hands it over: queued behind Qt's other events and
// taken only by a loop that accepts input. A wait that holds input back leaves it in the queue,
// where a click sent straight to a widget (ClickAt) would have reached the widget anyway.
#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// A click (press, then release) of `button` at `point` of `widget`; a right click brings the
// context menu request the window system sends with it.
void QueueClick(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton);
// A click in the middle of `widget`.
void QueueClick(QWidget* widget);
// A drag with the left button held: pressed at `from` of `widget`, moved in steps, released at `to`.
void QueueDrag(QWidget* widget, const QPoint& from, const QPoint& to);
// The pointer moved to `point` of `widget` with no button held.
void QueueMove(QWidget* widget, const QPoint& point);
// A key pressed and released in the top-level window of `widget` (it goes to that window's focus).
void QueueKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The close box in the title bar of the top-level window of `widget`.
void QueueClose(QWidget* widget);
// The window manager making the top-level window of `widget` the active one (a click on its
// frame or its task bar entry).
void QueueActivate(QWidget* widget);
