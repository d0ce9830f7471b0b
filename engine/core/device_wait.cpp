// The device wait loop and its two dialogs.
#include "core/device_wait.h"

#include "core/dispatcher.h"
#include "core/engine_messages.h"
#include "core/modem_link.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "engine/event_handles.h"
#include "win/clock.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex hooks_mutex;
device_wait_hooks installed_hooks;

device_wait_hooks current_hooks() {
    std::lock_guard hold(hooks_mutex);
    return installed_hooks;
}

WORD copy_status(WORD device_handle, device* status) {
    return WORD(scan_api_dispatch(api_instruction{API_DEVICE_STATUS, device_handle, 0, status}));
}

bool port_lost(const device& status) {
    return (status.Flags & DEVICE_FLAG_CONNECTION_LOST) != 0;
}

// A wait that failed on a device whose port is gone answers that, whether it saw the loss
// itself or its driver gave up on it first: the caller learns the same reason either way. A
// command still running can never be answered: it is given up now. Its driver would otherwise
// go on asking a dead line, and the "done" it posts when it gives up at last would end the next
// wait on this device, that of the reopened line's open sequence.
WORD answer_for_lost_port(WORD device_handle, WORD answer, bool* failure_explained) {
    if (answer == DEVICE_WAIT_IDLE || answer == DEVICE_WAIT_QUIT) return answer;
    device status;
    WORD copied = copy_status(device_handle, &status);
    // A port thread that held the lock past the copy's own wait only delays the answer.
    for (int tries = 0; tries < 50 && copied == SCAN_E_ENGINE_BUSY; ++tries)
        copied = copy_status(device_handle, &status);
    if (copied != SCAN_OK || !port_lost(status)) return answer;
    if (status.driver_state != 0) scan_api_dispatch(api_instruction{API_STOP, device_handle, 0, nullptr});
    *failure_explained = true;
    return SCAN_E_NO_PORT;
}

std::string printed(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string field_text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

int run_dial_up_dialog(const device_wait_hooks& hooks, HWND owner, WORD device_handle) {
    if (hooks.dial_up) return hooks.dial_up(owner, device_handle);
    return IDOK;
}

void run_diagnostics_dialog(const device_wait_hooks& hooks, HWND owner, WORD device_handle) {
    if (hooks.diagnostics) {
        hooks.diagnostics(owner, device_handle);
        return;
    }
    std::fprintf(stderr, "%s (device %u)\n", DEVICE_DIAGNOSTICS_TITLE, unsigned(device_handle));
    for (const device_diagnostics_line& line : device_diagnostics_of(device_handle))
        std::fprintf(stderr, "  %s %s\n", line.label, line.value.c_str());
}

void show_wait_cursor(const device_wait_hooks& hooks, HWND owner, bool waiting) {
    if (hooks.wait_cursor) hooks.wait_cursor(owner, waiting);
}

bool is_user_input(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= 0x020D);
}

// Event mode: the client is woken by the device's event, so the wait sleeps on it too. A port
// that fails sets the event as well.
WORD wait_on_event(WORD device_handle, Event* event, DWORD timeout) {
    device status;
    for (;;) {
        const WORD copied = copy_status(device_handle, &status);
        if (copied != SCAN_OK && copied != SCAN_E_ENGINE_BUSY) return DEVICE_WAIT_IDLE;
        if (copied == SCAN_OK && status.driver_state == 0) return DEVICE_WAIT_IDLE;
        if (copied == SCAN_OK && port_lost(status)) return SCAN_E_NO_PORT;
        if (!event->Wait(timeout)) return DEVICE_WAIT_TIMEOUT;
        event->Reset();
    }
}

// What one message means to the wait.
enum class turn_result { go_on, done, failed, quit };

// A driver that gives up on a command (a radio of another model, say) ends it with the reason
// as the "done" message's lParam.
bool done_reports_failure(const MSG& msg) {
    return device_done_is_failure(msg.lParam);
}

// A loss told while the wait runs is not handled inside it (the client would redial under the
// command it waits for): it is kept, and posted again once the wait is over.
turn_result handle_message(const MSG& msg, WORD device_handle, std::vector<MSG>* kept_losses) {
    if (msg.message == WM_SCAN_LINK_LOST) {
        kept_losses->push_back(msg);
        return turn_result::go_on; // the status copy tells whether the loss is this device's
    }
    if (msg.message == WM_QUIT) {
        // Taken off the queue to end the wait; put back so that the application still ends.
        PostQuitMessage(int(msg.wParam));
        return turn_result::quit;
    }
    if (msg.message >= UINT(WM_SCAN_FIRST) && msg.message <= UINT(WM_SCAN_LAST)) {
        DispatchMessage(&msg);
        if (msg.message == UINT(WM_SCAN_DEVICE_DONE) && msg.wParam == device_handle)
            return done_reports_failure(msg) ? turn_result::failed : turn_result::done;
        return turn_result::go_on;
    }
    if (!is_user_input(msg.message)) DispatchMessage(&msg);
    return turn_result::go_on;
}

