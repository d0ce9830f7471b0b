// The AR5000 driver and the skeleton it shares with the AR5001D/AR2300 family.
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
constexpr char agc_letters[] = "012F";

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
    BYTE raw;
    signed char dbm;
};
constexpr int level_points = 6;
constexpr level_point level_curves[7][level_points] = {
    {{0x00, -110}, {0x40, -103}, {0x80, -84}, {0xC0, -53}, {0xFF, -9}, {0xFF, -9}},
    {{0x00, -107}, {0x40, -100}, {0x80, -79}, {0xBF, -47}, {0xFF, 0}, {0xFF, 0}},
    {{0x00, -111}, {0x40, -103}, {0x80, -82}, {0xBF, -48}, {0xFF, 0}, {0xFF, 0}},
    {{0x00, -109}, {0x3E, -101}, {0x7D, -81}, {0xBB, -47}, {0xF9, 0}, {0xFF, 0}},
    {{0x00, -105}, {0x3F, -98}, {0x7E, -78}, {0xBC, -46}, {0xFB, 0}, {0xFF, 0}},
    {{0x00, -101}, {0x3D, -94}, {0x7A, -75}, {0xB6, -44}, {0xF3, 0}, {0xFF, 0}},
    {{0x00, -110}, {0x3D, -102}, {0x7B, -82}, {0xB8, -48}, {0xF5, 0}, {0xFF, 0}},
};

struct model_defaults {
    WORD baud;
    BYTE data_bits_code, stop_bits_code;
    WORD min_lockup, max_lockup, am_add_lock, cmd_delay, min_dwell, false_alarm, obs_reqd;
    DWORD slew;
};
constexpr model_defaults defaults = {9600, 3, 1, 5, 5, 0, 5, 100, 5, 1, 10000000};

constexpr BYTE open_squelch = 142;
constexpr BYTE open_volume = 64;
constexpr BYTE default_squelch = 114; // a setter's "default" value
constexpr DWORD check_delay = 500;
constexpr DWORD reprompt_wait = 250; // a hook's wait for a level reply before asking again
constexpr DWORD sweep_min_sample_delay = 40;
constexpr DWORD round_trip_timeout = 5000;
constexpr BYTE round_trip_queries = 10;
constexpr DWORD capability_system_4 = 1u << 4;

constexpr const char* poll_queries[] = {"RX\r", "EN\r", "CW\r", "LP\r", "HP\r",
                                        "BW\r", "AC\r", "AT\r", "AN\r", "LM\r"};

// ---- Small helpers -------------------------------------------------------------------------

template <typename Field> Field or_default(Field value, Field fallback) {
    return value != 0 ? value : fallback;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void count_up(device* dev, bool squelch_counter) {
    WORD value = squelch_counter ? dev->squelch_sample_counter : dev->sample_counter;
    aor_count_up(&value);
    if (squelch_counter)
        dev->squelch_sample_counter = value;
    else
        dev->sample_counter = value;
}

void drain_receive(device* dev) {
    if (port_slot* slot = device_port_slot(dev))
        while (port_rx_get(&slot->snapshot) != PORT_RX_EMPTY) {
        }
}

bool fixed_digits(const char* at, int count) {
    for (int i = 0; i < count; ++i)
        if (!is_digit(at[i])) return false;
    return true;
}

} // namespace

// ---- Record access -------------------------------------------------------------------------

ar5000_private& ar5000_state(device* dev) {
    return *reinterpret_cast<ar5000_private*>(dev->driver_area);
}

char* ar5000_raw_command(device* dev) {
    return reinterpret_cast<char*>(dev->other_settings_3543);
}

BYTE* ar5000_band_scope(device* dev) {
    return dev->other_settings_2750;
}

char* ar5000_command_echo(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers) + AOR_RECEIVE_LINE_SIZE;
}

BYTE ar5000_vfo_byte(const scan_vfo_record& vfo, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&vfo)[at];
}

void ar5000_set_vfo_byte(scan_vfo_record& vfo, std::size_t at, BYTE value) {
    reinterpret_cast<BYTE*>(&vfo)[at] = value;
}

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
    return mode_digits[modulation & 0x0F];
}

int ar5000_reply_modulation(char digit) {
    if (digit < '0' || digit > '4') return -1;
    return reply_modes[digit - '0'];
}

char ar5000_bandwidth_digit(BYTE code) {
    return bandwidth_digits[code % 7];
}

int ar5000_reply_bandwidth(char digit) {
    if (digit < '0' || digit > '6') return -1;
    const int d = digit - '0';
    return d < 3 ? d + 4 : d - 3;
}

BYTE ar5000_volume_value(BYTE volume) {
    return volume_table[volume];
}

int ar5000_level_dbm(int bandwidth_digit, BYTE raw) {
    if (bandwidth_digit < 0 || bandwidth_digit > 6) return 0;
    const level_point* curve = level_curves[bandwidth_digit];
    for (int i = 1; i < level_points; ++i) {
        const level_point& a = curve[i - 1];
        const level_point& b = curve[i];
        if (raw > b.raw) continue;
        if (b.raw == a.raw) return b.dbm;
        return a.dbm + (b.dbm - a.dbm) * (int(raw) - a.raw) / (b.raw - a.raw);
    }
    return curve[level_points - 1].dbm;
}

BYTE ar5000_signal_byte(int dbm) {
    return BYTE(unsigned(2 * (dbm + 127)) & 0xFF);
}

char ar5000_attenuator_digit(DWORD frequency, BYTE attenuation) {
    if (frequency >= 1000000000u) return '0';
    if (frequency < 230000000u) return char('0' + attenuation % 3);
    return attenuation != 0 ? '1' : '0';
}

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

