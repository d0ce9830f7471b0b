// The radio folder's install step: the radio window's resources, its template, its pane
// operations and the classes it makes by name.
#include "mfc/precompiled.h"

#include "radio/radio_module.h"

#include "shell/MainFrm.h"

#include "radio/RadioFrame.h"
#include "radio/aor_views.h"
#include "radio/control_roles.h"
#include "radio/decoder_bar.h"
#include "radio/engine_view.h"
#include "radio/icom_views.h"
#include "radio/mini_status.h"
#include "radio/opto_pcr_views.h"
#include "radio/pcr2500_views.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "radio/search_slave_view.h"
#include "radio/tool_view.h"
#include "radio/vfo_view.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "shell/tab_view_container.h"

#include <QImage>
#include <QPainter>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- The radio window's tool pane: its lock-out picture (the others are the program's) ----

QImage LockOutIcon() {
    // The picture is drawn at run time on a 32 by 32 canvas. The image starts transparent, and its
    // premultiplied format is the one QPainter blends antialiased edges into without converting.
    constexpr int kSize = 32;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(210, 60, 50);
    const QRectF body(6, 14, 20, 14);
    p.setPen(QPen(colour.darker(160), 3));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so 0 to 180 * 16 is the
    // upper half of the ellipse. With the body at (6, 14) and 20 by 14 large, the rectangle is
    // (10, 4.2), 12 by 16.8, and the shackle's ends come down to y = 12.6, just above the body's
    // top.
    p.drawArc(QRectF(body.x() + body.width() * 0.2, body.y() - body.height() * 0.7, body.width() * 0.6,
                     body.height() * 1.2),
              0, 180 * 16);
    p.setPen(QPen(colour.darker(160), 1.5));
    // The body comes after the shackle so that its fill and thinner outline are painted over the
    // place where the two meet.
    p.setBrush(colour);
    p.drawRoundedRect(body, 2, 2);
    return image;
}

void AddToolPaneResources(CResourceModule& m) {
    m.AddIcon(IDI_TOOL_PANE_LOCK_OUT, LockOutIcon());
}

// ---- The radio window: its title, "Scan" bar and redial wait ----

struct ScanBarButton {
    UINT id; // 0: separator
    // Null in the separator rows. AddRadioFrameResources builds a std::string from the tip, which
    // must not be null, so it looks at the id first.
    const char* tip;
    Glyph glyph;
    QColor colour;
};

const std::vector<ScanBarButton>& ScanBarButtons() {
    // A function-local static is built at the first call, and later calls return the same vector.
    // The order of the rows is the order of the buttons, because AddRadioFrameResources walks them
    // from first to last.
    static const std::vector<ScanBarButton> buttons = {
        {27038, "Resume scanning", Glyph::Play, QColor(60, 170, 80)},
        {27037, "Pause scanning", Glyph::Pause, QColor(220, 120, 40)},
        {27034, "Lock out the current channel", Glyph::Target, QColor(200, 50, 50)},
        {27035, "Lock out the current channel for now", Glyph::Target, QColor(220, 140, 30)},
        {27029, "Apply the stored lock-outs", Glyph::Target, QColor(120, 80, 170)},
        {0, nullptr, Glyph::Document, {}},
        {27879, "Select a scan list", Glyph::Folder, QColor(220, 160, 40)},
        {27007, "New scan list", Glyph::Document, QColor(40, 110, 200)},
        {28033, "Log the current hit now", Glyph::Document, QColor(60, 150, 80)},
        {0, nullptr, Glyph::Document, {}},
        {27031, "Store the active ID and lock it out", Glyph::Radio, QColor(150, 60, 170)},
        {27039, "Hold on the current ID", Glyph::Radio, QColor(40, 110, 200)},
        {27033, "Store the active ID", Glyph::Radio, QColor(200, 50, 50)},
        {0, nullptr, Glyph::Document, {}},
        {27022, "Spectrum analyzer", Glyph::Spectrum, QColor(40, 110, 200)},
        {27024, "Band scope", Glyph::Scope, QColor(60, 170, 80)},
        {27232, "Memory upload", Glyph::Radio, QColor(70, 90, 110)},
        {27021, "History log settings", Glyph::Document, QColor(70, 90, 110)},
        {0, nullptr, Glyph::Document, {}},
        {27036, "Refresh the display with every hit (refresh flag)", Glyph::Recorder, QColor(200, 50, 50)},
        {28442, "Send the current hit to the audio recorder", Glyph::Speaker, QColor(70, 90, 110)},
        {28730, "Mute the other radios", Glyph::Speaker, QColor(150, 60, 170)},
        {26010, "Record to an automatically named file", Glyph::Speaker, QColor(20, 140, 150)},
    };
    return buttons;
}