// Takes the next message: one already waiting, else whatever the pump hook leaves and the
// first message within a turn's time. False when none came; *quit when a quit is pending.
bool next_message(MSG* msg, bool* quit) {
    if (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) return true;
    // The framework's pump serves what is not in this queue (painting, timers of the UI);
    // without one it drains this queue, which is empty now.
    if (!PumpWaitingMessages()) {
        *quit = true;
        return false;
    }
    return GetMessage(msg, 0, 0, 0, DEVICE_WAIT_TURN_MS) >= 0;
}

// A command seen ended in the status copy has posted its "done" in the same turn of the port
// thread. Left queued, it would end the next command's wait before that command ran.
// Answers the failure that this device's "done" carried, else DEVICE_WAIT_IDLE.
WORD deliver_waiting_done_messages(WORD device_handle) {
    WORD answer = DEVICE_WAIT_IDLE;
    MSG msg;
    while (PeekMessage(&msg, 0, UINT(WM_SCAN_DEVICE_DONE), UINT(WM_SCAN_DEVICE_DONE), PM_REMOVE)) {
        DispatchMessage(&msg);
        if (msg.wParam == device_handle && done_reports_failure(msg)) answer = WORD(msg.lParam);
    }
    return answer;
}

// *failure_explained tells a failure that says what went wrong by itself (the driver refused
// the command, the port is gone) from one of the wait itself (its time-out).
WORD wait_pumping(WORD device_handle, DWORD timeout, bool* failure_explained, std::vector<MSG>* kept_losses) {
    device status;
    // The pump run between two looks at the queue dispatches what arrived meanwhile, this
    // device's "done" too: the count tells of a failure the queue no longer holds.
    const DWORD dones_before = device_done_count(device_handle);
    DWORD start = GetTickCount();
    DWORD last = start;
    for (;;) {
        MSG msg;
        bool quit = false;
        if (next_message(&msg, &quit)) {
            switch (handle_message(msg, device_handle, kept_losses)) {
            case turn_result::done:
                return DEVICE_WAIT_IDLE;
            case turn_result::failed:
                *failure_explained = true;
                return WORD(msg.lParam);
            case turn_result::quit:
                return DEVICE_WAIT_QUIT;
            case turn_result::go_on:
                break;
            }
        } else if (quit) {
            return DEVICE_WAIT_QUIT; // the pump left the quit request pending
        }

        const WORD copied = copy_status(device_handle, &status);
        if (copied == SCAN_OK) {
            // A driver that confirms a command and leaves its state as it was (the audio
            // switcher) ends the wait by its "done" alone: one the pump dispatched is known by
            // the count. The copy took the engine's lock, so a "done" counted is also posted.
            if (status.active == 0 || status.driver_state == 0 ||
                device_done_count(device_handle) != dones_before) {
                WORD answer = deliver_waiting_done_messages(device_handle);
                if (answer == DEVICE_WAIT_IDLE) answer = device_failure_since(device_handle, dones_before);
                *failure_explained = answer != DEVICE_WAIT_IDLE;
                return answer;
            }
            if (port_lost(status)) return SCAN_E_NO_PORT;
        } else if (copied != SCAN_E_ENGINE_BUSY) { // a busy engine only delays this turn
            return copied;
        }

        const DWORD now = GetTickCount();
        if (TickBefore(now, last)) start = now; // the clock went backwards: count the time-out again
        last = now;
        if (DWORD(now - start) >= timeout) return DEVICE_WAIT_TIMEOUT;
    }
}

} // namespace

DWORD device_wait_timeout(BYTE connection_kind, DWORD flags, DWORD ms) {
    DWORD timeout = ms;
    if (ms == 0) {
        timeout = connection_kind == CONNECT_DIAL_UP ? 15000 : 10000;
        if (connection_kind == CONNECT_NETWORK || connection_kind == CONNECT_REMOTE_AGENT ||
            connection_kind == CONNECT_NET_REMOTE_AGENT)
            timeout += 10000;
        if (connection_kind == CONNECT_NET_DIAL_UP) timeout += 15000;
    }
    if (flags & DEVICE_FLAG_LONG_WAIT) timeout += 30000;
    return timeout;
}

