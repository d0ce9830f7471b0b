// The Icom R75 (radio type 98), a short-wave receiver on the CI-V bus. It runs the CI-V
// receivers' command sequences (icom_civ.h, its row in the model table), with what is its
// own here: it follows the filter, attenuator, antenna, preamplifier, AGC, noise blanker and
// two further switches, sets them one by one from a target record, reads them back in a
// 17-step poll cycle, and restores them all at the end.
#pragma once

#include "drivers/icom_opto/civ_frames.h"

struct timer_node;

WORD r75_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD r75_open(device* dev);
void r75_receive(device* dev, const BYTE* frame, int length);
void r75_step(timer_node* node, void* user_data);

// The R75's settings update: 1 sent, 0 nothing differs, -1 refused.
int r75_update(device* dev, scan_engine* engine, scan_vfo_record* target);
// The next request of the 17-step poll cycle.
void r75_next_poll(device* dev, scan_engine* engine);
// The end sequence (states 240..242): the delay before the next step, or -1.
long r75_epilog(device* dev, BYTE& state);
// The AGC byte sent for a setting 0..2, and the setting of an answered byte.
BYTE r75_agc_byte(BYTE setting);
BYTE r75_agc_setting(BYTE byte);
