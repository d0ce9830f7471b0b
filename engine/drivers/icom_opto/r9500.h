// The Icom R9500 (radio type 116) on the CI-V bus. The driver keeps an image of what the radio
// is set to (the current VFO) and sends, one frame per step, the first setting in which a
// request differs from it. Memory channels travel as one 52-byte block, bank names as set-mode
// items 0116-0127. The spectrum sweeps (r9500_sweeps.cpp) are states 100-174 of the same step.
//
// All state lives in the device record (r9500_area from +211 and the named header fields), so
// several radios can be open at once. Everything runs under engine_mutex.
#pragma once

#include "drivers/icom_opto/civ_frames.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE ICOM_R9500_TYPE = 116;
inline constexpr BYTE R9500_ID = 0x72;

// The R9500's driver bytes from +211; the shared CI-V bytes keep their civ_area places.
#pragma pack(push, 1)
struct r9500_area {
    BYTE step_progress;   // +211
    BYTE switch_marks;    // +212: bit 0 16 48 on, bit 1 16 51 on, bits 4/5 their level awaited
    BYTE unused_213;      // +213
    BYTE result;          // +214: the last measuring hook's result
    BYTE reply_marker;    // +215
    BYTE bank_number;     // +216
    BYTE unused_217;      // +217
    BYTE ng_accepted;     // +218
    BYTE unused_219;      // +219
    BYTE send_refused;    // +220
    BYTE squelch_pending; // +221
    BYTE volume_pending;  // +222
    BYTE squelch_setting; // +223
    BYTE volume_setting;  // +224
    BYTE unused_225;      // +225
    BYTE poll_counter;    // +226
    BYTE poll_rotation;   // +227
    BYTE control_request; // +228
    BYTE switch_request;  // +229
    BYTE filter_refresh;  // +230
    BYTE volume_to_send;  // +231
    BYTE squelch_to_send; // +232
    BYTE agc_code;        // +233
};
#pragma pack(pop)

static_assert(CIV_AREA_AT + offsetof(r9500_area, switch_marks) == 212);
static_assert(offsetof(r9500_area, reply_marker) == offsetof(civ_area, reply_marker));
static_assert(offsetof(r9500_area, bank_number) == offsetof(civ_area, bank_number));
static_assert(offsetof(r9500_area, ng_accepted) == offsetof(civ_area, ng_accepted));
static_assert(offsetof(r9500_area, send_refused) == offsetof(civ_area, send_refused));
static_assert(offsetof(r9500_area, squelch_pending) == offsetof(civ_area, squelch_pending));
static_assert(offsetof(r9500_area, volume_setting) == offsetof(civ_area, volume_setting));
static_assert(CIV_AREA_AT + offsetof(r9500_area, poll_counter) == 226);
static_assert(CIV_AREA_AT + offsetof(r9500_area, filter_refresh) == 230);
static_assert(CIV_AREA_AT + offsetof(r9500_area, agc_code) == 233);
static_assert(sizeof(r9500_area) <= sizeof(device::driver_area));

inline r9500_area& r9500(device* dev) {
    return *reinterpret_cast<r9500_area*>(dev->driver_area);
}

// reply_flags of this driver (frequency, mode, squelch and signal as the CI-V ones).
inline constexpr DWORD R9500_REPLY_BANK_NAME = 0x10;

// VFO record bytes the R9500 keeps beyond the named ones.
enum : std::size_t {
    R9500_VFO_LEVELS_56 = 56,    // low 14 0D, high 14 1A
    R9500_VFO_SWITCHES_72 = 72,  // 16 48 / 16 51 levels, 16 41, marks 6 and 7
    R9500_VFO_LEVELS_74 = 74,    // low 14 1B, high 14 1C
    R9500_VFO_FUNCTIONS_76 = 76, // the function word
    R9500_VFO_LEVEL_82 = 82,     // 14 11
    R9500_VFO_LEVELS_86 = 86,    // low 14 07, high 14 08
    R9500_VFO_PREAMP_94 = 94,
    R9500_VFO_LEVEL_97 = 97,   // 14 12
    R9500_VFO_LEVEL_102 = 102, // 14 09
    R9500_VFO_LEVEL_103 = 103, // 14 06
    R9500_VFO_VALUE_104 = 104, // 1A 04
    R9500_VFO_ATTRIBUTE_105 = 105,
};

