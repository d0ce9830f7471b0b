// The WJ-860x family (KZ-7391, WJ-8604/8607/8609, KZ-7393, WJ-8654: radio types 81, 85, 86,
// 88) and the KZ-7398 (type 114) built on it, on a serial port, a modem, a network socket or
// the GPIB pipe: the same command lines and replies on every link.
//
// Commands are SCPI-style three-letter mnemonics joined by ';' and ended by LF
// (scpi_helpers.h); replies are lines of "TAG value" items. The receiver reports its own
// bandwidth lists and tunable range, which the driver keeps in the device record
// (wj_fields.h). Over GPIB the server relays service requests as ESC and the status byte.
//
// What differs between the models is data: one row per radio type (wj860x_model_of). State
// lives in the device record; every routine runs under engine_mutex.
#pragma once

#include "drivers/professional/wj_fields.h"
#include "engine/scan_records.h"
#include "win/types.h"

struct timer_node;

inline constexpr BYTE KZ7391_TYPE = 81;
inline constexpr BYTE WJ8604_TYPE = 85;
inline constexpr BYTE KZ7393_TYPE = 86;
inline constexpr BYTE WJ8654_TYPE = 88;
inline constexpr BYTE KZ7398_TYPE = 114;

// Record positions of this family's tuning record beyond those wj_fields.h names.
enum : BYTE {
    at_step = 4,
    at_sweep_position = 8,
    at_sweep_start = 12,
    at_sweep_stop = 16,
    at_sao = 76,
    at_video = 97,
    at_fsm = 98,
    at_filter = 102,
    at_demod = 103,
    at_bdr = 104,
};

// One model's command differences.
struct wj860x_model {
    BYTE type;
    const char* idents[4]; // any of them in the "*IDN" text names the model
    DWORD lowest_hz, highest_hz;
    bool volume;              // "VOL" sent and queried
    bool sao_video;           // "SAO", "VBS", "VBM" sent and queried
    bool ref_sql_status;      // "REF?;SQL?" in the status queries
    bool filters;             // "FLT", "ANL", "RFS", "DEC", "BDR", "FSM" sent and queried
    bool own_agc;             // the type-86 AGC code table
    bool attenuator_cmds;     // "ATD"/"LDG" for DRV_CONTROL 20/21
    const char* reference[3]; // DRV_CONTROL 11, 12, 13 (null: none)
    const char* setup;        // volume and speaker set-up at open
};
// The row of the device's type (the KZ-7393's for an unknown one).
const wj860x_model& wj860x_model_of(const device* dev);

// The completion mask of the KZ-7398's command sequences: the full status query answered.
inline constexpr DWORD KZ7398_COMPLETE = 0x4012583;
// device Flags bit: the client wants the KZ-7398's audio stream.
inline constexpr DWORD KZ7398_FLAG_AUDIO = 0x200;
inline constexpr DWORD KZ7398_AUDIO_RATE = 8000;
inline constexpr DWORD KZ7398_AUDIO_BITS = 8;

// ---- Protocol layer (wj860x_replies.cpp, wj860x_commands.cpp) ------------------------------
void wj860x_receive(void* user_data, device* dev);
void wj860x_service_request(device* dev, BYTE status);
void wj860x_parse_reply(device* dev, const char* line);
// Sends what differs from the current VFO, then makes the record current. 0.
WORD wj860x_apply_vfo(device* dev, scan_vfo_record* record);
// Appends phase `phase` of the rotating status query (255: the full query); the next phase.
BYTE wj860x_status_query(device* dev, BYTE phase);
// 0 in the model's range; else the frequency becomes 400 MHz and the answer is 1.
WORD wj860x_check_frequency(device* dev, scan_engine* engine, DWORD* frequency);
WORD wj860x_control(device* dev, scan_engine* engine, DWORD value);
// DRV_CONTROL 22 (local: remote_enabled 0, device Flags bit 0x800) and 28 (remote again), which
// the WJ-860x, KZ-7398 and WJ-861x answer alike; false for any other value.
bool wj_remote_switch(device* dev, DWORD value);
void wj_send_squelch(device* dev, int value);
// "VOL" with the value (at most 30); nothing on a model without volume.
void wj860x_send_volume(device* dev, int value);
// One item of a known tag ("FRQ", "*IDN", ...) at *cursor, as the reply parser reads it: false
// for a tag the family does not know. Its reply bits join *bits.
bool wj860x_parse_tag(device* dev, const char* tag, const char** cursor, DWORD* bits);
// One "SSD" reply at *cursor into span buffer 0: the points read, negated on a restart.
int wj_parse_sweep_data(device* dev, const char** cursor);

// ---- Entry and state machine (wj860x.cpp) --------------------------------------------------
WORD wj860x_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD wj860x_open(device* dev);
void wj860x_step(timer_node* node, void* user_data);
WORD wj860x_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record);
BYTE wj860x_scan_poll(device* dev, scan_engine* engine);

// What the KZ-7398 shares of the state machine and hooks: the state work (-1: idle), every op
// but the opener, the frequency check and the controls (through the shared dispatch of the
// polling families, with each model's scan poll), a new reading into the engine's
// statistics (false: squelch closed), the idle poll of the scan hooks, the volume a poll sends
// (0 while muted).
long wj860x_run(device* dev, bool* again);
WORD wj860x_common_op(int op, device* dev, scan_engine* engine, void* pointer);
bool wj860x_take_reading(device* dev, scan_engine* engine);
void wj860x_idle_poll(device* dev, scan_engine* engine, DWORD status_gap_ms);
BYTE wj860x_volume_to_send(device* dev);

// ---- KZ-7398 (kz7398.cpp) ------------------------------------------------------------------
WORD kz7398_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD kz7398_open(device* dev);
void kz7398_step(timer_node* node, void* user_data);
void kz7398_receive(void* user_data, device* dev);
DWORD kz7398_stream_block(void* user_data, device* dev, const BYTE* data, DWORD length);
BYTE kz7398_status_query(device* dev, BYTE phase);
// Appends "AUS1,8,8", "AUS0,8,8" or "AUD?" as the stream wants; true when it appended.
bool kz7398_audio_route(device* dev);
WORD kz7398_control(device* dev, scan_engine* engine, DWORD value);
BYTE kz7398_scan_poll(device* dev, scan_engine* engine);