std::size_t ar5000_format_memory_line(const scan_vfo_record& record, const ar5000_memory_fields& fields,
                                      char* out, std::size_t capacity) {
    if (out == nullptr || fields.mode == nullptr) return 0;
    char text[9];
    ar5000_format_memory_text(record.info_text, text);
    const DWORD step = record.step == 0 ? 1 : record.step;
    const int length = std::snprintf(
        out, capacity, "MX%0*u RF%010lu AU0 ST%06lu MD%s BW%c LP%u HP%u EN%u MP%c AT%c TM%s\r",
        fields.channel_digits, fields.channel, static_cast<unsigned long>(record.frequency),
        static_cast<unsigned long>(step % 1000000), fields.mode, fields.bandwidth, fields.low_pass % 10,
        fields.high_pass % 10, unsigned(ar5000_vfo_byte(record, AR5000_VFO_EN) % 10),
        record.lockout_counter == 255 ? '1' : '0',
        ar5000_attenuator_digit(record.frequency, record.attenuation), text);
    return length > 0 && std::size_t(length) < capacity ? std::size_t(length) : 0;
}

std::size_t ar5000_format_memory_write(const scan_vfo_record& record, char* out, std::size_t capacity) {
    const WORD filter = ar5000_vfo_word(record, AR5000_VFO_FILTER);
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
        port_tx_put(&slot->snapshot, port_item(PORT_ITEM_PAUSE + pause));
        st.awaiting_reply = 255;
        dev->reply_flag = 0;
        echo[0] = 0;
        dev->transmit_index = 0;
        const DWORD now = engine_tick_now();
        st.command_tick = now;
        dev->driver_word = now;
        return 0;
    }
    const WORD index = dev->transmit_index;
    if (index + 1 < AOR_RECEIVE_LINE_SIZE) {
        echo[index] = char(byte);
        echo[index + 1] = 0;
        dev->transmit_index = WORD(index + 1);
    }
    return 0;
}

int ar5000_puts(device* dev, const char* text) {
    for (; *text != 0; ++text)
        if (ar5000_putc(dev, BYTE(*text)) != 0) return 1;
    return 0;
}

int ar5000_printf(device* dev, const char* format, ...) {
    char text[128];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // A cut command could do something else: it is not sent at all.
    if (length < 0 || std::size_t(length) >= sizeof text) return 1;
    return ar5000_puts(dev, text);
}

int ar5000_send_level_query(device* dev) {
    ar5000_private& st = ar5000_state(dev);
    char query[sizeof st.level_query + 1] = {};
    std::memcpy(query, st.level_query, sizeof st.level_query);
    return ar5000_puts(dev, query[0] != 0 ? query : "LM\r");
}

int ar5000_send_prompt(device* dev) {
    return ar5000_putc(dev, '\r');
}

// ---- Reception and the token walk ----------------------------------------------------------

void ar5000_receive_with(device* dev, void (*line_done)(device* dev),
                         bool (*raw_byte)(device* dev, WORD item)) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = reinterpret_cast<char*>(dev->line_buffers);
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return;
        if (raw_byte != nullptr && raw_byte(dev, item)) continue;
        if (item & PORT_ITEM_LINE_ERROR_BITS) {
            dev->receive_index = 0;
            continue;
        }
        const char byte = char(item & 0xFF);
        if (byte == '\n') continue;
        WORD index = dev->receive_index;
        if (index >= AOR_RECEIVE_LINE_SIZE - 1) index = 0;
        if (byte == '\r') {
            line[index] = 0;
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

void ar5000_begin_parse(device* dev, timer_callback step) {
    ar5000_private& st = ar5000_state(dev);
    if (st.awaiting_reply != 0) dev->reply_flag = 255;
    st.awaiting_reply = 0;
    device_step_cancel(dev);
    if (dev->driver_state != AR5000_STATE_IDLE) device_step_arm(dev, 1, step);
    st.empty_memory = 0;
}

void ar5000_walk_tokens(device* dev, const char* line, const ar5000_token* tokens, std::size_t count) {
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '-' || *p == '?')
            ++p;
        if (*p == 0) break;
        ar5000_token_result result = AR5000_TOKEN_SKIP;
        if (p[1] != 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (tokens[i].name[0] != p[0] || tokens[i].name[1] != p[1]) continue;
                const char* cursor = p + 2;
                result = tokens[i].read(dev, &cursor);
                if (result == AR5000_TOKEN_OK) p = cursor;
                break;
            }
        }
        if (result == AR5000_TOKEN_END_QUIET) return;
        if (result == AR5000_TOKEN_END_LINE) break;
        if (result == AR5000_TOKEN_SKIP)
            while (*p != 0 && *p != ' ')
                ++p;
    }
    dev->link_control_1 |= AR5000_REPLY_LINE;
}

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

bool ar5000_check(device* dev, long* delay) {
    if (dev->reply_flag != 0) return true;
    ar5000_send_prompt(dev);
    dev->reply_flag = 255;
    dev->driver_state = BYTE(dev->driver_state - 1);
    *delay = long(check_delay);
    return false;
}

// ---- AR5000 replies ------------------------------------------------------------------------

namespace {

using token_result = ar5000_token_result;

scan_vfo_record& current(device* dev) {
    return dev->current_vfo;
}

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
    dev->link_control_1 |= 0x208;
    return AR5000_TOKEN_OK;
}

token_result read_attenuator(device* dev, const char** cursor) {
    const char* p = *cursor;
    if ((p[0] != '0' && p[0] != '1') || p[1] < '0' || p[1] > '2') return AR5000_TOKEN_SKIP;
    current(dev).attenuation = BYTE(p[1] - '0');
    *cursor = p + 2;
    dev->link_control_1 |= 0x210;
    return AR5000_TOKEN_OK;
}

