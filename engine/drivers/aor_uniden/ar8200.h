// The AR8200 family: AR8200 (radio type 36), AR8600 (47, 82), AR8200 Mark II (50, 83) and the
// Pellam QT-640 (131), on a serial port or through a host device.
//
// The radio takes two-letter commands ended by CR (the driver adds an LF) and answers lines of
// two-letter tokens. Tuning is incremental: the change sender sends one command per call, for
// the first setting in which the wanted record differs from the current VFO, and answers busy
// until nothing differs. Command ops copy the caller's record into the requested VFO.
//
// All state lives in the device record: the reply line in the first half of the line buffers,
// the command echo (or a raw command) in the second half with the transmit index, the reply
// bits in link control 1, the working fields at the start of the driver area. Every routine
// runs under engine_mutex: the entry on the caller's thread, receive and step on the port
// thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE AR8200_TYPE = 36;
inline constexpr BYTE AR8600_TYPE = 47;
inline constexpr BYTE AR8200_MK2_TYPE = 50;
inline constexpr BYTE AR8600_MK2_TYPE = 82;
inline constexpr BYTE AR8200_MK3_TYPE = 83;
inline constexpr BYTE QT640_TYPE = 131;

// The entry: entry(op, device, engine or null, pointer) -> status.
WORD ar8200_driver_proc(int op, device* dev, void* engine, void* pointer);

// Fills the model defaults into zero settings, clears the working area, installs the receive
// callback and starts the open sequence. SCAN_E_NO_PORT without a port slot (defaults written).
WORD ar8200_open(device* dev);
void ar8200_receive(void* user_data, device* dev);
void ar8200_step(timer_node* node, void* user_data);
// Parses the reply line held in the receive line.
void ar8200_parse_line(device* dev);
// 0 when the model tunes the record's frequency; otherwise stores 400 MHz and answers 1.
WORD ar8200_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record);
// Sends at most one command, for the first setting of `record` that differs from the current
// VFO. 0xFFFF while a reply is awaited or after a command; 0 (the record copied into the
// current VFO) when nothing differs.
WORD ar8200_apply_change(device* dev, scan_vfo_record* record);
// The scan hooks.
WORD ar8200_tune(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode);
WORD ar8200_sample(device* dev, scan_engine* engine);
WORD ar8200_sample_meas(device* dev, scan_engine* engine);
WORD ar8200_sample_more(device* dev, scan_engine* engine);

// Driver states.
enum : BYTE {
    AR8200_STATE_IDLE = 0,
    AR8200_STATE_OPEN = 1,
    AR8200_STATE_OPEN_VF = 2,
    AR8200_STATE_OPEN_VF_CHECK = 3,
    AR8200_STATE_OPEN_STATUS_CHECK = 4,
    AR8200_STATE_OPEN_LC = 5, // 5..11 each wait for the reply to the last set-up command
    AR8200_STATE_OPEN_DONE = 12,
    AR8200_STATE_EPILOG = 15,
    AR8200_STATE_EPILOG_WAIT = 16,
    AR8200_STATE_MEM_READ = 20,
    AR8200_STATE_MEM_READ_CHECK = 21,
    AR8200_STATE_MEM_WRITE = 40,
    AR8200_STATE_MEM_WRITE_CHECK = 41,
    AR8200_STATE_VFO_READ = 60,
    AR8200_STATE_VFO_READ_CHECK = 61,
    AR8200_STATE_VFO_WRITE = 80,
    AR8200_STATE_VFO_WRITE_STATUS = 81,
    AR8200_STATE_VFO_WRITE_CHECK = 82,
    AR8200_STATE_SWEEP_NEXT = 100,
    AR8200_STATE_SWEEP_TUNE = 101,
    AR8200_STATE_SWEEP_PROMPT = 102,
    AR8200_STATE_SWEEP_POLL = 103,
    AR8200_STATE_SWEEP_READ = 104,
    AR8200_STATE_SWEEP_SETUP = 110, // 110..117: the sweep's set-up commands
    AR8200_STATE_SWEEP_SETUP_DONE = 117,
    AR8200_STATE_MONITOR_POLL = 150, // 150..157: level, status, AF and NL polls in turn
    AR8200_STATE_MONITOR_POLL_LAST = 157,
    AR8200_STATE_MONITOR = 160,
    AR8200_STATE_RAW_SEND = 200,
    AR8200_STATE_RAW_CHECK = 201,
};

// Reply bits (link control 1).
enum : DWORD {
    AR8200_REPLY_FREQUENCY = 0x0001,
    AR8200_REPLY_MODE = 0x0002,
    AR8200_REPLY_STEP = 0x0004,
    AR8200_REPLY_AUTO = 0x0008,
    AR8200_REPLY_ATTENUATOR = 0x0010,
    AR8200_REPLY_TEXT = 0x0020,
    AR8200_REPLY_SQUELCH_LEVEL = 0x0040, // a level reading that reported the squelch state
    AR8200_REPLY_MEMORY = 0x0080,
    AR8200_REPLY_PROTECT = 0x0100,
    AR8200_REPLY_LINE_DONE = 0x0200,
    AR8200_REPLY_AF = 0x0400,
    AR8200_REPLY_LEVEL = 0x0800,
    AR8200_REPLY_LETTER = 0x1000,
    AR8200_REPLY_NL = 0x2000,
    // frequency, mode, step, auto-mode and attenuator: what "RX" asks for
    AR8200_REPLY_COMPLETE = 0x001F,
};

