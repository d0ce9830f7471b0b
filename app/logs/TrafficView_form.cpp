// The traffic analyzer's resources: the panel's form (27396), the cycle wait dialog (27463), the
// window's menu and strings.
#include "mfc/precompiled.h"

#include "logs/TrafficView.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// The window class name picks the widget that draws the instrument; the control itself gets an
// empty text and 0 where a style could stand, so whatever it shows has to be set once the window
// exists.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

// A caption above an instrument of the same width.
void AddCaptioned(DialogTemplate& form, const char* caption, const char* windowClass, UINT id, int x, int y,
                  int cx) {
    // The caption takes 8 units from y and the instrument 14 from y + 9, so a pair is 23 units
    // high. The form's rows at 4, 30 and 56 therefore end at 27, 53 and 79, just inside its height
    // of 80.
    form.Add(dlg::LText(caption, IDC_STATIC, x, y, cx, 8)).Add(Instrument(windowClass, id, x, y + 9, cx, 14));
}

// The panel's file buttons show a database table; its resume, pause, reset and log-settings
// buttons show the program's shared pictures.
// A database table: a drum of records; the summary's carries a bar chart, the detail's rows.
void DrawTable(QPainter& p, const QColor& colour, bool summary) {
    const QRectF drum(5, 5, 22, 22);
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour.lighter(150));
    QPainterPath body;
    body.moveTo(drum.left(), drum.top() + 3);
    body.lineTo(drum.left(), drum.bottom() - 3);
    // Qt counts angles counter-clockwise from three o'clock, so a sweep of 180 from 180 runs from
    // the left side through the bottom to the right: the front of the drum's lower rim.
    body.arcTo(QRectF(drum.left(), drum.bottom() - 6, drum.width(), 6), 180, 180);
    // The path stays open at the top. Filling closes it with a straight edge at y 8, and the
    // ellipse has to be painted afterwards to cover that edge.
    body.lineTo(drum.right(), drum.top() + 3);
    p.drawPath(body);
    p.setBrush(colour.lighter(175));
    p.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), 6));
    p.setPen(QPen(colour.darker(130), 1.5));
    if (summary) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(140));
        // The bars stand on y 24, and the tallest, 13, reaches y 11, where the lid's ellipse ends.
        // A taller bar would run into the lid.
        const qreal heights[] = {6, 11, 8, 13};
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(9 + 4 * i, 24 - heights[i], 3, heights[i]));
    } else {
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(9, 13 + 4.5 * i), QPointF(23, 13 + 4.5 * i));
    }
}

QImage TableIcon(bool summary) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted around the
    // drum.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTable(p, summary ? QColor(40, 150, 90) : QColor(40, 110, 200), summary);
    return image;
}

void AddPanelIcons(CResourceModule& m) {
    // The pictures are stored under the ids of the controls that show them, not under icon ids of
    // their own.
    m.AddIcon(IDC_TA_DETAIL_FILE, TableIcon(false));
    m.AddIcon(IDC_TA_SUMMARY_FILE, TableIcon(true));
}

} // namespace

