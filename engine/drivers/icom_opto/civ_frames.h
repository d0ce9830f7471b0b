// What every Icom CI-V driver shares: the CI-V names of the device record's fields, the value
// encodings (frequency, levels, signal digits, memory numbers, step codes, memory contents and
// bank names), the mode and filter bytes of each model, the small frame builders and the
// answer handling every frame handler runs first.
//
// A driver builds a frame in its device's transmit area and queues it on the CI-V bus of its
// port (core/civ_bus.h); the bus hands each frame naming the radio to the driver's handler.
// Everything here runs under engine_mutex, like the drivers.
#pragma once

#include "core/civ_bus.h"
#include "core/driver_step.h"
#include "core/timer_queue.h"
#include "engine/device_fields.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

// ---- Fields of the device record -----------------------------------------------------------
// The 32-bit header fields keep their record names (link_control_1, link_control_2); the CI-V
// drivers read them as these.
inline DWORD civ_reply_flags(const device* dev) {
    return dev->link_control_1;
}
inline void civ_set_reply_bits(device* dev, DWORD bits) {
    dev->link_control_1 |= bits;
}
inline void civ_clear_reply_bits(device* dev, DWORD bits) {
    dev->link_control_1 &= ~bits;
}
inline bool civ_has_reply(const device* dev, DWORD bits) {
    return (dev->link_control_1 & bits) == bits;
}
inline DWORD civ_id_flags(const device* dev) {
    return dev->link_control_2;
}

// reply_flags bits.
enum : DWORD {
    CIV_REPLY_FREQUENCY = 0x01,
    CIV_REPLY_MODE = 0x02,
    CIV_REPLY_SQUELCH = 0x04,
    CIV_REPLY_SIGNAL = 0x08,
    CIV_REPLY_BANK_NAME = 0x10,
    CIV_REPLY_MEMORY = 0x20,
    CIV_REPLY_FILTER = 0x40,
    CIV_REPLY_PREAMP = 0x80,
    CIV_REPLY_AGC = 0x100,
    CIV_REPLY_NOISE_BLANKER = 0x200,
    CIV_REPLY_SWITCH_40 = 0x400,
    CIV_REPLY_SWITCH_41 = 0x800,
    CIV_REPLY_ATTENUATOR = 0x1000,
    CIV_REPLY_ANTENNA = 0x2000,
};

// id_flags bits.
enum : DWORD {
    CIV_ID_MATCHED = 0x08,
    CIV_ID_OTHER_MODEL = 0x10,
};

// The driver area of a CI-V device, from byte +211 of the record. Every CI-V family lays its
// bytes out here; the offsets are part of the record's format.
#pragma pack(push, 1)
struct civ_area {
    BYTE step_progress;       // +211: 0 none, 1 a setting was sent, 2 the tune frame was sent
    BYTE signal_poll_pending; // +212: R7100 family: 0xFF a signal request is out, 0 a squelch one
    BYTE tune_marker;         // +213: cleared by each channel tune
    BYTE hit_level;           // +214: 0 closed, 1 open without a reading, else the signal
    BYTE reply_marker;        // +215: 0xFA refused, 0xFF blank frequency, 0 memory content
    BYTE bank_number;         // +216
    BYTE poll_phase;          // +217
    BYTE ng_accepted;         // +218: a refusal answers the command in flight
    BYTE clone_mode;          // +219: 0xFF while the clone addresses are in use
    BYTE send_refused;        // +220: the bus refused a frame since the step began
    BYTE squelch_pending;     // +221
    BYTE volume_pending;      // +222
    BYTE squelch_setting;     // +223
    BYTE volume_setting;      // +224
    BYTE switch_30_on;        // +225: R8500 switch 16 30/31
    char bank_name[5];        // +226: the last bank name answered
};
#pragma pack(pop)

inline constexpr std::size_t CIV_AREA_AT = 211;
static_assert(offsetof(device, driver_area) == CIV_AREA_AT);
static_assert(CIV_AREA_AT + offsetof(civ_area, step_progress) == 211);
static_assert(CIV_AREA_AT + offsetof(civ_area, signal_poll_pending) == 212);
static_assert(CIV_AREA_AT + offsetof(civ_area, hit_level) == 214);
static_assert(CIV_AREA_AT + offsetof(civ_area, reply_marker) == 215);
static_assert(CIV_AREA_AT + offsetof(civ_area, bank_number) == 216);
static_assert(CIV_AREA_AT + offsetof(civ_area, poll_phase) == 217);
static_assert(CIV_AREA_AT + offsetof(civ_area, ng_accepted) == 218);
static_assert(CIV_AREA_AT + offsetof(civ_area, clone_mode) == 219);
static_assert(CIV_AREA_AT + offsetof(civ_area, squelch_pending) == 221);
static_assert(CIV_AREA_AT + offsetof(civ_area, volume_setting) == 224);
static_assert(CIV_AREA_AT + offsetof(civ_area, switch_30_on) == 225);
// The R10's band-restriction byte lies past the area, so the open's clearing keeps it.
static_assert(CIV_AREA_AT + sizeof(civ_area) <= ICOM_R10_FIELD_BAND_RESTRICTION);
static_assert(sizeof(civ_area) <= sizeof(device::driver_area));

