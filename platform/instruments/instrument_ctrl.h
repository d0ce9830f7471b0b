// The window wrappers of the instrument controls, named as the program's windows bind them
// (`CiKnobX`, ...), each creating the widget of its window class ("TiKnob", ...). Dialog
// templates naming those classes create them (the kit registers every class with
// AfxRegisterControlClass when it loads), and DDX_Control binds them.
//
// A wrapper keeps no state: everything lives in the widget, so a subclass that takes the window
// over (SubclassWindow) keeps the control's state, and its message map sees the mouse messages
// first; passing them on (Default) lets the control act on them. A wrapper without a window
// answers every call harmlessly (empty values, FALSE).
#pragma once

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/plot.h"
#include "mfc/cstr.h"
#include "mfc/wnd.h"

#include <QPointer>

// Base of the typed wrappers. Their getters and setters come down to GetProperty, SetProperty and
// InvokeMethod, which look the widget up on each call, so a wrapper can be used before its window
// exists and after it is gone. A derived class supplies only its window class name and the typed
// calls.
class CInstrumentCtrl : public CWnd {
    DECLARE_DYNAMIC(CInstrumentCtrl)
public:
    // Creates the control as a child window.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    InstrumentValue GetProperty(int dispid) const;
    // FALSE means either that there is no widget or that the widget did not accept the value; the
    // result alone does not tell which.
    BOOL SetProperty(int dispid, const InstrumentValue& value);
    // Not const, since a method may change the widget. Typed getters built on it, such as
    // CiLinearGaugeX::GetPointerPosition, are therefore not const either.
    InstrumentValue InvokeMethod(int dispid, const InstrumentArgs& args = {});

    BOOL GetBoolProperty(int dispid) const { return ValueToBool(GetProperty(dispid)) ? TRUE : FALSE; }
    // The integer is cast to long, so where long has 32 bits a larger value does not survive.
    long GetLongProperty(int dispid) const { return long(ValueToInteger(GetProperty(dispid))); }
    double GetDoubleProperty(int dispid) const { return ValueToDouble(GetProperty(dispid)); }
    // A colour travels as a plain integer in COLORREF layout, red in the lowest byte: RGB(0, 0,
    // 255) is 0xFF0000 and is sent as 16711680.
    COLORREF GetColorProperty(int dispid) const { return COLORREF(ValueToInteger(GetProperty(dispid))); }
    CString GetTextProperty(int dispid) const { return CString(ValueToText(GetProperty(dispid))); }
    // BOOL is an int, so the comparison makes a real bool of it: 2 is sent as true, not as the
    // number 2.
    BOOL SetBoolProperty(int dispid, BOOL value) { return SetProperty(dispid, value != FALSE); }
    // Integers are widened to long long before they become a value, here, in SetColorProperty and
    // in the argument lists below, so that the widget gets one integer type whatever the caller's
    // was.
    BOOL SetLongProperty(int dispid, long value) { return SetProperty(dispid, (long long)value); }
    BOOL SetDoubleProperty(int dispid, double value) { return SetProperty(dispid, value); }
    BOOL SetColorProperty(int dispid, COLORREF value) { return SetProperty(dispid, (long long)value); }
    // A null pointer is sent as an empty string, because building a std::string from null is
    // undefined. Setters that go through here may thus be given null.
    BOOL SetTextProperty(int dispid, LPCSTR value) {
        return SetProperty(dispid, std::string(value ? value : ""));
    }

    COLORREF GetBackColor() const { return GetColorProperty(DISPID_BACKCOLOR); }
    // The typed setters return nothing and drop the BOOL of SetProperty. A caller that must know
    // whether the value was taken calls SetColorProperty or its siblings directly.
    void SetBackColor(COLORREF color) { SetColorProperty(DISPID_BACKCOLOR, color); }
    // Reads the same property as ReadWindowText, so caption and window text are one value and not
    // two copies to keep in step.
    CString GetCaption() const { return GetTextProperty(DISPID_CAPTION); }
    void SetCaption(LPCSTR caption) { SetTextProperty(DISPID_CAPTION, caption); }

