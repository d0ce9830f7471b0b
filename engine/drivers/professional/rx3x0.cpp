// The Ten-Tec RX331/RX340: entry, open, bus framing, the item parser, the one-line tuning and
// the scan hooks. The command state machine is in rx3x0_states.cpp.
#include "drivers/professional/rx3x0.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/driver_entry.h"
#include "drivers/common/open_sequence.h"
#include "drivers/common/scan_hooks.h"
#include "drivers/professional/wj_fields.h"
#include "win/clock.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Drives an addressed serial receiver whose commands and replies are lines of short lettered
// items. rx3x0_driver_proc is the way in: it starts states of rx3x0_step for longer work and
// answers small requests itself. The current VFO record is the shared picture of the receiver;
// replies update it, and rx3x0_apply_vfo sends the differences from it. The scan hooks consume the
// bits the parser leaves in link_control_1, and replies_outstanding holds back their polls while
// answers are due.
constexpr driver_model_defaults defaults_rx3x0 = {38400, 3, 0, 10, 10, 0, 0, 4, 0, 1, 10000000};
// Taken at open, and again when a set-squelch request has bit 0x8000.
constexpr BYTE rx3x0_default_squelch = 20;
// How long the reported frequency must stay unchanged before the F item sends its request again.
constexpr DWORD local_relock_ms = 120000;
// Longer silence makes signal_sample give up on outstanding replies and schedule a new setup line.
constexpr DWORD reply_watchdog_ms = 1000;
// Time for one character; rx3x0_line_time_us multiplies it by a character count before adjusting
// for the baud rate.
constexpr DWORD line_time_at_9600_us = 1146;

// The "D" character sent for a modulation (index modulation & 15), and the mode of each read.
constexpr char mode_characters[] = "2127637755521813";
// Indexed by the digit less 1. Digits 3 and 4 both read as CW, and the D item also zeroes the BFO
// for 4.
constexpr BYTE rx3x0_modes_read[] = {MOD_AM, MOD_FM, MOD_CW, MOD_CW, MOD_SSB, MOD_LSB, MOD_USB, MOD_AM_SYN};

bool rx3x0_is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::int32_t get(const scan_vfo_record& vfo, std::size_t at, int width, bool is_signed = false) {
    return wj_vfo_get(vfo, at, width, is_signed);
}

void set(scan_vfo_record* vfo, std::size_t at, int width, std::int32_t value) {
    wj_vfo_set(vfo, at, width, value);
}