inline civ_area& civ(device* dev) {
    return *reinterpret_cast<civ_area*>(dev->driver_area);
}
inline const civ_area& civ(const device* dev) {
    return *reinterpret_cast<const civ_area*>(dev->driver_area);
}

// Fields of a VFO record the CI-V drivers read beyond its named ones.
enum : std::size_t {
    CIV_VFO_LEVEL_72 = 72, // 16-bit: R8500 level 14 05 (signed), R75 switch 16 41
    CIV_VFO_LEVEL_86 = 86, // R8500 level 14 04 (signed)
    CIV_VFO_SWITCH_93 = 93,
    CIV_VFO_SWITCH_97 = 97,
    CIV_VFO_SWITCH_98 = 98,
    CIV_VFO_PREAMP_99 = 99,
};
BYTE& civ_vfo_byte(scan_vfo_record* vfo, std::size_t at);
BYTE civ_vfo_byte(const scan_vfo_record& vfo, std::size_t at);
WORD civ_vfo_word(const scan_vfo_record& vfo, std::size_t at);
void civ_set_vfo_word(scan_vfo_record* vfo, std::size_t at, WORD value);

// ---- The models' mode and filter bytes -----------------------------------------------------
// Which table of mode bytes a radio uses (one per command-set variant).
enum civ_mode_set : BYTE {
    CIV_MODES_R7000,
    CIV_MODES_R7100,
    CIV_MODES_R9000,
    CIV_MODES_IC706,
    CIV_MODES_R8500,
    CIV_MODES_R10,
    CIV_MODES_R75,
};

// The mode (and filter) bytes sent for `vfo`'s modulation and filter index; the count (1..2).
// `option2` is the R7000's FM switch setting.
int civ_mode_bytes(civ_mode_set set, BYTE option2, const scan_vfo_record& vfo, BYTE out[2]);
// Decodes a mode answer's data (mode byte, then a filter byte when `length` > 1) into `vfo`.
// False when the mode byte names no mode (the mode stays as it was). A blank (0xFF) clears
// the current VFO as a blank frequency does, and counts.
bool civ_decode_mode(device* dev, civ_mode_set set, const BYTE* data, int length, scan_vfo_record* vfo);

// ---- Encodings -----------------------------------------------------------------------------
// Ten BCD digits in five bytes, least significant pair first.
void civ_encode_frequency(DWORD hz, BYTE out[5]);
// -1: fewer than five bytes; -2: a blank (0xFF) among them; else 0 and *hz.
int civ_decode_frequency(const BYTE* data, int length, DWORD* hz);
// A level 0..255 as the hundreds byte and the tens-units BCD byte; a signed level is limited
// to -127..127 and sent as value + 128.
void civ_encode_level(unsigned level, BYTE out[2]);
void civ_encode_signed_level(int level, BYTE out[2]);
// The signal digits of a 15 02 answer: BCD pairs while below 0xFA, kept in 8 bits.
BYTE civ_decode_signal(const BYTE* data, int length);
BYTE civ_bcd(unsigned value);     // 0..99
unsigned civ_from_bcd(BYTE byte); // the two digits' value
// Bank (BCD), channel hundreds and channel tens-units (BCD) of a memory number.
void civ_encode_memory_number(unsigned number, BYTE out[3]);
// The step code bytes of a tuning step (always code 13 and the step, 0 sent as 25 kHz).
void civ_encode_step(DWORD step_hz, BYTE out[3]);
// The step of a step code with its two programmable bytes; 0 for an unknown code.
DWORD civ_decode_step(BYTE code, BYTE low, BYTE high);
// Writes the memory content record of `vfo` (after 1A 00) with `mode` (two bytes: mode,
// filter); answers its length.
int civ_encode_memory_content(const scan_vfo_record& vfo, const BYTE mode[2], BYTE* out);
// Takes a 1A 01 answer's data (from the bank byte on): false when it is shorter than its
// layout promises (nothing is changed then).
bool civ_decode_memory_content(device* dev, const BYTE* data, int length);

