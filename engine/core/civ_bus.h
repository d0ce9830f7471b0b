// The CI-V bus: one serial line shared by up to five radios and the controller. Every byte on
// it reaches every station, so the bus sends one frame at a time, waits for the awaited reply
// (or gives up after 200 ms), and hands every received frame to the radio whose address it
// names. One bus block per port slot; the radios of a port share it.
//
// A driver writes a frame (preamble included) into its device's transmit area and queues it:
//
//   BYTE* area = civ_transmit_area(dev);
//   const BYTE read_frequency[] = {0xFE, 0xFE, dev->Address, 0xE0, 0x03, 0xFD};
//   memcpy(area, read_frequency, sizeof read_frequency);
//   civ_bus_queue(dev, engine, 0x03);
//
// Within the area, 0xF9 n pauses the line n ms (as the first two bytes it delays the whole
// output), 0xFF goes out as 0xFD without ending the output (several frames in one go), and
// 0xFD goes out and ends it. The area is copied when it is queued, so the driver may build its
// next frame at once: each radio keeps a short queue and its frames leave in the order queued.
// A frame queued as literal (civ_bus_queue_literal) goes out byte for byte through its first
// 0xFD: its 0xF9 and 0xFF are data, as in frames that carry another device's bytes.
//
// Everything runs under engine_mutex: the drivers' calls on their thread, the receive callback
// and the bus timer on the port thread. Frame handlers are called from inside the bus (the
// port thread, or a driver's queue call) and may queue, detach or suspend.
#pragma once

#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

inline constexpr int CIV_BUS_RADIOS = 5;
// Longest output area and longest received frame.
inline constexpr int CIV_FRAME_MAX = 200;
// Frames a radio may have queued and not yet sent.
inline constexpr int CIV_QUEUE_DEPTH = 4;

inline constexpr BYTE CIV_PREAMBLE = 0xFE;
inline constexpr BYTE CIV_END = 0xFD;
inline constexpr BYTE CIV_COLLISION = 0xFC;
// In a transmit area only: a pause (0xF9 n) and an inner frame end.
inline constexpr BYTE CIV_AREA_PAUSE = 0xF9;
inline constexpr BYTE CIV_AREA_INNER_END = 0xFF;

inline constexpr BYTE CIV_CONTROLLER_ADDRESS = 0xE0;
// The pair a driver switches a radio to for clone transfers.
inline constexpr BYTE CIV_SPECIAL_RADIO_ADDRESS = 0xEE;
inline constexpr BYTE CIV_SPECIAL_CONTROLLER_ADDRESS = 0xEF;

// A reply later than this after its frame (and the frame's pauses) went out is not waited for.
inline constexpr DWORD CIV_REPLY_TIMEOUT_MS = 200;
inline constexpr DWORD CIV_IDLE_PERIOD_MS = 199;
inline constexpr DWORD CIV_WAIT_PERIOD_MS = 49;
// Gap between two frames of one radio while the first is still leaving: some radios take
// back-to-back frames as one.
inline constexpr DWORD CIV_SAME_RADIO_GAP_MS = 5;

// The device's transmit area: the driver builds its frames there (inside the line buffers).
inline constexpr std::size_t CIV_DEVICE_TRANSMIT_OFFSET = 883; // CIV_FRAME_MAX bytes
static_assert(CIV_DEVICE_TRANSMIT_OFFSET >= offsetof(device, line_buffers) &&
              CIV_DEVICE_TRANSMIT_OFFSET + CIV_FRAME_MAX <=
                  offsetof(device, line_buffers) + sizeof(device::line_buffers));

// handler(device, frame, length): a received frame from the destination address through its
// 0xFD (preamble removed), length >= 4. The bytes are the handler's only during the call.
using civ_frame_handler = void (*)(device* dev, const BYTE* frame, int length);

