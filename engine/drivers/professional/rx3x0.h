// The Ten-Tec RX331 (radio type 59) and RX340 (type 60) on an addressed serial bus.
//
// Every command line goes out as '$', the receiver's bus address in decimal, the command text
// and a carriage return. Replies are CR-ended lines of letter-tagged items ("F10.000000D7..."),
// optionally behind the '$' and address. Tuning builds ONE line of every setting that differs
// from what the receiver reported. The fixed-point writer and reader are shared with the
// X-Sweeper driver.
//
// State lives in the device record (rx3x0_area in the driver area). Every routine runs under
// engine_mutex.
#pragma once

#include "drivers/common/driver_entry.h"

#include "drivers/professional/command_line.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE RX331_TYPE = 59;
inline constexpr BYTE RX340_TYPE = 60;

#pragma pack(push, 1)
struct rx3x0_area {
    DWORD poll_tick;  // tick of the last poll or tuning line
    DWORD reply_tick; // tick of the last reply line
    DWORD v_value;    // last "V" item, hundredths
    DWORD freq_stable_tick;
    BYTE status_s;
    BYTE status_ts;
    BYTE u_value;
    BYTE line_length; // characters of the last tuning line
    BYTE replies_outstanding;
    BYTE signal_result;
    BYTE squelch_set_pending;
    BYTE squelch_level;
    BYTE reinit_pending; // 255: re-send the remote set-up at the next poll after a reply
};
#pragma pack(pop)
static_assert(sizeof(rx3x0_area) == 25);

inline rx3x0_area& rx3x0_fields(device* dev) {
    return *reinterpret_cast<rx3x0_area*>(dev->driver_area);
}

// reply_flags bits.
enum : DWORD {
    RX3X0_REPLY_FREQUENCY = 0x1,
    RX3X0_REPLY_MODE = 0x2,
    RX3X0_REPLY_SQUELCH = 0x8,
    RX3X0_REPLY_SIGNAL = 0x10,
    RX3X0_REPLY_ANY = 0x20,
};

// Model positions of scan_vfo_record.
enum : std::size_t {
    RX3X0_VFO_SIDEBAND = 24,     // 16-bit: 0x400 'L', 0x800 'U'
    RX3X0_VFO_N_VALUE = 56,      // signed 16-bit, thousandths
    RX3X0_VFO_BANDWIDTH_HZ = 58, // 32-bit
    RX3X0_VFO_G1 = 78,           // 16-bit hundredths ("MA")
    RX3X0_VFO_G3 = 80,           // "MH"
    RX3X0_VFO_G2 = 82,           // "MD"
    RX3X0_VFO_BFO_HZ = 84,       // signed 16-bit
    RX3X0_VFO_PBT = 86,          // signed 16-bit
    RX3X0_VFO_RF_ATTENUATION = 93,
    RX3X0_VFO_O_VALUE = 97,
    RX3X0_VFO_EM_FLAG = 108,
};

WORD rx3x0_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD rx3x0_open(device* dev);
void rx3x0_receive(void* user_data, device* dev);
void rx3x0_parse_reply(device* dev, const char* line);
// Builds and sends one line of what differs; the request becomes the current record. 0.
WORD rx3x0_apply_vfo(device* dev, scan_vfo_record* request);
void rx3x0_step(timer_node* node, void* user_data);
WORD rx3x0_check_frequency(const device* dev, scan_vfo_record* record);
// The CR-ended reply lines of the Ten-Tec and X-Sweeper receivers: every item of the receive
// ring into the reply line; a line error or a line past 511 characters drops the line, and each
// complete non-empty line goes to `parse`. `skip_blanks` leaves blanks and NULs out.
void rx3x0_receive_lines(device* dev, bool skip_blanks, void (*parse)(device* dev, const char* line));
// A raw command's text into the command line, as it stands: SCAN_E_BAD_ARGUMENT for a text
// the line cannot hold whole (a cut command could do something else); else what the radio
// sent so far, the reply line and the reply bits are dropped. The caller sends the line.
WORD rx3x0_raw_command_load(device* dev, const char* text);
// The ops neither the RX331/RX340 nor the RX400 has, and the states a break may end (the sweep,
// the monitor): their entries' shared rest.
inline constexpr int rx_unsupported_ops[] = {DRV_OP_8,    DRV_CHECK_CHANNEL, DRV_GET_VOLUME, DRV_SET_VOLUME,
                                             DRV_GET_VSC, DRV_SET_VSC,       DRV_GET_DSP};
inline constexpr breakable_states rx_breakable_states[2] = {{100, 119}, {150, 159}};
// Sends the command line framed for the bus; nothing for an empty line.
WORD rx3x0_send(device* dev);

// `tag`, then `value` / `divisor` with `decimals` fraction digits ('-' first when negative).
void rx3x0_cmd_fixed(device* dev, const char* tag, std::int32_t value, int decimals, std::int32_t divisor);
// A fixed-point number scaled by 10^decimals: [+][-]digits[.digits]. A number without a point
// is whole units; fraction digits past `decimals` are read and dropped.
std::int32_t rx3x0_read_fixed(device* dev, const char** cursor, int decimals);
// [+][-]digits modulo 256.
BYTE rx3x0_read_byte(device* dev, const char** cursor);
// The transmit time of a tuning line of `line_length` characters at `baud`, in microseconds.
DWORD rx3x0_line_time_us(BYTE line_length, WORD baud);
