// The AR5000 driver, and the parts of the skeleton it shares with the AR5001D/AR2300 family
// that read and write the line: output, reception, the token walk and the shared readers (the
// shared states and hooks are in ar5000_skeleton.cpp).
#include "drivers/aor_uniden/ar5000.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// ---- Tables --------------------------------------------------------------------------------

// The MD digit of each modulation code (low four bits).
constexpr char mode_digits[] = "0103243311301114";
// The modulation of each MD digit of a reply.
constexpr BYTE reply_modes[] = {MOD_FM, MOD_AM, MOD_LSB, MOD_USB, MOD_CW};
// The BW digit of each bandwidth code (code modulo 7).
constexpr char bandwidth_digits[] = "3456012";
// The position of a letter is the stored AGC code, so 'F' is code 3. ar5000_read_agc searches this
// string and ar5000_apply_vfo indexes it.
constexpr char agc_letters[] = "012F";

// Indexed directly by a BYTE volume, so it needs all 256 entries. The value found is the number
// sent with VL.
constexpr BYTE volume_table[256] = {
    0,   1,   1,   1,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   2,   2,   //
    2,   2,   2,   2,   2,   2,   2,   2,   3,   3,   3,   3,   3,   3,   3,   3,   //
    4,   4,   4,   4,   4,   4,   4,   4,   5,   5,   5,   5,   5,   5,   5,   5,   //
    6,   6,   6,   6,   6,   7,   7,   7,   7,   7,   8,   8,   8,   8,   8,   9,   //
    9,   9,   9,   9,   10,  10,  10,  10,  11,  11,  11,  11,  12,  12,  12,  12,  //
    13,  13,  14,  14,  14,  15,  15,  15,  16,  16,  16,  16,  17,  17,  17,  17,  //
    18,  18,  18,  19,  19,  19,  20,  20,  21,  21,  22,  22,  22,  23,  23,  23,  //
    24,  25,  25,  26,  26,  27,  27,  28,  28,  29,  30,  30,  31,  31,  31,  31,  //
    32,  33,  34,  35,  36,  37,  38,  39,  42,  43,  44,  46,  47,  48,  49,  50,  //
    52,  53,  54,  55,  56,  57,  58,  60,  61,  62,  63,  64,  65,  66,  67,  68,  //
    69,  71,  72,  74,  75,  77,  78,  79,  80,  82,  83,  85,  86,  88,  89,  91,  //
    92,  93,  95,  96,  98,  99,  101, 102, 104, 105, 107, 108, 110, 111, 113, 114, //
    116, 118, 119, 121, 122, 124, 125, 127, 128, 130, 132, 134, 136, 138, 140, 143, //
    145, 147, 149, 151, 153, 155, 157, 159, 161, 163, 165, 167, 169, 171, 173, 175, //
    178, 182, 186, 190, 194, 198, 202, 206, 210, 214, 218, 222, 226, 230, 234, 238, //
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, //
};

// The signal-level curves, one per bandwidth digit: dBm at raw levels, straight lines between.
// The radio's curves rise from its noise floor to 0 dBm; each keeps the shape of the first.
struct level_point {
    // Upper end of the segment that stops at this point. Within a curve the raw levels must not
    // fall, because ar5000_level_dbm takes the first segment that reaches the reading.
    BYTE raw;
    signed char dbm;
};
// Six points give five segments. A curve that needs fewer points repeats its last one to fill the
// row.
constexpr int level_points = 6;
// The row is the BW digit, not the stored bandwidth code; bandwidth_digits converts one to the
// other. Every row ends at 0xFF, so any raw BYTE falls inside some segment.
constexpr level_point level_curves[7][level_points] = {
    {{0x00, -110}, {0x40, -103}, {0x80, -84}, {0xC0, -53}, {0xFF, -9}, {0xFF, -9}},
    {{0x00, -107}, {0x40, -100}, {0x80, -79}, {0xBF, -47}, {0xFF, 0}, {0xFF, 0}},
    {{0x00, -111}, {0x40, -103}, {0x80, -82}, {0xBF, -48}, {0xFF, 0}, {0xFF, 0}},
    {{0x00, -109}, {0x3E, -101}, {0x7D, -81}, {0xBB, -47}, {0xF9, 0}, {0xFF, 0}},
    {{0x00, -105}, {0x3F, -98}, {0x7E, -78}, {0xBC, -46}, {0xFB, 0}, {0xFF, 0}},
    {{0x00, -101}, {0x3D, -94}, {0x7A, -75}, {0xB6, -44}, {0xF3, 0}, {0xFF, 0}},
    {{0x00, -110}, {0x3D, -102}, {0x7B, -82}, {0xB8, -48}, {0xF5, 0}, {0xFF, 0}},
};

constexpr DWORD capability_system_4 = 1u << 4;

// ar5000_poll_next sends one entry per call, in this order. The carriage return is part of each
// string because ar5000_putc completes a command on it.
constexpr const char* poll_queries[] = {"RX\r", "EN\r", "CW\r", "LP\r", "HP\r",
                                        "BW\r", "AC\r", "AT\r", "AN\r", "LM\r"};

// ---- Small helpers -------------------------------------------------------------------------

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hex digit, including the terminating zero, so a caller can
// stop at the end of a line.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Stops at the first character that is not a digit. The terminating zero counts as one, so a short
// line is not read past its end.
bool fixed_digits(const char* at, int count) {
    for (int i = 0; i < count; ++i)
        if (!is_digit(at[i])) return false;
    return true;
}

} // namespace

// ---- Record access -------------------------------------------------------------------------

ar5000_private& ar5000_state(device* dev) {
    // The private record is a view of the device's own driver_area, so every call for a device
    // reaches the same storage and there is nothing to free.
    return *reinterpret_cast<ar5000_private*>(dev->driver_area);
}

char* ar5000_raw_command(device* dev) {
    return reinterpret_cast<char*>(dev->other_settings_3543);
}

BYTE* ar5000_band_scope(device* dev) {
    return dev->other_settings_2750;
}

// The echo of the command being sent sits right behind the receive line in line_buffers. That
// buffer must therefore hold two pieces of AOR_RECEIVE_LINE_SIZE bytes.
char* ar5000_command_echo(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers) + AOR_RECEIVE_LINE_SIZE;
}

// `at` is a byte offset into the record and is not checked; callers pass the AR5000_VFO_
// constants.
BYTE ar5000_vfo_byte(const scan_vfo_record& vfo, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&vfo)[at];
}

