// The forms of the windows beside the radio panel, declared in code: the mini status bar's
// four forms and its frame buttons' bitmaps, the VFO pane, the Multi-Radio pane and the
// decoder bars, with the VFO scan's icons. Places are in dialog units.
#include "mfc/precompiled.h"

#include "radio/RadioFrame.h"
#include "radio/decoder_bar.h"
#include "radio/mini_status.h"
#include "radio/search_slave_view.h"
#include "radio/vfo_view.h"

#include "mfc/resources.h"
#include "shell/rig.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <initializer_list>

namespace {

// Unlike dlg::Control, this takes the window class first and the text last. Instruments get style
// 0, so only the class, id and place tell them apart here.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy,
                                 const char* text = "") {
    return dlg::Control(text, id, windowClass, 0, x, y, cx, cy);
}

// 0x300 is BS_CENTER and 0xC00 is BS_VCENTER, which keep the icon in the middle of the button.
constexpr DWORD kIconButton = BS_ICON | 0x300 | 0xC00;

// What every form shows: the frequency, the state lamps, quick tuning and the frame's buttons.
DialogTemplate CommonForm(int height) {
    // The width is fixed, and the controls added here end at x = 202 and y = 76. A caller that
    // passes a larger height has the space below that to fill.
    DialogTemplate form{"", 0, 0, 206, height, WS_CHILD};
    form.Add(Instrument("TiSevenSegmentAnalog", IDC_MS_FREQUENCY, 4, 4, 120, 22))
        .Add(Instrument("TiLabel", IDC_MS_RIG_NAME, 4, 28, 120, 9))
        .Add(Instrument("TiAngularGauge", IDC_MS_S_METER, 128, 4, 74, 52));
    // The order of this table is the left-to-right order of the lamps.
    const struct {
        UINT id;
        const char* caption;
    } lamps[] = {{IDC_MS_SCANNING, "SCAN"},
                 {IDC_MS_HOLD, "HOLD"},
                 {IDC_MS_LOCK_OUT_MODE, "L/O"},
                 {IDC_MS_SQUELCH, "SQL"},
                 {IDC_MS_RECORDER, "REC"}};
    // The bound must match the table above. Lamps are 22 wide at a pitch of 24, so the fifth ends
    // at 4 + 96 + 22 = 122, just before the meter at 128.
    for (int i = 0; i < 5; ++i)
        form.Add(Instrument("TiLedRectangle", lamps[i].id, 4 + 24 * i, 39, 22, 9, lamps[i].caption));
    form.Add(Instrument("TiLedMatrix", IDC_MS_QUICK_TUNE, 4, 50, 64, 8));
    // The ids are computed, so the lamp ids must stay consecutive from IDC_MS_VFO1.
    for (int i = 0; i < CMiniStatusBar::kVfoLeds; ++i)
        form.Add(Instrument("TiSwitchLed", UINT(IDC_MS_VFO1 + i), 72 + 11 * i, 50, 10, 8));
    const UINT frameButtons[] = {ID_RESUME_SCANNING, ID_PAUSE_SCANNING, ID_RADIO_LOCK_OUT,
                                 ID_RADIO_TEMP_LOCK_OUT};
    // The control ids are command ids, so a click reaches the parent as WM_COMMAND carrying the
    // command itself. The last button ends at x = 90, before the mute button at 94.
    for (int i = 0; i < 4; ++i)
        form.Add(dlg::PushButton("", frameButtons[i], 4 + 22 * i, 61, 20, 14, BS_BITMAP));
    // 0x1000 is BS_PUSHLIKE: mute looks like a button that stays down, and as an auto check box it
    // flips its own check when clicked.
    form.Add(dlg::Control("", IDC_MS_MUTE, "Button", BS_AUTOCHECKBOX | 0x1000, 94, 61, 20, 14))
        .Add(Instrument("TiKnob", IDC_MS_VOLUME, 116, 58, 18, 18))
        .Add(Instrument("TiLedBar", IDC_MS_AUDIO_LEVEL, 138, 64, 64, 8));
    return form;
}

