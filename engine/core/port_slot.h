// The port slots: one record per open port (serial line, socket, GPIB pipe), at most 10, shared
// by the devices that use the port. A slot begins with the 878-byte port_snapshot that the
// device status copies out, so the rings, counters and line bits keep their record layout;
// what follows is the engine's own state of the port and never leaves the engine.
//
// Everything here is touched only under engine_mutex: by the port thread (reads, writes, line
// events, receive callbacks) and by API calls on the caller's thread (open, close, drivers
// queueing bytes).
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

// One ring entry: the high byte is its kind, the low byte its data.
using port_item = WORD;

// Transmit item kinds (the high byte of a port_item).
enum : BYTE {
    PORT_ITEM_KIND_DATA = 0x00,  // data byte
    PORT_ITEM_KIND_PAUSE = 0x01, // pause of n ms before the next write; n is the low byte
    PORT_ITEM_KIND_CTS = 0x03,   // data byte sent only while CTS is on (serial and dial-up)
    PORT_ITEM_KIND_END = 0x08,   // data byte that ends the write it belongs to
    // 0x02, 0x04..0x07: markers that end the bytes gathered so far and are dropped
};

// Receive items with any of these bits carry a line error; nothing in the engine writes them.
inline constexpr WORD PORT_ITEM_LINE_ERROR_BITS = 0x0E00;
// port_rx_get's answer for an empty receive ring.
inline constexpr WORD PORT_RX_EMPTY = 0xFFFF;

// The snapshot's line bits: latched changes in the low nibble, the current modem status in the
// high nibble.
enum : BYTE {
    PORT_LINE_CTS_CHANGED = 0x01,
    PORT_LINE_DSR_CHANGED = 0x02,
    PORT_LINE_RING_CHANGED = 0x04,
    PORT_LINE_DCD_CHANGED = 0x08,
    PORT_LINE_CTS_ON = 0x10,
    PORT_LINE_DSR_ON = 0x20,
    PORT_LINE_RING_ON = 0x40,
    PORT_LINE_DCD_ON = 0x80,
    PORT_LINE_STATUS_MASK = 0xF0,
};

// The snapshot's port flags.
enum : BYTE { PORT_FLAG_PASS_THROUGH = 0x08 };

// Serial line events a slot waits for (the values of the serial events they stand for).
enum : DWORD {
    PORT_EV_TXEMPTY = 0x0004,
    PORT_EV_CTS = 0x0008,
    PORT_EV_DSR = 0x0010,
    PORT_EV_RLSD = 0x0020, // carrier detect
    PORT_EV_RING = 0x0100,
};

// Connection kinds (the device's ConnectType).
enum : BYTE {
    CONNECT_LOCAL = 0,
    CONNECT_DIAL_UP = 1,
    CONNECT_NETWORK = 2,
    CONNECT_REMOTE_AGENT = 3,
    CONNECT_IEEE_488 = 4,
    CONNECT_NET_DIAL_UP = 5,
    CONNECT_NET_REMOTE_AGENT = 6,
};

// Socket types of a slot.
enum : DWORD { PORT_SOCKET_NONE = 0, PORT_SOCKET_STREAM = 1, PORT_SOCKET_DATAGRAM = 2 };

// The port number of a device without a port (simulated receivers, decoders, pass-through).
inline constexpr WORD PORT_NUMBER_NONE = 0xFFFF;

// Byte receive callback: takes at least one item from the receive ring each time it is called
// (the port thread calls it again while items remain).
using port_byte_callback = void (*)(void* user_data, device* dev);
// Block receive callback: offered the bytes of a read before they reach the ring while the
// ring is empty; answers how many it consumed (the rest go into the ring).
using port_block_callback = DWORD (*)(void* user_data, device* dev, const BYTE* data, DWORD length);
// A client's wave sink, handed to drivers that deliver audio: sink(context, bytes, byte count,
// sample rate or value, bits per sample, format).
using port_wave_callback = void (*)(void* context, const BYTE* data, DWORD length, DWORD value, DWORD bits,
                                    DWORD format);

// How the slot's descriptor is driven.
enum class port_io : BYTE {
    none,            // nothing open (no port, remote agent kinds, or closed)
    serial,          // a terminal device configured with termios
    fake,            // the in-process fake serial port (fake_port.h)
    stream_socket,   // TCP
    datagram_socket, // UDP
    pipe,            // the local message socket of a GPIB address
};

struct fake_port;

inline constexpr DWORD PORT_READ_BUFFER_SIZE = 4096;
inline constexpr DWORD PORT_WRITE_BUFFER_SIZE = 100;