void ar5000_set_vfo_byte(scan_vfo_record& vfo, std::size_t at, BYTE value) {
    reinterpret_cast<BYTE*>(&vfo)[at] = value;
}

// Copies the bytes instead of casting the pointer, because an offset into the record need not be
// aligned for a WORD.
WORD ar5000_vfo_word(const scan_vfo_record& vfo, std::size_t at) {
    WORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&vfo) + at, sizeof value);
    return value;
}

void ar5000_set_vfo_word(scan_vfo_record& vfo, std::size_t at, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(&vfo) + at, &value, sizeof value);
}

DWORD ar5000_vfo_dword(const scan_vfo_record& vfo, std::size_t at) {
    DWORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&vfo) + at, sizeof value);
    return value;
}

void ar5000_set_vfo_dword(scan_vfo_record& vfo, std::size_t at, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(&vfo) + at, &value, sizeof value);
}

// ---- Tables --------------------------------------------------------------------------------

char ar5000_mode_digit(BYTE modulation) {
    // The mask keeps the index inside the sixteen digits. Several codes share a digit: codes 0 and
    // 2 both give '0', which ar5000_reply_modulation turns into MOD_FM, so a code does not always
    // survive the round trip.
    return mode_digits[modulation & 0x0F];
}

int ar5000_reply_modulation(char digit) {
    if (digit < '0' || digit > '4') return -1;
    return reply_modes[digit - '0'];
}

char ar5000_bandwidth_digit(BYTE code) {
    // The modulo keeps any BYTE inside the seven digits. Code 2 gives '5' and code 4 gives '0'.
    return bandwidth_digits[code % 7];
}

// Inverse of ar5000_bandwidth_digit for codes 0 to 6, and -1 for any other character. Digits '0'
// to '2' become codes 4 to 6, and '3' to '6' become 0 to 3; '5' gives 2, whose digit is '5' again.
int ar5000_reply_bandwidth(char digit) {
    if (digit < '0' || digit > '6') return -1;
    const int d = digit - '0';
    return d < 3 ? d + 4 : d - 3;
}

BYTE ar5000_volume_value(BYTE volume) {
    return volume_table[volume];
}

// Finds the segment holding the raw level and interpolates in whole dB. With digit 0 and raw 0x60
// the segment runs from 0x40 at -103 to 0x80 at -84, so the result is -103 + 19 * 32 / 64, which
// is -94.
int ar5000_level_dbm(int bandwidth_digit, BYTE raw) {
    if (bandwidth_digit < 0 || bandwidth_digit > 6) return 0;
    const level_point* curve = level_curves[bandwidth_digit];
    for (int i = 1; i < level_points; ++i) {
        const level_point& a = curve[i - 1];
        const level_point& b = curve[i];
        if (raw > b.raw) continue;
        // Keeps the division below from dividing by zero when two neighbouring points have the
        // same raw level, as the padded rows do.
        if (b.raw == a.raw) return b.dbm;
        // Multiplying before dividing keeps the fraction until the end; dividing first would give
        // 0 everywhere short of the segment's upper end.
        return a.dbm + (b.dbm - a.dbm) * (int(raw) - a.raw) / (b.raw - a.raw);
    }
    return curve[level_points - 1].dbm;
}

// Two steps per dB, counted from -127 dBm: -127 gives 0, -94 gives 66 and 0 gives 254. The level
// curves run from -111 to 0, which stays inside a BYTE; values above 0 would wrap.
BYTE ar5000_signal_byte(int dbm) {
    return BYTE(unsigned(2 * (dbm + 127)) & 0xFF);
}

// The frequency decides how many attenuator positions exist. Below 230000000 there are three, so
// an attenuation of 5 gives '2'; from there up to 1000000000 any nonzero value gives '1'; from
// 1000000000 on the digit is '0'.
char ar5000_attenuator_digit(DWORD frequency, BYTE attenuation) {
    if (frequency >= 1000000000u) return '0';
    if (frequency < 230000000u) return char('0' + attenuation % 3);
    return attenuation != 0 ? '1' : '0';
}

// Reads exactly eight characters and does not stop at a zero, so the source must hold eight.
// Letters become capitals and everything else, digits included, becomes a space: "Tower 12" comes
// out as "TOWER" and three spaces.
void ar5000_format_memory_text(const char* text, char out[9]) {
    for (int i = 0; i < 8; ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z')
            out[i] = c;
        else if (c >= 'a' && c <= 'z')
            out[i] = char(c - 'a' + 'A');
        else
            out[i] = ' ';
    }
    out[8] = 0;
}

// Builds the complete memory write command and returns its length, or 0 when the output or the
// mode text is null or the line does not fit. A caller must treat 0 as nothing to send.
std::size_t ar5000_format_memory_line(const scan_vfo_record& record, const ar5000_memory_fields& fields,
                                      char* out, std::size_t capacity) {
    if (out == nullptr || fields.mode == nullptr) return 0;
    char text[9];
    ar5000_format_memory_text(record.info_text, text);
    // A record without a step is written with step 1, so the ST field is not zero for it.
    const DWORD step = record.step == 0 ? 1 : record.step;
    // The channel width comes from fields.channel_digits through the `*`. The remainders keep the
    // numeric fields at their fixed widths, and any DWORD frequency fits in ten digits.
    const int length = std::snprintf(
        out, capacity, "MX%0*u RF%010lu AU0 ST%06lu MD%s BW%c LP%u HP%u EN%u MP%c AT%c TM%s\r",
        fields.channel_digits, fields.channel, static_cast<unsigned long>(record.frequency),
        static_cast<unsigned long>(step % 1000000), fields.mode, fields.bandwidth, fields.low_pass % 10,
        fields.high_pass % 10, unsigned(ar5000_vfo_byte(record, AR5000_VFO_EN) % 10),
        record.lockout_counter == 255 ? '1' : '0',
        ar5000_attenuator_digit(record.frequency, record.attenuation), text);
    // snprintf returns the length it wanted to write, so a value at or above the capacity means
    // the text was cut.
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

std::size_t ar5000_format_memory_write(const scan_vfo_record& record, char* out, std::size_t capacity) {
    // One word carries both filters: the LP value in the low byte and the HP value in the high
    // byte.
    const WORD filter = ar5000_vfo_word(record, AR5000_VFO_FILTER);
    // A one-character string, since the shared formatter takes the mode as text. It lives on this
    // stack frame, which is enough because the line is formatted before the return.
    const char mode[2] = {ar5000_mode_digit(record.modulation), 0};
    const ar5000_memory_fields fields = {
        unsigned(record.channel_number % 1000),
        3,
        mode,
        ar5000_bandwidth_digit(record.bandwidth),
        unsigned(filter & 3),
        unsigned((filter >> 8) & 3),
    };
    return ar5000_format_memory_line(record, fields, out, capacity);
}

// ---- Output --------------------------------------------------------------------------------

int ar5000_putc(device* dev, BYTE byte) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return 1;
    if (port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | byte)) != 0) return 1;
    ar5000_private& st = ar5000_state(dev);
    char* echo = ar5000_command_echo(dev);
    if (byte == '\r') {
        port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | '\n'));
        // The pause item carries its milliseconds in the low byte.
        const WORD pause = dev->CmdDelay > 255 ? 255 : dev->CmdDelay;
        // CmdDelay is capped at 255 first, so 300 becomes 255. A larger value added here would
        // spill out of the low byte and change the kind of the item.
        port_tx_put(&slot->snapshot, port_item(PORT_ITEM_PAUSE + pause));
        // awaiting_reply and reply_flag work as a pair. Sending sets the first and clears the
        // second; the next received line reverses both in ar5000_begin_parse, and ar5000_check
        // looks at reply_flag.
        st.awaiting_reply = 255;
        dev->reply_flag = 0;
        // The command is complete, so the echo is emptied and the next byte is stored at its
        // start.
        echo[0] = 0;
        dev->transmit_index = 0;
        const DWORD now = engine_tick_now();
        st.command_tick = now;
        dev->driver_word = now;
        return 0;
    }
    const WORD index = dev->transmit_index;
    // Leaves room for the closing zero. Past the limit the echo stops growing, but the byte has
    // already been queued and is still sent.
    if (index + 1 < AOR_RECEIVE_LINE_SIZE) {
        echo[index] = char(byte);
        echo[index + 1] = 0;
        dev->transmit_index = WORD(index + 1);
    }
    return 0;
}

