// Template and control numbers of Engine's configuration dialogs.
#pragma once

#include "win/types.h"

namespace config_dialogs {

inline constexpr UINT IDD_RADIO_SELECTION = 1611;
inline constexpr UINT IDD_DEVICE_SELECTION = 1613;
inline constexpr UINT IDD_MODEM_CONFIG = 1635;
inline constexpr UINT IDD_DIAL_CONFIG = 1644;
inline constexpr UINT IDD_DIAL_UP = 1671;
inline constexpr UINT IDD_DIAL_PROFILE = 1672;

inline constexpr UINT IDC_RADIO_NAME = 10007;
inline constexpr UINT IDC_PROMPT = 10025;
inline constexpr UINT IDC_DEFAULT = 10065;
inline constexpr UINT IDC_PANEL = 10123;
inline constexpr UINT IDC_SITE_NAME = 10126; // also the profile name, and CDialUp's site list
inline constexpr UINT IDC_PHONE = 10127;
inline constexpr UINT IDC_PROFILE_LIST = 10130; // CDialUp's profiles
inline constexpr UINT IDC_ADD = 10131;
inline constexpr UINT IDC_REMOVE = 10132;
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
inline constexpr UINT IDC_ALARM_LINE1 = 10092; // to 10095
inline constexpr UINT IDC_ALARM_HEADING = 10096;

// User-defined fields: CUserFieldConfig and CUserFieldEdit.
inline constexpr UINT IDD_USER_FIELD_CONFIG = 1632;
inline constexpr UINT IDD_USER_FIELD_EDIT = 1633;
inline constexpr UINT IDC_FIELD_ROW1 = 10097; // to 10106, one per field
inline constexpr UINT IDC_FIELD_BUTTONS[10] = {10107, 10108, 10110, 10112, 10114,
                                               10116, 10118, 10120, 10122, 10124};
inline constexpr UINT IDC_FIELD_DESCR = 10014;
inline constexpr UINT IDC_FIELD_TITLE = 10025;
inline constexpr UINT IDC_FIELD_WIDTH = 10027;
inline constexpr UINT IDC_FIELD_UPPER = 10029;
inline constexpr UINT IDC_FIELD_COLUMN = 10032;
inline constexpr UINT IDC_FIELD_NUMBER = 10034;
inline constexpr UINT IDC_FIELD_FORMAT = 10036; // then 10038 and 10040
inline constexpr UINT IDC_FIELD_NUMERIC = 10038;
inline constexpr UINT IDC_FIELD_ALPHANUMERIC = 10040;
inline constexpr UINT IDC_FIELD_ENABLED = 10043;
inline constexpr UINT IDC_FIELD_SCAN = 10045;
inline constexpr UINT IDC_FIELD_DBASE = 10046;
inline constexpr UINT IDC_FIELD_ASSIST = 10052;

} // namespace config_dialogs
