// The device table: at most 10 open devices, each in a device_slot whose number + 1 is the
// device handle. Opening a device checks its record, binds its driver family by radio type,
// takes a slot with its record pools, binds or shares a port (a pass-through device gets a
// pseudo port and runs through its host device), derives the squelch line and lets the driver
// start the device. Closing reverses it; the last close also ends the port thread.
//
// Driver contract: a family's entry is entry(op, device, engine or null, pointer) -> status.
// DRV_OPEN installs the receive callback; a command ends when the driver sets the driver state
// byte back to 0 and calls device_notify(device, WM_SCAN_DEVICE_DONE, device number, 0).
// Drivers receive bytes and run their state machines on the port thread (engine timers).
//
// Everything here runs under engine_mutex (the dispatcher's instructions 3, 4 and 108, and the
// drivers' lookups on the port thread).
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// Pass-through devices get pseudo ports from the top of the port numbers down.
inline constexpr WORD PASS_THROUGH_PORT_FIRST = 32767;
inline constexpr WORD PASS_THROUGH_PORT_LAST = 32760;

// Opens a device from the caller's record (API instruction 3). Answers the new device handle
// (1..10), or an error status: a refusal before a slot is taken changes nothing; a failure
// after it closes the device again. The caller's record receives the slot's final copy.
WORD device_open(device* record);
// Closes an open device (API instruction 4); a device that is not bound or whose slot is free
// is left alone.
void device_close(device* dev);
// Closes every open device (library shutdown); the port thread ends with the last one.
void device_close_all();
// Closes the device's port and connects it again, which sends DRV_OPEN again (API instruction
// 108). SCAN_E_BAD_HANDLE without a port slot, else the connect's status.
WORD device_reopen(device* dev);

// The record of slot handle - 1 for handles 1..10, else null. It does not look at the slot's
// in-use byte: a caller that acts on the device checks device_is_open.
device* device_from_handle(DWORD handle);
// The slot of handle 1..10 (in use or not), or null.
device_slot* device_slot_from_handle(DWORD handle);
// The slot that holds the record, or null.
device_slot* device_slot_of(const device* dev);
// The record is an open device: its slot is in use and its driver entry is bound.
bool device_is_open(const device* dev);
// The open device of a handle, or null.
device* device_open_from_handle(DWORD handle);
// Slots in use.
int device_count();

// The n-th (from 0) open device, in slot order, of radio type `type`, not counting `skip`;
// null when there are fewer. Drivers find sibling devices with it.
device* device_find_nth_of_type(int n, BYTE type, const device* skip);
// The engine's main device when `dev` is its main device, second device or one of its
// auxiliary devices; null otherwise or when the engine is null. The audio stream driver finds
// its parent receiver with it.
device* engine_member_main_device(const scan_engine* engine, const device* dev);
// The engine's main device for a device that belongs to the engine (main, second or
// auxiliary), else null: the lookup a device driver makes to learn whose audio it carries.
device* device_find_slot(const scan_engine* engine, const device* dev);

// The squelch line a Signal setting names: the modem-status bit (0x80 carrier detect, 0x40
// ring, 0x20 data set ready, 0x10 clear to send, 0 none) and whether it is active-low.
struct squelch_line {
    BYTE mask;
    bool inverted;
};
squelch_line squelch_line_of_signal(BYTE signal);
