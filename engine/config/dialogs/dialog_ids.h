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

} // namespace config_dialogs
