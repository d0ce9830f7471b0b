// How results leave the drivers and the scan core: record queues with fixed pools (history and
// DTMF records per engine, event and bearing records per device), the 11 span blocks of each
// device, the status copy callers read, and the port ring accessors drivers use.
//
// Pools are created when a device opens or an engine is allocated and freed when it goes;
// in between a push takes a node from the pool and a pop gives it back, so nothing is
// allocated on the port thread. A queue is full when its pool is empty: the new record is
// dropped and the older ones stay.
//
// Everything here runs under engine_mutex: pushes on the port thread (driver callbacks,
// engine steps), pops and copies in the dispatcher.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

inline constexpr unsigned HISTORY_POOL_NODES = 50;
inline constexpr unsigned DTMF_POOL_NODES = 10;
inline constexpr unsigned EVENT_POOL_NODES = 500;
inline constexpr unsigned BEARING_POOL_NODES = 500;

// ---- Binding queues to the device and engine slots ---------------------------------------
// The device table and the engine table call these when a slot is taken and when it is freed;
// the pushes below find their slot by the record they are handed.

// Device open: binds slot `slot_number` (0..9) to `slot`'s record and creates the pools the
// radio type has. SCAN_OK, SCAN_E_BAD_ARGUMENT (slot number out of range or no slot), or
// SCAN_E_FULL when a pool cannot be created (then nothing is bound).
WORD device_queues_attach(int slot_number, device_slot* slot, bool event_pool, bool bearing_pool);
// Device close: frees the pools with any queued records and the 11 span blocks.
void device_queues_detach(int slot_number);
// The device bound to a device handle (1..10), or null.
device* device_queues_device(DWORD device_handle);

// Engine allocation: creates the engine's history and DTMF pools. SCAN_OK,
// SCAN_E_BAD_ARGUMENT or SCAN_E_FULL as above.
WORD engine_queues_attach(int slot_number, scan_engine* engine);
// Engine reload: the slot's queues now serve the engine's new record.
void engine_queues_rebind(int slot_number, scan_engine* engine);
// Engine free: frees both pools with any queued records.
void engine_queues_detach(int slot_number);

// ---- Queues --------------------------------------------------------------------------------
// Pushes answer 0, or -1 when the engine or device is not bound or its pool is empty (or it
// has none). The caller posts the matching message itself.
int engine_history_push(const scan_engine* engine, const scan_history_record* record);
int engine_dtmf_push(const scan_engine* engine, const scan_dtmf_record* record);
// Some drivers pass a queue limit as a third argument; the pool's size is the limit.
int device_event_push(const device* dev, const scan_event_record* record, int ignored_limit = 0);
int device_bearing_push(const device* dev, const scan_bearing_record* record);

// Pops move the oldest record into the buffer and answer 1, or answer 0 (buffer untouched)
// when the queue is empty or the engine or device is not bound.
int engine_history_pop(const scan_engine* engine, scan_history_record* buffer);
int engine_dtmf_pop(const scan_engine* engine, scan_dtmf_record* buffer);
int device_event_pop(const device* dev, scan_event_record* buffer);
int device_bearing_pop(const device* dev, scan_bearing_record* buffer);

// ---- Span blocks ---------------------------------------------------------------------------
// A driver asks for a block of `length` bytes (header included) in slot `span_number` (0..10):
// zeroed, block_length set, its sample bytes right after the header (`samples` holds that
// offset). Any block already there is freed first. Null for a bad number, an unbound device,
// a length shorter than the header, or no memory.
span_block* device_span_alloc(const device* dev, DWORD span_number, DWORD length);
// The block in slot `span_number`, or null.
span_block* device_span_get(const device* dev, DWORD span_number);

// Copies the block into the caller's buffer when it holds new data, then marks it read:
// 0 copied; 1 nothing new (buffer untouched); SCAN_E_BAD_ARGUMENT number above 10;
// SCAN_E_BAD_HANDLE device not bound or no block; SCAN_E_FULL buffer null or its
// block_length (the caller's capacity) smaller than the block.
WORD span_block_read(const device* dev, DWORD span_number, span_block* buffer);
// The block length / 256, so that lengths up to 16 MB fit a status; 0 when there is none.
WORD span_block_size(const device* dev, DWORD span_number);
// Zeroes the block, keeping its length; 0, or -1 for a bad number or no block.
int device_span_clear(const device* dev, DWORD span_number);
// Feeds one sweep sample (position = frequency, value = low byte of signal_sum, sample_count
// must be 1) into the block's sweep statistics. Answers the filtered sweep period in ms, or
// -1 (nothing changed) when the sample does not belong to the block's sweep.
int filter_diagnostics(device* dev, const scan_event_record* sample, DWORD span_number);

// ---- Status copy ---------------------------------------------------------------------------
// Refreshes the device's port snapshot from its port slot's (zeroes it when `port` is null)
// and copies the whole record into the buffer. SCAN_OK, or SCAN_E_NULL_BUFFER.
WORD device_status_copy(device* dev, const port_snapshot* port, device* buffer);

// ---- Port rings ----------------------------------------------------------------------------
// The oldest receive item, or 0xFFFF when the ring is empty.
WORD port_rx_get(port_snapshot* port);
// 0 queued, 1 the transmit ring is full (item dropped).
int port_tx_put(port_snapshot* port, WORD item);
// How many more items the transmit ring takes now.
DWORD port_tx_room(const port_snapshot* port);
// Zeroes the entries already sent (or never queued), so a secret that went out leaves no copy.
void port_tx_scrub_sent(port_snapshot* port);
