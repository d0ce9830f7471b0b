// Resource and command ids of the program's own resources (resources.cpp).
#pragma once

#include "mfc/win_defs.h"

// The main frame: its title string, menu, accelerators, icon and "Main" toolbar.
inline constexpr UINT IDR_MAINFRAME = 27000;
// The splash screen's picture.
inline constexpr UINT IDB_SPLASH = 27001;

// Icons.
inline constexpr UINT IDI_RIG_FIRST = 27315; // five rig icons, 27315..27319
inline constexpr UINT IDI_VOLUME_PANE = 27170;
inline constexpr UINT IDI_GPS_PANE = 27049;
// Pictures that windows of several folders show (shared_pictures.cpp draws them).
inline constexpr UINT IDI_RESUME = 27420;             // start, resume, play
inline constexpr UINT IDI_PAUSE = 27421;              // pause, hold
inline constexpr UINT IDI_ERASE = 27423;              // erase the display, clear the form
inline constexpr UINT IDI_RESET = 27029;              // release the lock-outs, reset, zoom normal, mark all
inline constexpr UINT IDI_STOP = 28520;               // stop
inline constexpr UINT IDI_LOG_SETTINGS = 27021;       // the radio window's history log settings
inline constexpr UINT IDI_LOG_SETTINGS_PANEL = 27750; // the same settings from a panel
inline constexpr UINT IDI_RADIO_TO_PC = 27350;        // a transfer's direction; the scanner's scan key
inline constexpr UINT IDI_PC_TO_RADIO = 27349;
// The pictures an operator gives a scan list; 27445 is also the Super Tactical View's and
// 27450 a trunk tracker's key.
inline constexpr UINT IDI_SCAN_LIST_FIRST = 27431;
inline constexpr UINT IDI_SCAN_LIST_LAST = 27450;
inline constexpr UINT IDI_SUPER_TACTICAL = 27445;

