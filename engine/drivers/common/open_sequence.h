// The port half of a receiver family's open, the same in every family that talks over a
// line: the receive callbacks on the device's port slot, empty line buffers and no samples,
// then the open sequence's first state armed.
#pragma once

#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

// Gives the device's port slot `receive` and `block` (null: none), empties the receive and
// transmit lines, zeroes the sample count and arms `step` `delay_ms` on at `first_state`.
// SCAN_E_NO_PORT, with nothing changed, for a device without a port.
WORD driver_open_sequence_start(device* dev, port_byte_callback receive, port_block_callback block,
                                BYTE first_state, timer_callback step, DWORD delay_ms = 10);