// Stops at the first refused byte and returns 1. Bytes queued before it stay in the queue.
int ar5000_puts(device* dev, const char* text) {
    for (; *text != 0; ++text)
        if (ar5000_putc(dev, BYTE(*text)) != 0) return 1;
    return 0;
}

int ar5000_vprintf(device* dev, const char* format, va_list arguments) {
    // A fixed buffer: commands are formatted on the port thread, which allocates nothing.
    char text[128];
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    // A cut command could do something else: it is not sent at all.
    if (length < 0 || std::size_t(length) >= sizeof text) return 1;
    return ar5000_puts(dev, text);
}

int ar5000_printf(device* dev, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int refused = ar5000_vprintf(dev, format, arguments);
    va_end(arguments);
    return refused;
}

int ar5000_send_level_query(device* dev) {
    ar5000_private& st = ar5000_state(dev);
    // One byte longer than the stored query and zeroed, so the text is terminated even when
    // level_query fills its whole field. An empty query falls back to LM.
    char query[sizeof st.level_query + 1] = {};
    std::memcpy(query, st.level_query, sizeof st.level_query);
    return ar5000_puts(dev, query[0] != 0 ? query : "LM\r");
}

// A bare carriage return goes through ar5000_putc like any command, so it clears reply_flag and
// starts a new wait.
int ar5000_send_prompt(device* dev) {
    return ar5000_putc(dev, '\r');
}

// ---- Reception and the token walk ----------------------------------------------------------

void ar5000_receive_with(device* dev, void (*line_done)(device* dev),
                         bool (*raw_byte)(device* dev, WORD item)) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = reinterpret_cast<char*>(dev->line_buffers);
    // Empties the receive queue in one call. A line that is still incomplete stays in the buffer,
    // and receive_index carries its length over to the next call.
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return;
        // The hook sees an item before the error check and before line assembly. Returning true
        // consumes the item, so it never reaches the line.
        if (raw_byte != nullptr && raw_byte(dev, item)) continue;
        if (item & PORT_ITEM_LINE_ERROR_BITS) {
            // What was gathered before a damaged byte is thrown away, so a line is not parsed with
            // a hole in it.
            dev->receive_index = 0;
            continue;
        }
        const char byte = char(item & 0xFF);
        // Line feeds are ignored; the carriage return alone ends a line.
        if (byte == '\n') continue;
        WORD index = dev->receive_index;
        // Guards the writes below against an index that is already out of range. The last position
        // is kept for the closing zero.
        if (index >= AOR_RECEIVE_LINE_SIZE - 1) index = 0;
        if (byte == '\r') {
            line[index] = 0;
            // The index is reset before the callback runs. The text itself stays in the buffer and
            // is valid until the next byte is stored.
            dev->receive_index = 0;
            line_done(dev);
            continue;
        }
        line[index] = byte;
        ++index;
        // A line the buffer cannot hold is dropped whole.
        dev->receive_index = index >= AOR_RECEIVE_LINE_SIZE - 1 ? 0 : index;
    }
}

// Must run before the tokens of a line are read. It settles the wait for a reply and brings the
// next step of the state machine forward.
void ar5000_begin_parse(device* dev, timer_callback step) {
    ar5000_private& st = ar5000_state(dev);
    // The first line of any content counts as the reply to the last command. A line that arrives
    // while nothing is awaited leaves reply_flag as it was.
    if (st.awaiting_reply != 0) dev->reply_flag = 255;
    st.awaiting_reply = 0;
    device_step_cancel(dev);
    // The pending step was armed with the full delay of its state. Replacing it with a delay of 1
    // lets the sequence go on as soon as the radio has answered; an idle device gets no timer.
    if (dev->driver_state != AR5000_STATE_IDLE) device_step_arm(dev, 1, step);
    // Cleared for each line, so the flag afterwards says whether this very line reported an empty
    // memory channel.
    st.empty_memory = 0;
}

