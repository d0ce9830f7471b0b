#include "drivers/common/scan_hooks.h"

scan_hook scan_hook_of(int op) {
    switch (op - DRV_SCAN_MODE_BASE) {
    case SCAN_MODE_NEXT:
    case SCAN_MODE_SETTLE:
        return scan_hook::tune;
    case SCAN_MODE_DWELL:
    case SCAN_MODE_CONFIRM:
        return scan_hook::dwell;
    case SCAN_MODE_HIT:
    case SCAN_MODE_HANG:
    case SCAN_MODE_FOLLOW:
    case SCAN_MODE_TONE_WAIT:
    case SCAN_MODE_TONE_RECHECK:
    case SCAN_MODE_QUALIFY:
    case SCAN_MODE_LEVEL_WINDOW:
        return scan_hook::sample;
    default:
        return scan_hook::none;
    }
}

WORD scan_hook_run(const scan_hook_table& hooks, int op, device* dev, scan_engine* engine, void* record,
                   bool* is_hook) {
    const BYTE mode = BYTE(op - DRV_SCAN_MODE_BASE);
    if (is_hook != nullptr) *is_hook = true;
    switch (scan_hook_of(op)) {
    case scan_hook::tune:
        return hooks.tune(dev, engine, static_cast<scan_vfo_record*>(record), mode);
    case scan_hook::dwell:
        hooks.poll(dev, engine, mode);
        return dev->sample_counter < dev->ObsReqd ? 1 : 0;
    case scan_hook::sample:
        if (hooks.measure != nullptr && engine != nullptr && engine->kind == ENGINE_KIND_MEAS)
            return hooks.measure(dev, engine);
        return hooks.poll(dev, engine, mode);
    case scan_hook::none:
        break;
    }
    if (is_hook != nullptr) *is_hook = false;
    return SCAN_OK;
}
