// The band scope's form (dialog 27256): the settings column on the left, the read-outs above
// the plot, which takes the rest of the view.
#include "mfc/precompiled.h"

#include "scopes/RFBandScope.h"

#include "mfc/dialog_template.h"

// Builds the form in dialog units, with fixed positions: the settings column runs from x 4 to 152,
// and everything else starts at 158 and ends at 520, 4 units short of the right edge. The plot
// fills y 66 to 302, below the read-outs, the alert row and the option row. The three alert lists
// have no CBS_SORT style, because the alarm level and the saved delay depend on items staying in
// the order they are added. Their height of 80 includes the opened list.
DialogTemplate RFBandScopeFormTemplate() {
    DialogTemplate form{"", 0, 0, 524, 306, WS_CHILD};
    // Captions with an ID of their own can be reached separately at run time; those with
    // IDC_STATIC share one ID and cannot.
    const ScopeSettingsRow rows[] = {
        {"Start MHz", IDC_STATIC, IDC_RFA_START, false},
        {"Stop MHz", IDC_STATIC, IDC_RFA_STOP, false},
        {"Step kHz", IDC_STATIC, IDC_RFB_STEP, false},
        {"Res BW", IDC_STATIC, IDC_RFA_BANDWIDTH, true},
        {"Mode", IDC_RFA_MODE_CAPTION, IDC_RFA_MODE, true},
        {"Attenuator", IDC_RFA_ATTENUATOR_CAPTION, IDC_RFA_ATTENUATOR, true},
        {"Option A", IDC_RFA_OPTION_A_CAPTION, IDC_RFA_OPTION_A, true},
        {"Option B", IDC_RFA_OPTION_B_CAPTION, IDC_RFA_OPTION_B, true},
        {"Colours", IDC_STATIC, IDC_RFA_COLOR_SCHEME, true},
    };
    AddScopeSettingsColumn(form, rows, std::size(rows));
    // These positions do not follow the table above, so the rows must end before y 216.
    form.Add(ScopeInstrument("TiSwitchLed", IDC_RFB_DISPLAY_MODE, 4, 216, 9, 9))
        .Add(dlg::LText("Signal Profile", IDC_STATIC, 15, 217, 60, 8))
        .Add(ScopeInstrument("TiSwitchLed", IDC_RFB_FAST_MODE, 80, 216, 9, 9))
        .Add(dlg::LText("Fast Mode", IDC_STATIC, 91, 217, 60, 8));
    form.Add(ScopeInstrument("TiSwitchQuad", IDC_RFA_PAN_ZOOM, 4, 232, 44, 44))
        .Add(dlg::PushButton("Erase", ID_ANALYZER_ERASE, 52, 232, 100, 12))
        .Add(dlg::PushButton("Select Band", ID_SELECT_BAND, 52, 247, 100, 12))
        .Add(dlg::PushButton("Zoom Normal", ID_ZOOM_NORMAL, 52, 262, 100, 12))
        .Add(dlg::LText("Reset", IDC_STATIC, 4, 282, 40, 8))
        .Add(dlg::PushButton("Max", ID_RESET_MAXIMUM, 52, 280, 48, 12))
        .Add(dlg::PushButton("Min", ID_RESET_MINIMUM, 104, 280, 48, 12))
        .Add(dlg::LText("Threshold", IDC_STATIC, 404, 7, 40, 8))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFB_THRESHOLD_VALUE, 404, 18, 38, 14))
        .Add(ScopeInstrument("TiSlider", IDC_RFB_THRESHOLD, 446, 5, 74, 26));
    form.Add(dlg::Control("Current Activity", IDC_RFA_PEAK_PANEL, "TiPanel", 0, 158, 3, 116, 14))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_PEAK_FREQUENCY, 158, 18, 76, 14))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_PEAK_LEVEL, 236, 18, 38, 14))
        .Add(dlg::LText("Cursor", IDC_STATIC, 280, 7, 40, 8))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_POINTER_FREQUENCY, 280, 18, 76, 14))
        .Add(ScopeInstrument("TiSevenSegmentAnalog", IDC_RFA_POINTER_LEVEL, 358, 18, 38, 14))
        .Add(ScopeInstrument("TiPlot", IDC_RFA_PLOT, 158, 66, 362, 236));
    // The alerts: alarm level, hold delay and time-out, the alert state and the log's settings,
    // then the three options.
    form.Add(dlg::LText("Alarm", IDC_RFB_ALARM_CAPTION, 158, 38, 24, 8))
        .Add(dlg::ComboBox(IDC_RFB_ALARM, 184, 36, 56, 80, CBS_DROPDOWNLIST | WS_VSCROLL))
        .Add(dlg::LText("Delay", IDC_RFB_ALERT_DELAY_CAPTION, 244, 38, 22, 8))
        .Add(dlg::ComboBox(IDC_RFB_ALERT_DELAY, 268, 36, 44, 80, CBS_DROPDOWNLIST | WS_VSCROLL))
        .Add(dlg::LText("Time-out", IDC_RFB_TIME_OUT_CAPTION, 316, 38, 32, 8))
        .Add(dlg::ComboBox(IDC_RFB_TIME_OUT, 350, 36, 48, 80, CBS_DROPDOWNLIST | WS_VSCROLL))
        .Add(ScopeInstrument("TiLedRectangle", IDC_RFB_ALERT_STATE, 404, 36, 52, 12))
        .Add(dlg::PushButton("Log Settings", ID_BAND_SCOPE_LOG_SETTINGS, 460, 36, 60, 12));
    // A switch and its caption take 11 + 56 = 67 units from x, and the three places allow for
    // that: 158 + 67 = 225 lies before 236, and 236 + 67 = 303 before 306. A longer caption needs
    // the spacing changed too.
    const struct {
        const char* caption;
        UINT id;
        int x;
    } options[] = {{"Tune on Alert", IDC_RFB_TUNE_ON_ALERT, 158},
                   {"Log Alerts", IDC_RFB_LOG_ALERTS, 236},
                   {"Record Audio", IDC_RFB_RECORD_AUDIO, 306}};
    for (const auto& option : options)
        form.Add(ScopeInstrument("TiSwitchLed", option.id, option.x, 52, 9, 9))
            .Add(dlg::LText(option.caption, IDC_STATIC, option.x + 11, 53, 56, 8));
    return form;
}
