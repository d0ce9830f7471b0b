// The Uniden scanners that speak the comma-separated GSS remote protocol: BC246T, BCD396T,
// BCD996T, BCT15, BR330, BCD996XT, BCD396XT and BCT15X.
//
// Three files make the family: uniden_gss.cpp (entry, open, receive, sending, the command state
// machine, the sweep, the pass-through poll cycle and the scan hooks), uniden_gss_replies.cpp
// (one reply line into the device's state) and uniden_gss_programmer.cpp (engine commands
// queued in pass-through turned into scanner commands).
//
// State lives in the device record: the driver flag word in link control 1, the status flags in
// `status_flags`, the receive line and the command echo in the two halves of the line buffers,
// the working fields in the driver area behind the position block that NMEA sentences fill.
// What does not fit a fixed record (the scanner's system list, the "STS" display lines, the
// quick-search tables) is kept per device beside it, freed at DRV_CLOSE; the raw texts queued
// for the programmer are kept in uniden_common. Every routine runs under engine_mutex.
#pragma once

#include "drivers/aor_uniden/uniden_common.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

struct timer_node;

// The entry: entry(op, device, engine or null, pointer) -> status.
WORD uniden_gss_driver_proc(int op, device* dev, void* engine, void* pointer);

WORD uniden_gss_open(device* dev);
void uniden_gss_receive(void* user_data, device* dev);
void uniden_gss_step(timer_node* node, void* user_data);
void uniden_gss_send(device* dev, const char* text);
int uniden_gss_putc(device* dev, char character);

// The no-op of drivers and engine steps that need one: answers 0.
WORD driver_op_none(...);

// ---- Pass-through ----------------------------------------------------------------------------
WORD uniden_gss_engine_step(device* dev, scan_engine* engine, void* pointer);
WORD uniden_gss_engine_command(device* dev, scan_engine* engine, const engine_command_block* block);
// The poll slot of state 130: the delay to the next step.
DWORD uniden_gss_poll(device* dev);
// The device's pass-through engine when it is still one of the table's engines with this device
// as its main device; else null.
scan_engine* uniden_gss_engine(device* dev);

// ---- Scan hooks ------------------------------------------------------------------------------
WORD uniden_gss_signal_hook(device* dev, scan_engine* engine);
WORD uniden_gss_signal_count_hook(device* dev, scan_engine* engine);
WORD uniden_gss_trunk_signal_hook(device* dev, scan_engine* engine);

// ---- Replies (uniden_gss_replies.cpp) --------------------------------------------------------
void uniden_gss_parse_reply(device* dev);
DWORD uniden_gss_read_uint(const char** cursor);
void uniden_gss_read_text16(const char** cursor, char* field);
int uniden_gss_parse_id(device* dev, const char** cursor);
void uniden_gss_parse_mode(device* dev, const char** cursor);
void uniden_gss_parse_tone(device* dev, const char** cursor);
int uniden_gss_read_display_line(device* dev, const char** cursor, int line);
void uniden_gss_sts_full(device* dev, const char* fields);
void uniden_gss_sts_compact(device* dev, const char* fields);
void uniden_gss_sts_two_line(device* dev, const char* fields);
// The signal byte 0 (-127 dBm) .. 254 (0 dBm) of a "PWR", "CSC" or "QSC" reading.
BYTE uniden_gss_signal_of_reading(DWORD reading);
// The model code an "MDL" reply names (255: none of the family).
BYTE uniden_gss_model_of_name(const char* name);

// ---- Programmer (uniden_gss_programmer.cpp) --------------------------------------------------
DWORD uniden_gss_passthrough(scan_engine* engine, device* dev);
int uniden_gss_keep_programming(scan_engine* engine, device* dev);
// The scanner command an object command (ops 1, 14, 35, 39, 44, 45, 46) sends on a model, or
// 0 when none applies. Answers the length written (NUL not counted).
std::size_t uniden_gss_format_object_command(BYTE radio_type, const engine_command_block& block, char* out,
                                             std::size_t capacity);
