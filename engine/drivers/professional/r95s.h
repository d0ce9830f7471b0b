// The 95S receiver (radio type 76) on a serial port, a modem, a network socket or the GPIB
// pipe. It takes three-letter commands, one per line ended by CR, and answers one tag per line
// ended by CR. Besides tuning, reading and memories the driver runs the receiver's own
// hardware sweep, whose sweep-data replies become measurement events, and keeps seven audio
// output levels.
//
// The reply and command lines are the shared ones (command_line.h); the driver's working
// fields are laid out once in r95s_area, at the start of the driver area. Every routine runs
// under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE R95S_TYPE = 76;

#pragma pack(push, 1)
struct r95s_area {
    DWORD last_poll_tick;
    DWORD sgv_sent_tick;
    DWORD sent_start; // sweep start, stop and step last sent with "FRA", "FRB", "INC"
    DWORD sent_stop;
    DWORD sent_step;
    DWORD tuning_offset; // "FMO", or the third "SGV" field while the squelch is open
    WORD agc_params[3];  // "AGP"
    WORD bytes_sent;     // bytes queued since the last channel hook
    WORD dde_value;
    BYTE reply_pending;
    BYTE open_signal; // signal of the last open-squelch reading (1 for 0), 0 when closed
    BYTE squelch_dirty;
    BYTE squelch_level;
    BYTE hhf;
    BYTE sweep_status; // "SWS"
    BYTE esr_value;
    BYTE poll_phase;
    BYTE dcr_mode;
    BYTE ofc_value;
    std::int8_t volume_set[8];    // configured level per output, dB -43..0
    std::int8_t volume_active[8]; // the levels sent with "VOL"
    DWORD status_query_tick;      // when the open's closing status query went out
};
#pragma pack(pop)
static_assert(sizeof(r95s_area) <= sizeof(device{}.driver_area));

inline r95s_area& r95s_fields(device* dev) {
    return *reinterpret_cast<r95s_area*>(dev->driver_area);
}

// Model positions of scan_vfo_record in this driver's layout.
enum : std::size_t {
    R95S_VFO_BANDWIDTH_HZ = 58, // 32-bit
    R95S_VFO_AFB = 74,          // 16-bit
    R95S_VFO_AGC_PARAMS = 78,   // 3 x 16-bit
    R95S_VFO_BFO_HZ = 84,       // signed 32-bit
    R95S_VFO_DETECTION_2 = 90,
    R95S_VFO_RF_ATTENUATION = 93,
    R95S_VFO_AFC = 94,
    R95S_VFO_VOLUME_LEVELS = 98, // 8 signed bytes
    R95S_VFO_MUTE = 108,
};

enum : WORD {
    R95S_FLAG_ACTIVE_LEVELS = 0x200,     // the record carries active audio levels
    R95S_FLAG_CONFIGURED_LEVELS = 0x800, // and configured ones
};

// reply_flags bits.
enum : DWORD {
    R95S_REPLY_FREQUENCY = 0x1,
    R95S_REPLY_DETECTION = 0x2,
    R95S_REPLY_STEP = 0x4,
    R95S_REPLY_SIGNAL = 0x08,
    R95S_REPLY_MODEL = 0x10,
    R95S_REPLY_VOLUME = 0x20,
    R95S_REPLY_CHANNEL = 0x40,
    R95S_REPLY_ANY = 0x80,
    R95S_REPLY_ATTENUATION = 0x100,
    R95S_REPLY_SQUELCH_STATE = 0x200,
    R95S_REPLY_BFO = 0x400,
    R95S_REPLY_DCR = 0x1000,
    R95S_REPLY_AGC = 0x2000,
    R95S_REPLY_OFC = 0x4000,
    R95S_REPLY_LEVEL = 0x8000,
    R95S_REPLY_BANDWIDTH = 0x10000,
    R95S_REPLY_HHF = 0x20000,
    R95S_REPLY_SWEEP_STATUS = 0x40000,
    R95S_REPLY_SWEEP_START = 0x80000,
    R95S_REPLY_SWEEP_STOP = 0x100000,
    R95S_REPLY_MUTE = 0x200000,
    R95S_REPLY_AFB = 0x800000,
    R95S_REPLY_AFC = 0x1000000,
    R95S_REPLY_AGP = 0x2000000,
};

inline constexpr std::size_t R95S_BANDWIDTH_COUNT = 74;
extern const DWORD r95s_bandwidths[R95S_BANDWIDTH_COUNT];

WORD r95s_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD r95s_open(device* dev);
void r95s_receive(void* user_data, device* dev);
void r95s_step(timer_node* node, void* user_data);
void r95s_parse_reply(device* dev, const char* line);
WORD r95s_control(device* dev, scan_engine* engine, DWORD value);
WORD r95s_check_frequency(scan_vfo_record* record);

// Line writers: appends to the command line; r95s_send ends it with CR and queues it.
void r95s_cmd_text(device* dev, const char* text);
void r95s_cmd_int(device* dev, const char* text, std::int32_t value);
// Hz as MHz: digits from the 1000 MHz place, no leading zeros, a point always, digits behind it
// until the rest is 0 but at least one (10 MHz "10.0", 162.55 MHz "162.55", 500 kHz ".5").
void r95s_put_mhz(device* dev, DWORD hz);
WORD r95s_send(device* dev);
// One line: `text` and the send.
void r95s_line(device* dev, const char* text);

// The bandwidth entry chosen for `record` by its modulation (stored in its bandwidth_hz, its
// number within the usable range in its bandwidth index).
void r95s_pick_bandwidth(scan_vfo_record* record);
// "VOL" for each output 1..7 whose wanted level differs from the sent one; then sent = wanted.
void r95s_send_volumes(device* dev, std::int8_t* sent, const std::int8_t* wanted);
// Sends what differs between `record` and the current VFO, one line per change, and makes the
// record current.
void r95s_apply_vfo(device* dev, scan_vfo_record* record);
// The rotating status poll of `phase`; answers the next phase.
BYTE r95s_status_query(device* dev, BYTE phase);
// The detection digit sent for a modulation; the AGC code sent for an agc_mode.
char r95s_detection_digit(BYTE modulation);
int r95s_agc_code(BYTE agc_mode);

WORD r95s_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE mode);
BYTE r95s_scan_poll(device* dev, scan_engine* engine, BYTE mode);
BYTE r95s_measure_sample(device* dev, scan_engine* engine);
