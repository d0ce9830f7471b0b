// Engine's resource module: the templates of its configuration dialogs, joined to the chain
// after the program's own.
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/model_controls.h"

#include "mfc/resources.h"
#include "mfc/win_defs.h"

namespace {

using namespace config_dialogs;

// The fields framed by the instrument kit's titled panel.
dlg::FormItem Panel(const char* title, std::vector<dlg::FormItem> items) {
    return dlg::FormItem(DialogLayoutItem::kGroup, {dlg::Control(title, IDC_PANEL, "TiPanel", 0, 0, 0, 0, 0)},
                         std::move(items));
}

DialogTemplate ListTemplate(const char* caption, UINT promptId, const char* prompt, DWORD listStyle) {
    return dlg::Form(
        caption,
        {
            dlg::LText(prompt, promptId),
            dlg::Styled(dlg::ListBox(IDC_DEVICE_LIST), listStyle | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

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

DialogTemplate DialUpTemplate() {
    return dlg::Form(
        "Dial Up Remote Access",
        {
            dlg::Field("Remote Site:", dlg::Styled(dlg::ComboBox(IDC_SITE_NAME), WS_VSCROLL | WS_TABSTOP)),
            dlg::Line({dlg::PushButton("...", 3)}),
            dlg::Field("Calling Card or Dialing Profile:",
                       dlg::Styled(dlg::ComboBox(IDC_PROFILE_LIST), WS_VSCROLL | WS_TABSTOP)),
            dlg::Line({dlg::PushButton("...", 4)}),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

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

DialogTemplate SpecialRadioSettingsTemplate() {
    using namespace model_controls;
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
    return dlg::Form(
        "Alarm Configuration",
        {
            dlg::Control("", IDC_ALARM_LIST, "SysListView32",
                         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 0, 260, 120),
            dlg::Buttons({dlg::PushButton("Change", IDC_ALARM_CHANGE), dlg::PushButton("Add", IDC_ALARM_ADD),
                          dlg::PushButton("Remove", IDC_ALARM_REMOVE), dlg::PushButton("Test", IDC_ALARM_TEST),
                          dlg::DefPushButton("OK", IDOK)}),
        });
}

DialogTemplate AlarmSettingsTemplate() {
    return dlg::Form(
        "Alarm Settings",
        {
            dlg::LText("Level 1", IDC_ALARM_LEVEL),
            dlg::Field("Alarm type:", dlg::Styled(dlg::ComboBox(IDC_ALARM_TYPE), WS_VSCROLL | WS_TABSTOP)),
            dlg::Field("File name or command:", dlg::EditText(IDC_ALARM_TEXT)),
            dlg::Line({dlg::PushButton("...", IDC_ALARM_BROWSE)}),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

DialogTemplate AlarmActivationTemplate() {
    std::vector<dlg::FormItem> items{dlg::CText("Alarm Level 1 Activated!", IDC_ALARM_HEADING)};
    for (UINT line = 0; line < 4; ++line)
        items.push_back(dlg::CText("", IDC_ALARM_LINE1 + line));
    items.push_back(dlg::Buttons({dlg::DefPushButton("Silence", IDOK)}));
    // No system menu: only "Silence" (or Escape, which hides it) takes it away.
    return dlg::Form("Alarm", std::move(items), WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME);
}

// User-defined fields: CUserFieldConfig and CUserFieldEdit.
DialogTemplate UserFieldConfigTemplate() {
    std::vector<dlg::FormItem> rows;
    for (UINT row = 0; row < 10; ++row)
        rows.push_back(dlg::Line({dlg::Styled(dlg::LText("User FIeld 1", IDC_FIELD_ROW1 + row), SS_SUNKEN),
                                  dlg::PushButton("...", IDC_FIELD_BUTTONS[row])}));
    rows.push_back(dlg::Buttons({dlg::DefPushButton("OK", IDOK)}));
    return dlg::Form("User Defined Fields", std::move(rows));
}

DialogTemplate UserFieldEditTemplate() {
    auto number = [](UINT id) { return dlg::EditText(id, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_NUMBER); };
    return dlg::Form(
        "User Defined Field Setup",
        {
            dlg::LText("User Field Number:", IDC_FIELD_NUMBER),
            dlg::Field("Short field name:", dlg::EditText(IDC_FIELD_TITLE)),
            dlg::Field("Description:", dlg::EditText(IDC_FIELD_DESCR)),
            dlg::Field("Field width:", number(IDC_FIELD_WIDTH)),
            dlg::Field("Column:", number(IDC_FIELD_COLUMN)),
            dlg::Group("Input format",
                       {
                           dlg::RadioButton("Normal text", IDC_FIELD_FORMAT, 0, 0, 0, 0, WS_GROUP | WS_TABSTOP),
                           dlg::RadioButton("Numeric only", IDC_FIELD_NUMERIC),
                           dlg::RadioButton("Letters and numbers only", IDC_FIELD_ALPHANUMERIC),
                       }),
            dlg::Styled(dlg::CheckBox("Upper case", IDC_FIELD_UPPER), WS_GROUP | WS_TABSTOP),
            dlg::CheckBox("Show in group editor", IDC_FIELD_ENABLED),
            dlg::CheckBox("Show on scan status display", IDC_FIELD_SCAN),
            dlg::CheckBox("Use in monitoring assistant", IDC_FIELD_ASSIST),
            dlg::Field("DBASE field association:",
                       dlg::EditText(IDC_FIELD_DBASE, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE)),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

void FillEngineResources(CResourceModule& module) {
    module.AddDialog(model_controls::IDD_SPECIAL_RADIO_SETTINGS, SpecialRadioSettingsTemplate());
    module.AddDialog(IDD_RADIO_SELECTION,
                     ListTemplate("Radio Selection", IDC_RADIO_PROMPT, "Select a radio to use:", LBS_NOTIFY));
    module.AddDialog(
        IDD_DEVICE_SELECTION,
        ListTemplate("Device Selection", IDC_PROMPT, "Select a device type to use:", LBS_NOTIFY | LBS_SORT));
    module.AddDialog(IDD_MODEM_CONFIG, ModemTemplate());
    module.AddDialog(IDD_DIAL_CONFIG, DialConfigTemplate());
    module.AddDialog(IDD_DIAL_UP, DialUpTemplate());
    module.AddDialog(IDD_DIAL_PROFILE, DialProfileTemplate());
    // Alarms and user-defined fields.
    module.AddDialog(IDD_ALARM_CONFIG, AlarmConfigTemplate());
    module.AddDialog(IDD_ALARM_SETTINGS, AlarmSettingsTemplate());
    module.AddDialog(IDD_ALARM_ACTIVATION, AlarmActivationTemplate());
    module.AddDialog(IDD_USER_FIELD_CONFIG, UserFieldConfigTemplate());
    module.AddDialog(IDD_USER_FIELD_EDIT, UserFieldEditTemplate());
}

ResourceModuleRegistration engineResources("Engine", &FillEngineResources);

} // namespace
