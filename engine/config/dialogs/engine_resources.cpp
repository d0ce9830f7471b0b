// Engine's resource module: the templates of its configuration dialogs, joined to the chain
// after the program's own.
#include "mfc/precompiled.h"

#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/model_controls.h"

#include "mfc/resources.h"
#include "mfc/win_defs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <iterator>

namespace {

using namespace config_dialogs;

// The fields framed by the instrument kit's titled panel.
dlg::FormItem Panel(const char* title, std::vector<dlg::FormItem> items, UINT id = IDC_PANEL) {
    // The panel is an ordinary group item whose frame is a TiPanel control in place of a group
    // box; its zero geometry leaves the size to the form. StylePanel finds the panel by its
    // number, so a template with two panels must pass a number of its own for the second, as
    // MultiConfigTemplate does.
    return dlg::FormItem(DialogLayoutItem::kGroup, {dlg::Control(title, id, "TiPanel", 0, 0, 0, 0, 0)},
                         std::move(items));
}

// Serves both the radio and the device selection. The list carries IDC_DEVICE_LIST in both, while
// the caption, the prompt with its number and the list style come from the caller. WS_TABSTOP is
// given along with the caller's style, so the keyboard can reach the list.
DialogTemplate ListTemplate(const char* caption, UINT promptId, const char* prompt, DWORD listStyle) {
    return dlg::Form(
        caption,
        {
            dlg::LText(prompt, promptId),
            dlg::Styled(dlg::ListBox(IDC_DEVICE_LIST), listStyle | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// The two commands are free text. The three numeric fields have ES_NUMBER, which turns away
// letters as they are typed but sets no range and allows an empty field, so the reader of these
// controls still has to deal with both. "Default" has its own number and does not close the dialog
// by itself as IDOK or IDCANCEL would; no button here carries IDCANCEL.
DialogTemplate ModemTemplate() {
    return dlg::Form(
        "Modem Configuration",
        {
            dlg::Field("Modem Initialization Command:", dlg::EditText(IDC_MODEM_INIT)),
            dlg::Field("Modem Reset Command:", dlg::EditText(IDC_MODEM_RESET)),
            dlg::Field("Redial Tries:", dlg::EditText(IDC_MODEM_RETRY, 0, 0, 0, 0, ES_NUMBER)),
            dlg::Field("Connect time limit:", dlg::EditText(IDC_MODEM_TIME_LIMIT, 0, 0, 0, 0, ES_NUMBER)),
            dlg::Field("Re-dial delay:", dlg::EditText(IDC_MODEM_REDIAL_DELAY, 0, 0, 0, 0, ES_NUMBER)),
            dlg::CheckBox("Automatic redial on dropped connection", IDC_MODEM_AUTO_REDIAL),
            dlg::LText(
                "The default modem commands are appropriate for a MultiTech MT5600DSVD simultaneous voice "
                "and data modem. You should NOT change these settings unless you are using a different "
                "type of modem.",
                IDC_STATIC),
            dlg::Buttons({dlg::PushButton("Default", IDC_DEFAULT), dlg::DefPushButton("OK", IDOK)}),
        });
}

// IDC_MODEM_RESET is a push button here and an edit field in ModemTemplate, so its messages mean
// different things in the two dialogs. The text beside it has a number, IDC_RADIO_NAME, so that
// "Not Selected" can be replaced once a radio type is known.
DialogTemplate DialConfigTemplate() {
    return dlg::Form(
        "Dial Up Access Site Management",
        {
            Panel("Remote Sites",
                  {
                      dlg::Field("Selected Site:",
                                 dlg::Styled(dlg::ComboBox(IDC_SELECTED), WS_VSCROLL | WS_TABSTOP)),
                      dlg::Field("Site Name:", dlg::EditText(IDC_SITE_NAME)),
                      dlg::Field("Telephone Number:", dlg::EditText(IDC_PHONE)),
                      dlg::Line({dlg::PushButton("Radio Type", IDC_MODEM_RESET),
                                 dlg::LText("Not Selected", IDC_RADIO_NAME)}),
                  }),
            // "Calling Profiles" carries the Cancel command, so Escape opens the profiles too.
            dlg::Buttons({dlg::PushButton("New Site", IDC_ADD), dlg::PushButton("Remove Site", IDC_REMOVE),
                          dlg::PushButton("Calling Profiles", IDCANCEL), dlg::DefPushButton("OK", IDOK)}),
        });
}

// The site entries hold the site's name and its number: the lists are wide enough for both.
DialogTemplate DialUpTemplate() {
    constexpr int kListWidth = 160;
    // The two "..." buttons use the bare numbers 3 and 4, which have no names in dialog_ids.h.
    // They come right after IDOK (1) and IDCANCEL (2) and equal the standard IDABORT and IDRETRY,
    // so a handler for those two values would catch these buttons.
    return dlg::Form(
        "Dial Up Remote Access",
        {
            dlg::Field("Remote Site:",
                       dlg::Styled(dlg::ComboBox(IDC_SITE_NAME, 0, 0, kListWidth), WS_VSCROLL | WS_TABSTOP),
                       {dlg::PushButton("...", 3, 0, 0, 16)}),
            dlg::Field(
                "Calling Card or Dialing Profile:",
                dlg::Styled(dlg::ComboBox(IDC_PROFILE_LIST, 0, 0, kListWidth), WS_VSCROLL | WS_TABSTOP),
                {dlg::PushButton("...", 4, 0, 0, 16)}),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// Uses the same numbers as DialConfigTemplate for the panel, the selection, the name, and the add
// and remove buttons, though they stand for profiles here. ES_UPPERCASE turns what is typed for
// line access, carrier, card and rule into capitals, while the profile name keeps its case.
// ES_PASSWORD changes only how the card number is shown, not the text the control holds.
DialogTemplate DialProfileTemplate() {
    return dlg::Form(
        "Dial Up Access Profiles",
        {
            dlg::LText("Dial Up Access Profile Configuration", IDC_STATIC),
            Panel("Remote Sites",
                  {
                      dlg::Field("Selected Profile:",
                                 dlg::Styled(dlg::ComboBox(IDC_SELECTED), WS_VSCROLL | WS_TABSTOP)),
                      dlg::Field("Profile Name:", dlg::EditText(IDC_SITE_NAME)),
                      dlg::Field("Line Access:",
                                 dlg::EditText(IDC_LINE_ACCESS, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE)),
                      dlg::Field("Long Distance Carrier Number:",
                                 dlg::EditText(IDC_CARRIER, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE)),
                      dlg::Field(
                          "Calling Card Number:",
                          dlg::EditText(IDC_CARD, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE | ES_PASSWORD)),
                      dlg::Field("Dialing Rule:",
                                 dlg::EditText(IDC_RULE, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE)),
                  }),
            dlg::LText(
                "Note: Profiles are shared among all radios. Modem configuration options are unique to each "
                "radio association.",
                IDC_STATIC),
            dlg::Buttons({dlg::PushButton("New Profile", IDC_ADD),
                          dlg::PushButton("Remove Profile", IDC_REMOVE),
                          dlg::PushButton("Rule Help", IDC_RULE_HELP),
                          dlg::PushButton("Reset All", IDC_RESET_ALL), dlg::DefPushButton("OK", IDOK)}),
        });
}

// The field numbers and the template's own number come from model_controls, not dialog_ids.h; the
// using directive sits inside the function so that those names do not spread over the rest of the
// file. The slew factor and its exponent are two fields behind one label, and "Reset" has a number
// apart from OK and Cancel.
DialogTemplate SpecialRadioSettingsTemplate() {
    using namespace model_controls;
    // Digits only, so a minus sign cannot be typed; the milliseconds and counts below are entered
    // as whole numbers.
    auto number = [](UINT id) { return dlg::EditText(id, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_NUMBER); };
    return dlg::Form(
        "Special Radio Settings",
        {
            dlg::LText(
                "WARNING: These special radio settings are preset for optimum performance. Changing these "
                "values may reduce scan speed or cause signals to be lost!",
                IDC_STATIC),
            dlg::Field("Minimum lockup time (msec):", number(IDC_MIN_LOCKUP)),
            dlg::Field("Maximum lockup time (msec):", number(IDC_MAX_LOCKUP)),
            dlg::Field("Additional lockup for AM modes (msec):", number(IDC_AM_ADD_LOCK)),
            dlg::Field("Minimum delay between commands (msec):", number(IDC_CMD_DELAY)),
            dlg::Field("Minimum dwell time (msec):", number(IDC_MIN_DWELL)),
            dlg::Field("False alarm threshold (msec):", number(IDC_FALSE_ALARM)),
            dlg::Line({dlg::LText("PLL slew rate factor / exponent:", IDC_STATIC), number(IDC_SLEW_FACTOR),
                       number(IDC_SLEW_EXPONENT)}),
            dlg::Field("Observations required:", number(IDC_OBS_REQUIRED)),
            dlg::Field("Tone detection time (msec):", number(IDC_TONE_WAIT)),
            dlg::Buttons({dlg::DefPushButton("Ok", IDOK), dlg::PushButton("Cancel", IDCANCEL),
                          dlg::PushButton("Reset", IDC_RESET)}),
        });
}

// Alarms: CAlarmConfig, CAlarmSettings and the activation window.
DialogTemplate AlarmConfigTemplate() {
    // LVS_SINGLESEL limits the buttons below to one alarm at a time, and LVS_SHOWSELALWAYS keeps
    // that row marked when the focus moves to a button. A report list shows no rows until it has
    // columns, and the template cannot hold any: the dialog must insert them.
    return dlg::Form(
        "Alarm Configuration",
        {
            dlg::Control("", IDC_ALARM_LIST, "SysListView32",
                         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 0, 260,
                         120),
            dlg::Buttons({dlg::PushButton("Change", IDC_ALARM_CHANGE), dlg::PushButton("Add", IDC_ALARM_ADD),
                          dlg::PushButton("Remove", IDC_ALARM_REMOVE),
                          dlg::PushButton("Test", IDC_ALARM_TEST), dlg::DefPushButton("OK", IDOK)}),
        });
}

// The "Level 1" text has its own number, so one template can serve the other levels by having it
// rewritten. A single field, IDC_ALARM_TEXT, takes either a file name or a command; which of the
// two it means depends on the chosen alarm type.
DialogTemplate AlarmSettingsTemplate() {
    return dlg::Form(
        "Alarm Settings",
        {
            dlg::LText("Level 1", IDC_ALARM_LEVEL),
            dlg::Field("Alarm type:", dlg::Styled(dlg::ComboBox(IDC_ALARM_TYPE), WS_VSCROLL | WS_TABSTOP)),
            dlg::Field("File name or command:", dlg::EditText(IDC_ALARM_TEXT),
                       {dlg::PushButton("...", IDC_ALARM_BROWSE, 0, 0, 16)}),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

DialogTemplate AlarmActivationTemplate() {
    // The heading and the lines get their texts when the alarm goes off: room for them is kept.
    std::vector<dlg::FormItem> items{dlg::CText("Alarm Level 1 Activated!", IDC_ALARM_HEADING, 0, 0, 200)};
    // The numbers are counted up from IDC_ALARM_LINE1, giving 10092 to 10095. The heading, 10096,
    // was put in first and so stands above them despite its higher number.
    for (UINT line = 0; line < 4; ++line)
        items.push_back(dlg::CText("", IDC_ALARM_LINE1 + line, 0, 0, 200));
    // "Silence" carries IDOK, so pressing it arrives as an ordinary OK.
    items.push_back(dlg::Buttons({dlg::DefPushButton("Silence", IDOK)}));
    // No system menu: only "Silence" (or Escape, which hides it) takes it away.
    return dlg::Form("Alarm", std::move(items), WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME);
}

// User-defined fields: CUserFieldConfig and CUserFieldEdit.
DialogTemplate UserFieldConfigTemplate() {
    // Each row pairs a sunken text with a "..." button. The text numbers run on from
    // IDC_FIELD_ROW1, but the buttons' do not and are taken from the table: row 2 has text 10099
    // and button 10110. All ten texts start out alike, so the dialog has to fill them in before
    // the rows can be told apart.
    std::vector<dlg::FormItem> rows;
    // The bound is the length of IDC_FIELD_BUTTONS; raising it without extending the table would
    // read past its end.
    for (UINT row = 0; row < 10; ++row)
        rows.push_back(dlg::Line({dlg::LText("User FIeld 1", IDC_FIELD_ROW1 + row, 0, 0, 120, 0, SS_SUNKEN),
                                  dlg::PushButton("...", IDC_FIELD_BUTTONS[row])}));
    // There is no Cancel here, unlike in the template that edits a single field.
    rows.push_back(dlg::Buttons({dlg::DefPushButton("OK", IDOK)}));
    return dlg::Form("User Defined Fields", std::move(rows));
}

// WS_GROUP on "Normal text" opens the radio group and WS_GROUP on "Upper case" closes it. Between
// the two, choosing one format clears the others and the arrow keys move among them. Without the
// second WS_GROUP the group would run on into the check boxes, so a new format belongs before
// "Upper case".
DialogTemplate UserFieldEditTemplate() {
    auto number = [](UINT id) { return dlg::EditText(id, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_NUMBER); };
    return dlg::Form("User Defined Field Setup",
                     {
                         dlg::LText("User Field Number:", IDC_FIELD_NUMBER),
                         dlg::Field("Short field name:", dlg::EditText(IDC_FIELD_TITLE)),
                         dlg::Field("Description:", dlg::EditText(IDC_FIELD_DESCR)),
                         dlg::Field("Field width:", number(IDC_FIELD_WIDTH)),
                         dlg::Field("Column:", number(IDC_FIELD_COLUMN)),
                         dlg::Group("Input format",
                                    {
                                        dlg::RadioButton("Normal text", IDC_FIELD_FORMAT, 0, 0, 0, 0,
                                                         WS_GROUP | WS_TABSTOP),
                                        dlg::RadioButton("Numeric only", IDC_FIELD_NUMERIC),
                                        dlg::RadioButton("Letters and numbers only", IDC_FIELD_ALPHANUMERIC),
                                    }),
                         dlg::Styled(dlg::CheckBox("Upper case", IDC_FIELD_UPPER), WS_GROUP | WS_TABSTOP),
                         dlg::CheckBox("Show in group editor", IDC_FIELD_ENABLED),
                         dlg::CheckBox("Show on scan status display", IDC_FIELD_SCAN),
                         dlg::CheckBox("Use in monitoring assistant", IDC_FIELD_ASSIST),
                         dlg::Field("DBASE field association:", dlg::EditText(IDC_FIELD_DBASE, 0, 0, 0, 0,
                                                                              ES_AUTOHSCROLL | ES_UPPERCASE)),
                         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
                     });
}

// CGlobalRadioConfig, CRemoteIPSettings
DialogTemplate GlobalRadioConfigTemplate() {
    // Placed by hand in dialog units with a margin of 7: the grid spans 7 + 626 = 633, which is
    // 640 - 7, and the buttons end at 234 + 14 = 248, which is 255 - 7. The grid's lower edge is
    // at 212 and the note starts at 218, so a taller grid means moving everything below it.
    DialogTemplate dialog("Configuration", 0, 0, 640, 255);
    // The grid (control 100) is made by the dialog over 7, 7, 626 x 205.
    dialog
        .Add(dlg::LText(
            "To remove a device, click on the line number (left-hand column), then press the remove "
            "button.",
            IDC_STATIC, 7, 218, 460, 9))
        .Add(dlg::PushButton("Add Radio", IDC_GLOBAL_ADD_RADIO, 7, 234, 60, 14))
        .Add(dlg::PushButton("Add Other Device", IDC_GLOBAL_ADD_OTHER, 72, 234, 80, 14))
        .Add(dlg::PushButton("Remove", IDC_GLOBAL_REMOVE, 157, 234, 55, 14))
        .Add(dlg::PushButton("Reset Radio Settings", IDC_GLOBAL_RESET, 217, 234, 90, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 518, 234, 55, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 578, 234, 55, 14));
    return dialog;
}

// The right edges line up at 159, that is 166 - 7: the address field at 76 + 83 and Cancel at 109
// + 50. The address uses the system's IP control, which takes four numbers of 0 to 255. The port
// is a plain digit field with no upper limit, so its range is a matter for the code that reads it.
DialogTemplate RemoteIPSettingsTemplate() {
    DialogTemplate dialog("Remote Network Settings", 0, 0, 166, 89);
    dialog.Add(dlg::LText("Remote IP Address:", IDC_STATIC, 7, 9, 66, 9))
        .Add(dlg::Control("", IDC_REMOTE_ADDRESS, "SysIPAddress32", WS_TABSTOP, 76, 7, 83, 13))
        .Add(dlg::LText("Remote Port:", IDC_STATIC, 7, 26, 66, 9))
        .Add(dlg::EditText(IDC_REMOTE_PORT, 76, 24, 40, 13, ES_NUMBER | ES_CENTER | WS_TABSTOP))
        .Add(dlg::LText("The remote agent uses these values to connect to the device. The device may be "
                        "connected on any network interface of the agent.",
                        IDC_STATIC, 7, 41, 152, 27))
        .Add(dlg::DefPushButton("OK", IDOK, 55, 70, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 109, 70, 50, 14));
    return dialog;
}

// ---- CConfig (1636), its first-time welcome (10081) and CSpecialConfig (1631) ----

// The launcher's icons, drawn in code: a coloured tile with a plain white sign. Drawn without
// text, so they can be made while the library loads, before the application exists.
enum class LauncherSign { Radio, Bell, Rows, Pair, Dial, Handset, Speaker };

QImage LauncherIcon(QColor tile, LauncherSign sign) {
    // QImage can be painted with no application object; a QPixmap would need one.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it. The corners outside the rounded tile stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // The tile covers 1 to 31 and leaves a pixel free all round, so that the smoothed edge is not
    // cut off at the border of the image.
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // Set after the tile is drawn, since the tile must have no outline. The signs in the switch
    // below share this pen unless they set another.
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (sign) {
    case LauncherSign::Radio:
        p.drawRect(QRectF(6, 11, 20, 13));
        p.drawEllipse(QPointF(20, 17.5), 3.5, 3.5);
        p.drawLine(QPointF(9, 11), QPointF(22, 5));
        break;
    case LauncherSign::Bell: {
        QPainterPath bell;
        // The right side mirrors the left about x = 16: control points 11 and 9 answer to 21 and
        // 23, and the ends 8 and 24 lie equally far out. Closing the path draws the straight rim
        // at y = 23. Move one side and the other has to follow.
        bell.moveTo(8, 23);
        bell.cubicTo(11, 20, 9, 7, 16, 7);
        bell.cubicTo(23, 7, 21, 20, 24, 23);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QPointF(16, 26), 2, 2);
        break;
    }
    case LauncherSign::Rows:
        for (int y : {9, 16, 23})
            p.drawLine(QPointF(7, y), QPointF(25, y));
        break;
    case LauncherSign::Pair:
        // Two equal boxes, 5 to 15 and 17 to 27, with the middle of the icon at 16 between them.
        p.drawRect(QRectF(5, 8, 10, 16));
        p.drawRect(QRectF(17, 8, 10, 16));
        break;
    case LauncherSign::Dial:
        p.drawEllipse(QPointF(16, 16), 9, 9);
        // The pointer is about 7.1 long (5 across and 5 up), so it stays inside the circle of
        // radius 9.
        p.drawLine(QPointF(16, 16), QPointF(21, 11));
        break;
    case LauncherSign::Handset: {
        QPainterPath handset;
        handset.moveTo(9, 8);
        handset.cubicTo(5, 14, 14, 26, 24, 24);
        // A pen twice as thick makes the curve read as a handset rather than a line. It replaces
        // the shared pen, which does no harm because nothing else is drawn after it.
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(handset);
        break;
    }
    case LauncherSign::Speaker: {
        // Outline of the cone, clockwise from the upper left: a small box from x = 6 to 11 that
        // flares out to the full height, 7 to 25, at x = 17.
        const QPointF cone[] = {{6, 13}, {11, 13}, {17, 7}, {17, 25}, {11, 19}, {6, 19}};
        p.drawPolygon(cone, 6);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at -60 and spanning 120 gives an arc from -60 to +60, a sound wave that bulges
        // to the right, away from the cone.
        p.drawArc(QRectF(16, 10, 10, 12), -60 * 16, 120 * 16);
        break;
    }
    }
    return image;
}

DialogTemplate LauncherTemplate() {
    // One line of the launcher: a button without caption, styled to show an icon, and its text.
    // The template does not say which icon belongs to which button. Texts left at IDC_STATIC share
    // that number and cannot be looked up one by one; the dial-up text is given IDC_DIAL_UP_TEXT,
    // so code can reach it.
    auto entry = [](UINT button, const char* text, UINT textId = IDC_STATIC) {
        return dlg::Line({dlg::Styled(dlg::PushButton("", button), BS_ICON), dlg::LText(text, textId)});
    };
    // The instrument kit's panel lies behind everything, "Done" included.
    return dlg::Form(
        "Configuration",
        {Panel("",
               {
                   entry(IDC_CONFIG_RADIO,
                         "Radio Settings - Add and remove radios and decoder devices, change port "
                         "settings, special radio options."),
                   entry(IDC_CONFIG_ALARM, "Alarm Settings - Add, remove and configure alarms. Alarms can be "
                                           "activated by traffic on selected radio channels."),
                   entry(IDC_CONFIG_USER_FIELDS,
                         "User Defined Fields - Add, remove and configure user defined "
                         "database fields. User defined fields are stored in each channel."),
                   entry(IDC_CONFIG_MULTI, "Multiple radio configuration and associations."),
                   entry(IDC_CONFIG_SPECIAL, "Special Settings - Global settings and configuration reset."),
                   entry(IDC_CONFIG_DIAL_UP,
                         "Dial-up Settings - Configure remote site telephone numbers and calling card "
                         "information.",
                         IDC_DIAL_UP_TEXT),
                   entry(IDC_CONFIG_AUDIO, "Application-wide audio settings."),
                   dlg::Buttons({dlg::DefPushButton("Done", IDOK)}),
               },
               IDC_CONFIG_PANEL)});
}

// "Continue" is IDOK and "Cancel" is IDCANCEL, so the dialog's ordinary result tells whether the
// operator wants to go on to the configuration.
DialogTemplate FirstTimeTemplate() {
    return dlg::Form(
        "First-Time Configuration",
        {
            dlg::LText("Welcome!", IDC_STATIC),
            dlg::LText("Before you begin, you must configure at least one radio.", IDC_STATIC),
            dlg::LText("Press the continue button to start the configuration process.", IDC_STATIC),
            dlg::Buttons({dlg::DefPushButton("Continue", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// The template refers to IDI_CONFIG_SPECIAL by number, and AddLauncherResources registers that
// icon next to this dialog; renumbering one without the other would leave the icon empty. "Reset
// All" has a number of its own, so it can be told from OK and Cancel.
DialogTemplate SpecialConfigTemplate() {
    return dlg::Form("Special Configuration Options",
                     {
                         // The text on a line of its own: beside the icon it would wrap to the icon's height.
                         dlg::Line({dlg::Icon(IDI_CONFIG_SPECIAL, IDC_STATIC, 0, 0)}),
                         dlg::LText("The following settings apply to all radio devices.", IDC_STATIC),
                         dlg::Field("Minimum air time threshold (msec):",
                                    dlg::EditText(IDC_MIN_AIR_TIME, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_NUMBER)),
                         dlg::Field("Time zone name for GMT/UTC/ZULU:", dlg::EditText(IDC_TIME_ZONE_NAME)),
                         dlg::CheckBox("Minimize status windows with main window:", IDC_MINIMIZE_WINDOWS),
                         dlg::CheckBox("Use simple mode:", IDC_SIMPLE_MODE),
                         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL),
                                       dlg::PushButton("Reset All", IDC_SPECIAL_RESET_ALL)}),
                     });
}

// Adds the launcher's three dialogs and the icons they use. The icons serve beyond this group:
// DialUpConnectionTemplate also shows IDI_CONFIG_DIAL_UP, so dropping that one here would affect
// the connection dialog too. The colours and signs are fixed at this point, and each image is
// drawn once per call.
void AddLauncherResources(CResourceModule& module) {
    module.AddDialog(IDD_CONFIG, LauncherTemplate());
    module.AddDialog(IDD_FIRST_TIME, FirstTimeTemplate());
    module.AddDialog(IDD_SPECIAL_CONFIG, SpecialConfigTemplate());
    module.AddIcon(IDI_CONFIG_RADIO, LauncherIcon(QColor(40, 110, 200), LauncherSign::Radio));
    module.AddIcon(IDI_CONFIG_ALARM, LauncherIcon(QColor(200, 60, 50), LauncherSign::Bell));
    module.AddIcon(IDI_CONFIG_USER_FIELDS, LauncherIcon(QColor(60, 150, 80), LauncherSign::Rows));
    module.AddIcon(IDI_CONFIG_MULTI, LauncherIcon(QColor(120, 80, 170), LauncherSign::Pair));
    module.AddIcon(IDI_CONFIG_SPECIAL, LauncherIcon(QColor(90, 100, 110), LauncherSign::Dial));
    module.AddIcon(IDI_CONFIG_DIAL_UP, LauncherIcon(QColor(220, 140, 30), LauncherSign::Handset));
    module.AddIcon(IDI_CONFIG_AUDIO, LauncherIcon(QColor(20, 140, 150), LauncherSign::Speaker));
}

// CAudioSelect
DialogTemplate AudioSelectTemplate() {
    // Editable drop-downs: typed text selects nothing, so it changes no value.
    auto list = [](UINT id) {
        return dlg::Styled(dlg::ComboBox(id, 0, 0, 0, 0, CBS_DROPDOWN), WS_VSCROLL | WS_TABSTOP);
    };
    // Each drop-down stands alone in a group whose title serves as its label. The lists are empty
    // in the template, so the dialog has to fill them before it can show a current choice.
    return dlg::Form(
        "Audio Input Selection",
        {
            dlg::LText("Please select audio settings for this receiver.", IDC_STATIC),
            dlg::Group("Audio Input:", {list(IDC_AUDIO_INPUT)}),
            dlg::Group("Monitor Output:", {list(IDC_AUDIO_MONITOR)}),
            dlg::LText(
                "Note: The correct sound card input must be selected to enable digital audio logging for "
                "this radio. Use caution when using speaker outputs. Excessive volume can damage sound "
                "card inputs.",
                IDC_STATIC),
            dlg::Group("Signal Processing:", {list(IDC_DSP_ROLE)}),
            dlg::LText(
                "Select NORMAL for standard receiver line outputs. Select FLAT for discriminator taps and "
                "other outputs that do not process the audio in the receiver. When FLAT is selected, this "
                "software will use low-pass and de-emphasis filters.",
                IDC_STATIC),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// CRadioConfig
DialogTemplate RadioConfigTemplate() {
    // Six buttons start 78 apart, at 7, 85, 163, 241, 319 and 397. They are 72 wide with gaps of
    // 6, except the last, whose 76 bring it to 473, the right edge of the list and of Cancel (480
    // - 7). A seventh button would not fit in this row without narrowing the others.
    DialogTemplate dialog("Radio Configuration Summary", 0, 0, 480, 222);
    // The summary list has no LVS_SINGLESEL, unlike the alarm list and the audio maps, so several
    // rows can be selected at once and code that acts on "the" selected device has to allow for
    // that. The line above it has a number, IDC_COUNT_TEXT, and can be rewritten.
    dialog.Add(dlg::LText("The following devices are configured for use:", IDC_COUNT_TEXT, 7, 7, 466, 10))
        .Add(dlg::Control("", IDC_SUMMARY, "SysListView32",
                          LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 20, 466, 128))
        .Add(dlg::LText(
            "To change radio settings, audio settings, or to remove a device, first select the device by "
            "clicking on its name in the left-hand column, then press the appropriate button.",
            IDC_STATIC, 7, 154, 466, 18))
        .Add(dlg::PushButton("Add Radio", IDC_ADD_RADIO, 7, 178, 72, 14))
        .Add(dlg::PushButton("Add Decoder", IDC_ADD_DECODER, 85, 178, 72, 14))
        .Add(dlg::PushButton("Remove", IDC_REMOVE_DEVICE, 163, 178, 72, 14))
        .Add(dlg::PushButton("Radio Settings", IDC_RADIO_SETTINGS, 241, 178, 72, 14))
        .Add(dlg::PushButton("Audio Settings", IDC_AUDIO_SETTINGS, 319, 178, 72, 14))
        .Add(dlg::PushButton("Reset Radio Settings", IDC_RIG_RESET, 397, 178, 76, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 343, 200, 62, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 411, 200, 62, 14));
    return dialog;
}

// CAudioMatrix
DialogTemplate AudioMatrixTemplate() {
    // The two channel maps are the same kind of list. One row at a time can be selected, because
    // connecting and disconnecting work on the selected channel, and the row stays marked while a
    // button has the focus. The size is left at zero for the form to set.
    auto map = [](UINT id) {
        return dlg::Control("", id, "SysListView32",
                            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 0, 0,
                            0);
    };
    // The first panel holds the input side and the second the output side, although their numbers
    // are named IDC_SWITCHER_PANEL and IDC_MAP_PANEL. Both titles are empty here, so any heading
    // has to be set at run time through those numbers.
    return dlg::Form(
        "Audio Switching Configuration",
        {
            dlg::LText(
                "Use this window to configure external audio switching. To view or change switcher port "
                "settings, use the device configuration window. Support for other switching devices is "
                "available upon request.",
                IDC_STATIC),
            dlg::Field("Switching Device Type:",
                       dlg::Styled(dlg::ComboBox(IDC_SWITCHER_TYPE), WS_VSCROLL | WS_TABSTOP)),
            Panel("",
                  {map(IDC_INPUT_MAP), dlg::Line({dlg::DefPushButton("Connect Input", IDC_INPUT_CONNECT),
                                                  dlg::DefPushButton("Disconnect Input", IDC_INPUT_CLEAR)})},
                  IDC_SWITCHER_PANEL),
            Panel(
                "",
                {map(IDC_OUTPUT_MAP), dlg::Line({dlg::DefPushButton("Connect Output", IDC_OUTPUT_CONNECT),
                                                 dlg::DefPushButton("Disconnect Output", IDC_OUTPUT_CLEAR)})},
                IDC_MAP_PANEL),
            dlg::LText(
                "To add a connection, select the switching channel and press the appropriate connect "
                "button. To remove a connection, select the switching channel and press the appropriate "
                "disconnect button.",
                IDC_STATIC),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::DefPushButton("Cancel", IDCANCEL)}),
        });
}

// CMultiConfig
DialogTemplate MultiConfigTemplate() {
    auto list = [](UINT id) {
        return dlg::Styled(dlg::ComboBox(id, 0, 0, 0, 0, CBS_DROPDOWN), WS_VSCROLL | WS_TABSTOP);
    };
    // Builds one titled panel with a primary and a secondary drop-down. The panel number is a
    // parameter because both pairs sit in one dialog: pair A takes IDC_PANEL, which the short form
    // of StylePanel colours, and pair B needs the form that is given a number.
    auto pair = [&](const char* title, UINT primary, UINT secondary, UINT panel) {
        return Panel(
            title,
            {dlg::Field("Primary Radio:", list(primary)), dlg::Field("Secondary Radio:", list(secondary))},
            panel);
    };
    return dlg::Form("Multi-Radio Selection",
                     {
                         dlg::LText("Associate multiple radios for high performance scanning.", IDC_STATIC),
                         pair("Radio Pair A", IDC_PAIR_A_PRIMARY, IDC_PAIR_A_SECONDARY, IDC_PANEL),
                         pair("Radio Pair B", IDC_PAIR_B_PRIMARY, IDC_PAIR_B_SECONDARY, IDC_PAIR_B_PANEL),
                         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
                     });
}

// ---- The device wait's "Device Diagnostics" (0x652), "Dial Up Connection" (0x659) and cursor ----

DialogTemplate DeviceDiagnosticsTemplate() {
    // Labels and values are matched by position: labels[n] goes with the control values[n]. A row
    // added to one table needs its partner at the same place in the other, because the loop below
    // takes its bound from labels alone.
    static const char* const labels[] = {"Device type:",
                                         "Command state:",
                                         "Characters sent to port:",
                                         "Characters received from port:",
                                         "Port interrupts processed:",
                                         "UART type:",
                                         "Port address:",
                                         "Interrupt number (IRQ):",
                                         "Receive data error count:",
                                         "Device overrun occured:",
                                         "Parity error occured:",
                                         "Framing error occured:"};
    // The numbers do not follow the order on screen. 105 belongs to the receive error count, the
    // ninth row, and "UART type:" in the sixth row has 106; code that fills in the values must use
    // these numbers and not 100 plus the row.
    static const UINT values[] = {100, 101, 102, 103, 104, 106, 107, 108, 105, 109, 110, 111};
    DialogTemplate dialog("Device Diagnostics", 0, 0, 262, 246);
    dialog.Add(dlg::Icon(IDI_DEVICE_DIAGNOSTICS, IDC_STATIC, 7, 7))
        .Add(dlg::LText("Problems were encountereded while attempting to communicate with a device. This "
                        "information may be helpful in tracking down the cause of the problem:",
                        IDC_DIAGNOSTICS_INTRO, 36, 7, 219, 32));
    // The introduction ends at 7 + 32 = 39, and the rows begin a little below it.
    int y = 46;
    for (std::size_t n = 0; n < std::size(labels); ++n, y += 11) {
        // Labels take 7 to 119 and values 122 to 255, the right margin of the 262 wide dialog. The
        // values start out empty and are filled in through their numbers, while the labels need
        // none.
        dialog.Add(dlg::LText(labels[n], IDC_STATIC, 7, y, 112, 9))
            .Add(dlg::LText("", values[n], 122, y, 133, 9));
    }
    // After twelve rows y is 46 + 12 * 11 = 178, which puts the note at 184 to 220 and the button
    // at 226 to 240, inside the height of 246. Both move down with the rows, but the height is
    // fixed: one more row would push the button to 251 and needs a taller dialog.
    dialog
        .Add(dlg::LText("NOTE: Refer to the troubleshooting section of the user manual for more information. "
                        "Please do not call for technical support - this a problem with your hardware "
                        "and/or configuration.",
                        IDC_DIAGNOSTICS_NOTE, 7, y + 6, 248, 36))
        .Add(dlg::DefPushButton("OK", IDOK, 106, y + 48, 50, 14));
    return dialog;
}

// "Recycle" carries IDOK, so here IDOK is not an acceptance that simply closes the dialog, and
// neither button is marked as the default. Site, number and status are empty texts to be filled in
// while the call is under way. The two buttons are centred: 58 units are left free on either side
// of the 232.
DialogTemplate DialUpConnectionTemplate() {
    DialogTemplate dialog("Dial Up Connection", 0, 0, 232, 110);
    dialog.Add(dlg::Icon(IDI_CONFIG_DIAL_UP, IDC_STATIC, 7, 7))
        .Add(dlg::LText("Remote Site Dial Up Connection", IDC_STATIC, 36, 13, 189, 10))
        .Add(dlg::LText("Site:", IDC_STATIC, 7, 36, 40, 9))
        .Add(dlg::LText("", IDC_DIAL_UP_SITE, 50, 36, 175, 9))
        .Add(dlg::LText("Number:", IDC_STATIC, 7, 50, 40, 9))
        .Add(dlg::LText("", IDC_DIAL_UP_NUMBER, 50, 50, 175, 9))
        .Add(dlg::LText("Status:", IDC_STATIC, 7, 64, 40, 9))
        .Add(dlg::LText("", IDC_DIAL_UP_STATUS, 50, 64, 175, 9))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 58, 88, 54, 14))
        .Add(dlg::PushButton("Recycle", IDOK, 120, 88, 54, 14));
    return dialog;
}

// A warning sign on an amber tile, in the manner of the launcher's icons.
QImage DiagnosticsIcon() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 150, 20));
    // Same size and corners as the launcher's tiles, so the icons match; a change to one should be
    // made to both.
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 7), QPointF(16, 19));
    // With a round cap a point comes out as a disc as wide as the pen, 3.5 pixels, which makes the
    // dot of the exclamation mark. A flat cap would give a square.
    p.drawPoint(QPointF(16, 25));
    return image;
}

// "KQCursor": an hourglass, its hot spot in the middle.
QImage WaitCursorImage() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline in order around the glass. The neck is two pixels wide, from x = 15 to 17 at y =
    // 16, and changing the order of the points would make the sides cross.
    const QPointF glass[] = {{8, 4}, {24, 4}, {17, 16}, {24, 28}, {8, 28}, {15, 16}};
    // White with a black edge, so the shape can be made out on light and dark backgrounds alike.
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawPolygon(glass, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 150, 40));
    // The sand lies in the lower bulb, drawn last and without a pen so that it covers the white
    // but not the outline. At y = 25 the glass reaches from about 9.8 to 22.3, and the base from
    // 11 to 21 keeps inside it.
    const QPointF sand[] = {{11, 25}, {21, 25}, {16, 19}};
    p.drawPolygon(sand, 3);
    return image;
}

// Registers what is shown while waiting for a device. The diagnostics dialog needs the icon added
// here, and the connection dialog needs one from AddLauncherResources, so the two functions have
// to fill the same module.
void AddDeviceWaitResources(CResourceModule& module) {
    module.AddDialog(IDD_DEVICE_DIAGNOSTICS, DeviceDiagnosticsTemplate());
    module.AddDialog(IDD_DIAL_UP_CONNECTION, DialUpConnectionTemplate());
    module.AddIcon(IDI_DEVICE_DIAGNOSTICS, DiagnosticsIcon());
    // The hot spot is the centre of the 32 x 32 image, at the neck of the hourglass; if the image
    // changes size, this point has to move with it.
    module.AddCursor(IDC_WAIT_CURSOR, WaitCursorImage(), QPoint(16, 16));
}

// The callback that builds the whole module. The template functions of this file reach the module
// through here, directly or by way of the two Add functions, so a new one has to be added as well
// before its number can be found. Nothing is read from a file: the content is the same at each
// call.
void FillEngineResources(CResourceModule& module) {
    module.AddDialog(model_controls::IDD_SPECIAL_RADIO_SETTINGS, SpecialRadioSettingsTemplate());
    // Without LBS_SORT the radios stay in the order in which they are added.
    module.AddDialog(IDD_RADIO_SELECTION,
                     ListTemplate("Radio Selection", IDC_RADIO_PROMPT, "Select a radio to use:", LBS_NOTIFY));
    // LBS_SORT orders the device types by their text, so the row of an entry does not tell when it
    // was added; its meaning has to be kept some other way than by position.
    module.AddDialog(
        IDD_DEVICE_SELECTION,
        ListTemplate("Device Selection", IDC_PROMPT, "Select a device type to use:", LBS_NOTIFY | LBS_SORT));
    module.AddDialog(IDD_MODEM_CONFIG, ModemTemplate());
    module.AddDialog(IDD_DIAL_CONFIG, DialConfigTemplate());
    module.AddDialog(IDD_DIAL_UP, DialUpTemplate());
    module.AddDialog(IDD_DIAL_PROFILE, DialProfileTemplate());
    AddLauncherResources(module);
    // CAudioSelect
    module.AddDialog(IDD_AUDIO_SELECT, AudioSelectTemplate());
    // CRadioConfig
    module.AddDialog(IDD_RADIO_CONFIG, RadioConfigTemplate());
    // CAudioMatrix
    module.AddDialog(IDD_AUDIO_MATRIX, AudioMatrixTemplate());
    // CMultiConfig
    module.AddDialog(IDD_MULTI_CONFIG, MultiConfigTemplate());
    // Alarms and user-defined fields.
    module.AddDialog(IDD_ALARM_CONFIG, AlarmConfigTemplate());
    module.AddDialog(IDD_ALARM_SETTINGS, AlarmSettingsTemplate());
    module.AddDialog(IDD_ALARM_ACTIVATION, AlarmActivationTemplate());
    module.AddDialog(IDD_USER_FIELD_CONFIG, UserFieldConfigTemplate());
    module.AddDialog(IDD_USER_FIELD_EDIT, UserFieldEditTemplate());
    // CGlobalRadioConfig, CRemoteIPSettings
    module.AddDialog(IDD_GLOBAL_RADIO_CONFIG, GlobalRadioConfigTemplate());
    module.AddDialog(IDD_REMOTE_IP_SETTINGS, RemoteIPSettingsTemplate());
    AddDeviceWaitResources(module);
}

// Constructed when the library loads, which hands "Engine" and the callback to the resource chain.
// The object has internal linkage and nothing refers to it, so if this code were put in a static
// library the linker could leave the whole object file out, and the dialogs with it. The numbers
// from dialog_ids.h are constexpr and therefore ready however early the callback runs.
ResourceModuleRegistration engineResources("Engine", &FillEngineResources);

} // namespace