// Splits a line into two-letter names and lets the matching reader consume what follows. In
// "RF0145000000 XX12 MD1" the RF and MD values are read and XX12 is passed over. A space between
// tokens is not required after a successful read.
void ar5000_walk_tokens(device* dev, const char* line, const ar5000_token* tokens, std::size_t count) {
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '-' || *p == '?')
            ++p;
        if (*p == 0) break;
        ar5000_token_result result = AR5000_TOKEN_SKIP;
        // A name needs two characters. A single leftover character falls through with the SKIP
        // result and is passed over.
        if (p[1] != 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (tokens[i].name[0] != p[0] || tokens[i].name[1] != p[1]) continue;
                // The reader works on a copy of the position. If it refuses after moving the copy,
                // the skip below still starts at the token's name.
                const char* cursor = p + 2;
                result = tokens[i].read(dev, &cursor);
                if (result == AR5000_TOKEN_OK) p = cursor;
                break;
            }
        }
        // Ends the walk without setting AR5000_REPLY_LINE, unlike END_LINE, which leaves the loop
        // and sets it.
        if (result == AR5000_TOKEN_END_QUIET) return;
        if (result == AR5000_TOKEN_END_LINE) break;
        // Moves to the next space. The separator loop has already stopped on some other character,
        // so this advances by at least one and the walk cannot stall.
        if (result == AR5000_TOKEN_SKIP)
            while (*p != 0 && *p != ' ')
                ++p;
    }
    dev->link_control_1 |= AR5000_REPLY_LINE;
}

// Reads exactly `count` digits. The cursor and the value are written only on success, so after a
// failure the caller still has both as they were. With skip_points, dots are passed over and not
// counted: "145.5" with a count of 4 gives 1455.
bool ar5000_read_digits(const char** cursor, int count, DWORD* value, bool skip_points) {
    const char* p = *cursor;
    DWORD result = 0;
    for (int taken = 0; taken < count; ++p) {
        if (skip_points && *p == '.') continue;
        if (!is_digit(*p)) return false;
        result = result * 10 + DWORD(*p - '0');
        ++taken;
    }
    *cursor = p;
    *value = result;
    return true;
}

// Returns true when the last command was answered. Otherwise it sends a bare carriage return and
// moves back one state, so that the command before is sent again after AR5000_CHECK_DELAY. This
// relies on the command having been sent by the state numbered one lower.
bool ar5000_check(device* dev, long* delay) {
    if (dev->reply_flag != 0) return true;
    ar5000_send_prompt(dev);
    // Must follow the prompt, because ar5000_putc clears the flag on a carriage return. Set here,
    // it lets the earlier state pass its own check and repeat its command.
    dev->reply_flag = 255;
    dev->driver_state = BYTE(dev->driver_state - 1);
    *delay = long(AR5000_CHECK_DELAY);
    return false;
}

// ---- AR5000 replies ------------------------------------------------------------------------

namespace {

using token_result = ar5000_token_result;

scan_vfo_record& current(device* dev) {
    return dev->current_vfo;
}

// Accepts '1' to '4', or '0' followed by a second digit from '1' to '4'. In the second form, "0 3"
// for example, the second digit is checked and consumed, but 0 is what gets stored.
token_result read_antenna(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] < '0' || p[0] > '4') return AR5000_TOKEN_SKIP;
    const BYTE antenna = BYTE(p[0] - '0');
    ++p;
    if (*p == ' ') ++p;
    if (antenna == 0) {
        if (*p < '1' || *p > '4') return AR5000_TOKEN_SKIP;
        ++p;
        if (*p == ' ') ++p;
    }
    current(dev).antenna = antenna;
    *cursor = p;
    // Bit 0x200 is common to the readers here, and the lower bit says which kind of value arrived:
    // 0x008 for the antenna, 0x010 for the attenuator, 0x001 for the frequency.
    dev->link_control_1 |= 0x208;
    return AR5000_TOKEN_OK;
}

// Two digits, of which only the second is stored: "12" gives attenuation 2. The first must be '0'
// or '1'.
token_result read_attenuator(device* dev, const char** cursor) {
    const char* p = *cursor;
    if ((p[0] != '0' && p[0] != '1') || p[1] < '0' || p[1] > '2') return AR5000_TOKEN_SKIP;
    current(dev).attenuation = BYTE(p[1] - '0');
    *cursor = p + 2;
    dev->link_control_1 |= 0x210;
    return AR5000_TOKEN_OK;
}