// The key text of (radio type, sub-op), or null.
const char* uniden_gss_key_sequence(BYTE radio_type, BYTE sub_op);

// ---- Records and tables ----------------------------------------------------------------------

#pragma pack(push, 1)
// One scanner system as the "SIN" and "TRN" replies describe it.
struct gss_system_entry {
    std::uint32_t first_value;
    std::uint32_t own_index;
    std::uint32_t next_index;
    std::uint32_t second_value;
    std::uint8_t spare[4];
    std::uint8_t flags;     // GSS_SYSTEM_*
    std::uint8_t quick_key; // 255: none
    char name[17];
    std::uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(gss_system_entry) == 40);

enum : BYTE {
    GSS_SYSTEM_LOCKED = 0x01,    // "SIN" field 4
    GSS_SYSTEM_FIELD17_2 = 0x02, // "SIN" field 17 = 2
    GSS_SYSTEM_HOLD = 0x04,      // "TRN" field 3 or the "SIN" lock field
    GSS_SYSTEM_TRN_4 = 0x08,
    GSS_SYSTEM_TRN_0 = 0x10,
    GSS_SYSTEM_FIELD17_1 = 0x20, // "SIN" field 17 = 1
    GSS_SYSTEM_TRN_1 = 0x40,
    GSS_SYSTEM_TRN_2 = 0x80,
};

// The block DRV_EXT_DATA reads and fills (the buffer pointer at native width).
#pragma pack(push, 1)
struct gss_ext_data_block {
    std::uint32_t count;
    std::uint32_t length;
    std::uint32_t count_echo;
    std::uint16_t csg_word;
    void* buffer;
};
#pragma pack(pop)

// Radio types and model codes.
struct gss_model {
    BYTE type;
    BYTE code;
    const char* name;
};
inline constexpr gss_model GSS_MODELS[] = {
    {94, 8, "BC246T"},  {101, 11, "BCD396T"},  {104, 12, "BCD996T"},  {106, 13, "BCT15"},
    {107, 14, "BR330"}, {128, 15, "BCD996XT"}, {129, 16, "BCD396XT"}, {138, 17, "BCT15X"},
};
inline constexpr BYTE GSS_MODEL_UNKNOWN = 255;
// The model code a radio type expects, or 0 for a type outside the family.
BYTE uniden_gss_expected_model(BYTE radio_type);

// Firmware from which the scanner answers "PWR" and the sweep works.
inline constexpr DWORD GSS_FIRMWARE_SWEEP = (1u << 16) | (3u << 8) | 12u;

// Driver states.
enum : BYTE {
    GSS_STATE_IDLE = 0,
    GSS_STATE_IDENTIFY = 1, // 1..11
    GSS_STATE_IDENTIFY_DONE = 11,
    GSS_STATE_LIST_READ = 40, // 40..49
    GSS_STATE_LIST_ALLOCATE = 45,
    GSS_STATE_LIST_NEXT = 46,
    GSS_STATE_LIST_SIN = 47,
    GSS_STATE_LIST_EPG = 48,
    GSS_STATE_LIST_DONE = 49,
    GSS_STATE_VFO_WRITE = 80, // 80..83
    GSS_STATE_SWEEP_POINT = 100,
    GSS_STATE_SWEEP_READ = 101,
    GSS_STATE_SWEEP_AGAIN = 102,
    GSS_STATE_SWEEP = 110,
    GSS_STATE_SWEEP_START = 111,
    GSS_STATE_RESUME_SCAN = 120,
    GSS_STATE_POLL = 130,
    GSS_STATE_MONITOR = 140, // 140..143
    GSS_STATE_RAW = 200,     // 200..202
};