// The bits of the device's status flags the driver keeps for clients.
enum : DWORD {
    AR8200_FLAG_SC_REPORTED = 0x80000000u,
    AR8200_FLAG_SI_ON = 0x40000000u,
    AR8200_FLAG_LS_REPORTED = 0x20000000u,
    AR8200_FLAG_LS_ZERO = 0x10000000u,
};

// The driver's working fields at the start of the driver area (the open clears 64 bytes).
enum : std::size_t {
    AR8200_AREA_LAST_REPLY_TICK = 0, // 32-bit
    AR8200_AREA_ACTIVITY_TICK = 4,   // 32-bit
    AR8200_AREA_SEARCH_LOWER = 8,    // 32-bit
    AR8200_AREA_SEARCH_UPPER = 12,   // 32-bit
    AR8200_AREA_AWAITING_REPLY = 16,
    AR8200_AREA_REJECTED = 17,
    AR8200_AREA_SC_SI_STATE = 18, // bit 0 SC or SI reported, bit 1 SI on
    AR8200_AREA_LS_STATE = 19,    // bit 0 LS reported, bit 1 its value was 0
    AR8200_AREA_POLL_COUNTER = 20,
    AR8200_AREA_LAST_LEVEL = 21,
    AR8200_AREA_LETTER = 22,
    AR8200_AREA_BANK = 23,
    AR8200_AREA_MEMORY_PROTECT = 24,
    AR8200_AREA_SETTING_VALUE = 25,
    AR8200_AREA_SECOND_SETTING_VALUE = 26,
    AR8200_AREA_TEXT = 27, // 12 characters + NUL
    AR8200_AREA_TRIES = 40,
    AR8200_AREA_SIZE = 64,
};

// Model-specific fields of scan_vfo_record this family uses.
enum : std::size_t {
    AR8200_VFO_LS_VALUE = 56,       // 16-bit: squelch level setting
    AR8200_VFO_SECOND_SETTING = 58, // 32-bit: the DP/SP/XP value
    AR8200_VFO_SC_VALUE = 70,       // 16-bit: tone setting + 1; 0 = tone squelch off
    AR8200_VFO_AF_FLAG = 91,
    AR8200_VFO_STEP_FLAG = 92,
    AR8200_VFO_AUTO_FLAG = 95,
    AR8200_VFO_NL_FLAG = 97,
};

// Characters of the info text a memory write sends.
inline constexpr std::size_t AR8200_MEMORY_TEXT_LENGTH = 12;

inline constexpr DWORD AR8200_LOWEST_FREQUENCY = 100000u;

// Byte model fields of a VFO record (the wider ones go through aor_common.h).
BYTE& ar8200_vfo_byte(scan_vfo_record* vfo, std::size_t at);
BYTE ar8200_vfo_flag(const scan_vfo_record& vfo, std::size_t at);

// Command fields as the radio gets them, without queueing anything; each answers the length
// (NUL not counted), or 0 when `out` is too small.
std::size_t ar8200_format_rf(DWORD hz, char* out, std::size_t capacity);
// The step the ST field carries for the record: 0 goes as 100, the rest rounded to 50 Hz.
DWORD ar8200_step_sent(const scan_vfo_record& vfo);
std::size_t ar8200_format_step(const scan_vfo_record& vfo, char* out, std::size_t capacity);
std::size_t ar8200_format_number(DWORD number, char* out, std::size_t capacity);
// The whole memory write command, CR included (the sender adds the LF).
std::size_t ar8200_format_memory_write(const scan_vfo_record& vfo, char* out, std::size_t capacity);
// The memory read command, CR included.
std::size_t ar8200_format_memory_read(DWORD memory_number, char* out, std::size_t capacity);

// The MD digit sent for a modulation code; the modulation of a received MD digit.
char ar8200_mode_digit(BYTE modulation);
BYTE ar8200_reply_modulation(char digit);
// Frequencies rounded as the radio gets them (50 Hz) and as the driver records them (100 Hz);
// a remainder below half a unit rounds down.
DWORD ar8200_round_hz(DWORD hz, DWORD unit);

// The engine's signal value (0..254) of a three-digit level reading on radio `type` in
// `modulation`; -1 when the model reads no level in that modulation (the signal field keeps
// its value then).
int ar8200_signal_of_reading(BYTE type, BYTE modulation, unsigned reading);
// The calibration tables: dBm of each reading.
struct ar8200_level_table {
    const std::int16_t* dbm;
    unsigned size;
};
ar8200_level_table ar8200_level_table_of(BYTE modulation);
