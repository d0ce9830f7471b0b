// The Uniden Trunk Tracker scanners and the Radio Shack PRO-2052 (radio types 17, 35, 43, 45,
// 51, 63, 64, 70, 71, 89, 91, 92 and 99): remote-controlled over a serial line by short text
// commands ended by CR, with a keypad the PC can press ("KEY00" to "KEY15H").
//
// One driver serves every model; where they differ it tests the model kind, which the open
// derives from the radio type and the scanner's model reply ("SI") may correct. The family is
// split in three files: uniden_tt.cpp (entry, open, command encoders, command state machine,
// scan hooks), uniden_tt_replies.cpp (receive callback and reply parser) and
// uniden_tt_passthrough.cpp (an engine that lets the scanner scan by itself and follows it).
//
// All state lives in the device record, at the places the trunk-tracker windows read it:
//   reply bits           link_control_1        status bits        status_flags (scanner_flags)
//   second reply word    link_control_2        ready              reply_flag
//   break request        stop_request          squelch, signal    squelch_open, signal
//   observation count    sample_counter        open count         squelch_sample_counter
//   reply line           line_buffers[0..511]  sent line          line_buffers[512..1023]
//   current ID block     current_id            per-bank ID words  status_words[0..9]
//   tag line 1, 2, bank  text_1, text_2, text_3
//   "IC" pair            live_byte_3, live_byte_4 (the two channel-tag characters)
//   current bank         live_byte_5           scanner mode code  live_byte_6
//   LCD text             other_settings_2750 + 10 (4 rows of 32 characters)
// and the rest in the driver area (UNIDEN_TT_AREA_*). Every routine runs under engine_mutex:
// the entry on the caller's thread, receive callback and steps on the port thread.
#pragma once

#include "drivers/aor_uniden/uniden_common.h"
#include "engine/scan_records.h"
#include "engine/uniden_tt_tones.h"
#include "win/types.h"

#include <cstddef>

struct timer_node;

// ---- Model kinds ---------------------------------------------------------------------------
enum : BYTE {
    UNIDEN_TT_KIND_BC895 = 0, // type 17
    UNIDEN_TT_KIND_BC245 = 1,
    UNIDEN_TT_KIND_BC780 = 2,
    UNIDEN_TT_KIND_PRO2052 = 3,
    UNIDEN_TT_KIND_BC250 = 4,
    UNIDEN_TT_KIND_BC785 = 5,
    UNIDEN_TT_KIND_BC796 = 6,
    UNIDEN_TT_KIND_BC296 = 7,
    UNIDEN_TT_KIND_BCT8 = 10,
    UNIDEN_TT_KIND_UNKNOWN = 255,
};

inline constexpr BYTE UNIDEN_TT_TYPE_BC895 = 17;
inline constexpr BYTE UNIDEN_TT_TYPE_BC780 = 45;
inline constexpr BYTE UNIDEN_TT_TYPE_BCT8 = 99;

// The model kind and channels per bank a radio type opens with; false for a type this driver
// does not serve.
bool uniden_tt_kind_of_type(BYTE radio_type, BYTE* kind, BYTE* bank_size);

// ---- Command states ------------------------------------------------------------------------
enum : BYTE {
    UNIDEN_TT_STATE_IDLE = 0,
    UNIDEN_TT_STATE_HANDSHAKE = 1, // 1-8
    UNIDEN_TT_STATE_HANDSHAKE_END = 8,
    UNIDEN_TT_STATE_MEM_READ = 20,  // 20-22
    UNIDEN_TT_STATE_MEM_WRITE = 40, // 40-51
    UNIDEN_TT_STATE_VFO_READ = 60,
    UNIDEN_TT_STATE_VFO_WRITE = 80,   // 80-82
    UNIDEN_TT_STATE_SWEEP_SETUP = 90, // 90-94
    UNIDEN_TT_STATE_SWEEP = 100,      // 100-105
    UNIDEN_TT_STATE_PASS_KEY = 120,
    UNIDEN_TT_STATE_PASS_POLL = 130,
    UNIDEN_TT_STATE_MONITOR = 140,    // 140-145
    UNIDEN_TT_STATE_RAW = 200,        // 200-202
    UNIDEN_TT_STATE_PASS_START = 210, // 210-219
};