// A queued output area, copied when queued.
struct civ_bus_frame {
    BYTE bytes[CIV_FRAME_MAX];
    BYTE length;   // area bytes through the first 0xFD
    BYTE items;    // transmit ring items it becomes
    BYTE expected; // reply command awaited, 0 none
    BYTE literal;  // 0xFF: 0xF9 and 0xFF are data, not a pause and an inner end
};

struct civ_bus_radio {
    device* dev; // null: the entry is free
    civ_frame_handler handler;
    void* reply_buffer;      // recorded by the last queue call; the bus never reads it
    WORD reply_wait;         // CmdDelay when that call awaited a reply, else 1; never read either
    BYTE address;            // matched on received frames
    BYTE controller_address; // a frame from it is the echo of our own
    BYTE expected;           // reply command the frame in flight awaits, 0 none
    BYTE queue_head;
    BYTE queue_count;
    civ_bus_frame queue[CIV_QUEUE_DEPTH];
};

struct civ_bus_block {
    civ_bus_radio radios[CIV_BUS_RADIOS];
    port_slot* port;
    timer_node* bus_timer;
    DWORD frame_time; // tick at which the frame in flight finished its pauses
    BYTE received[CIV_FRAME_MAX];
    BYTE received_count;
    BYTE radio_count;
    BYTE in_flight;       // 0xFF while a sent frame awaits its reply (and while suspended)
    BYTE in_flight_radio; // 0..4
    BYTE last_radio_sent;
    BYTE suspended;
};

// The device's transmit area (CIV_FRAME_MAX bytes).
BYTE* civ_transmit_area(device* dev);

// Joins the bus of the device's port with the radio's Address: 0, SCAN_E_CIV_NO_PORT,
// SCAN_E_CIV_ADDRESS_USED (a radio of this bus has that address) or SCAN_E_CIV_BUS_FULL.
WORD civ_bus_attach(device* dev, civ_frame_handler handler);
// Leaves the bus, dropping the radio's queued frames: the radios left, or -1 when not attached.
int civ_bus_detach(device* dev);
// Queues the transmit area: 0, or -1 (nothing queued) when not attached, the bus is suspended,
// the radio's queue is full, or the area has no 0xFD within CIV_FRAME_MAX bytes. Sets the
// device's reply byte to `expected` (0: no reply awaited; the frame does not hold the bus).
// reply_buffer is only recorded.
int civ_bus_queue(device* dev, void* reply_buffer, BYTE expected);
// civ_bus_queue for a frame whose every byte through the first 0xFD goes out as it stands.
int civ_bus_queue_literal(device* dev, void* reply_buffer, BYTE expected);
// -1 not attached; 1 the bus is suspended or a frame (of any radio) awaits its reply; 2 this
// radio has frames queued; 0 idle.
int civ_bus_state(const device* dev);
// special != 0: the radio answers as 0xEE to controller 0xEF; 0: Address and 0xE0 again.
// 0, or -1 when not attached or suspended.
int civ_bus_set_addressing(device* dev, int special);
// Takes the port away from the bus for the driver's own raw use (it installs its own receive
// callback next): 0, or -1 when not attached, without port, while a frame is in flight or when
// already suspended. Queued frames wait for the resume.
int civ_bus_suspend(device* dev);
// Gives the port back and sends what waits: 0, or -1 unless the bus is suspended.
int civ_bus_resume(device* dev);
// Stops waiting for the reply of the frame in flight (a channel-tune step that no longer
// wants it) and sends what waits: 0, or -1 when not attached or suspended.
int civ_bus_abandon_wait(device* dev);

// The bus the device is attached to, or null.
civ_bus_block* civ_bus_of(const device* dev);

// Internal steps, reachable for tests. The pump is also the port's byte receive callback
// (user data = the block): it reads every received item, ends a wait that timed out, sends
// the next frame that fits, and re-arms the bus timer.
void civ_bus_pump(void* block, device* dev);
void civ_bus_transmit(civ_bus_block* block, int radio);
// Takes one receive item; false when the ring was empty.
bool civ_bus_receive(civ_bus_block* block);
void civ_bus_timer(timer_node* node, void* block);