// ---- Commands ----
// New documents.
inline constexpr UINT ID_NEW_GROUP = 27006;
inline constexpr UINT ID_NEW_DMA_PROFILE = 28988;
inline constexpr UINT ID_NEW_SEARCH_RANGE = 27120;
// Opening files of one kind.
inline constexpr UINT ID_OPEN_ANY_FILE = 57601; // ID_FILE_OPEN
// The radio window's template: its menu, the tag its rig attaches it with, and the command that
// opens a scan list file in one.
inline constexpr UINT IDR_RADIO_CONTROL = 27297;
inline constexpr UINT ID_OPEN_GROUP_FILES = 27295;
inline constexpr UINT ID_OPEN_DMA_PROFILE = 29318;
inline constexpr UINT ID_OPEN_SEARCH_RANGE_FILES = 27354;
inline constexpr UINT ID_OPEN_SPECTRUM_ANALYZER_FILES = 27299;
inline constexpr UINT ID_OPEN_BAND_SCOPE_FILES = 27301;
inline constexpr UINT ID_OPEN_TRAFFIC_ANALYZER_FILES = 27303;
inline constexpr UINT ID_OPEN_SIGNAL_RECORDER_FILES = 27305;
inline constexpr UINT ID_OPEN_INTERFERENCE_FILES = 27401;
inline constexpr UINT ID_OPEN_OCCUPANCY_FILES = 27404;
inline constexpr UINT ID_OPEN_DBASE_FILES = 27289;
inline constexpr UINT ID_OPEN_ACCESS_FILES = 27302;
inline constexpr UINT ID_OPEN_PARADOX_FILES = 27291;
inline constexpr UINT ID_OPEN_EXCEL_FILES = 27298;
inline constexpr UINT ID_OPEN_LOTUS_FILES = 27300;
// Tool windows and radio commands.
inline constexpr UINT ID_SPECTRUM_ANALYZER = 27008;
inline constexpr UINT ID_TRAFFIC_ANALYZER = 27010;
inline constexpr UINT ID_BAND_SCOPE = 27005;
inline constexpr UINT ID_SIGNAL_DATA_RECORDER = 27011;
inline constexpr UINT ID_RADIO_CONTROL = 27019;
inline constexpr UINT ID_VOLUME_CONTROL = 27017;
inline constexpr UINT ID_CONFIGURATION = 27117;
inline constexpr UINT ID_SHARED_RADIO_FILES = 27184;
inline constexpr UINT ID_INTERFERENCE_ANALYZER = 27048;
inline constexpr UINT ID_OCCUPANCY_SCOPE = 27204;
inline constexpr UINT ID_RADIO_CALIBRATION = 27216;
inline constexpr UINT ID_HF_FREQUENCY_FORMAT = 27231;
inline constexpr UINT ID_RECORDING_CONTROL = 28343;
inline constexpr UINT ID_RESET_COLOR_VALUES = 27115;
inline constexpr UINT ID_MASTER_MUTE = 28039;
inline constexpr UINT ID_KML_EXPORT = 30124;
inline constexpr UINT ID_PROGRAMMING_MANAGER = 1646;
inline constexpr UINT ID_SCANNER_MANAGER = 1645;
inline constexpr UINT ID_RUN_WIZARD = 28571;
inline constexpr UINT ID_ENGINE_TRACE = 1686;
inline constexpr UINT ID_TRUNKING_ID_FORMAT = 27182;
inline constexpr UINT ID_AUDIO_PLAYER = 28508;
inline constexpr UINT ID_SYSTEM_BUILDER = 29217;
// The main frame's information beep, which a radio window swallows while it is active.
inline constexpr UINT ID_INFORMATION_BEEP = 35001;
// Window kinds whose template id no menu command shares (the group editor, the DMA profile and
// the journal open through ID_OPEN_GROUP_FILES, ID_OPEN_DMA_PROFILE and the logs' commands).
inline constexpr UINT ID_GROUP_EDITOR_WINDOW = 30136;
inline constexpr UINT ID_DMA_PROFILE_WINDOW = 28993;
inline constexpr UINT ID_JOURNAL_WINDOW = 28866;
inline constexpr UINT ID_HELP_WINDOW = 27040;
// Fonts: 27171..27174 named in the menu, up to 27180 accepted.
inline constexpr UINT ID_FONT_FIRST = 27171;
inline constexpr UINT ID_FONT_LAST = 27180;
// Colour values: 27083..27115.
inline constexpr UINT ID_COLOR_FIRST = 27083;
inline constexpr UINT ID_COLOR_LAST = 27115;
// View.
inline constexpr UINT ID_SIMPLE_MODE = 29934;
inline constexpr UINT ID_COMPACT_VIEW = 29936;
inline constexpr UINT ID_HIDE_WIRELESS_TOOLS = 28390;
inline constexpr UINT ID_HIDE_CONFIGURATION = 28391;
inline constexpr UINT ID_TOOLBAR_LOCK = 30074;
inline constexpr UINT ID_SUPER_TACTICAL = 30174;
inline constexpr UINT ID_RESET_DOCKING_WINDOWS = 29593;
// Windows.
inline constexpr UINT ID_WINDOW_CYCLING = 27246;
inline constexpr UINT ID_WINDOW_TABBED = 29937;
// Help.
inline constexpr UINT ID_USER_MANUAL = 28573;
// ID_HELP (57670), ID_HELP_INDEX (57666) and ID_HELP_FINDER (57667) are the framework's.
// Commands the application accepts and does nothing with.
inline constexpr UINT ID_APP_27044 = 27044;
inline constexpr UINT ID_APP_27047 = 27047;
inline constexpr UINT ID_APP_27209 = 27209;
inline constexpr UINT ID_APP_27215 = 27215;
inline constexpr UINT ID_APP_27230 = 27230;
// Commands the main frame accepts and does nothing with (kept enabled).
inline constexpr UINT ID_MAINFRAME_27042 = 27042;
inline constexpr UINT ID_VOLUME_PANE = 27170;
inline constexpr UINT ID_MAINFRAME_28282 = 28282;
inline constexpr UINT ID_MAINFRAME_28295 = 28295;
inline constexpr UINT ID_MAINFRAME_28362 = 28362;