// The digit is checked and consumed so the walk can go on, but its value is not stored.
token_result read_flag_only(device* dev, const char** cursor) {
    if (**cursor != '0' && **cursor != '1') return AR5000_TOKEN_SKIP;
    ++*cursor;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_bank(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c == 0) return AR5000_TOKEN_SKIP;
    // Replaces the low four bits of status_flags with the bank and leaves the other flags alone.
    // AR5000_STATUS_BN records that a bank was reported.
    dev->status_flags = (dev->status_flags & ~DWORD(0x0F)) | AR5000_STATUS_BN | (DWORD(c - '0') & 0x0F);
    ++*cursor;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_bandwidth(device* dev, const char** cursor) {
    const int code = ar5000_reply_bandwidth(**cursor);
    if (code < 0) return AR5000_TOKEN_SKIP;
    current(dev).bandwidth = BYTE(code);
    ++*cursor;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_cn(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0 || p[1] == 0) return AR5000_TOKEN_SKIP;
    // Two characters are required and consumed, but only the fact that CN was answered is kept.
    dev->status_flags |= AR5000_STATUS_CN;
    *cursor = p + 2;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

// One digit 0..`highest` into a byte of the current VFO.
token_result read_cw(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '7', AR5000_VFO_CW);
}

token_result read_en(device* dev, const char** cursor) {
    return ar5000_read_digit(dev, cursor, '4', AR5000_VFO_EN);
}

token_result read_filter_byte(device* dev, const char** cursor, bool high) {
    const char c = **cursor;
    if (c < '0' || c > '3') return AR5000_TOKEN_SKIP;
    WORD filter = ar5000_vfo_word(current(dev), AR5000_VFO_FILTER);
    // Replaces one half of the filter word and keeps the other. With 0x0102 stored, an HP value of
    // 3 gives 0x0302 and an LP value of 3 gives 0x0103.
    filter = high ? WORD((filter & 0x00FF) | ((c - '0') << 8)) : WORD((filter & 0xFF00) | (c - '0'));
    ar5000_set_vfo_word(current(dev), AR5000_VFO_FILTER, filter);
    ++*cursor;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_hp(device* dev, const char** cursor) {
    return read_filter_byte(dev, cursor, true);
}

token_result read_lp(device* dev, const char** cursor) {
    return read_filter_byte(dev, cursor, false);
}

// Takes one state character and two hex digits. With bandwidth code 4, " 60" means squelch open
// and raw level 0x60, which becomes -94 dBm and a signal of 66.
token_result read_level(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0) return AR5000_TOKEN_SKIP;
    const int high = hex_value(p[1]);
    // The second digit is looked at only when the first was valid, so a line that ends early is
    // not read past its zero.
    const int low = high >= 0 ? hex_value(p[2]) : -1;
    if (low < 0) return AR5000_TOKEN_SKIP;
    const BYTE raw = BYTE(high * 16 + low);
    // The space is data here, not a separator, which is why the reader must look at it before the
    // walk could skip it.
    dev->squelch_open = p[0] == ' ' ? 255 : 0;
    const BYTE code = current(dev).bandwidth;
    // The bandwidth must be known before the level, because it selects the curve. A code above 6
    // has no digit in the table, and the raw level is then kept unconverted.
    dev->signal = code < 7 ? ar5000_signal_byte(ar5000_level_dbm(bandwidth_digits[code] - '0', raw)) : raw;
    *cursor = p + 3;
    dev->link_control_1 |= 0x240;
    return AR5000_TOKEN_OK;
}

token_result read_mode(device* dev, const char** cursor) {
    const int modulation = ar5000_reply_modulation(**cursor);
    if (modulation < 0) return AR5000_TOKEN_SKIP;
    current(dev).modulation = BYTE(modulation);
    ++*cursor;
    dev->link_control_1 |= 0x202;
    return AR5000_TOKEN_OK;
}

token_result read_rf(device* dev, const char** cursor) {
    DWORD frequency = 0;
    if (!ar5000_read_digits(cursor, 10, &frequency)) return AR5000_TOKEN_SKIP;
    current(dev).frequency = frequency;
    dev->link_control_1 |= 0x201;
    return AR5000_TOKEN_OK;
}

token_result read_rq(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0 || !fixed_digits(p + 1, 3)) return AR5000_TOKEN_SKIP;
    // A '+' in front of the three digits means the squelch is open; any other character there
    // means closed.
    dev->squelch_open = p[0] == '+' ? 255 : 0;
    current(dev).squelch_level = BYTE((p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'));
    *cursor = p + 4;
    dev->link_control_1 |= 0x240;
    return AR5000_TOKEN_OK;
}

token_result read_sc(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0 || p[1] == 0 || p[2] == 0) return AR5000_TOKEN_SKIP;
    // From now on ar5000_apply_vfo sends a changed scan group early, before the volume, instead of
    // near the end.
    dev->status_flags |= AR5000_STATUS_SC;
    const int group = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0') + 1;
    ar5000_set_vfo_word(current(dev), AR5000_VFO_SCAN_GROUP, WORD(group));
    *cursor = p + 3;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_st(device* dev, const char** cursor) {
    DWORD step = 0;
    if (!ar5000_read_digits(cursor, 6, &step)) return AR5000_TOKEN_SKIP;
    current(dev).step = step;
    dev->link_control_1 |= 0x204;
    return AR5000_TOKEN_OK;
}

token_result read_vfo(device* dev, const char** cursor) {
    // The walk passes the cursor just behind the two-letter name, so the character before it is
    // the second letter, 'A' to 'E'.
    ar5000_state(dev).vfo_letter = BYTE((*cursor)[-1]);
    dev->link_control_1 |= 0x200;
    // The reply may consist of the VFO letter alone. If something else follows it must be a
    // ten-digit frequency; when that is refused the letter has still been stored.
    if (**cursor == ' ' || **cursor == 0) return AR5000_TOKEN_OK;
    DWORD frequency = 0;
    if (!ar5000_read_digits(cursor, 10, &frequency)) return AR5000_TOKEN_SKIP;
    current(dev).frequency = frequency;
    dev->link_control_1 |= 0x001;
    return AR5000_TOKEN_OK;
}

// The three digits must be there and are consumed, but the volume of the current VFO is left as it
// is.
token_result read_vl(device* dev, const char** cursor) {
    DWORD value = 0;
    if (!ar5000_read_digits(cursor, 3, &value)) return AR5000_TOKEN_SKIP;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_mx(device* dev, const char** cursor) {
    return ar5000_read_memory_channel(dev, cursor);
}

// Searched from the top for each token. The names are all different, so the order of the entries
// has no effect.
constexpr ar5000_token ar5000_tokens[] = {
    {"AC", ar5000_read_agc}, {"AN", read_antenna},   {"AT", read_attenuator},  {"AU", read_flag_only},
    {"BN", read_bank},       {"BW", read_bandwidth}, {"CN", read_cn},          {"CW", read_cw},
    {"EN", read_en},         {"GA", ar5000_read_ga}, {"HP", read_hp},          {"LC", read_level},
    {"LM", read_level},      {"LP", read_lp},        {"MD", read_mode},        {"MP", ar5000_read_mp},
    {"MR", ar5000_read_mr},  {"MX", read_mx},        {"RF", read_rf},          {"RQ", read_rq},
    {"SC", read_sc},         {"ST", read_st},        {"TM", ar5000_read_text}, {"TT", ar5000_read_text},
    {"VA", read_vfo},        {"VB", read_vfo},       {"VC", read_vfo},         {"VD", read_vfo},
    {"VE", read_vfo},        {"VL", read_vl},
};

} // namespace

// ---- Readers both families' tables use -------------------------------------------------

ar5000_token_result ar5000_read_agc(device* dev, const char** cursor) {
    const char* found = std::strchr(agc_letters, **cursor);
    // strchr also finds the terminating zero of the letters, so the end of the line has to be
    // excluded explicitly.
    if (**cursor == 0 || found == nullptr) return AR5000_TOKEN_SKIP;
    current(dev).agc = BYTE(found - agc_letters);
    ++*cursor;
    dev->link_control_1 |= 0xA00;
    return AR5000_TOKEN_OK;
}

// The stored value is the digit itself, at offset `at` in the current VFO. `highest` is a
// character, such as '4', and not a number.
ar5000_token_result ar5000_read_digit(device* dev, const char** cursor, char highest, std::size_t at) {
    const char c = **cursor;
    if (c < '0' || c > highest) return AR5000_TOKEN_SKIP;
    ar5000_set_vfo_byte(current(dev), at, BYTE(c - '0'));
    ++*cursor;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

ar5000_token_result ar5000_read_ga(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c != '0' && c != '1') return AR5000_TOKEN_SKIP;
    ar5000_state(dev).ga_flag = c == '1' ? 255 : 0;
    ++*cursor;
    dev->link_control_1 |= 0x600;
    return AR5000_TOKEN_OK;
}

ar5000_token_result ar5000_read_mp(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c != '0' && c != '1') return AR5000_TOKEN_SKIP;
    // Locked out is stored as 255, the one value that ar5000_format_memory_line writes back as
    // MP1.
    current(dev).lockout_counter = c == '1' ? 255 : 0;
    ++*cursor;
    dev->link_control_1 |= 0x300;
    return AR5000_TOKEN_OK;
}

// MR has no value of its own to store. The tokens behind it are read by their own readers.
ar5000_token_result ar5000_read_mr(device*, const char** cursor) {
    if (**cursor == ' ') ++*cursor;
    return AR5000_TOKEN_OK;
}

// Text may contain spaces, so it is taken by length and not up to a separator. All eight
// characters must be present, or the old text is kept.
ar5000_token_result ar5000_read_text(device* dev, const char** cursor) {
    const char* p = *cursor;
    for (int i = 0; i < 8; ++i)
        if (p[i] == 0) return AR5000_TOKEN_SKIP;
    // Clears the whole field first, so nothing of an older text remains behind the eight new
    // characters.
    std::memset(current(dev).info_text, 0, sizeof current(dev).info_text);
    std::memcpy(current(dev).info_text, p, 8);
    *cursor = p + 8;
    dev->link_control_1 |= 0x220;
    return AR5000_TOKEN_OK;
}

// Reads the channel number and recognises an empty channel, as in "MX012 ---". For an empty one
// the fields are reset at once, since no values follow, and empty_memory is set.
ar5000_token_result ar5000_read_memory_channel(device* dev, const char** cursor) {
    DWORD channel = 0;
    if (!ar5000_read_digits(cursor, 3, &channel)) return AR5000_TOKEN_SKIP;
    scan_vfo_record& vfo = dev->current_vfo;
    vfo.channel_number = WORD(channel);
    const char* p = *cursor;
    if (p[0] == ' ' && p[1] == '-' && p[2] == '-' && p[3] == '-') {
        vfo.frequency = 0;
        vfo.step = 0;
        vfo.modulation = 0;
        vfo.attenuation = 0;
        vfo.antenna = 0;
        vfo.agc = 0;
        vfo.bandwidth = 0;
        // An empty channel is marked as locked out.
        vfo.lockout_counter = 255;
        std::memset(vfo.info_text, 0, sizeof vfo.info_text);
        ar5000_state(dev).empty_memory = 255;
        *cursor = p + 4;
    }
    dev->link_control_1 |= 0x280;
    return AR5000_TOKEN_OK;
}

void ar5000_parse_line(device* dev) {
    // Comes first because it clears empty_memory, which a reader may set again during the walk.
    ar5000_begin_parse(dev, ar5000_step);
    ar5000_walk_tokens(dev, aor_receive_line(dev), ar5000_tokens, std::size(ar5000_tokens));
}

void ar5000_receive(void* user_data, device* dev) {
    // The callback may arrive without a device. ar5000_open registers the device as the user data
    // as well, so it can be taken from there.
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    ar5000_receive_with(dev, ar5000_parse_line, nullptr);
}

// ---- Applying a requested record ----------------------------------------------------------

bool ar5000_apply_byte(device* dev, const scan_vfo_record& record, std::size_t at, const char* format, ...) {
    const BYTE wanted = ar5000_vfo_byte(record, at);
    // Compares the stored codes and not the characters sent, so two codes that share a digit still
    // count as a change. Returning false means nothing was sent.
    if (wanted == ar5000_vfo_byte(dev->current_vfo, at)) return false;
    va_list arguments;
    va_start(arguments, format);
    ar5000_vprintf(dev, format, arguments);
    va_end(arguments);
    // Recorded as soon as the command is queued, without waiting for an answer. Otherwise the next
    // call would find the same difference and send it again.
    ar5000_set_vfo_byte(dev->current_vfo, at, wanted);
    return true;
}

namespace {

// The adopt and keep rule of the device's own settings: with `adopt` the record's value becomes
// the setting (once); without `keep` the record takes the setting.
BYTE settle_setting(scan_vfo_record* record, BYTE* setting, BYTE value_in_record, WORD adopt, WORD keep) {
    // The flags are read once, before the adopt flag is cleared. With a setting of 100 and a
    // record value of 40: no flag gives 100, keep alone gives 40 and leaves the setting at 100,
    // and adopt gives 40 for both.
    const WORD flags = record->flags;
    if (flags & adopt) {
        *setting = value_in_record;
        record->flags = WORD(flags & ~adopt);
    }
    return (flags & keep) ? value_in_record : *setting;
}

} // namespace

// Changes both sides: the record receives the level in force, and the device setting may be
// replaced. The adopt flag is used up in the first call, so repeated calls with the same record
// give the same level.
BYTE ar5000_settle_da(device* dev, scan_vfo_record* record) {
    ar5000_private& st = ar5000_state(dev);
    BYTE setting = st.da_setting;
    const BYTE level = settle_setting(record, &setting, ar5000_vfo_byte(*record, AR5000_VFO_DA_LEVEL),
                                      AR5000_ADOPT_DA, AR5000_KEEP_DA);
    st.da_setting = setting;
    ar5000_set_vfo_byte(*record, AR5000_VFO_DA_LEVEL, level);
    return level;
}

BYTE ar5000_settle_volume(device* dev, scan_vfo_record* record) {
    ar5000_private& st = ar5000_state(dev);
    BYTE setting = st.volume_setting;
    record->volume =
        settle_setting(record, &setting, record->volume, AR5000_ADOPT_VOLUME, AR5000_KEEP_VOLUME);
    st.volume_setting = setting;
    return record->volume;
}

BYTE ar5000_settle_squelch(device* dev, scan_vfo_record* record) {
    ar5000_private& st = ar5000_state(dev);
    BYTE setting = st.squelch_setting;
    record->squelch_level =
        settle_setting(record, &setting, record->squelch_level, AR5000_ADOPT_SQUELCH, AR5000_KEEP_SQUELCH);
    st.squelch_setting = setting;
    return record->squelch_level;
}

// Sends at most one command per call and returns 1 after sending. The caller repeats the call with
// the same record until it returns 0, which means the current VFO matches. A null record counts as
// matching.
WORD ar5000_apply_vfo(device* dev, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 0;
    ar5000_private& st = ar5000_state(dev);
    scan_vfo_record& cur = dev->current_vfo;
    // Chooses the place of the SC command: before the volume when the radio has reported a scan
    // group, otherwise after EN and CW.
    const bool group_first = (dev->status_flags & AR5000_STATUS_SC) != 0;
    const WORD group = ar5000_vfo_word(*record, AR5000_VFO_SCAN_GROUP);

    if (record->step != cur.step) {
        ar5000_printf(dev, "ST%06lu\r", static_cast<unsigned long>(record->step % 1000000));
        cur.step = record->step;
        return 1;
    }
    const BYTE da = ar5000_settle_da(dev, record);
    if (da != ar5000_vfo_byte(cur, AR5000_VFO_DA_LEVEL)) {
        ar5000_printf(dev, "DA%03u\r", unsigned(da));
        ar5000_set_vfo_byte(cur, AR5000_VFO_DA_LEVEL, da);
        // The level just sent is the one in force, so a separate command for a waiting change
        // would only repeat it. Volume and squelch do the same below.
        st.da_pending = 0;
        return 1;
    }
    if (group_first && group != ar5000_vfo_word(cur, AR5000_VFO_SCAN_GROUP)) {
        ar5000_printf(dev, "SC%03u\r", unsigned(group % 128));
        ar5000_set_vfo_word(cur, AR5000_VFO_SCAN_GROUP, group);
        return 1;
    }
    const BYTE volume = ar5000_settle_volume(dev, record);
    if (volume != cur.volume) {
        ar5000_printf(dev, "VL%03u\r", unsigned(ar5000_volume_value(volume)));
        cur.volume = volume;
        st.volume_pending = 0;
        return 1;
    }
    const BYTE squelch = ar5000_settle_squelch(dev, record);
    if (squelch != cur.squelch_level) {
        // The radio's scale runs the other way from the stored level: a squelch of 141 is sent as
        // RQ114.
        ar5000_printf(dev, "RQ%03u\r", unsigned(255 - squelch));
        cur.squelch_level = squelch;
        st.squelch_pending = 0;
        return 1;
    }
    if (record->frequency != cur.frequency) {
        ar5000_printf(dev, "RF%010lu\r", static_cast<unsigned long>(record->frequency));
        cur.frequency = record->frequency;
        return 1;
    }
    // The || chain stops at the first call that sends something, which keeps to one command per
    // pass.
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_MODULATION, "MD%c\r",
                          ar5000_mode_digit(record->modulation)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_ATTENUATION, "AT%c\r",
                          ar5000_attenuator_digit(record->frequency, record->attenuation)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_ANTENNA, "AN%u\r", unsigned(record->antenna % 5)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_BANDWIDTH, "BW%c\r",
                          ar5000_bandwidth_digit(record->bandwidth)))
        return 1;
    const WORD filter = ar5000_vfo_word(*record, AR5000_VFO_FILTER);
    const WORD current_filter = ar5000_vfo_word(cur, AR5000_VFO_FILTER);
    // The whole byte is compared, although only its two low bits are sent.
    if ((filter & 0xFF) != (current_filter & 0xFF)) {
        ar5000_printf(dev, "LP%u\r", unsigned(filter & 3));
        // Only the LP half is taken over. The HP half keeps its current value, so that the next
        // call still sees that difference and sends HP.
        ar5000_set_vfo_word(cur, AR5000_VFO_FILTER, WORD((current_filter & 0xFF00) | (filter & 0xFF)));
        return 1;
    }
    if ((filter & 0xFF00) != (current_filter & 0xFF00)) {
        ar5000_printf(dev, "HP%u\r", unsigned((filter >> 8) & 3));
        // The LP halves are equal by now, so the whole word can be stored.
        ar5000_set_vfo_word(cur, AR5000_VFO_FILTER, filter);
        return 1;
    }
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_EN, "EN%u\r",
                          unsigned(ar5000_vfo_byte(*record, AR5000_VFO_EN) % 10)) ||
        ar5000_apply_byte(dev, *record, AR5000_VFO_CW, "CW%u\r",
                          unsigned(ar5000_vfo_byte(*record, AR5000_VFO_CW) % 10)))
        return 1;
    if (!group_first && group != ar5000_vfo_word(cur, AR5000_VFO_SCAN_GROUP)) {
        ar5000_printf(dev, "SC%03u\r", unsigned(group % 1000));
        ar5000_set_vfo_word(cur, AR5000_VFO_SCAN_GROUP, group);
        return 1;
    }
    // The mask keeps the index within the four letters.
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_AGC, "AC%c\r", agc_letters[record->agc & 3])) return 1;
    // Nothing is left to send. The copy brings over the fields that have no command here, such as
    // the channel number and the text.
    std::memcpy(&cur, record, sizeof cur);
    return 0;
}