// One item at *cursor (its letter already taken); the bits it sets. `stop` set by "V".
DWORD rx3x0_parse_item(device* dev, char letter, const char** cursor, bool* stop) {
    rx3x0_area& rx = rx3x0_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    // A reference to the caller's cursor, so ++p here and the number readers called with cursor
    // move the same position.
    const char*& p = *cursor;
    switch (letter) {
    case '*':
        // Without TS behind the star nothing is consumed, and the caller's loop goes on with the
        // next character.
        if (p[0] != 'T' || p[1] != 'S') return 0;
        p += 2;
        rx.status_ts = rx3x0_read_byte(dev, cursor);
        dev->squelch_open = (rx.status_ts & 0x4) ? 255 : 0;
        return 0x8;
    case 'A':
        vfo.model_byte_93 = rx3x0_read_byte(dev, cursor);
        return 0x2000;
    // Three decimals turn the number into thousandths: 1.5 is stored as 1500, and rx3x0_apply_vfo
    // divides by 1000 when it sends.
    case 'B':
        set(&vfo, RX3X0_VFO_BFO_HZ, 2, rx3x0_read_fixed(dev, cursor, 3));
        return 0x400;
    case 'I':
        set(&vfo, RX3X0_VFO_BANDWIDTH_HZ, 4, rx3x0_read_fixed(dev, cursor, 3));
        return 0x80000;
    case 'K':
        // Stored from 0: K1 becomes 0, which rx3x0_apply_vfo sends back as 1.
        vfo.attenuation = BYTE(rx3x0_read_byte(dev, cursor) - 1);
        return 0x80;
    case 'N':
        set(&vfo, RX3X0_VFO_N_VALUE, 2, rx3x0_read_fixed(dev, cursor, 3));
        return 0x100;
    case 'O':
        vfo.model_bytes_97[0] = rx3x0_read_byte(dev, cursor);
        return 0x200;
    case 'P':
        set(&vfo, RX3X0_VFO_PBT, 2, rx3x0_read_fixed(dev, cursor, 3));
        return 0x1000;
    case 'D': {
        const char digit = *p;
        // The range test comes before the digit is consumed and used as an index into the eight
        // modes.
        if (digit < '1' || digit > '8') return 0;
        ++p;
        vfo.modulation = rx3x0_modes_read[digit - '1'];
        if (digit != '4') return 0x2;
        set(&vfo, RX3X0_VFO_BFO_HZ, 2, 0);
        return 0x402;
    }
    case 'E': {
        const char which = *p;
        // Just the 0xC00 bits change (none for B, 0x400 for L, 0x800 for U) and the rest of the
        // word is carried through. B also switches the output back on. L and U update the record
        // but report no bit.
        WORD sideband = WORD(get(vfo, RX3X0_VFO_SIDEBAND, 2));
        DWORD bits = 0;
        switch (which) {
        case 'B':
            vfo.output1_off = 0;
            sideband &= WORD(~0xC00);
            bits = 0x40;
            break;
        case 'L':
            sideband = WORD((sideband & ~0xC00) | 0x400);
            break;
        case 'M':
            vfo.output1_off = 255;
            bits = 0x40;
            break;
        case 'U':
            sideband = WORD((sideband & ~0xC00) | 0x800);
            break;
        default:
            return 0;
        }
        ++p;
        set(&vfo, RX3X0_VFO_SIDEBAND, 2, sideband);
        return bits;
    }
    case 'F': {
        // Six decimals make hertz from megahertz: 14.25 becomes 14250000.
        const DWORD frequency = DWORD(rx3x0_read_fixed(dev, cursor, 6));
        const DWORD now = engine_tick_now();
        // A stored tick later than now would make the unsigned difference below wrap to a huge
        // time, so it is pulled back first.
        if (TickBefore(now, rx.freq_stable_tick)) rx.freq_stable_tick = now;
        if (frequency != vfo.frequency) {
            rx.freq_stable_tick = now;
        } else if (now - rx.freq_stable_tick > local_relock_ms) {
            // A receiver left under front-panel control is asked back now and then.
            rx.freq_stable_tick = now;
            // The transmit line must be empty, or the request would be appended to a command still
            // being built.
            if (dev->live_byte_7 != 0 && dev->transmit_index == 0) {
                device_cmd_puts(dev, "*R1");
                rx3x0_send(dev);
            }
        }
        vfo.frequency = frequency;
        return 0x1;
    }
    case 'H':
        // Read to move the cursor past the number; the value is dropped.
        rx3x0_read_byte(dev, cursor);
        return 0;
    case 'S':
        rx.status_s = rx3x0_read_byte(dev, cursor);
        // Bit 0 is stored inverted, 255 when it is clear. The Q item and the repeated request
        // under F depend on it.
        dev->live_byte_7 = (rx.status_s & 1) ? 0 : 255;
        return 0;
    case 'U':
        rx.u_value = rx3x0_read_byte(dev, cursor);
        return 0;
    case 'M': {
        // M1 to M4 set agc 0 to 3; MA, MD and MH carry a level with two decimals, so MA1.25 is
        // stored as 125.
        const char which = *p;
        if (which >= '1' && which <= '4') {
            ++p;
            vfo.agc = BYTE(which - '1');
            return 0x400000;
        }
        static constexpr struct {
            char letter;
            std::size_t at;
            DWORD bits;
        } levels[] = {
            {'A', RX3X0_VFO_G1, 0x800000}, {'D', RX3X0_VFO_G2, 0x1000000}, {'H', RX3X0_VFO_G3, 0x2000000}};
        for (const auto& level : levels)
            if (which == level.letter) {
                ++p;
                set(&vfo, level.at, 2, rx3x0_read_fixed(dev, cursor, 2));
                return level.bits;
            }
        return 0;
    }
    case 'Q':
        vfo.squelch_level = rx3x0_read_byte(dev, cursor);
        // The driver's own setting follows the report while live_byte_7 is set; otherwise the
        // level reaches just the VFO record.
        if (dev->live_byte_7 != 0) rx.squelch_level = vfo.squelch_level;
        return 0x800;
    case 'V':
        // V ends the parse, so whatever follows it on the line is not read as items.
        rx.v_value = DWORD(rx3x0_read_fixed(dev, cursor, 2));
        *stop = true;
        return 0;
    case 'X': {
        dev->signal = rx3x0_read_byte(dev, cursor);
        // Worked out from the record's level: with 20, a signal of 20 opens the squelch and 19
        // closes it.
        dev->squelch_open = dev->signal >= vfo.squelch_level ? 255 : 0;
        return 0x18;
    }
    default:
        return 0;
    }
}

} // namespace