    // The widget of the window; null without one.
    InstrumentWidget* GetInstrument() const;

protected:
    // The window class this wrapper makes.
    virtual const char* ControlClassName() const = 0;
    // Called while the window is being created. It also writes the wrapper's class name into cs,
    // and returns null when the kit has no class of that name.
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    // The window text is the caption.
    void ApplyWindowText(const CString& text) override;
    CString ReadWindowText() const override;

private:
    // The widget GetInstrument last cast, watched so that a new widget at a freed one's address
    // is cast afresh, and what the cast gave.
    mutable QPointer<QWidget> castFrom_;
    // Valid only while castFrom_ still points to the window's widget; after that widget is
    // destroyed it dangles until the next GetInstrument. Go through GetInstrument and do not read
    // it directly. Both fields are mutable because the const getters refresh them.
    mutable InstrumentWidget* cast_ = nullptr;
};

// Opens the body of a wrapper class. It ends in a public label, so the members written after it
// are public without saying so, and a member meant to be private needs its own label. The
// windowClass text must equal a name in kClasses apart from case, or CreateWidget finds no maker.
// DECLARE_DYNCREATE needs the matching VELTRIM_IMPLEMENT_INSTRUMENT line in the source file.
#define VELTRIM_INSTRUMENT_WRAPPER_BODY(theClass, windowClass)                                               \
    DECLARE_DYNCREATE(theClass)                                                                              \
protected:                                                                                                   \
    const char* ControlClassName() const override {                                                          \
        return windowClass;                                                                                  \
    }                                                                                                        \
                                                                                                             \
public:

// A knob with a real-valued position. Position, bounds, rotation and increment are separate
// properties, passed on as given: nothing is clamped or checked in the wrapper.
class CiKnobX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiKnobX, "TiKnob")
    double GetPosition() const { return GetDoubleProperty(knob::kPosition); }
    // Writes the position as an ordinary property. Code that only mirrors a value the program
    // already holds should use SetPositionNoEvent, so that the refresh does not come back as an
    // event.
    void SetPosition(double position) { SetDoubleProperty(knob::kPosition, position); }
    // Moves the knob without raising any event (for display refreshes).
    void SetPositionNoEvent(double position) { InvokeMethod(knob::kSetPositionNoEvent, {position}); }
    double GetPositionMin() const { return GetDoubleProperty(knob::kMinimum); }
    // Only the lower bound is written, so moving the whole range takes this call and
    // SetPositionMax, and the widget sees the state in between.
    void SetPositionMin(double value) { SetDoubleProperty(knob::kMinimum, value); }
    double GetPositionMax() const { return GetDoubleProperty(knob::kMaximum); }
    void SetPositionMax(double value) { SetDoubleProperty(knob::kMaximum, value); }
    double GetRotationDegrees() const { return GetDoubleProperty(knob::kRotation); }
    void SetRotationDegrees(double degrees) { SetDoubleProperty(knob::kRotation, degrees); }
    double GetIncrement() const { return GetDoubleProperty(knob::kIncrement); }
    void SetIncrement(double increment) { SetDoubleProperty(knob::kIncrement, increment); }
    CString GetUnitText() const { return GetTextProperty(knob::kUnitText); }
    void SetUnitText(LPCSTR text) { SetTextProperty(knob::kUnitText, text); }
    CString GetFontName() const { return GetTextProperty(knob::kFont); }
    void SetFontName(LPCSTR name) { SetTextProperty(knob::kFont, name); }
};

// A lamp with an on state, colours and its own text, each written as a separate property.
class CiLedRectangleX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiLedRectangleX, "TiLedRectangle")
    BOOL GetActive() const { return GetBoolProperty(led_rectangle::kActive); }
    void SetActive(BOOL active) { SetBoolProperty(led_rectangle::kActive, active); }
    void SetActiveColor(COLORREF color) { SetColorProperty(led_rectangle::kActiveColor, color); }
    // Writes led_rectangle::kCaption, while the inherited SetCaption writes DISPID_CAPTION, the
    // property behind the window text.
    void SetLedCaption(LPCSTR text) { SetTextProperty(led_rectangle::kCaption, text); }
    void SetCaptionColor(COLORREF color) { SetColorProperty(led_rectangle::kCaptionColor, color); }
};

class CiLedBarX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiLedBarX, "TiLedBar")
    double GetValue() const { return GetDoubleProperty(led_bar::kValue); }
    void SetValue(double value) { SetDoubleProperty(led_bar::kValue, value); }
};

