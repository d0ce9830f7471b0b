// What the instrument tests share: a parent window that records every control event, controls
// made by window class, and mouse input sent the way Qt delivers it (through the window's
// event filter, so message maps see it first).
#pragma once

#include "instruments/instrument_ctrl.h"
#include "mfc/tests/ui_environment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

struct RecordedEvent {
    UINT control;
    int number;
    EventArgs args;
};

class EventRecorder : public CWnd {
public:
    std::vector<RecordedEvent> events;
    bool consumeKeys = false; // key events: the handler sets the key code to 0

    BOOL Open(int width = 400, int height = 300) {
        return CreateEx(0, "InstrumentForm", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr,
                        0);
    }
    BOOL OnControlEvent(UINT control, int number, EventArgs& args) override {
        if (consumeKeys && !args.empty())
            if (void** key = std::get_if<void*>(&args[0]); key && *key) *static_cast<short*>(*key) = 0;
        events.push_back({control, number, args});
        return TRUE;
    }
    std::vector<int> Numbers() const {
        std::vector<int> numbers;
        for (const RecordedEvent& event : events)
            numbers.push_back(event.number);
        return numbers;
    }
    // The integer arguments of event `index`.
    std::vector<long long> Integers(std::size_t index) const {
        std::vector<long long> values;
        for (const EventValue& value : events.at(index).args)
            if (auto* n = std::get_if<long long>(&value)) values.push_back(*n);
        return values;
    }
};

// A control of that window class, created on `parent`.
inline std::unique_ptr<CInstrumentCtrl> MakeControl(const char* className, CWnd& parent, UINT id,
                                                    const CRect& place = CRect(10, 10, 110, 110)) {
    std::unique_ptr<CInstrumentCtrl> control(CreateInstrumentCtrl(className));
    if (control && !control->Create("", WS_VISIBLE, place, &parent, id)) control.reset();
    return control;
}

// Press, move and release one by one (a move carries the buttons held, which QTest's move
// does not).
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(widget, button, modifiers, at);
}

// A key to the widget (its entry, when it has one) as the focus window.
inline void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = widget->focusProxy() ? widget->focusProxy() : widget;
    QApplication::setActiveWindow(target->window());
    target->setFocus();
    QTest::keyPress(target, Qt::Key(key), modifiers);
}
