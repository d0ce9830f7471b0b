// Measurement passes, periods and occupancy records of MEAS engines.
//
// Interface used by the scan modes (scan_modes.cpp); implemented in scan_measure.cpp.
// Everything here runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// The MEAS kind's channel selection (modes 1 and 2), in place of scan_select_channel: 1 when
// `out` holds the next channel's frequency. advance as scan_select_channel's.
int scan_meas_select(scan_engine* engine, device* dev, scan_vfo_record* out, BYTE advance, int slot_index);
// Mode 5 of a MEAS engine when a sample is complete: folds it into the channel's accumulation
// (meas_per_sample 0) or logs one record for it (meas_per_sample set).
void scan_meas_accumulate(scan_engine* engine, scan_channel* channel, device* dev, int slot_index);
void scan_meas_record_sample(scan_engine* engine, scan_channel* channel, device* dev, int slot_index);

// The selection wrapped from the last channel to the first: the pass is counted and timed,
// and the period closes when the local hour changed or a close was asked for.
void scan_meas_pass_end(scan_engine* engine, int slot_index);
// A period closes: the channel reports what it accumulated during the period (0x300 record).
void scan_meas_channel_report(scan_engine* engine, scan_channel* channel, DWORD now_tick, int slot_index);
