// Makers of each kind's widget, one per window class; the classes table in
// instrument_classes.cpp lists them. Internal to the kit.
#pragma once

class InstrumentWidget;
class QWidget;
class QwtAbstractScale;

// Sets a Qwt scale to the range between a and b (in either order).
void SetRangeScale(QwtAbstractScale* scale, double a, double b);

namespace instruments {

InstrumentWidget* MakeKnob(QWidget* parent);
InstrumentWidget* MakeLedRectangle(QWidget* parent);
InstrumentWidget* MakeLedBar(QWidget* parent);
InstrumentWidget* MakeLedMatrix(QWidget* parent);
InstrumentWidget* MakeLinearGauge(QWidget* parent);
InstrumentWidget* MakeAngularGauge(QWidget* parent);
InstrumentWidget* MakeAnalogDisplay(QWidget* parent);
InstrumentWidget* MakeCompass(QWidget* parent);
InstrumentWidget* MakeSlidingCompass(QWidget* parent);
InstrumentWidget* MakeRotationDisplay(QWidget* parent);
InstrumentWidget* MakeSpectrumDisplay(QWidget* parent);
InstrumentWidget* MakeSevenSegmentAnalog(QWidget* parent);
InstrumentWidget* MakeSevenSegmentInteger(QWidget* parent);
InstrumentWidget* MakeSevenSegmentHexadecimal(QWidget* parent);
InstrumentWidget* MakeSevenSegmentClock(QWidget* parent);
InstrumentWidget* MakeSevenSegmentClockSMPTE(QWidget* parent);
InstrumentWidget* MakeLCDMatrix(QWidget* parent);
InstrumentWidget* MakeSwitchToggle(QWidget* parent);
InstrumentWidget* MakeSwitchRocker(QWidget* parent);
InstrumentWidget* MakeSwitchSlider(QWidget* parent);
InstrumentWidget* MakeSwitchRotary(QWidget* parent);
InstrumentWidget* MakeSwitchQuad(QWidget* parent);
InstrumentWidget* MakeSwitchLed(QWidget* parent);
InstrumentWidget* MakeSlider(QWidget* parent);
InstrumentWidget* MakeLabel(QWidget* parent);
InstrumentWidget* MakeEdit(QWidget* parent);
InstrumentWidget* MakeAnalogOutput(QWidget* parent);
InstrumentWidget* MakeModeComboBox(QWidget* parent);
InstrumentWidget* MakePanel(QWidget* parent);
InstrumentWidget* MakePhonePad(QWidget* parent);
InstrumentWidget* MakePlot(QWidget* parent);

} // namespace instruments
