// Receivers that speak the SR-2200 command set (radio type 95) on a serial port, and the
// machinery the AR-One driver (arone.h) shares with them.
//
// Commands are two upper-case letters, an optional fixed-width value and CR, sent as CR LF;
// replies are lines of tokens ended by LF. The driver keeps the radio's state in the current
// VFO and works toward the requested VFO one command at a time, sending only what differs.
// All its state lives in the device record: the token bits in link control 1, the receive line
// and the echo of the command being sent (or a raw command) in the line buffers, its working
// fields at the start of the driver area. Every routine runs under engine_mutex: the entry on
// the caller's thread, receive and step on the port thread.
#pragma once

#include "core/driver_step.h"
#include "core/timer_queue.h"
#include "drivers/aor_uniden/aor_common.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

inline constexpr BYTE SR2200_TYPE = 95;

// MinLockup + (Slew ? distance / Slew : MaxLockup) + the round-trip time, in ms.
DWORD sr2200_settle_time(const device* dev, DWORD distance_hz);
// 0 when 5 kHz <= frequency < 3300 MHz; otherwise stores 400 MHz in the record and answers 1.
// Both command-set drivers use it.
WORD sr2200_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE radio_type);

// Scan-mode hooks (ops 52 + mode).
WORD sr2200_channel_hook(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode);
WORD sr2200_poll_hook(device* dev, scan_engine* engine);
WORD sr2200_measure_hook(device* dev, scan_engine* engine);

void sr2200_memory_write(device* dev, scan_vfo_record* record);

// Sending: every character goes through sr2200_putc; a CR goes out as CR LF and marks a reply
// as awaited.
void sr2200_send(device* dev, const char* text);
// The two letters, the value as three decimal digits, CR.
void sr2200_send_value(device* dev, const char* letters, unsigned value);
void sr2200_send_digits(device* dev, unsigned value);
// The two letters, the code character, CR.
void sr2200_send_code(device* dev, const char* letters, char code);
int sr2200_putc(device* dev, char c);

// Driver states, the same numbers for both command-set drivers.
enum : BYTE {
    SR2200_STATE_IDLE = 0,
    SR2200_STATE_OPEN = 1,
    SR2200_STATE_OPEN_INIT_VFOS = 16,
    SR2200_STATE_OPEN_TUNE = 17,
    SR2200_STATE_OPEN_PROBE = 18,
    ARONE_STATE_MEM_READ = 20,
    SR2200_STATE_MEM_READ = 30,
    SR2200_STATE_MEM_WRITE = 40,
    SR2200_STATE_MEM_WRITE_DONE = 41,
    SR2200_STATE_VFO_READ = 60,
    SR2200_STATE_VFO_READ_DONE = 61,
    SR2200_STATE_VFO_WRITE = 80,
    SR2200_STATE_VFO_WRITE_TUNE = 81,
    SR2200_STATE_VFO_WRITE_PACE = 82,
    SR2200_STATE_SWEEP_NEXT = 100,
    SR2200_STATE_SWEEP_POINT = 101,
    SR2200_STATE_SWEEP_SETTLE = 102,
    SR2200_STATE_SWEEP_SQUELCH = 103,
    SR2200_STATE_SWEEP_LEVEL = 104,
    SR2200_STATE_SWEEP_SAMPLE = 105,
    SR2200_STATE_SWEEP_TUNE = 106,
    SR2200_STATE_SWEEP_TUNED = 107,
    SR2200_STATE_MONITOR = 150,
    SR2200_STATE_MONITOR_LEVEL = 152,
    SR2200_STATE_MONITOR_QUERY = 154,
    SR2200_STATE_MONITOR_LOOP = 155,
    SR2200_STATE_MONITOR_TUNE = 156,
    SR2200_STATE_MONITOR_TUNED = 157,
    SR2200_STATE_EPILOG = 190,
    SR2200_STATE_EPILOG_SEND = 191,
    SR2200_STATE_EPILOG_DONE = 192,
    SR2200_STATE_RAW_SEND = 200,
    SR2200_STATE_RAW_CHECK = 201,
    SR2200_STATE_RAW_WAIT = 202,
    SR2200_STATE_RAW_RETRY = 203,
};

