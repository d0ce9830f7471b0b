// The WJ 87xx receivers (WJ 8711, HF-1000, 8712, 8723, 8710: radio types 67, 69, 77, 80, 87)
// and the WJ 8611 (type 79), on a serial port, a modem, a network socket or the GPIB pipe: the
// driver writes the same lines and reads the same replies on all of them.
//
// Commands are SCPI-style three-letter mnemonics joined by ';' and ended by LF (scpi_helpers.h);
// replies are lines of tags and values ended by LF. Over GPIB the server also relays service
// requests as ESC and the serial-poll status byte. The 8611 is the 87xx with a different open
// sequence, status sweep, scales and bandwidth table; both run one code with the variant
// chosen by radio type.
//
// State lives in the device record (wj_fields.h). Every routine runs under engine_mutex.
#pragma once

#include "drivers/professional/wj_fields.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE WJ8711_TYPE = 67;
inline constexpr BYTE WJ_HF1000_TYPE = 69;
inline constexpr BYTE WJ8712_TYPE = 77;
inline constexpr BYTE WJ8723_TYPE = 80;
inline constexpr BYTE WJ8710_TYPE = 87;
inline constexpr BYTE WJ8611_TYPE = 79;

// reply_flags bits of the WJ parsers.
enum : DWORD {
    WJ_REPLY_FREQUENCY = 0x1,
    WJ_REPLY_DETECTION = 0x2,
    WJ_REPLY_STEP = 0x4,
    WJ_REPLY_SIGNAL = 0x08,
    WJ_REPLY_MODEL = 0x10, // "*IDN" named the model
    WJ_REPLY_RFP = 0x20,
    WJ_REPLY_ANY = 0x80,
    WJ_REPLY_RF_GAIN = 0x100,
    WJ_REPLY_SPEAKER = 0x200,
    WJ_REPLY_BFO = 0x400,
    WJ_REPLY_SQUELCH = 0x800,
    WJ_REPLY_BLANKER = 0x1000,
    WJ_REPLY_AGC = 0x2000,
    WJ_REPLY_NOTCH = 0x4000,
    WJ_REPLY_NFM = 0x8000,
    WJ_REPLY_BANDWIDTH = 0x10000,
    WJ_REPLY_CONTROL = 0x20000,
    WJ_REPLY_PBT = 0x40000,
    WJ_REPLY_SWEEP_START = 0x80000,
    WJ_REPLY_SWEEP_STOP = 0x100000,
    WJ_REPLY_MUTE = 0x200000,
    WJ_REPLY_RECALL = 0x400000,
    WJ_REPLY_OFFSET = 0x800000,
    WJ_REPLY_RSR = 0x1000000,
    WJ_REPLY_ESR = 0x2000000,
    WJ_REPLY_AFC = 0x4000000,
    WJ_REPLY_ASTERISKS = 0x8000000,
    WJ_REPLY_SELF_TEST = 0x40000000,
};

// Command states.
enum : BYTE {
    WJ_STATE_IDLE = 0,
    WJ_STATE_OPEN = 1,       // 1..16 (8611: 1..14)
    WJ_STATE_MEM_READ = 20,  // 20..22 (8611: 20, 23, 24)
    WJ_STATE_MEM_WRITE = 40, // 40..43
    WJ_STATE_VFO_READ = 60,  // 60..61
    WJ_STATE_VFO_WRITE = 80, // 80..82
    WJ_STATE_SWEEP_NEXT = 100,
    WJ_STATE_SWEEP_TUNE = 101,
    WJ_STATE_SWEEP_QUERY = 102,
    WJ_STATE_SWEEP_READ = 103,
    WJ_STATE_SWEEP = 110,
    WJ_STATE_BITE = 120, // 120..121, 87xx only
    WJ_STATE_MONITOR_POLL = 150,
    WJ_STATE_MONITOR_WAIT = 151,
    WJ_STATE_MONITOR = 152,
    WJ_STATE_EPILOG = 190, // 190..191
};

// The 87xx's detection codes and bandwidths (the 8611 decodes "BWN" with these too).
inline constexpr std::size_t WJ_BANDWIDTH_COUNT = 66;
extern const DWORD wj_bandwidths[WJ_BANDWIDTH_COUNT];
inline constexpr std::size_t WJ8611_BANDWIDTH_COUNT = 17;
extern const DWORD wj8611_bandwidths[WJ8611_BANDWIDTH_COUNT];
// The "DET" digit sent for a modulation; the modulation of a received digit (-1 outside 1..7).
char wj_detection_digit(BYTE modulation);
int wj_modulation_of_digit(int digit);
// The "AGC" and "AGT" values of an agc_mode (87xx).
void wj_agc_codes(BYTE agc_mode, int* agc, int* agt);

// The entries.
WORD wj87xx_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD wj8611_driver_proc(int op, device* dev, void* engine, void* pointer);

// Defaults into zero settings, working fields cleared, receive callback, open sequence 10 ms
// ahead. SCAN_E_NO_PORT without a port slot.
WORD wj87xx_open(device* dev);
WORD wj8611_open(device* dev);
void wj87xx_receive(void* user_data, device* dev);
void wj87xx_step(timer_node* node, void* user_data);
void wj8611_step(timer_node* node, void* user_data);
// Status byte s of a GPIB service request: "*ESR?" for 0x20, "*RSR?" for 0x01; the step runs
// at once.
void wj87xx_service_request(device* dev, BYTE status);
// One reply line: every tag in it, by the device's variant.
void wj87xx_parse_reply(device* dev, const char* line);
// Appends what differs between `record` and the current VFO, sends it, and makes the record
// current. Answers the line's length.
WORD wj87xx_apply_vfo(device* dev, scan_vfo_record* record);
// Scan hooks: the channel-step modes (1, 9) and the polling modes; 0xFFFF while busy.
WORD wj87xx_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE mode);
BYTE wj87xx_scan_poll(device* dev, scan_engine* engine, BYTE mode);
// Appends the 8611's next status-sweep query; 1 once the sweep is complete.
WORD wj8611_status_query(device* dev);
// "SQL" with the level limited (87xx: at most 136; 8611: 29..131).
void wj87xx_send_squelch(device* dev, int level);
void wj8611_send_squelch(device* dev, int level);
// DRV_CHECK_FREQ: 0 in range; else the substitute frequency goes into the record, answer 1.
WORD wj87xx_check_frequency(scan_vfo_record* record);
WORD wj8611_check_frequency(scan_vfo_record* record);
// The microseconds a tuning line of `size_mark` (its length + 1) spends on the wire, as the
// channel hook estimates it (at 9600 baud: 1146 us a character, six characters fewer).
DWORD wj_transmit_time_us(int size_mark, WORD baud);
