// The scan-mode hooks of a polling receiver driver: which hook a scan-mode op asks for, and
// one dispatch through a family's table of routines, so that every family answers the scan
// core the same way.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// What a scan-mode op asks of a polling driver.
enum class scan_hook : BYTE {
    none,
    tune,   // modes 1 and 9: tune the channel
    dwell,  // modes 3 and 4: sample, busy while readings are missing
    sample, // modes 5-7 and 11-14: answer the signal
};
scan_hook scan_hook_of(int op);

// A family's hooks. `mode` is the scan mode the op names.
struct scan_hook_table {
    // Tunes the channel of `record` (the engine's current one).
    WORD (*tune)(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE mode);
    // Polls the radio for its signal and squelch.
    WORD (*poll)(device* dev, scan_engine* engine, BYTE mode);
    // Samples for a measuring engine; null: the poll serves it too.
    WORD (*measure)(device* dev, scan_engine* engine);
};

// Runs the hook `op` asks for: the tune; on a dwell the poll, answering 1 while the device's
// observations are still short of ObsReqd; on a sample the measure (on a measuring engine) or
// the poll. For an op that is no hook, *is_hook (when given) becomes false and SCAN_OK is
// answered.
WORD scan_hook_run(const scan_hook_table& hooks, int op, device* dev, scan_engine* engine, void* record,
                   bool* is_hook = nullptr);