// ---- Numbers -------------------------------------------------------------------------------

void rx3x0_cmd_fixed(device* dev, const char* tag, std::int32_t value, int decimals, std::int32_t divisor) {
    // The divisor has to be 10 to the power of decimals for the digits to line up. With 3 and
    // 1000, -500 gives -0.500: the sign is written apart because -500 / 1000 is 0 and would lose
    // it, and zero padding makes 50 come out as 0.050.
    device_cmd_puts(dev, tag);
    // 64 bits let the most negative 32-bit value be negated without overflow.
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        device_cmd_putc(dev, '-');
        magnitude = -magnitude;
    }
    if (divisor <= 0) divisor = 1;
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(magnitude / divisor), decimals,
                  static_cast<long long>(magnitude % divisor));
    device_cmd_puts(dev, text);
}

std::int32_t rx3x0_read_fixed(device*, const char** cursor, int decimals) {
    // Reads a decimal as a scaled integer without floating point. "-1.25" with 3 decimals: 1
    // becomes 1000, then 2 adds 200 and 5 adds 50, giving -1250. No digits give 0.
    const char* p = *cursor;
    if (*p == '+') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::int64_t whole = 0;
    // The remainder holds the whole part to ten digits, so scaling by the six decimals of a
    // frequency stays within 64 bits.
    for (; rx3x0_is_digit(*p); ++p)
        whole = (whole * 10 + (*p - '0')) % 10000000000LL;
    std::int64_t value = whole;
    for (int i = 0; i < decimals; ++i)
        value *= 10;
    if (*p == '.') {
        ++p;
        std::int64_t scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        for (; rx3x0_is_digit(*p); ++p) {
            scale /= 10;
            value += (*p - '0') * scale; // past the last decimal the scale is 0
        }
    }
    *cursor = p;
    return std::int32_t(negative ? -value : value);
}

BYTE rx3x0_read_byte(device*, const char** cursor) {
    // Works modulo 256 but consumes every digit: 300 comes out as 44, and -5 as 251. It stops at a
    // decimal point, which rx3x0_parse_reply then skips with the digits behind it.
    const char* p = *cursor;
    if (*p == '+') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    BYTE value = 0;
    for (; rx3x0_is_digit(*p); ++p)
        value = BYTE(value * 10 + (*p - '0'));
    *cursor = p;
    return negative ? BYTE(-value) : value;
}

