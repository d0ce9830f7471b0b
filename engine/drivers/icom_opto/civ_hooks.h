// The scan hooks the CI-V receiver families share: the channel tune (one transmit area with
// the transceive frames, the lockup pause and the squelch request), the CI-V poll, the
// averaging poll of measuring engines and the scan-stop line.
#pragma once

#include "drivers/icom_opto/civ_frames.h"

struct civ_hook_rules {
    civ_mode_set modes;
    // Sends at most one differing setting: 1 sent, 0 nothing differs, -1 refused.
    int (*update)(device* dev, scan_engine* engine, scan_vfo_record* target);
    // Sends a pending volume or squelch setting: 1 sent, 0 none, -1 refused.
    int (*send_pending)(device* dev, scan_engine* engine);
    // The next request of the poll cycle in the modes that cycle (5..13).
    void (*next_poll)(device* dev, scan_engine* engine);
    bool lone_frequency_frame;  // R7000: no squelch request, nothing awaited
    bool sets_settle_time;      // the tune sets the engine's sample-due tick
    bool squelch_by_poll_flag;  // R7100 family: signal_poll_pending tells the answers apart
    bool adds_fast_stop_lockup; // R7000 without the fast scan stop: 30 ms more lockup
};

// The channel tune of scan modes 1 and 9: 0xFFFF busy, 1 a setting was sent, 0 tuned.
WORD civ_tune(device* dev, scan_engine* engine, scan_vfo_record* channel, int scan_mode,
              const civ_hook_rules& rules);
// The CI-V poll: takes the squelch and signal answers, asks for the next one; the hit level.
WORD civ_poll(device* dev, scan_engine* engine, int scan_mode, const civ_hook_rules& rules);
// The averaging poll of a measuring engine; the hit level.
WORD civ_average_poll(device* dev, scan_engine* engine, const civ_hook_rules& rules);
// The scan-stop line: 0xFFFF open, 0 closed.
WORD civ_line_sample(device* dev, scan_engine* engine);
// What a dwell or confirm hook answers the engine: 1 while more readings are needed, else 0.
WORD civ_more_readings(const device* dev);
// The engine leaves the channel as this dwell sample returns: the dwell has run out, the channel
// never opened and no more readings are needed. A question asked then would be answered after
// the next channel's tune was queued, and only hold that tune up.
bool civ_dwell_over(const device* dev, const scan_engine* engine, int scan_mode);
// The bus pump of the device's bus (nothing when it has none).
void civ_pump(device* dev);
// Asks the squelch (15 01) or the signal (15 02).
int civ_ask_squelch(device* dev, scan_engine* engine, bool by_poll_flag);
int civ_ask_signal(device* dev, scan_engine* engine, bool by_poll_flag);
