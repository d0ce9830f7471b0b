#include "drivers/professional/driver_ops.h"

#include "core/engine_time.h"
#include "core/notify.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/command_line.h"

#include <cstring>

WORD device_raw_command(device* dev, const char* text, WORD (*send)(device* dev)) {
    if (text == nullptr || strnlen(text, DEVICE_LINE_SIZE) > DEVICE_LINE_LIMIT - 1u)
        return SCAN_E_BAD_ARGUMENT;
    aor_drain_receive(dev);
    std::memset(device_reply_line(dev), 0, DEVICE_LINE_SIZE);
    dev->receive_index = 0;
    dev->transmit_index = 0;
    dev->reply_flag = 0;
    dev->link_control_1 = 0;
    device_cmd_puts(dev, text);
    const WORD status = send(dev);
    if (status == SCAN_OK) device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
    return status;
}

void device_break_request(device* dev) {
    const BYTE state = dev->driver_state;
    if ((state >= 150 && state <= 159) || (state >= 100 && state <= 119)) dev->stop_request = 255;
}

DWORD device_channel_deadline(device* dev, scan_engine* engine, DWORD transmit_us) {
    const DWORD deadline =
        engine_tick_now() + (transmit_us + 1000u * dev->MinDwell + 1000u * dev->MaxLockup) / 1000u + 1;
    if (engine != nullptr) engine->next_sample_tick = deadline;
    return deadline > 500 ? deadline - 500 : 0;
}