struct port_slot {
    port_snapshot snapshot; // first: cleared by the ring reset, copied by the device status

    // The callables behind the snapshot's callback fields (which hold only a non-zero marker
    // while one is installed). The ring reset clears them with the snapshot.
    port_byte_callback byte_callback;
    port_block_callback block_callback;
    port_wave_callback wave_callback;
    void* user_data;
    void* wave_context;

    device* owner;    // the device that took the slot
    WORD port_number; // COM number x 8, GPIB address, IP port, or PORT_NUMBER_NONE
    WORD user_count;  // devices sharing the slot
    // The devices bound to the line (the owner among them), in no order; null where none is.
    // A loss or a reconnect of the line is every one's, not only the owner's.
    device* users[SCAN_MAX_DEVICES];
    // 0xFF from a failure of the line until it is connected again: the loss is told once.
    BYTE failed;

    DWORD read_offset;  // bytes read so far
    DWORD write_offset; // bytes written so far

    int handle; // the port's descriptor, -1 when closed
    // Moves on whenever the descriptor is closed or replaced, so that readiness seen for an old
    // descriptor never reaches a new one that got the same number.
    DWORD handle_generation;
    BYTE io_armed;  // 0xFF from the connect until the close: the port thread serves the slot
    BYTE exclusive; // 0xFF when taken without the Share option
    BYTE in_use;    // 0xFF while taken
    BYTE read_buffer[PORT_READ_BUFFER_SIZE];
    BYTE write_buffer[PORT_WRITE_BUFFER_SIZE];
    DWORD write_length;     // bytes of the write in flight
    DWORD write_done;       // of which already went out
    BYTE write_in_flight;   // 0xFF while a write has bytes left to go out
    BYTE transmitter_empty; // 0xFF after the output queue was seen empty; starts as 0xFF
    BYTE dtr_state;         // 0xFF = raised
    BYTE rts_state;
    BYTE modem_port;       // 0xFF when the slot carries a dial-up modem
    BYTE connection_kind;  // the device's ConnectType, 0..6
    DWORD bytes_read;      // the count of the last read
    DWORD pause_length;    // ms of the transmit pause in progress, 0 when none
    DWORD pause_start;     // engine tick at which it began
    DWORD write_start;     // engine tick of the last write started
    DWORD armed_events;    // PORT_EV_* the slot waits for
    DWORD comm_event_mask; // PORT_EV_* of the last line event handled
    DWORD ipv4_address;    // network byte order
    DWORD read_length;     // 1 for serial ports, 4096 for sockets and the GPIB pipe
    DWORD socket_type;     // PORT_SOCKET_*
    DWORD socket_io;       // 1 when reads and writes use the socket calls (recv/send), 0 read/write

    // Linux mechanics of the overlapped I/O above.
    port_io io;
    BYTE connecting;     // 0xFF while a TCP connect is in progress (the port thread completes it)
    DWORD connect_start; // engine tick at which the connect began
    BYTE pipe_listening; // 0xFF while a GPIB pipe waits for its server to connect
    BYTE lines_readable; // 0xFF when the modem lines can be read (not on a pseudo-terminal)
    BYTE sampled_lines;  // the modem status as last read (PORT_LINE_*_ON)
    fake_port* fake;     // the fake port behind a slot of io fake
    // While the rest of a line from a serial line that has only listened (a talker: a GPS
    // receiver, a data feed) is read at the port thread's other wake-ups: the monotonic ns
    // until which its bytes do not wake the thread by themselves, 0 when they do.
    std::int64_t talker_hold_until;
};
static_assert(offsetof(port_slot, snapshot) == 0 && sizeof(port_snapshot) == PORT_SNAPSHOT_SIZE);

// The 10 slots; index 0..9.
port_slot* port_slot_at(int index);
// Records keep a slot as its handle: index + 1, 0 for none.
DWORD port_slot_handle(const port_slot* slot);
// The slot of a handle 1..10, else null.
port_slot* port_slot_from_handle(DWORD handle);
// The slot a device record refers to, or null.
port_slot* device_port_slot(const device* dev);

// What a driver installs at DRV_OPEN: its byte receive callback, optionally a block receive
// callback, and the user data passed to both. Null callbacks remove them.
void port_set_receive_callbacks(port_slot* slot, port_byte_callback byte_callback,
                                port_block_callback block_callback, void* user_data);
// The wave sink and its context (null removes both).
void port_set_wave_callback(port_slot* slot, port_wave_callback callback, void* context);
