// Bulk data leaving a device. The wave interface hands a client's sample sink to the device's
// driver, which then delivers audio to it directly. The wide-band stream is a pool of
// client-sized buffers per device slot: a driver that receives a continuous sample stream
// writes into it (device_stream_write), full buffers move to a done list and signal the
// client's event, and the client drains them (wide_next). The buffers are made when the
// stream opens, so a write on the port thread never allocates; bytes that find no free buffer
// are dropped.
//
// Everything here runs under engine_mutex: writes on the port thread inside driver callbacks,
// opens, closes and reads in the dispatcher.
#pragma once

#include "core/port_slot.h"
#include "engine/scan_records.h"
#include "win/types.h"

// Stores the client's wave sink and its context in the device's port slot and tells the
// driver with DRV_CONTROL CONTROL_WAVE_ATTACH; a null callback clears both and sends
// CONTROL_WAVE_DETACH. The driver's answer is not used. SCAN_OK; SCAN_E_BAD_HANDLE for a
// device that is not open; SCAN_E_NO_PORT when the device has no port slot to hold the sink.
WORD device_wave_interface(device* dev, port_wave_callback callback, void* context);

// Opens the device's stream with `count` empty buffers of `length` bytes (closing an open one
// first) and sends DRV_CONTROL CONTROL_STREAM_START. When memory runs out the stream opens
// with the buffers made so far. SCAN_OK, or SCAN_E_BAD_HANDLE for a device that is not open.
WORD wide_open(device* dev, DWORD length, DWORD count);
// Sends DRV_CONTROL CONTROL_STREAM_STOP, frees every buffer and forgets the event (without
// closing it). SCAN_OK, or SCAN_E_BAD_HANDLE when the device is not open or its stream is not.
WORD wide_close(device* dev);
// The client's event handle (engine/event_handles.h), set each time a buffer fills.
// SCAN_OK, or SCAN_E_BAD_HANDLE when the device is not open or its stream is not.
WORD wide_event(device* dev, DWORD event);
// Sends DRV_CONTROL CONTROL_STREAM_READ with the length wanted in the engine position, then
// copies up to *length bytes from the done buffers, oldest first, into `destination`; a
// drained buffer returns to the free list. *length becomes the bytes copied (0 when nothing
// is done). SCAN_OK, SCAN_E_NULL_BUFFER (no length, or no destination for a non-zero
// length), or SCAN_E_BAD_HANDLE when the device is not open or its stream is not.
WORD wide_next(device* dev, void* destination, DWORD* length);

// The driver side: appends `count` bytes to the stream. With `restart` set the first free
// buffer drops what it held first. A full buffer moves to the done list and signals the
// event. Nothing happens when the device or its stream is not open.
void device_stream_write(device* dev, DWORD count, const void* bytes, BYTE restart);

// Bytes waiting in the stream (written and not yet read), 0 when it is not open.
std::uint64_t wide_buffered_bytes(const device* dev);