// Token bits (link control 1).
enum : DWORD {
    SR2200_TOKEN_FREQUENCY = 0x1,
    SR2200_TOKEN_MD = 0x2,
    SR2200_TOKEN_ST = 0x4,
    SR2200_TOKEN_AM = 0x8,
    SR2200_TOKEN_AT = 0x10,
    SR2200_TOKEN_TM = 0x20,
    SR2200_TOKEN_SQUELCH = 0x40,
    SR2200_TOKEN_MX = 0x80,
    SR2200_TOKEN_MP = 0x100,
    SR2200_TOKEN_ANY = 0x200,
    SR2200_TOKEN_AC = 0x800,
    SR2200_TOKEN_LP = 0x1000,
    SR2200_TOKEN_HP = 0x2000,
    SR2200_TOKEN_EN = 0x4000,
    SR2200_TOKEN_BF = 0x8000,
    SR2200_TOKEN_SQUELCH_LEVEL = 0x10000,
    SR2200_TOKEN_AG = 0x40000,
    SR2200_TOKEN_MG = 0x80000,
    SR2200_TOKEN_RG = 0x100000,
    SR2200_TOKEN_IG = 0x200000,
    SR2200_TOKEN_SO_PO = 0x400000,
    SR2200_TOKEN_LB = 0x800000,
    SR2200_TOKEN_ID = 0x1000000,
    SR2200_TOKEN_BW = 0x2000000,
    SR2200_TOKEN_AU = 0x4000000,
    SR2200_TOKEN_UNKNOWN = 0x80000000,
    // What the open's status reply must have carried: frequency, MD, ST, AM, AT, a line, AU.
    SR2200_TOKENS_OPEN_STATUS = 0x400021F,
    // What a VFO or memory read must bring back before it counts: frequency, MD, ST, AM, AT.
    SR2200_TOKENS_READ_STATUS = 0x1F,
};

// The model flag word (the VFO's squelch kind field).
inline constexpr WORD SR2200_FLAG_GA = 0x1;
inline constexpr WORD SR2200_FLAG_LEVEL_SQUELCH = 0x4000;

// Request flags of a VFO record.
enum : WORD {
    SR2200_USE_SQUELCH = 0x100,
    SR2200_USE_VOLUME = 0x200,
    SR2200_TAKE_SQUELCH = 0x400,
    SR2200_TAKE_VOLUME = 0x800,
};

// The working fields at the start of the driver area (cleared by the open).
enum : std::size_t {
    SR2200_AREA_LAST_POLL_TICK = 4, // 32-bit; after a channel tune the settle-until tick
    SR2200_AREA_TUNE_DISTANCE = 8,  // 32-bit, Hz
    SR2200_AREA_DD = 12,            // 16-bit
    SR2200_AREA_SP = 14,            // 16-bit
    SR2200_AREA_VFO_LETTER = 16,
    SR2200_AREA_OPEN_SIGNAL = 18, // AR-One
    SR2200_AREA_MP = 19,
    SR2200_AREA_AWAITING_REPLY = 22,
    SR2200_AREA_SQUELCH_CHANGED = 23,
    SR2200_AREA_VOLUME_CHANGED = 24,
    SR2200_AREA_DEVICE_SQUELCH = 25,
    SR2200_AREA_DEVICE_VOLUME = 26,
    SR2200_AREA_POLL_PHASE = 29,
    SR2200_AREA_QUERY_PHASE = 30,
    SR2200_AREA_ID = 31,
    SR2200_AREA_LA = 32,
    SR2200_AREA_LD = 33,
    SR2200_AREA_LV = 34,
    SR2200_AREA_BL = 35,
    SR2200_AREA_SF = 36,
    SR2200_AREA_SO = 37,
    SR2200_AREA_PO = 38,
    SR2200_AREA_LW = 39,
    SR2200_AREA_SW = 40,
    SR2200_AREA_LT = 41,
    SR2200_AREA_RAW_DUE_TICK = 44, // 32-bit: the tick the next character of a raw command is due at
    SR2200_AREA_SIZE = 48,
};

// Positions of the model's codes inside a VFO record's model field block at offset 70.
enum : std::size_t {
    SR2200_VFO_EN = 72,    // 16-bit
    SR2200_VFO_HP_LP = 74, // 16-bit: HP high byte, LP low byte
    SR2200_VFO_BF = 84,    // signed 16-bit
};

inline constexpr DWORD SR2200_LOWEST_FREQUENCY = 5000u;
inline constexpr DWORD SR2200_HIGHEST_FREQUENCY = 3300000000u; // excluded
inline constexpr WORD SR2200_HIGHEST_MEMORY = 999;

// ---- What differs between the command-set models -------------------------------------------

// One sending rule of a tune: true when it sent a command.
using sr2200_tune_rule = bool (*)(device* dev, scan_vfo_record* record);

