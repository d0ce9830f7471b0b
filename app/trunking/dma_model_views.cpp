// The DMA scanner models' views (each only its form), the service category dialog, and the
// forms of both, declared in code (places in dialog units).
#include "mfc/precompiled.h"

#include "trunking/trunk_tracker_dma_view.h"

#include "shell/glyphs.h"

#include "dravik/device_descriptor.h"
#include "dravik/radio.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"

#include <QColor>

#include <algorithm>

// ---- The model views ----

#define DMA_MODEL_VIEW_BODY(name, form)                                                                      \
    IMPLEMENT_DYNCREATE(name, CTrunkTrackerDMAView)                                                          \
    BEGIN_MESSAGE_MAP(name, CTrunkTrackerDMAView)                                                            \
    END_MESSAGE_MAP()                                                                                        \
    name::name() : CTrunkTrackerDMAView(form) {}

// Defines six scanner views that differ only in the form they open, the service category dialog,
// and the code that builds and registers their forms. The views take their behaviour from
// CTrunkTrackerDMAView; the last two share one form. PanelForm lays out every panel from the key
// and LED tables, so the models' forms differ just by the battery LED. AddTrunkTrackerDmaForms
// stores the results under the ids that the constructors pass, and adds key pictures and tips.
DMA_MODEL_VIEW_BODY(CBC246TView, IDD_BC246T_VIEW)
DMA_MODEL_VIEW_BODY(CBCD396TView, IDD_BCD396T_VIEW)
DMA_MODEL_VIEW_BODY(CBCD996TView, IDD_TRUNK_TRACKER_DMA_VIEW)
DMA_MODEL_VIEW_BODY(CBCR330View, IDD_BCR330_VIEW)
DMA_MODEL_VIEW_BODY(CBCD996XTView, IDD_BCD996XT_VIEW)
DMA_MODEL_VIEW_BODY(CBCD396XTView, IDD_BCD996XT_VIEW)
#undef DMA_MODEL_VIEW_BODY

// ---- The service category dialog ----

IMPLEMENT_DYNAMIC(CDMAServiceSelect, CDialog)

CDMAServiceSelect::CDMAServiceSelect(Radio* radio, CWnd* parent)
    : CDialog(IDD_DMA_SERVICE_SELECT, parent), m_radio(radio) {}

void CDMAServiceSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The category is the zero-based place in the group from item 101. Hidden buttons keep their
    // place, so Weather, item 115, is 14 even when 113 and 114 are not shown.
    DDX_Radio(dx, 101, m_category);
}

// Returns dialog item ids, not category indexes. The site test comes first and decides alone, so a
// model that also has the second command set still gets 111, 112 and 115.
std::vector<UINT> DmaExtraServiceCategories(int radioType) {
    if (TypeHasTraits(radioType, MODEL_HOLDS_SITES)) return {111, 112, 115};
    if (TypeHasTraits(radioType, MODEL_SECOND_COMMAND_SET))
        return TypeHasTraits(radioType, MODEL_DIGITAL) ? std::vector<UINT>{111, 112}
                                                       : std::vector<UINT>{111, 112, 113};
    // Other models offer just the ten categories that the form shows from the start.
    return {};
}

// Reveals the buttons this model adds; they exist only once the base call has run. Without a radio
// the first ten remain.
BOOL CDMAServiceSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_radio)
        for (UINT id : DmaExtraServiceCategories(m_radio->type))
            if (CWnd* button = GetDlgItem(int(id))) button->ShowWindow(SW_SHOW);
    return TRUE;
}

// ---- Forms ----

namespace {

// Builds a control from its window class with style 0, so its place and text are all that the form
// fixes.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy,
                                 const char* text = "") {
    return dlg::Control(text, id, windowClass, 0, x, y, cx, cy);
}

struct Key {
    UINT id;
    const char* caption;
};
// The scanner's keys in the order the panel shows them.
constexpr Key kKeys[] = {
    {IDC_DMA_SCAN, "Scan"},
    {IDC_DMA_HOLD, "Hold"},
    {IDC_DMA_STEP_DOWN, "<"},
    {IDC_DMA_STEP_UP, ">"},
    {IDC_DMA_HOLD_OBJECT, "Hold Obj"},
    {IDC_DMA_LOCKOUT, "L/O"},
    {IDC_DMA_SERVICE_SEARCH, "Srvc"},
    {IDC_DMA_CLOSE_CALL, "CC"},
    {IDC_DMA_WEATHER, "WX"},
    {IDC_DMA_MENU_SEQ_2, "Search"},
    {IDC_DMA_KEY_SEQ_9, "Tone Out"},
    {IDC_DMA_KEY_SEQ_27, "CC Hits"},
    {IDC_DMA_SELECT_SCAN_LIST, "List"},
    {IDC_DMA_MINI_STATUS, "Mini"},
    {IDC_DMA_BUTTON_28894, ""},
    {IDC_DMA_BUTTON_28895, ""},
};

