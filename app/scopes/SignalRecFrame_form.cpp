// The signal data recorder's control panel (form 27399).
#include "mfc/precompiled.h"

#include "scopes/SignalRecFrame.h"

#include "mfc/dialog_template.h"

namespace {

// Builds the panel's dialog template in memory, in dialog units. SignalRecViewTemplate adds the
// controls from left to right, using Instrument for a control known by its window class and
// Labelled for one with a caption above it. The ids given here are those that
// CSignalRecView::DoDataExchange binds, and a control left out leaves its member without a window,
// which the view tests for before use.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

// A caption over its display.
void Labelled(DialogTemplate& form, const char* caption, const char* windowClass, UINT id, int x, int y,
              int cx, int cy) {
    // The display starts 9 units below the caption's top, so a cell at y = 32 with cy = 14 ends at
    // 55.
    form.Add(dlg::LText(caption, IDC_STATIC, x, y, cx, 8)).Add(Instrument(windowClass, id, x, y + 9, cx, cy));
}

} // namespace

DialogTemplate SignalRecViewTemplate() {
    // The height must hold the rotary switch, the lowest control: 32 + 9 + 44 = 85 of 86.
    DialogTemplate form{"", 0, 0, 524, 86, WS_CHILD};
    form.Add(dlg::PushButton("Start", ID_SIGNAL_REC_START, 4, 4, 38, 14))
        .Add(dlg::PushButton("Pause", ID_SIGNAL_REC_PAUSE, 46, 4, 38, 14))
        .Add(dlg::PushButton("Trigger", ID_SIGNAL_REC_TRIGGER, 88, 4, 38, 14))
        .Add(dlg::PushButton("Logging", IDC_SR_LOGGING, 4, 22, 44, 14))
        .Add(dlg::CheckBox("Beep", IDC_SR_BEEP, 52, 22, 50, 14))
        .Add(Instrument("TiLabel", IDC_SR_RIG_NAME, 4, 42, 122, 10))
        .Add(Instrument("TiLedRectangle", IDC_SR_STATE, 4, 58, 38, 12))
        .Add(Instrument("TiLedRectangle", IDC_SR_MANUAL_LED, 46, 58, 38, 12))
        .Add(Instrument("TiLedRectangle", IDC_SR_LOGGING_LED, 88, 58, 38, 12));
    const struct {
        const char* caption;
        UINT edit, led;
        int x;
    } intervals[] = {{"Seconds", IDC_SR_SECONDS, IDC_SR_SECONDS_LED, 134},
                     {"Minutes", IDC_SR_MINUTES, IDC_SR_MINUTES_LED, 178},
                     {"Hours", IDC_SR_HOURS, IDC_SR_HOURS_LED, 222}};
    // Each group takes 38 units, the light starting at x + 30 and being 8 wide, which leaves 6
    // before the next group. ES_NUMBER limits typing only, so pasted text is still checked by
    // IntervalChanged.
    for (const auto& interval : intervals)
        form.Add(dlg::LText(interval.caption, IDC_STATIC, interval.x, 4, 40, 8))
            .Add(dlg::EditText(interval.edit, interval.x, 13, 28, 12, ES_AUTOHSCROLL | ES_NUMBER))
            .Add(Instrument("TiLedRectangle", interval.led, interval.x + 30, 14, 8, 10));
    Labelled(form, "Cycles", "TiSevenSegmentInteger", IDC_SR_CYCLES, 134, 32, 24, 14);
    // The spin has no buddy style, so it writes no number itself; CyclesSpun updates the display
    // beside it.
    form.Add(dlg::Control("", IDC_SR_CYCLES_SPIN, "msctls_updown32", UDS_ARROWKEYS, 160, 41, 10, 14));
    // Wide enough for each position's mode to be named around the knob.
    Labelled(form, "Trigger mode", "TiSwitchRotary", IDC_SR_MODE, 180, 32, 84, 44);
    Labelled(form, "Pass time", "TiSevenSegmentClock", IDC_SR_PASS_TIME, 270, 4, 60, 14);
    Labelled(form, "Since trigger", "TiSevenSegmentClock", IDC_SR_SINCE_TRIGGER, 334, 4, 60, 14);
    Labelled(form, "Channels", "TiSevenSegmentInteger", IDC_SR_CHANNELS, 398, 4, 36, 14);
    Labelled(form, "Passes", "TiSevenSegmentInteger", IDC_SR_PASSES, 438, 4, 36, 14);
    Labelled(form, "Chan/sec", "TiSevenSegmentAnalog", IDC_SR_RATE, 270, 32, 44, 14);
    Labelled(form, "Pass sec", "TiSevenSegmentAnalog", IDC_SR_PASS_SECONDS, 318, 32, 44, 14);
    Labelled(form, "Frequency", "TiSevenSegmentAnalog", IDC_SR_FREQUENCY, 366, 32, 60, 14);
    Labelled(form, "Level", "TiSevenSegmentAnalog", IDC_SR_LEVEL, 430, 32, 44, 14);
    // The caption has an id of its own so that the view can remove it together with the knob.
    form.Add(dlg::CText("Squelch", IDC_SR_SQUELCH_CAPTION, 482, 4, 38, 8))
        .Add(Instrument("TiKnob", IDC_SR_SQUELCH, 485, 13, 32, 32));
    return form;
}
