// What the WJ 87xx and WJ 8611 state machines share (internal to the family's files).
#pragma once

#include "core/driver_step.h"
#include "drivers/professional/wj_receiver.h"

// One line: the command(s) of `text` and the send.
void wj_send(device* dev, const char* text);
// "Wait for a reply": with a reply seen, sends `text` and goes to `next` after 100 ms; without,
// marks the reply as seen and goes back one state after 1000 ms.
long wj_wait_then_send(device* dev, BYTE& state, const char* text, BYTE next);
// The round-trip probe of the open sequence: answers the delay; `last_probe` ends it once the
// probe count exceeds it.
long wj_round_trip_probe(device* dev, BYTE& state, WORD last_probe, BYTE next, bool trace);
// The states both variants run alike: the software sweep (100-103, 110) and the monitor's
// pause (151). -1 for a state they do not hold.
long wj_run_sweep(device* dev, BYTE& state, bool* again);
// The monitor's poll state (150): `fifth_poll` is the status poll of the variant.
long wj_run_monitor_poll(device* dev, BYTE& state, void (*fifth_poll)(device* dev));
// Ends the command with WM_SCAN_DEVICE_DONE.
long wj_done(device* dev);
// The ops both entries treat alike; `handled` is false for the ops the caller handles itself.
WORD wj_common_op(int op, device* dev, scan_engine* engine, void* pointer, timer_callback step,
                  bool* handled);
// The open of both variants: `defaults` for zero settings, the working fields cleared, the
// receive callback, the first step 10 ms ahead.
WORD wj_open(device* dev, const driver_model_defaults& defaults, timer_callback step);
