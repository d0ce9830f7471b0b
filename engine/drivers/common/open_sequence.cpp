#include "drivers/common/open_sequence.h"

#include "core/driver_step.h"

WORD driver_open_sequence_start(device* dev, port_byte_callback receive, port_block_callback block,
                                BYTE first_state, timer_callback step, DWORD delay_ms) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, receive, block, dev);
    dev->receive_index = 0;
    dev->transmit_index = 0;
    dev->sample_counter = 0;
    dev->driver_state = first_state;
    device_step_arm(dev, delay_ms, step);
    return SCAN_OK;
}
