// The port layer's mechanics by kind of port: serial lines (termios, or the fake port), sockets
// and the GPIB pipe. port_connect and port_close use the open and close halves; the port thread
// moves bytes and reads line state through the rest. Everything runs under engine_mutex.
#pragma once

#include "core/port_slot.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <sys/types.h>
#include <termios.h>

// ---- Serial lines (port_serial.cpp) ----

// Opens the device path mapped to the device's COM name: sets the slot's handle, io kind and
// whether its modem lines can be read. 0, or 0xC000 + the error number (ENOENT when the name
// has no mapping or the path does not exist, EBUSY when the port is held, ENOTTY when the path
// is not a character device, EPERM when the map could have been written by someone else).
WORD serial_open(port_slot* slot, const device* dev);
// Closes a serial or fake descriptor.
void serial_close(port_slot* slot);
// The line settings in force; false when they cannot be read (not a terminal).
bool serial_get_settings(port_slot* slot, termios* settings);
bool serial_set_settings(port_slot* slot, const termios& settings);
// Raises and lowers DTR and RTS (TIOCM_DTR, TIOCM_RTS); lines a pseudo-terminal lacks are
// ignored.
void serial_set_modem_bits(port_slot* slot, int raise, int lower);
// The modem status as the high nibble of the line bits; CTS reads as on where the lines cannot
// be read (a pseudo-terminal).
BYTE serial_modem_status(port_slot* slot);
// The driver's output queue (and its transmitter, where the driver tells) is empty.
bool serial_output_empty(port_slot* slot);
// The line's speed in bits a second (0 when not a standard rate) and the bits each byte takes
// on it (start, data, parity, stop).
DWORD serial_line_baud(const termios& settings);
DWORD serial_line_bits_per_byte(const termios& settings);
// How long the bytes still queued for the line need to leave it at the line's speed, in ms
// (rounded up); 0 once the transmitter is empty; PORT_DRAIN_UNTIMED when only an event will
// tell (a fake port whose test holds the transmitter busy).
DWORD serial_drain_ms(port_slot* slot);
inline constexpr DWORD PORT_DRAIN_UNTIMED = 0xFFFFFFFF;
// The descriptor that tells of a line or transmitter change: the fake port's, or the line
// watcher's of a serial port; -1 when none. And its reset.
int serial_change_fd(const port_slot* slot);
void serial_clear_change(port_slot* slot);

// ---- Sockets and the pipe (port_socket.cpp) ----

// Opens the slot's TCP or UDP socket and starts its connect (a TCP connect in progress is left
// to the port thread). 0 or a SCAN_E_SOCKET_* status; the socket is closed again on failure.
WORD socket_open(port_slot* slot, const device* dev);
// TCP keep-alive of a network device's socket: a peer that vanished without closing the
// connection (power cut, cable pulled) is found dead within the device's wait time-out for its
// connection kind, so the connection is lost and the driver's give-up runs, instead of the
// kernel's default of hours (or 15 minutes of retransmissions).
struct socket_keepalive {
    int idle_s;               // TCP_KEEPIDLE: quiet time before the first probe
    int interval_s;           // TCP_KEEPINTVL: between probes
    int count;                // TCP_KEEPCNT: probes unanswered before the peer is dead
    unsigned user_timeout_ms; // TCP_USER_TIMEOUT: sent data unacknowledged this long
};
socket_keepalive socket_keepalive_for(BYTE connection_kind);
// A TCP connect in progress has finished (the socket polled writable): 0 connected, else the
// error number.
int socket_finish_connect(port_slot* slot);
// The GPIB pipe's server connected (the listening socket polled readable): takes the
// connection as the slot's handle. True when it did; false when the caller was not this user
// (refused, still listening) or nothing was waiting.
bool pipe_accept(port_slot* slot);

// ---- Both ----

// One read or write on the slot's handle: the byte count, 0 at the end of input, or -1 with
// errno (EAGAIN when nothing can move now).
ssize_t port_io_read(port_slot* slot, BYTE* buffer, DWORD length);
ssize_t port_io_write(port_slot* slot, const BYTE* data, DWORD length);