token_result read_flag_only(device* dev, const char** cursor) {
    if (**cursor != '0' && **cursor != '1') return AR5000_TOKEN_SKIP;
    ++*cursor;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_bank(device* dev, const char** cursor) {
    const char c = **cursor;
    if (c == 0) return AR5000_TOKEN_SKIP;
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

token_result read_level(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0) return AR5000_TOKEN_SKIP;
    const int high = hex_value(p[1]);
    const int low = high >= 0 ? hex_value(p[2]) : -1;
    if (low < 0) return AR5000_TOKEN_SKIP;
    const BYTE raw = BYTE(high * 16 + low);
    dev->squelch_open = p[0] == ' ' ? 255 : 0;
    const BYTE code = current(dev).bandwidth;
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
    dev->squelch_open = p[0] == '+' ? 255 : 0;
    current(dev).squelch_level = BYTE((p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'));
    *cursor = p + 4;
    dev->link_control_1 |= 0x240;
    return AR5000_TOKEN_OK;
}

token_result read_sc(device* dev, const char** cursor) {
    const char* p = *cursor;
    if (p[0] == 0 || p[1] == 0 || p[2] == 0) return AR5000_TOKEN_SKIP;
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
    ar5000_state(dev).vfo_letter = BYTE((*cursor)[-1]);
    dev->link_control_1 |= 0x200;
    if (**cursor == ' ' || **cursor == 0) return AR5000_TOKEN_OK;
    DWORD frequency = 0;
    if (!ar5000_read_digits(cursor, 10, &frequency)) return AR5000_TOKEN_SKIP;
    current(dev).frequency = frequency;
    dev->link_control_1 |= 0x001;
    return AR5000_TOKEN_OK;
}

token_result read_vl(device* dev, const char** cursor) {
    DWORD value = 0;
    if (!ar5000_read_digits(cursor, 3, &value)) return AR5000_TOKEN_SKIP;
    dev->link_control_1 |= 0x200;
    return AR5000_TOKEN_OK;
}

token_result read_mx(device* dev, const char** cursor) {
    return ar5000_read_memory_channel(dev, cursor);
}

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
    if (**cursor == 0 || found == nullptr) return AR5000_TOKEN_SKIP;
    current(dev).agc = BYTE(found - agc_letters);
    ++*cursor;
    dev->link_control_1 |= 0xA00;
    return AR5000_TOKEN_OK;
}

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
    current(dev).lockout_counter = c == '1' ? 255 : 0;
    ++*cursor;
    dev->link_control_1 |= 0x300;
    return AR5000_TOKEN_OK;
}

ar5000_token_result ar5000_read_mr(device*, const char** cursor) {
    if (**cursor == ' ') ++*cursor;
    return AR5000_TOKEN_OK;
}

ar5000_token_result ar5000_read_text(device* dev, const char** cursor) {
    const char* p = *cursor;
    for (int i = 0; i < 8; ++i)
        if (p[i] == 0) return AR5000_TOKEN_SKIP;
    std::memset(current(dev).info_text, 0, sizeof current(dev).info_text);
    std::memcpy(current(dev).info_text, p, 8);
    *cursor = p + 8;
    dev->link_control_1 |= 0x220;
    return AR5000_TOKEN_OK;
}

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
        vfo.lockout_counter = 255;
        std::memset(vfo.info_text, 0, sizeof vfo.info_text);
        ar5000_state(dev).empty_memory = 255;
        *cursor = p + 4;
    }
    dev->link_control_1 |= 0x280;
    return AR5000_TOKEN_OK;
}

void ar5000_parse_line(device* dev) {
    ar5000_begin_parse(dev, ar5000_step);
    ar5000_walk_tokens(dev, aor_receive_line(dev), ar5000_tokens, std::size(ar5000_tokens));
}

void ar5000_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    ar5000_receive_with(dev, ar5000_parse_line, nullptr);
}

// ---- Applying a requested record ----------------------------------------------------------

bool ar5000_apply_byte(device* dev, const scan_vfo_record& record, std::size_t at, const char* format, ...) {
    const BYTE wanted = ar5000_vfo_byte(record, at);
    if (wanted == ar5000_vfo_byte(dev->current_vfo, at)) return false;
    char text[128];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // A cut command could do something else: it is not sent at all.
    if (length > 0 && std::size_t(length) < sizeof text) ar5000_puts(dev, text);
    ar5000_set_vfo_byte(dev->current_vfo, at, wanted);
    return true;
}

namespace {

// The adopt and keep rule of the device's own settings: with `adopt` the record's value becomes
// the setting (once); without `keep` the record takes the setting.
BYTE settle_setting(scan_vfo_record* record, BYTE* setting, BYTE value_in_record, WORD adopt, WORD keep) {
    const WORD flags = record->flags;
    if (flags & adopt) {
        *setting = value_in_record;
        record->flags = WORD(flags & ~adopt);
    }
    return (flags & keep) ? value_in_record : *setting;
}

} // namespace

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

