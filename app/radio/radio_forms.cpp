// The radio view's form and Compact View's button column, declared in code, with the two
// small button icons of the radio form. Places are in dialog units.
#include "mfc/precompiled.h"

#include "radio/radioview.h"
// Model control panels: the Icom, OptoScan, PCR-100 and NRD-535 forms.
#include "radio/icom_views.h"
// Model control panels: the plain, OptoCom and PCR-1000/1500 forms.
#include "radio/opto_pcr_views.h"
// Model control panels: the PCR-2500 forms.
#include "radio/pcr2500_views.h"
// Model control panels: the AOR forms.
#include "radio/aor_views.h"

#include "radio/RadioFrame.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr DWORD kFormStyle = WS_CHILD;
constexpr DWORD kRadioFormsIconButton = BS_ICON | 0x300 | 0xC00; // centred both ways

DialogControlTemplate RadioFormsInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy,
                                           const char* text = "") {
    return dlg::Control(text, id, windowClass, 0, x, y, cx, cy);
}

// Tuning: a check box whose check only the view's handler changes.
DialogControlTemplate ManualCheckBox(const char* text, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control(text, id, "Button", BS_CHECKBOX | WS_TABSTOP, x, y, cx, cy);
}

} // namespace

DialogTemplate RadioViewFormTemplate() {
    DialogTemplate form{"", 0, 0, 430, 150, kFormStyle};
    // Frequency: the main display, what is tuned, and the entry beside the knob.
    form.Add(RadioFormsInstrument("TiSevenSegmentAnalog", IDC_RV_MAIN_DISPLAY, 7, 7, 150, 28))
        .Add(RadioFormsInstrument("TiLabel", IDC_RV_CAPTION_LABEL, 7, 38, 150, 10))
        .Add(RadioFormsInstrument("TiLabel", IDC_RV_RADIO_NAME, 7, 50, 100, 10))
        .Add(RadioFormsInstrument("TiLabel", IDC_RV_BANDWIDTH_LABEL, 110, 50, 47, 10))
        .Add(RadioFormsInstrument("TiKnob", IDC_RV_TUNING_KNOB, 165, 7, 60, 60))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_STEP_UP, 230, 7, 20, 14))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_STEP_DOWN, 230, 25, 20, 14))
        .Add(dlg::EditText(IDC_RV_FREQUENCY_ENTRY, 256, 7, 70, 12))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_MHZ_LAMP, 330, 7, 22, 6))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_KHZ_LAMP, 330, 14, 22, 6))
        .Add(dlg::PushButton("MHz", IDC_RV_ENTER_MHZ, 256, 22, 34, 12))
        .Add(dlg::PushButton("kHz", IDC_RV_ENTER_KHZ, 292, 22, 34, 12))
        .Add(dlg::LText("Step:", IDC_STATIC, 256, 40, 20, 8))
        .Add(dlg::EditText(IDC_RV_STEP_ENTRY, 278, 38, 38, 12))
        .Add(dlg::Control("", IDC_RV_STEP_SPIN, "msctls_updown32", UDS_ARROWKEYS, 316, 38, 10, 12))
        .Add(RadioFormsInstrument("TiSevenSegmentInteger", IDC_RV_MEMORY_DISPLAY, 256, 54, 40, 16))
        .Add(dlg::Control("", IDC_RV_MEMORY_SPIN, "msctls_updown32", UDS_ARROWKEYS, 296, 54, 10, 16))
        .Add(dlg::PushButton("Write", IDC_RV_MEMORY_WRITE, 308, 54, 28, 12))
        .Add(dlg::PushButton("Read", IDC_RV_MEMORY_READ, 338, 54, 28, 12))
        // Signal.
        .Add(RadioFormsInstrument("TiAngularGauge", IDC_RV_SIGNAL_METER, 370, 7, 55, 48))
        .Add(RadioFormsInstrument("TiSevenSegmentAnalog", IDC_RV_SIGNAL_DISPLAY, 370, 58, 55, 14))
        .Add(RadioFormsInstrument("TiLedBar", IDC_RV_SIGNAL_BAR, 165, 70, 85, 8));
    // The VFO buttons: two-state, showing the held VFO; the view flips them itself. A click tunes
    // the radio to the VFO; a right click stores the tuning shown into it, the window's own.
    for (int i = 0; i < 5; ++i)
        form.Add(dlg::Control("VFO " + std::to_string(i + 1), UINT(IDC_RV_VFO1 + i), "Button",
                              BS_CHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 7 + 31 * i, 64, 29, 14));
    // Tuning aids.
    form.Add(dlg::PushButton("Band Step", IDC_RV_SNAP_BAND_STEP, 165, 82, 42, 12))
        .Add(dlg::PushButton("Tune Step", IDC_RV_SNAP_TUNING_STEP, 209, 82, 42, 12))
        // The view's handlers flip these three themselves (tuning): not auto check boxes.
        .Add(ManualCheckBox("Band snap", IDC_RV_BAND_STEP_SNAP, 256, 74, 52, 10))
        .Add(ManualCheckBox("Step snap", IDC_RV_TUNING_STEP_SNAP, 256, 86, 52, 10))
        .Add(ManualCheckBox("Follow", IDC_RV_FREQUENCY_FOLLOWING, 312, 74, 50, 10))
        .Add(dlg::PushButton("", IDC_RV_SELECT_BAND, 312, 86, 16, 14, kRadioFormsIconButton))
        .Add(dlg::PushButton("", IDC_RV_MARK_RECORDING, 330, 86, 16, 14, kRadioFormsIconButton))
        .Add(dlg::PushButton("Channel", IDC_RV_SHOW_CHANNEL, 370, 76, 55, 14));
    // Status lamps, captioned as the mini status window's; the control lamp shows LOCAL or REMOTE
    // as it changes. The settings lamp shows the code of the first difference between the VFO and
    // the radio: a number only an engine trace explains, so it stays hidden until the operator
    // asks for the diagnostics.
    const struct {
        UINT id;
        const char* caption;
    } lamps[] = {{IDC_RV_STATUS_LAMP1, "SCAN"}, {IDC_RV_STATUS_LAMP2, "HOLD"},
                 {IDC_RV_STATUS_LAMP3, "L/O"},  {IDC_RV_STATUS_LAMP4, "SQL"},
                 {IDC_RV_STATUS_LAMP5, ""},     {IDC_RV_STATUS_LAMP6, "REMOTE"}};
    for (int i = 0; i < 6; ++i) {
        DialogControlTemplate lamp =
            RadioFormsInstrument("TiLedRectangle", lamps[i].id, 7 + 26 * i, 82, 24, 10, lamps[i].caption);
        form.Add(lamps[i].id == IDC_RV_STATUS_LAMP5 ? dlg::Hidden(lamp) : lamp);
    }
    // Audio and activity.
    form.Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_LIVE_LAMP, 7, 98, 24, 10))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_PLAYBACK_LAMP, 33, 98, 24, 10))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_LIVE_INDICATOR, 59, 98, 30, 10))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_RECORDER_INDICATOR, 91, 98, 30, 10))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_RX_LAMP, 123, 98, 16, 10))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_TX_LAMP, 141, 98, 16, 10))
        .Add(RadioFormsInstrument("TiLedRectangle", IDC_RV_RECOVERY_LAMP, 7, 112, 30, 10))
        .Add(RadioFormsInstrument("TiEdit", IDC_RV_CAPTION_EDIT, 40, 112, 117, 12))
        .Add(RadioFormsInstrument("TiSwitchToggle", IDC_RV_PLAYBACK_SWITCH, 7, 126, 30, 18))
        .Add(RadioFormsInstrument("TiKnob", IDC_RV_LEVEL_KNOB, 40, 126, 22, 22))
        // Receiver controls of a plain receiver.
        .Add(dlg::LText("Squelch", IDC_STATIC, 165, 100, 40, 8))
        .Add(RadioFormsInstrument("TiKnob", IDC_RV_SQUELCH_KNOB, 165, 110, 38, 38))
        .Add(dlg::LText("Volume", IDC_STATIC, 210, 100, 40, 8))
        .Add(RadioFormsInstrument("TiKnob", IDC_RV_VOLUME_KNOB, 210, 110, 38, 38))
        .Add(RadioFormsInstrument("TiPhonePad", IDC_RV_PHONE_PAD, 370, 94, 55, 54));
    return form;
}

