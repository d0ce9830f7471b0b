#include "drivers/common/command_starts.h"

#include "core/driver_step.h"

WORD driver_start_command(const command_start* table, std::size_t count, int op, device* dev,
                          const void* record, timer_callback step, bool* started) {
    for (std::size_t i = 0; i < count; ++i) {
        const command_start& row = table[i];
        if (row.op != op) continue;
        *started = true;
        scan_vfo_record* into = row.into == command_record::current     ? &dev->current_vfo
                                : row.into == command_record::requested ? &dev->requested_vfo
                                                                        : nullptr;
        return driver_command_start(dev, row.state, step, into, record);
    }
    *started = false;
    return SCAN_OK;
}
