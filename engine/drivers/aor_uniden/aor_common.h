// What the AOR driver families share: the receive line kept in a device's line buffers, the
// reply token readers, frequency formatting in megahertz, code tables, the bounded copy of a
// command text and the per-sample signal statistics of the scan hooks.
//
// Everything here works on the device record and runs under engine_mutex, like the drivers.
#pragma once

#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

// ---- Code tables ---------------------------------------------------------------------------
// A character of a radio's protocol and the number it stands for (a modulation code, a level).
struct aor_code {
    char letter;
    BYTE value;
};

// The value of `letter` in the table, or -1 when it has none.
int aor_value_of_letter(const aor_code* table, std::size_t count, char letter);
// The letter of `value` in the table, or `fallback` when it has none.
char aor_letter_of_value(const aor_code* table, std::size_t count, BYTE value, char fallback);

template <std::size_t N> int aor_value_of_letter(const aor_code (&table)[N], char letter) {
    return aor_value_of_letter(table, N, letter);
}
template <std::size_t N> char aor_letter_of_value(const aor_code (&table)[N], BYTE value, char fallback) {
    return aor_letter_of_value(table, N, value, fallback);
}

// ---- Record fields -------------------------------------------------------------------------
// Multi-byte working fields of the driver area and model fields of a VFO record, at byte
// offsets where they need not be aligned.
DWORD aor_area_dword(const device* dev, std::size_t at);
void aor_set_area_dword(device* dev, std::size_t at, DWORD value);
WORD aor_vfo_word(const scan_vfo_record& vfo, std::size_t at);
void aor_set_vfo_word(scan_vfo_record* vfo, std::size_t at, WORD value);
DWORD aor_vfo_dword(const scan_vfo_record& vfo, std::size_t at);
void aor_set_vfo_dword(scan_vfo_record* vfo, std::size_t at, DWORD value);

// ---- Frequencies ---------------------------------------------------------------------------
// Writes `hz` as megahertz: `whole_digits` digits with leading zeros, a point, then
// `fraction_digits` digits from hundreds of kilohertz down; the hertz below the last digit are
// dropped. 145500000 with 4 and 5 gives "0145.50000". Answers the characters written (NUL not
// counted), or 0 when `out` cannot hold them and a NUL (nothing is written then).
std::size_t aor_format_mhz(char* out, std::size_t capacity, DWORD hz, int whole_digits, int fraction_digits);

// Every AOR model tunes a frequency it does not hold to 400 MHz instead.
inline constexpr DWORD AOR_FALLBACK_FREQUENCY = 400000000u;
// The frequency check of the DRV_CHECK_FREQ op: 0 when lowest <= frequency < highest_excluded;
// otherwise stores AOR_FALLBACK_FREQUENCY in the record and answers 1 (also for no record).
WORD aor_check_frequency(scan_vfo_record* record, DWORD lowest, DWORD highest_excluded);

// ---- Reply tokens --------------------------------------------------------------------------
// Skips blanks at *cursor.
void aor_skip_blanks(const char** cursor);
bool aor_is_digit(char c);
// Exactly `count` digits at *cursor into *value; false (cursor unmoved) when they are not there.
bool aor_read_fixed_digits(const char** cursor, int count, DWORD* value);
// One digit from '0' up to `highest` into *value; false (cursor unmoved) when it is not there.
bool aor_read_digit_up_to(const char** cursor, char highest, BYTE* value);
// A digit, a point and a digit as 10 x the first + the second; false (cursor unmoved) when
// they are not there.
bool aor_read_tenths(const char** cursor, DWORD* value);
// Reads decimal digits at *cursor into *value (at most 10 digits; more are consumed and
// ignored); answers how many digits there were. The cursor ends on the first other character.
int aor_read_digits(const char** cursor, DWORD* value);

// ---- Receive line --------------------------------------------------------------------------
// The reply being assembled lives in the first half of the device's line buffers, the write
// position in its receive index. The second half is the command line, which may hold a raw
// command that its retries send again: nothing done to the receive line writes past its own
// last byte, which always ends it (a line holds at most 511 characters).
inline constexpr WORD AOR_RECEIVE_LINE_SIZE = 512;
// The line as text (always NUL-terminated at position 511).
char* aor_receive_line(device* dev);
// Stores `byte` at the receive index without moving it.
void aor_line_store(device* dev, BYTE byte);
// Moves the receive index on by one; past the last position the index goes back to 0 and the
// partial line is lost (answers true then).
bool aor_line_advance(device* dev);
// Ends the line at the receive index + `after` with a NUL (bounded to the line's last byte).
void aor_line_terminate(device* dev, WORD after);
void aor_line_reset(device* dev);
// Starts the next line but leaves the one just parsed in place: clients read it as the reply
// text of the device record until the next line's first byte arrives.
void aor_line_restart(device* dev);
// Takes the next byte the radio sent into *byte: false once the receive ring is empty (or the
// device has no port). An item with a line error drops the line being assembled (the receive
// index goes back to 0) and is passed over.
bool aor_receive_byte(device* dev, BYTE* byte);
// A reply line arrived: the reply flag is set, and while a command runs its step is brought
// forward to 1 ms ahead (an idle device arms nothing).
void aor_reply_arrived(device* dev, timer_callback step);
// Drops what the radio sent and the driver has not taken yet.
void aor_drain_receive(device* dev);

