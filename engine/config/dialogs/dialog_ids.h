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

// CAudioSelect, CAudioMatrix
inline constexpr UINT IDD_AUDIO_SELECT = 1626;
inline constexpr UINT IDD_AUDIO_MATRIX = 1674;
inline constexpr UINT IDC_AUDIO_INPUT = 10142;
inline constexpr UINT IDC_AUDIO_MONITOR = 10143;
inline constexpr UINT IDC_DSP_ROLE = 10168;
inline constexpr UINT IDC_INPUT_CONNECT = 10152;
inline constexpr UINT IDC_INPUT_CLEAR = 10153;
inline constexpr UINT IDC_OUTPUT_CONNECT = 10154;
inline constexpr UINT IDC_OUTPUT_CLEAR = 10155;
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

// CGlobalRadioConfig, CRemoteIPSettings
inline constexpr UINT IDD_GLOBAL_RADIO_CONFIG = 1673;
inline constexpr UINT IDD_REMOTE_IP_SETTINGS = 1699;
inline constexpr UINT IDC_GLOBAL_GRID = 100; // the grid's site
inline constexpr UINT IDC_GLOBAL_ADD_RADIO = 10041;
inline constexpr UINT IDC_GLOBAL_ADD_OTHER = 10042;
inline constexpr UINT IDC_GLOBAL_REMOVE = 10018;
inline constexpr UINT IDC_GLOBAL_RESET = 10019;
inline constexpr UINT IDC_REMOTE_ADDRESS = 10170;
inline constexpr UINT IDC_REMOTE_PORT = 10171;

} // namespace config_dialogs
