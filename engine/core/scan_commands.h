// Engine commands: the 12-byte blocks with which a client steers a running engine (lock-outs,
// pause and resume, mode and kind changes, priorities, measurement options), the deferred
// command table that pass-through drivers queue commands in, the SEARCH/SLAVE join of two
// engines, and the auxiliary devices attached to an engine.
//
// Commands only change state that the next step acts on; none runs a step itself. Everything
// here runs under engine_mutex: commands and joins in the dispatcher (API instructions 15,
// 40, 41, 96 and 97), the deferred table in drivers on the port thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// The answer of a command that was not marked by a lock-out, and of ECMD_ID_HOLD that could
// not hold.
inline constexpr WORD ECMD_REFUSED = 1;

// Executes one command (API instruction 15). In device pass-through the main device sees it
// first (DRV_ENGINE_COMMAND) and its answer stands unless it is DRV_NOT_HANDLED. ECMD_LOCKOUT
// writes 0xFFFF into the block's index before the joined engine gets it, so the joined engine
// finds its channel by ID only. Answers SCAN_OK, the command's own refusal, or
// SCAN_E_NULL_BUFFER for an op the engine does not know.
WORD engine_execute_command(scan_engine* engine, engine_command_block* block);

// ---- Deferred commands ------------------------------------------------------------------------
// A queue of SCAN_DEFERRED_SLOTS blocks kept packed at the front; a slot whose op is 0 is free.

// Copies the block into the first free slot: its index 0..99, or -1 when all are used.
int engine_deferred_push(scan_engine* engine, const engine_command_block* block);
// Takes slot 0 into *out and moves the others down; an empty table yields a block with op 0.
void engine_deferred_pop(scan_engine* engine, engine_command_block* out);

// ---- Joined engines ---------------------------------------------------------------------------

// API instruction 40: `slave` becomes a SLAVE and `search` a SEARCH engine joined to it, each
// holding the other's handle; both end their hits. SCAN_OK, or SCAN_E_BAD_HANDLE unless both
// engines exist.
WORD engine_join(scan_engine* slave, scan_engine* search, DWORD slave_handle, DWORD search_handle);
// API instruction 41: both become NORMAL engines without a joined engine and end their hits.
WORD engine_sever(scan_engine* a, scan_engine* b);

// The engine this one is joined to, or null. The partner is looked up by handle each time,
// and a handle outlives its engine: once the partner is freed its slot may hold an unrelated
// engine under the same handle. Only an engine whose own joined handle names this one back
// counts as the partner, so a stale join reaches nothing.
scan_engine* engine_joined(const scan_engine* engine);

// ---- Auxiliary devices ------------------------------------------------------------------------

// Attaches a device to the engine's first free auxiliary slot (API instruction 96): SCAN_OK,
// SCAN_E_ALREADY when it is attached already, SCAN_E_FULL when all 32 are taken,
// SCAN_E_BAD_HANDLE when the device is not bound to a device handle.
WORD engine_attach_aux_device(scan_engine* engine, device* dev);
// Frees the device's slot (API instruction 97): SCAN_OK, or SCAN_E_NOT_AVAILABLE when the
// device is not attached.
WORD engine_detach_aux_device(scan_engine* engine, device* dev);