// A grid of lamps. Counts and the common colour are properties; whatever concerns one cell is a
// method call, since a property identifier alone cannot say which cell is meant.
class CiLedMatrixX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiLedMatrixX, "TiLedMatrix")
    void SetRowCount(long rows) { SetLongProperty(led_matrix::kRowCount, rows); }
    void SetColumnCount(long columns) { SetLongProperty(led_matrix::kColumnCount, columns); }
    // Sets the one colour property of the matrix; SetIndicatorColor addresses a single cell.
    void SetColor(COLORREF color) { SetColorProperty(led_matrix::kActiveColor, color); }
    COLORREF GetColor() const { return GetColorProperty(led_matrix::kActiveColor); }
    // Arguments are positional: row first, then column, then the new content. The cell setters
    // below keep this order. The indexes are not checked here.
    void SetIndicatorColor(long row, long column, COLORREF color) {
        InvokeMethod(led_matrix::kSetCellColor, {(long long)row, (long long)column, (long long)color});
    }
    void SetIndicatorCaption(long row, long column, LPCSTR text) {
        // A null caption is sent as an empty string; this call does not pass through
        // SetTextProperty, so it needs its own test.
        InvokeMethod(led_matrix::kSetCellText,
                     {(long long)row, (long long)column, std::string(text ? text : "")});
    }
    void SetIndicatorActive(long row, long column, BOOL on) {
        InvokeMethod(led_matrix::kSetCellActive, {(long long)row, (long long)column, on != FALSE});
    }
    BOOL GetIndicatorActive(long row, long column) {
        return ValueToBool(InvokeMethod(led_matrix::kGetCellActive, {(long long)row, (long long)column}));
    }
};

// A gauge that can carry several pointers, so a position is read and written by pointer index
// through method calls instead of through one value property.
class CiLinearGaugeX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiLinearGaugeX, "TiLinearGauge")
    void SetPointerCount(long count) { SetLongProperty(linear_gauge::kPointerCount, count); }
    // The index goes first as an integer and the value second as a double: SetPointerPosition(1,
    // 42.5) sends {1, 42.5}.
    void SetPointerPosition(long index, double value) {
        InvokeMethod(linear_gauge::kSetPointerPosition, {(long long)index, value});
    }
    double GetPointerPosition(long index) {
        return ValueToDouble(InvokeMethod(linear_gauge::kGetPointerPosition, {(long long)index}));
    }
    // Sends an empty argument list, the default of InvokeMethod.
    void Reset() { InvokeMethod(linear_gauge::kReset); }
};

// A single-value gauge; the label is a property of its own, apart from the inherited caption.
class CiAngularGaugeX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiAngularGaugeX, "TiAngularGauge")
    double GetValue() const { return GetDoubleProperty(angular_gauge::kValue); }
    void SetValue(double value) { SetDoubleProperty(angular_gauge::kValue, value); }
    void SetLabel(LPCSTR text) { SetTextProperty(angular_gauge::kLabel, text); }
};

class CiAnalogDisplayX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiAnalogDisplayX, "TiAnalogDisplay")
    double GetValue() const { return GetDoubleProperty(analog_display::kValue); }
    void SetValue(double value) { SetDoubleProperty(analog_display::kValue, value); }
};

class CiCompassX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiCompassX, "TiCompass")
    double GetHeading() const { return GetDoubleProperty(compass::kHeading); }
    // The angle is passed on as given: 370 is sent as 370, not wrapped to 10.
    void SetHeading(double degrees) { SetDoubleProperty(compass::kHeading, degrees); }
};

// Uses the identifiers of the compass namespace, as CiCompassX does, so a change to those
// identifiers affects both widgets.
class CiSlidingCompassX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSlidingCompassX, "TiSlidingCompass")
    double GetHeading() const { return GetDoubleProperty(compass::kHeading); }
    void SetHeading(double degrees) { SetDoubleProperty(compass::kHeading, degrees); }
};

class CiRotationDisplayX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiRotationDisplayX, "TiRotationDisplay")
    double GetAngle() const { return GetDoubleProperty(rotation_display::kAngle); }
    void SetAngle(double degrees) { SetDoubleProperty(rotation_display::kAngle, degrees); }
};