DialogTemplate TrafficPanelTemplate() {
    // Narrow enough for the window's first size: the squelch knob at the right stays in view.
    DialogTemplate form{"", 0, 0, 554, 80, WS_CHILD};
    // The analyzer: rig, state and recording lamps, and the buttons (their icons say what
    // they do, their tips say it in words).
    form.Add(Instrument("TiLabel", IDC_TA_RIG_NAME, 4, 4, 144, 12))
        .Add(Instrument("TiLedRectangle", IDC_TA_STATE, 4, 20, 40, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_DETAIL_LAMP, 48, 20, 28, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_SUMMARY_LAMP, 80, 20, 36, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_LOGGING_LAMP, 120, 20, 28, 14));
    constexpr int kButtonSize = 23;
    // Buttons stand 24 units apart: the first at 4, the sixth at 124, ending at 147. A seventh
    // would start at 148 and run into the instruments, which begin at 156.
    for (std::size_t i = 0; i < std::size(kTrafficButtons); ++i)
        form.Add(dlg::PushButton("", kTrafficButtons[i].control, 4 + int(i) * (kButtonSize + 1), 40,
                                 kButtonSize, kButtonSize));
    // The engine's pace and the disk.
    constexpr int x = 156;
    // All offsets in this block count from x. Its widest rows end at x + 340, which is 496 and
    // leaves 6 units before the squelch at 502.
    AddCaptioned(form, "Last Cycle", "TiSevenSegmentClock", IDC_TA_CYCLE_CLOCK, x, 4, 62);
    AddCaptioned(form, "Chan/s", "TiSevenSegmentAnalog", IDC_TA_CHANNELS_PER_SECOND, x + 66, 4, 40);
    AddCaptioned(form, "Cycle s", "TiSevenSegmentAnalog", IDC_TA_CYCLE_SECONDS, x + 110, 4, 40);
    AddCaptioned(form, "Channels", "TiSevenSegmentInteger", IDC_TA_CHANNELS, x + 154, 4, 40);
    AddCaptioned(form, "Cycles", "TiSevenSegmentInteger", IDC_TA_CYCLES, x + 198, 4, 40);
    AddCaptioned(form, "Hours", "TiSevenSegmentInteger", IDC_TA_HOURS, x + 242, 4, 30);
    AddCaptioned(form, "Disk", "TiLedBar", IDC_TA_DISK, x + 276, 4, 64);
    // The channel under the chart's pointer.
    form.Add(Instrument("TiLedRectangle", IDC_TA_TOTALS_LAMP, x, 39, 32, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_PEAK_LAMP, x + 36, 39, 32, 14))
        .Add(Instrument("TiLedRectangle", IDC_TA_CURRENT_LAMP, x + 72, 39, 32, 14));
    AddCaptioned(form, "Frequency", "TiSevenSegmentAnalog", IDC_TA_FREQUENCY, x + 110, 30, 62);
    AddCaptioned(form, "Signal", "TiSevenSegmentAnalog", IDC_TA_SIGNAL, x + 176, 30, 36);
    AddCaptioned(form, "Air Time", "TiSevenSegmentAnalog", IDC_TA_AIR_TIME, x + 216, 30, 44);
    AddCaptioned(form, "Erlangs", "TiSevenSegmentAnalog", IDC_TA_OCCUPANCY, x + 264, 30, 36);
    AddCaptioned(form, "Calls", "TiSevenSegmentInteger", IDC_TA_CALLS, x + 304, 30, 36);
    AddCaptioned(form, "YY", "TiSevenSegmentInteger", IDC_TA_YEAR, x, 56, 20);
    AddCaptioned(form, "MM", "TiSevenSegmentInteger", IDC_TA_MONTH, x + 24, 56, 20);
    AddCaptioned(form, "DD", "TiSevenSegmentInteger", IDC_TA_DAY, x + 48, 56, 20);
    AddCaptioned(form, "HH", "TiSevenSegmentInteger", IDC_TA_HOUR, x + 72, 56, 20);
    // A combo box's height in a dialog template includes its opened list, which is why 120 may
    // exceed what is left of the form.
    form.Add(dlg::LText("Chart Mode", IDC_STATIC, x + 110, 56, 230, 8))
        .Add(dlg::ComboBox(IDC_TA_CHART_MODE, x + 110, 65, 230, 120, CBS_DROPDOWNLIST | WS_VSCROLL));
    // The squelch.
    form.Add(dlg::CText("Squelch", IDC_TA_SQUELCH_CAPTION, 502, 4, 48, 8))
        .Add(Instrument("TiKnob", IDC_TA_SQUELCH, 502, 14, 48, 48));
    return form;
}

DialogTemplate CycleWaitTemplate() {
    DialogTemplate dialog{"Please Wait", 0, 0, 200, 64};
    // The empty line reuses the panel's rig name id. Control ids need to be unique within one
    // dialog, not across dialogs.
    dialog.Add(dlg::LText("Waiting for the end of the scan cycle of", IDC_STATIC, 8, 8, 184, 8))
        .Add(dlg::LText("", IDC_TA_RIG_NAME, 8, 20, 184, 8))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 75, 42, 50, 14));
    return dialog;
}

void AddTrafficAnalyzerResources() {
    CResourceModule& m = VeltrimResources();
    m.AddDialog(IDD_TRAFFIC_PANEL, TrafficPanelTemplate());
    m.AddDialog(IDD_CYCLE_WAIT, CycleWaitTemplate());
    AddPanelIcons(m);
    // MFC document templates read this string by position, split at the newlines: title, document
    // name, name for File New, filter, extension, and the two registry names. A newline too many
    // or too few shifts all that follow.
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
    // The string, the menu and the template's factory share one id, because a document template
    // looks up its resources by a single number.
    RegisterDocTemplateClass(IDR_TRAFFIC_ANALYZER, &CreateTrafficAnalyzerTemplate);
}