// Sends one query per call and returns 1 with the last of a round. Starting at position 0, that is
// nine calls returning 0 and a tenth returning 1.
int ar5000_poll_next(device* dev) {
    ar5000_private& st = ar5000_state(dev);
    BYTE position = st.poll_position;
    // A stored position beyond the table starts a new round instead of reading past its end.
    if (position >= std::size(poll_queries)) position = 0;
    ar5000_puts(dev, poll_queries[position]);
    ++position;
    const bool wrapped = position >= std::size(poll_queries);
    st.poll_position = wrapped ? 0 : position;
    return wrapped ? 1 : 0;
}

// ---- The AR5000 itself ---------------------------------------------------------------------

namespace {

// Sends a setting changed outside a record, if one is waiting, and tells whether a command went
// out. It uses the device settings and leaves the current VFO untouched.
bool ar5000_send_pending(device* dev, ar5000_pending which, ar5000_pending_place) {
    ar5000_private& st = ar5000_state(dev);
    switch (which) {
    case AR5000_PENDING_SQUELCH:
        if (st.squelch_pending == 0) return false;
        // The mark is cleared along with sending, so each change is sent once.
        st.squelch_pending = 0;
        ar5000_printf(dev, "RQ%03u\r", unsigned(255 - st.squelch_setting));
        return true;
    case AR5000_PENDING_DA:
        if (st.da_pending == 0) return false;
        st.da_pending = 0;
        ar5000_printf(dev, "DA%03u\r", unsigned(st.da_setting));
        return true;
    case AR5000_PENDING_VOLUME:
        if (st.volume_pending == 0) return false;
        st.volume_pending = 0;
        ar5000_printf(dev, "VL%03u\r", unsigned(ar5000_volume_value(st.volume_setting)));
        return true;
    }
    return false;
}

std::size_t ar5000_memory_line(const device*, const scan_vfo_record& record, char* out,
                               std::size_t capacity) {
    return ar5000_format_memory_write(record, out, capacity);
}

DWORD ar5000_tune_delay(device* dev) {
    return ar5000_state(dev).last_signal != 0 ? dev->MinDwell : dev->CmdDelay;
}

// Filled by position, so the order must follow the members of ar5000_family.
constexpr ar5000_family ar5000_skeleton = {
    ar5000_step,
    ar5000_apply_vfo,
    ar5000_poll_next,
    ar5000_memory_line,
    ar5000_send_pending,
    "MR%03u\r",
    75,
    ar5000_tune_delay,
    nullptr,
    AR5000_STATE_MEM_READ,
    ar5000_check_frequency,
};

// One state of the open sequence: an optional check of the previous command's reply, the
// command, the next state and its delay.
struct ar5000_open_step {
    // When set, the state first requires an answer to the command of the state before it.
    bool check;
    // Null marks the one state whose command depends on a setting and has to be formatted when it
    // is sent.
    const char* command;
    BYTE next;
    // The longest wait before the next state; a reply brings that state forward through
    // ar5000_begin_parse.
    WORD delay;
};

// Indexed by the state number less AR5000_STATE_OPEN, so the rows must follow the states without
// gaps. The numbering must also be consecutive because ar5000_check goes back by one.
constexpr ar5000_open_step open_sequence[] = {
    /* 1 */ {false, "VE\r", 2, 500},
    /* 2 */ {true, "VL\r", 3, 500},
    /* 3 */ {true, "RQ114\r", 4, 500},
    /* 4 */ {true, "EX\r", 5, 200},
    /* 5 */ {false, "VE\r", 6, 500},
    /* 6 */ {true, "AU0\r", 7, 500},
    /* 7 */ {true, "VR\r", 8, 500},
    /* 8 */ {true, "ST000001\r", 9, 500},
    /* 9 */ {true, "DS1\r", 10, 500},
    /* 10 */ {true, "QM0\r", 11, 500},
    /* 11 */ {true, "RX\r", 12, 500},
    /* 12 */ {true, "LM\r", 13, 100},
    /* 13 */ {true, "BN\r", 14, 500},
    /* 14 */ {false, "CN\r", 15, 500},
    /* 15 */ {false, "SC\r", 16, 500},
    /* 16 */ {false, nullptr, 17, 500}, // the DA setting
    /* 17 */ {true, "DB000\r", 18, 500},
};

void ar5000_run_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const BYTE state = dev->driver_state;
    if (state >= AR5000_STATE_OPEN && state < AR5000_STATE_OPEN_POLL) {
        const ar5000_open_step& step = open_sequence[state - AR5000_STATE_OPEN];
        // The check has already set the earlier state and the delay, so this step only has to
        // return.
        if (step.check && !ar5000_check(dev, delay)) return;
        if (state == AR5000_STATE_OPEN) {
            dev->sample_counter = 0;
            dev->link_control_1 = 0;
            // Stands until a VA to VE reply names another VFO.
            st.vfo_letter = 'E';
        }
        if (step.command != nullptr)
            ar5000_puts(dev, step.command);
        else
            ar5000_printf(dev, "DA%03u\r", unsigned(st.da_setting));
        ar5000_go(dev, step.next, step.delay, delay);
        return;
    }
    switch (state) {
    case AR5000_STATE_OPEN_POLL:
        if (!ar5000_check(dev, delay)) return;
        ar5000_open_poll_state(dev, ar5000_skeleton, delay);
        return;
    case AR5000_STATE_OPEN_DONE:
        ar5000_done(dev, delay);
        return;
    case AR5000_STATE_MEM_READ:
    case AR5000_STATE_MEM_READ_POLL:
    case AR5000_STATE_MEM_READ_DONE:
        ar5000_memory_read_state(dev, ar5000_skeleton, AR5000_STATE_MEM_READ, delay);
        return;
    default:
        // States not handled above are offered to the shared skeleton. One that it does not know
        // either sends the device to idle with no further timer.
        if (ar5000_run_shared_state(dev, ar5000_skeleton, delay)) return;
        dev->driver_state = AR5000_STATE_IDLE;
        *delay = -1;
        return;
    }
}

} // namespace

