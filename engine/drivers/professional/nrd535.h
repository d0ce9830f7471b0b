// The JRC NRD-535 receiver (radio type 10) on a serial port.
//
// Commands are short ASCII texts ended by CR; every CR the driver sends is followed by a pause
// of CmdDelay ms in the transmit ring, so the receiver has digested one command before the next
// arrives. Replies are CR-ended lines whose first letter names the item. Tuning sends only what
// differs from the current VFO; a monitor switches the receiver into its automatic reports.
//
// The device record carries the state under the core's names (cmd_state = driver_state,
// reply_seen = reply_flag, reply_flags = link_control_1, break_request = stop_request,
// obs_count = sample_counter, open_count = squelch_sample_counter); the driver's own fields are
// nrd535_area in the driver area. Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE NRD535_TYPE = 10;

// reply_flags bits of the parser.
enum : DWORD {
    NRD535_REPLY_REPORT = 0x1F, // attenuation, bandwidth, mode, frequency, AGC
    NRD535_REPLY_CHANNEL = 0x20,
    NRD535_REPLY_SIGNAL = 0x40,
    NRD535_REPLY_SQUELCH = 0x80,
    NRD535_REPLY_IDENTITY = 0x100,
    NRD535_REPLY_N = 0x200,
    NRD535_REPLY_SWITCH = 0x400,
    NRD535_REPLY_PBT = 0x800,
    NRD535_REPLY_U1 = 0x1000,
    NRD535_REPLY_U3 = 0x2000,
    NRD535_REPLY_CLOCK = 0x4000,
    NRD535_REPLY_WIDTH = 0x10000,
    NRD535_REPLY_O = 0x20000,
    NRD535_REPLY_REPORT_MODE = 0x40000,
};

// The driver's fields in the device's driver area (zeroed at open).
#pragma pack(push, 1)
struct nrd535_area {
    DWORD reply_tick; // tick of the last well-formed reply
    DWORD info_tick;  // tick of the last "I" or "L" report
    DWORD poll_tick;  // tick of the last sampler poll or tuning
    WORD switch_bits; // NRD535_SWITCH_*
    WORD model_number;
    BYTE tuning_step;
    BYTE u3_value;
    BYTE u3_digit;
    BYTE u3_flag;
    BYTE probe_pending; // 255: an "L" report only probes, its settings are not taken
    BYTE report_mode;   // "Y": 0 '0', 1 '+', 2 '-'
    BYTE awaiting_reply;
    BYTE channel_empty;
    BYTE signal_result;
    BYTE poll_phase;
    char r_text[6];
    char r2_text[4];
    char r3_text[4];
    BYTE identity_char;
};
#pragma pack(pop)
static_assert(sizeof(nrd535_area) <= 48);

enum : WORD {
    NRD535_SWITCH_T = 0x1,
    NRD535_SWITCH_U6 = 0x4,
    NRD535_SWITCH_U4 = 0x8,
    NRD535_SWITCH_U7 = 0x10,
    NRD535_SWITCH_U8 = 0x20,
    NRD535_SWITCH_U9 = 0x40,
    NRD535_SWITCH_UD = 0x80,
    NRD535_SWITCH_U3 = 0x100,
    NRD535_SWITCH_X1 = 0x200,
    NRD535_SWITCH_O = 0x400,
};

// Model positions of scan_vfo_record.
enum : std::size_t {
    NRD535_VFO_WIDTH_HZ = 58, // 32-bit "W" width
    NRD535_VFO_BFO_HZ = 84,   // signed 16-bit "U2"
    NRD535_VFO_PBT = 86,      // signed 16-bit "P"
    NRD535_VFO_U1 = 95,
    NRD535_VFO_N = 97,
    NRD535_VFO_U0 = 110,
};

nrd535_area& nrd535_fields(device* dev);

// Mode character sent for a modulation; the modulation of a reported character.
char nrd535_mode_char(BYTE modulation);
BYTE nrd535_modulation_of_char(char c);

WORD nrd535_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD nrd535_open(device* dev);
void nrd535_receive(void* user_data, device* dev);
void nrd535_step(timer_node* node, void* user_data);
// One reply line (without its CR).
void nrd535_parse_reply(device* dev, const char* line);

// Queues a character; a CR is followed by a pause of CmdDelay ms and clears reply_seen.
WORD nrd535_putc(device* dev, char c);
void nrd535_puts(device* dev, const char* text);
void nrd535_put3(device* dev, unsigned n);
// '-' or '+', four digits of |v|, CR.
void nrd535_put_signed4(device* dev, int v);

// Sends every setting of `request` that differs from the current VFO, then makes it current.
// Answers an estimate of the characters sent.
int nrd535_apply_vfo(device* dev, scan_vfo_record* request);
// Scan hooks.
WORD nrd535_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record);
BYTE nrd535_signal_sample(device* dev, scan_engine* engine, BYTE mode);
// Microseconds the engine allows for n tuning characters at `baud` (0 counts as 9600).
DWORD nrd535_transmit_time_us(int characters, WORD baud);