DialogTemplate ReceiverForm() {
    return CommonForm(80);
}

// Trunking scanners add the ID, its hold and store buttons and the trunking views' buttons.
// The browse-only form is the trunk trackers': it also shows the four text lines their panel
// mirrors into it.
DialogTemplate TrunkingForm(bool browseOnly) {
    // The browse-only height makes room for the four text lines, the last of which ends at 109 +
    // 30 + 9 = 148.
    DialogTemplate form = CommonForm(browseOnly ? 152 : 108);
    form.Add(Instrument("TiLCDMatrix", IDC_MS_ID, 4, 79, 88, 12))
        .Add(Instrument("TiLedRectangle", IDC_MS_ID_HOLD, 95, 81, 34, 9, "ID HOLD"))
        .Add(dlg::PushButton("", IDC_MS_ID_HOLD_BUTTON, 132, 79, 20, 14, BS_BITMAP))
        .Add(dlg::PushButton("", ID_STORE_ID_AND_LOCK_OUT, 154, 79, 20, 14, BS_BITMAP));
    // The browse-only form has no control with this id, so code shared by both forms must cope
    // with finding none.
    if (!browseOnly) form.Add(Instrument("TiLedRectangle", IDC_MS_SEARCHING, 177, 81, 25, 9, "SRCH"));
    const UINT viewButtons[] = {
        IDC_MS_SCAN_KEY, IDC_MS_KEY_PASS4,         IDC_MS_LOCK_OUT_TOGGLE, IDC_MS_HOLD_KEY, 28543,
        28544,           ID_APPLY_STORED_LOCK_OUTS};
    // Seven buttons at a pitch of 18 end at 4 + 108 + 16 = 128, which leaves the monitor button
    // its place at 132. Another entry in the table would overlap it.
    for (int i = 0; i < 7; ++i)
        form.Add(dlg::PushButton("", viewButtons[i], 4 + 18 * i, 94, 16, 12, kIconButton));
    form.Add(dlg::PushButton("", IDC_MS_MONITOR, 132, 94, 20, 12, kIconButton));
    if (browseOnly) {
        const UINT lines[] = {IDC_MS_LINE1, IDC_MS_LINE2, IDC_MS_LINE3, IDC_MS_STATUS_LINE};
        for (int i = 0; i < 4; ++i)
            form.Add(Instrument("TiLabel", lines[i], 4, 109 + 10 * i, 198, 9));
    }
    return form;
}