// ---- Reply bits (link_control_1) -----------------------------------------------------------
enum : DWORD {
    UNIDEN_TT_REPLY_FREQUENCY = 1u << 0,
    UNIDEN_TT_REPLY_SQUELCH = 1u << 1,
    UNIDEN_TT_REPLY_SIGNAL = 1u << 2,
    UNIDEN_TT_REPLY_ANY = 1u << 3,
    UNIDEN_TT_REPLY_WINDOW = 1u << 4,
    UNIDEN_TT_REPLY_TONE = 1u << 5,
    UNIDEN_TT_REPLY_MODE = 1u << 6,
    UNIDEN_TT_REPLY_TALKGROUP = 1u << 7,
    UNIDEN_TT_REPLY_TAG = 1u << 8,
    UNIDEN_TT_REPLY_MODULATION = 1u << 9,
    UNIDEN_TT_REPLY_STEP = 1u << 10,
    UNIDEN_TT_REPLY_BANK_ATTRIBUTE = 1u << 11,
    UNIDEN_TT_REPLY_CHANNEL = 1u << 12,
    UNIDEN_TT_REPLY_TRUNK_SYSTEM = 1u << 13,
    UNIDEN_TT_REPLY_NEW_TRANSMISSION = 1u << 14,
    UNIDEN_TT_REPLY_AR = 1u << 15,
    UNIDEN_TT_REPLY_PC = 1u << 16,
    UNIDEN_TT_REPLY_CHANNEL_TONE = 1u << 17,
    UNIDEN_TT_REPLY_BANK = 1u << 18,
    UNIDEN_TT_REPLY_TRUNK = 1u << 19,
    UNIDEN_TT_REPLY_BANK_CHANGED = 1u << 20,
    UNIDEN_TT_REPLY_LIMIT_BAND = 1u << 21,
    UNIDEN_TT_REPLY_P25 = 1u << 22,
    UNIDEN_TT_REPLY_EA = 1u << 23,
    UNIDEN_TT_REPLY_TC = 1u << 24,
    UNIDEN_TT_REPLY_ID_LISTS = 1u << 25,
    UNIDEN_TT_REPLY_BAT = 1u << 26,
    UNIDEN_TT_REPLY_AP = 1u << 27,
    UNIDEN_TT_REPLY_LCD_ROW0 = 1u << 28, // + row, rows 0-3
};

// ---- Option bits (UNIDEN_TT_AREA_OPTION_BITS) ----------------------------------------------
enum : DWORD {
    UNIDEN_TT_OPTION_AF = 1u << 0,
    UNIDEN_TT_OPTION_BP = 1u << 1,
    UNIDEN_TT_OPTION_BT = 1u << 2,
    UNIDEN_TT_OPTION_CD = 1u << 3,
    UNIDEN_TT_OPTION_EL = 1u << 7,
    UNIDEN_TT_OPTION_LM = 1u << 8,
    UNIDEN_TT_OPTION_RM_AUTO = 1u << 11,
    UNIDEN_TT_OPTION_RG = 1u << 13,
    UNIDEN_TT_OPTION_TD = 1u << 14,
    UNIDEN_TT_OPTION_ALT = 1u << 15,
    UNIDEN_TT_OPTION_ID_ACTIVE = 1u << 18,
    UNIDEN_TT_OPTION_ERROR = 1u << 19,
    UNIDEN_TT_OPTION_AP = 1u << 20,
    UNIDEN_TT_OPTION_TRUNK_ON = 1u << 22,
};

// ---- Status bits (status_flags) ------------------------------------------------------------
enum : DWORD {
    UNIDEN_TT_STATUS_BANKS = 0xFFFFF, // banks A-T scanned
    UNIDEN_TT_STATUS_TRUNK_SEARCH = 1u << 23,
    UNIDEN_TT_STATUS_EA = 1u << 24,
    UNIDEN_TT_STATUS_PRIORITY_ACTIVE = 1u << 25,
    UNIDEN_TT_STATUS_PRIORITY_26 = 1u << 26,
    UNIDEN_TT_STATUS_PRIORITY_27 = 1u << 27,
    UNIDEN_TT_STATUS_P25 = 1u << 28,
    UNIDEN_TT_STATUS_TRUNK_ID_MODE = 1u << 29,
    UNIDEN_TT_STATUS_ID_SCAN = 1u << 30,
    UNIDEN_TT_STATUS_HOLD = 1u << 31,
};

