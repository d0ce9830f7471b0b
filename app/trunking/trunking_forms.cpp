// The trunk-tracker panels' forms, declared in code (places in dialog units), their key icons
// and the keys' tips. One builder serves every model: the models differ in their bank count
// and in the BCT8's highway-patrol row.
#include "mfc/precompiled.h"

#include "trunking/bearcat_views.h"
#include "trunking/trunk_tracker_view.h"

#include "shell/glyphs.h"
#include "shell/resource.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"

#include <QImage>
#include <QPainter>

#include <optional>
#include <string>

namespace {

// Builds the dialog templates of the trunk-tracker panels and the service-search dialog, and
// registers them with a resource module. The two Add functions at the end pass a bank count and a
// highway flag to the form builder, which sizes the template and has the panel laid out in it. One
// key table feeds both the buttons on the form and the icons and tips, so a key's row keeps them
// together. The shared icons and tips are registered only with the general form; the model forms
// add just the BCT8's extra ones.
DialogControlTemplate TrunkingFormsInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy,
                                              const char* text = "") {
    // The 0 is the style: no tab stop is asked for, unlike the bank buttons and the state list.
    return dlg::Control(text, id, windowClass, 0, x, y, cx, cy);
}

// Filled by position, in the table and again for the BCT8's manual key, so the order of the fields
// matters.
struct TrunkingFormsKey {
    // Serves twice: as the button's control id and as the string id its tip is stored under.
    UINT id;
    const char* caption;
    const char* tip;
    // The id the drawn picture is registered under. It may differ from the control id, as for
    // Search (28464 and 28053).
    UINT icon;
    // The key's own picture; none: its icon is one of the program's shared pictures.
    std::optional<Glyph> glyph;
    // Read only when the picture is drawn; rows without a glyph leave it an invalid default
    // colour.
    QColor colour;
};
// The scanner's keys as the panel shows them.
const TrunkingFormsKey kTrunkingFormsKeys[] = {
    {IDC_TT_KEY_28462, "Scan", "Scan: resume the scanner's scan", IDI_RADIO_TO_PC, {}, {}},
    {IDC_TT_KEY_28464, "Search", "Search the scanner's ranges", 28053, Glyph::Scope, QColor(40, 110, 200)},
    {IDC_TT_HOLD_CURRENT, "Hold", "Hold on the current channel or bank", IDI_PAUSE, {}, {}},
    {IDC_TT_KEY_PASS4, "Manual", "Manual: stop on the scanner's channel", 27872, Glyph::Bars,
     QColor(150, 60, 170)},
    {IDC_TT_KEY_28469, "Srvc", "Service search of the last category", IDI_SCAN_LIST_LAST, {}, {}},
    {IDC_TT_SERVICE_SEARCH, "Service", "Service search: choose a category", 28499, Glyph::Radio,
     QColor(40, 110, 200)},
    {IDC_TT_KEY_28468, "Trunk", "Trunk search on or off", 28501, Glyph::Satellite, QColor(200, 50, 50)},
    {IDC_TT_KEY_28638, "Delay", "Channel delay", 28638, Glyph::Recorder, QColor(70, 90, 110)},
    {IDC_TT_KEY_28467, "Data", "Data key", 27271, Glyph::Document, QColor(70, 90, 110)},
    {IDC_TT_LOCKOUT, "L/Out", "Lock the current channel out, or back in", 28498, Glyph::Target,
     QColor(200, 50, 50)},
    {IDC_TT_ATTENUATOR, "Atten", "Attenuator of the current channel", 27531, Glyph::Speaker,
     QColor(70, 90, 110)},
    {IDC_TT_KEY_28542, "Priority", "Priority key", IDI_STOP, {}, {}},
    {IDC_TT_KEY_28543, "Menu", "Menu key", 28543, Glyph::Tabs, QColor(70, 90, 110)},
    {IDC_TT_KEY_28544, "Data 2", "Second data key", 28544, Glyph::Document, QColor(20, 140, 150)},
    {IDC_TT_SELECT_SCAN_LIST, "List", "Select a scan list", 27767, Glyph::Folder, QColor(220, 160, 40)},
    {IDC_TT_MARK_ALL, "Mark", "Mark every channel for a re-check", IDI_RESET, {}, {}},
    {IDC_TT_MINI_STATUS, "Mini", "Mini status window", 27169, Glyph::Cascade, QColor(40, 110, 200)},
    {IDC_TT_RECORDER, "Rec", "Audio recorder: record or play back", 27036, Glyph::Recorder,
     QColor(200, 50, 50)},
};

