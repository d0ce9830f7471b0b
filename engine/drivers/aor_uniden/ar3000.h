// The AR-3000 (radio type 14) and AR-3000A (radio type 15) receivers on a serial port. One
// family serves both; where the radios differ the code tests the record's radio type.
//
// The driver keeps all its state in the device record: the reply being assembled in the line
// buffers, what the replies carried in link control 1, the sample-hook count in link control 2
// and its few working bytes at the start of the driver area. Every routine runs under
// engine_mutex: the entry on the caller's thread, the receive callback and the step machine on
// the port thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE AR3000_TYPE = 14;
inline constexpr BYTE AR3000A_TYPE = 15;

// The family's entry: entry(op, device, engine or null, pointer) -> status.
WORD ar3000_driver_proc(int op, device* dev, void* engine, void* pointer);

// Fills the model defaults into zero settings, installs the receive callback and starts the
// open sequence 10 ms ahead. SCAN_E_WRONG_TYPE (record untouched) or SCAN_E_NO_PORT.
WORD ar3000_open(device* dev);
// The port slot's byte callback: user data is the device.
void ar3000_receive(void* user_data, device* dev);
// The state machine, a timer callback with the device as user data.
void ar3000_step(timer_node* node, void* user_data);
// 0 when 100 kHz <= frequency < 2036 MHz; otherwise stores 400 MHz in the record and answers 1.
WORD ar3000_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record);

// The reply parsers, run on the completed receive line.
void ar3000_parse_line(device* dev);
void ar3000a_parse_reply(device* dev);

// Driver states.
enum : BYTE {
    AR3000_STATE_IDLE = 0,
    AR3000_STATE_OPEN = 1,
    AR3000_STATE_OPEN_WAIT = 2,
    AR3000A_STATE_OPEN = 5,
    AR3000A_STATE_OPEN_SIGNAL = 6,
    AR3000A_STATE_OPEN_DISPLAY = 7,
    AR3000A_STATE_OPEN_DONE = 8,
    AR3000_STATE_EPILOG = 10,
    AR3000_STATE_EPILOG_DONE = 11,
    AR3000_STATE_MEM_READ = 20,
    AR3000_STATE_MEM_READ_RECALL = 21,
    AR3000_STATE_MEM_READ_CHECK = 22,
    AR3000_STATE_MEM_READ_FAILED = 23,
    AR3000_STATE_MEM_WRITE = 40,
    AR3000_STATE_MEM_WRITE_STORE = 41,
    AR3000_STATE_MEM_WRITE_SETTLE = 42,
    AR3000_STATE_MEM_WRITE_DONE = 43,
    AR3000_STATE_VFO_READ = 60,
    AR3000_STATE_VFO_READ_CHECK = 61,
    AR3000_STATE_VFO_READ_FAILED = 63,
    AR3000_STATE_VFO_WRITE = 80,
    AR3000_STATE_VFO_WRITE_CHECK = 81,
    AR3000_STATE_SWEEP_NEXT = 100,
    AR3000_STATE_SWEEP_TUNE = 101,
    AR3000_STATE_SWEEP_PROMPT = 102,
    AR3000_STATE_SWEEP_POLL = 103,
    AR3000_STATE_SWEEP_READ = 104,
    AR3000_STATE_MONITOR = 200,
};

// Reply bits (link control 1): what the replies since the last clear carried.
enum : DWORD {
    AR3000_REPLY_FREQUENCY = 0x01,
    AR3000_REPLY_MODE = 0x02,
    AR3000_REPLY_ATTENUATOR = 0x04,
    AR3000_REPLY_CHANNEL = 0x08,
    AR3000_REPLY_STEP = 0x10,
    AR3000_REPLY_SIGNAL = 0x20,
    // frequency, mode, attenuator and step: a complete status
    AR3000_REPLY_COMPLETE = 0x17,
};

// The driver's working bytes at the start of the device's driver area.
enum : std::size_t {
    AR3000_AREA_RTS_DROPPED = 0,
    AR3000_AREA_LAST_LEVEL = 1,
    AR3000_AREA_TRIES = 2,
    AR3000_AREA_SELECTED_BANK = 3,
    AR3000_AREA_REQUESTED_CHANNEL = 4,
};

// The radio's reply line end (AR-3000A) and command line end, kept in the driver bytes.
inline constexpr BYTE AR3000A_REPLY_END = '>';
inline constexpr BYTE AR3000A_COMMAND_END = '\r';

// The frequency the radio reports for an empty memory, and the model's range.
inline constexpr DWORD AR3000_EMPTY_FREQUENCY = 2036000000u;
inline constexpr DWORD AR3000_LOWEST_FREQUENCY = 100000u;

// Command texts as the radio gets them, without queueing anything; each answers the length
// (NUL not counted) or 0 when `out` is too small or there is nothing to send. `current_mod`
// is the modulation the radio was last told (the AR-3000A tune command does not depend on it,
// but callers pass it for symmetry with what is recorded).
std::size_t ar3000_format_tune(BYTE type, const scan_vfo_record& record, char* out, std::size_t capacity);
std::size_t ar3000_format_bank_select(BYTE type, DWORD memory_number, char* out, std::size_t capacity);
std::size_t ar3000_format_recall(BYTE type, DWORD memory_number, char* out, std::size_t capacity);
std::size_t ar3000_format_store(BYTE type, const scan_vfo_record& record, char* out, std::size_t capacity);

// The level of a reply's signal letter, or -1; the letter sent for a modulation code.
int ar3000_signal_level(char letter);
char ar3000_mode_letter(BYTE modulation);
// The modulation of a reply's mode letter, or -1.
int ar3000_reply_modulation(char letter);