// Driver flag word (link control 1).
enum : DWORD {
    GSS_FLAG_FREQUENCY = 0x1,  // the last "GLG" carried a frequency
    GSS_FLAG_RECEPTION = 0x2,  // a "GLG", "CSC" or "QSC" was parsed
    GSS_FLAG_NEW_SIGNAL = 0x4, // a new signal reading is in
    GSS_FLAG_RAW = 0x8,        // cleared by a raw command
    GSS_FLAG_TRUNK_ID = 0x10,  // the last "GLG" carried a talk-group ID
    GSS_FLAG_OK = 0x80000000u, // an "OK" since the last command was sent
};

// Bits of the device's status flags.
enum : DWORD {
    GSS_STATUS_SYSTEM_TYPE = 0xF,
    GSS_STATUS_WIDE_DISPLAY = 0x20000,
    GSS_STATUS_GID_FLAG = 0x40000,
    GSS_STATUS_STS_NUMBER = 0x80000,
    GSS_STATUS_LIST_READ = 0x100000,
    GSS_STATUS_MUTE = 0x200000,
    GSS_STATUS_HAS_GPS = 0x400000,
    GSS_STATUS_GLYPH_155 = 0x800000,
    GSS_STATUS_STS_NUMBER_1 = 0x1000000,
    GSS_STATUS_STS_NUMBER_2 = 0x2000000,
    GSS_STATUS_GLYPH_135 = 0x4000000,
    GSS_STATUS_GLYPH_181 = 0x8000000,
    GSS_STATUS_GLYPH_161 = 0x10000000,
    GSS_STATUS_GLYPH_140 = 0x20000000,
    GSS_STATUS_GLYPH_145 = 0x40000000,
    GSS_STATUS_GLYPH_141 = 0x80000000u,
};

// System types of the "GID" reply (the low nibble of the status flags).
enum : BYTE {
    GSS_SYSTEM_TYPE_NONE = 0,
    GSS_SYSTEM_TYPE_EDN = 9,
    GSS_SYSTEM_TYPE_EDW = 10,
    GSS_SYSTEM_TYPE_LTR = 11,
};

// Working fields in the driver area, behind the 36-byte position block.
enum : std::size_t {
    GSS_AREA_REPLY_PENDING = 36,
    GSS_AREA_ERROR = 37,
    GSS_AREA_PROGRAMMING = 38,         // "PRG" answered OK
    GSS_AREA_PROGRAMMING_ENTERED = 39, // the programmer sent "PRG"
    GSS_AREA_VOLUME = 40,
    GSS_AREA_SQUELCH = 41,
    GSS_AREA_VOLUME_PENDING = 42,
    GSS_AREA_SQUELCH_PENDING = 43,
    GSS_AREA_MODEL = 44,
    GSS_AREA_EXPECTED_MODEL = 45,
    GSS_AREA_WINDOW = 46,
    GSS_AREA_STS_FLAGS = 47,
    GSS_AREA_FIRMWARE = 48,       // 32-bit
    GSS_AREA_LAST_FREQUENCY = 52, // 32-bit
    GSS_AREA_EXTRA_VALUES = 56,   // three 16-bit values
    GSS_AREA_GID_PREFIX = 62,
    GSS_AREA_GID_TEXT = 63, // 8 characters and NUL
    GSS_AREA_ESN = 72,      // 16 characters and NUL
    GSS_AREA_ENGINE = 89,   // the pass-through engine's handle, 0 none
    GSS_AREA_ENGINE_NOTICE = 90,
    GSS_AREA_POLL_SLOT = 91,
    GSS_AREA_RECEPTION = 92,
    GSS_AREA_INTERRUPTED = 93,
    GSS_AREA_COMMAND_STEP = 94,
    GSS_AREA_KEPT_SIGNAL = 95,
    GSS_AREA_LAST_POLL_TICK = 96, // 32-bit
    GSS_AREA_LAST_GPS_TICK = 100, // 32-bit
    GSS_AREA_SYSTEM_COUNT = 104,  // 32-bit
    GSS_AREA_HEAD_INDEX = 108,    // 32-bit
    GSS_AREA_READ_INDEX = 112,    // 32-bit
    GSS_AREA_NEXT_INDEX = 116,    // 32-bit
    GSS_AREA_CSG_WORD = 120,      // 16-bit
    GSS_AREA_KEY_TEXT = 122,      // 16-bit offset into the key text, 0xFFFF none
    GSS_AREA_KEY_REPEAT = 124,    // 16-bit offset of the repeated line
    GSS_AREA_KEY_ROW = 126,       // index of the key-sequence row
    GSS_AREA_PROBE_ROTATION = 127,
    GSS_AREA_RAW_TICK = 128,       // 32-bit
    GSS_AREA_TEXT_OFFSET = 132,    // 16-bit: how far op 40 has sent its text
    GSS_AREA_OVERLONG = 134,       // a line ran past the buffer: drop it up to its CR
    GSS_AREA_ANSWERS = 135,        // replies a VFO write got
    GSS_AREA_UNKNOWN_MODELS = 136, // "MDL" answers naming no model of the family
    GSS_AREA_SIZE = 137,
};
static_assert(GSS_AREA_SIZE <= sizeof(device{}.driver_area));

