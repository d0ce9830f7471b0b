// The AR8000 hand-held receiver (radio type 18) on a serial port or through a host device.
//
// Like the other AOR drivers it keeps all its state in the device record: the reply line and
// the raw command in the line buffers, the reply bits in link control 1, the sample-hook count
// in link control 2 and its working fields at the start of the driver area. Every routine runs
// under engine_mutex: the entry on the caller's thread, receive and step on the port thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE AR8000_TYPE = 18;

// The entry: entry(op, device, engine or null, pointer) -> status.
WORD ar8000_driver_proc(int op, device* dev, void* engine, void* pointer);

// Fills the model defaults into zero settings, clears the working area, installs the receive
// callback and starts the open sequence. SCAN_E_NO_PORT without a port slot (defaults written).
WORD ar8000_open(device* dev);
void ar8000_receive(void* user_data, device* dev);
void ar8000_step(timer_node* node, void* user_data);
void ar8000_parse_line(device* dev);
// 0 when 100 kHz <= frequency < 1900 MHz; otherwise stores 400 MHz in the record and answers 1.
WORD ar8000_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record);
// Raises or drops DTR for the hit output codes when Option1 asks for it.
WORD ar8000_control(device* dev, DWORD code);

// Driver states.
enum : BYTE {
    AR8000_STATE_IDLE = 0,
    AR8000_STATE_OPEN = 1,
    AR8000_STATE_OPEN_WAIT = 2,
    AR8000_STATE_OPEN_PROBE = 3,
    AR8000_STATE_OPEN_PROBE_CHECK = 4,
    AR8000_STATE_OPEN_PROBE_COUNT = 5,
    AR8000_STATE_OPEN_READ = 6,
    AR8000_STATE_OPEN_CHECK = 7,
    AR8000_STATE_EPILOG = 10,
    AR8000_STATE_EPILOG_SEND = 11,
    AR8000_STATE_EPILOG_DONE = 12,
    AR8000_STATE_MEM_READ = 20,
    AR8000_STATE_MEM_READ_CHECK = 21,
    AR8000_STATE_MEM_WRITE = 40,
    AR8000_STATE_MEM_WRITE_CHECK = 41,
    AR8000_STATE_VFO_READ = 60,
    AR8000_STATE_VFO_READ_CHECK = 61,
    AR8000_STATE_VFO_WRITE = 80,
    AR8000_STATE_VFO_WRITE_SEND = 81,
    AR8000_STATE_VFO_WRITE_DONE = 82,
    AR8000_STATE_SWEEP_NEXT = 100,
    AR8000_STATE_SWEEP_TUNE = 101,
    AR8000_STATE_SWEEP_PROMPT = 102,
    AR8000_STATE_SWEEP_POLL = 103,
    AR8000_STATE_SWEEP_READ = 104,
    AR8000_STATE_MONITOR = 150,
    AR8000_STATE_MONITOR_WAIT = 151,
    AR8000_STATE_RAW_SEND = 200,
    AR8000_STATE_RAW_CHECK = 201,
    AR8000_STATE_RAW_WAIT = 202,
    AR8000_STATE_RAW_RETRY = 203,
};

// Reply bits (link control 1).
enum : DWORD {
    AR8000_REPLY_FREQUENCY = 0x01,
    AR8000_REPLY_MODE = 0x02,
    AR8000_REPLY_STEP = 0x04,
    AR8000_REPLY_AUTO = 0x08,
    AR8000_REPLY_ATTENUATOR = 0x10,
    AR8000_REPLY_TEXT = 0x20,
    AR8000_REPLY_LEVEL = 0x40,
    AR8000_REPLY_MEMORY = 0x80,
    AR8000_REPLY_PROTECT = 0x100,
    AR8000_REPLY_LINE_DONE = 0x200,
    // frequency, mode, step and attenuator
    AR8000_REPLY_COMPLETE = 0x17,
};

// The driver's working fields at the start of the driver area (cleared by the open).
enum : std::size_t {
    AR8000_AREA_LAST_REPLY_TICK = 0, // 32-bit
    AR8000_AREA_LAST_POLL_TICK = 4,  // 32-bit
    AR8000_AREA_SEARCH_LOWER = 8,    // 32-bit
    AR8000_AREA_SEARCH_UPPER = 12,   // 32-bit
    AR8000_AREA_BANK_MASK = 16,      // 32-bit
    AR8000_AREA_VFO_LETTER = 20,
    AR8000_AREA_BANK = 21,
    AR8000_AREA_LAST_LEVEL = 22,
    AR8000_AREA_MEMORY_PROTECT = 23,
    AR8000_AREA_SETTING_VALUE = 24,
    AR8000_AREA_MEMORY_TEXT = 25, // 7 characters + NUL
    AR8000_AREA_SHORT_TEXT = 33,  // 4 characters + NUL
    AR8000_AREA_AWAITING_REPLY = 38,
    AR8000_AREA_XOFF = 39,
    AR8000_AREA_FLUSH_MODE = 40,
    AR8000_AREA_LF_AFTER_CR = 41,
    // Command lines sent whose reply line has not come yet, and of those the ones sent before
    // the last tune: a level those bring is the channel before's.
    AR8000_AREA_REPLIES_OWED = 42,
    AR8000_AREA_STALE_REPLIES = 43,
    // The tick the next character of a raw command is due at (32-bit).
    AR8000_AREA_RAW_DUE_TICK = 44,
    AR8000_AREA_SIZE = 64,
};

inline constexpr DWORD AR8000_LOWEST_FREQUENCY = 100000u;
inline constexpr DWORD AR8000_HIGHEST_FREQUENCY = 1900000000u; // excluded

// Command texts as the radio gets them, without queueing anything; each answers the length
// (NUL not counted) or 0 when `out` is too small.
// The frequency command; may set the record's step to 0 first (a frequency off its step).
std::size_t ar8000_format_frequency(scan_vfo_record* record, char* out, std::size_t capacity);
// The scan tune command: mode and attenuator only where they differ from `current`.
std::size_t ar8000_format_tune(const scan_vfo_record& record, const scan_vfo_record& current, char* out,
                               std::size_t capacity);
std::size_t ar8000_format_memory_read(DWORD memory_number, char* out, std::size_t capacity);
std::size_t ar8000_format_memory_write(scan_vfo_record* record, char* out, std::size_t capacity);

// The MD digit sent for a modulation code; the modulation of a received MD digit, or -1.
char ar8000_mode_digit(BYTE modulation);
int ar8000_reply_modulation(char digit);