// A row of bars. Settings for the whole display are properties, while the level and peak of one
// bar are reached by index through method calls.
class CiSpectrumDisplayX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSpectrumDisplayX, "TiSpectrumDisplay")
    void SetBarCount(long count) { SetLongProperty(spectrum_display::kBarCount, count); }
    // Two separate writes, minimum first. Going from 0..10 to 20..30, the widget holds 20..10
    // between them. The outcome of either write is dropped, so one may take effect without the
    // other.
    void SetRange(double minimum, double maximum) {
        SetDoubleProperty(spectrum_display::kMinimum, minimum);
        SetDoubleProperty(spectrum_display::kMaximum, maximum);
    }
    void SetBar(long index, double value) {
        InvokeMethod(spectrum_display::kSetBar, {(long long)index, value});
    }
    double GetBar(long index) {
        return ValueToDouble(InvokeMethod(spectrum_display::kGetBar, {(long long)index}));
    }
    void Clear() { InvokeMethod(spectrum_display::kClear); }
    long GetBarCount() const { return GetLongProperty(spectrum_display::kBarCount); }
    void SetBarWidth(long pixels) { SetLongProperty(spectrum_display::kBarWidth, pixels); }
    long GetBarWidth() const { return GetLongProperty(spectrum_display::kBarWidth); }
    void SetBarGap(long pixels) { SetLongProperty(spectrum_display::kBarGap, pixels); }
    long GetBarGap() const { return GetLongProperty(spectrum_display::kBarGap); }
    // Takes and returns bool where the other wrappers use BOOL; the conversions go through 0 and
    // 1, so no value is lost.
    void SetPeakHold(bool on) { SetBoolProperty(spectrum_display::kPeakHold, on); }
    bool GetPeakHold() const { return GetBoolProperty(spectrum_display::kPeakHold); }
    // A rate in levels per second, not an amount per redraw or per SetBar call.
    void SetDecay(double levelsPerSecond) { SetDoubleProperty(spectrum_display::kDecay, levelsPerSecond); }
    double GetDecay() const { return GetDoubleProperty(spectrum_display::kDecay); }
    double GetPeak(long index) {
        return ValueToDouble(InvokeMethod(spectrum_display::kGetPeak, {(long long)index}));
    }
    // The margins are asked for by method call, not read as properties, which is why these two
    // getters are not const.
    long GetMarginLeft() { return long(ValueToInteger(InvokeMethod(spectrum_display::kMarginLeft))); }
    long GetMarginRight() { return long(ValueToInteger(InvokeMethod(spectrum_display::kMarginRight))); }
};

class CiSevenSegmentAnalogX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSevenSegmentAnalogX, "TiSevenSegmentAnalog")
    double GetValue() const { return GetDoubleProperty(seven_segment_analog::kValue); }
    void SetValue(double value) { SetDoubleProperty(seven_segment_analog::kValue, value); }
    // Writes the number of decimals only; the value property is not rewritten, so a caller need
    // not set the value again from here.
    void SetPrecision(long decimals) { SetLongProperty(seven_segment_analog::kDecimals, decimals); }
    // Blanking is a property apart from the value, and this call sends no value.
    void SetBlank(BOOL blank) { SetBoolProperty(seven_segment_analog::kBlank, blank); }
};

class CiSevenSegmentIntegerX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSevenSegmentIntegerX, "TiSevenSegmentInteger")
    long GetValue() const { return GetLongProperty(seven_segment_integer::kValue); }
    void SetValue(long value) { SetLongProperty(seven_segment_integer::kValue, value); }
    void SetBlank(BOOL blank) { SetBoolProperty(seven_segment_integer::kBlank, blank); }
};

// Shares the identifiers of the integer display. The value crosses as a number, not as hexadecimal
// text: SetValue(255) sends the integer 255.
class CiSevenSegmentHexadecimalX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSevenSegmentHexadecimalX, "TiSevenSegmentHexadecimal")
    long GetValue() const { return GetLongProperty(seven_segment_integer::kValue); }
    void SetValue(long value) { SetLongProperty(seven_segment_integer::kValue, value); }
};

// A clock set either by one real number of seconds or by separate parts; the two go through
// different calls to the widget.
class CiSevenSegmentClockX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSevenSegmentClockX, "TiSevenSegmentClock")
    double GetSeconds() const { return GetDoubleProperty(seven_segment_clock::kSeconds); }
    void SetSeconds(double seconds) { SetDoubleProperty(seven_segment_clock::kSeconds, seconds); }
    void SetBlank(BOOL blank) { SetBoolProperty(seven_segment_clock::kBlank, blank); }
    // No carrying is done here: SetTime(1, 75, 0) sends 1, 75 and 0, not 2, 15 and 0.
    void SetTime(long hours, long minutes, long seconds) {
        InvokeMethod(seven_segment_clock::kSetTime,
                     {(long long)hours, (long long)minutes, (long long)seconds});
    }
};

