// Events by number from the operator's mouse and keys, with their arguments; writes by the
// program (properties and the no-event setters) raise none.
#include "instrument_test_support.h"

#include "testing/virtual_clock_fixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

// Each control the fixture builds gets this id, and the recorder is checked against it. The sink
// map further down spells the same number out, so the two have to change together.
constexpr UINT kId = 27784;

// The recorder form is a fixture member while the controls are locals of the test body, so a
// control is destroyed before the form it sits on.
class EventsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(form.Open()); }
    // A failed build is recorded with EXPECT and the kind's name, since a fatal ASSERT needs a
    // function that returns void.
    std::unique_ptr<CInstrumentCtrl> Make(const char* kind, const CRect& place = CRect(10, 10, 110, 110)) {
        auto control = MakeControl(kind, form, kId, place);
        EXPECT_NE(control, nullptr) << kind;
        return control;
    }
    EventRecorder form;
};

// Five events come out of one gesture: 9 for the press, 4 and 18 for the changed position, 11 with
// the release point, then 13. Widget y grows downward, so going from right of the centre to below
// it is clockwise, and 90 / 270 * 100 = 33.3 ends on 33.
TEST_F(EventsTest, KnobDragReportsPressPositionAndReleaseWithMouseArguments) {
    auto control = Make("TiKnob");
    auto* knob = static_cast<CiKnobX*>(control.get());
    QWidget* widget = knob->GetWidget();
    const QPoint centre = widget->rect().center();
    SendMouse(widget, QEvent::MouseButtonPress, centre + QPoint(40, 0), Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(widget, QEvent::MouseMove, centre + QPoint(0, 40)); // a quarter turn clockwise
    SendMouse(widget, QEvent::MouseButtonRelease, centre + QPoint(0, 40));
    EXPECT_EQ(form.Numbers(), (std::vector<int>{9, 4, 18, 11, 13}));
    // The arguments are button, shift state, x and y in widget pixels. Left is 1, and the Shift
    // held for the press gives the second 1.
    EXPECT_EQ(form.Integers(0), (std::vector<long long>{1, 1, centre.x() + 40, centre.y()}));
    // Index 3 is event 11. It carries the release point and shift state 0, because the modifier
    // was passed with the press alone.
    EXPECT_EQ(form.Integers(3), (std::vector<long long>{1, 0, centre.x(), centre.y() + 40}));
    EXPECT_EQ(form.events[1].control, kId);
    // 90 of 270 degrees over 0..100, on whole increments.
    EXPECT_DOUBLE_EQ(knob->GetPosition(), 33);

    // Without this the five events of the drag would still head the list and the double click
    // could not be checked by itself.
    form.events.clear();
    SendMouse(widget, QEvent::MouseButtonDblClick, centre);
    EXPECT_EQ(form.Numbers(), std::vector<int>{8});

    // A tuning knob turns many times over its range: a quarter turn of 10 turns over
    // 0..1,000,000 moves 25,000, on whole steps of the increment.
    knob->SetPositionMax(1000000);
    // 90 / 3600 * 1,000,000 = 25,000, which is two increments of 12,500, so the drag goes from
    // 500,000 to 525,000. The maximum is raised first so that the starting position lies inside
    // the range when it is written.
    knob->SetRotationDegrees(3600);
    knob->SetIncrement(12500);
    knob->SetPositionNoEvent(500000);
    SendMouse(widget, QEvent::MouseButtonPress, centre + QPoint(40, 0));
    SendMouse(widget, QEvent::MouseMove, centre + QPoint(0, 40));
    SendMouse(widget, QEvent::MouseButtonRelease, centre + QPoint(0, 40));
    EXPECT_DOUBLE_EQ(knob->GetPosition(), 525000);
}

TEST_F(EventsTest, KnobArrowKeysStepByTheIncrementUnlessTheHandlerConsumesTheKey) {
    auto control = Make("TiKnob");
    auto* knob = static_cast<CiKnobX*>(control.get());
    knob->SetIncrement(5);
    // The recorder is not cleared after this write, so the exact list expected below also proves
    // that SetPosition raises no event.
    knob->SetPosition(50);
    SendKey(knob->GetWidget(), Qt::Key_Up);
    // Event 14 precedes the change, which is what gives a handler the chance to stop the step. 4
    // and 18 then follow in the same order as in a drag.
    EXPECT_EQ(form.Numbers(), (std::vector<int>{14, 4, 18}));
    EXPECT_DOUBLE_EQ(knob->GetPosition(), 55);
    ASSERT_FALSE(form.events[0].args.empty());
    EXPECT_EQ(form.events[0].args[1], EventValue(0LL)); // no shift

    form.events.clear();
    // The recorder now consumes the key inside event 14. The event itself is still raised, but the
    // step from 55 to 50 and its events 4 and 18 are dropped.
    form.consumeKeys = true;
    SendKey(knob->GetWidget(), Qt::Key_Down);
    EXPECT_EQ(form.Numbers(), std::vector<int>{14});
    EXPECT_DOUBLE_EQ(knob->GetPosition(), 55); // a consumed key leaves the knob still
}

TEST_F(EventsTest, StepLampReportsPressMoveReleaseAndClick) {
    auto control = Make("TiLedRectangle", CRect(10, 10, 60, 30));
    QWidget* widget = control->GetWidget();
    SendMouse(widget, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    SendMouse(widget, QEvent::MouseMove, QPoint(8, 6), Qt::RightButton);
    SendMouse(widget, QEvent::MouseButtonRelease, QPoint(8, 6), Qt::RightButton);
    // Press, move and release are 6, 7 and 8. The pair 2 and 3 follows a release on the lamp and
    // is missing below, where the pointer has left it.
    EXPECT_EQ(form.Numbers(), (std::vector<int>{6, 7, 8, 2, 3}));
    // The right button is reported as 2, and the point is relative to the lamp, not to the form it
    // sits on.
    EXPECT_EQ(form.Integers(0), (std::vector<long long>{2, 0, 5, 5}));
    // Released away from the lamp: no click.
    form.events.clear();
    SendMouse(widget, QEvent::MouseButtonPress, QPoint(5, 5));
    // The lamp is 50 pixels wide (60 - 10), so x = 200 is well outside. No move is sent this time,
    // hence no event 7 either.
    SendMouse(widget, QEvent::MouseButtonRelease, QPoint(200, 5));
    EXPECT_EQ(form.Numbers(), (std::vector<int>{6, 8}));
}

// One row of the table below. The events must match exactly, in number and order; setUp and check
// may be null, while act is called without a test and has to be there.
struct Gesture {
    const char* kind;
    // Place is in the form's coordinates, but the points used in act count from the control's own
    // top left corner.
    CRect place;
    // Runs before the recorder is cleared, so whatever it raises does not count against the row.
    std::function<void(CInstrumentCtrl&)> setUp;
    std::function<void(QWidget*)> act;
    std::vector<int> events;
    std::function<void(CInstrumentCtrl&, const EventRecorder&)> check;
};

TEST_F(EventsTest, EachKindRaisesItsEventsFromTheOperatorsInput) {
    const CRect square(10, 10, 110, 110);
    const Gesture gestures[] = {
        {"TiSwitchToggle",
         square,
         nullptr,
         [](QWidget* w) {
             Click(w, {50, 50});
         },
         {2},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_TRUE(c.GetBoolProperty(switch_toggle::kActive));
         }},
        {"TiSwitchRocker",
         square,
         nullptr,
         [](QWidget* w) {
             Click(w, {50, 50});
         },
         {2},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             // The rocker is read through the toggle's property number, so the two kinds have to
             // keep that number in common.
             EXPECT_TRUE(c.GetBoolProperty(switch_toggle::kActive));
         }},
        {"TiSwitchSlider",
         CRect(10, 10, 70, 130),
         [](CInstrumentCtrl& c) { c.SetProperty(switch_slider::kPositionCount, 6LL); },
         [](QWidget* w) {
             // The switch is 120 pixels high, so y = 70 is a little below its middle, and with six
             // positions that has to select 3. Another count in setUp would move the expected
             // position.
             Click(w, {20, 70});
         },
         {1, 4},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_EQ(c.GetLongProperty(switch_slider::kPosition), 3);
         }},
        {"TiSwitchRotary",
         square,
         nullptr,
         [](QWidget* w) {
             // In a 100 by 100 control this point is 45 to the right of the centre and 30 below
             // it, and has to select position 3.
             Click(w, {95, 80});
         },
         {1},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_EQ(c.GetLongProperty(switch_rotary::kPosition), 3);
         }},
        {"TiSwitchLed",
         CRect(10, 10, 40, 30),
         nullptr,
         [](QWidget* w) {
             Click(w, {5, 5});
         },
         {1, 2},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_TRUE(c.GetBoolProperty(switch_led::kActive));
         }},
        {"TiSwitchQuad",
         CRect(10, 10, 170, 40),
         nullptr,
         [](QWidget* w) {
             // The control is 160 pixels wide, which gives four parts of 40. These x values are
             // their middles, so each click raises the number of its own part, from left to right.
             for (int x : {20, 60, 100, 140})
                 Click(w, {x, 10});
         },
         {1, 2, 3, 4},
         nullptr},
        {"TiSlider",
         CRect(10, 10, 30, 130),
         nullptr,
         [](QWidget* w) {
             // Half way down the 120 pixels. No move is sent, so 4 and 18 come from a plain press
             // and release, and the position may be off by up to 2.
             SendMouse(w, QEvent::MouseButtonPress, {10, 60});
             SendMouse(w, QEvent::MouseButtonRelease, {10, 60});
         },
         {9, 4, 18, 11},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_NEAR(c.GetDoubleProperty(slider::kPosition), 50, 2);
         }},
        {"TiPhonePad",
         CRect(10, 10, 100, 130),
         nullptr,
         [](QWidget* w) {
             // On a phone's three by four layout each key is 30 by 30 here, so (45, 45) is the
             // second key of the second row, the 5. Shift arrives as the second argument.
             Click(w, {45, 45}, Qt::LeftButton, Qt::ShiftModifier);
         },
         {1},
         [](CInstrumentCtrl&, const EventRecorder& r) {
             EXPECT_EQ(r.Integers(0), (std::vector<long long>{5, 1}));
         }},
        {"TiPhonePad",
         CRect(10, 10, 100, 130),
         nullptr,
         [](QWidget* w) {
             // Third column, fourth row. The expected code is 11 although this is the twelfth key,
             // so codes are not a plain count of the keys.
             Click(w, {75, 105});
         },
         {1},
         [](CInstrumentCtrl&, const EventRecorder& r) {
             EXPECT_EQ(r.Integers(0), (std::vector<long long>{11, 0}));
         }},
        {"TiLedMatrix",
         CRect(10, 10, 138, 26),
         [](CInstrumentCtrl& c) {
             c.SetProperty(led_matrix::kRowCount, 1LL);
             c.SetProperty(led_matrix::kColumnCount, 8LL);
         },
         [](QWidget* w) {
             // Eight columns over 128 pixels are 16 wide, and 40 / 16 = 2.5 falls in column 2. The
             // arguments are row and column, both counted from 0.
             Click(w, {40, 8});
         },
         {3},
         [](CInstrumentCtrl&, const EventRecorder& r) {
             EXPECT_EQ(r.Integers(0), (std::vector<long long>{0, 2}));
         }},
        {"TiLinearGauge",
         CRect(10, 10, 110, 30),
         nullptr,
         [](QWidget* w) {
             Click(w, {50, 10});
         },
         {5},
         nullptr},
        {"TiEdit",
         CRect(10, 10, 110, 30),
         nullptr,
         [](QWidget* w) {
             // The input goes to the line edit inside the control, because that child is what
             // receives the operator's clicks and keys.
             auto* entry = w->findChild<QLineEdit*>();
             Click(entry, {5, 5});
             SendKey(entry, Qt::Key_A);
             // QLineEdit::setText does not emit textEdited, which Qt keeps for changes by the
             // user. The test therefore emits it by hand, and returnPressed as well.
             entry->setText("NOAA");
             emit entry->textEdited("NOAA");
             emit entry->returnPressed();
         },
         {8, 11, 2},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_EQ(c.GetTextProperty(edit::kText), CString("NOAA"));
         }},
        {"TiAnalogOutput",
         CRect(10, 10, 110, 30),
         nullptr,
         [](QWidget* w) {
             auto* entry = w->findChild<QLineEdit*>();
             Click(entry, {5, 5});
             // Setting the text does not finish an edit, so editingFinished is emitted by hand to
             // make the control take 145.5 as its value.
             entry->setText("145.5");
             emit entry->editingFinished();
             emit entry->editingFinished(); // unchanged: no second event
         },
         {4, 10},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_DOUBLE_EQ(c.GetDoubleProperty(analog_output::kValue), 145.5);
         }},
        {"TiModeComboBox",
         CRect(10, 10, 110, 30),
         [](CInstrumentCtrl& c) {
             // An item is a caption with a value. The check compares the selected value, which
             // here equals the index for both items.
             c.InvokeMethod(mode_combo::kAddItem, {std::string("FM"), 0LL});
             c.InvokeMethod(mode_combo::kAddItem, {std::string("AM"), 1LL});
         },
         [](QWidget* w) {
             auto* combo = w->findChild<QComboBox*>();
             // QComboBox emits activated for a choice by the user and not for setCurrentIndex,
             // hence the explicit signal after it.
             combo->setCurrentIndex(1);
             emit combo->activated(1);
         },
         {2},
         [](CInstrumentCtrl& c, const EventRecorder&) {
             EXPECT_EQ(c.GetLongProperty(mode_combo::kSelectedValue), 1);
         }},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.kind);
        auto control = Make(gesture.kind, gesture.place);
        if (gesture.setUp) gesture.setUp(*control);
        // Drops what building and setUp raised, as well as the events of the previous row.
        form.events.clear();
        gesture.act(control->GetWidget());
        EXPECT_EQ(form.Numbers(), gesture.events);
        if (gesture.check) gesture.check(*control, form);
        // The next row builds on the same form under the same id, so this window has to go first.
        control->DestroyWindow();
    }
}