struct Led {
    UINT id;
    const char* caption;
};
// The order sets the place on the panel, three to a row. The battery LED comes last, so leaving it
// out moves no other LED.
constexpr Led kLeds[] = {
    {IDC_DMA_TYPE1_LED, "TYPE I"},    {IDC_DMA_TYPE2_LED, "TYPE II"},  {IDC_DMA_LTR_LED, "LTR"},
    {IDC_DMA_EDACS_LED, "EDACS"},     {IDC_DMA_CTCSS_LED, "CTCSS"},    {IDC_DMA_DCS_LED, "DCS"},
    {IDC_DMA_SCAN_MODE_LED, "Trunk"}, {IDC_DMA_MODULATION_LED, "---"}, {IDC_DMA_CLOSE_CALL_LED, "Close Call"},
    {IDC_DMA_ATTENUATOR_LED, "ATT"},  {IDC_DMA_PAUSED_LED, "PAUSE"},   {IDC_DMA_ID_FLAG0_LED, "I-CALL"},
    {IDC_DMA_FLAG28_LED, "P25"},      {IDC_DMA_FLAG25_LED, "PRI"},     {IDC_DMA_FLAG30_LED, "HOLD"},
    {IDC_DMA_FLAG31_LED, "ID HOLD"},  {IDC_DMA_FLAG21_LED, "MUTE"},    {IDC_DMA_FLAG22_LED, "GPS"},
    {IDC_DMA_FLAG17_LED, "WIDE"},     {IDC_DMA_LED_29331, "DMA"},      {IDC_DMA_BATTERY_LED, "BATT"},
};

// Shared left edge of the name lines, the quick keys and the key rows.
constexpr int kLeft = 7;

// `handheld`: the battery LED is on the form.
DialogTemplate PanelForm(bool handheld) {
    // WS_CHILD because the form is embedded as a view. The size must hold the lowest key row,
    // which ends at 166 + 26 + 24 = 216 of 222, and the last key column, which ends at 7 + 420 +
    // 56 = 483 of 500.
    DialogTemplate form{"", 0, 0, 500, 222, WS_CHILD};
    // The scanner's display: three name lines, the mode and ID line, the ID.
    form.Add(Instrument("TiLabel", IDC_DMA_LINE1, kLeft, 7, 170, 11))
        .Add(Instrument("TiLabel", IDC_DMA_LINE2, kLeft, 19, 170, 11))
        .Add(Instrument("TiLabel", IDC_DMA_LINE3, kLeft, 31, 170, 11))
        .Add(Instrument("TiLabel", IDC_DMA_STATUS_LINE, kLeft, 43, 170, 11))
        .Add(Instrument("TiLabel", IDC_DMA_ID_DISPLAY, 182, 7, 90, 14))
        .Add(Instrument("TiLedBar", IDC_DMA_SIGNAL_METER, 182, 25, 90, 8));
    // The indicators, three to a row.
    int shown = 0;
    for (const Led& led : kLeds) {
        if (led.id == IDC_DMA_BATTERY_LED && !handheld) continue;
        // Close Call is the ninth LED, so `shown` is 8: column 2, row 2, placed at x = 182 + 82 =
        // 264 and y = 38 + 20 = 58.
        const int column = shown % 3, row = shown / 3;
        form.Add(Instrument("TiLedRectangle", led.id, 182 + 41 * column, 38 + 10 * row, 40, 8, led.caption));
        // Counts placed LEDs rather than table entries, so a skipped one leaves no gap.
        ++shown;
    }
    // The frequency the scanner reports, and the recorder's live and playback lamps.
    form.Add(Instrument("TiSevenSegmentAnalog", IDC_RV_MAIN_DISPLAY, 310, 7, 114, 22))
        .Add(Instrument("TiLabel", IDC_RV_RADIO_NAME, 310, 31, 114, 10))
        .Add(Instrument("TiLedRectangle", IDC_RV_LIVE_LAMP, 430, 7, 34, 8, "LIVE"))
        .Add(Instrument("TiLedRectangle", IDC_RV_PLAYBACK_LAMP, 430, 17, 34, 8, "PLAY"))
        .Add(Instrument("TiSwitchToggle", IDC_RV_PLAYBACK_SWITCH, 468, 7, 26, 18));
    // The 100 system quick keys: a row per tens digit.
    form.Add(dlg::LText("Quick keys", IDC_STATIC, kLeft, 58, 60, 8))
        .Add(Instrument("TiLedMatrix", IDC_DMA_QUICK_KEYS, kLeft, 68, 170, 90));
    // The keys.
    const int keysTop = 166;
    // Eight keys to a row, with a gap of 4 between columns and 2 between rows. WX is entry 8, so
    // it opens the second row at x = 7, y = 192.
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        const int column = int(i % 8), row = int(i / 8);
        form.Add(
            dlg::PushButton(kKeys[i].caption, kKeys[i].id, kLeft + 60 * column, keysTop + 26 * row, 56, 24));
    }
    return form;
}