WORD device_wait_idle(WORD device_handle, DWORD ms, BYTE show) {
    device status;
    const WORD copied = copy_status(device_handle, &status);
    if (copied != SCAN_OK) return copied;
    const DWORD timeout = device_wait_timeout(status.ConnectType, status.Flags, ms);

    // An event handle that no longer names an event cannot wake anyone: the device's
    // notifications go to its window then (device_notify), and so does the wait.
    if (status.notify_event != 0) {
        if (Event* event = event_handle_lookup(status.notify_event)) {
            bool failure_explained = false;
            return answer_for_lost_port(device_handle, wait_on_event(device_handle, event, timeout),
                                        &failure_explained);
        }
    }

    // Its dialogs included: the caller's timers wait for the answer as the caller does.
    const ModalWaitScope waiting;
    const HWND owner = IsWindow(status.notify_window) ? status.notify_window : 0;
    const device_wait_hooks hooks = current_hooks();
    const bool quiet = engine_quiet_mode();
    const BYTE kind = status.ConnectType;
    if (!quiet && (kind == CONNECT_DIAL_UP || kind == CONNECT_NET_DIAL_UP) &&
        (status.Flags & DEVICE_FLAG_DIAL_DIALOG)) {
        if (run_dial_up_dialog(hooks, owner, device_handle) == IDCANCEL) return SCAN_E_CANCELLED;
    }

    show_wait_cursor(hooks, owner, true);
    bool failure_explained = false;
    std::vector<MSG> kept_losses;
    WORD answer = wait_pumping(device_handle, timeout, &failure_explained, &kept_losses);
    answer = answer_for_lost_port(device_handle, answer, &failure_explained);
    show_wait_cursor(hooks, owner, false);

    // A modem dialogue that gave up also ends its command with "done"; without the dialog
    // (quiet mode) that must still read as the failed connection it is, as the dialog's
    // cancel does. Once the link is up the area is the radio driver's own.
    if (answer == DEVICE_WAIT_IDLE && (kind == CONNECT_DIAL_UP || kind == CONNECT_NET_DIAL_UP) &&
        copy_status(device_handle, &status) == SCAN_OK && (status.Flags & DEVICE_FLAG_LINK_UP) == 0 &&
        status.driver_area[MODEM_AREA_FAILED] != 0)
        answer = SCAN_E_CANCELLED;

    // Nothing is shown to an application that is quitting, nor for a command the radio itself
    // refused (the link works, and the caller gets the reason) or a port that is gone (its
    // window is told of the loss).
    if (!quiet && show == DEVICE_WAIT_SHOW_DIAGNOSTICS && answer != DEVICE_WAIT_IDLE &&
        answer != DEVICE_WAIT_QUIT && !failure_explained) {
        MessageBeep(MB_ICONASTERISK);
        run_diagnostics_dialog(hooks, owner, device_handle);
    }
    // Told now, in the order they came: the caller has its answer and its windows may redial.
    for (const MSG& loss : kept_losses)
        PostMessage(loss.hwnd, loss.message, loss.wParam, loss.lParam);
    return answer;
}

device_wait_hooks set_device_wait_hooks(device_wait_hooks hooks) {
    std::lock_guard hold(hooks_mutex);
    device_wait_hooks previous = std::move(installed_hooks);
    installed_hooks = std::move(hooks);
    return previous;
}

// ---- "Device Diagnostics" --------------------------------------------------------------------

