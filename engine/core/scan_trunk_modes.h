// The handlers of trunk following (modes 20-36): for a channel whose device tracks a trunked
// system itself, the engine tunes the control channel, waits for the decoder (the second
// device) to lock onto it, watches it for a grant to an ID the channel accepts, follows the
// grant to its voice channel, hangs after the call, returns to the control channel and, for
// the ID hold time, follows a new grant to the same ID at once.
//
// The control channel is the channel's cached first record; a grant becomes the voice record
// through scan_follow_grant. The handlers install themselves in the step cycle's table
// (scan_core.h) when this file is linked, and again with scan_trunk_modes_register.
#pragma once

#include "core/scan_core.h"

// Installs the handlers of modes 20-36 (idempotent).
void scan_trunk_modes_register();

// The handlers, for the table and for tests.
bool scan_mode_cc_acquire(scan_step_args& args);       // 20
bool scan_mode_cc_watch(scan_step_args& args);         // 21
bool scan_mode_cc_lost(scan_step_args& args);          // 22
bool scan_mode_voice_tune(scan_step_args& args);       // 23
bool scan_mode_voice_settle(scan_step_args& args);     // 24
bool scan_mode_voice_dwell(scan_step_args& args);      // 25
bool scan_mode_voice_hit(scan_step_args& args);        // 26
bool scan_mode_voice_hang(scan_step_args& args);       // 27
bool scan_mode_cc_return(scan_step_args& args);        // 28
bool scan_mode_cc_return_settle(scan_step_args& args); // 29
bool scan_mode_cc_return_dwell(scan_step_args& args);  // 30
bool scan_mode_cc_relock(scan_step_args& args);        // 31
bool scan_mode_cc_id_hold(scan_step_args& args);       // 32
bool scan_mode_cc_hang(scan_step_args& args);          // 33
bool scan_mode_cc_tune(scan_step_args& args);          // 34
bool scan_mode_cc_settle(scan_step_args& args);        // 35
bool scan_mode_cc_dwell(scan_step_args& args);         // 36
