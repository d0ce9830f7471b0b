#include "drivers/common/driver_entry.h"

#include "core/driver_step.h"

#include <algorithm>

WORD driver_entry_rest_run(const driver_entry_rest& rest, int op, device* dev, scan_engine* engine,
                           void* pointer) {
    switch (op) {
    case DRV_CLOSE: // nothing may run on a record whose slot goes
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        for (const breakable_states& range : rest.breakable)
            if (state >= range.first && state <= range.last) dev->stop_request = 255;
        return SCAN_OK;
    }
    default:
        break;
    }
    const int* end = rest.unsupported + rest.unsupported_count;
    if (std::find(rest.unsupported, end, op) != end) return SCAN_E_NOT_SUPPORTED;
    return scan_hook_run(rest.hooks, op, dev, engine, pointer);
}