DialogTemplate ReDialWaitTemplate() {
    // Positions and sizes are dialog units, not pixels. The right margin is 7 units for the text
    // and the button alike: the lines end at 7 + 186 = 193 and so does Cancel, at 143 + 50, in a
    // width of 200.
    DialogTemplate dialog{"Reconnecting", 0, 0, 200, 66};
    dialog.Add(dlg::LText("The link to the radio was lost. Reconnecting to:", IDC_STATIC, 7, 7, 186, 8))
        .Add(dlg::LText("", IDC_REDIAL_NAME, 7, 18, 186, 8))
        .Add(dlg::Control("", IDC_REDIAL_PROGRESS, "msctls_progress32", WS_BORDER, 7, 30, 186, 10))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 143, 46, 50, 14));
    return dialog;
}

// ---- The radio window's menu (27297) and keys ----

// While a radio window is active its menu replaces the main one: the program's File, Window
// and Help stay, Action, View and Settings are the window's own.
void AddRadioFrameMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    MenuResource radio;
    // The four spectrum and band scope items take consecutive ids, ID_SPECTRUM_100_KHZ to
    // ID_SPECTRUM_100_KHZ + 3, so the three after the named one must stay free of other commands.
    // The text after a tab is a label and binds no key: Ctrl+D works through the accelerator added
    // below.
    radio.items = {
        MainMenuPopup("&File"),
        Popup("&Action",
              {Item("&Resume Scanning", ID_RESUME_SCANNING), Item("&Pause Scanning", ID_PAUSE_SCANNING),
               Separator(), Item("&Lock Out", ID_RADIO_LOCK_OUT),
               Item("&Temporary Lock Out", ID_RADIO_TEMP_LOCK_OUT),
               Item("&Apply Stored Lock-Outs", ID_APPLY_STORED_LOCK_OUTS), Separator(),
               Item("&Select Scan List", ID_RADIO_SELECT_SCAN_LIST),
               Item("&New Scan List", ID_RADIO_NEW_SCAN_LIST),
               Item("Clea&r Scan List", ID_RADIO_CLEAR_SCAN_LIST), Separator(),
               Item("Clear &History List", ID_CLEAR_HISTORY_LIST), Separator(),
               Item("Spectrum Analysis +/- 100 kHz", ID_SPECTRUM_100_KHZ),
               Item("Spectrum Analysis Current Band", ID_SPECTRUM_100_KHZ + 1),
               Item("Band Scope +/- 100 kHz", ID_SPECTRUM_100_KHZ + 2),
               Item("Band Scope Current Band", ID_SPECTRUM_100_KHZ + 3), Separator(),
               Item("&Upload Memory", ID_TRANSFER_MEMORY)}),
        Popup("&View", {Item("&Scanning View", ID_VIEW_SCANNING), Item("&Browsing View", ID_VIEW_BROWSING),
                        Item("&Easy Search View", ID_VIEW_EASY_SEARCH), Separator(),
                        Item("&Mini Status DIsplay", ID_RADIO_MINI_STATUS),
                        Item("&Diagnostics\tCtrl+D", ID_RADIO_DIAGNOSTICS), Separator(),
                        Item("Lock &Toolbar", ID_RADIO_TOOLBAR_LOCK)}),
        Popup("&Settings",
              {Item("&Log Settings", ID_LOG_SETTINGS), Item("&Arrow Key Tuning Steps", ID_ARROW_KEY_STEPS),
               Item("Radio &Global Settings", ID_RADIO_GLOBAL_SETTINGS),
               Item("&Recorder Settings", ID_RECORDER_SETTINGS)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_RADIO_CONTROL, std::move(radio));
    // Ctrl+D joins the VFO keys the radio view's form added.
    std::vector<ACCEL> keys;
    // The table already kept under this id is copied, extended and handed back under the same id.
    // With none found the list starts empty and would hold Ctrl+D alone, which is why
    // InstallRadioWindows calls AddRadioViewResources before AddRadioFrameResources.
    if (const std::vector<ACCEL>* vfoKeys = m.FindAccelerators(IDR_RADIO_CONTROL)) keys = *vfoKeys;
    // FVIRTKEY makes 'D' a virtual key code, so the match does not depend on Shift or Caps Lock as
    // a character match would.
    keys.push_back({BYTE(FVIRTKEY | FCONTROL), WORD('D'), WORD(ID_RADIO_DIAGNOSTICS)});
    m.AddAccelerators(IDR_RADIO_CONTROL, std::move(keys));
}

// The right-click menus of the radio window's panes; their commands are the frame's.
constexpr UINT IDR_SCAN_LIST_PANE_MENU = 31901;
constexpr UINT IDR_HISTORY_PANE_MENU = 31902;
constexpr UINT IDR_VFO_PANE_MENU = 31903;
constexpr UINT IDR_RECORDER_PANE_MENU = 31904;

// Builds the popups under the four ids above. RegisterPaneMenus then ties the same ids to pane
// classes, so a new pane menu needs an entry in both functions.
void AddPaneMenus(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    // Wraps one popup as a menu resource of its own, with the popup as the single top-level item.
    // That is the usual shape of a Windows context menu, whose first submenu is the one tracked.
    const auto add = [&m](UINT id, MenuItemResource popup) {
        MenuResource resource;
        resource.items = {std::move(popup)};
        m.AddMenu(id, std::move(resource));
    };
    // 27137 and 27138 are the numbers CScanListPane::EditRows takes for a row after and a row
    // before. The "^X", "^C" and "^V" texts are display text, not key bindings.
    add(IDR_SCAN_LIST_PANE_MENU,
        Popup("Scan List",
              {Item("Insert new row &after", 27137), Item("Insert new row &before", 27138), Separator(),
               Item("Cu&t selection\t^X", ID_EDIT_CUT), Item("&Copy selection\t^C", ID_EDIT_COPY),
               Item("&Paste selection\t^V", ID_EDIT_PASTE)}));
    add(IDR_HISTORY_PANE_MENU, Popup("History", {Item("Clear &History List", ID_CLEAR_HISTORY_LIST),
                                                 Item("&Log Settings", ID_LOG_SETTINGS)}));
    add(IDR_VFO_PANE_MENU, Popup("VFO", {Item("Add VFO to Scan List as &New Entry", 27218),
                                         Item("&Update Scan List Entry from VFO", 27219),
                                         Item("Update Entry and &Resume Scanning", 27226)}));
    // 26010 is also the "Scan" bar's button for an automatically named file, so the menu item and
    // the button send the same command.
    add(IDR_RECORDER_PANE_MENU, Popup("Audio Recorder", {Item("&Recorder Settings", ID_RECORDER_SETTINGS),
                                                         Item("&Automatic File", 26010), Separator(),
                                                         Item("Erase current recording file", 26032)}));
}

void RegisterPaneMenus() {
    // The four list panes share one menu. The casts give the braced list a single element type,
    // which the loop needs to deduce its std::initializer_list.
    for (const char* scanList : {static_cast<const char*>(pane_class::kScanListRoster),
                                 static_cast<const char*>(pane_class::kScanListDma),
                                 static_cast<const char*>(pane_class::kScanListGroup),
                                 static_cast<const char*>(pane_class::kEzSearch)})
        RegisterPaneMenu(scanList, IDR_SCAN_LIST_PANE_MENU);
    RegisterPaneMenu(pane_class::kHistory, IDR_HISTORY_PANE_MENU);
    RegisterPaneMenu(pane_class::kVfo, IDR_VFO_PANE_MENU);
    RegisterPaneMenu(pane_class::kRecorder, IDR_RECORDER_PANE_MENU);
}

void AddRadioFrameResources(CResourceModule& m) {
    // A document template's string is split at the newlines by position: window title, document
    // name, name for a new file, file filter text and extension. A part added or dropped in the
    // middle would shift the meaning of those after it.
    m.AddString(IDR_RADIO_CONTROL, "Radio Control\nRadio Control\nScan List\nScan Lists (*.qws)\n.qws");
    AddRadioFrameMenu(m);
    AddPaneMenus(m);
    std::vector<GlyphButton> bar;
    for (const ScanBarButton& button : ScanBarButtons()) {
        // Separators are pushed too, with id 0, so that the gaps between the groups reach the
        // toolbar.
        bar.push_back({button.id, button.glyph, button.colour});
        // In MFC's prompt strings the part before the newline is the status bar text and the part
        // after it the tool tip. Here both are the same: 27038 gets "Resume scanning" twice. A
        // separator has no id to file a string under and no text to build one from.
        if (button.id) m.AddString(button.id, std::string(button.tip) + "\n" + button.tip);
    }
    AddGlyphToolBar(m, IDR_RADIO_SCAN_BAR, bar);
    m.AddDialog(IDD_REDIAL_WAIT, ReDialWaitTemplate());
}

// The roles of the tabs the radio window makes by name, and the services it reaches: the class
// check wants each filled.
void AddRadioSeams() {
    const RadioServices& services = TheRadioServices();
    // The closure keeps a reference to the slot and tests it when the class check calls it, so a
    // service filled after this function has run still counts. Pass members of the registry, never
    // a temporary, which would be gone by then.
    const auto service = [](const char* name, const char* kind, const auto& slot) {
        return ServiceSlot{name, kind, [&slot] { return bool(slot); }};
    };
    // A row per role of each pane constant: the roles are the constants' own.
    std::vector<ServiceSlot> roles;
    std::apply(
        [&roles](const auto&... pane) {
            // The role types are deduced from the pane constant, and the fold adds a row for each
            // in their written order. A pane with two roles gives two rows, one with none gives no
            // row. A role used here must define kRoleName, which CRecorderPane, CMiniStatusPane
            // and CDecoderBarPane do not.
            const auto rowsOf = [&roles]<class... Roles>(const RadioPane<Roles...>& one) {
                (roles.push_back(PaneRole<Roles>(one.name, Roles::kRoleName)), ...);
            };
            (rowsOf(pane), ...);
        },
        kRadioFramePanes);
    AddServiceSlots(std::move(roles));
    AddServiceSlots({
        service("RadioServices::makeScanLogger", "the scan logging", services.makeScanLogger),
        service("RadioServices::uploadMemory", "reading the radio's memory", services.uploadMemory),
        service("RadioServices::makeRecorder", "the Audio Recorder tab", services.makeRecorder),
    });
}

} // namespace