// ---- Frames --------------------------------------------------------------------------------
// Queues the transmit area on the bus awaiting `awaited` (0 none): 0, or -1 when the radio has
// no bus slot, the bus is suspended or its queue is full.
int icom_civ_send(device* dev, scan_engine* engine, BYTE awaited);
// Writes FE FE Address E0 `body` FD at the start of the transmit area; answers the length.
int civ_build(device* dev, const BYTE* body, int count);
// civ_build, then icom_civ_send; `refusal_answers`: a refusal (FA) is the command's answer
// (ng_accepted).
int civ_send_body(device* dev, scan_engine* engine, const BYTE* body, int count, BYTE awaited,
                  bool refusal_answers = false);

int civ_set_frequency(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
int civ_read_frequency(device* dev, scan_engine* engine);
int civ_read_mode(device* dev, scan_engine* engine);
int civ_select_memory(device* dev, scan_engine* engine, WORD number);
int civ_write_memory(device* dev, scan_engine* engine);
int civ_clear_memory(device* dev, scan_engine* engine);
int civ_set_power(device* dev, scan_engine* engine, bool on);
int civ_read_id(device* dev, scan_engine* engine);
int civ_read_memory(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
int civ_set_af_level(device* dev, scan_engine* engine, unsigned level);
int civ_set_rf_gain(device* dev, scan_engine* engine, unsigned level);
int civ_set_squelch_level(device* dev, scan_engine* engine, unsigned level);
// 14 sub + a signed level.
int civ_set_signed_level(device* dev, scan_engine* engine, BYTE sub, int level);
int civ_set_mode(device* dev, scan_engine* engine, civ_mode_set set, const scan_vfo_record& vfo);
int civ_write_memory_content(device* dev, scan_engine* engine, civ_mode_set set, const scan_vfo_record& vfo);
int civ_write_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
int civ_read_bank_name(device* dev, scan_engine* engine, const scan_vfo_record& vfo);
// A bare request: `command` (and `sub` when not negative) and FD, awaiting `command`.
int civ_request(device* dev, scan_engine* engine, BYTE command, int sub);
// Sets `command` `sub` to `value` (sub and value when not negative), awaiting FB.
int civ_set_switch(device* dev, scan_engine* engine, BYTE command, int sub, int value);

// ---- Answers -------------------------------------------------------------------------------
// How one family reads the answers the common routine decodes.
struct civ_answer_rules {
    civ_mode_set modes;
    // The R7100 family's 15 answers carry no usable sub-command: signal_poll_pending says
    // which one came.
    bool squelch_by_poll_flag;
    // The identification byte that names the configured model; -1: any byte but not_id.
    int expected_id;
    int not_id;
    // The driver's step, brought forward when an awaited answer arrives.
    timer_callback step;
};

// The answer handling every CI-V frame handler runs: ignores frames not to the PC, stamps
// last_frame_time, ends the wait for the awaited answer, takes refusals, then decodes the
// frequency, mode, squelch, signal, identification, memory content and bank name answers.
// Every decoder checks the frame's length first; a short frame is ignored. Answers true when
// the frame is addressed to the PC and its command was none of those (the driver's own).
bool civ_answer(device* dev, const BYTE* frame, int length, const civ_answer_rules& rules);
// Clears the current VFO for a blank channel (its memory number kept, FM, reply_marker 0xFF).
void civ_blank_channel(device* dev);

// ---- Command sequences ---------------------------------------------------------------------
// The small moves of a CI-V driver's numbered states; each answers the delay before the next
// step (or -1 when none follows).
// The command the state sent is still unanswered.
inline bool civ_unanswered(const device* dev) {
    return dev->awaited_reply != 0;
}
// Goes back to `state` to send its command again.
inline long civ_back_to(device* dev, BYTE state, DWORD delay) {
    dev->awaited_reply = 0;
    dev->driver_state = state;
    return long(delay);
}
// A command's answer did not come: back to `state` to send it again, until DEVICE_ASK_TRIES asks
// of it in a row went unanswered and the command is given up (-1).
inline long civ_ask_again(device* dev, BYTE state, DWORD delay) {
    dev->awaited_reply = 0;
    return device_ask_again(dev, state, DEVICE_ASK_TRIES, long(delay));
}
inline long civ_next(device* dev, BYTE state, DWORD delay) {
    dev->driver_state = state;
    return long(delay);
}

// Engine tick of the byte time at the device's baud rate (8 ms at 9600 baud).
DWORD civ_byte_time(const device* dev);
