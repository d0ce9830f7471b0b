// The AR-One wide-band receiver (radio type 78) on a serial port. It speaks the SR-2200 command
// set and runs on that driver's machinery (sr2200.h); what differs is data and a few routines:
// its mode characters, the settings it writes besides (bandwidth, filters, EN, BF), the order
// of its tune, its open sequence, and hooks that answer the level of an open channel.
#pragma once

#include "drivers/aor_uniden/sr2200.h"

inline constexpr BYTE ARONE_TYPE = 78;

const sr2200_model& arone_model_table();

using arone_routines = sr2200_routines<arone_model_table>;
inline constexpr auto& arone_driver_proc = arone_routines::driver_proc;
inline constexpr auto& arone_open = arone_routines::open;
inline constexpr auto& arone_receive = arone_routines::receive;
inline constexpr auto& arone_step = arone_routines::step;
inline constexpr auto& arone_parse_reply = arone_routines::parse_reply;
inline constexpr auto& arone_tune = arone_routines::tune;
inline constexpr auto& arone_query_next = arone_routines::query_next;
inline constexpr auto& arone_observe_hook = arone_routines::observe_hook;

WORD arone_channel_hook(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode);
WORD arone_poll_hook(device* dev, scan_engine* engine);
WORD arone_measure_hook(device* dev, scan_engine* engine);

void arone_memory_write(device* dev, scan_vfo_record* record);

// The AR-One's code characters.
char arone_mode_character(BYTE modulation);
char arone_bandwidth_character(BYTE code);
char arone_filter_character(BYTE code); // LP and HP
char arone_en_character(WORD code);
