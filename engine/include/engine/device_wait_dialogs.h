// The dialogs of the engine's device wait, for the desktop framework that shows them.
//
// The exports that wait for a device (scan_open_device_ex, scan_device_vfo_write and the
// others) may show two modal dialogs: "Dial Up Connection" before waiting for a dial-up device
// whose modem link dials, and "Device Diagnostics" after a wait that timed out. The engine
// reaches them, and the wait cursor, through these hooks; without them it runs headless (no
// dial-up dialog, the diagnostics written to standard error, no cursor). The client's quiet
// mode (scan_set_product_info) suppresses both dialogs whatever is installed.
//
// The framework builds the windows from the dialogs' contents below and calls them on the
// waiting thread. C++ only.
#pragma once

#include "engine/engine_api.h"
#include "engine/scan_records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DeviceWaitHooks {
    // Runs "Dial Up Connection" modally on `owner` (a window handle; 0: the active window) for
    // the device until it ends; answers 1 (OK) or 2 (Cancel, which ends the wait with
    // SCAN_E_CANCELLED).
    std::function<int(uint32_t owner, uint16_t device_handle)> dial_up;
    // Runs "Device Diagnostics" modally on `owner` for the device.
    std::function<void(uint32_t owner, uint16_t device_handle)> diagnostics;
    // Shows (true) or removes (false) the wait cursor "KQCursor" over `owner` and captures
    // (releases) the mouse.
    std::function<void(uint32_t owner, bool waiting)> wait_cursor;
};
// Installs the hooks (an empty member keeps its headless default); answers the previous ones.
ENGINE_API DeviceWaitHooks SetDeviceWaitHooks(DeviceWaitHooks hooks);

// ---- "Device Diagnostics" (dialog 0x652) ----------------------------------------------------

struct DeviceDiagnosticsLine {
    const char* label; // "Device type:", "Command state:", ...
    int control;       // the value's control id (100..111)
    std::string value;
};
// The twelve label and value pairs for the device's current status, in the dialog's order (a
// zeroed record when the device cannot be read).
ENGINE_API std::vector<DeviceDiagnosticsLine> DeviceDiagnostics(uint16_t device_handle);

// ---- "Dial Up Connection" (dialog 0x659) ----------------------------------------------------

struct DialUpDialogText {
    std::string title;  // "Remote Connection for <radio name>"
    std::string site;   // control 10126: the device's ModemLocation
    std::string number; // control 10127: the dial string
};
ENGINE_API DialUpDialogText DialUpDialogOpen(uint16_t device_handle);
// Every 500 ms: answers 1 (end with OK: the dial-up is over), 2 (end with Cancel: the modem
// link failed), or 0 with the text of control 10128 ("Status:") in *status_text.
ENGINE_API int DialUpDialogTick(uint16_t device_handle, std::string* status_text);
// "Recycle" (button 1): breaks the dialogue's current wait; the dialog stays open.
ENGINE_API uint16_t DialUpDialogRecycle(uint16_t device_handle);