// ---- Per-bank ID list words (status_words[bank mod 10]) ------------------------------------
enum : WORD {
    UNIDEN_TT_IDS_LISTS = 0x03FF,
    UNIDEN_TT_IDS_WANTED_UNCONFIRMED = 0x0800,
    UNIDEN_TT_IDS_WANT_SCAN = 0x1000,
    UNIDEN_TT_IDS_SHOWS_SCAN = 0x2000,
    UNIDEN_TT_IDS_FROM_SCANNER = 0x4000,
    UNIDEN_TT_IDS_PENDING = 0x8000,
};

// ---- ID flags of the VFO record's ID block -------------------------------------------------
enum : WORD {
    UNIDEN_TT_ID_INDIVIDUAL = 0x01,
    UNIDEN_TT_ID_PLAIN_NUMBER = 0x04,
    UNIDEN_TT_ID_LOCKED_OUT = 0x08,
    UNIDEN_TT_ID_E = 0x20,
    UNIDEN_TT_ID_P = 0x40,
};

// Engine notifications a reply leaves for the pass-through engine step.
enum : BYTE {
    UNIDEN_TT_NOTE_NONE = 0,
    UNIDEN_TT_NOTE_SQUELCH_OPENED = 1,
    UNIDEN_TT_NOTE_SQUELCH_CLOSED = 2,
    UNIDEN_TT_NOTE_ID_STARTED = 3,
    UNIDEN_TT_NOTE_ID_ENDED = 4,
    UNIDEN_TT_NOTE_ENTERED_MANUAL = 5,
    UNIDEN_TT_NOTE_LEFT_MANUAL = 6,
};

// ---- The driver area -----------------------------------------------------------------------
// Offsets in device::driver_area. Four of them are fixed by the windows that read the BCT8's
// highway fields (record positions 216, 251, 252, 253 and 254).
enum : std::size_t {
    UNIDEN_TT_AREA_AWAITING_REPLY = 0,
    UNIDEN_TT_AREA_MODEL_KIND = 1,
    UNIDEN_TT_AREA_BANK_SIZE = 2,
    UNIDEN_TT_AREA_MODEL_ASKED = 3,
    UNIDEN_TT_AREA_U_MODEL = 4,
    UNIDEN_TT_AREA_US_NUMBER = 5, // highway_state
    UNIDEN_TT_AREA_POLL_TURN = 6,
    UNIDEN_TT_AREA_MEMORY_PROGRAMMED = 7,
    UNIDEN_TT_AREA_LAST_POLL_TICK = 8,     // 32-bit
    UNIDEN_TT_AREA_RAW_SEND_TICK = 12,     // 32-bit
    UNIDEN_TT_AREA_OPTION_BITS = 16,       // 32-bit
    UNIDEN_TT_AREA_BAR_FLAGS = 20,         // 32-bit
    UNIDEN_TT_AREA_PENDING_BANK_ID = 24,   // 32-bit
    UNIDEN_TT_AREA_PENDING_BANK_BITS = 28, // 16-bit
    UNIDEN_TT_AREA_PENDING_BANK = 30,
    UNIDEN_TT_AREA_SAMPLE = 31,
    UNIDEN_TT_AREA_EVENT_SAMPLES = 32, // 16-bit
    UNIDEN_TT_AREA_ENGINE_HANDLE = 34, // 16-bit: the pass-through engine, 0 none
    UNIDEN_TT_AREA_INTERRUPTED = 36,
    UNIDEN_TT_AREA_NOTIFICATION = 37,
    UNIDEN_TT_AREA_LAST_MODE_CODE = 38,
    UNIDEN_TT_AREA_HOLD_FLAG = 39,
    UNIDEN_TT_AREA_HA_FLAG = 40,  // bct8_indicator_a
    UNIDEN_TT_AREA_WM_VALUE = 41, // the BCT8 byte at 252
    UNIDEN_TT_AREA_HW_VALUE = 42, // highway_mode
    UNIDEN_TT_AREA_HP_ALERT = 43, // bct8_alert
    UNIDEN_TT_AREA_POLL_STEP = 44,
    UNIDEN_TT_AREA_COMMAND_STEP = 45,
    UNIDEN_TT_AREA_TAG_READ_DONE = 46,
    UNIDEN_TT_AREA_ID_SUB_INDEX = 47,
    UNIDEN_TT_AREA_TRUNK_SUB_KIND = 48,
    UNIDEN_TT_AREA_TRUNK_P = 49,
    UNIDEN_TT_AREA_ID_SCAN_LIST = 50,   // 16-bit
    UNIDEN_TT_AREA_CB_LIST = 52,        // 16-bit
    UNIDEN_TT_AREA_CHANNEL_DIGITS = 54, // 4 characters
    UNIDEN_TT_AREA_BAT_NUMBER = 58,
    UNIDEN_TT_AREA_SV_DIGIT = 59,
    UNIDEN_TT_AREA_W_LEVEL = 60,
    UNIDEN_TT_AREA_AR = 61,
    UNIDEN_TT_AREA_DS = 62,
    UNIDEN_TT_AREA_CT = 63,
    UNIDEN_TT_AREA_MU = 64,
    UNIDEN_TT_AREA_LT = 65,
    UNIDEN_TT_AREA_LIMIT_BAND = 66,
    UNIDEN_TT_AREA_WD = 67,
    UNIDEN_TT_AREA_PRIORITY_CHANNEL = 68, // 16-bit, from "PC"
    UNIDEN_TT_AREA_SIZE = 72,
};

