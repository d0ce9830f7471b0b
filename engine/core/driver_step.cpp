/*
 * Runs a driver's command as a chain of timer steps. driver_command_start marks the device busy in
 * driver_state and calls the first step directly; later steps are scheduled with device_step_arm,
 * and device_ask_again counts unanswered asks. device_command_done and device_command_failed end
 * the chain with a notice, device_step_stop without one.
 */
#include "core/driver_step.h"

#include "core/notify.h"
#include "core/port_thread.h"

#include <cstring>

void device_step_cancel(device* dev) {
    engine_timer_cancel(engine_timer_from_handle(dev->timer_node));
    dev->timer_node = 0;
}

void device_step_arm(device* dev, DWORD delay_ms, timer_callback step) {
    // Keeps one pending step per device. Without it the old handle would be overwritten and its
    // timer could no longer be cancelled from here.
    device_step_cancel(dev);
    dev->timer_node = engine_timer_handle(engine_timer_schedule(delay_ms, dev, step));
    port_thread_wake();
}

namespace {

void forget_retries(device* dev) {
    dev->retry_state = 0;
    dev->retry_count = 0;
}

} // namespace

void device_command_done(device* dev) {
    forget_retries(dev);
    dev->driver_state = 0;
    device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
}

void device_command_failed(device* dev, WORD status) {
    forget_retries(dev);
    // Cleared before the notice, so a waiter woken by it finds the device idle.
    dev->driver_state = 0;
    device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, status);
}

void device_step_stop(device* dev) {
    device_step_cancel(dev);
    forget_retries(dev);
    dev->driver_state = 0;
}

void device_ask_answered(device* dev) {
    forget_retries(dev);
}

long device_ask_again(device* dev, BYTE state, BYTE tries, long delay, bool* again) {
    if (dev->retry_state != state) {
        dev->retry_state = state;
        dev->retry_count = 0;
    }
    // With tries 3, two calls return the delay and the third fails the command; tries 0 or 1 fails
    // at once.
    if (++dev->retry_count >= tries) {
        device_command_failed(dev);
        return -1;
    }
    dev->driver_state = state;
    if (again != nullptr) *again = true;
    return delay;
}

WORD driver_command_start(device* dev, BYTE state, timer_callback step) {
    forget_retries(dev);
    dev->driver_state = state;
    // Must precede the step, or it would cancel a timer the step has just armed.
    device_step_cancel(dev);
    step(nullptr, dev);
    return SCAN_OK;
}

void driver_copy_record(scan_vfo_record* into, const void* record) {
    if (record != nullptr) std::memcpy(into, record, sizeof *into);
}

WORD driver_command_start(device* dev, BYTE state, timer_callback step, scan_vfo_record* into,
                          const void* record) {
    if (into != nullptr) driver_copy_record(into, record);
    return driver_command_start(dev, state, step);
}

bool device_port_lost(const device* dev) {
    return (dev->Flags & DEVICE_FLAG_CONNECTION_LOST) != 0;
}

namespace {

// Zero counts as unset, so a client cannot request a real 0 where the default is non-zero.
template <typename Field> Field or_default(Field value, Field fallback) {
    return value != 0 ? value : fallback;
}

} // namespace

void driver_fill_defaults(device* dev, const driver_model_defaults& defaults) {
    dev->Baud = or_default<WORD>(dev->Baud, defaults.baud);
    dev->Dbits = or_default<BYTE>(dev->Dbits, defaults.data_bits_code);
    dev->Sbits = or_default<BYTE>(dev->Sbits, defaults.stop_bits_code);
    dev->MinLockup = or_default<WORD>(dev->MinLockup, defaults.min_lockup);
    dev->MaxLockup = or_default<WORD>(dev->MaxLockup, defaults.max_lockup);
    dev->AmAddLock = or_default<WORD>(dev->AmAddLock, defaults.am_add_lock);
    dev->CmdDelay = or_default<WORD>(dev->CmdDelay, defaults.cmd_delay);
    dev->MinDwell = or_default<WORD>(dev->MinDwell, defaults.min_dwell);
    dev->FalseAlarm = or_default<WORD>(dev->FalseAlarm, defaults.false_alarm);
    dev->Slew = or_default<DWORD>(dev->Slew, defaults.slew);
    dev->ObsReqd = or_default<WORD>(dev->ObsReqd, defaults.obs_reqd);
}
