// The OptoScan456, OptoScan535 (both versions) and OptoCom computer-control boards (radio types
// 4, 19, 20 and 41) on the CI-V bus of their serial port. The boards speak CI-V with a family
// of extension commands under 7F; carrier detect carries their squelch.
//
// All state lives in the device record (optoscan_area from +211 and the named header fields),
// so several boards can be open at once. Everything runs under engine_mutex.
#pragma once

#include "drivers/icom_opto/civ_frames.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE OPTOSCAN456_TYPE = 4;
inline constexpr BYTE OPTOSCAN535_TYPE = 19;
inline constexpr BYTE OPTOSCAN535_UNBLOCKED_TYPE = 20;
inline constexpr BYTE OPTOCOM_TYPE = 41;

#pragma pack(push, 1)
struct optoscan_area {
    BYTE firmware_major;     // +211
    BYTE firmware_minor;     // +212
    BYTE trunk_kind_sent;    // +213: code kind last sent with 7F 1C
    BYTE standalone_wanted;  // +214: OptoCom: stand-alone scanning on at close
    BYTE byte_215;           // +215: cleared by each channel step
    BYTE hit;                // +216
    BYTE poll_phase;         // +217
    BYTE preload_armed;      // +218
    BYTE preload_echo;       // +219
    BYTE preload_mode;       // +220
    BYTE unused_221;         // +221
    BYTE switch_0a_wanted;   // +222: 0 or 0xFF
    BYTE unused_223;         // +223
    BYTE switch_03_wanted;   // +224: 0 or 0xFF
    BYTE dtmf_digit;         // +225
    BYTE unused_226;         // +226
    BYTE last_code_kind;     // +227
    BYTE decoder_mode;       // +228: 0..7, 0xFF right after open
    BYTE standalone_at_open; // +229: 0 or 0xFF
    BYTE link_sequence;      // +230
    BYTE link_selector;      // +231
    BYTE link_index;         // +232
    BYTE ltr[5];             // +233..+237: extra value, repeater, home, area and repeater, group
};
#pragma pack(pop)

static_assert(CIV_AREA_AT + offsetof(optoscan_area, firmware_minor) == 212);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, standalone_wanted) == 214);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, hit) == 216);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, preload_mode) == 220);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, switch_0a_wanted) == 222);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, switch_03_wanted) == 224);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, decoder_mode) == 228);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, link_index) == 232);
static_assert(CIV_AREA_AT + offsetof(optoscan_area, ltr) == 233);
static_assert(sizeof(optoscan_area) <= sizeof(device::driver_area));

inline optoscan_area& optoscan(device* dev) {
    return *reinterpret_cast<optoscan_area*>(dev->driver_area);
}
inline const optoscan_area& optoscan(const device* dev) {
    return *reinterpret_cast<const optoscan_area*>(dev->driver_area);
}

// reply_flags.
enum : DWORD {
    OPTO_REPLY_FREQUENCY = 0x01,
    OPTO_REPLY_MODE = 0x02,
    OPTO_REPLY_SQUELCH = 0x04,
    OPTO_REPLY_LEVEL = 0x08,
    OPTO_REPLY_STATUS = 0x10,
    OPTO_REPLY_CODE = 0x20,
    OPTO_REPLY_DTMF = 0x40,
    OPTO_REPLY_VERSION = 0x80,
    OPTO_REPLY_LINK = 0x100,
};

// board_status bits (link_control_2).
enum : DWORD {
    OPTO_REMOTE = 0x01,
    OPTO_DTMF_WAITS = 0x02,
    OPTO_SQUELCH_OPEN = 0x08,
    OPTO_CTCSS = 0x10,
    OPTO_DCS = 0x20,
    OPTO_SWITCH_03 = 0x40,
    OPTO_SWITCH_0A = 0x80,
    OPTO_STATUS_FLAG = 0x200,
    OPTO_STANDALONE = 0x8000,
    OPTO_SQUELCH_SEEN = 0x20000,
    OPTO_LEVEL_SEEN = 0x40000,
    OPTO_STATUS_SEEN = 0x80000,
    OPTO_PRELOAD_NO_TRUNK = 0x100000,
    OPTO_DECODER_MASK = 0x70000000,
    OPTO_STREAM_RUNNING = 0x80000000,
};

// The fields past the driver area: the decoded codes and the target baud (driver_block_1),
// the preload frequency, link key and preload clock (driver_block_2).
enum : std::size_t {
    OPTO_DECODED_AT = 1399 - 1399,
    OPTO_SECOND_DECODED_AT = 1401 - 1399,
    OPTO_TARGET_BAUD_AT = 1403 - 1399,
    OPTO_PRELOAD_FREQUENCY_AT = 1415 - 1415,
    OPTO_LINK_KEY_AT = 1419 - 1415,
    OPTO_PRELOAD_CLOCK_AT = 1423 - 1415,
};