// Resources go in first, then the registrations that refer to them by id, then the tables and
// checks that name classes. The keys are one fixed dependency: AddRadioFrameResources extends a
// table that AddRadioViewResources has to have added.
void InstallRadioWindows() {
    CResourceModule& m = VeltrimResources();
    AddToolPaneResources(m);
    // The radio view's form, Compact View's column and their icons.
    AddRadioViewResources(m);
    AddRadioFrameResources(m);
    // Mini status window: the bar's forms and its frame buttons' bitmaps.
    AddMiniStatusResources(m);
    // VFO and Multi-Radio panes: their forms and the VFO scan icons.
    AddSidePaneResources(m);

    // The function's address is handed over, not a template: none is made at this point.
    RegisterDocTemplateClass(IDR_RADIO_CONTROL, &CreateRadioControlTemplate);
    RegisterPaneMenus();
    AddRadioSeams();
    // The panels' and the mini status window's controls by their roles, and the check that every
    // control of their forms has one.
    AddRadioControlRoles();
    // Registered as a function to be called later, after AddRadioControlRoles above has entered
    // the roles it is to look at.
    AddTableCheck({"control roles", &ControlRoleFaults});

    // The tables that name classes: the chooser's model views and the frame's panes.
    AddClassNameTable("kViewChoices", RadioViewClassNames());
    // The names are copied into strings of the table's own, by the bounds of the array, so a class
    // added to kRadioFramePaneClasses is picked up here without a change.
    AddClassNameTable("kRadioFramePaneClasses", std::vector<std::string>(std::begin(kRadioFramePaneClasses),
                                                                         std::end(kRadioFramePaneClasses)));
    // The frame's tab panes and the model views the chooser picks by name.
    NameCreatableClasses({
        RUNTIME_CLASS(CRadioFrame),  RUNTIME_CLASS(CRadioView),       RUNTIME_CLASS(CToolView),
        RUNTIME_CLASS(CVFOView),     RUNTIME_CLASS(CSearchSlaveView), RUNTIME_CLASS(CEngineView),
        RUNTIME_CLASS(CMiniStatus),  RUNTIME_CLASS(CR8500View),       RUNTIME_CLASS(CR9000View),
        RUNTIME_CLASS(CR7100View),   RUNTIME_CLASS(COptoScanView),    RUNTIME_CLASS(CPCR100View),
        RUNTIME_CLASS(CR10View),     RUNTIME_CLASS(CR20View),         RUNTIME_CLASS(CNRD535View),
        RUNTIME_CLASS(CR75View),     RUNTIME_CLASS(CAR3000View),      RUNTIME_CLASS(CAR8000View),
        RUNTIME_CLASS(CAR8200View),  RUNTIME_CLASS(CAR5000View),      RUNTIME_CLASS(CAROneView),
        RUNTIME_CLASS(CBlandView),   RUNTIME_CLASS(COptoComView),     RUNTIME_CLASS(CPCR1000View),
        RUNTIME_CLASS(CPCR1500View), RUNTIME_CLASS(CPCR2500MainView), RUNTIME_CLASS(CPCR2500SubView),
    });
}