// Reception states of the pass-through.
enum : BYTE {
    GSS_RECEPTION_NONE = 0,
    GSS_RECEPTION_CARRIER = 1,
    GSS_RECEPTION_NO_CARRIER = 2,
    GSS_RECEPTION_TRUNK_CALL = 3,
    GSS_RECEPTION_TRUNK_IDLE = 4,
};

// The receive line and the command echo: the two halves of the line buffers.
inline constexpr std::size_t GSS_LINE_SIZE = 512;
char* uniden_gss_receive_line(device* dev);
char* uniden_gss_echo(device* dev);

// ---- State kept beside the record --------------------------------------------------------------
inline constexpr int GSS_DISPLAY_LINES = 8;
inline constexpr int GSS_QSL_WORDS = 10;
// Systems a scanner can hold; a larger count in an "SCT" reply is not believed.
inline constexpr DWORD GSS_MAX_SYSTEMS = 1000;

struct gss_side_state;
// The device's side state, created on first use; null only when every place is taken.
gss_side_state* uniden_gss_side(const device* dev);
// Frees it and the raw texts the device still holds (DRV_CLOSE; tests of a bare record).
void uniden_gss_release(const device* dev);
// The system list read so far (null while none), and its size in entries.
gss_system_entry* uniden_gss_systems(const device* dev, DWORD* count);
// Drops the list; allocates `count` zeroed entries (false when refused).
void uniden_gss_free_systems(const device* dev);
bool uniden_gss_allocate_systems(const device* dev, DWORD count);
// Display line `line` (0..7) of the last "STS": 16 characters of text and 16 of attributes.
const char* uniden_gss_display_line(const device* dev, int line);
char* uniden_gss_display_line_buffer(const device* dev, int line);
// The two quick-search tables (0: "1" marks, 1: "1" or "2" marks), 10 words each.
WORD* uniden_gss_qsl_table(const device* dev, int table);
// Copies the two QSL tables into the record's status words (enabled keys, then present ones),
// where the clients' DMA views read the quick key states.
void uniden_gss_publish_qsl(device* dev);
// What the programmer carries of a raw text: each line goes into the transmit ring whole, and
// it keeps its place in the text in 16 bits.
inline constexpr std::size_t GSS_MAX_RAW_LINE = 128;
inline constexpr std::size_t GSS_MAX_RAW_TEXT = 4096;

// Shared by the three files: arms the step `delay_ms` ahead; sends a pending "VOL" or else a
// pending "SQL" (clearing its flag and mirroring the level in the current VFO), true when one
// was sent.
void uniden_gss_arm(device* dev, DWORD delay_ms);
bool uniden_gss_send_pending_level(device* dev);
// The signal value handed to the engine (0 squelch closed, else the signal byte, at least 1),
// folded into the engine's statistics when there is an engine.
void uniden_gss_take_signal(device* dev, scan_engine* engine);
