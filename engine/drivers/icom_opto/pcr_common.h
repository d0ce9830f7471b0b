// What the PCR computer receivers share: the PCR-1000 and PCR-100 (pcr1000), the PCR-1500
// (pcr1500) and the two receivers of the PCR-2500 (pcr2500).
//
// They speak one ASCII command set: a capital letter, a second character and pairs of
// upper-case hex digits. The radio answers with lines of the same shape. What differs between
// the families is data here: each receiver's command names, its mode and filter characters,
// the way its sender ends a command, the lengths at which its reply lines are complete, and a
// few switches for the hooks. The sequences of each family are in its own file.
//
// All state lives in the device record at the offsets named below, so several receivers of one
// family can be open at once. Everything runs under engine_mutex.
#pragma once

#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

// ---- Device record fields ------------------------------------------------------------------
// Byte fields of the driver, at their offsets in the device record.
enum : std::size_t {
    PCR_G2_VALUE = 211,
    PCR_GD_VALUE = 212, // bit 0 enables the "J8" commands
    PCR_LOCKUP_ARMED = 213,
    PCR_POWER_STATE = 214,
    PCR_SCAN_STATUS = 215, // 1 squelch closed, 16 open; 0 after a tune
    PCR_STATUS_BITS = 216,
    PCR_SCOPE_ON = 217,
    PCR_I2_VALUE = 218,
    PCR_DTMF_CHAR = 219,
    PCR_ACK_OK = 220,
    PCR_ACK_REFUSED = 221,
    PCR_VOLUME_PENDING = 222,
    PCR_SQUELCH_PENDING = 223,
    PCR_SAVED_VOLUME = 224,
    PCR_MUTED = 225,
    PCR_SIGNAL_COUNT = 226,
    PCR_TONE_INDEX = 227,
    PCR_SQUELCH_SETTING = 229,
    PCR_VOLUME_SETTING = 230,
    PCR_RECOVERING = 231, // the PCR-2500 keeps `is_sub` here
    PCR_IS_SUB = 231,
};
// 16-bit fields.
enum : std::size_t {
    PCR_TARGET_BAUD = 1399,
    PCR_SCOPE_CHUNKS = 1401,
};
// 32-bit fields.
enum : std::size_t {
    PCR_PHASE_TIME = 1415,
    PCR_OPEN_TIME = 1419,
    PCR_BAUD_TIME = 1423,
};
// The reply line and the command echo share the device's line buffers, 512 bytes each; their
// lengths are its receive and transmit indexes.
inline constexpr std::size_t PCR_LINE_SIZE = 512;
inline constexpr std::size_t PCR_SCOPE_DATA = 2760; // 256 bytes of band-scope values
inline constexpr std::size_t PCR_SCOPE_POINTS = 256;

BYTE& pcr_byte(device* dev, std::size_t at);
WORD pcr_word(const device* dev, std::size_t at);
void pcr_set_word(device* dev, std::size_t at, WORD value);
DWORD pcr_dword(const device* dev, std::size_t at);
void pcr_set_dword(device* dev, std::size_t at, DWORD value);
char* pcr_reply_line(device* dev);
char* pcr_command_echo(device* dev);
BYTE* pcr_scope_data(device* dev);

// Named device fields the PCR drivers use under their own names: `reply_flags` is the
// device's link_control_1, `activity_flags` its link_control_2 and `poll_time` its
// driver_word. The record is packed, so they are read and written in place, never bound to a
// reference.

// Reply flags: one bit per kind of reply parsed since they were last cleared.
enum : DWORD {
    PCR_REPLY_GD = 0x001,
    PCR_REPLY_G2 = 0x002,
    PCR_REPLY_ANY = 0x004,
    PCR_REPLY_GE = 0x008,
    PCR_REPLY_POWER = 0x010,
    PCR_REPLY_SCAN_STATUS = 0x020,
    PCR_REPLY_SQUELCH = 0x040,
    PCR_REPLY_SIGNAL = 0x080,
    PCR_REPLY_I2 = 0x100,
    PCR_REPLY_DTMF = 0x200,
};

// Status word bits the drivers set.
enum : WORD {
    PCR_STATUS_CODE = 0x0002,
    PCR_STATUS_DTMF = 0x0004,
    PCR_STATUS_SCOPE = 0x0020,
};

// Code kinds of the decoded-code block.
inline constexpr BYTE PCR_CODE_TONE = 4;
inline constexpr BYTE PCR_CODE_NO_TONE_SQUELCH = 7;
inline constexpr BYTE PCR_CODE_DIGITAL = 12;