std::vector<device_diagnostics_line> device_diagnostics_values(const device& status) {
    const port_snapshot& port = status.snapshot;
    const DWORD flags = status.Flags;
    DWORD received = port.rx_total;
    // On a shared bus every byte sent comes back as an echo: only the rest was received.
    if (status.Address != 0 && port.rx_total >= port.tx_total) received = port.rx_total - port.tx_total;
    std::string uart = (flags & DEVICE_FLAG_FIFO_UART) ? "16550 (FIFO)" : "16450 (standard)";
    uart += printed(", %u", unsigned(status.Baud));
    if (flags & DEVICE_FLAG_FIFO_DISABLED) uart += ", FIFO disabled";
    const BYTE line_error = port.line_error;
    auto yes_no = [](bool yes) { return std::string(yes ? "YES" : "no"); };
    return {
        {"Device type:", 100, field_text(status.radio_name, sizeof status.radio_name)},
        {"Command state:", 101, printed("%u", unsigned(status.driver_state))},
        {"Characters sent to port:", 102, printed("%lu", static_cast<unsigned long>(port.tx_total))},
        {"Characters received from port:", 103, printed("%lu", static_cast<unsigned long>(received))},
        {"Port interrupts processed:", 104, printed("%lu", static_cast<unsigned long>(port.io_event_count))},
        {"UART type:", 106, uart},
        {"Port address:", 107,
         printed("%03X (%02X) %s", unsigned(status.Port), unsigned(port.port_flags),
                 field_text(status.PortName, sizeof status.PortName).c_str())},
        {"Interrupt number (IRQ):", 108,
         printed("%u, %s", unsigned(status.IRQ),
                 (flags & DEVICE_FLAG_INTERRUPT_ENABLED) ? "enabled" : "disabled")},
        {"Receive data error count:", 105,
         printed("%lu", static_cast<unsigned long>(port.rx_overflow_count))},
        {"Device overrun occured:", 109, yes_no(line_error & 0x02)},
        {"Parity error occured:", 110, yes_no(line_error & 0x04)},
        {"Framing error occured:", 111, yes_no(line_error & 0x08)},
    };
}

std::vector<device_diagnostics_line> device_diagnostics_of(WORD device_handle) {
    device status;
    if (copy_status(device_handle, &status) != SCAN_OK) std::memset(&status, 0, sizeof status);
    return device_diagnostics_values(status);
}

// ---- "Dial Up Connection" --------------------------------------------------------------------

std::string dial_up_dialog_title(const device& status) {
    return "Remote Connection for " + field_text(status.radio_name, sizeof status.radio_name);
}

std::string dial_up_dialog_status(const device& status) {
    const BYTE state = status.driver_state;
    const int counter =
        status.driver_area[MODEM_AREA_COUNTER] | (status.driver_area[MODEM_AREA_COUNTER + 1] << 8);
    auto left = [counter](int limit) { return limit > counter ? limit - counter : 0; };
    if (state >= 1 && state <= 5) return "Initializing Modem"; // every step before the dial
    if (state == MODEM_STATE_DIAL) return "Dialing";
    if (state == MODEM_STATE_WAIT_CONNECT) {
        // The link waits its default time for a limit of 0, and so does the count-down shown.
        const int limit =
            status.ModemConnectLimit != 0 ? status.ModemConnectLimit : MODEM_DEFAULT_CONNECT_LIMIT;
        return printed("Waiting for Connection - %d", left(limit));
    }
    if (state == MODEM_STATE_REDIAL_PAUSE)
        return printed("Pausing - Attempt %d - %d", int(status.driver_area[MODEM_AREA_ATTEMPTS]),
                       left(status.ModemDelay));
    return "Resetting Modem";
}

int dial_up_dialog_tick(WORD device_handle, std::string* status_text) {
    device status;
    if (copy_status(device_handle, &status) != SCAN_OK) std::memset(&status, 0, sizeof status);
    if (!(status.Flags & DEVICE_FLAG_DIAL_DIALOG)) return IDOK;
    if (status.driver_area[MODEM_AREA_FAILED] != 0) return IDCANCEL;
    if (status_text != nullptr) *status_text = dial_up_dialog_status(status);
    return 0;
}

WORD dial_up_dialog_recycle(WORD device_handle) {
    return WORD(scan_api_dispatch(api_instruction{API_BREAK, device_handle, 0, nullptr}));
}

// ---- The exported forms -------------------------------------------------------------------------

DeviceWaitHooks SetDeviceWaitHooks(DeviceWaitHooks hooks) {
    return set_device_wait_hooks(std::move(hooks));
}

std::vector<DeviceDiagnosticsLine> DeviceDiagnostics(uint16_t device_handle) {
    return device_diagnostics_of(device_handle);
}

DialUpDialogText DialUpDialogOpen(uint16_t device_handle) {
    device status;
    if (copy_status(device_handle, &status) != SCAN_OK) std::memset(&status, 0, sizeof status);
    return {dial_up_dialog_title(status), field_text(status.ModemLocation, sizeof status.ModemLocation),
            modem_masked_dial(status.ModemDial, sizeof status.ModemDial)};
}

int DialUpDialogTick(uint16_t device_handle, std::string* status_text) {
    return dial_up_dialog_tick(device_handle, status_text);
}

uint16_t DialUpDialogRecycle(uint16_t device_handle) {
    return dial_up_dialog_recycle(device_handle);
}