// Tone flags (+36): bit 14 a 12-bit digital code, bit 15 a 16-bit one, neither a 24-bit one.
inline constexpr WORD R9500_CODE_12_BITS = 0x4000;
inline constexpr WORD R9500_CODE_16_BITS = 0x8000;
inline constexpr BYTE R9500_KIND_CTCSS = 4;
inline constexpr BYTE R9500_KIND_DCS = 5;
inline constexpr BYTE R9500_KIND_DIGITAL = 12;

inline constexpr int R9500_MEMORY_BLOCK = 52;

WORD r9500_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD r9500_open(device* dev);
void r9500_receive(device* dev, const BYTE* frame, int length);
void r9500_step(timer_node* node, void* user_data);

// The first setting in which `request` differs from the current VFO: 1 sent, 0 nothing
// differs (pending settings none either), -1 the frame could not be queued.
int r9500_send_next_difference(device* dev, scan_engine* engine, scan_vfo_record* request);
// Makes every compared field of the current VFO differ from `request`.
void r9500_invalidate_current(device* dev, const scan_vfo_record& request);
// One pending volume, squelch, control, switch or filter-setting read: 1 sent, else 0.
int r9500_send_pending_setting(device* dev, scan_engine* engine);
void r9500_poll_next(device* dev, scan_engine* engine);
WORD r9500_check_frequency(const device* dev, scan_vfo_record* record);

// Scan hooks.
WORD r9500_channel_step(device* dev, scan_engine* engine, scan_vfo_record* channel, int scan_mode);
WORD r9500_measure(device* dev, scan_engine* engine, int scan_mode);
WORD r9500_measure_averaged(device* dev, scan_engine* engine);

// Frames.
int r9500_send_cmd(device* dev, scan_engine* engine, BYTE command, BYTE awaited);
int r9500_send_cmd_sub(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE awaited);
int r9500_send_cmd_sub_byte(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE b, BYTE awaited);
int r9500_send_cmd_sub_2bytes(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE b1, BYTE b2,
                              BYTE awaited);
int r9500_send_cmd_sub_3bytes(device* dev, scan_engine* engine, BYTE command, BYTE sub, BYTE b1, BYTE b2,
                              BYTE b3, BYTE awaited);
int r9500_write_memory(device* dev, scan_engine* engine, scan_vfo_record* record, WORD channel);
int r9500_read_memory(device* dev, scan_engine* engine, const scan_vfo_record& record);
int r9500_write_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& record);
int r9500_read_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& record);
int r9500_set_tone_code(device* dev, scan_engine* engine, const scan_vfo_record& record);

// Encodings, reachable for tests.
// The mode and filter bytes sent for a record.
void r9500_mode_bytes(const scan_vfo_record& vfo, BYTE out[2]);
// The modulation a mode code names, or -1 for a code the radio does not use; `reverse` is set
// for the reversed CW and RTTY codes.
int r9500_modulation_of_code(BYTE code, bool* reverse);
// The 1B body (from the sub-command) for the record's tone or code; its length, 0 for none.
int r9500_tone_body(const scan_vfo_record& vfo, BYTE* out);
// The memory block of `record` as channel `channel`.
void r9500_encode_memory(const scan_vfo_record& record, WORD channel, BYTE out[R9500_MEMORY_BLOCK]);
// Reads a block into `record`; false (record unchanged) when `length` does not hold it.
bool r9500_parse_memory(const BYTE* block, int length, scan_vfo_record* record);
// The set-mode item byte of a bank name (BCD 16..27) for a memory number, for writing (the
// channel / 100 rule) and reading (the same).
BYTE r9500_bank_item(WORD memory_number);
// 15 03 digits: the signed reading; -1000 when the frame is short.
int r9500_reading(const BYTE* data, int count);
// The lockup of a channel step from the current frequency, and the pause before its squelch
// question at the device's baud rate (0 none).
WORD r9500_lockup(const device* dev, DWORD from_hz, const scan_vfo_record& channel);
BYTE r9500_settle_pause(const device* dev, WORD lockup);

// The spectrum sweeps (r9500_sweeps.cpp): the delay before the next step, or -1.
long r9500_run_sweep(device* dev, BYTE& state);
// Sweep helpers shared with the step.
void r9500_event_start(device* dev, DWORD frequency);