// What a step of the open sequence does.
enum class sr2200_open_action : BYTE {
    send,      // send the command
    address,   // 0x01, the bus address as two digits, CR
    init_vfos, // the model's start values of the current and requested VFO
    tune,      // tune toward the requested VFO
    probe,     // the round-trip probe
    finish,    // the model's end of the open
};
// When the step may act.
enum class sr2200_open_check : BYTE {
    none,
    reply,  // reply OK
    status, // the reply flag and every token of SR2200_TOKENS_OPEN_STATUS
};
// What a failed check does.
enum class sr2200_open_failure : BYTE {
    back,    // bare CR, reply flag forced, previous state
    retry,   // bare CR, previous state
    restart, // bare CR, reply flag forced, state 1
};
struct sr2200_open_step {
    sr2200_open_action action;
    const char* command;
    sr2200_open_check check;
    sr2200_open_failure failure;
    WORD delay_ms;
};

// One entry of the status-query cycle: `when` picks between the two texts.
enum class sr2200_query_condition : BYTE {
    always,
    level_squelch, // the current VFO's squelch is a level squelch
    sideband,      // the current modulation is CW, USB or LSB
};
struct sr2200_query {
    const char* text;
    const char* otherwise;
    sr2200_query_condition when;
};

struct sr2200_model {
    BYTE type;
    const char* unknown_tag;     // trace tag of an unknown token
    const char* mode_characters; // the MD character of each modulation code (low 4 bits)
    const aor_code* reply_modes;
    std::size_t reply_mode_count;
    bool unknown_token_ends_line; // else the token is skipped and parsing goes on
    bool parses_empty_lines;
    bool has_level_tokens; // LW, SW, LT
    DWORD au_bits;
    BYTE device_squelch;
    // The open sequence from state 1 on, one entry per state.
    const sr2200_open_step* open_steps;
    std::size_t open_step_count;
    // What the open fills into zero settings, then the timing the model always sets.
    driver_model_defaults defaults;
    void (*fixed_timing)(device* dev);
    void (*init_vfos)(device* dev);
    void (*finish_open)(device* dev);
    const sr2200_query* status_queries;
    std::size_t status_query_count;
    const sr2200_tune_rule* tune_rules;
    std::size_t tune_rule_count;
    BYTE memory_read_state;
    // Sweep and monitor: the SR-2200 follows the tune distance and settles by it; the AR-One
    // waits CmdDelay and sends this after the tune.
    bool settles_by_distance;
    const char* after_tune_command;
    DWORD epilog_lparam;
    void (*write_memory)(device* dev, scan_vfo_record* record);
    timer_callback step;
    void (*receive)(void* user_data, device* dev);
    WORD (*channel_hook)(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode);
    WORD (*poll_hook)(device* dev, scan_engine* engine);
    WORD (*measure_hook)(device* dev, scan_engine* engine);
};

const sr2200_model& sr2200_model_table();

// The shared machinery, run for a model.
WORD sr2200_family_entry(const sr2200_model& model, int op, device* dev, void* engine, void* pointer);
WORD sr2200_family_open(const sr2200_model& model, device* dev);
void sr2200_family_receive(const sr2200_model& model, device* dev);
void sr2200_family_parse(const sr2200_model& model, device* dev);
void sr2200_family_step(const sr2200_model& model, device* dev);
int sr2200_family_tune(const sr2200_model& model, device* dev, scan_vfo_record* record);
WORD sr2200_family_observe_hook(const sr2200_model& model, device* dev, scan_engine* engine);

// Tune rules both models use.
bool sr2200_tune_vfo_letter(device* dev, scan_vfo_record* record);
bool sr2200_tune_frequency(device* dev, scan_vfo_record* record);
bool sr2200_tune_attenuation(device* dev, scan_vfo_record* record);
bool sr2200_tune_am(device* dev, scan_vfo_record* record);
bool sr2200_tune_ac(device* dev, scan_vfo_record* record);
bool sr2200_tune_mg(device* dev, scan_vfo_record* record);
bool sr2200_tune_volume(device* dev, scan_vfo_record* record);
bool sr2200_tune_squelch_kind(device* dev, scan_vfo_record* record);
bool sr2200_tune_squelch_level(device* dev, scan_vfo_record* record);