WORD ar5000_apply_vfo(device* dev, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 0;
    ar5000_private& st = ar5000_state(dev);
    scan_vfo_record& cur = dev->current_vfo;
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
    if ((filter & 0xFF) != (current_filter & 0xFF)) {
        ar5000_printf(dev, "LP%u\r", unsigned(filter & 3));
        ar5000_set_vfo_word(cur, AR5000_VFO_FILTER, WORD((current_filter & 0xFF00) | (filter & 0xFF)));
        return 1;
    }
    if ((filter & 0xFF00) != (current_filter & 0xFF00)) {
        ar5000_printf(dev, "HP%u\r", unsigned((filter >> 8) & 3));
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
    if (ar5000_apply_byte(dev, *record, AR5000_VFO_AGC, "AC%c\r", agc_letters[record->agc & 3])) return 1;
    std::memcpy(&cur, record, sizeof cur);
    return 0;
}

int ar5000_poll_next(device* dev) {
    ar5000_private& st = ar5000_state(dev);
    BYTE position = st.poll_position;
    if (position >= std::size(poll_queries)) position = 0;
    ar5000_puts(dev, poll_queries[position]);
    ++position;
    const bool wrapped = position >= std::size(poll_queries);
    st.poll_position = wrapped ? 0 : position;
    return wrapped ? 1 : 0;
}

// ---- Scan hooks ----------------------------------------------------------------------------

namespace {

void widen_extremes(scan_engine* engine) {
    if (engine->avg_signal < engine->signal_min) engine->signal_min = engine->avg_signal;
    if (engine->avg_signal > engine->signal_max) engine->signal_max = engine->avg_signal;
}

bool is_due(DWORD now, DWORD since, DWORD interval) {
    return TickDifference(now, since) > std::int32_t(interval);
}

} // namespace

WORD ar5000_scan_tune(device* dev, const ar5000_family& family, scan_engine* engine, scan_vfo_record* block) {
    if (dev->driver_state != AR5000_STATE_IDLE || block == nullptr) return 0xFFFF;
    ar5000_private& st = ar5000_state(dev);
    const DWORD now = engine_tick_now();
    if (st.awaiting_reply != 0) {
        // A reply that never came: a lone carriage return asks the radio for a prompt.
        if (is_due(now, st.command_tick, dev->round_trip + 500)) ar5000_send_prompt(dev);
        return 0xFFFF;
    }
    if (family.apply_vfo(dev, engine, block) != 0) return 0xFFFF;
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    const DWORD first_sample = now + family.tune_sample_delay(dev);
    if (engine != nullptr) engine->next_sample_tick = first_sample;
    st.last_poll_tick = first_sample;
    st.last_signal = 0;
    return 0;
}

BYTE ar5000_measure_hook(device* dev, const ar5000_family& family, scan_engine* engine) {
    ar5000_private& st = ar5000_state(dev);
    if (dev->link_control_1 & AR5000_REPLY_LEVEL) {
        dev->link_control_1 &= ~DWORD(AR5000_REPLY_LEVEL);
        count_up(dev, false);
        if (dev->squelch_open != 0) {
            st.last_signal = dev->signal;
            if (engine != nullptr) {
                engine->signal_sum = engine->signal_sum + dev->signal;
                engine->signal_obs = engine->signal_obs + 1;
                engine->avg_signal = BYTE(engine->signal_sum / engine->signal_obs);
                widen_extremes(engine);
            }
            count_up(dev, true);
        } else {
            st.last_signal = 0;
        }
    }
    if (dev->driver_state != AR5000_STATE_IDLE) return st.last_signal;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, st.last_poll_tick)) st.last_poll_tick = now;
    if (family.band_scope_poll != nullptr && family.band_scope_poll(dev, engine)) return st.last_signal;
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    if (st.awaiting_reply == 0) {
        bool sent = family.send_pending(dev, AR5000_PENDING_SQUELCH, AR5000_FROM_HOOK) ||
                    family.send_pending(dev, AR5000_PENDING_DA, AR5000_FROM_HOOK);
        if (!sent) {
            if (mode < SCAN_MODE_HIT || mode == SCAN_MODE_LEVEL_WINDOW) {
                if (dev->sample_counter < dev->ObsReqd) sent = ar5000_send_level_query(dev) == 0;
            } else if (family.send_pending(dev, AR5000_PENDING_VOLUME, AR5000_FROM_HOOK)) {
                sent = true;
            } else if (is_due(now, st.last_poll_tick, family.poll_interval_ms)) {
                family.poll_next(dev);
                sent = true;
            }
        }
        if (sent) st.last_poll_tick = now;
    } else if (is_due(now, st.last_poll_tick, reprompt_wait)) {
        ar5000_send_level_query(dev);
        st.last_poll_tick = now;
    }
    return st.last_signal;
}

BYTE ar5000_average_hook(device* dev, scan_engine* engine) {
    ar5000_private& st = ar5000_state(dev);
    const WORD wanted = dev->ObsReqd;
    if (dev->link_control_1 & AR5000_REPLY_LEVEL) {
        dev->link_control_1 &= ~DWORD(AR5000_REPLY_LEVEL);
        st.last_signal = dev->signal;
        count_up(dev, false);
        if (dev->squelch_open == 0) {
            st.last_signal = 0;
            if (engine != nullptr) {
                engine->avg_signal = 0;
                engine->signal_sum = 0;
                engine->signal_min = 0;
                engine->signal_max = 0;
                engine->signal_obs = wanted;
            }
            return 0;
        }
        count_up(dev, true);
        if (st.last_signal == 0) st.last_signal = 1;
        if (engine != nullptr) {
            const BYTE level = st.last_signal;
            if (engine->meas_continue == 0 && engine->signal_obs == 0)
                engine->avg_signal = level;
            else
                engine->avg_signal = BYTE((3u * engine->avg_signal + level) / 4u);
            engine->signal_sum = engine->signal_sum + level;
            engine->signal_obs = engine->signal_obs + 1;
            widen_extremes(engine);
            if (engine->signal_obs >= wanted) return st.last_signal;
        }
    }
    if (dev->driver_state == AR5000_STATE_IDLE) {
        const DWORD now = engine_tick_now();
        if (st.awaiting_reply == 0) {
            if (dev->sample_counter < wanted) {
                ar5000_send_level_query(dev);
                st.last_poll_tick = now;
            }
        } else if (is_due(now, st.last_poll_tick, reprompt_wait)) {
            ar5000_send_level_query(dev);
            st.last_poll_tick = now;
        }
    }
    return st.last_signal;
}

