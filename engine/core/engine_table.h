// The engine table: at most 10 engines, each one scan state machine bound to a main device,
// optionally a second device and auxiliary devices. An engine's record is one heap block of
// whole 4-KB pages: the 14727-byte scan_engine record, then the copy of its scan program
// (scan_program.h). The engine is driven by a step timer on the engine timer queue that
// re-arms itself after every step for as long as the engine runs.
//
// Handles are slot number + 1 (1..10). Everything here runs under engine_mutex: the
// dispatcher's instructions, and the step timer on the port thread.
//
// Record fields that hold a device, the program or the record itself are 32-bit handles:
// main_device / second_device / aux_devices hold device handles, `self` the engine handle,
// `program` the program copy's address inside the engine block (scan_program.h).
#pragma once

#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

class CSmartPipe;

// The first step after a load comes this long after it, to give the devices a moment.
inline constexpr DWORD ENGINE_FIRST_STEP_MS = 101;
// How soon engine_arm_step_timer makes the next step come.
inline constexpr DWORD ENGINE_ARMED_STEP_MS = 1;
// Defaults that engine_setup puts where the caller's record has 0.
inline constexpr DWORD ENGINE_DEFAULT_ID_HOLD_MS = 3000;
inline constexpr WORD ENGINE_DEFAULT_HISTORY_LIMIT = 100;
inline constexpr WORD ENGINE_DEFAULT_DTMF_LIMIT = 100;
inline constexpr WORD ENGINE_DEFAULT_MIN_HIT_MS = 500;

// One slot of the table. The history and DTMF queues and their pools belong to the slot as
// well; device_queues.h keeps them, bound by slot number.
struct engine_slot {
    scan_engine* record;      // the engine block, null = slot free
    DWORD block_size;         // bytes in the block (whole pages)
    DWORD last_step_tick;     // engine tick of the last step, 0 = none yet
    timer_node* step_timer;   // the pending step timer, null when none
    BYTE running;             // 255 while the step timer may re-arm itself, 0 stopped
    CSmartPipe* event_stream; // the engine's event stream, or null
};

// ---- Lifecycle (API instructions 9, 5, 7, 6, 10) ------------------------------------------
// Each refusal is noted with engine_set_error.

// Takes the first free slot and allocates a zeroed block of (pages AND 0xFFFFFF) x 4096 bytes
// with the engine's history and DTMF pools. Answers the new engine handle (1..10), or
// SCAN_E_BAD_ARGUMENT (block smaller than the engine record), SCAN_E_NO_ENGINE_SLOT (all 10
// in use) or SCAN_E_FULL (no memory); a refusal takes nothing.
WORD engine_alloc(DWORD pages);

// Copies the caller's 14727-byte record over the engine's and makes it this engine's: no
// program, `self` and `engine_handle` = the handle, main and second device bound from
// main_handle and second_handle (the second one only when that device is open), 0 ID hold
// time / queue limits / minimum hit time replaced by 3000 / 100 / 100 / 500, scan mode 0.
// SCAN_OK; SCAN_E_BAD_HANDLE; SCAN_E_NULL_BUFFER (no record); SCAN_E_BAD_ARGUMENT when the
// main device handle does not name an open device (the engine is left as it was).
WORD engine_setup(DWORD handle, const scan_engine* record);

// Stops the engine's steps, loads the program behind the record (scan_program_open) and
// starts the engine: its first step comes ENGINE_FIRST_STEP_MS later. SCAN_OK,
// SCAN_E_BAD_HANDLE, or the load's refusal (the engine stays stopped, without a program).
WORD engine_load_program(DWORD handle, const scan_program* program);

// Replaces the engine's block by a new one of `pages` pages holding `program`: the old
// engine is stopped with one stop step (mode 255), and the new record keeps its devices,
// handles, names, notify window, ID hold time, queue limits and minimum hit time (not the
// notify event), starting in mode 0. Then loads and starts as engine_load_program.
// SCAN_OK; SCAN_E_BAD_ARGUMENT (block smaller than the record), SCAN_E_FULL (no memory) or
// SCAN_E_BAD_HANDLE, with the old engine untouched; or the load's refusal, with the new
// record in the slot, stopped.
WORD engine_reload(DWORD handle, DWORD pages, const scan_program* program);

