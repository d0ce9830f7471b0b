// Dispatch ids of the instrument controls, by kind: properties (k...), methods (k... with a
// verb) and events (kEvent...). Ids not listed are kept and read back as written. Every kind
// also has DISPID_BACKCOLOR (-501) and DISPID_CAPTION (-518).
#pragma once

namespace knob {
inline constexpr int kFont = 1; // the font object: its Name
inline constexpr int kOption = 2;
inline constexpr int kColor = 4; // indicator colour while tuning by hand (copied into 5)
inline constexpr int kIndicatorColor = 5;
inline constexpr int kKnobColor = 18;
inline constexpr int kTickCount = 24;
inline constexpr int kPosition = 39;
inline constexpr int kMaximum = 40;
inline constexpr int kMinimum = 41;
inline constexpr int kRotation = 43; // degrees over the whole range
inline constexpr int kIncrement = 44;
inline constexpr int kUnitText = 45;
inline constexpr int kSetPositionNoEvent = 46;
inline constexpr int kEventPositionChange = 4;
inline constexpr int kEventReset = 8; // double click: back to the default
inline constexpr int kEventMouseDown = 9;
inline constexpr int kEventMouseUp = 11;
inline constexpr int kEventMouseUpAlso = 13;
inline constexpr int kEventKeyDown = 14; // (short& key, short shift)
inline constexpr int kEventPositionChangeUser = 18;
} // namespace knob

namespace led_rectangle {
inline constexpr int kActive = 1;
inline constexpr int kActiveColor = 2;
inline constexpr int kCaption = 7;
inline constexpr int kCaptionColor = 9;
inline constexpr int kInactiveColor = 10;
inline constexpr int kColor = 14; // frame around the lamp
inline constexpr int kEventClick = 2;
inline constexpr int kEventClickAlso = 3;
inline constexpr int kEventMouseDown = 6;
inline constexpr int kEventMouseMove = 7;
inline constexpr int kEventMouseUp = 8;
} // namespace led_rectangle

namespace led_bar {
inline constexpr int kBorderStyle = 7;
inline constexpr int kSegmentCount = 8;
inline constexpr int kActiveColor = 9;
inline constexpr int kValue = 19; // percent
} // namespace led_bar

namespace led_matrix {
inline constexpr int kActiveColor = 2; // colour of lit cells without their own
inline constexpr int kRowCount = 11;
inline constexpr int kColumnCount = 12;
inline constexpr int kInactiveColor = 19;
inline constexpr int kSetCellColor = 14;  // (row, column, colour)
inline constexpr int kSetCellText = 21;   // (row, column, text)
inline constexpr int kSetCellActive = 32; // (row, column, on)
inline constexpr int kGetCellActive = 33; // (row, column)
inline constexpr int kEventCellClick = 3; // (row, column)
} // namespace led_matrix

namespace linear_gauge {
inline constexpr int kPosition = 1; // pointer 0
inline constexpr int kPointerCount = 2;
inline constexpr int kMinimum = 3;
inline constexpr int kMaximum = 4;
inline constexpr int kPointerColor = 5;
inline constexpr int kPosition2 = 6; // pointer 1
inline constexpr int kPointer2Color = 7;
inline constexpr int kReset = 43;              // every pointer to the minimum
inline constexpr int kSetPointerPosition = 44; // (index, value)
inline constexpr int kGetPointerPosition = 45; // (index)
inline constexpr int kEventClick = 5;
} // namespace linear_gauge

namespace angular_gauge {
inline constexpr int kCaption = 4;
inline constexpr int kLabel = 5;
inline constexpr int kTickLabelColor = 19;
inline constexpr int kSectionColor1 = 29; // 29..33: sections 1..5
inline constexpr int kSectionCount = 34;
inline constexpr int kSectionEnd1 = 35; // 35..38: ends of sections 1..4
inline constexpr int kFaceColor = 39;
inline constexpr int kValue = 65;
inline constexpr int kMaximum = 66;
inline constexpr int kMinimum = 67;
inline constexpr int kPointerColor = 98;
inline constexpr int kTickColor = 99;
} // namespace angular_gauge

