// The scan step cycle: one step of an engine's scan state machine, the transition between scan
// modes with its entry and exit bookkeeping, and the calls of the devices' scan hooks.
//
// The engine table's step timer calls scan_mode_step on the port thread. The step runs the
// handler of the engine's scan mode; a handler never writes `mode` itself but calls
// scan_step_complete, which leaves the old mode, enters the new one (countdowns, hit outputs,
// notices, hit start) and then stores it.
//
// Handlers are found in a table by mode. The channel-scan modes (0-14) register themselves
// from scan_modes.cpp; the trunk-following modes (20-36) register theirs with
// scan_register_mode_handler, so that each group lives in its own file.
//
// Device, program and engine fields of the records are 32-bit handles (engine_table.h,
// scan_program.h); the helpers below resolve them. Everything here runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// ---- Delays (ms until the next step) --------------------------------------------------------
inline constexpr DWORD SCAN_DELAY_DEFAULT_MS = 10; // a step that chose nothing else
inline constexpr DWORD SCAN_DELAY_IDLE_MS = 100;   // mode 0, and mode 10 waiting
inline constexpr DWORD SCAN_DELAY_STOP_MS = 1;     // mode 255, the stop step
inline constexpr DWORD SCAN_DELAY_FAST_MS = 1;     // fast trunking modes
// Polling modes (9, 3): the device's answer steps the engine at once (engine_device_input);
// without one the mode looks again this soon, or when its countdown ends if that is sooner,
// so the drivers' own timed re-prompts and time-outs still come.
inline constexpr DWORD SCAN_DELAY_AWAIT_MS = 20;
inline constexpr DWORD SCAN_DELAY_NO_PROGRAM_MS = 99; // no program, main device or entry
inline constexpr DWORD SCAN_DELAY_NO_CHANNEL_MS = 97; // nothing selectable
// Paused: the resume steps the engine at once (engine_arm_step_timer), so the pause itself
// only needs a look now and then.
inline constexpr DWORD SCAN_DELAY_PAUSED_MS = 1000;
inline constexpr DWORD SCAN_DELAY_SLAVE_EMPTY_MS = 10000; // empty SLAVE hit list, nothing to watch
inline constexpr DWORD SCAN_SAMPLE_DELAY_MAX_MS = 1000;   // a sample time further ahead is clamped

// ---- Bits the scan core reads and writes ----------------------------------------------------
inline constexpr DWORD ENGINE_FLAG_CHANNEL_USED = 0x1; // engine_flags: pass the current channel once
inline constexpr DWORD ENGINE_FLAG_PASS_THROUGH_BIT = 0x4;
inline constexpr DWORD ENGINE_FLAG_SHORT_HITS_BIT = 0x8;

inline constexpr DWORD CHANNEL_FLAG_BAD_LIST = 0x1;
inline constexpr DWORD CHANNEL_FLAG_RECHECK_ALL = 0x4;
inline constexpr DWORD CHANNEL_FLAG_RECHECK_ONE = 0x8;
inline constexpr DWORD CHANNEL_FLAG_SEARCH_HIT = 0x80;
inline constexpr DWORD CHANNEL_FLAG_KEEP_ID = 0x100;
inline constexpr DWORD CHANNEL_FLAG_ID_TEMP_LOCKOUT = 0x200;
inline constexpr DWORD CHANNEL_FLAG_ID_FILTER = 0x800;
inline constexpr DWORD CHANNEL_FLAG_ID_FILTER_OPEN = 0x1000;
inline constexpr DWORD CHANNEL_FLAG_USE_CACHE = 0x4000;
inline constexpr DWORD CHANNEL_FLAG_HOLD_HERE = 0x100000;

inline constexpr DWORD HIT_FLAG_ENDED_ON_REQUEST = 0x1000;
inline constexpr DWORD HIT_FLAG_GPS_CORRECTED = 0x8000000;

inline constexpr WORD DEVICE_STATUS_NEW_ID = 0x2; // device status_word: a new ID or grant waits
inline constexpr WORD DEVICE_STATUS_DTMF = 0x4;   // device status_word: DTMF digits wait

