// The ops a polling receiver driver's entry answers the same way in every family that runs a
// timer-driven command state machine: close and stop end the machine, a break asks the
// running sweep or monitor to end, the ops the family lacks are refused, and every other op
// goes to the family's scan hooks. A family's entry handles its own ops and hands the rest here.
#pragma once

#include "drivers/common/scan_hooks.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

// A range of states (first..last) a break may end: the family's sweep and monitor.
struct breakable_states {
    BYTE first;
    BYTE last;
};

struct driver_entry_rest {
    breakable_states breakable[2];
    const int* unsupported; // the ops the family refuses with SCAN_E_NOT_SUPPORTED
    std::size_t unsupported_count;
    scan_hook_table hooks;
};

// Answers `op` for a family whose entry did not handle it: DRV_CLOSE and DRV_STOP stop the
// state machine; DRV_BREAK sets the stop request when a breakable state runs; an op of
// `unsupported` is refused; anything else runs the scan hooks (SCAN_OK for an op that is none).
WORD driver_entry_rest_run(const driver_entry_rest& rest, int op, device* dev, scan_engine* engine,
                           void* pointer);