// A frame button's face: a glyph on a bevelled plate, pressed (down) or ringed (focus).
QImage ButtonFace(UINT id, int variant) {
    // Variant 0 is the plain face, 1 darkens the plate and 2 draws a blue border 2 pixels wide.
    // The glyph is the same in all three, so it does not shift when the button changes state.
    QImage image(28, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(variant == 1 ? QColor(150, 150, 150) : QColor(200, 200, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(variant == 2 ? QColor(30, 90, 200) : QColor(90, 90, 90), variant == 2 ? 2 : 1));
    // The half-pixel offset centres the 1-pixel pen on the outermost pixels. On whole coordinates,
    // antialiasing would smear the line over two rows. No brush is set yet, so the plate's fill
    // survives.
    p.drawRect(QRectF(0.5, 0.5, 27, 19));
    // From here shapes are filled only; with the border's pen left on, each glyph would get an
    // outline that changes with the variant.
    p.setPen(Qt::NoPen);
    // The cases are the first ids of each button's three bitmaps. A caller must pass that first id
    // with the variant, because the id of a pressed or focus bitmap would match no case of its
    // own.
    switch (id) {
    case IDB_MS_RESUME:
        p.setBrush(QColor(30, 150, 60));
        p.drawPolygon(QPolygonF({QPointF(10, 4), QPointF(20, 10), QPointF(10, 16)}));
        break;
    case IDB_MS_PAUSE:
        p.setBrush(QColor(200, 140, 20));
        p.drawRect(QRectF(9, 4, 4, 12));
        p.drawRect(QRectF(16, 4, 4, 12));
        break;
    case IDB_MS_LOCK_OUT:
    case IDB_MS_TEMP_LOCK_OUT:
        p.setBrush(id == IDB_MS_LOCK_OUT ? QColor(200, 40, 40) : QColor(230, 130, 40));
        p.drawEllipse(QRectF(8, 4, 12, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 9, 8, 2));
        break;
    case IDB_MS_ID_HOLD:
        p.setBrush(QColor(40, 90, 200));
        p.drawRect(QRectF(8, 5, 12, 10));
        break;
    default: // IDB_MS_STORE_ID
        p.setBrush(QColor(120, 60, 160));
        p.drawEllipse(QRectF(9, 5, 10, 10));
        break;
    }
    return image;
}

DialogTemplate VfoForm() {
    DialogTemplate form{"", 0, 0, 330, 112, WS_CHILD};
    form.Add(dlg::LText("Frequency (MHz)", IDC_STATIC, 50, 4, 70, 8))
        .Add(dlg::LText("Mode", IDC_STATIC, 124, 4, 50, 8))
        .Add(dlg::LText("Info", IDC_STATIC, 180, 4, 60, 8));
    // Button and lamp ids advance by one per row, but frequency, mode and info ids advance by
    // three. Row 2 (the third) sits at y = 46 and uses IDC_VFO_BUTTON1 + 2 and IDC_VFO_FREQUENCY1
    // + 6. The form's height fits six rows, the sixth ending at 14 + 80 + 13 = 107.
    for (int i = 0; i < CVFOView::kVfos; ++i) {
        const int y = 14 + 16 * i;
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

// The queue is a report-style list, and a dialog template cannot carry its columns. It shows no
// rows until its owner has inserted at least one.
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
    // Both widths leave 4 units after the last control: the text ends at 266 of 270, the lamp at
    // 186 of 190.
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
    // A new QImage holds uninitialised pixels, so this fill is required; transparent lets the
    // button's own face show around the glyph.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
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

// The two receiver ids share one layout but are registered separately, so either can be changed
// alone. In the bitmap loop the registered id moves with the variant while ButtonFace is given the
// first id: ID hold yields 27380, 27381 and 27382, all drawn from the glyph chosen by 27380.
void AddMiniStatusResources(CResourceModule& module) {
    module.AddDialog(IDD_MINI_STATUS_HF, ReceiverForm());
    module.AddDialog(IDD_MINI_STATUS_VHF, ReceiverForm());
    module.AddDialog(IDD_MINI_STATUS_TRUNKING, TrunkingForm(false));
    module.AddDialog(IDD_MINI_STATUS_TRUNKING_BROWSE, TrunkingForm(true));
    // Each button's bitmaps are three consecutive ids: up, then the ids its table names. The
    // first ids are not evenly spaced (ID hold starts at 27380), so they are listed.
    for (UINT first : {IDB_MS_RESUME, IDB_MS_PAUSE, IDB_MS_LOCK_OUT, IDB_MS_TEMP_LOCK_OUT, IDB_MS_ID_HOLD,
                       IDB_MS_STORE_ID})
        for (int variant = 0; variant < 3; ++variant)
            module.AddBitmap(first + UINT(variant), ButtonFace(first, variant));
}

// The start icon has the higher id, 26007, and stop the lower, 26006. The two decoder bars differ
// only in the text label, which the wave tone bar's form leaves out.
void AddSidePaneResources(CResourceModule& module) {
    module.AddDialog(IDD_VFO_VIEW, VfoForm());
    module.AddDialog(IDD_SEARCH_SLAVE_VIEW, SearchSlaveForm());
    module.AddDialog(IDD_TONE_BAR, DecoderBarForm(true));
    module.AddDialog(IDD_WAVE_TONE_BAR, DecoderBarForm(false));
    module.AddIcon(26007, ScanIcon(true));
    module.AddIcon(26006, ScanIcon(false));
}
