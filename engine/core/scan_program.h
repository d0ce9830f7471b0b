// The scan program behind an engine record: loading a client's program into the engine block,
// and reading the loaded program's channels and lists.
//
// A program is a 30-byte header, channel_count 387-byte scan_channel records, then the data
// areas the channels point into (token lists, ID lists, bit maps). The client writes those
// pointers as offsets from the program's start. The load copies the program right behind the
// 14727-byte engine record and turns every offset into an address.
//
// Addresses are 32 bits wide in the records, so here an address is a byte position inside the
// engine's own block: the record's `program` field holds SCAN_ENGINE_RECORD_SIZE (where the
// copy starts), the copy's `channels` field the first channel's position, and a loaded
// channel's list and map fields (and the scan core's cursors) positions of list bytes. 0 is
// never a valid address (the record itself starts there), so 0 still means "none". Resolve an
// address with program_address, which refuses anything outside the program copy.
//
// Everything here runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <vector>

// Where a loaded program starts in its engine's block.
inline constexpr DWORD PROGRAM_COPY_ADDRESS = SCAN_ENGINE_RECORD_SIZE;

// Loads `program` into the engine (API instructions 6 and 7, through the engine table): copies
// it behind the record, checks that its length covers its channels and that every list and
// map it points to lies inside it, lets the main and second device check every channel
// (DRV_CHECK_CHANNEL), converts the offsets, and puts the engine into mode 10 with a 5000 ms
// countdown (paused for a measurement engine). Answers:
// - SCAN_OK;
// - SCAN_E_NULL_BUFFER without a program;
// - SCAN_E_EMPTY_PROGRAM for 0 channels;
// - SCAN_E_FULL when the program does not fit in the engine's block;
// - SCAN_E_BAD_ARGUMENT for a malformed program: length too short for its header and
//   channels, or a list, map or ID list outside it, or a token list without an end inside it;
// - SCAN_E_BAD_ARGUMENT when the engine has no main device (it was never set up);
// - a device's refusal of a channel (anything but 0, SCAN_E_NOT_SUPPORTED and
//   SCAN_E_CHANNEL_UNUSABLE; the load stops at that channel).
// A refused program changes nothing: the engine keeps the program it had. Refusals are noted
// with engine_set_error.
WORD scan_program_open(scan_engine* engine, const scan_program* program);

// The two halves of the load, for a reload that must check the new program before it gives up
// the old block. prepare checks `program` for a block of `block_size` bytes, offering its
// channels to `engine`'s devices, and leaves the converted copy in *staged (the answers are
// those of scan_program_open); install copies it behind `engine`'s record and starts it there.
WORD scan_program_prepare(scan_engine* engine, DWORD block_size, const scan_program* program,
                          std::vector<BYTE>* staged);
void scan_program_install(scan_engine* engine, const std::vector<BYTE>& staged);

// API instruction 8: forgets the program and sets the mode to 0 (idle). The first step of
// destroying an engine, so that later steps find no program.
void engine_clear_program(scan_engine* engine);

// Copies the engine's loaded program into `buffer` of `size` bytes in the form a client loads
// (offsets, not addresses), with the lock-out and ID maps as the scan has changed them.
// *needed (when given) gets the program's length. SCAN_OK; SCAN_E_FULL when `size` is below
// that length (nothing copied); SCAN_E_NULL_BUFFER; SCAN_E_EMPTY for an engine without one.
WORD scan_program_copy(scan_engine* engine, void* buffer, DWORD size, DWORD* needed);

// ---- Reading a loaded program ---------------------------------------------------------------

// The engine's loaded program, or null.
scan_program* engine_program(scan_engine* engine);
// Channel `index` of the loaded program, or null (no program, index past the last channel).
scan_channel* program_channel(scan_engine* engine, DWORD index);
// The bytes at `address` when `length` bytes from there lie inside the loaded program, else
// null (also for address 0 and for an engine without a program).
void* program_address(scan_engine* engine, DWORD address, DWORD length);
// The address of a pointer into the loaded program's bytes, or 0 when it points elsewhere.
DWORD program_address_of(scan_engine* engine, const void* pointer);

// ---- Token lists ----------------------------------------------------------------------------
// A type-1 channel's list is a byte string of tokens, each followed by its data; every walk
// of a list steps over tokens by these lengths.

inline constexpr BYTE TOKEN_END = 54;        // end of the list
inline constexpr BYTE TOKEN_TEXT = 55;       // info text ending at its byte with bit 7 set
inline constexpr DWORD TOKEN_TEXT_MAX = 16;  // bytes of text at most
inline constexpr BYTE TOKEN_LAST_VALID = 76; // 77..255 are invalid, as is 16

// The whole length of the token at `token` (token byte and data) when it is valid and lies
// within `available` bytes; 0 for an invalid token or one cut off by the end. Text (token 55)
// runs to its byte with bit 7 set, at most 16 bytes.
DWORD scan_token_length(const BYTE* token, DWORD available);
