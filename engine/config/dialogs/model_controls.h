// Controls of the device settings dialogs, by number.
#pragma once

#include "win/types.h"

namespace model_controls {

inline constexpr UINT IDC_SCAN_STOP = 10013;
inline constexpr UINT IDC_DESCRIPTION = 10014;
inline constexpr UINT IDC_OPTION1 = 10016;
inline constexpr UINT IDC_OPTION2 = 10017;
inline constexpr UINT IDC_OPTION3 = 10019;
inline constexpr UINT IDC_OPTION4 = 10020;
inline constexpr UINT IDC_HEX_ADDRESS = 10021;
inline constexpr UINT IDC_BAUD = 10022;
inline constexpr UINT IDC_PORT = 10023;
inline constexpr UINT IDC_BACKLIGHT = 10028;
inline constexpr UINT IDC_INTERFACE = 10030;
inline constexpr UINT IDC_MODIFICATIONS = 10033;
inline constexpr UINT IDC_SPECIAL = 10055;
inline constexpr UINT IDC_DIAL_UP = 10061;
inline constexpr UINT IDC_VERSION = 10067;
inline constexpr UINT IDC_DECIMAL_ADDRESS = 10113;
inline constexpr UINT IDC_RECEIVER_TEXT = 133;
inline constexpr UINT IDC_DIAL_OUT = 10144;
inline constexpr UINT IDC_PULSE_WIDTH = 10160;
inline constexpr UINT IDC_FRAME_RATE = 10167;
inline constexpr UINT IDC_USER_NAME = 10169;
inline constexpr UINT IDC_PASSWORD = 10171;

// Special Radio Settings (1634).
inline constexpr UINT IDD_SPECIAL_RADIO_SETTINGS = 1634;
inline constexpr UINT IDC_MIN_LOCKUP = 10044;
inline constexpr UINT IDC_MAX_LOCKUP = 10047;
inline constexpr UINT IDC_OBS_REQUIRED = 10048;
inline constexpr UINT IDC_TONE_WAIT = 10049;
inline constexpr UINT IDC_SLEW_EXPONENT = 10050;
inline constexpr UINT IDC_FALSE_ALARM = 10051;
inline constexpr UINT IDC_MIN_DWELL = 10053;
inline constexpr UINT IDC_CMD_DELAY = 10054;
inline constexpr UINT IDC_AM_ADD_LOCK = 10056;
inline constexpr UINT IDC_RESET = 10065;
inline constexpr UINT IDC_SLEW_FACTOR = 10066;

} // namespace model_controls