// Code characters shared by both models.
char sr2200_attenuation_character(BYTE code);
char sr2200_am_character(BYTE code);
char sr2200_ac_character(BYTE code);
// The start of a memory-write line: clears bit 0 of the record's flags, "MX" and the record's
// memory number; false (nothing sent) for a record of frequency 0, after " RF0\r". Else the
// record's step is 0 when the frequency is off it, and " RF", " AU0", " ST" and "MD" follow.
bool sr2200_memory_write_head(const sr2200_model& model, device* dev, scan_vfo_record* record);
// " AT", " AM", " AC", " GA" and the optional " TM" of a memory-write line, then CR; the
// record becomes the current VFO.
void sr2200_memory_write_tail(device* dev, scan_vfo_record* record);

// Hook pieces both models use.
// Takes a squelch report (token 0x40) into the sample counters; true when one had arrived.
bool sr2200_take_squelch_report(device* dev);
// The tune of a channel hook: false while a command runs, a reply is awaited or the tune has
// sent a command; true once the radio is on `block`, its level report cleared.
bool sr2200_channel_tuned(const sr2200_model& model, device* dev, scan_vfo_record* block);
// The first sample of the tuned channel `settle_ms` from now: the engine's next sample and the
// last poll tick.
void sr2200_settle_for(device* dev, scan_engine* engine, DWORD settle_ms);
// The measurement hooks' polling once a reading was taken: while a reply is awaited another
// "LM" only after 250 ms; else the next poll until the engine has its observations.
void sr2200_measure_next_poll(device* dev);
// The engine's tick with the last poll tick pulled back after a counter wrap.
DWORD sr2200_poll_now(device* dev);
// "DB" (level squelch) or "RQ" with the current squelch level; clears the changed flag.
void sr2200_send_squelch_level(device* dev);
// "AG" with the current volume; clears the changed flag.
void sr2200_send_volume(device* dev);
// The 100 ms rotation of the poll hooks: "LM", "LB", the next status query.
void sr2200_poll_rotation(const sr2200_model& model, device* dev);
// The next entry of the model's status-query cycle.
void sr2200_send_status_query(const sr2200_model& model, device* dev);
// "LM" or "LB" by the poll phase, which alternates.
void sr2200_measure_poll(device* dev);

// A byte of the working fields.
inline BYTE& sr2200_area(device* dev, std::size_t at) {
    return dev->driver_area[at];
}

// The routines of a model of the command set that only run the shared machinery for the
// model `table()` answers.
template <const sr2200_model& (*table)()> struct sr2200_routines {
    static WORD driver_proc(int op, device* dev, void* engine, void* pointer) {
        return sr2200_family_entry(table(), op, dev, engine, pointer);
    }
    static WORD open(device* dev) { return sr2200_family_open(table(), dev); }
    static void receive(void* user_data, device* dev) {
        sr2200_family_receive(table(), dev != nullptr ? dev : static_cast<device*>(user_data));
    }
    static void step(timer_node*, void* user_data) {
        sr2200_family_step(table(), static_cast<device*>(user_data));
    }
    static void parse_reply(device* dev) { sr2200_family_parse(table(), dev); }
    static int tune(device* dev, scan_engine*, scan_vfo_record* record) {
        return sr2200_family_tune(table(), dev, record);
    }
    static void query_next(device* dev) { sr2200_send_status_query(table(), dev); }
    static WORD observe_hook(device* dev, scan_engine* engine) {
        return sr2200_family_observe_hook(table(), dev, engine);
    }
};

using sr2200_model_routines = sr2200_routines<sr2200_model_table>;

// The entry: entry(op, device, engine or null, pointer) -> status.
inline constexpr auto& sr2200_driver_proc = sr2200_model_routines::driver_proc;
// Port and timing defaults, working fields cleared, receive callback installed, open sequence
// armed 10 ms ahead. SCAN_E_NO_PORT without a port slot (the defaults are written first).
inline constexpr auto& sr2200_open = sr2200_model_routines::open;
inline constexpr auto& sr2200_receive = sr2200_model_routines::receive;
inline constexpr auto& sr2200_step = sr2200_model_routines::step;
// Parses the NUL-terminated receive line into the device record.
inline constexpr auto& sr2200_parse_reply = sr2200_model_routines::parse_reply;
// Sends at most one command toward `record`: -1 when one was sent, 0 when the radio already
// matches (the whole record is then the current VFO). The record may be changed (its step).
inline constexpr auto& sr2200_tune = sr2200_model_routines::tune;
inline constexpr auto& sr2200_query_next = sr2200_model_routines::query_next;
inline constexpr auto& sr2200_observe_hook = sr2200_model_routines::observe_hook;