WORD ar5000_scan_hook(device* dev, const ar5000_family& family, int op, scan_engine* engine, void* pointer) {
    switch (op - DRV_SCAN_MODE_BASE) {
    case SCAN_MODE_NEXT:
    case SCAN_MODE_SETTLE:
        return ar5000_scan_tune(dev, family, engine, static_cast<scan_vfo_record*>(pointer));
    case SCAN_MODE_DWELL:
    case SCAN_MODE_CONFIRM:
        ar5000_measure_hook(dev, family, engine);
        return dev->sample_counter < dev->ObsReqd ? 1 : 0;
    case SCAN_MODE_HIT:
    case SCAN_MODE_HANG:
    case SCAN_MODE_FOLLOW:
    case SCAN_MODE_TONE_WAIT:
    case SCAN_MODE_TONE_RECHECK:
    case SCAN_MODE_QUALIFY:
    case SCAN_MODE_LEVEL_WINDOW:
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) return ar5000_average_hook(dev, engine);
        return ar5000_measure_hook(dev, family, engine);
    default:
        return 0;
    }
}

// ---- Shared states -------------------------------------------------------------------------

namespace {

void done(device* dev, long* delay) {
    device_command_done(dev);
    *delay = -1;
}

void go(device* dev, BYTE state, DWORD ms, long* delay) {
    dev->driver_state = state;
    *delay = long(ms);
}

void send_memory_recall(device* dev, const ar5000_family& family) {
    ar5000_printf(dev, family.memory_recall_format, unsigned(dev->requested_vfo.channel_number));
}

// The round-trip measurement: ten level queries, each after the previous reply.
void round_trip_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const DWORD now = engine_tick_now();
    if (st.round_trip_started != 0 && dev->reply_flag != 0) {
        ++st.round_trip_replies;
        // The first reply may still carry the wait of the open sequence.
        if (st.round_trip_replies >= 2) st.round_trip_sum = st.round_trip_sum + (now - st.lm_send_tick);
        if (st.round_trip_replies >= round_trip_queries) {
            dev->round_trip = st.round_trip_sum / round_trip_queries;
            go(dev, AR5000_STATE_OPEN_DONE, 10, delay);
            return;
        }
    }
    st.round_trip_started = 255;
    ar5000_send_level_query(dev);
    st.lm_send_tick = now;
    *delay = long(round_trip_timeout);
}

void sweep_next_state(device* dev, const ar5000_family& family, long* delay) {
    scan_vfo_record& vfo = dev->current_vfo;
    if (dev->stop_request != 0) {
        dev->stop_request = 0;
        done(dev, delay);
        return;
    }
    if (vfo.frequency < vfo.low_limit) vfo.frequency = vfo.low_limit;
    if (vfo.frequency >= vfo.high_limit) {
        vfo.frequency = vfo.low_limit;
        if (vfo.lockout_counter == 0) {
            done(dev, delay);
            return;
        }
    }
    for (ar5000_pending which : {AR5000_PENDING_VOLUME, AR5000_PENDING_DA, AR5000_PENDING_SQUELCH})
        if (family.send_pending(dev, which, AR5000_FROM_SWEEP)) {
            *delay = 500;
            return;
        }
    go(dev, AR5000_STATE_SWEEP_TUNE, 1, delay);
}

void sweep_read_state(device* dev, long* delay) {
    if ((dev->link_control_1 & AR5000_REPLY_LEVEL) == 0) {
        ar5000_send_prompt(dev);
        go(dev, AR5000_STATE_SWEEP_POLL, check_delay, delay);
        return;
    }
    count_up(dev, false);
    const DWORD sample_delay = dev->current_vfo.hang;
    if (dev->sample_counter < dev->ObsReqd) {
        go(dev, AR5000_STATE_SWEEP_POLL, sample_delay, delay);
        return;
    }
    if (!aor_sweep_take_reading(dev)) {
        go(dev, AR5000_STATE_SWEEP_POLL, sample_delay, delay);
        return;
    }
    go(dev, AR5000_STATE_SWEEP_NEXT, dev->CmdDelay, delay);
}

// The "MX" reply carries three digits: a channel of 1000 or more shows as its last three, and
// comparing the whole number would send the memory write back to its recall forever.
bool shows_requested_channel(device* dev) {
    return dev->current_vfo.channel_number == dev->requested_vfo.channel_number % 1000;
}

bool stop_requested(device* dev, long* delay) {
    if (dev->stop_request == 0) return false;
    dev->stop_request = 0;
    done(dev, delay);
    return true;
}

void raw_send_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const WORD position = st.raw_position;
    const char c = position < AR5000_RAW_COMMAND_SIZE ? ar5000_raw_command(dev)[position] : 0;
    if (c == 0) {
        go(dev, AR5000_STATE_RAW_CHECK, 500, delay);
        return;
    }
    ar5000_putc(dev, BYTE(c));
    st.raw_position = WORD(position + 1);
    if (c == '\r')
        go(dev, AR5000_STATE_RAW_CHECK, 500, delay);
    else
        *delay = 1;
}

} // namespace

