// What the Uniden drivers (Trunk Tracker and GSS) share: the working fields of the driver area
// (the DF Data Link reads its own through them too),
// and the raw texts a DRV_RAW_COMMAND hands to the engine that runs the scanner in pass-through.
//
// Such a text travels in an engine command with op 40 whose 32-bit value is a handle to a copy
// kept here, never the copy's address; the family's programmer sends it and drops it when the
// command is done. Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

struct port_slot;
struct timer_node;

// ---- Working fields of the driver area ---------------------------------------------------------
BYTE& driver_area_byte(device* dev, std::size_t at);
BYTE driver_area_byte(const device* dev, std::size_t at);
WORD driver_area_word(const device* dev, std::size_t at);
void driver_area_set_word(device* dev, std::size_t at, WORD value);
DWORD driver_area_dword(const device* dev, std::size_t at);
void driver_area_set_dword(device* dev, std::size_t at, DWORD value);

// Frequencies the Uniden scanners tune: 29 MHz (inclusive) to 956 MHz (exclusive) answer 0;
// any other is replaced by 162.55 MHz and answers 1 (DRV_CHECK_FREQ of both families).
WORD uniden_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record);

// ---- Command machine and receiving --------------------------------------------------------------
// Puts the command machine in `state` and runs `step` at once, any pending step cancelled.
WORD uniden_start_state(device* dev, BYTE state, void (*step)(timer_node* node, void* user_data));
// The next byte the port received for the device; false when none is left. An item the port
// marked with a line error is dropped and starts the reply line again.
bool uniden_next_byte(device* dev, port_slot* slot, BYTE* byte);

// ---- Pass-through ------------------------------------------------------------------------------
// The engine of `handle` (kept in the driver area) while it still runs this device as its main
// device; else null: a handle outlives its engine.
scan_engine* uniden_bound_engine(const device* dev, DWORD handle);

// ---- Raw texts for the pass-through engine -----------------------------------------------------
// What a family's programmer can carry: a text shorter than `max_text` characters whose lines
// (CR excluded) are at most `max_line` characters. A longer one is refused whole, never cut.
struct uniden_text_limits {
    std::size_t max_line;
    std::size_t max_text;
};

// True when a raw command that names `named` (null: the exported call names none) is meant for
// the engine `bound` that runs the scanner: the memory transfer relies on that.
bool uniden_raw_for_engine(const scan_engine* bound, const scan_engine* named);

// Queues `text` for `engine` as op 40 through the family's engine command. SCAN_OK;
// SCAN_E_BAD_ARGUMENT (no text, or more than `limits` allow); SCAN_E_FULL (no room for the
// copy); or the engine command's refusal, in which case nothing of the text is kept.
using uniden_engine_command_proc = WORD (*)(device* dev, scan_engine* engine, engine_command_block* command);
WORD uniden_queue_raw_text(device* dev, scan_engine* engine, const char* text,
                           const uniden_text_limits& limits, uniden_engine_command_proc command);

// The device's text of a handle (null when there is none), and its release.
const char* uniden_raw_text(const device* dev, DWORD handle);
void uniden_raw_text_drop(const device* dev, DWORD handle);
// Releases every text of the device (close, engine stop).
void uniden_raw_texts_release(const device* dev);
// Texts held for every device (for tests: none may be left behind).
int uniden_raw_texts_held();
