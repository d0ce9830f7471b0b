// Channel selection: which channel comes next and which frequency it yields, the token-list
// language of list channels, the lock-out marks written into lists, the skip and heard bit maps
// of range channels, and the two matching rules of trunk following (does a decoded ID belong to
// the channel; which voice channel does a grant point to).
//
// A loaded channel's list and map fields, and its cursors, are addresses inside the engine's
// block (scan_program.h). Every walk resolves them with program_address and steps over tokens
// by their lengths (scan_token_length), so no walk reads past the program: a token that is
// invalid or cut off by the program's end counts as an invalid token.
//
// Every frequency a channel yields is offered to the main device with DRV_CHECK_FREQ first.
// Everything here runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// Channel types (chan_type).
inline constexpr BYTE CHANNEL_TYPE_LIST = 1;
inline constexpr BYTE CHANNEL_TYPE_RANGE = 2;
inline constexpr BYTE CHANNEL_TYPE_RANGE_HEARD = 3;
inline constexpr BYTE CHANNEL_TYPE_SINGLE = 4;
inline constexpr BYTE CHANNEL_TYPE_RANGE_ONE = 5; // one frequency per visit

// Yield tokens and lock-out marks.
inline constexpr BYTE TOKEN_YIELD = 47;       // '/': open entry, the unlocked mark
inline constexpr BYTE TOKEN_LOCKED = 48;      // '0': locked entry
inline constexpr BYTE TOKEN_TEMP_FIRST = 49;  // '1': temporary lock-out, counts up to '4'
inline constexpr BYTE TOKEN_TEMP_LAST = 52;   // '4'
inline constexpr BYTE TOKEN_TEMP_YIELD = 53;  // '5': the count ran out, yields once more
inline constexpr BYTE TOKEN_TAG = 56;         // '8': channel tag
inline constexpr BYTE TOKEN_SEARCH_HIT = 57;  // '9': yields; marks an open SEARCH hit
inline constexpr BYTE TEMP_LOCKOUT_DONE = 54; // byte +111 count at which the lock-out ends

// token_next results.
inline constexpr int TOKEN_RESULT_RECORD = 0;
inline constexpr int TOKEN_RESULT_NO_LIST = 1; // no list, or an invalid token (channel off)
inline constexpr int TOKEN_RESULT_END = 2;

// Walks of a token list.
inline constexpr int TOKEN_WALK_NORMAL = 0;
inline constexpr int TOKEN_WALK_PEEK = 1; // peek_cursor; tokens are left alone

// True for the yield tokens 47-53 and 57.
bool token_is_yield(BYTE token);

// Fills `out` with the channel's next record. advance 255: moves channel_index and changes the
// program (cursors, counts, marks); advance 0: looks ahead without changing the engine, its
// channels or their lists. 1 when `out` holds a record, else 0 (then next_delay is 97).
int scan_select_channel(scan_engine* engine, device* dev, scan_vfo_record* out, BYTE advance);

// The channel's next list record: TOKEN_RESULT_RECORD, _NO_LIST or _END. `peek` non-zero walks
// peek_cursor and leaves the tokens alone.
int token_next(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel, int peek);
// Walks the entries of list channel `channel` with its peek cursor (its scan cursor, its tokens
// and the entry it last yielded are left alone), offering each record to `accept` until it takes
// one, which stays in `out`. Answers the list position right behind the taken entry's yield
// token, 0 when none was taken; the peek cursor is back at the list's start either way.
template <class Accept>
DWORD token_peek_find(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                      Accept accept) {
    channel->peek_cursor = 0;
    DWORD behind = 0;
    while (behind == 0 && token_next(engine, dev, out, channel, TOKEN_WALK_PEEK) == TOKEN_RESULT_RECORD)
        if (accept(static_cast<const scan_vfo_record&>(*out))) behind = channel->peek_cursor;
    channel->peek_cursor = 0;
    return behind;
}
// As token_next, serving the channel's cached first record when it can.
int token_next_cached(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                      int peek);
// Forgets the cached first record.
void token_cache_clear(scan_channel* channel);

// Writes `value` (47, 48 or 49) into the yield token of the first entry tagged `id` in the
// program's lists: SCAN_OK, SCAN_E_EMPTY (no list holds it) or SCAN_E_BAD_CHANNEL_LIST (a list
// holds an invalid token; the failing check is recorded).
WORD token_mark(scan_engine* engine, DWORD id, BYTE value);
// The same in one channel: 1 marked, 0 not found (or not a list channel: alarm level 3),
// SCAN_E_BAD_CHANNEL_LIST for an invalid token.
WORD token_mark_channel(scan_engine* engine, scan_channel* channel, DWORD id, BYTE value);

// Range and single-frequency walkers: 0 = `out` holds a frequency; 2 = this visit is used up;
// 1 or -1 = pass the channel over.
int range_next(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel);
int range_next_unheard(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel);
int single_next(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel);

// Bit maps. `map` is the address of the map (the channel's skip_map or heard_map field).
// map_test: the range cursor's bit is set in the skip map, or (type 3) in the heard map.
int map_test(scan_engine* engine, const scan_channel* channel);
void map_set(scan_engine* engine, scan_channel* channel, DWORD frequency, DWORD map);
void map_clear(scan_engine* engine, scan_channel* channel, DWORD frequency, DWORD map);

// 1 when the channel accepts `id` (then `out` holds the record to follow), else 0.
int scan_id_match(scan_engine* engine, device* dev, scan_vfo_record* out, scan_channel* channel,
                  const scan_id_record* id);
// 255 when `current` now holds the voice channel a grant points to, else 0.
BYTE scan_follow_grant(scan_engine* engine, device* dev, const scan_id_record* id, DWORD channel_value,
                       scan_channel* channel);