const ar5000_family& ar5000_family_of_ar5000() {
    return ar5000_skeleton;
}

// Common timer entry for the family. The parameter hides the function of the same name in this
// file, so the state function that runs is the one passed in.
void ar5000_run_step(void* user_data, void (*ar5000_run_state)(device* dev, long* delay),
                     timer_callback step) {
    device* dev = static_cast<device*>(user_data);
    // The timer that led here has fired, so its handle is cleared before the state runs and may
    // arm or cancel another.
    dev->timer_node = 0;
    // Negative means no further step; a state that wants to go on sets a delay of 0 or more.
    long delay = -1;
    ar5000_run_state(dev, &delay);
    if (delay >= 0) device_step_arm(dev, DWORD(delay), step);
}

// Passes itself on as the step to arm, so each new timer comes back here with the same state
// function.
void ar5000_step(timer_node*, void* user_data) {
    ar5000_run_step(user_data, ar5000_run_state, ar5000_step);
}

// Returns 0 for a frequency from 5000 up to, but not including, 2600000000. Outside that range it
// puts 400000000 into the record and returns 1, so a caller that goes on has a usable value. A
// null record also gives 1.
WORD ar5000_check_frequency(device*, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 1;
    const DWORD frequency = record->frequency;
    if (frequency >= 5000u && frequency < 2600000000u) return 0;
    record->frequency = 400000000u;
    return 1;
}

