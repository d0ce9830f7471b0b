// The occupancy scope's control bar (form 27405) and its export dialog (27426).
#include "mfc/precompiled.h"

#include "scopes/AirTimeFrame.h"

#include "mfc/dialog_template.h"

namespace {

// Builds two dialog templates in memory and returns them by value: the scope's bar, which is a
// child form, and the export dialog. Both are assembled by chained Add calls, and this helper
// supplies the instrument controls, which have no caption and no extra style and are told apart by
// window class and id. Code that drives a control finds it by that id, so an id changed here must
// change there too.
DialogControlTemplate AirTimeInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

} // namespace

DialogTemplate AirTimeBarTemplate() {
    DialogTemplate form{"", 0, 0, 500, 52, WS_CHILD};
    // The shared plot controls go in first. This scope's own controls start at x = 192, as the
    // correlator's do, so a wider shared block would run into both bars.
    AddPlotBarControls(form);
    form.Add(dlg::PushButton("Export", IDC_AT_EXPORT, 192, 32, 40, 14))
        .Add(AirTimeInstrument("TiLedRectangle", IDC_AT_STATE, 236, 13, 40, 12))
        .Add(dlg::LText("Frequency", IDC_STATIC, 282, 4, 64, 8))
        .Add(AirTimeInstrument("TiSevenSegmentAnalog", IDC_AT_CURSOR_FREQUENCY, 282, 13, 64, 16))
        .Add(dlg::LText("Busy %", IDC_STATIC, 350, 4, 30, 8))
        .Add(AirTimeInstrument("TiSevenSegmentInteger", IDC_AT_CURSOR_PERCENT, 350, 13, 30, 16))
        .Add(dlg::LText("Sweeps", IDC_STATIC, 384, 4, 40, 8))
        .Add(AirTimeInstrument("TiSevenSegmentInteger", IDC_AT_SWEEPS, 384, 13, 40, 16))
        .Add(dlg::LText("Hours", IDC_STATIC, 428, 4, 28, 8))
        .Add(AirTimeInstrument("TiSevenSegmentInteger", IDC_AT_HOURS, 428, 13, 28, 16));
    return form;
}

DialogTemplate AirTimeExportTemplate() {
    DialogTemplate dialog{"Export Occupancy Study", 0, 0, 236, 150};
    // Fixed labels share IDC_STATIC, but the "10 %" text has its own id so that code can find and
    // rewrite it.
    dialog.Add(dlg::LText("Occupancy threshold", IDC_STATIC, 8, 8, 90, 8))
        .Add(AirTimeInstrument("TiSlider", IDC_ATX_THRESHOLD, 8, 18, 170, 22))
        .Add(dlg::LText("10 %", IDC_ATX_THRESHOLD_TEXT, 184, 24, 44, 8))
        .Add(dlg::LText("Channels in study", IDC_STATIC, 8, 46, 90, 8))
        .Add(AirTimeInstrument("TiSevenSegmentInteger", IDC_ATX_CHANNEL_TOTAL, 100, 44, 40, 14))
        .Add(dlg::LText("Below threshold", IDC_STATIC, 8, 62, 90, 8))
        .Add(AirTimeInstrument("TiSevenSegmentInteger", IDC_ATX_CHANNEL_COUNT, 100, 60, 40, 14))
        .Add(dlg::LText("Group file", IDC_STATIC, 8, 82, 56, 8))
        .Add(dlg::EditText(IDC_ATX_GROUP_FILE, 66, 80, 162, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Roster file", IDC_STATIC, 8, 98, 56, 8))
        .Add(dlg::EditText(IDC_ATX_ROSTER_FILE, 66, 96, 162, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Name", IDC_STATIC, 8, 114, 56, 8))
        .Add(dlg::EditText(IDC_ATX_OBJECT_NAME, 66, 112, 162, 12, ES_AUTOHSCROLL))
        .Add(dlg::DefPushButton("Export", IDOK, 124, 132, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 178, 132, 50, 14));
    return dialog;
}