// Fields of a scan_vfo_record the PCR drivers read, by offset.
enum : std::size_t {
    PCR_VFO_SQUELCH_KIND = 24, // 16-bit: bit 0x40 is "J81"
    PCR_VFO_J83 = 56,          // 16-bit
    PCR_VFO_J82 = 74,          // 16-bit, low byte sent
    PCR_VFO_J43 = 86,          // 16-bit signed
    PCR_VFO_J45 = 92,          // sent inverted
    PCR_VFO_J4D = 97,
};
WORD pcr_vfo_word(const scan_vfo_record& vfo, std::size_t at);
void pcr_set_vfo_word(scan_vfo_record* vfo, std::size_t at, WORD value);
BYTE& pcr_vfo_byte(scan_vfo_record* vfo, std::size_t at);

// Record flags (+28).
enum : WORD {
    PCR_VFO_FLAG_J50 = 0x0001,
    PCR_VFO_OWN_SQUELCH = 0x0100,
    PCR_VFO_OWN_VOLUME = 0x0200,
    PCR_VFO_SQUELCH_SETS = 0x0400,
    PCR_VFO_VOLUME_SETS = 0x0800,
};

// ---- Tables --------------------------------------------------------------------------------
// Sub-audible tones in 0.1 Hz by tone index 1..51 (index 0 is none).
inline constexpr std::size_t PCR_TONE_COUNT = 51;
extern const WORD pcr_tones[PCR_TONE_COUNT + 1];
// The tone index of `tenths` (0 when it is not in the table).
BYTE pcr_tone_index(DWORD tenths);
extern const char pcr_dtmf_digits[17];

// The value of two upper-case hex digits, high digit first.
BYTE pcr_hex_pair(const char* two);

// ---- What differs between the receivers ----------------------------------------------------
enum class pcr_filter_rule : BYTE { pcr1000, pcr100 };
enum class pcr_line_lengths : BYTE { common, pcr2500 };

// One receiver's command set and manners. A null command name means the receiver has none.
struct pcr_receiver {
    const char* trace_tag; // the tag of its trace lines ("PCR1000")
    const char* modes;     // mode character by modulation code 0..15
    const char* filters;   // filter character by filter index (index modulo its length)
    pcr_filter_rule filter_rule;
    bool end_mark;            // '.', '?' end a command and '.' is not sent (PCR-1000 family)
    const char* tune;         // "K0"
    const char* short_tune;   // "K2": frequency only, 8 hex digits
    const char* lockup;       // "H8"
    const char* lockup_off;   // "H800"
    const char* lockup_end;   // "H880"
    const char* tone;         // "J51"
    const char* tone_off;     // "J5100"
    const char* flag_0;       // "J50"
    const char* attenuation;  // "J47"
    const char* inverted_92;  // "J45"
    const char* byte_97;      // "J4D"
    const char* volume;       // "J40"
    const char* squelch;      // "J41"
    const char* offset_86;    // "J43"
    bool j8_group;            // "J81", "J82", "J83" when bit 0 of the GD value is set
    bool gd_in_flags;         // the GD bits live in the status flags (PCR-2500); mode 11 needs bit 3
    BYTE highest_mode;        // modulation codes above it become FM
    const char* signal_query; // "I1?"
    const char* watch_poll;   // "I1?I0?"
    const char* monitor_poll; // "I2?I1?I0?"
    WORD monitor_write_delay; // ms from the monitor's record write to its first poll
    // Frequencies the receiver tunes; a tune outside them goes to 144 MHz (0, 0: no check).
    DWORD lowest, highest;
    // Hooks.
    bool short_lockups;       // lockup 10 or 30 ms by the distance tuned, not the record's
    bool status0_ends_lockup; // a scan status of 0 also ends the lockup hook's wait
    bool meas_status0_resets; // measurement engines: status 0 resets like status 1
    bool meas_all_go_on;      // measurement engines: 0, 1 and 16 all go on (PCR-2500)
    bool signal_counts_open;  // each signal taken with the squelch open counts an open report
    bool poll_always;         // poll every 250 ms whatever the power state; no recovery
    timer_callback step;      // the family's state machine
};

// The sequences every family has, at the same states.
enum : BYTE {
    PCR_STATE_SWEEP = 100,
    PCR_STATE_SWEEP_ENTRY = 105,
    PCR_STATE_MONITOR = 150,
    PCR_STATE_MONITOR_END = 153,
    PCR_STATE_POWER_OFF = 190,
    PCR_STATE_RAW = 200,
    PCR_STATE_RAW_END = 203,
};