// The recorder is never cleared here, so the single check for emptiness covers the building of the
// controls as well as the writes.
TEST_F(EventsTest, ProgramWritesAndNoEventSettersRaiseNothing) {
    auto knob = Make("TiKnob");
    static_cast<CiKnobX*>(knob.get())->SetPositionNoEvent(12);
    knob->SetProperty(knob::kPosition, 30.0);
    auto slider = Make("TiSlider");
    static_cast<CiSliderX*>(slider.get())->SetPositionNoEvent(12);
    auto switchSlider = Make("TiSwitchSlider");
    switchSlider->SetProperty(switch_slider::kPositionCount, 4LL);
    // A filter display refreshed through property 13 must not take the radio out of scanning.
    switchSlider->SetProperty(switch_slider::kPosition, 2LL);
    static_cast<CiSwitchSliderX*>(switchSlider.get())->SetPositionNoEvent(3);
    auto led = Make("TiSwitchLed");
    static_cast<CiSwitchLedX*>(led.get())->SetActiveNoEvent(TRUE);
    auto toggle = Make("TiSwitchToggle");
    toggle->SetProperty(switch_toggle::kActive, true);
    auto combo = Make("TiModeComboBox");
    combo->InvokeMethod(mode_combo::kAddItem, {std::string("FM"), 0LL});
    combo->SetProperty(mode_combo::kSelectedValue, 0LL);
    auto output = Make("TiAnalogOutput");
    output->SetProperty(analog_output::kValue, 7.0);
    EXPECT_TRUE(form.events.empty());
    // The last value written must have arrived. Otherwise a control that ignored its writes would
    // pass as silent.
    EXPECT_DOUBLE_EQ(static_cast<CiKnobX*>(knob.get())->GetPosition(), 30);
    EXPECT_EQ(static_cast<CiSwitchSliderX*>(switchSlider.get())->GetPosition(), 3);
    EXPECT_TRUE(static_cast<CiSwitchLedX*>(led.get())->GetActive());
}