// ---- The radio pick dialog (rig_select.cpp) ----
inline constexpr UINT IDD_GLOBAL_RIG_SELECT = 27417;
// A strip of 16-pixel icons: 2 network, 3 dial-up, 4 IEEE-488, 7 remote, 10 local, 11 cancel,
// 12 Multi-Radio.
inline constexpr UINT IDB_RIG_SELECT_ICONS = 27412;
inline constexpr UINT IDC_RIG_LIST = 27924;
inline constexpr UINT IDC_RIG_SETUP_WIZARD = 28141;
inline constexpr UINT IDC_RIG_LEGEND = 28153;
inline constexpr UINT IDC_RIG_PROMPT = 28154;

// ---- The signal calibration dialog (calibrate.cpp) ----
inline constexpr UINT IDD_CALIBRATE = 27429;
inline constexpr UINT IDC_CAL_SPECTRUM = 27920;
inline constexpr UINT IDC_CAL_LABEL = 27922;
inline constexpr UINT IDC_CAL_FREQUENCY_DISPLAY = 27510;
inline constexpr UINT IDC_CAL_RAW = 27980;
inline constexpr UINT IDC_CAL_LEVEL = 27979;
inline constexpr UINT IDC_CAL_REFERENCE = 27977;
inline constexpr UINT IDC_CAL_FREQUENCY_EDIT = 27983;
inline constexpr UINT IDC_CAL_SPIN = 27978;
inline constexpr UINT IDC_CAL_SET_POINT = 27981;
inline constexpr UINT IDC_CAL_FILL = 27982;
inline constexpr UINT IDC_CAL_RESET = 27029;

// ---- The Configuration dialog and its first-run prompt (main_config.cpp) ----
inline constexpr UINT IDD_MAIN_CONFIG = 27285;
inline constexpr UINT IDD_FIRST_RUN_PROMPT = 27286;
inline constexpr UINT IDC_MAIN_CONFIG_PANEL = 1030;
// The launcher's icon buttons; each shows the icon of its own id.
inline constexpr UINT IDC_DEVICE_SETTINGS = 28140;
inline constexpr UINT IDC_ALARM_SETTINGS = 28137;
inline constexpr UINT IDC_USER_DEFINED_FIELDS = 28146;
inline constexpr UINT IDC_MULTI_RADIO = 28144;
inline constexpr UINT IDC_SPECIAL_SETTINGS = 28143;
inline constexpr UINT IDC_GLOBAL_AUDIO_SETTINGS = 1685;
inline constexpr UINT IDC_DIAL_UP_SETTINGS = 27558;
inline constexpr UINT IDC_DIAL_UP_TEXT = 28152;
// Toolkit buttons the launcher binds when a template has them (this one has not).
inline constexpr UINT IDC_MAIN_CONFIG_28147 = 28147;
inline constexpr UINT IDC_MAIN_CONFIG_28145 = 28145;
inline constexpr UINT IDC_MAIN_CONFIG_28885 = 28885;
inline constexpr UINT IDC_MAIN_CONFIG_27695 = 27695;

// ---- The HF frequency format dialog (freq_format.cpp) ----
inline constexpr UINT IDD_FREQ_FORMAT = 27482;
// The radio group: kHz (index 0), MHz (index 1).
inline constexpr UINT IDC_FREQ_FORMAT_KHZ = 27792;
inline constexpr UINT IDC_FREQ_FORMAT_MHZ = 27793;

// ---- The radio window's tool pane (app/radio/tool_view.cpp): 32 x 32 icons ----
inline constexpr UINT IDI_TOOL_PANE_RESUME = IDI_RESUME;
inline constexpr UINT IDI_TOOL_PANE_APPLY_LOCK_OUTS = IDI_RESET;
inline constexpr UINT IDI_TOOL_PANE_PAUSE = IDI_PAUSE;
inline constexpr UINT IDI_TOOL_PANE_LOCK_OUT = 27034;