// ---- Command texts -------------------------------------------------------------------------
// The command line: the second half of the line buffers, the echo of the command being sent
// or the text of a raw command.
inline constexpr std::size_t AOR_COMMAND_LINE_SIZE = 512;
char* aor_command_line(device* dev);

// Copies the zero-terminated `text` into `buffer` of `capacity` bytes with its NUL. A text that
// does not fit, or a null text or buffer, is refused: SCAN_E_BAD_ARGUMENT and the buffer is
// left as it was; else SCAN_OK.
WORD aor_copy_command(char* buffer, std::size_t capacity, const char* text);
// Takes a raw command's text in for sending: a text the command line cannot hold whole is
// refused (SCAN_E_BAD_ARGUMENT, nothing changed), since a cut command could do something else.
// Else what the radio sent so far is dropped, the receive line, reply flag and reply bits are
// cleared, the text goes into the command line and the transmit index to its start.
WORD aor_raw_command_load(device* dev, const char* text);
// Sends the raw command's next character from the command line through `send` and moves the
// transmit index on. True once the command has gone out: after its CR, or at its end.
bool aor_raw_send_next(device* dev, int (*send)(device* dev, char c));
// The pace of a raw command, the same on every AOR radio: its first character this long after
// the command is taken, the next ones a gap apart, and the whole command again this long after
// the re-prompt of an unanswered one.
inline constexpr DWORD AOR_RAW_FIRST_CHAR_MS = 2;
inline constexpr DWORD AOR_RAW_CHAR_GAP_MS = 1;
inline constexpr DWORD AOR_RAW_RETRY_MS = 10;
// The gaps run on due ticks counted from the first character: a step that comes late sends
// what fell due meanwhile, so the lateness of one wake-up is not added to every gap after it.
// `due_at` is the driver area's 32-bit field that keeps the next character's tick;
// aor_raw_send_from sets it `delay_ms` from now.
void aor_raw_send_from(device* dev, std::size_t due_at, DWORD delay_ms);
enum class aor_raw_pace : BYTE {
    waiting, // the next character is due in *wait_ms
    sent,    // the command's last character went out
    held,    // `held` answered true before a character: nothing more went out
};
// Sends through `send` every character due by now; `held` (null: never) is asked before each.
aor_raw_pace aor_raw_send_due(device* dev, std::size_t due_at, int (*send)(device* dev, char c),
                              bool (*held)(device* dev), long* wait_ms);

// ---- Scan hooks ----------------------------------------------------------------------------
// Saturating counters of the device (sample counters stop at 32767).
inline constexpr WORD AOR_COUNTER_LIMIT = 32767;
void aor_count_up(WORD* counter);
// The counter's value counted up (packed fields go in and out by value).
WORD aor_counted_up(WORD value);
// Takes a stop request (DRV_BREAK) of a sweep or a monitor: true when there was one.
bool aor_take_stop_request(device* dev);

// Folds `value` into the engine's lowest and highest signal.
void aor_widen(scan_engine* engine, BYTE value);
// An open-squelch reading of a polling hook: into the engine's sum and count, the average as
// their quotient, and the extremes.
void aor_add_reading(scan_engine* engine, BYTE level);
// Folds a reading into the engine's running statistics: the smoothed average (`restart` takes
// the reading as the average), the sum, the observations and the readings' extremes.
void aor_smooth_reading(scan_engine* engine, BYTE level, bool restart);
// An open-squelch reading of a measurement engine: the smoothed average (a measurement that
// does not continue starts from the reading), the sum, the count and the extremes.
void aor_measure_reading(scan_engine* engine, BYTE level);
// A measurement engine's statistics on a closed squelch: all 0, and the observations complete.
void aor_measure_closed(const device* dev, scan_engine* engine);

// Counts a signal reading in the device's sample counters (the squelch counter too when the
// reading is not 0).
void aor_count_reading(device* dev, BYTE level);
// Folds a signal reading into the engine's running statistics: the smoothed average, the sum,
// the observations and the readings' extremes.
void aor_fold_reading(scan_engine* engine, BYTE level);
// One signal reading `level` taken by a sample hook: counts it in the device's sample
// counters and folds it into the engine's statistics (average, sum, observations, lowest and
// highest). A measurement engine takes the reading only when the sample counter reaches
// ObsReqd. Answers true when a measurement engine took it (the hook then answers at once).
bool aor_signal_sample(device* dev, scan_engine* engine, BYTE level);

// ---- Sweeps --------------------------------------------------------------------------------
// The sweep's next point, its frequency kept in `sweep`: false when the sweep ends here, on a
// stop request (which it takes) or past the high limit without sweep repeat. A frequency below
// the low limit starts there, and one at or past the high limit goes back to it. The sweep's
// sample delay (its hang) is raised to `least_sample_delay` where it is below.
bool aor_sweep_next_point(device* dev, scan_vfo_record* sweep, WORD least_sample_delay);
// One reading of the sweep point being built, taken after the device's signal and squelch were
// read: folds the signal (squelch-gated when the VFO asks) into the point's event. Once the
// point has its dwell of readings the event is stamped, queued and announced, and the VFO steps
// to the next point. True when the point was finished.
bool aor_sweep_take_reading(device* dev);
// The same, with the sweep's settings and running frequency in `vfo` (a driver that keeps the
// sweep in its requested VFO).
// `extra_flags` go into the finished event's flags (a driver's own marks).
bool aor_sweep_take_reading(device* dev, scan_vfo_record* vfo, WORD extra_flags = 0);