DWORD rx3x0_line_time_us(BYTE line_length, WORD baud) {
    // An empty line is counted as 2 characters; a length of 11 counts as 10, or 11460 microseconds
    // before the baud adjustment.
    const DWORD characters = line_length != 0 ? DWORD(line_length) - 1 : 2;
    return wire_time_at_baud(characters * line_time_at_9600_us, baud);
}

// ---- Framing -------------------------------------------------------------------------------

WORD rx3x0_send(device* dev) {
    const WORD index = dev->transmit_index;
    const WORD length = index < DEVICE_LINE_SIZE ? index : DEVICE_LINE_LIMIT;
    if (length == 0) return SCAN_OK;
    // The line is given up here, before the port checks, so after a failure the caller has to
    // build it again.
    dev->transmit_index = 0;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    char prefix[8];
    const int prefix_length = std::snprintf(prefix, sizeof prefix, "$%u", unsigned(dev->Address));
    // Room is checked for prefix, text and carriage return together, so a full queue does not
    // receive part of a line. Address 5 with the text X needs 2 + 1 + 1 = 4 bytes.
    if (port_tx_room(&slot->snapshot) < DWORD(prefix_length + length + 1)) return SCAN_E_FULL;
    rx3x0_area& rx = rx3x0_fields(dev);
    dev->reply_flag = 0;
    for (int i = 0; i < prefix_length; ++i)
        port_tx_put(&slot->snapshot, BYTE(prefix[i]));
    const char* line = device_cmd_line(dev);
    for (WORD i = 0; i < length; ++i) {
        port_tx_put(&slot->snapshot, BYTE(line[i]));
        // Each question mark is one reply to wait for; text without one, such as the X poll, adds
        // nothing.
        if (line[i] == '?') rx.replies_outstanding = BYTE(rx.replies_outstanding + 1);
    }
    port_tx_put(&slot->snapshot, BYTE('\r'));
    dev->link_control_1 &= ~DWORD(RX3X0_REPLY_ANY);
    return SCAN_OK;
}

void rx3x0_parse_reply(device* dev, const char* line) {
    rx3x0_area& rx = rx3x0_fields(dev);
    // Whatever the line holds, it counts as an answer: it lowers the outstanding count, which
    // stops at 0, and its time feeds the silence check in signal_sample.
    dev->reply_flag = 255;
    if (rx.replies_outstanding > 0) rx.replies_outstanding = BYTE(rx.replies_outstanding - 1);
    rx.reply_tick = engine_tick_now();
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, rx3x0_step);
    const char* p = line;
    if (*p == '$') {
        ++p;
        // Passes over the address up to the first capital letter, so $5X30 is parsed from X.
        while (*p != 0 && !(*p >= 'A' && *p <= 'Z'))
            ++p;
    }
    bool stop = false;
    while (*p != 0 && !stop) {
        const char letter = *p++;
        // Characters that start no item are passed over, which also absorbs digits or separators
        // an item left unread.
        if (letter != '*' && (letter < 'A' || letter > 'X')) continue;
        const DWORD bits = rx3x0_parse_item(dev, letter, &p, &stop);
        dev->link_control_1 |= bits | RX3X0_REPLY_ANY;
    }
}

// Hands each completed, non-empty line to parse and keeps a partial one for the next call. With
// skip_blanks, spaces and zero bytes are dropped without disturbing the line; a line error
// discards what was collected so far.
void rx3x0_receive_lines(device* dev, bool skip_blanks, void (*parse)(device* dev, const char* line)) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return;
        WORD length = dev->receive_index;
        if (length > DEVICE_LINE_LIMIT) length = 0;
        const char c = char(item & 0xFF);
        if (item & PORT_ITEM_LINE_ERROR_BITS) {
            length = 0;
        } else if (skip_blanks && (c == ' ' || c == 0)) {
            continue;
        } else if (c == '\r') {
            line[length] = 0;
            // Reset before the callback runs, so the parser already finds the receive state ready
            // for a new line.
            dev->receive_index = 0;
            if (length != 0) parse(dev, line);
            continue;
        } else if (length >= DEVICE_LINE_LIMIT) {
            length = 0; // an overlong line is dropped whole
        } else {
            line[length++] = c;
            line[length] = 0;
        }
        dev->receive_index = length;
    }
}