// The PCR-1000's command set and manners, from which every receiver's set is made (its step
// is the family's own).
inline constexpr pcr_receiver PCR_RECEIVER_BASE = {
    .trace_tag = "PCR1000",
    .modes = "5261031122152223",
    .filters = "23401",
    .filter_rule = pcr_filter_rule::pcr1000,
    .end_mark = true,
    .tune = "K0",
    .short_tune = "K2",
    .lockup = "H8",
    .lockup_off = "H800",
    .lockup_end = "H880",
    .tone = "J51",
    .tone_off = "J5100",
    .flag_0 = "J50",
    .attenuation = "J47",
    .inverted_92 = "J45",
    .byte_97 = nullptr,
    .volume = "J40",
    .squelch = "J41",
    .offset_86 = "J43",
    .j8_group = true,
    .gd_in_flags = false,
    .highest_mode = 15,
    .signal_query = "I1?",
    .watch_poll = "I1?I0?",
    .monitor_poll = "I2?I1?I0?",
    .monitor_write_delay = 200,
    .lowest = 0,
    .highest = 0,
    .short_lockups = false,
    .status0_ends_lockup = false,
    .meas_status0_resets = false,
    .meas_all_go_on = false,
    .signal_counts_open = false,
    .poll_always = false,
    .step = nullptr,
};

// The USB receivers' manners (PCR-1500, PCR-2500): every character is sent, lockups of 10 or
// 30 ms, a poll every 250 ms whatever the power state, no device recovery.
constexpr pcr_receiver pcr_usb_receiver(pcr_receiver rx) {
    rx.trace_tag = "PCR1500";
    rx.end_mark = false;
    rx.short_lockups = true;
    rx.status0_ends_lockup = true;
    rx.meas_status0_resets = true;
    rx.signal_counts_open = true;
    rx.poll_always = true;
    return rx;
}

// ---- Sending -------------------------------------------------------------------------------
// Every byte the driver sends passes here: the command echo is kept, the byte is queued as a
// held byte. With the receiver's end mark, CR, LF, '?' and '.' end a command and '.' is not
// sent; without it only CR and LF end a command and every character goes out.
void pcr_send_char(device* dev, const pcr_receiver& rx, char c);
void pcr_send_text(device* dev, const pcr_receiver& rx, const char* text);
void pcr_send_hex(device* dev, const pcr_receiver& rx, BYTE value);
// A command name followed by two hex digits.
void pcr_send_command(device* dev, const pcr_receiver& rx, const char* name, BYTE value);
// The pause after a "J" command (CmdDelay ms, when set).
void pcr_queue_command_delay(device* dev);
// The transmit time of what waits on the transmit ring, in microseconds (1146 per byte at
// 9600 baud, scaled by the baud rate; unscaled for baud 0).
DWORD pcr_transmit_time_us(DWORD items, DWORD baud);
// Whether the port has anything waiting either way.
bool pcr_link_busy(const device* dev);

// ---- Receiving -----------------------------------------------------------------------------
// Whether the reply line of `length` characters is complete: common lines after 4 characters,
// 'N' lines after exactly 37; the PCR-2500's lengths by the line's start.
bool pcr_line_complete(const char* line, std::size_t length, pcr_line_lengths lengths);
// Feeds one receive item into the owner's reply line; answers true when the line is complete
// and should be parsed now. A line error, a letter 'G'..'P' or any character other than a
// hex digit start the line over; a line that fills its buffer starts over too.
bool pcr_assemble(device* owner, WORD item, pcr_line_lengths lengths);
void pcr_clear_line(device* dev);
// Takes every waiting item off the device's receive ring into its reply line and parses each
// complete line (PCR-1000 and PCR-1500: one receiver per port).
void pcr_receive_lines(device* dev, const pcr_receiver& rx);
// Parses the line for `target`; answers true when it was recognised (the target then counts
// a reply and brings its step forward). The line itself is not emptied.
bool pcr_parse_reply(device* target, const pcr_receiver& rx, const char* line, std::size_t length,
                     bool store_scope = true);
// What follows every recognised reply: the reply counts, and a running initialisation,
// power-off or raw command steps on without its full delay.
void pcr_reply_taken(device* dev, const pcr_receiver& rx);