// Moves only the left-hand parts; the other columns have fixed places. The display lines end at 7
// + 150 = 157 and the next column starts at 162, so more than 5 extra units would make them
// overlap.
constexpr int kTrunkingFormsLeft = 7;

// Expects 1 to 20 banks: a higher count would run past the last bank id. The order of the Add
// calls is also the tab order of the form.
void AddPanel(DialogTemplate& form, int banks, bool highway) {
    // The scanner's display: three alpha-tag lines, the state line, channel tag and ID.
    form.Add(TrunkingFormsInstrument("TiLabel", IDC_TT_LINE1, kTrunkingFormsLeft, 7, 150, 11))
        .Add(TrunkingFormsInstrument("TiLabel", IDC_TT_LINE2, kTrunkingFormsLeft, 19, 150, 11))
        .Add(TrunkingFormsInstrument("TiLabel", IDC_TT_LINE3, kTrunkingFormsLeft, 31, 150, 11))
        .Add(TrunkingFormsInstrument("TiLabel", IDC_TT_STATUS_LINE, kTrunkingFormsLeft, 43, 150, 11))
        .Add(TrunkingFormsInstrument("TiLabel", IDC_TT_CHANNEL_TAG, 162, 7, 50, 11))
        .Add(TrunkingFormsInstrument("TiSevenSegmentAnalog", IDC_TT_ID_DISPLAY, 162, 20, 90, 22))
        .Add(TrunkingFormsInstrument("TiLedBar", IDC_TT_SIGNAL_METER, 162, 46, 90, 8));
    // The ID format and the scanner's indicators.
    const struct {
        UINT id;
        const char* caption;
    } leds[] = {
        {IDC_TT_TYPE1_LED, "TYPE I"},    {IDC_TT_TYPE2_LED, "TYPE II"},   {IDC_TT_LTR_LED, "LTR"},
        {IDC_TT_EDACS_LED, "EDACS"},     {IDC_TT_CTCSS_LED, "CTCSS"},     {IDC_TT_DCS_LED, "DCS"},
        {IDC_TT_HOLD_LED, "HOLD"},       {IDC_TT_SCAN_MODE_LED, "ID"},    {IDC_TT_FLAG31_LED, "ID HOLD"},
        {IDC_TT_FLAG28_LED, "P25"},      {IDC_TT_FLAG30_OFF_LED, "SRCH"}, {IDC_TT_FLAG25_LED, "PRI"},
        {IDC_TT_ID_FLAG0_LED, "I-CALL"}, {IDC_TT_PAUSED_LED, "PAUSE"},    {IDC_TT_ID_FLAG5_LED, "EMRG"}};
    for (std::size_t i = 0; i < std::size(leds); ++i) {
        // Three LEDs to a row, filled in table order. The last, "EMRG" at index 14, gets column 2
        // and row 4, so x = 330 and y = 47, ending at 55, above the matrices at 62.
        const int column = int(i % 3), row = int(i / 3);
        form.Add(TrunkingFormsInstrument("TiLedRectangle", leds[i].id, 258 + 36 * column, 7 + 10 * row, 34, 8,
                                         leds[i].caption));
    }
    // The frequency the radio reports, and what the base panel tunes with.
    form.Add(TrunkingFormsInstrument("TiSevenSegmentAnalog", IDC_RV_MAIN_DISPLAY, 372, 7, 120, 22))
        .Add(TrunkingFormsInstrument("TiLabel", IDC_RV_RADIO_NAME, 372, 31, 120, 10))
        .Add(TrunkingFormsInstrument("TiKnob", IDC_RV_TUNING_KNOB, 372, 43, 30, 30))
        .Add(dlg::EditText(IDC_RV_FREQUENCY_ENTRY, 406, 43, 60, 12));

    // Banks: a button and a LED each, and the trunk ID banks beside them.
    int y = 62;
    // Five or ten banks take one row, twenty take two.
    const int bankRows = banks > 10 ? 2 : 1;
    for (int i = 0; i < banks; ++i) {
        const int row = i / 10, column = i % 10;
        // Index 12 is bank 13: row 1, column 2, id 27679, at x = 51 and y = 78. A push-like check
        // box stays down while checked, but without the automatic style a click does not change
        // it; the program has to set the check.
        form.Add(dlg::Control(std::to_string(i + 1), IDC_TT_BANK1 + UINT(i), "Button",
                              BS_CHECKBOX | BS_PUSHLIKE | WS_TABSTOP, kTrunkingFormsLeft + 22 * column,
                              y + 16 * row, 20, 14));
    }
    // The LED strips follow the last button row: y becomes 78 with one row and 94 with two.
    y += 16 * bankRows;
    form.Add(TrunkingFormsInstrument("TiLedMatrix", IDC_TT_BANK_LEDS1, kTrunkingFormsLeft, y, 218, 6));
    // With ten banks or fewer the form has no second strip, so code that uses it must check that
    // it is there.
    if (banks > 10)
        form.Add(
            TrunkingFormsInstrument("TiLedMatrix", IDC_TT_BANK_LEDS2, kTrunkingFormsLeft, y + 8, 218, 6));
    // Placed apart from y, so the bank count does not move them. Both end at 144, above the keys
    // at 150.
    form.Add(TrunkingFormsInstrument("TiLedMatrix", IDC_TT_ID_MATRIX, 232, 62, 100, 82))
        .Add(TrunkingFormsInstrument("TiLedMatrix", IDC_TT_BANK_MODE_MATRIX, 336, 62, 30, 82));
    // The mode switches.
    form.Add(dlg::LText("Tone", IDC_STATIC, 372, 78, 30, 8))
        .Add(TrunkingFormsInstrument("TiSwitchSlider", IDC_TT_SQUELCH_SWITCH, 372, 88, 30, 34))
        .Add(dlg::LText("Priority", IDC_STATIC, 406, 78, 30, 8))
        .Add(TrunkingFormsInstrument("TiSwitchSlider", IDC_TT_PRIORITY_SWITCH, 406, 88, 30, 34))
        .Add(dlg::LText("Skip", IDC_STATIC, 440, 78, 30, 8))
        .Add(TrunkingFormsInstrument("TiSwitchSlider", IDC_TT_DATA_SKIP_SWITCH, 440, 88, 30, 34));

    // The keys, and the keypad.
    const int keysTop = 150;
    // Eighteen keys fill three rows of six, the last ending at 220. A nineteenth would open a row
    // at 222, which runs past the 226-unit form and into the highway row.
    for (std::size_t i = 0; i < std::size(kTrunkingFormsKeys); ++i) {
        const int column = int(i % 6), row = int(i / 6);
        form.Add(dlg::PushButton(kTrunkingFormsKeys[i].caption, kTrunkingFormsKeys[i].id,
                                 kTrunkingFormsLeft + 54 * column, keysTop + 24 * row, 52, 22));
    }
    const char* const pad[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "Func", "0", "E"};
    // Matched to the captions by index, not by digit: 0 stands at index 10, in the middle of the
    // bottom row, between the two keys that are not digits. Change both arrays together.
    const UINT padIds[] = {IDC_TT_DIGIT0 + 1, IDC_TT_DIGIT0 + 2, IDC_TT_DIGIT0 + 3, IDC_TT_DIGIT0 + 4,
                           IDC_TT_DIGIT0 + 5, IDC_TT_DIGIT0 + 6, IDC_TT_DIGIT0 + 7, IDC_TT_DIGIT0 + 8,
                           IDC_TT_DIGIT0 + 9, IDC_TT_KEY_27571,  IDC_TT_DIGIT0,     IDC_TT_KEY_28486};
    for (int i = 0; i < 12; ++i)
        form.Add(dlg::PushButton(pad[i], padIds[i], 340 + 30 * (i % 3), keysTop + 14 * (i / 3), 28, 12));
    // Shows the scanner's channel in the scan list.
    form.Add(dlg::PushButton("Channel", IDC_TT_SHOW_CHANNEL, 432, keysTop, 60, 14));

    // Whatever every model needs has to be added above this line.
    if (!highway) return;
    // Comes to 226, the height of the form without this row; the tallest part, the 30-unit switch,
    // ends at 256 of the taller form's 258.
    const int hy = keysTop + 76;
    // The combo box's height of 120 covers its dropped-down list, which is why it may exceed the
    // form's bottom edge.
    form.Add(dlg::LText("Highway patrol:", IDC_STATIC, kTrunkingFormsLeft, hy + 2, 56, 8))
        .Add(dlg::Control("", IDC_BCT8_STATE_LIST, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                          kTrunkingFormsLeft + 58, hy, 110, 120))
        .Add(TrunkingFormsInstrument("TiSwitchSlider", IDC_BCT8_HIGHWAY_SWITCH, 180, hy, 30, 30))
        .Add(TrunkingFormsInstrument("TiLedRectangle", IDC_BCT8_HIGHWAY_LED1, 214, hy, 34, 8, "HWY"))
        .Add(TrunkingFormsInstrument("TiLedRectangle", IDC_BCT8_HIGHWAY_LED2, 214, hy + 10, 34, 8, "PVT"))
        .Add(TrunkingFormsInstrument("TiLedRectangle", IDC_BCT8_LED_A, 250, hy, 34, 8, "ALERT"))
        .Add(TrunkingFormsInstrument("TiLedRectangle", IDC_BCT8_LED_B, 250, hy + 10, 34, 8, "WX"))
        .Add(dlg::PushButton("Alert", IDC_BCT8_ALERT_KEY, 290, hy, 44, 22))
        .Add(dlg::PushButton("Manual", IDC_BCT8_PASS4, 338, hy, 60, 22));
}