void rx3x0_receive(void*, device* dev) {
    rx3x0_receive_lines(dev, false, rx3x0_parse_reply);
}

WORD rx3x0_raw_command_load(device* dev, const char* text) {
    const WORD status = aor_raw_command_load(dev, text);
    if (status != SCAN_OK) return status;
    // rx3x0_send goes by transmit_index, so the length of the loaded text has to be stored there.
    dev->transmit_index = WORD(std::strlen(device_cmd_line(dev)));
    return SCAN_OK;
}

// ---- Tuning --------------------------------------------------------------------------------

WORD rx3x0_apply_vfo(device* dev, scan_vfo_record* request) {
    // Builds one line from the fields in which the request differs from the current record, then
    // makes the request the current record. The request is changed too: its lowest flag bit is
    // cleared and its squelch level may be replaced.
    rx3x0_area& rx = rx3x0_fields(dev);
    scan_vfo_record& current = dev->current_vfo;
    request->flags = WORD(request->flags & ~1u);
    const WORD sideband = WORD(get(*request, RX3X0_VFO_SIDEBAND, 2));
    // The comparison covers the two sideband bits alone, and 0x400 wins if both are set.
    if ((sideband & 0xC00) != (get(current, RX3X0_VFO_SIDEBAND, 2) & 0xC00)) {
        device_cmd_putc(dev, 'E');
        device_cmd_putc(dev, (sideband & 0x400) ? 'L' : (sideband & 0x800) ? 'U' : 'B');
    }
    if (request->output1_off != current.output1_off) {
        device_cmd_putc(dev, 'E');
        device_cmd_putc(dev, request->output1_off != 0 ? 'M' : 'B');
    }
    const bool mode_change = request->modulation != current.modulation;
    if (mode_change) {
        device_cmd_putc(dev, 'D');
        device_cmd_putc(dev, mode_characters[request->modulation & 15]);
    }
    if (request->attenuation != current.attenuation) {
        device_cmd_putc(dev, 'K');
        // The remainder keeps the digit to 1, 2 or 3.
        device_cmd_putc(dev, char('1' + request->attenuation % 3));
    }
    if (request->model_bytes_97[0] != current.model_bytes_97[0]) {
        device_cmd_putc(dev, 'O');
        device_cmd_putc(dev, char('0' + request->model_bytes_97[0] % 10));
    }
    if (request->agc != current.agc) {
        device_cmd_putc(dev, 'M');
        device_cmd_putc(dev, char('1' + (request->agc & 3)));
    }
    static constexpr struct {
        std::size_t at;
        const char* tag;
    } levels[] = {{RX3X0_VFO_G1, "MA"}, {RX3X0_VFO_G3, "MH"}, {RX3X0_VFO_G2, "MD"}};
    for (const auto& level : levels)
        if (get(*request, level.at, 2) != get(current, level.at, 2))
            rx3x0_cmd_fixed(dev, level.tag, get(*request, level.at, 2), 2, 100);
    WORD flags = request->flags;
    // With a stored level of 20 and a request of 35: the set flag stores 35 and is then cleared,
    // the own flag uses 35 but leaves 20 stored, and with neither flag the request is changed to
    // 20.
    if (flags & WJ_FLAG_SET_SQUELCH) {
        rx.squelch_level = request->squelch_level;
        flags &= WORD(~WJ_FLAG_SET_SQUELCH);
        request->flags = flags;
    }
    if (!(flags & WJ_FLAG_OWN_SQUELCH)) request->squelch_level = rx.squelch_level;
    if (request->squelch_level != current.squelch_level) {
        device_cmd_int(dev, "Q", request->squelch_level);
        // The level goes out with this line, so signal_sample need not send it again.
        rx.squelch_set_pending = 0;
    }
    if (request->model_byte_93 != current.model_byte_93) device_cmd_int(dev, "A", request->model_byte_93);
    // The CW detector takes its offset afresh whenever it is chosen.
    const std::int32_t bfo = get(*request, RX3X0_VFO_BFO_HZ, 2, true);
    if (bfo != get(current, RX3X0_VFO_BFO_HZ, 2, true) || (mode_change && request->modulation == MOD_CW))
        rx3x0_cmd_fixed(dev, "B", bfo, 3, 1000);
    static constexpr struct {
        std::size_t at;
        int width;
        const char* tag;
    } fixed[] = {{RX3X0_VFO_N_VALUE, 2, "N"}, {RX3X0_VFO_PBT, 2, "P"}, {RX3X0_VFO_BANDWIDTH_HZ, 4, "I"}};
    for (const auto& f : fixed) {
        // The two-byte fields are read as signed, the four-byte bandwidth is not; a bandwidth of
        // 6000 goes out as I6.000.
        const std::int32_t value = get(*request, f.at, f.width, f.width == 2);
        if (value != get(current, f.at, f.width, f.width == 2)) rx3x0_cmd_fixed(dev, f.tag, value, 3, 1000);
    }
    if (request->frequency != current.frequency)
        rx3x0_cmd_fixed(dev, "F", std::int32_t(request->frequency), 6, 1000000);
    // Taken before rx3x0_send sets transmit_index back to 0; tune_channel turns it into the line's
    // time on the wire.
    rx.line_length = BYTE(dev->transmit_index);
    if (dev->transmit_index != 0) rx3x0_send(dev);
    std::memcpy(&current, request, sizeof current);
    return SCAN_OK;
}