bool ar5000_run_shared_state(device* dev, const ar5000_family& family, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    scan_vfo_record& requested = dev->requested_vfo;
    scan_vfo_record& cur = dev->current_vfo;
    switch (dev->driver_state) {
    case AR5000_STATE_ROUND_TRIP:
        round_trip_state(dev, delay);
        return true;
    case AR5000_STATE_MEM_WRITE:
        st.empty_memory = 0;
        dev->link_control_1 = 0;
        send_memory_recall(dev, family);
        go(dev, AR5000_STATE_MEM_WRITE_SELECT, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_SELECT:
        if (shows_requested_channel(dev)) {
            go(dev, AR5000_STATE_MEM_WRITE_STORE, 1, delay);
            return true;
        }
        dev->link_control_1 = 0;
        ar5000_puts(dev, "RX\r");
        go(dev, AR5000_STATE_MEM_WRITE_STORE, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_STORE: {
        if (!shows_requested_channel(dev)) {
            go(dev, AR5000_STATE_MEM_WRITE, 10, delay);
            return true;
        }
        if (requested.frequency == 0 && st.empty_memory != 0) {
            done(dev, delay);
            return true;
        }
        if (requested.frequency == 0) {
            ar5000_puts(dev, "MQ\r");
        } else {
            char line[192];
            if (family.format_memory_write(dev, requested, line, sizeof line) != 0) ar5000_puts(dev, line);
        }
        go(dev, AR5000_STATE_MEM_WRITE_RECALL, 500, delay);
        return true;
    }
    case AR5000_STATE_MEM_WRITE_RECALL:
        send_memory_recall(dev, family);
        go(dev, AR5000_STATE_MEM_WRITE_READ, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_READ:
        ar5000_puts(dev, "RX\r");
        go(dev, AR5000_STATE_MEM_WRITE_CHECK, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_CHECK:
        if (cur.frequency == requested.frequency)
            done(dev, delay);
        else
            go(dev, AR5000_STATE_MEM_WRITE, 10, delay);
        return true;
    case AR5000_STATE_VFO_READ:
        go(dev, AR5000_STATE_VFO_READ_SEND, st.awaiting_reply != 0 ? 500 : 10, delay);
        return true;
    case AR5000_STATE_VFO_READ_SEND:
        dev->link_control_1 = 0;
        st.empty_memory = 0;
        ar5000_puts(dev, "RX\r");
        go(dev, AR5000_STATE_VFO_READ_CHECK, 500, delay);
        return true;
    case AR5000_STATE_VFO_READ_CHECK:
        // A radio showing an empty memory reports no frequency, mode or step: the read ends with
        // the emptied record instead of asking forever.
        if ((dev->link_control_1 & 7) == 7 || st.empty_memory != 0) {
            done(dev, delay);
            return true;
        }
        ar5000_send_prompt(dev);
        go(dev, AR5000_STATE_VFO_READ_SEND, 500, delay);
        return true;
    case AR5000_STATE_VFO_WRITE:
        go(dev, AR5000_STATE_VFO_WRITE_APPLY, st.awaiting_reply != 0 ? 500 : 10, delay);
        return true;
    case AR5000_STATE_VFO_WRITE_APPLY:
        if (st.vfo_letter < 'A' || st.vfo_letter > 'E') st.vfo_letter = 'E';
        if (family.apply_vfo(dev, nullptr, &requested) == 0)
            done(dev, delay);
        else
            *delay = 500;
        return true;
    case AR5000_STATE_SWEEP_APPLY:
        if (requested.hang < sweep_min_sample_delay) requested.hang = WORD(sweep_min_sample_delay);
        if (family.apply_vfo(dev, nullptr, &requested) == 0)
            go(dev, AR5000_STATE_SWEEP_AGC, 1, delay);
        else
            *delay = 500;
        return true;
    case AR5000_STATE_SWEEP_AGC:
        ar5000_puts(dev, "AC1\r");
        go(dev, AR5000_STATE_SWEEP_STEP, 500, delay);
        return true;
    case AR5000_STATE_SWEEP_STEP:
        if (!ar5000_check(dev, delay)) return true;
        ar5000_puts(dev, "ST1\r");
        go(dev, AR5000_STATE_SWEEP_TUNE, 100, delay);
        return true;
    case AR5000_STATE_SWEEP_NEXT:
        if (cur.hang < sweep_min_sample_delay) cur.hang = WORD(sweep_min_sample_delay);
        sweep_next_state(dev, family, delay);
        return true;
    case AR5000_STATE_SWEEP_TUNE:
        dev->sample_counter = 0;
        std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
        dev->event_being_built.frequency = cur.frequency;
        dev->event_being_built.signal_min = 255;
        ar5000_printf(dev, "RF%010lu\r", static_cast<unsigned long>(cur.frequency));
        go(dev, AR5000_STATE_SWEEP_TUNED, 500, delay);
        return true;
    case AR5000_STATE_SWEEP_TUNED:
        if (!ar5000_check(dev, delay)) return true;
        go(dev, AR5000_STATE_SWEEP_POLL, dev->CmdDelay, delay);
        return true;
    case AR5000_STATE_SWEEP_POLL:
        dev->link_control_1 = 0;
        ar5000_send_level_query(dev);
        go(dev, AR5000_STATE_SWEEP_READ, 500, delay);
        return true;
    case AR5000_STATE_SWEEP_READ:
        sweep_read_state(dev, delay);
        return true;
    case AR5000_STATE_MONITOR:
        if (st.awaiting_reply != 0)
            *delay = 500;
        else
            go(dev, AR5000_STATE_MONITOR_APPLY, 10, delay);
        return true;
    case AR5000_STATE_MONITOR_APPLY:
        if (stop_requested(dev, delay)) return true;
        if (family.apply_vfo(dev, nullptr, &requested) == 0)
            go(dev, AR5000_STATE_MONITOR_LEVEL, 1, delay);
        else
            *delay = 301;
        return true;
    case AR5000_STATE_MONITOR_LEVEL:
        if (stop_requested(dev, delay)) return true;
        ar5000_send_level_query(dev);
        go(dev, AR5000_STATE_MONITOR_STATUS, 500, delay);
        return true;
    case AR5000_STATE_MONITOR_STATUS: {
        if (stop_requested(dev, delay)) return true;
        bool sent = false;
        for (ar5000_pending which : {AR5000_PENDING_VOLUME, AR5000_PENDING_DA, AR5000_PENDING_SQUELCH})
            if ((sent = family.send_pending(dev, which, AR5000_FROM_MONITOR))) break;
        if (!sent) ar5000_puts(dev, "RX\r");
        go(dev, AR5000_STATE_MONITOR_LEVEL, 500, delay);
        return true;
    }
    case AR5000_STATE_RELEASE:
        go(dev, AR5000_STATE_RELEASE_SEND, 500, delay);
        return true;
    case AR5000_STATE_RELEASE_SEND:
        ar5000_puts(dev, dev->Option4 == 0 ? "EX\r" : "QP\r");
        go(dev, AR5000_STATE_RELEASE_DONE, 100, delay);
        return true;
    case AR5000_STATE_RELEASE_DONE:
        done(dev, delay);
        return true;
    case AR5000_STATE_RAW_SEND:
        raw_send_state(dev, delay);
        return true;
    case AR5000_STATE_RAW_CHECK:
        if (dev->reply_flag != 0) {
            done(dev, delay);
            return true;
        }
        ar5000_send_prompt(dev);
        st.raw_position = 0;
        go(dev, AR5000_STATE_RAW_WAIT, 500, delay);
        return true;
    case AR5000_STATE_RAW_WAIT:
        go(dev, AR5000_STATE_RAW_RETRY, 250, delay);
        return true;
    case AR5000_STATE_RAW_RETRY:
        dev->link_control_1 = 0;
        go(dev, AR5000_STATE_RAW_SEND, 10, delay);
        return true;
    default:
        return false;
    }
}

// The open's status poll: one query of the family's cycle per state; once the cycle wrapped the
// round-trip measurement begins.
void ar5000_open_poll_state(device* dev, const ar5000_family& family, long* delay) {
    if (family.poll_next(dev) == 0) {
        *delay = 500;
        return;
    }
    ar5000_private& st = ar5000_state(dev);
    dev->sample_counter = 0;
    dev->reply_flag = 0;
    st.round_trip_started = 0;
    st.round_trip_replies = 0;
    st.round_trip_sum = 0;
    go(dev, AR5000_STATE_ROUND_TRIP, 500, delay);
}

// The memory read of both families: the recall, then the status poll until its cycle wraps.
// Only a reply moves it on: a radio that says nothing has not shown the memory.
void ar5000_memory_read_state(device* dev, const ar5000_family& family, BYTE first_state, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const BYTE step = BYTE(dev->driver_state - first_state);
    if (step == 0) {
        st.empty_memory = 0;
        dev->link_control_1 = 0;
        send_memory_recall(dev, family);
        go(dev, BYTE(first_state + 1), 500, delay);
        return;
    }
    if (step == 1) {
        if (st.empty_memory != 0) {
            done(dev, delay);
            return;
        }
        if (!ar5000_check(dev, delay)) return;
        const bool wrapped = family.poll_next(dev) != 0;
        go(dev, wrapped ? BYTE(first_state + 2) : dev->driver_state, 500, delay);
        return;
    }
    done(dev, delay);
}

// ---- Commands ------------------------------------------------------------------------------

WORD ar5000_start(device* dev, const ar5000_family& family, BYTE state) {
    dev->driver_state = state;
    device_step_cancel(dev);
    family.step(nullptr, dev);
    return SCAN_OK;
}

namespace {

void copy_request(device* dev, const void* pointer) {
    if (pointer != nullptr) std::memcpy(&dev->requested_vfo, pointer, sizeof dev->requested_vfo);
}

WORD start_raw_command(device* dev, const ar5000_family& family, const char* text) {
    // A text the buffer cannot hold is refused whole: a cut command could do something else.
    char copy[AR5000_RAW_COMMAND_SIZE];
    const WORD status = aor_copy_command(copy, sizeof copy, text);
    if (status != SCAN_OK) return status;
    drain_receive(dev);
    std::memset(dev->line_buffers, 0, AOR_RECEIVE_LINE_SIZE);
    dev->receive_index = 0;
    dev->transmit_index = 0;
    dev->reply_flag = 0;
    dev->link_control_1 = 0;
    std::memcpy(ar5000_raw_command(dev), copy, sizeof copy);
    ar5000_state(dev).raw_position = 0;
    dev->driver_state = AR5000_STATE_RAW_SEND;
    device_step_arm(dev, 2, family.step);
    return SCAN_OK;
}

WORD setter_value(void* pointer) {
    return WORD(reinterpret_cast<std::uintptr_t>(pointer));
}

} // namespace

WORD ar5000_common_op(device* dev, const ar5000_family& family, int op, scan_engine* engine, void* pointer,
                      bool* handled) {
    *handled = true;
    ar5000_private& st = ar5000_state(dev);
    switch (op) {
    case DRV_CLOSE:
        // Nothing may run on a record whose slot is being freed.
        device_step_cancel(dev);
        dev->driver_state = AR5000_STATE_IDLE;
        return SCAN_OK;
    case DRV_EPILOG:
        return ar5000_start(dev, family, AR5000_STATE_RELEASE);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        copy_request(dev, pointer);
        return ar5000_start(dev, family, family.memory_read_state);
    case DRV_CHECK_FREQ:
        return family.check_frequency(dev, engine, static_cast<scan_vfo_record*>(pointer));
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_MEM_WRITE);
    case DRV_VFO_READ:
        copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_VFO_READ);
    case DRV_VFO_WRITE:
        copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_SWEEP_APPLY);
    case DRV_MONITOR:
        copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_MONITOR);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_STOP:
        dev->driver_state = AR5000_STATE_IDLE;
        device_step_cancel(dev);
        return SCAN_OK;
    case DRV_RAW_COMMAND:
        return start_raw_command(dev, family, static_cast<const char*>(pointer));
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        if ((state >= 100 && state <= 109) || (state >= 150 && state <= 159)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME: {
        const WORD value = setter_value(pointer);
        st.volume_setting = (value & 0x8000) ? open_volume : BYTE(value);
        st.volume_pending = 255;
        return SCAN_OK;
    }
    case DRV_GET_VSC:
        return ar5000_vfo_byte(dev->current_vfo, AR5000_VFO_DA_LEVEL);
    case DRV_SET_VSC: {
        const WORD value = setter_value(pointer);
        st.da_setting = (value & 0x8000) ? 0 : BYTE(value);
        st.da_pending = 255;
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return st.squelch_setting;
    case DRV_SET_SQUELCH: {
        const WORD value = setter_value(pointer);
        st.squelch_setting = (value & 0x8000) ? default_squelch : BYTE(value);
        st.squelch_pending = 255;
        return SCAN_OK;
    }
    default:
        if (op >= DRV_SCAN_MODE_BASE && op < DRV_SECOND_MODE_BASE)
            return ar5000_scan_hook(dev, family, op, engine, pointer);
        *handled = false;
        return SCAN_OK;
    }
}

// ---- The AR5000 itself ---------------------------------------------------------------------

namespace {

bool ar5000_send_pending(device* dev, ar5000_pending which, ar5000_pending_place) {
    ar5000_private& st = ar5000_state(dev);
    switch (which) {
    case AR5000_PENDING_SQUELCH:
        if (st.squelch_pending == 0) return false;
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
struct open_step {
    bool check;
    const char* command;
    BYTE next;
    WORD delay;
};

constexpr open_step open_sequence[] = {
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

void run_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const BYTE state = dev->driver_state;
    if (state >= AR5000_STATE_OPEN && state < AR5000_STATE_OPEN_POLL) {
        const open_step& step = open_sequence[state - AR5000_STATE_OPEN];
        if (step.check && !ar5000_check(dev, delay)) return;
        if (state == AR5000_STATE_OPEN) {
            dev->sample_counter = 0;
            dev->link_control_1 = 0;
            st.vfo_letter = 'E';
        }
        if (step.command != nullptr)
            ar5000_puts(dev, step.command);
        else
            ar5000_printf(dev, "DA%03u\r", unsigned(st.da_setting));
        go(dev, step.next, step.delay, delay);
        return;
    }
    switch (state) {
    case AR5000_STATE_OPEN_POLL:
        if (!ar5000_check(dev, delay)) return;
        ar5000_open_poll_state(dev, ar5000_skeleton, delay);
        return;
    case AR5000_STATE_OPEN_DONE:
        done(dev, delay);
        return;
    case AR5000_STATE_MEM_READ:
    case AR5000_STATE_MEM_READ_POLL:
    case AR5000_STATE_MEM_READ_DONE:
        ar5000_memory_read_state(dev, ar5000_skeleton, AR5000_STATE_MEM_READ, delay);
        return;
    default:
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

void ar5000_run_step(void* user_data, void (*run_state)(device* dev, long* delay), timer_callback step) {
    device* dev = static_cast<device*>(user_data);
    dev->timer_node = 0;
    long delay = -1;
    run_state(dev, &delay);
    if (delay >= 0) device_step_arm(dev, DWORD(delay), step);
}

void ar5000_step(timer_node*, void* user_data) {
    ar5000_run_step(user_data, run_state, ar5000_step);
}

WORD ar5000_check_frequency(device*, scan_engine*, scan_vfo_record* record) {
    if (record == nullptr) return 1;
    const DWORD frequency = record->frequency;
    if (frequency >= 5000u && frequency < 2600000000u) return 0;
    record->frequency = 400000000u;
    return 1;
}

// Defaults and working fields both families start from.
void ar5000_fill_defaults(device* dev) {
    dev->Baud = or_default<WORD>(dev->Baud, defaults.baud);
    dev->Dbits = or_default<BYTE>(dev->Dbits, defaults.data_bits_code);
    dev->Sbits = or_default<BYTE>(dev->Sbits, defaults.stop_bits_code);
    // Parity 0 is already "none".
    dev->MinLockup = or_default<WORD>(dev->MinLockup, defaults.min_lockup);
    dev->MaxLockup = or_default<WORD>(dev->MaxLockup, defaults.max_lockup);
    dev->AmAddLock = or_default<WORD>(dev->AmAddLock, defaults.am_add_lock);
    dev->CmdDelay = or_default<WORD>(dev->CmdDelay, defaults.cmd_delay);
    dev->MinDwell = or_default<WORD>(dev->MinDwell, defaults.min_dwell);
    dev->FalseAlarm = or_default<WORD>(dev->FalseAlarm, defaults.false_alarm);
    dev->Slew = or_default<DWORD>(dev->Slew, defaults.slew);
    dev->ObsReqd = or_default<WORD>(dev->ObsReqd, defaults.obs_reqd);
    dev->driver_bytes[0] = 10;
    dev->driver_bytes[1] = 13;
    std::memset(dev->driver_area, 0, sizeof dev->driver_area);
    ar5000_private& st = ar5000_state(dev);
    st.volume_setting = open_volume;
    st.da_setting = 0;
    st.squelch_setting = open_squelch;
}

WORD ar5000_open(device* dev) {
    ar5000_fill_defaults(dev);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, ar5000_receive, nullptr, dev);
    std::memcpy(ar5000_state(dev).level_query, "LM\r", 4);
    dev->receive_index = 0;
    dev->driver_state = AR5000_STATE_OPEN;
    dev->capability_word |= capability_system_4;
    dev->sample_counter = 0;
    device_step_arm(dev, 10, ar5000_step);
    return SCAN_OK;
}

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
        return handled ? status : SCAN_OK;
    }
    }
}