// Builds the dialog with all fifteen categories for every model; CDMAServiceSelect::OnInitDialog
// then reveals the extra ones.
DialogTemplate ServiceSelectForm() {
    DialogTemplate dialog{"Service Search", 0, 0, 186, 204};
    // A caption's position fixes its item id, 101 plus the index. Reordering them would change
    // both the stored category and what DmaExtraServiceCategories reveals: 111 is FM Broadcast,
    // 112 Special, 113 Military and 115 Weather.
    const char* const captions[] = {"Police",       "Fire/EMS",     "HAM Radio", "Marine",        "Railroad",
                                    "Civil Air",    "Military Air", "CB Radio",  "FRS/GMRS/MURS", "Racing",
                                    "FM Broadcast", "Special",      "Military",  "News",          "Weather"};
    // Only the first button carries WS_GROUP, which keeps all fifteen in one group, so that
    // choosing one clears the others and DDX_Radio counts through them.
    for (int i = 0; i < 15; ++i) {
        // Buttons 111..115 are hidden: the model shows the ones it has.
        DialogControlTemplate button =
            dlg::Control(captions[i], UINT(101 + i), "Button",
                         BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 10, 8 + 12 * i, 96, 10);
        dialog.Add(i < 10 ? button : dlg::Hidden(button));
    }
    dialog.Add(dlg::PushButton("OK", IDOK, 126, 8, 50, 14, BS_DEFPUSHBUTTON))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 126, 26, 50, 14));
    return dialog;
}

struct Picture {
    UINT id;
    Glyph glyph;
    QColor colour;
    const char* tip; // null: the trunk-tracker panel's tip of the same id stands
};
// The key pictures the trunk-tracker panel does not bring.
const Picture kPictures[] = {
    {IDC_DMA_HOLD_OBJECT, Glyph::Target, QColor(220, 120, 40), nullptr},
    {IDC_DMA_KEY_SEQ_9, Glyph::Wand, QColor(150, 60, 170), "Tone-out: the scanner's tone-out mode"},
    {IDC_DMA_BUTTON_28895, Glyph::Help, QColor(120, 120, 120), nullptr},
    {IDC_DMA_CLOSE_CALL, Glyph::Target, QColor(200, 50, 50), "Close call: search for nearby transmitters"},
    {IDC_DMA_KEY_SEQ_27, Glyph::Document, QColor(20, 140, 150), "Close call hits"},
};

} // namespace

// Registers the forms, key pictures and tips. Each form id used by a view constructor above needs
// an entry here; IDD_BCD996XT_VIEW serves two views.
void AddTrunkTrackerDmaForms(CResourceModule& module) {
    module.AddDialog(IDD_TRUNK_TRACKER_DMA_VIEW, PanelForm(false));
    module.AddDialog(IDD_BC246T_VIEW, PanelForm(true));
    module.AddDialog(IDD_BCD396T_VIEW, PanelForm(true));
    module.AddDialog(IDD_BCR330_VIEW, PanelForm(true));
    module.AddDialog(IDD_BCD996XT_VIEW, PanelForm(false));
    module.AddDialog(IDD_DMA_SERVICE_SELECT, ServiceSelectForm());
    for (const Picture& picture : kPictures) {
        // Picture and tip share the key's command id, which is how they belong together.
        module.AddIcon(picture.id, GlyphImage(picture.glyph, picture.colour, 32, 32));
        // A null tip is skipped, so that the string already registered under that id is not
        // replaced.
        if (picture.tip) module.AddString(picture.id, picture.tip);
    }
}