// Accepts 50 kHz up to but not including 30 MHz. Outside that the record is given 10 MHz or 15 MHz
// by type, and 1 reports the change; a null record gives 0.
WORD rx3x0_check_frequency(const device* dev, scan_vfo_record* record) {
    if (record == nullptr) return 0;
    const DWORD frequency = record->frequency;
    if (frequency >= 50000 && frequency < 30000000) return 0;
    record->frequency = dev->Type == RX331_TYPE ? 10000000 : 15000000;
    return 1;
}

// ---- Scan hooks ----------------------------------------------------------------------------

namespace {

void poll(device* dev, const char* text) {
    device_cmd_puts(dev, text);
    rx3x0_send(dev);
    rx3x0_fields(dev).poll_tick = engine_tick_now();
}

// Returns 0xFFFF with nothing tuned while a command state runs, replies are outstanding or the
// record is null. In modes 9, 29 and 35 an engine countdown below 2 drops the outstanding count
// first, so that count cannot hold the channel back.
WORD tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE mode) {
    rx3x0_area& rx = rx3x0_fields(dev);
    if (engine != nullptr && engine->countdown < 2 && (mode == 9 || mode == 29 || mode == 35))
        rx.replies_outstanding = 0;
    if (dev->driver_state != 0 || rx.replies_outstanding != 0 || record == nullptr) return 0xFFFF;
    rx3x0_apply_vfo(dev, record);
    dev->squelch_open = 0;
    dev->signal = 0;
    // Cleared after the tuning line is built and sent, so bits from the previous channel are not
    // counted as samples of this one.
    dev->link_control_1 = 0;
    const DWORD estimate = rx3x0_line_time_us(rx.line_length, dev->Baud);
    // Microseconds are summed and cut to milliseconds: an estimate of 11460 with MinDwell 10 and
    // MaxLockup 10 gives 31460 / 1000 = 31, and the 1 covers the part cut off.
    const DWORD due =
        engine_tick_now() + (estimate + 1000u * dev->MinDwell + 1000u * dev->MaxLockup) / 1000u + 1;
    if (engine != nullptr) engine->next_sample_tick = due;
    // Placing the last poll 500 ms before the sample time satisfies both poll spacings in
    // signal_sample, so the first poll need not wait. The test keeps the subtraction from wrapping
    // below 0.
    rx.poll_tick = due > 500 ? due - 500 : 0;
    rx.signal_result = 0;
    dev->sample_counter = 0;
    return 0;
}

