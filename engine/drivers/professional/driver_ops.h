// The op handling the text-command driver families share: raw commands, break requests, which
// scan-mode hook an op is, and the sample deadline of the channel-step hooks.
#pragma once

#include "drivers/common/scan_hooks.h"
#include "engine/scan_records.h"
#include "win/types.h"

// DRV_RAW_COMMAND: a text the command line cannot hold whole (with room for its terminator) is
// refused with SCAN_E_BAD_ARGUMENT, since a cut command could do something else. Otherwise
// what waits in the receive ring is dropped, the reply line, its length, the reply flag and
// reply_flags are cleared, and the text goes out as one line through the family's `send`;
// the client gets WM_SCAN_DEVICE_DONE at once. The sender's status (SCAN_E_FULL: nothing sent).
WORD device_raw_command(device* dev, const char* text, WORD (*send)(device* dev));

// DRV_BREAK: a running sweep (states 100..119) or monitor (150..159) is asked to stop.
void device_break_request(device* dev);

// The sample deadline of a tuned channel: now + the line's wire time `transmit_us` + MinDwell +
// MaxLockup (+1 ms), stored as the engine's sample tick. Answers the poll tick the hooks start
// from, 500 ms before the deadline (0 for an earlier deadline).
DWORD device_channel_deadline(device* dev, scan_engine* engine, DWORD transmit_us);