namespace analog_display {
inline constexpr int kValue = 2;
inline constexpr int kDecimals = 4;
inline constexpr int kBackgroundColor = 6;
inline constexpr int kFontColor = 38;
} // namespace analog_display

namespace compass {
inline constexpr int kHeading = 1;
inline constexpr int kNeedleColor = 20;
} // namespace compass

namespace rotation_display {
inline constexpr int kAngle = 1; // degrees, wrapped into [0, 360)
inline constexpr int kColor = 20;
} // namespace rotation_display

namespace spectrum_display {
inline constexpr int kBarCount = 1;
inline constexpr int kMinimum = 2;
inline constexpr int kMaximum = 3;
inline constexpr int kBarColor = 4;
inline constexpr int kSetBar = 10; // (index, value)
inline constexpr int kClear = 11;
inline constexpr int kGetBar = 12; // (index)
// Bars of a fixed width with a gap between them, centred between the margins and narrowed
// while they do not fit; a width of 0 shares the whole width out among the bars.
inline constexpr int kBarWidth = 5;
inline constexpr int kBarGap = 6;
// Peak hold: each bar's highest level, falling by the decay (levels per second) once the bar
// is below it.
inline constexpr int kPeakHold = 7;
inline constexpr int kDecay = 8;
inline constexpr int kPeakColor = 9;
inline constexpr int kGetPeak = 13;       // (index)
inline constexpr int kMarginLeft = 14;    // pixels left of the bar area
inline constexpr int kMarginRight = 15;   // pixels right of it
inline constexpr int kEventMouseMove = 1; // (button, shift, x, y)
inline constexpr int kEventClick = 2;     // left button released over the control: (button, shift, x, y)
} // namespace spectrum_display

// Seven-segment displays: the analog one shows a real number, integer and hexadecimal ones a
// whole number, the clocks a time of day in seconds.
namespace seven_segment_analog {
inline constexpr int kDecimals = 1;
inline constexpr int kValue = 2;
inline constexpr int kShowSign = 3;     // a sign cell before the digits
inline constexpr int kLeadingZeros = 4; // fill the integer digits with zeros
inline constexpr int kDigitCount = 5;   // integer digits
inline constexpr int kBlank = 6;        // every segment off
inline constexpr int kSegmentColor = 9;
inline constexpr int kBackgroundColor = 14;
} // namespace seven_segment_analog

namespace seven_segment_integer {
inline constexpr int kValue = 1;
inline constexpr int kShowSign = 3;
inline constexpr int kLeadingZeros = 4;
inline constexpr int kDigitCount = 5;
inline constexpr int kBlank = 6;
inline constexpr int kSegmentColor = 8;
inline constexpr int kBackgroundColor = 13;
} // namespace seven_segment_integer

namespace seven_segment_clock {
inline constexpr int kSeconds = 1; // of the day; SMPTE adds frames
inline constexpr int kFramesPerSecond = 2;
inline constexpr int kSegmentColor = 8;
inline constexpr int kBlank = 12; // every segment off
inline constexpr int kBackgroundColor = 13;
inline constexpr int kSmpteSegmentColor = 10;
inline constexpr int kSmpteBackgroundColor = 15;
inline constexpr int kSetTime = 20; // (hours, minutes, seconds[, frames])
} // namespace seven_segment_clock

namespace lcd_matrix {
inline constexpr int kText = 1;
inline constexpr int kColumnCount = 8;
inline constexpr int kRowCount = 9;
inline constexpr int kCharacterColor = 14;
inline constexpr int kBackgroundColor = 25;
} // namespace lcd_matrix

namespace switch_toggle { // also the rocker switch
inline constexpr int kActive = 1;
inline constexpr int kEventClick = 2;
} // namespace switch_toggle

namespace switch_slider {
inline constexpr int kCaptionColor = 2;
inline constexpr int kPositionCount = 12;
inline constexpr int kPosition = 13;
inline constexpr int kPositionCaptions = 14; // "FM,FM-W,..."
inline constexpr int kTrackColor = 20;
inline constexpr int kSetPositionNoEvent = 32;
inline constexpr int kPointerColor = 59;
inline constexpr int kEventPositionChange = 1;
inline constexpr int kEventPositionChangeUser = 4;
} // namespace switch_slider

