// The pending step of a driver's command state machine, kept in its device record's timer
// field, and the end of a command. Every driver family uses these, under engine_mutex.
#pragma once

#include "core/timer_queue.h"
#include "engine/scan_records.h"

void device_step_cancel(device* dev);
// Replaces any pending step. Ops arm from the client's thread, so the port thread is woken to
// look at its timers again.
void device_step_arm(device* dev, DWORD delay_ms, timer_callback step);
// Ends the command in progress: the state byte back to idle (0) and WM_SCAN_DEVICE_DONE to the
// client.
void device_command_done(device* dev);
// Ends the command in progress as given up (a radio that never answered, or refused it): idle
// again, so that the scan hooks go on, and WM_SCAN_DEVICE_DONE with `status` as lParam, which
// the client's wait answers at once instead of running into its time-out.
void device_command_failed(device* dev, WORD status = SCAN_E_NOT_IDLE);
// A command whose answer did not come goes back to `state` to ask again. The asks of one state
// in a row are counted; once `tries` of them went unanswered the radio is taken for silent and
// the command is given up (device_command_failed), so the client's wait ends then and not on its
// own time-out. Answers the step's delay: `delay` with the state set to ask again (`again`, when
// given, set to ask at once), or -1 once given up.
long device_ask_again(device* dev, BYTE state, BYTE tries, long delay, bool* again = nullptr);
// An answer came: the asks counted so far no longer count (for a state that asks a series of
// questions one after another).
void device_ask_answered(device* dev);
// How many asks of one state a command makes before it gives up, where its family names none.
inline constexpr BYTE DEVICE_ASK_TRIES = 3;
// Cancels the pending step and puts the state machine back to idle, with no done message (a
// stop, or a close: nothing may run on a record whose slot is being freed).
void device_step_stop(device* dev);
// Starts a command: the state machine goes to `state`, any pending step is cancelled and
// `step` runs at once on the caller's thread. SCAN_OK.
WORD driver_command_start(device* dev, BYTE state, timer_callback step);
// Copies the record an op was given (when it was given one) into `into`.
void driver_copy_record(scan_vfo_record* into, const void* record);
// Starts a command that works on the record the op was given: copied into `into` (when there is
// one to fill) first.
WORD driver_command_start(device* dev, BYTE state, timer_callback step, scan_vfo_record* into,
                          const void* record);

// Runs a driver's state machine from its step: `run_state(dev, &again)` does the work of the
// current state and answers the delay before the step runs again, or -1 when it does not (done,
// failed, idle); `again` set asks for the next state at once. The timer that ran the step is
// spent; a delay re-arms `step`.
template <typename RunState> void driver_step_run(device* dev, timer_callback step, RunState&& run_state) {
    dev->timer_node = 0;
    for (;;) {
        bool again = false;
        const long delay = run_state(dev, &again);
        if (again) continue;
        if (delay >= 0) device_step_arm(dev, DWORD(delay), step);
        return;
    }
}

// Whether the device's port is gone (the port layer closed it on a hang-up or a read error).
// The transmit ring still takes bytes then, but none of them reaches the radio: a command that
// is done once it is sent must not count as done.
bool device_port_lost(const device* dev);

// The settings a model falls back to where the device's configuration leaves them 0.
struct driver_model_defaults {
    WORD baud;
    BYTE data_bits_code, stop_bits_code;
    WORD min_lockup, max_lockup, am_add_lock, cmd_delay, min_dwell, false_alarm, obs_reqd;
    DWORD slew;
};
// Fills every setting of the record that is 0 from `defaults` (parity 0 already means none);
// the open of each driver does this before it touches the port.
void driver_fill_defaults(device* dev, const driver_model_defaults& defaults);