// Uses the identifiers of the plain clock, including kSetTime, but sends four arguments to it
// where CiSevenSegmentClockX sends three. The frame count comes last, so the first three keep
// their places.
class CiSevenSegmentClockSMPTEX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSevenSegmentClockSMPTEX, "TiSevenSegmentClockSMPTE")
    double GetSeconds() const { return GetDoubleProperty(seven_segment_clock::kSeconds); }
    void SetSeconds(double seconds) { SetDoubleProperty(seven_segment_clock::kSeconds, seconds); }
    void SetTime(long hours, long minutes, long seconds, long frames) {
        InvokeMethod(seven_segment_clock::kSetTime,
                     {(long long)hours, (long long)minutes, (long long)seconds, (long long)frames});
    }
};

// A text display whose content is lcd_matrix::kText, not the caption that the window text calls
// reach.
class CiLCDMatrixX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiLCDMatrixX, "TiLCDMatrix")
    CString GetText() const { return GetTextProperty(lcd_matrix::kText); }
    void SetText(LPCSTR text) { SetTextProperty(lcd_matrix::kText, text); }
    long GetColumnCount() const { return GetLongProperty(lcd_matrix::kColumnCount); }
    void SetColumnCount(long columns) { SetLongProperty(lcd_matrix::kColumnCount, columns); }
};

class CiSwitchToggleX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSwitchToggleX, "TiSwitchToggle")
    BOOL GetActive() const { return GetBoolProperty(switch_toggle::kActive); }
    void SetActive(BOOL on) { SetBoolProperty(switch_toggle::kActive, on); }
};

// Shares switch_toggle::kActive with the toggle switch, so code that works by identifier can treat
// both alike.
class CiSwitchRockerX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSwitchRockerX, "TiSwitchRocker")
    BOOL GetActive() const { return GetBoolProperty(switch_toggle::kActive); }
    void SetActive(BOOL on) { SetBoolProperty(switch_toggle::kActive, on); }
};

// A switch with a whole-number position, unlike CiSliderX, whose position is a double.
class CiSwitchSliderX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSwitchSliderX, "TiSwitchSlider")
    long GetPosition() const { return GetLongProperty(switch_slider::kPosition); }
    void SetPosition(long position) { SetLongProperty(switch_slider::kPosition, position); }
    // A method call with the position as its only argument, for showing a state without raising an
    // event.
    void SetPositionNoEvent(long position) {
        InvokeMethod(switch_slider::kSetPositionNoEvent, {(long long)position});
    }
    long GetPositionCount() const { return GetLongProperty(switch_slider::kPositionCount); }
    void SetPositionCount(long count) { SetLongProperty(switch_slider::kPositionCount, count); }
    // The captions of the positions go in one string, passed on unsplit; the widget takes it
    // apart.
    void SetPositionCaptions(LPCSTR captions) { SetTextProperty(switch_slider::kPositionCaptions, captions); }
};

// Has its own identifiers, so those of the slider switch are not interchangeable with them in code
// that works by identifier.
class CiSwitchRotaryX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSwitchRotaryX, "TiSwitchRotary")
    long GetPosition() const { return GetLongProperty(switch_rotary::kPosition); }
    void SetPosition(long position) { SetLongProperty(switch_rotary::kPosition, position); }
    void SetPositionCount(long count) { SetLongProperty(switch_rotary::kPositionCount, count); }
};

// Adds no typed calls: its properties and methods are reached through the inherited GetProperty,
// SetProperty and InvokeMethod.
class CiSwitchQuadX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSwitchQuadX, "TiSwitchQuad")
};

class CiSwitchLedX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSwitchLedX, "TiSwitchLed")
    BOOL GetActive() const { return GetBoolProperty(switch_led::kActive); }
    void SetActive(BOOL on) { SetBoolProperty(switch_led::kActive, on); }
    // The comparison puts a bool, not an int, into the argument list, as SetBoolProperty does for
    // SetActive.
    void SetActiveNoEvent(BOOL on) { InvokeMethod(switch_led::kSetActiveNoEvent, {on != FALSE}); }
};