// Only starts the open sequence. SCAN_OK means that the port exists and the first step is armed;
// the radio has not been asked anything yet.
WORD ar5000_open(device* dev) {
    // Runs before the values set below, so they are not overwritten by the defaults.
    ar5000_fill_defaults(dev);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, ar5000_receive, nullptr, dev);
    // Four bytes take the terminating zero along with the query.
    std::memcpy(ar5000_state(dev).level_query, "LM\r", 4);
    dev->receive_index = 0;
    dev->driver_state = AR5000_STATE_OPEN;
    dev->capability_word |= capability_system_4;
    dev->sample_counter = 0;
    // Armed last, when the receive callback and the starting state are in place for the first
    // step.
    device_step_arm(dev, 10, ar5000_step);
    return SCAN_OK;
}

// Entry point for the operations on this driver. Opening is handled here, control is accepted
// without doing anything, and the rest goes to the code shared by the family.
WORD ar5000_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return ar5000_open(dev);
    case DRV_CONTROL:
        return SCAN_OK;
    default: {
        bool handled = false;
        const WORD status = ar5000_common_op(dev, ar5000_skeleton, op, engine, pointer, &handled);
        // An operation that nobody handled is reported as success, not as an error.
        return handled ? status : SCAN_OK;
    }
    }
}