inline constexpr std::size_t UNIDEN_TT_LINE_SIZE = 512; // reply line and sent line, NUL included
inline constexpr std::size_t UNIDEN_TT_LCD_AT = 10;     // in other_settings_2750
inline constexpr std::size_t UNIDEN_TT_LCD_ROWS = 4;
inline constexpr std::size_t UNIDEN_TT_LCD_ROW_SIZE = 32;
inline constexpr std::size_t UNIDEN_TT_TAG_SIZE = 16;

inline constexpr DWORD UNIDEN_TT_REPLY_TIMEOUT_MS = 1500;
inline constexpr DWORD UNIDEN_TT_NETWORK_REPLY_TIMEOUT_MS = 15000;
inline constexpr DWORD UNIDEN_TT_MEMORY_CLEAR_TIMEOUT_MS = 25000;

// Field accessors (the driver area's own are in uniden_common.h).
DWORD uniden_tt_options(const device* dev);
void uniden_tt_set_options(device* dev, DWORD options);
BYTE uniden_tt_kind(const device* dev);
BYTE uniden_tt_current_bank(const device* dev);
void uniden_tt_set_current_bank(device* dev, BYTE bank);
BYTE uniden_tt_mode_code(const device* dev);
// The scanner's last "MD" shows it scanning its memories (stopped on a call or not): it needs no
// scan key, which would end the call it stopped on.
bool uniden_tt_scanner_scanning(const device* dev);
// Row `row` (0-3) of the LCD text, 32 characters without a terminator.
char* uniden_tt_lcd_row(device* dev, std::size_t row);
void uniden_tt_clear_lcd(device* dev);
char* uniden_tt_reply_line(device* dev);
char* uniden_tt_sent_line(device* dev);
// The bank of memory `number`: (number - 1) / channels per bank; memory 0 counts as bank 9.
BYTE uniden_tt_bank_of_memory(const device* dev, DWORD number);

// ---- Tables --------------------------------------------------------------------------------
// The tone table: engine/uniden_tt_tones.h.
extern const char* const uniden_tt_step_texts[8];
// The scanner mode code of an "MD" value on a model kind; `current` when the kind has no table.
BYTE uniden_tt_mode_code_of(BYTE kind, unsigned value, BYTE current);

