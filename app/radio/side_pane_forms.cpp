// The forms of the VFO pane, the Multi-Radio pane and the decoder bars, declared in code, and
// the VFO scan's start and stop icons. Places are in dialog units.
#include "radio/DecoderBar.h"
#include "radio/SearchSlaveView.h"
#include "radio/VFOView.h"

#include "mfc/resources.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace {

// Builds the dialog templates of the VFO pane, the Multi-Radio pane and two decoder bars, and
// draws two scan icons, all in memory. The form builders return templates by value, and
// AddSidePaneResources files them in a resource module under the ids the panes look up. This
// helper puts the window class first and passes style 0, so the instruments get no style bits from
// here. A form and its view share nothing but control ids, so an id changed on one side leaves the
// other without its control.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy,
                                 const char* text = "") {
    return dlg::Control(text, id, windowClass, 0, x, y, cx, cy);
}

// 0x300 and 0xC00 are BS_CENTER and BS_VCENTER, which put the icon in the middle of the button.
constexpr DWORD kIconButton = BS_ICON | 0x300 | 0xC00;

DialogTemplate VfoForm() {
    DialogTemplate form{"", 0, 0, 330, 112, WS_CHILD};
    form.Add(dlg::LText("Frequency (MHz)", IDC_STATIC, 50, 4, 70, 8))
        .Add(dlg::LText("Mode", IDC_STATIC, 124, 4, 50, 8))
        .Add(dlg::LText("Info", IDC_STATIC, 180, 4, 60, 8));
    // Rows are 16 units apart and 13 high. Row 5 starts at 94 and ends at 107, inside the form's
    // 112; a row 6 would end at 123 and be cut off.
    for (int i = 0; i < CVFOView::kVfos; ++i) {
        const int y = 14 + 16 * i;
        // Buttons and lamps have consecutive ids, while frequency, mode and info ids interleave in
        // threes: row 2 uses each first id plus 6. The resource ids must keep that layout.
        form.Add(dlg::PushButton("VFO " + std::to_string(i + 1), UINT(IDC_VFO_BUTTON1 + i), 4, y, 30, 13))
            .Add(Instrument("TiLedRectangle", UINT(IDC_VFO_LAMP1 + i), 37, y + 3, 9, 7))
            .Add(Instrument("TiAnalogOutput", UINT(IDC_VFO_FREQUENCY1 + 3 * i), 50, y, 70, 13))
            .Add(Instrument("TiModeComboBox", UINT(IDC_VFO_MODE1 + 3 * i), 124, y, 52, 13))
            .Add(Instrument("TiEdit", UINT(IDC_VFO_INFO1 + 3 * i), 180, y, 84, 13));
    }
    form.Add(Instrument("TiLabel", IDC_VFO_LABEL, 272, 4, 54, 8, "VFO Scan"))
        .Add(Instrument("TiKnob", IDC_VFO_DWELL, 276, 14, 46, 46))
        .Add(Instrument("TiLedRectangle", IDC_VFO_SCAN_LAMP, 276, 63, 46, 10))
        .Add(dlg::PushButton("", IDC_VFO_START, 276, 77, 22, 14, kIconButton))
        .Add(dlg::PushButton("", IDC_VFO_STOP, 300, 77, 22, 14, kIconButton));
    return form;
}

DialogTemplate SearchSlaveForm() {
    DialogTemplate form{"", 0, 0, 344, 112, WS_CHILD};
    form.Add(Instrument("TiLabel", IDC_SS_FIRST_RADIO, 4, 4, 90, 10))
        .Add(Instrument("TiLabel", IDC_SS_SECOND_RADIO, 98, 4, 90, 10))
        .Add(dlg::Control("", IDC_SS_QUEUE, "SysListView32", LVS_REPORT | WS_BORDER, 4, 18, 184, 90))
        .Add(dlg::LText("Priority", IDC_STATIC, 194, 4, 40, 8))
        .Add(Instrument("TiSwitchRotary", IDC_SS_PRIORITY, 194, 14, 40, 40))
        .Add(dlg::LText("Preemption", IDC_STATIC, 240, 4, 44, 8))
        .Add(Instrument("TiSlider", IDC_SS_PREEMPT, 240, 14, 16, 70))
        .Add(Instrument("TiSevenSegmentAnalog", IDC_SS_PREEMPT_DISPLAY, 258, 14, 30, 14))
        .Add(dlg::GroupBox("Squelch", IDC_SS_SQUELCH_FRAME, 292, 4, 48, 50))
        .Add(Instrument("TiKnob", IDC_SS_SQUELCH, 301, 16, 30, 30));
    return form;
}

// The tone bar: the reader's name, the ID, the kind lamp and (tone bar only) the DTMF text.
DialogTemplate DecoderBarForm(bool withText) {
    // The short bar ends 4 units after the lamp (158 + 28 + 4 = 190), just where the text of the
    // long one begins.
    DialogTemplate form{"", 0, 0, withText ? 270 : 190, 16, WS_CHILD};
    form.Add(Instrument("TiLabel", IDC_DB_NAME, 2, 3, 60, 10))
        .Add(Instrument("TiLCDMatrix", IDC_DB_ID, 64, 2, 90, 12))
        .Add(Instrument("TiLedRectangle", IDC_DB_KIND_LAMP, 158, 3, 28, 10));
    if (withText) form.Add(Instrument("TiLabel", IDC_DB_TEXT, 190, 3, 76, 10));
    return form;
}

// Start: a green triangle; stop: a red square.
QImage ScanIcon(bool start) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would outline the shapes in black.
    p.setPen(Qt::NoPen);
    if (start) {
        p.setBrush(QColor(30, 150, 60));
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
    } else {
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(3, 3, 10, 10));
    }
    return image;
}

} // namespace

// The one function here visible to other files. Both decoder bars come from one builder, so a
// moved control moves in both.
void AddSidePaneResources(CResourceModule& module) {
    module.AddDialog(IDD_VFO_VIEW, VfoForm());
    module.AddDialog(IDD_SEARCH_SLAVE_VIEW, SearchSlaveForm());
    module.AddDialog(IDD_TONE_BAR, DecoderBarForm(true));
    module.AddDialog(IDD_WAVE_TONE_BAR, DecoderBarForm(false));
    module.AddIcon(26007, ScanIcon(true));
    module.AddIcon(26006, ScanIcon(false));
}
