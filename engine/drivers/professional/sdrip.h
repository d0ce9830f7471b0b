// The RFSpace SDR-IP (radio type 125) and NetSDR (type 137) network receivers.
//
// Control runs over TCP as binary messages: a 16-bit little-endian header (bits 0..12 the
// total length, bits 13..15 the message type), a 16-bit control item code and its parameters.
// TCP splits and joins messages as it likes, so replies are reassembled by the header length
// in the reply line before they are read. A second device of the same type with device flag
// 0x4000 is the endpoint of the sample stream (UDP, one datagram per packet) and writes the
// samples into the device's wide-band stream while streaming is on (device flag 0x200).
//
// State lives in the device record (sdrip_area in the driver area). Every routine runs under
// engine_mutex; the block callback on the port thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE SDRIP_TYPE = 125;
inline constexpr BYTE NETSDR_TYPE = 137;

#pragma pack(push, 1)
struct sdrip_area {
    DWORD sent_tick;
    DWORD reply_limit_ms;
    DWORD item_b0_value;
    DWORD data_packets;
    std::int16_t item_d0_value;
    std::int16_t interface_version;
    std::int16_t versions[3];
    WORD last_sequence;
    WORD sequence_counter;
    WORD sequence_step;
    BYTE status_code;
    BYTE receiver_state[4];
    BYTE run_state; // 1 stopped, 2 running
    BYTE item_b6_value;
    BYTE item_c4_value;
    BYTE item_12a_value;
    BYTE awaiting_reply;
    DWORD probe_tick;
};
#pragma pack(pop)
static_assert(sizeof(sdrip_area) <= sizeof(device{}.driver_area));

inline sdrip_area& sdrip_fields(device* dev) {
    return *reinterpret_cast<sdrip_area*>(dev->driver_area);
}

// Message types (header bits 13..15).
enum : BYTE { SDRIP_SET_ITEM = 0, SDRIP_REQUEST_ITEM = 1 };

// reply_flags bits.
enum : DWORD {
    SDRIP_REPLY_ACCEPTED = 0x20000000,
    SDRIP_REPLY_REJECTED = 0x40000000,
    SDRIP_REPLY_ACK = 0x80000000,
};

// Model positions of scan_vfo_record.
enum : std::size_t {
    SDRIP_VFO_SECOND_FREQUENCY = 8, // 32-bit, NCO channel 1 of the SDR-IP
    SDRIP_VFO_AD_MODE = 31,
    SDRIP_VFO_SAMPLE_RATE = 58, // 32-bit, output sample rate in Hz
    SDRIP_VFO_SAMPLE_MODE = 90, // 1 decimated, 0 full rate
    SDRIP_VFO_RF_FILTER = 95,
};

inline constexpr DWORD SDRIP_SMALL_PACKET = 516;
inline constexpr DWORD SDRIP_LARGE_PACKET = 1028;

WORD sdrip_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD sdrip_open(device* dev);
DWORD sdrip_receive(void* user_data, device* dev, const BYTE* block, DWORD length);
// Queues one message; the last byte closes the write. SCAN_E_FULL when the ring cannot take it
// whole (nothing queued).
WORD sdrip_send_item(device* dev, BYTE type, WORD code, const BYTE* parameters, DWORD count);
int sdrip_reply_overdue(device* dev);
// The receiver-state item 0x0018: `which` 0 STOP, 1 START for `sample_mode` (1 decimated),
// 2 stopped and idle (open, break).
void sdrip_send_run_state(device* dev, BYTE which, BYTE sample_mode);
// One whole control message from the receiver.
void sdrip_control_reply(device* dev, const BYTE* message, DWORD length);
void sdrip_data_block(device* dev, const BYTE* block, DWORD length);
// Sends at most one item towards `request`; answers the wait (ms), 0 when nothing is left.
DWORD sdrip_apply_vfo(device* dev, scan_vfo_record* request);
void sdrip_step(timer_node* node, void* user_data);
WORD sdrip_check_frequency(scan_vfo_record* record);