DialogTemplate TrunkingFormsPanelForm(int banks, bool highway) {
    // WS_CHILD because the panel lives inside a view; the 32 extra units hold the highway row.
    DialogTemplate form{"", 0, 0, 500, highway ? 258 : 226, WS_CHILD};
    AddPanel(form, banks, highway);
    return form;
}

DialogTemplate TrunkingFormsServiceSelectForm() {
    DialogTemplate dialog{"Service Search", 0, 0, 170, 156};
    const char* const captions[] = {"Police",   "Fire/EMS", "Highway",  "Aircraft", "Marine",
                                    "Railroad", "Weather",  "Military", "Racing",   "Amateur"};
    // WS_GROUP on the first button alone joins all ten into one group, so choosing one clears the
    // others.
    dialog.Add(
        dlg::Control(captions[0], 101, "Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 8, 80, 10));
    // Ids run on from 101, so "Amateur" at i = 9 is 110. Reordering the captions changes which id
    // each category has.
    for (int i = 1; i < 10; ++i)
        dialog.Add(
            dlg::Control(captions[i], UINT(101 + i), "Button", BS_AUTORADIOBUTTON, 10, 8 + 12 * i, 80, 10));
    dialog.Add(dlg::LText("The scanner searches the category's channels.", 100, 10, 132, 150, 8))
        .Add(dlg::PushButton("OK", IDOK, 112, 8, 48, 14, BS_DEFPUSHBUTTON))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 112, 26, 48, 14));
    return dialog;
}

