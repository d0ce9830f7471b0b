// What the export files share: how a waiting export reports its wait, and the export layer's
// table of the engines it created.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// The answer of an export whose command started and whose wait is over: 0 when the device
// became idle, the wait's error as it stands (a closed device, a cancelled dial-up, a quit),
// SCAN_E_NOT_IDLE when the wait timed out, so that a caller never takes an unfinished
// command for a finished one.
WORD export_wait_status(WORD wait_answer);

// One engine created by the exports: its devices and its engine handle. Engine-scoped exports
// accept only engines recorded here.
struct created_engine_entry {
    WORD main_device;
    WORD second_device; // the tone reader; the main device when the radio reads its own tones
    WORD engine;
    BYTE in_use;
};

// The entry of an engine handle, or null. Under engine_mutex or on the client's thread; the
// table belongs to the export layer, which the client calls from one thread at a time.
const created_engine_entry* created_engine_find(WORD engine_handle);
