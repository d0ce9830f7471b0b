// The WJ-8618 (radio type 68) and WJ-8615 (type 93): an older dialect of the WJ-860x family's
// command language on the same links. Remote control is "RMT;MAN"; a switch is turned off by a
// trailing '/' ("AGC/"); the mode is a mnemonic ("FM", "USB"); the level comes from "SS?" and
// the squelch state from "CST?". The driver reads the settings one query a line
// (wj861x_next_query) and learns the bandwidths and sideband modes the receiver takes.
//
// It keeps the family's device-record layout (wj_fields.h); every routine runs under
// engine_mutex.
#pragma once

#include "drivers/professional/wj_fields.h"
#include "engine/scan_records.h"
#include "win/types.h"

struct timer_node;

inline constexpr BYTE WJ8618_TYPE = 68;
inline constexpr BYTE WJ8615_TYPE = 93;

// reply_flags bits of this dialect beyond the family's.
enum : DWORD {
    WJ861X_REPLY_ANTENNA = 0x10000000,
    WJ861X_REPLY_SQUELCH_STATE = 0x20000000,
};

// Option bits (second "OPT" value).
enum : WORD {
    WJ861X_OPTION_LOW_FREQUENCY = 0x2,
    WJ861X_OPTION_LOW_TOP = 0x8,
    WJ861X_OPTION_SIDEBANDS = 0x10,
    WJ861X_OPTION_BFO = 0x20,
};

WORD wj861x_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD wj861x_open(device* dev);
void wj861x_step(timer_node* node, void* user_data);
void wj861x_receive(void* user_data, device* dev);
void wj861x_service_request(device* dev, BYTE status);
void wj861x_parse_reply(device* dev, const char* line);
// Sends what differs from the current VFO (no query follows), then makes the record current. 0.
WORD wj861x_apply_vfo(device* dev, scan_vfo_record* record);
// Appends the settings query at the device's query phase and advances it; true once the last
// one was appended (the phase is back at 0).
bool wj861x_next_query(device* dev);
// "COR" with the value limited to the model's top (41 on type 68, 81 on type 93).
void wj861x_send_squelch(device* dev, int value);
// 0 inside the model's range; else the frequency is corrected (type 68: to 400 MHz; type 93:
// to the nearer limit) and the answer is 1.
WORD wj861x_check_frequency(device* dev, DWORD* frequency);
WORD wj861x_control(device* dev, scan_engine* engine, DWORD value);
WORD wj861x_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record);
BYTE wj861x_scan_poll(device* dev, scan_engine* engine);
BYTE wj861x_measure_poll(device* dev, scan_engine* engine);