// The first part consumes reply bits and updates the result; the second sends whatever is due
// next, at most once replies are in and no command state runs.
BYTE signal_sample(device* dev, scan_engine* engine, BYTE mode) {
    rx3x0_area& rx = rx3x0_fields(dev);
    if (dev->link_control_1 & RX3X0_REPLY_SQUELCH) {
        // Clearing the bit keeps one reply from being counted again on the next call.
        dev->link_control_1 &= ~DWORD(RX3X0_REPLY_SQUELCH);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) return 0;
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    }
    if (dev->link_control_1 & RX3X0_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(RX3X0_REPLY_SIGNAL);
        if (dev->squelch_open != 0) {
            rx.signal_result = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
        } else {
            rx.signal_result = 0;
        }
    }
    if (dev->driver_state != 0) return rx.signal_result;
    const DWORD now = engine_tick_now();
    // Ticks later than now are pulled back, or the unsigned differences below would wrap and look
    // like a very long wait.
    if (TickBefore(now, rx.reply_tick)) rx.reply_tick = now;
    if (TickBefore(now, rx.poll_tick)) rx.poll_tick = now;
    if (now - rx.reply_tick > reply_watchdog_ms && rx.reinit_pending == 0) {
        // Left standing, the count would go on holding back the polls. The pending mark keeps this
        // branch from repeating until the setup line has been sent.
        rx.replies_outstanding = 0;
        rx.reinit_pending = 255;
        trace_write("TenTec", "Too Long!", 935);
    }
    if (rx.replies_outstanding != 0) return rx.signal_result;
    if (rx.squelch_set_pending) {
        device_cmd_int(dev, "Q", rx.squelch_level);
        rx3x0_send(dev);
        rx.squelch_set_pending = 0;
        // Delays the next poll by 100 ms after the squelch command.
        rx.poll_tick = now;
    } else if (now - rx.poll_tick > 99) {
        // Modes above 4, apart from 14, poll several items at least 250 ms apart; the others ask
        // for X at 100 ms spacing until ObsReqd samples are counted.
        if (mode > 4 && mode != 14) {
            if (now - rx.poll_tick >= 250) {
                // The setup waits for a reply within the last 500 ms, which shows that the
                // receiver is answering again.
                if (rx.reinit_pending && now - rx.reply_tick < 500) {
                    device_cmd_puts(dev, dev->Option1 ? "*S1" : "*S0");
                    device_cmd_puts(dev, dev->Option2 ? "*L1" : "*R1");
                    device_cmd_puts(dev, "H0U5V");
                    rx3x0_send(dev);
                    rx.reinit_pending = 0;
                }
                poll(dev, "JXTM");
            }
        } else if (dev->sample_counter < dev->ObsReqd) {
            poll(dev, "X");
        }
    }
    return rx.signal_result;
}

BYTE meas_sample(device* dev, scan_engine* engine) {
    rx3x0_area& rx = rx3x0_fields(dev);
    if ((dev->link_control_1 & RX3X0_REPLY_SQUELCH) && engine != nullptr) {
        dev->link_control_1 &= ~DWORD(RX3X0_REPLY_SQUELCH);
        rx.signal_result = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        // A closed squelch is passed to the engine as such and ends the call without a new poll.
        if (dev->squelch_open == 0) {
            rx.signal_result = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        // A signal of 0 under an open squelch is measured as 1.
        const BYTE reading = dev->signal != 0 ? dev->signal : 1;
        aor_measure_reading(engine, reading);
        if (engine->signal_obs >= dev->ObsReqd) return rx.signal_result;
    }
    if (dev->driver_state == 0 && rx.replies_outstanding == 0 && dev->sample_counter < dev->ObsReqd)
        poll(dev, "X");
    return rx.signal_result;
}

WORD rx3x0_start(device* dev, BYTE state, scan_vfo_record* into, const void* record) {
    return driver_command_start(dev, state, rx3x0_step, into, record);
}

} // namespace

