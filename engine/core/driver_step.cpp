#include "core/driver_step.h"

#include "core/notify.h"
#include "core/port_thread.h"

void device_step_cancel(device* dev) {
    engine_timer_cancel(engine_timer_from_handle(dev->timer_node));
    dev->timer_node = 0;
}

void device_step_arm(device* dev, DWORD delay_ms, timer_callback step) {
    device_step_cancel(dev);
    dev->timer_node = engine_timer_handle(engine_timer_schedule(delay_ms, dev, step));
    port_thread_wake();
}

void device_command_done(device* dev) {
    dev->driver_state = 0;
    device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
}
