// The device wait: device commands run on the port thread, and the exports that must return
// only once a command is done (open, close, VFO and memory reads and writes) wait here on the
// caller's thread. The wait copies the device's status every turn through the dispatcher, so it
// holds engine_mutex only for the copy and the port thread runs meanwhile.
//
// A device with a notify event is waited for on that event. Otherwise the wait keeps the
// caller's windows alive: it dispatches the thread's messages (the engine's WM_SCAN_* ones
// included) and runs the pump hook of platform/win, drops keyboard and mouse input, and gives
// up after a time-out that depends on the connection kind. Two dialogs belong to it: "Dial Up
// Connection" while a modem link dials, and "Device Diagnostics" after a time-out. They are
// reached through hooks that the desktop framework fills with windows; without them the wait
// runs headless (no dial-up dialog, the diagnostics written to standard error). In quiet mode
// (engine_messages.h) neither is shown.
#pragma once

#include "engine/device_wait_dialogs.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <functional>
#include <string>
#include <vector>

// Answers of device_wait_idle besides the status copy's errors.
inline constexpr WORD DEVICE_WAIT_IDLE = 0;
inline constexpr WORD DEVICE_WAIT_TIMEOUT = 1;
inline constexpr WORD DEVICE_WAIT_QUIT = 0xFFFF;

// `show` value that asks for the diagnostics dialog after a time-out.
inline constexpr BYTE DEVICE_WAIT_SHOW_DIAGNOSTICS = 0xFF;
// How long a turn of the window-mode loop waits for a message before it looks again.
inline constexpr DWORD DEVICE_WAIT_TURN_MS = 10;

// The wait's time-out: `ms`, or with ms 0 the connection kind's own (10 s Local and IEEE-488,
// 15 s Dial-Up, 20 s Network, Remote Agent and Net via Remote Agent, 25 s Net Dial-Up); then
// 30 s more when Flags has the long-wait bit.
DWORD device_wait_timeout(BYTE connection_kind, DWORD flags, DWORD ms);

// Waits until device `device_handle` is idle (its driver state byte is 0 or it is no longer
// active) or reports WM_SCAN_DEVICE_DONE. Answers DEVICE_WAIT_IDLE; DEVICE_WAIT_TIMEOUT;
// DEVICE_WAIT_QUIT when the application was asked to quit (the quit request stays pending, so
// the application's own loop still ends); SCAN_E_CANCELLED when the operator cancelled the
// dial-up dialog; the error a driver gave as the "done" message's lParam when it gave up on
// the command; SCAN_E_NO_PORT at once when the device's port has failed (the command is
// stopped: nothing can answer it); or the status copy's error (SCAN_E_BAD_HANDLE when the
// device closed). A WM_SCAN_LINK_LOST the loop takes off the queue is posted again to its
// window when the wait ends. With show DEVICE_WAIT_SHOW_DIAGNOSTICS a failure shows the
// diagnostics dialog, unless a driver's refusal or the lost port explains it.
// Call it without holding engine_mutex.
WORD device_wait_idle(WORD device_handle, DWORD ms, BYTE show);

// ---- Dialog hooks ------------------------------------------------------------------------

// The hooks' record (engine/device_wait_dialogs.h, exported for the desktop framework).
using device_wait_hooks = DeviceWaitHooks;
inline constexpr const char* WAIT_CURSOR_NAME = "KQCursor";

// Installs the hooks (empty members: the headless defaults) and answers the previous ones.
device_wait_hooks set_device_wait_hooks(device_wait_hooks hooks);

// ---- "Device Diagnostics" ------------------------------------------------------------------

inline constexpr int DEVICE_DIAGNOSTICS_DIALOG = 0x652;
inline constexpr const char* DEVICE_DIAGNOSTICS_TITLE = "Device Diagnostics";

using device_diagnostics_line = DeviceDiagnosticsLine;

// The dialog's twelve values for a status copy, in the dialog's order.
std::vector<device_diagnostics_line> device_diagnostics_values(const device& status);
// The same for an open device's current status (a zeroed record when the copy fails).
std::vector<device_diagnostics_line> device_diagnostics_of(WORD device_handle);

// ---- "Dial Up Connection" ------------------------------------------------------------------

inline constexpr int DIAL_UP_DIALOG = 0x659;
inline constexpr DWORD DIAL_UP_DIALOG_TIMER_MS = 500;
inline constexpr int DIAL_UP_SITE_CONTROL = 10126;
inline constexpr int DIAL_UP_NUMBER_CONTROL = 10127;
inline constexpr int DIAL_UP_STATUS_CONTROL = 10128;

// "Remote Connection for <radio name>".
std::string dial_up_dialog_title(const device& status);
// What Status shows for the modem link's dialogue state.
std::string dial_up_dialog_status(const device& status);
// One timer tick of the dialog: copies the device's status and answers IDOK when the dial-up
// is over (the device no longer wants the dialog), IDCANCEL when the modem link failed, else
// 0 with the status text in *status_text.
int dial_up_dialog_tick(WORD device_handle, std::string* status_text);
// "Recycle": sends DRV_BREAK (API instruction 45) to the device; the dialog stays open.
WORD dial_up_dialog_recycle(WORD device_handle);