// ---- Command texts (nothing queued; each answers the length written, NUL not counted, or 0
// when the model sends nothing or `out` is too small) ------------------------------------------
DWORD uniden_tt_round_frequency(DWORD hz);
// The tune command "RF%04u%04u[ step]\r" of the model kind.
std::size_t uniden_tt_format_tune(BYTE kind, DWORD hz, char* out, std::size_t capacity);
// "RF" + the eight digits of the rounded frequency in 100 Hz units + CR.
std::size_t uniden_tt_format_frequency_command(DWORD hz, char* out, std::size_t capacity);
// The tone command "CS" + index for the tone or code `id_value`; 0 for the kinds without one.
std::size_t uniden_tt_format_tone(BYTE kind, DWORD id_value, char* out, std::size_t capacity);
// "PM" + channel + " " + eight frequency digits + CR.
std::size_t uniden_tt_format_memory_program(DWORD channel, DWORD hz, char* out, std::size_t capacity);
// The sweep's "ST" command for a step; 0 for a step above 25 kHz that is no listed multiple.
std::size_t uniden_tt_format_step(DWORD step, char* out, std::size_t capacity);

// ---- Entry, open, receive, step ------------------------------------------------------------
WORD uniden_tt_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD uniden_tt_open(device* dev);
void uniden_tt_receive(void* user_data, device* dev);
void uniden_tt_step(timer_node* node, void* user_data);
void uniden_tt_parse_display(device* dev);
// The reply time-out: 1500 ms, 15000 ms on a network connection.
DWORD uniden_tt_reply_timeout(const device* dev);

// Sending: one byte into the transmit ring (a CR also adds the command pause and starts the
// wait for the reply); a whole text. Answer 0, or 1 when the port refused a byte.
int uniden_tt_send_char(device* dev, BYTE byte);
int uniden_tt_send_text(device* dev, const char* text);
// The tone command of the record's ID; 1 when the model has none (nothing sent), else 0.
int uniden_tt_send_tone(device* dev, const scan_vfo_record* record);

// ---- Scan hooks ----------------------------------------------------------------------------
DWORD uniden_tt_hook_channel(device* dev, scan_engine* engine, scan_vfo_record* block);
DWORD uniden_tt_hook_measure(device* dev, scan_engine* engine);
DWORD uniden_tt_hook_sample(device* dev, scan_engine* engine);
DWORD uniden_tt_hook_measure_meas(device* dev, scan_engine* engine);
DWORD uniden_tt_hook_second(device* dev);

// ---- Pass-through (uniden_tt_passthrough.cpp) ----------------------------------------------
WORD uniden_tt_engine_step(device* dev, scan_engine* engine, void* pointer);
WORD uniden_tt_engine_command(device* dev, scan_engine* engine, engine_command_block* command);
// The engine running this device in pass-through, or null.
scan_engine* uniden_tt_passthrough_engine(const device* dev);
// One step of state 130; answers the delay to the next.
DWORD uniden_tt_poll(device* dev);
DWORD uniden_tt_poll_kinds03(device* dev);
DWORD uniden_tt_poll_kinds12(device* dev);
DWORD uniden_tt_poll_kinds47(device* dev);
DWORD uniden_tt_poll_bct8(device* dev);
// One step of the oldest queued command; a delay, or 0 when the command finished.
DWORD uniden_tt_command_kinds03(scan_engine* engine, device* dev);
DWORD uniden_tt_command_kinds12(scan_engine* engine, device* dev);
DWORD uniden_tt_command_kinds47(scan_engine* engine, device* dev);
DWORD uniden_tt_command_bct8(scan_engine* engine, device* dev);
void uniden_tt_signal_average(device* dev, scan_engine* engine);
void uniden_tt_sync_id_lists(device* dev);
// The "IS" reply's list for the current bank: confirms or takes it.
void uniden_tt_take_id_list(device* dev, WORD list);
// DRV_TRUNK_WATCH: value v sets (bit 0x8000000) or clears ID column v mod 10 of bank
// (v / 10) mod 10, marking the word as set by the PC.
void uniden_tt_trunk_watch(device* dev, DWORD value);
// DRV_RAW_COMMAND while an engine runs the device: the text goes to the engine as op 40.
// SCAN_OK, SCAN_E_FULL (the text is released), SCAN_E_BAD_ARGUMENT (no text or too long).
WORD uniden_tt_queue_raw_text(device* dev, scan_engine* engine, const char* text);