// The key must have a glyph, since it is dereferenced without a check; callers test it or supply
// one.
QImage KeyIcon(const TrunkingFormsKey& key) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the corners outside the tile must be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(key.colour.darker(150), 1.5));
    p.setBrush(key.colour.lighter(170));
    // The inset leaves room for the pen: its outer edge lies at 0.75 and 31.25, inside the 32
    // pixels.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    DrawGlyph(p, *key.glyph, key.colour, QRectF(6, 6, 20, 20));
    return image;
}

} // namespace

void AddTrunkTrackerForms(CResourceModule& module) {
    module.AddDialog(IDD_TRUNK_TRACKER_VIEW, TrunkingFormsPanelForm(10, false));
    for (const TrunkingFormsKey& key : kTrunkingFormsKeys) {
        // Rows without a glyph only refer to a shared picture, so no icon is added for them, but
        // the tip still is.
        if (key.glyph) module.AddIcon(key.icon, KeyIcon(key));
        module.AddString(key.id, key.tip);
    }
}

void AddBearcatForms(CResourceModule& module) {
    module.AddDialog(IDD_BC780_VIEW, TrunkingFormsPanelForm(10, false));
    module.AddDialog(IDD_BC895_VIEW, TrunkingFormsPanelForm(10, false));
    module.AddDialog(IDD_BC2052_VIEW, TrunkingFormsPanelForm(20, false));
    // Five banks give one button row and one LED strip; this is the only form with the highway
    // row.
    module.AddDialog(IDD_BCT8_VIEW, TrunkingFormsPanelForm(5, true));
    module.AddDialog(IDD_BEARCAT_SERVICE_SELECT, TrunkingFormsServiceSelectForm());
    // This key is not in the table, so a temporary entry is built to draw the same bars as the
    // table's Manual key.
    module.AddIcon(IDC_BCT8_PASS4,
                   KeyIcon({IDC_BCT8_PASS4, "", "", IDC_BCT8_PASS4, Glyph::Bars, QColor(150, 60, 170)}));
    module.AddString(IDC_BCT8_PASS4, "Manual: stop on the scanner's channel");
    // Only a tip is added for this key, no picture.
    module.AddString(IDC_BCT8_ALERT_KEY, "Highway patrol alert key");
}
