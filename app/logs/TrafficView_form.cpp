// The traffic analyzer's resources: the panel's form (27396), the cycle wait dialog (27463), the
// window's menu and strings.
#include "logs/TrafficView.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/shell_module.h"

namespace {

DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

// A caption above an instrument of the same width.
void AddCaptioned(DialogTemplate& form, const char* caption, const char* windowClass, UINT id, int x, int y,
                  int cx) {
    form.Add(dlg::LText(caption, IDC_STATIC, x, y, cx, 8)).Add(Instrument(windowClass, id, x, y + 9, cx, 14));
}

} // namespace

DialogTemplate TrafficPanelTemplate() {
    DialogTemplate form{"", 0, 0, 596, 80, WS_CHILD};
    // The analyzer: rig, state and recording lamps, buttons and chart mode.
    form.Add(Instrument("TiLabel", IDC_TA_RIG_NAME, 4, 4, 176, 12))
        .Add(Instrument("TiLedRectangle", IDC_TA_STATE, 4, 20, 50, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_DETAIL_LAMP, 58, 20, 38, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_SUMMARY_LAMP, 100, 20, 38, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_LOGGING_LAMP, 142, 20, 38, 14))
        .Add(dlg::PushButton("Resume", IDC_TA_RESUME, 4, 40, 40, 14))
        .Add(dlg::PushButton("Pause", IDC_TA_PAUSE, 48, 40, 40, 14))
        .Add(dlg::PushButton("Reset", IDC_TA_RESET, 92, 40, 40, 14))
        .Add(dlg::PushButton("Logging", IDC_TA_LOG_SETTINGS, 136, 40, 44, 14))
        .Add(dlg::PushButton("Detail File", IDC_TA_DETAIL_FILE, 4, 58, 56, 14))
        .Add(dlg::PushButton("Summary File", IDC_TA_SUMMARY_FILE, 64, 58, 60, 14));
    // The engine's pace and the disk.
    AddCaptioned(form, "Last Cycle", "TiSevenSegmentClock", IDC_TA_CYCLE_CLOCK, 190, 4, 62);
    AddCaptioned(form, "Chan/s", "TiSevenSegmentAnalog", IDC_TA_CHANNELS_PER_SECOND, 256, 4, 40);
    AddCaptioned(form, "Cycle s", "TiSevenSegmentAnalog", IDC_TA_CYCLE_SECONDS, 300, 4, 40);
    AddCaptioned(form, "Channels", "TiSevenSegmentInteger", IDC_TA_CHANNELS, 344, 4, 40);
    AddCaptioned(form, "Cycles", "TiSevenSegmentInteger", IDC_TA_CYCLES, 388, 4, 40);
    AddCaptioned(form, "Hours", "TiSevenSegmentInteger", IDC_TA_HOURS, 432, 4, 30);
    AddCaptioned(form, "Disk", "TiLedBar", IDC_TA_DISK, 466, 4, 64);
    // The channel under the chart's pointer.
    form.Add(Instrument("TiLedRectangle", IDC_TA_TOTALS_LAMP, 190, 39, 32, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_PEAK_LAMP, 226, 39, 32, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_CURRENT_LAMP, 262, 39, 32, 14));
    AddCaptioned(form, "Frequency", "TiSevenSegmentAnalog", IDC_TA_FREQUENCY, 300, 30, 62);
    AddCaptioned(form, "Signal", "TiSevenSegmentAnalog", IDC_TA_SIGNAL, 366, 30, 36);
    AddCaptioned(form, "Air Time", "TiSevenSegmentAnalog", IDC_TA_AIR_TIME, 406, 30, 44);
    AddCaptioned(form, "Erlangs", "TiSevenSegmentAnalog", IDC_TA_OCCUPANCY, 454, 30, 36);
    AddCaptioned(form, "Calls", "TiSevenSegmentInteger", IDC_TA_CALLS, 494, 30, 36);
    AddCaptioned(form, "YY", "TiSevenSegmentInteger", IDC_TA_YEAR, 190, 56, 20);
    AddCaptioned(form, "MM", "TiSevenSegmentInteger", IDC_TA_MONTH, 214, 56, 20);
    AddCaptioned(form, "DD", "TiSevenSegmentInteger", IDC_TA_DAY, 238, 56, 20);
    AddCaptioned(form, "HH", "TiSevenSegmentInteger", IDC_TA_HOUR, 262, 56, 20);
    form.Add(dlg::LText("Chart Mode", IDC_STATIC, 300, 56, 230, 8))
        .Add(dlg::ComboBox(IDC_TA_CHART_MODE, 300, 65, 230, 120, CBS_DROPDOWNLIST | WS_VSCROLL));
    // The squelch.
    form.Add(dlg::CText("Squelch", IDC_TA_SQUELCH_CAPTION, 540, 4, 52, 8))
        .Add(Instrument("TiKnob", IDC_TA_SQUELCH, 540, 13, 52, 52));
    return form;
}

DialogTemplate CycleWaitTemplate() {
    DialogTemplate dialog{"Please Wait", 0, 0, 200, 64};
    dialog.Add(dlg::LText("Waiting for the end of the scan cycle of", IDC_STATIC, 8, 8, 184, 8))
        .Add(dlg::LText("", IDC_TA_RIG_NAME, 8, 20, 184, 8))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 75, 42, 50, 14));
    return dialog;
}

void AddTrafficAnalyzerResources() {
    CResourceModule& m = VeltrimResources();
    m.AddDialog(IDD_TRAFFIC_PANEL, TrafficPanelTemplate());
    m.AddDialog(IDD_CYCLE_WAIT, CycleWaitTemplate());
    m.AddString(IDR_TRAFFIC_ANALYZER,
                "Traffic Analyzer\nTraffic\nTraffic Analyzer\n"
                "Traffic Analyzer Files (*.qwm)\n.qwm\nTraffic Analyzer\nTraffic Analyzer");
    using menu::Item;
    using menu::Popup;
    MenuResource analyzer;
    analyzer.items = {
        MainMenuPopup("&File"),
        Popup("&Action", {Item("&Clear Scan List", ID_TRAFFIC_CLEAR_SCAN_LIST),
                          Item("Clear &History List", ID_TRAFFIC_CLEAR_HISTORY)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_TRAFFIC_ANALYZER, std::move(analyzer));
    RegisterDocTemplateClass(IDR_TRAFFIC_ANALYZER, &CreateTrafficAnalyzerTemplate);
}