inline constexpr BYTE SCAN_FLAG_ON = 255;          // flag bytes are 0 or 255
inline constexpr DWORD ID_VALUE_SKIP = 0xFFFFFFFF; // expected ID: no ID checks
inline constexpr DWORD ID_VALUE_ANY = 0xFFFFFFFE;  // expected ID: any ID of the system

// ---- The step ---------------------------------------------------------------------------------

// One step (the engine table's step timer): answers the ms until the next step. elapsed_ms is
// the time since the previous step, 0 on the first; slot_index (0..9) is the engine's slot.
DWORD scan_mode_step(scan_engine* engine, DWORD elapsed_ms, int slot_index);

// Leaves the engine's mode and enters next_mode (any value; unlisted ones are entered as
// idle). `channel` is the current channel or null.
void scan_step_complete(scan_engine* engine, scan_channel* channel, int next_mode);

// ---- Mode handlers ----------------------------------------------------------------------------

// What a handler works on. `channel` is the current channel (null when channel_index is past
// the program); mode 1 replaces it with the channel it selected, and the step goes on with it.
struct scan_step_args {
    scan_engine* engine;
    device* main_device;   // never null while handlers run
    device* second_device; // null when the engine has none
    scan_channel* channel;
    int slot_index;
};

// A mode's handler. Its answer is read only where the step cycle reads it: modes 3, 4, 5 and 9
// answer true to have the step run the new mode's handler at once; mode 1 runs the next mode
// at once when it leaves next_delay at 0. Other modes' answers are ignored.
using scan_mode_handler = bool (*)(scan_step_args& args);

// Installs the handler of `mode` (0..254); a null handler makes the mode run nothing. Answers
// the handler replaced. Modes 0-14 are installed by the channel-scan modes themselves at the
// first step; other groups install theirs before their engines step (a static initializer runs
// only when its object file is linked: the shared library links every file, a unit test must
// refer to the group's file).
scan_mode_handler scan_register_mode_handler(BYTE mode, scan_mode_handler handler);
// The handler of `mode`, or null.
scan_mode_handler scan_mode_handler_of(BYTE mode);

// ---- Devices and hooks ------------------------------------------------------------------------

// The engine's main and second device records, or null.
device* scan_main_device(const scan_engine* engine);
device* scan_second_device(const scan_engine* engine);
// Auxiliary device i (0..31), or null for a free slot.
device* scan_aux_device(const scan_engine* engine, int index);

// Calls entry(op, device, engine, pointer) of the device; 0 when the device or its entry is
// missing. Hook answers are truth values: any non-zero status (bit 15 included) is true.
WORD scan_device_call(device* dev, int op, scan_engine* engine, void* pointer);
// The main-device hook 52 + mode (also used for auxiliary devices) with &current.
WORD scan_hook_main(scan_engine* engine, device* dev, int mode);
// The second-device hook 102 + mode with &current.
WORD scan_hook_second(scan_engine* engine, device* dev, int mode);
// Hook 52 + mode on every auxiliary device; true when any answered true.
bool scan_hook_aux_all(scan_engine* engine, int mode);
// DRV_CONTROL with a CTRL_* code on the main device.
void scan_hit_output(scan_engine* engine, int code);
// The pair of hit outputs a hit starts with, chosen by the current record (+108, +110).
void scan_hit_outputs_for_current(scan_engine* engine);

// ---- Shared pieces of the handlers ------------------------------------------------------------

// `info_text` = current's info text (whenever `current` is replaced).
void scan_refresh_info_text(scan_engine* engine);
// The ToneWait of the second device if there is one, else of the main device.
WORD scan_tone_wait(const scan_engine* engine);
// Channel-step statistics, kept by mode 1 (and 34) each time it tunes.
void scan_count_channel_step(scan_engine* engine);
// The hit start of modes 5 and 26: signal statistics reset, ticks and precise times.
void scan_hit_start(scan_engine* engine);
