// Template and control numbers of Engine's configuration dialogs.
#pragma once

#include "win/types.h"

namespace config_dialogs {

// Template numbers (IDD_) and control numbers (IDC_) may coincide, since one names a dialog in the
// resource module and the other a child of one dialog: 1628 is both IDD_ALARM_CONFIG and
// IDC_CONFIG_ALARM. A control number has to be unique within its own template, not in this list.
inline constexpr UINT IDD_RADIO_SELECTION = 1611;
inline constexpr UINT IDD_DEVICE_SELECTION = 1613;
inline constexpr UINT IDD_MODEM_CONFIG = 1635;
inline constexpr UINT IDD_DIAL_CONFIG = 1644;
inline constexpr UINT IDD_DIAL_UP = 1671;
inline constexpr UINT IDD_DIAL_PROFILE = 1672;

inline constexpr UINT IDC_RADIO_NAME = 10007;
// Prompt of the device list. The radio list, built by the same ListTemplate, gives its prompt
// IDC_RADIO_PROMPT instead, so code that rewrites the prompt must know which of the two dialogs it
// has.
inline constexpr UINT IDC_PROMPT = 10025;
inline constexpr UINT IDC_DEFAULT = 10065;
inline constexpr UINT IDC_PANEL = 10123;
inline constexpr UINT IDC_SITE_NAME = 10126; // also the profile name, and CDialUp's site list
inline constexpr UINT IDC_PHONE = 10127;
inline constexpr UINT IDC_PROFILE_LIST = 10130; // CDialUp's profiles
inline constexpr UINT IDC_ADD = 10131;
inline constexpr UINT IDC_REMOVE = 10132;
// The selection drop-down of both the site and the profile dialog, which also share the numbers of
// their panel, name field, add and remove buttons.
inline constexpr UINT IDC_SELECTED = 10133;
inline constexpr UINT IDC_MODEM_RESET = 10134; // also 1644's "Radio Type"
inline constexpr UINT IDC_RULE_HELP = 10135;
inline constexpr UINT IDC_MODEM_INIT = 10136;
inline constexpr UINT IDC_RESET_ALL = 10137;
inline constexpr UINT IDC_MODEM_RETRY = 10138;
inline constexpr UINT IDC_MODEM_TIME_LIMIT = 10139;
inline constexpr UINT IDC_MODEM_REDIAL_DELAY = 10141;
inline constexpr UINT IDC_DEVICE_LIST = 10146;
inline constexpr UINT IDC_LINE_ACCESS = 10147;
inline constexpr UINT IDC_CARRIER = 10148;
inline constexpr UINT IDC_RULE = 10149;
inline constexpr UINT IDC_CARD = 10150;
inline constexpr UINT IDC_MODEM_AUTO_REDIAL = 10169;
inline constexpr UINT IDC_RADIO_PROMPT = 20924;

// CConfig, its first-time welcome and CSpecialConfig
inline constexpr UINT IDD_SPECIAL_CONFIG = 1631;
inline constexpr UINT IDD_CONFIG = 1636;
inline constexpr UINT IDD_FIRST_TIME = 10081;
// Button numbers, not to be used as template numbers. 1628 to 1631 match the alarm, radio, multi
// and special templates, but 1633 is the template for editing one field (the field list is 1632)
// and 1635 is the modem template.
inline constexpr UINT IDC_CONFIG_ALARM = 1628;
inline constexpr UINT IDC_CONFIG_RADIO = 1629;
inline constexpr UINT IDC_CONFIG_MULTI = 1630;
inline constexpr UINT IDC_CONFIG_SPECIAL = 1631;
inline constexpr UINT IDC_CONFIG_USER_FIELDS = 1633;
inline constexpr UINT IDC_CONFIG_DIAL_UP = 1635;
inline constexpr UINT IDC_CONFIG_AUDIO = 1685;
inline constexpr UINT IDC_CONFIG_PANEL = 10031;
inline constexpr UINT IDC_MIN_AIR_TIME = 10109;
inline constexpr UINT IDC_SPECIAL_RESET_ALL = 10111;
inline constexpr UINT IDC_TIME_ZONE_NAME = 10145;
inline constexpr UINT IDC_DIAL_UP_TEXT = 10151;
inline constexpr UINT IDC_MINIMIZE_WINDOWS = 10162;
inline constexpr UINT IDC_SIMPLE_MODE = 10168;
inline constexpr UINT IDI_CONFIG_ALARM = 10002;
inline constexpr UINT IDI_CONFIG_RADIO = 10035;
inline constexpr UINT IDI_CONFIG_SPECIAL = 10055;
inline constexpr UINT IDI_CONFIG_MULTI = 10058;
inline constexpr UINT IDI_CONFIG_USER_FIELDS = 10071;
inline constexpr UINT IDI_CONFIG_DIAL_UP = 10084;
// Same value as the button IDC_CONFIG_AUDIO. The other launcher icons have numbers unlike their
// buttons', so icon and button have to be paired by name.
inline constexpr UINT IDI_CONFIG_AUDIO = 1685;

// CAudioSelect, CAudioMatrix
inline constexpr UINT IDD_AUDIO_SELECT = 1626;
inline constexpr UINT IDD_AUDIO_MATRIX = 1674;
// 10142 is also IDC_AUDIO_SETTINGS, a push button of the radio summary; here it is a drop-down.
inline constexpr UINT IDC_AUDIO_INPUT = 10142;
inline constexpr UINT IDC_AUDIO_MONITOR = 10143;
inline constexpr UINT IDC_DSP_ROLE = 10168;
inline constexpr UINT IDC_INPUT_CONNECT = 10152;
inline constexpr UINT IDC_INPUT_CLEAR = 10153;
inline constexpr UINT IDC_OUTPUT_CONNECT = 10154;
inline constexpr UINT IDC_OUTPUT_CLEAR = 10155;
// Frames the output map and its buttons; the input map sits in IDC_SWITCHER_PANEL.
inline constexpr UINT IDC_MAP_PANEL = 10156;
inline constexpr UINT IDC_SWITCHER_TYPE = 10157;
inline constexpr UINT IDC_OUTPUT_MAP = 10158;
inline constexpr UINT IDC_INPUT_MAP = 10159;
inline constexpr UINT IDC_SWITCHER_PANEL = 20620;

// CMultiConfig
inline constexpr UINT IDD_MULTI_CONFIG = 1630;
inline constexpr UINT IDC_PAIR_A_PRIMARY = 10115;
inline constexpr UINT IDC_PAIR_A_SECONDARY = 10117;
inline constexpr UINT IDC_PAIR_B_PRIMARY = 10119;
inline constexpr UINT IDC_PAIR_B_SECONDARY = 10121;
inline constexpr UINT IDC_PAIR_B_PANEL = 10125; // pair A's is IDC_PANEL

// CRadioConfig
inline constexpr UINT IDD_RADIO_CONFIG = 1629;
inline constexpr UINT IDC_REMOVE_DEVICE = 10018;
inline constexpr UINT IDC_RIG_RESET = 10019;
inline constexpr UINT IDC_RADIO_SETTINGS = 10024;
inline constexpr UINT IDC_SUMMARY = 10026;
inline constexpr UINT IDC_ADD_RADIO = 10041;
inline constexpr UINT IDC_ADD_DECODER = 10042;
inline constexpr UINT IDC_COUNT_TEXT = 10128;
inline constexpr UINT IDC_SCOUT = 10140; // a command: no control of the template carries it
inline constexpr UINT IDC_AUDIO_SETTINGS = 10142;

// Alarms: CAlarmConfig, CAlarmSettings and the activation window.
inline constexpr UINT IDD_ALARM_SETTINGS = 1627;
inline constexpr UINT IDD_ALARM_CONFIG = 1628;
inline constexpr UINT IDD_ALARM_ACTIVATION = 10080;
inline constexpr UINT IDC_ALARM_ADD = 10004;
inline constexpr UINT IDC_ALARM_TYPE = 10006;
inline constexpr UINT IDC_ALARM_REMOVE = 10018;
inline constexpr UINT IDC_ALARM_CHANGE = 10024;
inline constexpr UINT IDC_ALARM_LIST = 10087;
inline constexpr UINT IDC_ALARM_TEST = 10088;
inline constexpr UINT IDC_ALARM_TEXT = 10089;
inline constexpr UINT IDC_ALARM_LEVEL = 10090;
inline constexpr UINT IDC_ALARM_BROWSE = 10091;
// A fifth line would get 10096, which is the heading.
inline constexpr UINT IDC_ALARM_LINE1 = 10092; // to 10095
inline constexpr UINT IDC_ALARM_HEADING = 10096;

// User-defined fields: CUserFieldConfig and CUserFieldEdit.
inline constexpr UINT IDD_USER_FIELD_CONFIG = 1632;
inline constexpr UINT IDD_USER_FIELD_EDIT = 1633;
// The run ends right below the first button, 10107, so an eleventh row would collide with it.
inline constexpr UINT IDC_FIELD_ROW1 = 10097; // to 10106, one per field
// Not a run to count along: the gaps belong to other dialogs, as 10109 does to IDC_MIN_AIR_TIME.
// Index by row from 0, so the third row's button is [2], 10110.
inline constexpr UINT IDC_FIELD_BUTTONS[10] = {10107, 10108, 10110, 10112, 10114,
                                               10116, 10118, 10120, 10122, 10124};
inline constexpr UINT IDC_FIELD_DESCR = 10014;
inline constexpr UINT IDC_FIELD_TITLE = 10025;
inline constexpr UINT IDC_FIELD_WIDTH = 10027;
inline constexpr UINT IDC_FIELD_UPPER = 10029;
inline constexpr UINT IDC_FIELD_COLUMN = 10032;
inline constexpr UINT IDC_FIELD_NUMBER = 10034;
// The three format buttons are two apart, so choice n, from 0, is 10036 + 2 * n: alphanumeric, n =
// 2, is 10040.
inline constexpr UINT IDC_FIELD_FORMAT = 10036; // then 10038 and 10040
inline constexpr UINT IDC_FIELD_NUMERIC = 10038;
inline constexpr UINT IDC_FIELD_ALPHANUMERIC = 10040;
inline constexpr UINT IDC_FIELD_ENABLED = 10043;
inline constexpr UINT IDC_FIELD_SCAN = 10045;
inline constexpr UINT IDC_FIELD_DBASE = 10046;
inline constexpr UINT IDC_FIELD_ASSIST = 10052;

// CGlobalRadioConfig, CRemoteIPSettings
inline constexpr UINT IDD_GLOBAL_RADIO_CONFIG = 1673;
inline constexpr UINT IDD_REMOTE_IP_SETTINGS = 1699;
inline constexpr UINT IDC_GLOBAL_GRID = 100; // the grid's site
// These four repeat the numbers of the radio summary's buttons: 10041, 10042, 10018 and 10019 are
// also IDC_ADD_RADIO, IDC_ADD_DECODER, IDC_REMOVE_DEVICE and IDC_RIG_RESET.
inline constexpr UINT IDC_GLOBAL_ADD_RADIO = 10041;
inline constexpr UINT IDC_GLOBAL_ADD_OTHER = 10042;
inline constexpr UINT IDC_GLOBAL_REMOVE = 10018;
inline constexpr UINT IDC_GLOBAL_RESET = 10019;
inline constexpr UINT IDC_REMOTE_ADDRESS = 10170;
inline constexpr UINT IDC_REMOTE_PORT = 10171;

// The device wait's dialogs and cursor
inline constexpr UINT IDD_DEVICE_DIAGNOSTICS = 0x652;
inline constexpr UINT IDD_DIAL_UP_CONNECTION = 0x659;
inline constexpr UINT IDI_DEVICE_DIAGNOSTICS = 10078;
// Clear of 100 to 111, which DeviceDiagnosticsTemplate gives to its value texts.
inline constexpr UINT IDC_DIAGNOSTICS_INTRO = 200;
inline constexpr UINT IDC_DIAGNOSTICS_NOTE = 201;
inline constexpr UINT IDC_DIAL_UP_SITE = 10126;
inline constexpr UINT IDC_DIAL_UP_NUMBER = 10127;
inline constexpr UINT IDC_DIAL_UP_STATUS = 10128;
inline constexpr UINT IDC_WAIT_CURSOR = 10200; // the cursor "KQCursor"

} // namespace config_dialogs
