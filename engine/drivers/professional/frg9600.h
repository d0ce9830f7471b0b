// The Yaesu FRG-9600 receiver (radio type 16): a one-way link. The driver writes 5-byte binary
// commands (frequency, mode) and never reads; the receiver's squelch is sensed on a modem-status
// line of the serial port. Modified receivers reach below 60 MHz through an up-converter that
// the DTR line switches in. No command state machine: a write is done once it is queued.
//
// Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

inline constexpr BYTE FRG9600_TYPE = 16;
// The open of a modified receiver that shares another device's port.
inline constexpr WORD FRG9600_E_NEEDS_OWN_PORT = 0xA000;

WORD frg9600_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD frg9600_open(device* dev);
// 0 when the record's frequency suits the modification (Option1), else 400 MHz put in and 1.
WORD frg9600_check_frequency(const device* dev, scan_vfo_record* record);
// Queues the frequency (and a mode change) for `record`, makes it current; with an engine, its
// next sample waits for the settling time.
void frg9600_tune(device* dev, scan_engine* engine, scan_vfo_record* record);
// The four BCD bytes of a frequency, 100 MHz down to 10 Hz.
void frg9600_bcd(DWORD frequency, BYTE out[4]);
// The squelch from the modem-status line, counted in the sample counters.
void frg9600_squelch_sample(device* dev);