namespace switch_rotary {
inline constexpr int kKnobColor = 6;
inline constexpr int kPosition = 10;
inline constexpr int kPositionCount = 11;
inline constexpr int kPositionCaptions = 12;
inline constexpr int kEventPositionChange = 1;
} // namespace switch_rotary

namespace switch_quad {
inline constexpr int kColor = 15;
inline constexpr int kEventButton1 = 1; // 1..4: left, up, right, down
} // namespace switch_quad

namespace switch_led {
inline constexpr int kActive = 1;
inline constexpr int kSetActiveNoEvent = 14;
inline constexpr int kActiveColor = 30;
inline constexpr int kInactiveColor = 31;
inline constexpr int kEventClick = 1;
inline constexpr int kEventClickAlso = 2;
} // namespace switch_led

namespace slider {
inline constexpr int kTrackColor = 21;
inline constexpr int kPointerColor = 25;
inline constexpr int kPosition = 35;
inline constexpr int kMaximum = 36;
inline constexpr int kMinimum = 37;
inline constexpr int kSetPositionNoEvent = 42;
inline constexpr int kShowFocus = 45;
inline constexpr int kEventPositionChange = 4;
inline constexpr int kEventMouseDown = 9;
inline constexpr int kEventMouseUp = 11;
inline constexpr int kEventPositionChangeUser = 18;
} // namespace slider

namespace label {
inline constexpr int kAutoSize = 8;
inline constexpr int kBackgroundColor = 12;
inline constexpr int kOption = 14; // the alternative colour set when styled
inline constexpr int kFontColor = 39;
} // namespace label

namespace edit {
inline constexpr int kText = 25;
inline constexpr int kFontColor = 30;
inline constexpr int kEventEntered = 2;
inline constexpr int kEventMouseDown = 8;
inline constexpr int kEventKeyDown = 11;
} // namespace edit

namespace analog_output {
inline constexpr int kValue = 2;
inline constexpr int kDecimals = 4;
inline constexpr int kMinimum = 5;
inline constexpr int kMaximum = 6;
inline constexpr int kFontColor = 54;
inline constexpr int kEventMouseDown = 4;
inline constexpr int kEventKeyDown = 8;
inline constexpr int kEventValueChange = 10;
} // namespace analog_output

namespace mode_combo {
inline constexpr int kItemCount = 26;
inline constexpr int kSelectedValue = 31; // -1: nothing selected
inline constexpr int kFontColor = 33;
inline constexpr int kAddItem = 24; // (caption, value)
inline constexpr int kClear = 25;
inline constexpr int kEventChange = 2;
inline constexpr int kEventMouseDown = 8;
inline constexpr int kEventKeyDown = 11;
} // namespace mode_combo

namespace panel {
inline constexpr int kColor = 1;
inline constexpr int kBevelStyle = 2;
inline constexpr int kTitleFont = 3; // font name
inline constexpr int kTitleColor = 11;
} // namespace panel

namespace phone_pad {
inline constexpr int kKeyColor = 2;
inline constexpr int kKeyTextColor = 3;
inline constexpr int kEventKey = 1; // (key index 0..9 digits, 10 '.', 11 clear; shift)
} // namespace phone_pad

// The plot's events; its channels, axes, cursors and annotations have typed calls (plot.h).
namespace plot {
inline constexpr int kTitle = 1;
inline constexpr int kForegroundColor = 2;
inline constexpr int kDataViewColor = 3;
inline constexpr int kTitleColor = 4;
inline constexpr int kEventMouseMove = 1;    // (x, y) pixels
inline constexpr int kEventClickData = 2;    // (x, y) pixels
inline constexpr int kEventCursorChange = 3; // (cursor, pointer)
inline constexpr int kEventZoomBox = 4;      // (long& left, top, right, bottom, bool& cancel)
} // namespace plot