// A slider with a real-valued position. As with the knob, the bounds are written one at a time and
// the position is not clamped here.
class CiSliderX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiSliderX, "TiSlider")
    double GetPosition() const { return GetDoubleProperty(slider::kPosition); }
    void SetPosition(double position) { SetDoubleProperty(slider::kPosition, position); }
    void SetPositionNoEvent(double position) { InvokeMethod(slider::kSetPositionNoEvent, {position}); }
    void SetPositionMin(double value) { SetDoubleProperty(slider::kMinimum, value); }
    void SetPositionMax(double value) { SetDoubleProperty(slider::kMaximum, value); }
};

// The text of the label can be set with the inherited SetCaption; only the colours have calls of
// their own.
class CiLabelX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiLabelX, "TiLabel")
    void SetFontColor(COLORREF color) { SetColorProperty(label::kFontColor, color); }
    // Writes label::kBackgroundColor, whereas the inherited SetBackColor writes DISPID_BACKCOLOR.
    void SetBackgroundColor(COLORREF color) { SetColorProperty(label::kBackgroundColor, color); }
};

// The text goes through edit::kText, while the window text calls go through DISPID_CAPTION.
class CiEditX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiEditX, "TiEdit")
    CString GetText() const { return GetTextProperty(edit::kText); }
    void SetText(LPCSTR text) { SetTextProperty(edit::kText, text); }
};

class CiAnalogOutputX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiAnalogOutputX, "TiAnalogOutput")
    double GetValue() const { return GetDoubleProperty(analog_output::kValue); }
    void SetValue(double value) { SetDoubleProperty(analog_output::kValue, value); }
};

// A list whose items pair a caption with a number. The selection is read and set by that number,
// not by place in the list: after AddItem("Fast", 7), SetSelectedItemValue(7) asks for that item
// even if it is the first.
class CiModeComboBoxX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiModeComboBoxX, "TiModeComboBox")
    void AddItem(LPCSTR caption, long value) {
        // The caption comes first and its value second; a null caption is sent as an empty string.
        InvokeMethod(mode_combo::kAddItem, {std::string(caption ? caption : ""), (long long)value});
    }
    void Clear() { InvokeMethod(mode_combo::kClear); }
    long GetSelectedItemValue() const { return GetLongProperty(mode_combo::kSelectedValue); }
    void SetSelectedItemValue(long value) { SetLongProperty(mode_combo::kSelectedValue, value); }
    long GetItemCount() const { return GetLongProperty(mode_combo::kItemCount); }
};

class CiPanelX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiPanelX, "TiPanel")
    void SetTitleFontName(LPCSTR name) { SetTextProperty(panel::kTitleFont, name); }
};

class CiPhonePadX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiPhonePadX, "TiPhonePad")
};

// The plot: its channels, axes, cursors and annotations through the plot widget (GetPlot);
// null without a window.
class CiPlotX : public CInstrumentCtrl {
    VELTRIM_INSTRUMENT_WRAPPER_BODY(CiPlotX, "TiPlot")
    PlotWidget* GetPlot() const { return dynamic_cast<PlotWidget*>(GetInstrument()); }
    // Needs only the property route, so it does not use GetPlot.
    void SetTitle(LPCSTR title) { SetTextProperty(plot::kTitle, title); }
    // GetPlot casts on each call and gives null without a window, in which case this does nothing.
    // Follow it with EndUpdate on the same widget: both look the plot up anew, so a widget
    // replaced in between would get the end without the beginning.
    void BeginUpdate() {
        if (PlotWidget* p = GetPlot()) p->BeginUpdate();
    }
    void EndUpdate() {
        if (PlotWidget* p = GetPlot()) p->EndUpdate();
    }
    // FALSE without a plot; the test of p comes first, so the widget is not touched when it is
    // null.
    BOOL GetToolEngaged() const {
        PlotWidget* p = GetPlot();
        return p && p->ToolEngaged();
    }
};

// Registers every class of the kit with the dialog templates (done once when the library
// loads; calling it again is harmless).
void RegisterInstrumentControlClasses();
// A new wrapper of the class (for templates); null for a class the kit does not have.
CInstrumentCtrl* CreateInstrumentCtrl(const char* className);