// Stops the engine with one stop step, frees its queues, event stream and block, and frees
// the slot. SCAN_OK, or SCAN_E_BAD_HANDLE (nothing touched) for a handle that names no engine.
WORD engine_free(DWORD handle);

// Frees every engine (library shutdown).
void engine_free_all();

// ---- Steps ---------------------------------------------------------------------------------

// The step timer's callback (port thread, engine_mutex held); `engine` is the record. Runs
// one step and schedules the next after the delay the step answers, while the engine runs.
void engine_step_timer_fire(timer_node* node, void* engine);
// Makes the engine's next step come ENGINE_ARMED_STEP_MS from now (drivers and the scan core
// use it when something the engine waits for has arrived). Not an engine: nothing happens.
void engine_arm_step_timer(scan_engine* engine);
// What the port thread calls once a device's driver has parsed a reply: an engine of that
// device waiting in a polling mode (settle, dwell) for the device's answer steps in the same
// pass of the port thread rather than on its next look.
void engine_device_input(const device* dev);

// One step of an engine's scan: runs the handler of its scan mode and answers the ms until
// the next step; elapsed_ms is the time since the previous step (0 on the first), slot_index
// the engine's slot (0..9). Mode 255 is the stop step that engine_free and engine_reload run.
//
// This is where the scan core's step cycle plugs in: it defines scan_mode_step with exactly
// this signature (include this header where it is defined). The declaration is weak so that
// the engine table links before the step cycle exists; while it is absent, a step does
// nothing and the timer re-arms after ENGINE_IDLE_STEP_MS. (A static link pulls the step
// cycle in only when something else refers to its file; libengine.so always has it.) Hidden,
// so that the library never binds it to a symbol of another module at run time.
DWORD scan_mode_step(scan_engine* engine, DWORD elapsed_ms, int slot_index)
    __attribute__((weak, visibility("hidden")));
inline constexpr DWORD ENGINE_IDLE_STEP_MS = 100;

// Test seam: when set, steps run `proc` instead of scan_mode_step. Answers the previous one.
using engine_step_proc = DWORD (*)(scan_engine* engine, DWORD elapsed_ms, int slot_index);
engine_step_proc engine_set_step_proc(engine_step_proc proc);

// ---- Lookups -------------------------------------------------------------------------------

// The engine record of a handle 1..10, or null.
scan_engine* engine_from_handle(DWORD handle);
// The engine itself when it is one of the table's records, else null (drivers check an
// engine they were handed with it).
scan_engine* engine_find(const void* engine);
// The slot number (0..9) of an engine record, or -1.
int engine_slot_number(const scan_engine* engine);
// The slot of a slot number 0..9, or null; read-only view for the dispatcher and tests.
const engine_slot* engine_slot_at(int slot_number);
// Slots in use (API instruction 38 answers SCAN_COUNT_BASE + this).
int engine_count();
// Bytes in the engine's block (the record and its program copy), 0 when not an engine.
DWORD engine_block_size(const scan_engine* engine);

// Copies the 14727-byte record out (API instruction 70). SCAN_OK, SCAN_E_NULL_BUFFER (checked
// first) or SCAN_E_BAD_HANDLE.
WORD engine_status_copy(DWORD handle, scan_engine* buffer);

// The engine's event stream (API instructions 99 and 100), or null: nothing creates one yet.
CSmartPipe* engine_event_stream(DWORD handle);

// ---- For the creating exports ---------------------------------------------------------------

// Pages for an engine block that holds the record and a program of `program_length` bytes.
DWORD engine_pages_for_length(DWORD program_length);
// The same for a program (its header's length); 0 for a null program.
DWORD engine_pages_for_program(const scan_program* program);
