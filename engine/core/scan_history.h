// History, hit list and ID ordering: logging a finished hit, the hit time limit, DTMF records,
// the hit list a SEARCH engine feeds to its joined SLAVE, and the order of ID records.
//
// Interface used by the step cycle and the scan modes (scan_core, scan_modes, scan_select);
// implemented in scan_history.cpp. Everything here runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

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
