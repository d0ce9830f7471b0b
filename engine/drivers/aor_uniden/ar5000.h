// The AR5000 wide-band receiver (radio type 30) on a serial port, and the skeleton that the
// AR5001D/AR2300 family (ar5001d.h) is built on: byte output with a line feed and a pause after
// every carriage return, the line receiver, the token walk, apply-one-difference tuning, the
// status poll cycle, the scan hooks, the round-trip measurement, the sweep, the monitor, the
// memory write, the raw command and the release sequence.
//
// All state lives in the device record: the working fields in the driver area (ar5000_private),
// the reply line and the command echo in the line buffers, the raw command text in the second
// run-time settings area and the AR5001D's band-scope bytes in the first. Every routine runs
// under engine_mutex: the entry on the caller's thread, receive and step on the port thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdarg>
#include <cstddef>

struct timer_node;
typedef void (*timer_callback)(timer_node* node, void* user_data);

inline constexpr BYTE AR5000_TYPE = 30;

// ---- Entry and routines -------------------------------------------------------------------

WORD ar5000_driver_proc(int op, device* dev, void* engine, void* pointer);
// Fills zero settings with the model defaults, clears the working fields, installs the receive
// callback and starts the open sequence 10 ms ahead. SCAN_E_NO_PORT without a port slot.
WORD ar5000_open(device* dev);
void ar5000_receive(void* user_data, device* dev);
void ar5000_step(timer_node* node, void* user_data);
// Parses the completed receive line.
void ar5000_parse_line(device* dev);
// 0 when 5000 Hz <= frequency < 2600 MHz; otherwise stores 400 MHz in the record and answers 1.
// The PCR-1000 family answers its range check with it too.
WORD ar5000_check_frequency(device* dev, scan_engine* engine, scan_vfo_record* record);
// Sends one command for the first field where `record` differs from the current VFO and
// answers nonzero; when nothing differs copies the record into the current VFO and answers 0.
WORD ar5000_apply_vfo(device* dev, scan_engine* engine, scan_vfo_record* record);
// One step of applying a record: when the byte at `at` of `record` differs from the current
// VFO's, sends the printf-formatted command, takes the byte into the current VFO and answers
// true.
bool ar5000_apply_byte(device* dev, const scan_vfo_record& record, std::size_t at, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Sends the next query of the status poll cycle; 1 when the cycle wrapped, else 0.
int ar5000_poll_next(device* dev);

// ---- Output --------------------------------------------------------------------------------

// Queues one byte; a carriage return is followed by a line feed and a pause of CmdDelay ms and
// marks a reply as awaited. 0 queued, 1 refused (ring full or no port).
int ar5000_putc(device* dev, BYTE byte);
// Sends a text byte by byte, stopping at the first refused byte; 0 when all went.
int ar5000_puts(device* dev, const char* text);
// Sends printf-formatted text (at most 127 characters; longer text is refused whole).
int ar5000_printf(device* dev, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for an argument list the caller started (it stays the caller's to end).
int ar5000_vprintf(device* dev, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

// ---- Driver states -------------------------------------------------------------------------

enum : BYTE {
    AR5000_STATE_IDLE = 0,
    AR5000_STATE_OPEN = 1,
    AR5000_STATE_OPEN_POLL = 18,
    AR5000_STATE_ROUND_TRIP = 19,
    AR5000_STATE_OPEN_DONE = 20,
    AR5000_STATE_MEM_READ = 30,
    AR5000_STATE_MEM_READ_POLL = 31,
    AR5000_STATE_MEM_READ_DONE = 32,
    AR5000_STATE_MEM_WRITE = 40,
    AR5000_STATE_MEM_WRITE_SELECT = 41,
    AR5000_STATE_MEM_WRITE_STORE = 42,
    AR5000_STATE_MEM_WRITE_RECALL = 43,
    AR5000_STATE_MEM_WRITE_READ = 44,
    AR5000_STATE_MEM_WRITE_CHECK = 45,
    AR5000_STATE_VFO_READ = 60,
    AR5000_STATE_VFO_READ_SEND = 61,
    AR5000_STATE_VFO_READ_CHECK = 62,
    AR5000_STATE_VFO_WRITE = 80,
    AR5000_STATE_VFO_WRITE_APPLY = 81,
    AR5000_STATE_SWEEP_NEXT = 100,
    AR5000_STATE_SWEEP_TUNE = 101,
    AR5000_STATE_SWEEP_TUNED = 102,
    AR5000_STATE_SWEEP_POLL = 103,
    AR5000_STATE_SWEEP_READ = 104,
    AR5000_STATE_SWEEP_APPLY = 105,
    AR5000_STATE_SWEEP_AGC = 106,
    AR5000_STATE_SWEEP_STEP = 107,
    AR5000_STATE_MONITOR = 150,
    AR5000_STATE_MONITOR_APPLY = 151,
    AR5000_STATE_MONITOR_LEVEL = 152,
    AR5000_STATE_MONITOR_STATUS = 154,
    AR5000_STATE_RELEASE = 190,
    AR5000_STATE_RELEASE_SEND = 191,
    AR5000_STATE_RELEASE_DONE = 192,
    AR5000_STATE_RAW_SEND = 200,
    AR5000_STATE_RAW_CHECK = 201,
    AR5000_STATE_RAW_WAIT = 202,
    AR5000_STATE_RAW_RETRY = 203,
};

// Link control 1: what the replies since the last clear carried.
enum : DWORD {
    AR5000_REPLY_FREQUENCY = 0x001,
    AR5000_REPLY_MODE = 0x002,
    AR5000_REPLY_STEP = 0x004,
    AR5000_REPLY_ANTENNA = 0x008,
    AR5000_REPLY_ATTENUATOR = 0x010,
    AR5000_REPLY_TEXT = 0x020,
    AR5000_REPLY_LEVEL = 0x040,
    AR5000_REPLY_MEMORY = 0x080,
    AR5000_REPLY_MP = 0x100,
    AR5000_REPLY_LINE = 0x200,
    AR5000_REPLY_GA = 0x400,
    AR5000_REPLY_AGC = 0x800,
};

// Status flags word: what the radio answered during the open.
enum : DWORD {
    AR5000_STATUS_SC = 0x80000000u,
    AR5000_STATUS_CN = 0x40000000u,
    AR5000_STATUS_BN = 0x20000000u,
};

// Flags of a requested scan_vfo_record.
enum : WORD {
    AR5000_KEEP_SQUELCH = 0x100,
    AR5000_KEEP_VOLUME = 0x200,
    AR5000_ADOPT_SQUELCH = 0x400,
    AR5000_ADOPT_VOLUME = 0x800,
    AR5000_ADOPT_DA = 0x1000,
    AR5000_KEEP_DA = 0x2000,
};

// ---- Working fields -----------------------------------------------------------------------

#pragma pack(push, 1)
// The driver area of a device on this family (zeroed at open). The AR5001D's additions follow
// the AR5000's own fields.
struct ar5000_private {
    DWORD last_poll_tick; // tick of the last command a scan hook sent
    DWORD command_tick;   // tick of the last carriage return sent
    DWORD lm_send_tick;   // tick of the last level query of the round-trip measurement
    DWORD round_trip_sum;
    BYTE round_trip_replies;
    BYTE round_trip_started;
    BYTE vfo_letter;
    BYTE last_signal;
    BYTE ga_flag;
    BYTE awaiting_reply;
    BYTE empty_memory;
    BYTE squelch_pending;
    BYTE volume_pending;
    BYTE da_pending;
    BYTE squelch_setting;
    BYTE volume_setting;
    BYTE da_setting;
    BYTE poll_position;
    BYTE poll_sub_position;
    WORD raw_position; // next character of the raw command
    char level_query[8];
    // AR5001D/AR2300
    DWORD band_scope_tick;
    BYTE band_scope_flag;
    BYTE band_scope_index;
    BYTE band_scope_count;
    WORD server_reply_code;
    BYTE stream_prefix;
    BYTE tone_index;
    BYTE code_value;
    // 255 once the server's "230" arrived: its "231" may follow in the same read and replace
    // the reply code before the login state looks at it.
    BYTE login_accepted;
};
#pragma pack(pop)
static_assert(sizeof(ar5000_private) <= sizeof(device::driver_area));

ar5000_private& ar5000_state(device* dev);

// Where the raw command text waits while it is sent, and the band-scope bytes of an AR5001D.
inline constexpr std::size_t AR5000_RAW_COMMAND_SIZE = 512;
static_assert(AR5000_RAW_COMMAND_SIZE <= sizeof(device::other_settings_3543));
char* ar5000_raw_command(device* dev);
inline constexpr std::size_t AR5000_BAND_SCOPE_SIZE = 163;
static_assert(AR5000_BAND_SCOPE_SIZE <= sizeof(device::other_settings_2750));
BYTE* ar5000_band_scope(device* dev);

// The command echo: the second half of the line buffers.
char* ar5000_command_echo(device* dev);

// Model fields of scan_vfo_record (offsets into the 129-byte record).
enum : std::size_t {
    AR5000_VFO_OFFSET_FREQUENCY = 8, // AR5001D
    AR5000_VFO_DA_LEVEL = 26,
    AR5000_VFO_LS = 56,           // AR5001D, 16-bit
    AR5000_VFO_FILTER_WIDTH = 58, // AR5001D, 32-bit
    AR5000_VFO_SCAN_GROUP = 70,   // 16-bit
    AR5000_VFO_NR = 72,           // AR5001D, 16-bit
    AR5000_VFO_FP = 74,           // AR5001D, 16-bit
    AR5000_VFO_OPTIONS = 76,      // AR5001D, 16-bit
    AR5000_VFO_FILTER = 86,       // 16-bit: the AR5000's LP/HP word, the AR5001D's IF shift
    AR5000_VFO_RG = 93,
    AR5000_VFO_NB = 97,
    AR5000_VFO_CW = 98,
    AR5000_VFO_EN = 99,
    AR5000_VFO_LP = 100, // AR5001D
    AR5000_VFO_HP = 101, // AR5001D
    AR5000_VFO_ATTENUATOR_DIGIT = 102,
    AR5000_VFO_ANTENNA_2 = 103,
    AR5000_VFO_MODULATION = offsetof(scan_vfo_record, modulation),
    AR5000_VFO_BANDWIDTH = offsetof(scan_vfo_record, bandwidth),
    AR5000_VFO_AGC = offsetof(scan_vfo_record, agc),
    AR5000_VFO_ANTENNA = offsetof(scan_vfo_record, antenna),
    AR5000_VFO_ATTENUATION = offsetof(scan_vfo_record, attenuation),
};
BYTE ar5000_vfo_byte(const scan_vfo_record& vfo, std::size_t at);
void ar5000_set_vfo_byte(scan_vfo_record& vfo, std::size_t at, BYTE value);
WORD ar5000_vfo_word(const scan_vfo_record& vfo, std::size_t at);
void ar5000_set_vfo_word(scan_vfo_record& vfo, std::size_t at, WORD value);
DWORD ar5000_vfo_dword(const scan_vfo_record& vfo, std::size_t at);
void ar5000_set_vfo_dword(scan_vfo_record& vfo, std::size_t at, DWORD value);

// ---- Tables --------------------------------------------------------------------------------

// The digit sent after "MD" for a modulation code; the modulation of a reply digit, or -1.
char ar5000_mode_digit(BYTE modulation);
int ar5000_reply_modulation(char digit);
// The digit sent after "BW" for a bandwidth code; the code of a reply digit, or -1.
char ar5000_bandwidth_digit(BYTE code);
int ar5000_reply_bandwidth(char digit);
// The value sent after "VL" for a volume setting 0..255.
BYTE ar5000_volume_value(BYTE volume);
// dBm of a raw "LM" level for bandwidth digit 0..6 (the digit the radio reports after "BW").
int ar5000_level_dbm(int bandwidth_digit, BYTE raw);
// The signal byte of a level: 2 x (dBm + 127) modulo 256.
BYTE ar5000_signal_byte(int dbm);
// The attenuator digit sent for a frequency: "0" at 1000 MHz and above, the setting modulo 3
// below 230 MHz, else on or off.
char ar5000_attenuator_digit(DWORD frequency, BYTE attenuation);

// The memory write line for `record` on `channel`; answers its length or 0 when it does not
// fit. The text's letters go upper-case, every other character as a blank.
std::size_t ar5000_format_memory_write(const scan_vfo_record& record, char* out, std::size_t capacity);
// What differs between the families' memory write lines.
struct ar5000_memory_fields {
    unsigned channel;
    int channel_digits;
    const char* mode;
    char bandwidth;
    unsigned low_pass, high_pass;
};
std::size_t ar5000_format_memory_line(const scan_vfo_record& record, const ar5000_memory_fields& fields,
                                      char* out, std::size_t capacity);
// Copies the eight characters of an info text as the radio takes them.
void ar5000_format_memory_text(const char* text, char out[9]);

// ---- The skeleton the AR5001D shares -------------------------------------------------------

// Which pending setting a family should send.
enum ar5000_pending { AR5000_PENDING_SQUELCH, AR5000_PENDING_DA, AR5000_PENDING_VOLUME };
// Where a pending setting is sent from (the AR5001D's DA rule depends on it).
enum ar5000_pending_place { AR5000_FROM_HOOK, AR5000_FROM_SWEEP, AR5000_FROM_MONITOR };

// What differs between the families sharing this skeleton.
struct ar5000_family {
    timer_callback step;
    WORD (*apply_vfo)(device* dev, scan_engine* engine, scan_vfo_record* record);
    int (*poll_next)(device* dev);
    std::size_t (*format_memory_write)(const device* dev, const scan_vfo_record& record, char* out,
                                       std::size_t capacity);
    // Sends the setting when it is pending; true when something was sent.
    bool (*send_pending)(device* dev, ar5000_pending which, ar5000_pending_place place);
    const char* memory_recall_format; // "MR%03u\r" or "MR%04u\r"
    DWORD poll_interval_ms;           // scan hooks' pace of the status poll
    // Milliseconds from a tune to the first reading.
    DWORD (*tune_sample_delay)(device* dev);
    // Band-scope requests that replace the status poll; true when it sent or owns the turn.
    // May be null.
    bool (*band_scope_poll)(device* dev, scan_engine* engine);
    BYTE memory_read_state; // the first state of the family's memory read
    WORD (*check_frequency)(device* dev, scan_engine* engine, scan_vfo_record* record);
};

const ar5000_family& ar5000_family_of_ar5000();

// Runs one state shared by the families. Answers true when it knew the state; *delay is the
// step's next delay, or -1 when it does not run again.
bool ar5000_run_shared_state(device* dev, const ar5000_family& family, long* delay);
// The common parts of the entry: the ops that both families answer the same way. *handled is
// false for an op the family must answer itself.
WORD ar5000_common_op(device* dev, const ar5000_family& family, int op, scan_engine* engine, void* pointer,
                      bool* handled);
// Starts a command: state, cancel the pending step, run the step at once.
WORD ar5000_start(device* dev, const ar5000_family& family, BYTE state);
// Receives bytes into the line; `line_done` parses a completed line. `raw_byte` may take a byte
// first (band-scope data) and answers true when it did.
void ar5000_receive_with(device* dev, void (*line_done)(device* dev),
                         bool (*raw_byte)(device* dev, WORD item));

// The reply flag and the step re-arm of a parsed line; then the walk over the tokens.
void ar5000_begin_parse(device* dev, timer_callback step);

// One token of a reply line: its two letters and what reads it. A reader answers how it went.
enum ar5000_token_result {
    AR5000_TOKEN_OK,
    AR5000_TOKEN_SKIP,
    AR5000_TOKEN_END_LINE,
    AR5000_TOKEN_END_QUIET
};
struct ar5000_token {
    char name[3];
    ar5000_token_result (*read)(device* dev, const char** cursor);
};
// Walks the line's tokens: blanks, '-' and '?' are skipped, an unknown or malformed token up
// to the next blank; the line-done bit is set at the end unless a reader ended it quietly.
void ar5000_walk_tokens(device* dev, const char* line, const ar5000_token* tokens, std::size_t count);

// Reading helpers for token readers: exactly `count` digits ('.' skipped when `skip_points`).
bool ar5000_read_digits(const char** cursor, int count, DWORD* value, bool skip_points = false);

// A state that ends its command: state 0 and the done message; the step is not armed again.
void ar5000_done(device* dev, long* delay);
// The next state and the delay before it runs.
void ar5000_go(device* dev, BYTE state, DWORD ms, long* delay);
// How long a check waits after its prompt for a lost reply.
inline constexpr DWORD AR5000_CHECK_DELAY = 500;
// Checks that the previous command was answered. When not, sends a lone carriage return, marks
// the reply as seen and steps the state back by one: answers false and *delay 500.
bool ar5000_check(device* dev, long* delay);

// The scan hooks.
WORD ar5000_scan_tune(device* dev, const ar5000_family& family, scan_engine* engine, scan_vfo_record* block);
BYTE ar5000_measure_hook(device* dev, const ar5000_family& family, scan_engine* engine);
BYTE ar5000_average_hook(device* dev, scan_engine* engine);
WORD ar5000_scan_hook(device* dev, const ar5000_family& family, int op, scan_engine* engine, void* pointer);

// Readers of the tokens both families read alike.
// An "MX" reply's channel, empty when a blank and three dashes follow.
ar5000_token_result ar5000_read_memory_channel(device* dev, const char** cursor);
// "AC" + 0, 1, 2 or F: the AGC code.
ar5000_token_result ar5000_read_agc(device* dev, const char** cursor);
// One digit 0..`highest` into the byte at `at` of the current VFO.
ar5000_token_result ar5000_read_digit(device* dev, const char** cursor, char highest, std::size_t at);
// "GA" + 0/1, "MP" + 0/1 (the sweep repeat byte), "MR" and an optional blank.
ar5000_token_result ar5000_read_ga(device* dev, const char** cursor);
ar5000_token_result ar5000_read_mp(device* dev, const char** cursor);
ar5000_token_result ar5000_read_mr(device* dev, const char** cursor);
// Eight characters of info text; the rest of the 16 zero.
ar5000_token_result ar5000_read_text(device* dev, const char** cursor);

// The adopt and keep flags of a requested record applied to the device's DA, volume and
// squelch settings; each answers the value the record ends up with.
BYTE ar5000_settle_da(device* dev, scan_vfo_record* record);
BYTE ar5000_settle_volume(device* dev, scan_vfo_record* record);
BYTE ar5000_settle_squelch(device* dev, scan_vfo_record* record);

// A step of a family's state machine: clears the timer reference, runs `run_state` and arms
// `step` again with the delay it chose (none for -1).
void ar5000_run_step(void* user_data, void (*run_state)(device* dev, long* delay), timer_callback step);
// The open's status poll, then the round-trip measurement once the cycle wrapped.
void ar5000_open_poll_state(device* dev, const ar5000_family& family, long* delay);
// The memory read: recall, then the status poll until its cycle wraps (states first_state to
// first_state + 2).
void ar5000_memory_read_state(device* dev, const ar5000_family& family, BYTE first_state, long* delay);
// The serial and timing defaults of the family into zero settings, and fresh working fields.
void ar5000_fill_defaults(device* dev);

// Sends the family's level query.
int ar5000_send_level_query(device* dev);
// A one-letter-command byte as sent: a lone carriage return.
int ar5000_send_prompt(device* dev);
