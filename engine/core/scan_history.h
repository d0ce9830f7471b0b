// History, hit list and ID ordering: logging a finished hit, the hit time limit, DTMF records,
// the hit list a SEARCH engine feeds to its joined SLAVE, and the order of ID records.
//
// Interface used by the step cycle and the scan modes (scan_core, scan_modes, scan_select);
// implemented in scan_history.cpp. Everything here runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// ---- hit_flags bits ---------------------------------------------------------------------------
// (0x1000, ended on request, and 0x8000000, GPS-corrected time, are in scan_core.h.)
inline constexpr DWORD HIT_FLAG_TIME_LIMIT = 0x1;          // ran past its time limit (modes 5, 6)
inline constexpr DWORD HIT_FLAG_LOCKED_OUT = 0x2;          // locked out while active
inline constexpr DWORD HIT_FLAG_TEMP_LOCKED_OUT = 0x4;     // the ID got a temporary lock-out
inline constexpr DWORD HIT_FLAG_TEMP_COUNT_RAN_OUT = 0x8;  // mode 3: temporary lock-out count ran out
inline constexpr DWORD HIT_FLAG_SECOND_DEVICE = 0x10;      // history records only
inline constexpr DWORD HIT_FLAG_SEARCH_OPENED = 0x20;      // SEARCH: a hit opened
inline constexpr DWORD HIT_FLAG_SEARCH_CLOSED = 0x40;      // SEARCH: the hit closed
inline constexpr DWORD HIT_FLAG_LIMIT_TEMP_LOCKOUT = 0x85; // time limit with an ID temporary lock-out
inline constexpr DWORD HIT_FLAG_MEASUREMENT = 0x100;       // measurement record
inline constexpr DWORD HIT_FLAG_PERIOD_REPORT = 0x300;     // measurement period report
inline constexpr DWORD HIT_FLAG_SAMPLES_DONE = 0x400;      // type-5 channel hit ended after its samples
inline constexpr DWORD HIT_FLAG_CALL_END_1 = 0x2000;       // mode 26: call ended, reason 1
inline constexpr DWORD HIT_FLAG_CALL_END_2 = 0x4000;       // mode 26: call ended, reason 2
inline constexpr DWORD HIT_FLAG_OTHER_ID = 0x8000;         // mode 26: another ID appeared
inline constexpr DWORD HIT_FLAG_RANGE_SKIPPED = 0x10000;   // range frequency skipped at its time limit
inline constexpr DWORD HIT_FLAG_KEEP_ENDED_1 = 0x20000;    // client bits that drop 0x1000 from the record
inline constexpr DWORD HIT_FLAG_KEEP_ENDED_2 = 0x40000;
inline constexpr DWORD HIT_FLAG_SKIPPED = 0x100000;     // ECMD_SKIP_HIT
inline constexpr DWORD HIT_FLAG_SUPPRESS = 0x1000000;   // client bit: no history record
inline constexpr DWORD HIT_FLAG_UNSUPPRESS = 0x2000000; // client bit: clears 0x1000000 and 0x10000000
inline constexpr DWORD HIT_FLAG_CLIENT_28 = 0x10000000;

// Shortest loggable hit on the EDACS systems (6 and 8), whatever min_hit_ms says.
inline constexpr DWORD HISTORY_EDACS_MIN_HIT_MS = 250;

// Logs the current hit if it qualifies and posts WM_SCAN_HISTORY. `channel` may be null.
void scan_history_post(scan_engine* engine, scan_channel* channel, int slot_index);
// Applies the current record's hit time limit (modes 5 and 6, every step); 1 when it ended the
// hit, else 0.
int scan_hit_check_limit(scan_engine* engine, scan_channel* channel, int slot_index);
// Posts the DTMF digits a decoder delivered (modes 5, 6 and 7).
void scan_dtmf_post(scan_engine* engine, scan_channel* channel, int slot_index);
// A SEARCH engine's hit opened or closed: offers it to the joined SLAVE's hit list.
void hit_list_offer(scan_engine* search_engine);
// Mode 1 of a SLAVE: takes the head of its hit list into `out` and `current`; 1 when taken.
int scan_slave_take_hit(scan_engine* engine, device* dev, scan_vfo_record* out);
// Order of two ID records: -1, 0 or 1.
int scan_record_compare(const scan_id_record* a, const scan_id_record* b);

// Removes hit-list entry `index` (0..99): later entries move up one place and the last is
// cleared. Posts nothing.
void hit_list_remove(scan_engine* engine, int index);
// ECMD_LOCKOUT on a SLAVE: removes every entry tagged `tag` (non-zero), posting
// WM_SCAN_HIT_LIST once per removal. Answers the number removed.
int hit_list_remove_tag(scan_engine* engine, int tag);
