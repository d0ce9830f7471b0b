// The analyzer's form (dialog 27288): the settings column on the left, the plot on the right
// with the peak, pointer and marker read-outs below it.
#include "mfc/precompiled.h"

#include "scopes/RFAnalyzer.h"

#include "mfc/dialog_template.h"

// Builds the analyzer's dialog template in memory and returns it by value. Positions are fixed
// dialog units: settings, switches and buttons stay left of x = 158, while read-outs and plot fill
// the area from there to the right. The control ids given here are the ones the view's event map
// and commands answer to, so a control left out or renumbered loses its handler.
DialogTemplate RFAnalyzerFormTemplate() {
    // A child window without a title, since the form lives inside a view. Everything below has to
    // fit within 524 by 306.
    DialogTemplate form{"", 0, 0, 524, 306, WS_CHILD};
    // Radio, state and the sweep's own buttons.
    const ScopeSettingsRow rows[] = {
        {"Start MHz", IDC_STATIC, IDC_RFA_START, false},
        {"Stop MHz", IDC_STATIC, IDC_RFA_STOP, false},
        {"Bandwidth", IDC_STATIC, IDC_RFA_BANDWIDTH, true},
        {"Mode", IDC_RFA_MODE_CAPTION, IDC_RFA_MODE, true},
        {"Attenuator", IDC_RFA_ATTENUATOR_CAPTION, IDC_RFA_ATTENUATOR, true},
        {"Option A", IDC_RFA_OPTION_A_CAPTION, IDC_RFA_OPTION_A, true},
        {"Option B", IDC_RFA_OPTION_B_CAPTION, IDC_RFA_OPTION_B, true},
        {"Detail", IDC_STATIC, IDC_RFA_DETAIL, true},
        {"Colours", IDC_STATIC, IDC_RFA_COLOR_SCHEME, true},
    };
    // Rows appear in array order. A caption with an id of its own can be addressed singly, which
    // IDC_STATIC does not allow.
    AddScopeSettingsColumn(form, rows, std::size(rows));
    // Trace, marker and snap switches.
    const struct {
        const char* caption;
        UINT id;
        // Top left corner of the switch; its caption is placed relative to it. Columns are 51
        // apart and rows 13.
        int x, y;
    } switches[] = {
        {"Signal", IDC_RFA_SIGNAL_TRACE, 4, 216},     {"Average", IDC_RFA_AVERAGE_TRACE, 55, 216},
        {"Minimum", IDC_RFA_MINIMUM_TRACE, 106, 216}, {"Maximum", IDC_RFA_MAXIMUM_TRACE, 4, 229},
        {"Markers", IDC_RFA_MARKERS, 55, 229},        {"Band Snap", IDC_RFA_BAND_SNAP, 106, 229},
    };
    // The lamp is 9 wide and the caption runs from x + 11 to x + 49, which leaves 2 units before
    // the next column.
    for (const auto& s : switches)
        form.Add(ScopeInstrument("TiSwitchLed", s.id, s.x, s.y, 9, 9))
            .Add(dlg::LText(s.caption, IDC_STATIC, s.x + 11, s.y + 1, 38, 8));
    // Pan and zoom, and the display's buttons.
    form.Add(ScopeInstrument("TiSwitchQuad", IDC_RFA_PAN_ZOOM, 4, 244, 44, 44))
        .Add(dlg::PushButton("Erase", ID_ANALYZER_ERASE, 52, 244, 48, 12))
        .Add(dlg::PushButton("Select Band", ID_SELECT_BAND, 104, 244, 48, 12))
        .Add(dlg::PushButton("Sweep Between Markers", ID_SWEEP_BETWEEN_MARKERS, 52, 259, 100, 12))
        .Add(dlg::PushButton("Zoom to Fit", ID_ZOOM_TO_FIT, 52, 274, 48, 12))
        .Add(dlg::PushButton("Zoom Normal", ID_ZOOM_NORMAL, 104, 274, 48, 12))
        .Add(dlg::LText("Reset", IDC_STATIC, 4, 292, 40, 8))
        .Add(dlg::PushButton("Average", ID_RESET_AVERAGE, 52, 290, 32, 12))
        .Add(dlg::PushButton("Max", ID_RESET_MAXIMUM, 86, 290, 32, 12))
        .Add(dlg::PushButton("Min", ID_RESET_MINIMUM, 120, 290, 32, 12));
    // The read-outs above the plot, which takes the rest of the view.
    form.Add(dlg::Control("Peak Level", IDC_RFA_PEAK_PANEL, "TiPanel", 0, 158, 4, 116, 9))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_PEAK_FREQUENCY, 158, 15, 76, 14))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_PEAK_LEVEL, 236, 15, 38, 14))
        .Add(dlg::LText("Pointer", IDC_STATIC, 280, 5, 40, 8))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_POINTER_FREQUENCY, 280, 15, 76, 14))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_POINTER_LEVEL, 358, 15, 38, 14))
        .Add(dlg::LText("Differences", IDC_STATIC, 404, 5, 60, 8))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_DIFFERENCE_ONE_TWO, 404, 15, 57, 14))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_DIFFERENCE_THREE_FOUR, 463, 15, 57, 14))
        .Add(dlg::LText("Markers", IDC_STATIC, 158, 35, 30, 8));
    // The array order fixes the order on screen, marker one being leftmost.
    const UINT markers[] = {IDC_RFA_MARKER_ONE, IDC_RFA_MARKER_TWO, IDC_RFA_MARKER_THREE,
                            IDC_RFA_MARKER_FOUR};
    // A pitch of 82 for a width of 80 leaves gaps of 2. The fourth starts at 192 + 3 * 82 = 438
    // and ends at 518, just inside the plot's right edge at 520.
    for (int i = 0; i < 4; ++i)
        form.Add(ScopeInstrument("TiSevenSegmentAnalog", markers[i], 192 + i * 82, 33, 80, 12));
    // Starts at y = 50, below the marker read-outs that end at 45, and reaches 520 by 302, a
    // margin of 4 on both sides.
    form.Add(ScopeInstrument("TiPlot", IDC_RFA_PLOT, 158, 50, 362, 252));
    return form;
}