// ---- VFO write -----------------------------------------------------------------------------
// The filter index that the receiver takes with the record's modulation.
BYTE pcr_normalise_filter(const pcr_receiver& rx, BYTE modulation, BYTE filter);
// Compares `record` with the current image and sends a command for each difference, then
// makes the record the image. Bit 0 of the answer: a "J" command went; bit 1: the tune.
WORD pcr_write_vfo(device* dev, const pcr_receiver& rx, scan_vfo_record* record);
// Fills the image with 0xFF so that the next write sends every setting.
void pcr_forget_image(device* dev);

// ---- Scan hooks ----------------------------------------------------------------------------
// Tunes the record (0, or 0xFFFF while the link is busy or a sequence runs unforced).
WORD pcr_tune(device* dev, const pcr_receiver& rx, scan_engine* engine, scan_vfo_record* record, bool forced);
WORD pcr_lockup_hook(device* dev, const pcr_receiver& rx, scan_engine* engine);
// `recover` starts the family's device recovery (null: none).
WORD pcr_watch_hook(device* dev, const pcr_receiver& rx, scan_engine* engine, void (*recover)(device*));
// The second device's hook: hands a DTMF digit to the engine, answers the decoded code.
DWORD pcr_decoder_hook(device* dev, scan_engine* engine);

// What a scan-mode op asks of a PCR driver.
enum class pcr_hook : BYTE { none, tune, lockup, watch, decoder };
pcr_hook pcr_hook_of_op(int op);
// Runs the scan hook `op` asks for (0 for ops without one).
WORD pcr_run_hook(device* dev, const pcr_receiver& rx, int op, scan_engine* engine, scan_vfo_record* record,
                  void (*recover)(device*));

// ---- Entry helpers -------------------------------------------------------------------------
// The ops every family answers alike (VFO read and write, sweep, monitor, raw command, volume,
// squelch, mute, stop, break). Answers true when `op` was one of them, with its status in
// *status.
bool pcr_common_op(device* dev, const pcr_receiver& rx, int op, void* pointer, WORD* status);
// What sets a family's entry apart in the ops it hands to pcr_entry_rest_run.
struct pcr_entry_rest {
    bool (*has_scope)(const device* dev); // whether this receiver has a band scope
    bool scope_line_end_on;               // see pcr_scope_control
    void (*recover)(device* dev);         // a receiver switched off while scanning (null: none)
};
// The ops a family's entry does not handle itself: a close stops the state machine (nothing
// may run on a record whose slot is being freed), the control op does nothing, the band scope
// is refused without a record or on a receiver without one, and any other op runs its scan hook.
WORD pcr_entry_rest_run(device* dev, const pcr_receiver& rx, int op, scan_engine* engine,
                        scan_vfo_record* record, const pcr_entry_rest& rest);
// Band scope on or off ("ME..."), for receivers that have it. The device number, or 0x8B00
// without a record.
WORD pcr_scope_control(device* dev, const pcr_receiver& rx, const scan_vfo_record* request, bool line_end_on);
// Arms the family's step.
void pcr_arm(device* dev, const pcr_receiver& rx, DWORD delay_ms);

// The scope-off command.
inline constexpr const char* PCR_SCOPE_OFF = "ME0000100000000000000";

// ---- Raw command ---------------------------------------------------------------------------
// Takes a raw command in (refused with SCAN_E_BAD_ARGUMENT when null or longer than 511
// characters): the receive ring and the reply state are cleared, state 200 after 2 ms.
WORD pcr_raw_start(device* dev, const pcr_receiver& rx, const char* text);
// States 200..203; answers the next delay or -1.
long pcr_raw_step(device* dev, const pcr_receiver& rx);

// ---- Monitor and the short-command sweep (PCR-1500, PCR-2500) ------------------------------
// States 150..153. `scope_off` is sent before the record write (null: none).
long pcr_monitor_step(device* dev, const pcr_receiver& rx, const char* scope_off, bool* again);
// States 100..105 of the sweep that tunes each point with the short command.
long pcr_short_sweep_step(device* dev, const pcr_receiver& rx, const char* scope_off, bool* again);
// The event of a sweep point starts at `frequency`.
void pcr_sweep_start_event(device* dev, DWORD frequency);
// Counts one sample of the sweep point; answers true when the point has all its samples and
// its event went out (the requested frequency then moves on by the step).
bool pcr_sweep_count_sample(device* dev);
// Refuses a sweep whose step is 0 or whose low edge is not below its high edge.
bool pcr_sweep_request_valid(const scan_vfo_record* request);
// A sweep, monitor or any state may be aborted: the request is taken, state 0, done.
bool pcr_take_abort(device* dev);