// A quick-tune style subclass: its map sees the press first, then passes it to the control.
class PressWatcher : public CiLedMatrixX {
public:
    // Filled before the base handler runs, so it shows that the subclass was reached even if the
    // control did nothing.
    std::vector<UINT> messages;

protected:
    void OnLButtonDown(UINT flags, CPoint point) {
        messages.push_back(WM_LBUTTONDOWN);
        // The control raises its own event from this call. Without it the watcher would see the
        // press but the form would record no event 3.
        CiLedMatrixX::OnLButtonDown(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};
// Naming CiLedMatrixX as the base sends messages without an entry here on to the control's own
// map.
BEGIN_MESSAGE_MAP(PressWatcher, CiLedMatrixX)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(EventsTest, ASubclassKeepsTheStateAndGetsTheMouseBeforeTheControl) {
    auto control = Make("TiLedMatrix", CRect(10, 10, 138, 26));
    auto* matrix = static_cast<CiLedMatrixX*>(control.get());
    matrix->SetRowCount(1);
    matrix->SetColumnCount(8);
    matrix->SetIndicatorActive(0, 4, TRUE);
    matrix->SetColor(0x8000FF);
    const HWND hwnd = matrix->GetSafeHwnd();
    PressWatcher watcher;
    ASSERT_TRUE(watcher.SubclassWindow(hwnd));
    // Colour and lit cell were set through the first object and are read through a second one, so
    // the state has to follow the window and not the C++ object.
    EXPECT_EQ(watcher.GetColor(), COLORREF(0x8000FF));
    EXPECT_TRUE(watcher.GetIndicatorActive(0, 4));
    // Columns are 128 / 8 = 16 pixels wide, and 72 / 16 = 4.5 falls in column 4, the one lit
    // above.
    Click(watcher.GetWidget(), {72, 8});
    EXPECT_EQ(watcher.messages, std::vector<UINT>{WM_LBUTTONDOWN});
    EXPECT_EQ(form.Numbers(), std::vector<int>{3});
    EXPECT_EQ(form.Integers(0), (std::vector<long long>{0, 4}));
    // Gives the window back while the watcher still exists; the watcher is destroyed before the
    // control that was built first.
    watcher.UnsubclassWindow();
}

// The Windows way of binding: an event sink map with typed handlers, the key by reference.
class TuningForm : public CWnd {
public:
    std::vector<std::string> calls;

protected:
    // The key is noted before it is zeroed, since the zero written through the pointer is what
    // tells the knob that the key was consumed.
    void OnTuningKnobKeyDown(short* key, short shift) {
        calls.push_back("key " + std::to_string(*key) + " " + std::to_string(shift));
        *key = 0;
    }
    void OnTuningKnobPressed(short button, short shift, long x, long y) {
        calls.push_back("press " + std::to_string(button) + " " + std::to_string(shift) + " " +
                        std::to_string(x) + "," + std::to_string(y));
    }
    DECLARE_EVENTSINK_MAP()
};
// Each entry ties control id and event number to a handler, and its VTS list must repeat the
// handler's parameters in order: VTS_PI2 for the short pointer, VTS_I2 for a short, VTS_I4 for a
// long.
BEGIN_EVENTSINK_MAP(TuningForm, CWnd)
ON_EVENT(TuningForm, 27784, 14, OnTuningKnobKeyDown, VTS_PI2 VTS_I2)
ON_EVENT(TuningForm, 27784, 9, OnTuningKnobPressed, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

TEST_F(EventsTest, EventSinkMapHandlersGetTypedArguments) {
    TuningForm tuning;
    ASSERT_TRUE(tuning.CreateEx(0, "Form", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
    CiKnobX knob;
    // The id has to equal the one in the sink map, or no handler is found. The knob is declared
    // after its parent and so is destroyed before it.
    ASSERT_TRUE(knob.Create("", WS_VISIBLE, CRect(0, 0, 100, 100), &tuning, 27784));
    knob.SetPosition(10);
    // Ctrl is shift state 2, and 39 is the virtual key of the right arrow. The handler zeroes both
    // keys, which is why the knob still reads 10 at the end.
    SendKey(knob.GetWidget(), Qt::Key_Right, Qt::ControlModifier);
    SendMouse(knob.GetWidget(), QEvent::MouseButtonPress, {60, 20}, Qt::RightButton);
    // Ctrl goes down first (virtual key 17), as on a keyboard.
    EXPECT_EQ(tuning.calls, (std::vector<std::string>{"key 17 2", "key 39 2", "press 2 0 60,20"}));
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 10);
}

// The bar display reports the pointer and a left click with the control's pixels, lays fixed
// bars out centred between its margins (narrowing them to fit), and holds each bar's peak,
// letting it fall at the decay rate.
TEST_F(EventsTest, SpectrumDisplayReportsPointerAndClickAndHoldsDecayingPeaks) {
    // Peaks decay with time, so the clock is replaced before the display exists and moves on by
    // the amounts given to Advance.
    ScopedVirtualClock clock(1000);
    auto control = Make("TiSpectrumDisplay", CRect(10, 10, 310, 110));
    auto* bars = static_cast<CiSpectrumDisplayX*>(control.get());
    QWidget* widget = bars->GetWidget();
    SendMouse(widget, QEvent::MouseMove, QPoint(120, 40), Qt::NoButton);
    SendMouse(widget, QEvent::MouseButtonPress, QPoint(121, 41));
    SendMouse(widget, QEvent::MouseButtonRelease, QPoint(121, 41));
    SendMouse(widget, QEvent::MouseButtonPress, QPoint(122, 42), Qt::RightButton);
    SendMouse(widget, QEvent::MouseButtonRelease, QPoint(122, 42), Qt::RightButton);
    // Five mouse actions leave two events: the move without a button, and one click for the left
    // press and release. The right button adds nothing.
    EXPECT_EQ(form.Numbers(),
              (std::vector<int>{spectrum_display::kEventMouseMove, spectrum_display::kEventClick}));
    EXPECT_EQ(form.Integers(0), (std::vector<long long>{0, 0, 120, 40}));
    EXPECT_EQ(form.Integers(1), (std::vector<long long>{1, 0, 121, 41}));

    // The margins leave the labels' room on the left; the bar area is what remains.
    const long left = bars->GetMarginLeft(), right = bars->GetMarginRight();
    EXPECT_GT(left, 0);
    EXPECT_GE(right, 0);
    // The control is 300 pixels wide (310 - 10), so a smaller sum leaves room for the bars.
    EXPECT_LT(left + right, 300);

    bars->SetRange(0, 100);
    bars->SetBarCount(4);
    bars->SetPeakHold(true);
    bars->SetDecay(10); // levels per second
    bars->SetBar(1, 80);
    // Half a second at 10 levels a second takes 5 off the peak of 80. The bar itself drops to 20
    // at once, while its peak reads 75.
    clock.Advance(500);
    bars->SetBar(1, 20);
    EXPECT_DOUBLE_EQ(bars->GetBar(1), 20);
    EXPECT_DOUBLE_EQ(bars->GetPeak(1), 75) << "half a second at 10 a second";
    // Ten seconds would take 100 levels off, far below zero, so the new bar value of 30 becomes
    // the lower limit.
    clock.Advance(10000);
    bars->SetBar(1, 30);
    EXPECT_DOUBLE_EQ(bars->GetPeak(1), 30) << "a peak falls no lower than its bar";
    bars->SetBar(2, 200);
    EXPECT_DOUBLE_EQ(bars->GetPeak(2), 100) << "clamped like the bar";
    // Clearing has to reset the held peaks too, or the 100 of bar 2 would remain over an empty
    // bar.
    bars->Clear();
    EXPECT_DOUBLE_EQ(bars->GetPeak(2), 0);
    bars->SetPeakHold(false);
    bars->SetBar(3, 50);
    bars->SetBar(3, 10);
    EXPECT_DOUBLE_EQ(bars->GetPeak(3), 0) << "no hold, no peak";
    // Refused like every other value the property cannot take.
    EXPECT_FALSE(bars->SetProperty(spectrum_display::kDecay, std::string("fast")));
    // A negative decay would make peaks rise with time. It is stored as 0, unlike the text above,
    // which is refused.
    bars->SetDecay(-5);
    EXPECT_DOUBLE_EQ(bars->GetDecay(), 0);
}

} // namespace