WORD optoscan_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD optoscan456_open(device* dev);
WORD optoscan_open(device* dev);
void optoscan_frame_handler(device* dev, const BYTE* frame, int length);
void optoscan_step(timer_node* node, void* user_data);
WORD optoscan_control(device* dev, scan_engine* engine, DWORD value);

// Frame builders: 0 queued, -1 not.
int optoscan_set_frequency(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
int optoscan_set_mode(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
int optoscan_read_frequency(device* dev, scan_engine* engine);
int optoscan_read_mode(device* dev, scan_engine* engine);
int optoscan_read_level(device* dev, scan_engine* engine);
int optoscan_remote_on(device* dev, scan_engine* engine);
int optoscan_remote_off(device* dev, scan_engine* engine);
int optoscan_set_switch_a(device* dev, scan_engine* engine, bool on); // 7F 0A / 0B
int optoscan_set_switch_b(device* dev, scan_engine* engine, bool on); // 7F 03 / 04
int optoscan_set_switch_c(device* dev, scan_engine* engine, bool on); // 7F 0C / 0D
int optoscan_set_switch_d(device* dev, scan_engine* engine, bool on); // 7F 0F / 10
int optoscan_read_status(device* dev, scan_engine* engine);
int optoscan_read_version(device* dev, scan_engine* engine);
int optoscan_set_standalone(device* dev, scan_engine* engine, bool on);
int optoscan_read_memory(device* dev, scan_engine* engine);
int optoscan_write_memory(device* dev, scan_engine* engine);
int optoscan_clear_memory(device* dev, scan_engine* engine);
int optoscan_set_trunk_kind(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
int optoscan_set_data_mode(device* dev, scan_engine* engine, bool on);
int optoscan_send_challenge(device* dev, scan_engine* engine);
int optoscan_close_changed(device* dev, scan_engine* engine);
int optoscan_close_unchanged(device* dev, scan_engine* engine);
// The 7F D1 baud command to all boards; -1 (nothing sent) while the guard bytes are unknown.
int optoscan_send_baud(device* dev, WORD rate);
// Reconfigures the PC side of the port at `rate` and stores it in Baud.
WORD optoscan_set_baud(device* dev, WORD rate);

// Scan hooks (optoscan_hooks.cpp). The channel step answers 0xFFFF (-1) while it cannot tune
// yet and 0 once tuned; the preload step 0xFFFF bus busy, 1 refused, 0 queued; the poll steps
// the hit byte; the observe step 1 while more observations are needed.
WORD optoscan_scan_hook(device* dev, scan_engine* engine, int scan_mode, void* pointer);
WORD optoscan_channel_step(device* dev, scan_engine* engine, scan_vfo_record* channel, int scan_mode);
WORD optoscan_preload_channel(device* dev, scan_engine* engine, const scan_vfo_record& channel);
WORD optoscan_poll_step(device* dev, scan_engine* engine, int scan_mode);
WORD optoscan_observe_step(device* dev, scan_engine* engine, int scan_mode);
WORD optoscan_measure_step(device* dev, scan_engine* engine, int scan_mode);
// The squelch byte from the port's modem status and the squelch line mask.
void optoscan_read_line_squelch(device* dev);
// The board reads its squelch from carrier detect.
bool optoscan_dcd_squelch(const device* dev);
// The sample delay after `bytes` on the line at `baud`, with the command delay and lock-up.
DWORD optoscan_sample_ms(WORD baud, int bytes, WORD cmd_delay, WORD min_lockup);

// Encodings, reachable for tests.
// The frequency lowered to the board's raster.
DWORD optoscan_raster(DWORD hz);
// 0 when `hz` lies in the type's ranges, 1 outside; SCAN_E_NULL_BUFFER for other types.
WORD optoscan_check_frequency(BYTE type, DWORD hz);
// Firmware at least major.minor, each byte compared on its own.
bool optoscan_firmware_at_least(const device* dev, BYTE major, BYTE minor);
// The mode byte sent for a modulation code.
BYTE optoscan_mode_byte(BYTE modulation);
// The signal byte of a level answer's value for the type.
BYTE optoscan_signal_byte(BYTE type, unsigned level);
// The board_status after a status frame's bytes (from frame byte 4) for the device's model;
// false when the frame lacks a byte the model reads or a read byte has bit 0x08 or 0x80 set.
bool optoscan_status_word(const device* dev, const BYTE* bytes, int count, DWORD* status);
// The rate code of the 7F D1 command.
BYTE optoscan_baud_code(WORD rate);
