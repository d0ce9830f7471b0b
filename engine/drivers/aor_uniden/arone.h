// The AR-One wide-band receiver (radio type 78) on a serial port. It speaks the SR-2200 command
// set and runs on that driver's machinery (sr2200.h); what differs is data and a few routines:
// its mode characters, the settings it writes besides (bandwidth, filters, EN, BF), the order
// of its tune, its open sequence, and hooks that answer the level of an open channel.
#pragma once

#include "drivers/aor_uniden/sr2200.h"

inline constexpr BYTE ARONE_TYPE = 78;

WORD arone_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD arone_open(device* dev);
void arone_receive(void* user_data, device* dev);
void arone_step(timer_node* node, void* user_data);
void arone_parse_reply(device* dev);
int arone_tune(device* dev, scan_engine* engine, scan_vfo_record* record);

WORD arone_channel_hook(device* dev, scan_engine* engine, scan_vfo_record* block, BYTE mode);
WORD arone_observe_hook(device* dev, scan_engine* engine);
WORD arone_poll_hook(device* dev, scan_engine* engine);
WORD arone_measure_hook(device* dev, scan_engine* engine);

void arone_query_next(device* dev);
void arone_memory_write(device* dev, scan_vfo_record* record);

const sr2200_model& arone_model_table();

// The AR-One's code characters.
char arone_mode_character(BYTE modulation);
char arone_bandwidth_character(BYTE code);
char arone_filter_character(BYTE code); // LP and HP
char arone_en_character(WORD code);
