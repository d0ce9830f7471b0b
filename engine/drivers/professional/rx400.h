// The Ten-Tec RX400 receiver (radio type 117), on a serial line or a network link.
//
// The receiver speaks CR-ended ASCII lines: '*' sets, '?' asks, and every reply repeats the
// query's two-character tag before its value. The driver tunes by sending only what differs
// from what the receiver last reported, one change at a time, each followed by its query, so
// that the current record always holds what the receiver confirmed. Over a network link the
// receiver also sends 144-byte audio packets, which the block callback hands to the client's
// wave sink before they could reach the reply line.
//
// State lives in the device record (rx400_area in the driver area). Every routine runs under
// engine_mutex.
#pragma once

#include "drivers/professional/command_line.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE RX400_TYPE = 117;

#pragma pack(push, 1)
struct rx400_area {
    reply_timer timer;
    DWORD e2_value; // four dotted parts, the first in the low byte
    DWORD e4_value;
    DWORD t1, t2, t3, t5, t6;
    DWORD s4_value;
    DWORD probe_tick; // tick of the last round-trip probe
    DWORD audio_packets;
    WORD firmware_version; // from "VER"
    BYTE e3_value;
    BYTE f3_char;
    BYTE signal_result;       // what the scan hooks answer
    BYTE squelch_set_pending; // 255: send squelch_level with "*S1"
    BYTE squelch_level;
    BYTE signal_query_toggle; // even "?S6", odd "?S4"
};
#pragma pack(pop)
static_assert(sizeof(rx400_area) <= sizeof(device{}.driver_area));

inline rx400_area& rx400_fields(device* dev) {
    return *reinterpret_cast<rx400_area*>(dev->driver_area);
}

// reply_flags bits the step machine and the hooks test.
enum : DWORD {
    RX400_REPLY_FREQUENCY = 0x1,
    RX400_REPLY_SQUELCH = 0x8, // squelch status known
    RX400_REPLY_SIGNAL = 0x10, // signal known
    RX400_REPLY_ANY = 0x20,    // some reply since the last send
    RX400_REPLY_IDENTIFIED = 0x800000,
    RX400_REPLY_UNKNOWN = 0x10000000,
};

// Model positions of scan_vfo_record (little-endian, unaligned).
enum : std::size_t {
    RX400_VFO_BANDWIDTH_HZ = 58, // 32-bit
    RX400_VFO_G1 = 78,           // 16-bit, 0..9999
    RX400_VFO_G3 = 80,
    RX400_VFO_G2 = 82,
    RX400_VFO_BFO_HZ = 84, // signed 16-bit
    RX400_VFO_RF_ATTENUATION = 93,
};

// The receiver's "C3" codes 0..17 in Hz; bandwidth_index = 17 - code.
inline constexpr std::size_t RX400_BANDWIDTH_COUNT = 18;
extern const DWORD rx400_bandwidths[RX400_BANDWIDTH_COUNT];
inline constexpr std::size_t RX400_FULL_READ_COUNT = 18;
extern const char* const rx400_full_read[RX400_FULL_READ_COUNT];

// The audio packet: marker 0x80 0x50, a big-endian value at 12, 128 audio bytes from 16.
inline constexpr DWORD RX400_AUDIO_PACKET_SIZE = 144;
inline constexpr DWORD RX400_AUDIO_BYTES = 128;

// A Ten-Tec audio packet (the RX400's, and the RX331/RX340's on the audio stream device): true
// when `block` is one, and then its audio went to the port's wave sink when one is registered
// (`*packets` counted up for each handed over).
bool tentec_audio_packet(device* dev, const BYTE* block, DWORD length, DWORD* packets);

WORD rx400_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD rx400_open(device* dev);
void rx400_receive(void* user_data, device* dev);
DWORD rx400_audio_block(void* user_data, device* dev, const BYTE* block, DWORD length);
void rx400_parse_reply(device* dev, const char* line);
// Sends at most one change towards `request` and answers how long to wait for its reply (ms),
// or 0 when the receiver already matches (the request then becomes the current record).
DWORD rx400_apply_vfo(device* dev, scan_vfo_record* request);
void rx400_step(timer_node* node, void* user_data);
WORD rx400_check_frequency(scan_vfo_record* record);
// The wait after a tuning before the signal is read: MinDwell + MaxLockup less the measured
// round trip (which the reply spends anyway), at least 2 ms.
DWORD round_trip_settle_ms(const device* dev);
WORD rx400_control(device* dev, DWORD value);
