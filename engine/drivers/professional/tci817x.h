// The TCI 8173 and 8174 HF receivers (radio types 120, 126) and their pan display outputs
// (types 121, 127), each on a serial port of its own.
//
// The receiver speaks framed ASCII: a command goes out as '{', the bus address letter
// ('@' + address), the text, two blanks and '}'; a reply comes back as '{', '!', the address
// letter, a kind ('a' acknowledged, 'n' refused, 's' status item) and data, ending with '}'.
// Tuning sends one command per call, so the scan hooks hold the engine until the receiver
// matches the channel.
//
// The pan display answers each '?' with a binary frame: the byte 252 and 128 samples. Frames go
// into a block store that the device record keeps as a 32-bit handle; clients read it with
// DRV_GET_PAN_BLOCK.
//
// The device record carries the state under the core's names (cmd_state = driver_state,
// reply_seen = reply_flag, reply_flags = link_control_1, break_request = stop_request,
// obs_count = sample_counter, open_count = squelch_sample_counter, round_trip_ms =
// round_trip). Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

inline constexpr BYTE TCI8173_TYPE = 120;
inline constexpr BYTE TCI8173_PAN_TYPE = 121;
inline constexpr BYTE TCI8174_TYPE = 126;
inline constexpr BYTE TCI8174_PAN_TYPE = 127;

// reply_flags bits.
enum : DWORD {
    TCI_REPLY_FREQUENCY = 0x1,
    TCI_REPLY_SIGNAL = 0x8,
    TCI_REPLY_ATTENUATION = 0x10,
    TCI_REPLY_BFO = 0x20,
    TCI_REPLY_THRESHOLD = 0x40,
    TCI_REPLY_BITE = 0x80,
    TCI_REPLY_M_CODE = 0x100,
    TCI_REPLY_AGC = 0x200,
    TCI_REPLY_MODE = 0xC00,
    TCI_REPLY_BANDWIDTH = 0x1000,
    TCI_REPLY_READING = 0x2000,
    TCI_REPLY_VOLUME = 0x4000,
    TCI_REPLY_ACK = 0x40000000,
    TCI_REPLY_REFUSED = 0x80000000,
};

inline constexpr DWORD TCI_DEVICE_FLAG_NEW_BITE = 0x2000;
inline constexpr WORD TCI_STATUS_NEW_PAN = 0x40;

// The receiver's fields in the driver area (zeroed at open).
#pragma pack(push, 1)
struct tci817x_area {
    DWORD poll_tick; // tick of the last command of the samplers
    std::int16_t signal_dbm;
    std::int16_t squelch_threshold;     // -127..0
    std::int16_t squelch_threshold_set; // to send
    BYTE signal_result;
    BYTE awaiting_reply;
    BYTE threshold_pending;
    BYTE volume_pending;
    BYTE volume_set;
    char bite_result[3];
    BYTE poll_counter;
    BYTE last_command_letter;
    DWORD probe_tick;
    DWORD probe_sum;
    DWORD sent_tick; // tick of the last command sent
};
// The pan display's fields.
struct tci817x_pan_area {
    DWORD pan_store; // handle of the block store, 0 = none
    DWORD pan_sequence;
    DWORD last_poll_tick;
};
#pragma pack(pop)

// Model positions of scan_vfo_record.
enum : std::size_t {
    TCI_VFO_BANDWIDTH_HZ = 58, // 32-bit
    TCI_VFO_BFO_HZ = 84,       // signed 16-bit
    TCI_VFO_RF_ATTENUATION = 93,
    TCI_VFO_M_CODE = 98,
    TCI_VFO_BANDWIDTH_CHARS = 99, // 2 characters
};

// The pan frame: a start byte and this many samples.
inline constexpr BYTE TCI_PAN_START = 252;
inline constexpr std::size_t TCI_PAN_SAMPLES = 128;
inline constexpr std::size_t TCI_PAN_FRAME_BYTES = 144; // sequence, frequency, time, samples
inline constexpr std::size_t TCI_PAN_HEADER_BYTES = 12;

tci817x_area& tci817x_fields(device* dev);
tci817x_pan_area& tci817x_pan_fields(device* dev);

// Receiver.
WORD tci817x_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD tci817x_open(device* dev);
void tci817x_receive(void* user_data, device* dev);
void tci817x_step(timer_node* node, void* user_data);
void tci817x_parse_reply(device* dev, const char* line);
// Frames and queues the command line; nothing for an empty one.
void tci817x_send(device* dev);
// Builds `text` in the command line and sends it.
void tci817x_command(device* dev, const char* text);
// 1 when it sent the one command that brings the receiver nearer `request`; 0 when it matches.
int tci817x_apply_vfo(device* dev, scan_vfo_record* request);
// The next query of the rotating status poll.
void tci817x_poll_next(device* dev);
WORD tci817x_check_frequency(const device* dev, scan_vfo_record* record);
WORD tci817x_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record);
BYTE tci817x_signal_sample(device* dev, scan_engine* engine, BYTE mode);
BYTE tci817x_meas_sample(device* dev, scan_engine* engine);
// Two hexadecimal digits of either case; -1 when they are not.
int tci817x_hex_byte(const char* text);
// Bandwidth index of a reported character (-1 unknown), the characters sent for an index, the
// code of an AGC or "m" character (-1 unknown) and the character of a code (held at 4).
int tci817x_bandwidth_index(char c);
void tci817x_bandwidth_chars(BYTE index, BYTE modulation, char out[2]);
int tci817x_code_of_char(char c);
char tci817x_char_of_code(BYTE code);

// Pan display.
WORD tci817x_pan_driver_proc(int op, device* dev, void* size, void* buffer);
void tci817x_pan_receive(void* user_data, device* dev);
void tci817x_pan_step(timer_node* node, void* user_data);
// Frames per second of Option1 (1..26), else 27; the pause before each '?' in ms (0: none).
DWORD tci817x_pan_rate(BYTE option1);
DWORD tci817x_pan_pause_ms(BYTE option1);
// Bytes of the whole store of a device (0 without one).
DWORD tci817x_pan_store_size(device* dev);
