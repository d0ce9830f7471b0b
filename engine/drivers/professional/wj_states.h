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
// probe count exceeds it. Each probe sends `probe` and waits `timeout_ms` for its reply.
long wj_round_trip_probe(device* dev, BYTE& state, WORD last_probe, BYTE next, bool trace,
                         const char* probe = "SGV?", long timeout_ms = 1000);
// The lines that make a variant's open sequence its own; the rest of its start is common.
struct wj_open_lines {
    const char* open;            // state 1: takes the receiver into remote control
    const char* enables;         // state 6: the status and event enable registers
    const char* preset;          // state 7: the settings the open starts from
    bool ask_identity_at_once;   // state 4 without the model: state 3 asks again without waiting
    bool restart_settings_query; // state 7 restarts the settings query the next state runs
};
// The first states of both variants' open sequences (1-7): remote control, the control mode,
// the identity and options, the reference, the enables and the preset, each once the last was
// answered. -1 for a state they do not hold.
long wj_run_open_start(device* dev, BYTE& state, const wj_open_lines& lines);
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