// Compact View's narrow column of four large buttons.
DialogTemplate CompactViewFormTemplate() {
    DialogTemplate form{"", 0, 0, 40, 146, kFormStyle};
    const UINT buttons[] = {27038, 27029, 27037, 27034}; // resume, apply lock-outs, pause, lock out
    for (int i = 0; i < 4; ++i)
        form.Add(dlg::PushButton("", buttons[i], 4, 4 + 35 * i, 32, 32, kRadioFormsIconButton));
    return form;
}

namespace {

// A 16 x 16 icon: a band bracket (band selection) or a red dot in a ring (mark the recording).
QImage SmallIcon(bool band) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (band) {
        p.setPen(QPen(QColor(40, 110, 200), 1.6));
        p.drawLine(QPointF(2, 13), QPointF(14, 13));
        p.drawLine(QPointF(4, 13), QPointF(4, 4));
        p.drawLine(QPointF(12, 13), QPointF(12, 4));
        p.setPen(QPen(QColor(60, 170, 80), 1.4));
        QPainterPath trace;
        trace.moveTo(4, 10);
        trace.cubicTo(6, 2, 10, 2, 12, 10);
        p.drawPath(trace);
    } else {
        p.setPen(QPen(QColor(70, 90, 110), 1.4));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QRectF(5, 5, 6, 6));
    }
    return image;
}

} // namespace

void AddRadioViewResources(CResourceModule& module) {
    module.AddDialog(IDD_RADIO_VIEW, RadioViewFormTemplate());
    module.AddDialog(IDD_COMPACT_VIEW, CompactViewFormTemplate());
    module.AddIcon(IDI_RV_SELECT_BAND, SmallIcon(true));
    module.AddIcon(IDI_RV_MARK_RECORDING, SmallIcon(false));
    module.AddString(IDC_RV_STEP_UP,
                     "Step the frequency up (right button: down); Shift x1000, Ctrl x100, Alt x10");
    module.AddString(IDC_RV_STEP_DOWN,
                     "Step the frequency down (right button: up); Shift x1000, Ctrl x100, Alt x10");

    // ---- radioview_status: Ctrl+F1..Ctrl+F5 press the VFO memory buttons 1..5 ----
    std::vector<ACCEL> vfoKeys;
    for (WORD i = 0; i < 5; ++i)
        vfoKeys.push_back({BYTE(FVIRTKEY | FCONTROL), WORD(VK_F1 + i), WORD(IDC_RV_VFO1 + i)});
    module.AddAccelerators(IDR_RADIO_CONTROL, vfoKeys);
    // Tuning: the arrow-key step dialog.
    AddArrowKeyStepsResources(module);
    // Model control panels: the Icom, OptoScan, PCR-100 and NRD-535 forms.
    AddIcomViewForms(module);
    // Model control panels: the plain, OptoCom and PCR-1000/1500 forms.
    AddOptoPcrViewForms(module);
    // Model control panels: the PCR-2500 forms.
    AddPcr2500ViewForms(module);
    // Model control panels: the AOR forms.
    AddAorViewForms(module);
}
