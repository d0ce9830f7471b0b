// The handlers of the channel-scan modes 0-14, and the pieces of them that the trunk-following
// modes reuse (tuning all devices, waiting for holding devices, the signal refresh, ending a
// hit). The handlers install themselves in the step cycle's table (scan_core.h).
#pragma once

#include "core/scan_core.h"

// Installs the handlers of modes 0-14 (idempotent; scan_mode_step calls it).
void scan_modes_register();

// The handlers, for the table and for tests.
bool scan_mode_idle(scan_step_args& args);         // 0
bool scan_mode_next(scan_step_args& args);         // 1
bool scan_mode_lookahead(scan_step_args& args);    // 2
bool scan_mode_dwell(scan_step_args& args);        // 3
bool scan_mode_confirm(scan_step_args& args);      // 4
bool scan_mode_hit(scan_step_args& args);          // 5
bool scan_mode_hang(scan_step_args& args);         // 6
bool scan_mode_follow(scan_step_args& args);       // 7
bool scan_mode_settle(scan_step_args& args);       // 9
bool scan_mode_start(scan_step_args& args);        // 10
bool scan_mode_tone_wait(scan_step_args& args);    // 11
bool scan_mode_tone_recheck(scan_step_args& args); // 12
bool scan_mode_qualify(scan_step_args& args);      // 13
bool scan_mode_level_window(scan_step_args& args); // 14

// ---- Shared pieces ----------------------------------------------------------------------------

// Tunes every device to `current` with the hooks of `mode` (52 + mode main and auxiliary,
// 102 + mode second) and sets radio_hold, reader_hold and aux_hold from their answers; a second
// device that is the main device holds nothing. True when any device holds.
bool scan_tune_devices(scan_step_args& args, int mode);
// Asks again, with the hooks of `mode`, only the devices that hold; a false answer clears that
// hold. True while any device still holds.
bool scan_poll_holds(scan_step_args& args, int mode);
// Signal refresh of a hit: a changed avg_signal is shown at most every 500 ms.
void scan_signal_refresh(scan_engine* engine);
// Ends the hit: enters mode 1, posts the history when `post_history`, sets mode_notice.
void scan_end_hit(scan_step_args& args, bool post_history);
// The tone-channel test: a second device, FM or FM-N, and the expected system decoded by it.
bool scan_is_tone_channel(const scan_step_args& args);
// The ID-expected test of the current record and channel.
bool scan_id_expected(const scan_step_args& args);
