// Engine's resource module: the templates of its configuration dialogs, joined to the chain
// after the program's own.
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/model_controls.h"

#include "mfc/resources.h"
#include "mfc/win_defs.h"

namespace {

using namespace config_dialogs;

// The fields framed by the instrument kit's titled panel.
dlg::FormItem Panel(const char* title, std::vector<dlg::FormItem> items, UINT id = IDC_PANEL) {
    return dlg::FormItem(DialogLayoutItem::kGroup, {dlg::Control(title, id, "TiPanel", 0, 0, 0, 0, 0)},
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

// CAudioSelect
DialogTemplate AudioSelectTemplate() {
    // Editable drop-downs: typed text selects nothing, so it changes no value.
    auto list = [](UINT id) {
        return dlg::Styled(dlg::ComboBox(id, 0, 0, 0, 0, CBS_DROPDOWN), WS_VSCROLL | WS_TABSTOP);
    };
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
    DialogTemplate dialog("Radio Configuration Summary", 0, 0, 480, 222);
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

// CAudioMatrix
DialogTemplate AudioMatrixTemplate() {
    auto map = [](UINT id) {
        return dlg::Control("", id, "SysListView32",
                            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 0, 0,
                            0);
    };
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
    // CAudioSelect
    module.AddDialog(IDD_AUDIO_SELECT, AudioSelectTemplate());
    // CAudioMatrix
    module.AddDialog(IDD_AUDIO_MATRIX, AudioMatrixTemplate());
    // CMultiConfig
    module.AddDialog(IDD_MULTI_CONFIG, MultiConfigTemplate());
    // CRadioConfig
    module.AddDialog(IDD_RADIO_CONFIG, RadioConfigTemplate());
}

ResourceModuleRegistration engineResources("Engine", &FillEngineResources);

} // namespace