// ---- Entry ---------------------------------------------------------------------------------

WORD rx3x0_open(device* dev) {
    driver_fill_defaults(dev, defaults_rx3x0);
    dev->Sbits = 0;
    dev->Parity = 0;
    rx3x0_area& rx = rx3x0_fields(dev);
    // Clears counts and marks from earlier use, and has to come before the squelch default, which
    // it would wipe.
    std::memset(&rx, 0, sizeof rx);
    rx.squelch_level = rx3x0_default_squelch;
    return driver_open_sequence_start(dev, rx3x0_receive, nullptr, dev->Type == RX331_TYPE ? 10 : 1,
                                      rx3x0_step);
}

// The meaning of pointer depends on op: a VFO record, a command text or, for DRV_SET_SQUELCH, the
// number itself. A null device is refused before its area is touched.
WORD rx3x0_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    rx3x0_area& rx = rx3x0_fields(dev);
    switch (op) {
    case DRV_OPEN:
        return rx3x0_open(dev);
    case DRV_EPILOG:
        return rx3x0_start(dev, 190, nullptr, nullptr);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM: {
        // A channel above 99 is refused before a state starts; a null record passes this test.
        if (record != nullptr && record->channel_number > 99) return SCAN_E_BAD_ARGUMENT;
        const bool read = op == DRV_MEM_READ || op == DRV_MEM_TO_VFO;
        return rx3x0_start(dev, read ? 20 : 40, &dev->requested_vfo, pointer);
    }
    case DRV_VFO_READ:
        return rx3x0_start(dev, 60, nullptr, nullptr);
    case DRV_VFO_WRITE:
        return rx3x0_start(dev, 80, &dev->requested_vfo, pointer);
    case DRV_SPECTRUM:
        return rx3x0_start(dev, 110, &dev->requested_vfo, pointer);
    case DRV_MONITOR:
        return rx3x0_start(dev, 152, &dev->requested_vfo, pointer);
    case DRV_CHECK_FREQ:
        return rx3x0_check_frequency(dev, record);
    case DRV_RAW_COMMAND: {
        const WORD loaded = rx3x0_raw_command_load(dev, static_cast<const char*>(pointer));
        if (loaded != SCAN_OK) return loaded;
        const WORD status = rx3x0_send(dev);
        if (status != SCAN_OK) return status;
        // Done is announced once the line is queued, without waiting for a reply.
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return rx.squelch_level;
    case DRV_SET_SQUELCH:
        // Bit 0x8000 selects the default of 20; otherwise the low byte is the level. Nothing is
        // sent here: the pending mark leaves that to signal_sample, unless rx3x0_apply_vfo sends a
        // level first.
        rx.squelch_level = (value & 0x8000) ? rx3x0_default_squelch : BYTE(value);
        rx.squelch_set_pending = 255;
        return SCAN_OK;
    default: {
        // Operations not handled above go to the shared entry code with this driver's three scan
        // hooks; the lambdas widen their BYTE results to WORD.
        static constexpr driver_entry_rest rest = {
            {rx_breakable_states[0], rx_breakable_states[1]},
            rx_unsupported_ops,
            std::size(rx_unsupported_ops),
            {
                tune_channel,
                [](device* d, scan_engine* e, BYTE mode) -> WORD { return signal_sample(d, e, mode); },
                [](device* d, scan_engine* e) -> WORD { return meas_sample(d, e); },
            },
        };
        return driver_entry_rest_run(rest, op, dev, engine, pointer);
    }
    }
}
