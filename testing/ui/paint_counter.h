// Counts the paint events that reach the widgets given, for tests that a window leaves what has
// not changed undrawn. Paints that were asked for are delivered by ProcessPendingEvents.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets) {
        for (QWidget* widget : widgets)
            Watch(widget);
    }
    ~PaintCounter() override {
        for (const QPointer<QWidget>& widget : watched_)
            if (widget) widget->removeEventFilter(this);
    }
    void Watch(QWidget* widget) {
        if (!widget) return;
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    int Count() const { return count_; }
    void Reset() { count_ = 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count_;
        return false;
    }

private:
    std::vector<QPointer<QWidget>> watched_;
    int count_ = 0;
};
