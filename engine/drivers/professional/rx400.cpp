// The Ten-Tec RX400: entry, open, receive framing, reply table, tuning and scan hooks. The
// command state machine is in rx400_states.cpp.
#include "drivers/professional/rx400.h"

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
#include "drivers/professional/rx3x0.h"
#include "drivers/professional/rx400_states.h"
#include "drivers/professional/wj_fields.h"
#include "win/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// Ordered from widest to narrowest; the position is the number used by "C3". Records count the
// other way, bandwidth = 17 - position, so 0 stands for 1000 Hz and 17 for 300000 Hz. Reordering
// the table breaks both the parser and the tuning.
const DWORD rx400_bandwidths[RX400_BANDWIDTH_COUNT] = {300000, 240000, 180000, 150000, 100000, 60000,
                                                       50000,  35000,  30000,  25000,  20000,  15000,
                                                       10000,  6000,   5000,   3000,   2000,   1000};

// parse_tagged has a case for the reply to each of these questions, which is how the current
// record and the driver area get filled.
const char* const rx400_full_read[RX400_FULL_READ_COUNT] = {"?C1", "?C2", "?C3", "?C5", "?C7", "?F1",
                                                            "?F2", "?F5", "?G1", "?G2", "?G3", "?T1",
                                                            "?T2", "?T3", "?S1", "?S3", "?S4", "?A0"};

namespace {

constexpr driver_model_defaults defaults_rx400 = {57600, 3, 0, 10, 20, 0, 0, 0, 0, 1, 10000000};
constexpr BYTE rx400_line_signal_code = 26; // DTR and RTS on, CTS flow control on output
constexpr BYTE rx400_default_squelch = 20;
constexpr DWORD default_reply_limit_ms = 2000;
// Keeps the G levels within four digits.
constexpr WORD level_limit = 9999;

struct letter_code {
    char letter;
    BYTE code;
};
// 'C' and 'W' both read as CW, while mode_letter writes 'C' alone. A letter missing here leaves
// the record's mode as it was.
constexpr letter_code mode_letters[] = {{'A', MOD_AM},   {'C', MOD_CW},  {'W', MOD_CW}, {'F', MOD_FM},
                                        {'K', MOD_RTTY}, {'L', MOD_LSB}, {'U', MOD_USB}};
constexpr letter_code rx400_agc_letters[] = {{'F', 0}, {'M', 1}, {'S', 2}, {'P', 3}};

// FM and any modulation without a letter of its own go out as 'F'.
char mode_letter(BYTE modulation) {
    switch (modulation) {
    case MOD_AM:
        return 'A';
    case MOD_USB:
        return 'U';
    case MOD_LSB:
        return 'L';
    case MOD_CW:
        return 'C';
    case MOD_RTTY:
        return 'K';
    default:
        return 'F';
    }
}

// The reverse of rx400_agc_letters; 0 and codes above 3 give 'F'.
char agc_letter(BYTE agc) {
    return agc == 1 ? 'M' : agc == 2 ? 'S' : agc == 3 ? 'P' : 'F';
}

// On a miss *code is left untouched and the result is false, which lets the callers keep the value
// they had.
template <std::size_t N> bool code_of_letter(const letter_code (&table)[N], char letter, BYTE* code) {
    for (const letter_code& entry : table)
        if (entry.letter == letter) {
            *code = entry.code;
            return true;
        }
    return false;
}

WORD field(const scan_vfo_record& vfo, std::size_t at) {
    return WORD(wj_vfo_get(vfo, at, 2));
}

// a.b.c.d, the first part in the low byte.
DWORD rx400_read_dotted(device* dev, const char** cursor) {
    DWORD value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && **cursor == '.') ++*cursor;
        // The mask keeps an oversized part from spilling into its neighbours. The parts 1, 2, 3
        // and 4 give 0x04030201.
        value |= (reply_parse_uint(dev, cursor) & 0xFF) << (8 * part);
    }
    return value;
}

// One reply whose tag the cursor stands behind; the bits it sets, 0 when it is not known.
DWORD parse_tagged(device* dev, char first, const char* p) {
    // Stores the value in current_vfo or the driver area and returns the bits for link_control_1.
    // Each recognised tag includes 0x20, so a result of 0 can only mean an unknown tag. Some tags
    // carry further bits that the scan hooks and command states wait for.
    rx400_area& rx = rx400_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const char second = *p;
    // A lone letter has no second tag character; stepping past the terminator would read beyond
    // the line.
    if (second == 0) return 0;
    ++p;
    switch (first) {
    case 'A':
        if (second != '0') return 0;
        vfo.attenuation = BYTE(reply_parse_int(dev, &p) & 1);
        return 0xA0;
    case 'C':
        switch (second) {
        case '1':
            // The receiver counts in steps ten times finer than the record: "C10450" stores 45,
            // and rx400_apply_vfo multiplies by ten again when sending.
            vfo.model_byte_93 = BYTE(reply_parse_int(dev, &p) / 10);
            return 0x2020;
        case '2':
            wj_vfo_set(&vfo, RX400_VFO_BFO_HZ, 2, reply_parse_int(dev, &p));
            return 0x420;
        case '3': {
            const std::int32_t code = reply_parse_int(dev, &p);
            // A negative code names no filter: the bandwidth stays as it was.
            if (code >= 0) {
                // The remainder keeps the index inside the table whatever number arrives. Code 5
                // gives 60000 Hz and record bandwidth 12.
                const DWORD index = DWORD(code) % RX400_BANDWIDTH_COUNT;
                wj_vfo_set(&vfo, RX400_VFO_BANDWIDTH_HZ, 4, std::int32_t(rx400_bandwidths[index]));
                vfo.bandwidth = BYTE(17 - index);
            }
            rx.timer.bandwidth_tick = 0;
            return 0x4020;
        }
        case '5': {
            BYTE agc = 0;
            // An unknown letter keeps the old value, yet the bits are still returned, because the
            // question has been answered.
            if (code_of_letter(rx400_agc_letters, *p, &agc)) vfo.agc = agc;
            return 0x8020;
        }
        case '7': {
            BYTE mode = 0;
            if (code_of_letter(mode_letters, *p, &mode)) vfo.modulation = mode;
            return 0x22;
        }
        default:
            return 0;
        }
    case 'E':
        switch (second) {
        case '2':
            rx.e2_value = rx400_read_dotted(dev, &p);
            return 0x100020;
        case '3':
            rx.e3_value = BYTE(reply_parse_int(dev, &p));
            return 0x400020;
        case '4':
            rx.e4_value = rx400_read_dotted(dev, &p);
            return 0x200020;
        default:
            return 0;
        }
    case 'F':
        switch (second) {
        case '1':
            vfo.frequency = reply_parse_uint(dev, &p);
            return 0x21;
        case '2':
            // Both limits come in one reply, low first, with an optional point between them.
            vfo.low_limit = reply_parse_uint(dev, &p);
            if (*p == '.') ++p;
            vfo.high_limit = reply_parse_uint(dev, &p);
            return 0x80020;
        case '3':
            rx.f3_char = BYTE(*p);
            return 0x20;
        case '5':
            vfo.step = reply_parse_uint(dev, &p);
            return 0x24;
        // Known tags whose values are not kept; returning 0x20 stops them from being traced as
        // unknown.
        case '6':
        case '7':
        case '8':
            return 0x20;
        default:
            return 0;
        }
    case 'G': {
        static constexpr std::size_t at[] = {RX400_VFO_G1, RX400_VFO_G2, RX400_VFO_G3};
        static constexpr DWORD bits[] = {0x10020, 0x20020, 0x40020};
        // The range check must come before the subtraction, as the result indexes both tables.
        if (second < '1' || second > '3') return 0;
        const int n = second - '1';
        wj_vfo_set(&vfo, at[n], 2, WORD(reply_parse_int(dev, &p)));
        return bits[n];
    }
    case 'I': {
        // Just the arrival of I1 to I4 is recorded, with one bit for each; the table follows the
        // digit, not the order of the bits.
        static constexpr DWORD bits[] = {0x4000020, 0x800020, 0x2000020, 0x1000020};
        if (second < '1' || second > '4') return 0;
        return bits[second - '1'];
    }
    case 'P':
        return second >= '1' && second <= '4' ? 0x20 : 0;
    case 'S':
        switch (second) {
        case '1':
            vfo.squelch_level = BYTE(reply_parse_int(dev, &p));
            return 0x820;
        case '3': {
            const std::int32_t n = reply_parse_int(dev, &p);
            dev->signal = BYTE(n);
            // S3 answers both questions at once, hence bits 0x8 and 0x10 together. The squelch
            // state is worked out here from the record's level: a signal of 45 against level 20 is
            // open. The full number is compared, not the byte stored in signal.
            dev->squelch_open = n >= vfo.squelch_level ? 255 : 0;
            return 0x38;
        }
        case '4':
            rx.s4_value = DWORD(reply_parse_int(dev, &p));
            // S4 tells the squelch state alone, through bit 0x80, and leaves the signal untouched.
            dev->squelch_open = (rx.s4_value & 0x80) ? 255 : 0;
            return 0x8000028;
        case '6': {
            // Maps -127..0 to 0..127, so -80 becomes 47. Clamping first keeps values outside that
            // range from wrapping in the byte. The squelch state is not touched, so S6 has to be
            // paired with S4.
            const std::int32_t n = std::clamp(reply_parse_int(dev, &p), -127, 0);
            dev->signal = BYTE(n + 127);
            return 0x30;
        }
        default:
            return 0;
        }
    case 'T': {
        DWORD* slot = second == '1'   ? &rx.t1
                      : second == '2' ? &rx.t2
                      : second == '3' ? &rx.t3
                      : second == '5' ? &rx.t5
                      : second == '6' ? &rx.t6
                                      : nullptr;
        if (slot == nullptr) return 0;
        const DWORD value = reply_parse_uint(dev, &p);
        // Copying bytes stores the value without requiring the slot to be aligned.
        std::memcpy(slot, &value, sizeof value);
        return 0x20;
    }
    case 'V': {
        if (second != 'E' || *p != 'R') return 0;
        ++p;
        if (*p == ' ') ++p;
        const WORD version = reply_parse_u16(dev, &p);
        // The version is stored only when "-400" follows the number: "VER8-400" gives 8, and
        // another suffix makes the line unknown. squelch_query_only then chooses the signal
        // questions by it.
        if (std::strncmp(p, "-400", 4) != 0) return 0;
        rx.firmware_version = version;
        return 0x800020;
    }
    default:
        return 0;
    }
}

// Set the record's squelch by the device's squelch level, as the flags ask.
BYTE requested_squelch(device* dev, scan_vfo_record* request) {
    rx400_area& rx = rx400_fields(dev);
    WORD flags = request->flags;
    // Taking over the request's level comes first, because the line after this block may overwrite
    // it with the device's level. Clearing the flag makes this happen once per request. A record
    // flagged as having its own squelch keeps its level; otherwise the request itself is changed,
    // not just the result.
    if (flags & WJ_FLAG_SET_SQUELCH) {
        rx.squelch_level = request->squelch_level;
        flags &= WORD(~WJ_FLAG_SET_SQUELCH);
        request->flags = flags;
    }
    if (!(flags & WJ_FLAG_OWN_SQUELCH)) request->squelch_level = rx.squelch_level;
    return request->squelch_level;
}

DWORD send_and_query(device* dev, const char* query) {
    rx400_area& rx = rx400_fields(dev);
    // The first send transmits the setting already in the command line, the second the question
    // that reads it back. The returned limit has to be nonzero, since rx400_apply_vfo's callers
    // take 0 as fully tuned.
    device_cmd_send(dev, &rx.timer);
    device_cmd_puts(dev, query);
    device_cmd_send(dev, &rx.timer);
    return rx.timer.reply_limit_ms;
}

WORD requested_level(const scan_vfo_record& request, const scan_vfo_record& current, std::size_t at) {
    const WORD wanted = field(request, at);
    // Zero in a request means leave the level alone, so it compares equal and nothing is sent.
    // Larger values are capped: 12000 goes out as 9999.
    if (wanted == 0) return field(current, at);
    return std::min(wanted, level_limit);
}

bool squelch_query_only(const device* dev) {
    // Also true from open until a version reply arrives, as the driver area starts zeroed; until
    // then "?S3" is used.
    return rx400_fields(const_cast<device*>(dev)).firmware_version < 8;
}

} // namespace

// ---- Replies -------------------------------------------------------------------------------

void rx400_parse_reply(device* dev, const char* line) {
    if (line == nullptr || line[0] == 0) return;
    rx400_area& rx = rx400_fields(dev);
    dev->reply_flag = 255;
    rx.timer.query_pending = 0;
    // A reply replaces the running wait: the pending step is cancelled and, if a command is in
    // progress, armed again almost at once. Without this every state would sit out its full delay.
    // Blank and unknown lines do the same, since they too show that the receiver answered.
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, rx400_step);
    if (line[0] == ' ') return;
    const DWORD bits = parse_tagged(dev, line[0], line + 1);
    if (bits != 0) {
        // A recognised line also clears the mark left by an earlier unknown one; the other bits
        // add up until a state or scan hook clears them.
        dev->link_control_1 = (dev->link_control_1 | bits) & ~DWORD(RX400_REPLY_UNKNOWN);
        return;
    }
    dev->link_control_1 |= RX400_REPLY_UNKNOWN;
    trace_write("RX ???", line, dev->driver_state);
}

void rx400_receive(void*, device* dev) {
    rx3x0_receive_lines(dev, true, rx400_parse_reply);
}

bool tentec_audio_packet(device* dev, const BYTE* block, DWORD length, DWORD* packets) {
    // False means the block is not an audio packet: both the exact length and the two leading
    // bytes must match.
    if (block == nullptr || length != RX400_AUDIO_PACKET_SIZE || block[0] != 0x80 || block[1] != 0x50)
        return false;
    port_slot* slot = device_port_slot(dev);
    // With nobody listening the packet still counts as recognised, but it is dropped and not added
    // to the count.
    if (slot == nullptr || slot->wave_callback == nullptr) return true;
    *packets = *packets + 1;
    // The stamp is big-endian: bytes 0, 0, 1, 2 give 258. Widening before the shift keeps a high
    // first byte out of the sign bit of an int.
    const DWORD stamp = DWORD(block[12]) << 24 | DWORD(block[13]) << 16 | DWORD(block[14]) << 8 | block[15];
    slot->wave_callback(slot->wave_context, block + 16, RX400_AUDIO_BYTES, stamp, 16, 3);
    return true;
}

DWORD rx400_audio_block(void*, device* dev, const BYTE* block, DWORD length) {
    // The result is the full packet size for a recognised packet, even one dropped for want of a
    // callback, and 0 for a block that is something else.
    rx400_area& rx = rx400_fields(dev);
    DWORD packets = rx.audio_packets;
    if (!tentec_audio_packet(dev, block, length, &packets)) return 0;
    rx.audio_packets = packets;
    return RX400_AUDIO_PACKET_SIZE;
}

// ---- Tuning --------------------------------------------------------------------------------

DWORD rx400_apply_vfo(device* dev, scan_vfo_record* request) {
    // Sends at most one differing setting per call, with its read-back question, and returns how
    // long to wait; the caller repeats the call until it gets 0. The current record is updated on
    // sending, so the next call moves on to the next difference. The reply then overwrites it with
    // what the receiver reports, and if that differs from the request the setting is sent again.
    rx400_area& rx = rx400_fields(dev);
    scan_vfo_record& current = dev->current_vfo;
    request->flags = WORD(request->flags & ~1u);
    if (request->modulation != current.modulation) {
        device_cmd_puts(dev, "*C7");
        device_cmd_putc(dev, mode_letter(request->modulation));
        current.modulation = request->modulation;
        return send_and_query(dev, "?C7");
    }
    if (request->agc != current.agc) {
        device_cmd_puts(dev, "*C5");
        device_cmd_putc(dev, agc_letter(request->agc));
        current.agc = request->agc;
        return send_and_query(dev, "?C5");
    }
    static constexpr std::size_t levels[] = {RX400_VFO_G1, RX400_VFO_G2, RX400_VFO_G3};
    static constexpr const char* level_set[] = {"*G1", "*G2", "*G3"};
    static constexpr const char* level_query[] = {"?G1", "?G2", "?G3"};
    for (int i = 0; i < 3; ++i) {
        // Compares the effective level, not the raw request, so a zero or capped value does not
        // count as a lasting difference.
        const WORD value = requested_level(*request, current, levels[i]);
        if (value == field(current, levels[i])) continue;
        device_cmd_int(dev, level_set[i], value);
        wj_vfo_set(&current, levels[i], 2, value);
        return send_and_query(dev, level_query[i]);
    }
    // Runs on each call that gets this far, and may rewrite the request's squelch level even when
    // nothing has to be sent.
    const BYTE squelch = requested_squelch(dev, request);
    if (squelch != current.squelch_level) {
        device_cmd_int(dev, "*S1", squelch);
        current.squelch_level = squelch;
        // The level has just been sent, so rx400_signal_sample need not send it again.
        rx.squelch_set_pending = 0;
        return send_and_query(dev, "?S1");
    }
    char text[24];
    if (request->attenuation != current.attenuation) {
        std::snprintf(text, sizeof text, "*A0%u", unsigned(request->attenuation & 1));
        device_cmd_puts(dev, text);
        current.attenuation = request->attenuation;
        return send_and_query(dev, "?A0");
    }
    if (request->model_byte_93 != current.model_byte_93) {
        // Always four digits, 0000 to 1200: a record value of 45 gives "*C10450", which the parser
        // divides back to 45.
        std::snprintf(text, sizeof text, "*C1%04u", unsigned(request->model_byte_93 % 121) * 10u);
        device_cmd_puts(dev, text);
        current.model_byte_93 = request->model_byte_93;
        return send_and_query(dev, "?C1");
    }
    // Read as signed on both sides, so that a negative offset compares and prints as one: -500
    // goes out as "*C2-0500".
    const std::int32_t bfo = wj_vfo_get(*request, RX400_VFO_BFO_HZ, 2, true);
    if (bfo != wj_vfo_get(current, RX400_VFO_BFO_HZ, 2, true)) {
        // A negative offset goes out as '-' and the magnitude's four digits, as "C2" reads it
        // back; printed unsigned it would be a five-digit number the receiver cannot take.
        if (bfo < 0)
            std::snprintf(text, sizeof text, "*C2-%04u", unsigned(-bfo));
        else
            std::snprintf(text, sizeof text, "*C2%04u", unsigned(bfo));
        device_cmd_puts(dev, text);
        wj_vfo_set(&current, RX400_VFO_BFO_HZ, 2, bfo);
        return send_and_query(dev, "?C2");
    }
    if (request->bandwidth != current.bandwidth) {
        // Turns the record's order back into the receiver's: bandwidth 12 gives "*C305", the 60000
        // Hz entry of rx400_bandwidths.
        std::snprintf(text, sizeof text, "*C3%02u",
                      17u - unsigned(request->bandwidth % RX400_BANDWIDTH_COUNT));
        device_cmd_puts(dev, text);
        current.bandwidth = request->bandwidth;
        // The filter change is slow to answer.
        return send_and_query(dev, "?C3") + 460;
    }
    if (request->frequency != current.frequency) {
        // Ten digits hold any 32-bit frequency: 162550000 becomes "*F10162550000".
        std::snprintf(text, sizeof text, "*F1%010u", unsigned(request->frequency));
        device_cmd_puts(dev, text);
        current.frequency = request->frequency;
        // The frequency goes last and its wait is not returned. With everything else in place the
        // call ends in 0, and the caller starts the settling time itself.
        send_and_query(dev, "?F1");
    }
    // Takes over the fields that are not compared above. It has to stay at the end, because an
    // earlier copy would hide the differences still to be sent.
    std::memcpy(&current, request, sizeof current);
    return 0;
}

DWORD round_trip_settle_ms(const device* dev) {
    DWORD settle = DWORD(dev->MinDwell) + dev->MaxLockup;
    // The round trip already covers part of the settling: 30 + 20 with a round trip of 15 leaves
    // 35. The test prevents an unsigned wrap, so a round trip longer than the sum leaves the sum
    // unreduced.
    if (settle >= dev->round_trip) settle -= dev->round_trip;
    return std::max<DWORD>(2, settle);
}

WORD rx400_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 0;
    const DWORD frequency = record->frequency;
    // Accepts 2 MHz up to, but not including, 3 GHz. Anything else is replaced in the caller's
    // record by 162.55 MHz and reported with 1; a null record gives 0.
    if (frequency >= 2000000 && frequency < 3000000000u) return 0;
    record->frequency = 162550000;
    return 1;
}

WORD rx400_control(device* dev, DWORD value) {
    // Only the two wave values change the flag; other values are accepted without effect.
    if (value == CONTROL_WAVE_ATTACH) dev->Flags |= 0x200;
    if (value == CONTROL_WAVE_DETACH) dev->Flags &= ~DWORD(0x200);
    return SCAN_OK;
}

void rx400_send_signal_query(device* dev, bool alternate) {
    rx400_area& rx = rx400_fields(dev);
    const char* query = "?S6";
    // "?S3" brings signal and squelch in one reply. Newer firmware is asked for them separately,
    // so a caller needing both passes alternate; an even toggle count asks "?S6", an odd one
    // "?S4".
    if (squelch_query_only(dev))
        query = "?S3";
    else if (alternate)
        query = (rx.signal_query_toggle++ & 1) ? "?S4" : "?S6";
    device_cmd_puts(dev, query);
    device_cmd_send(dev, &rx.timer);
}

// ---- Scan hooks ----------------------------------------------------------------------------

namespace {

WORD rx400_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    // 0xFFFF stands for not tuned yet. A running command also gives it, because tuning in between
    // would mix with that command's own sends and replies.
    if (dev->driver_state != 0 || record == nullptr) return 0xFFFF;
    const DWORD wait = rx400_apply_vfo(dev, record);
    if (wait != 0) {
        if (engine != nullptr) {
            // Raises the countdown to at least the wait, capped at what a WORD holds, so that the
            // engine does not give up while a setting is still being confirmed.
            if (engine->countdown < wait) engine->countdown = WORD(std::min<DWORD>(wait, 0xFFFF));
            engine->next_delay = wait;
        }
        return 0xFFFF;
    }
    rx400_area& rx = rx400_fields(dev);
    // Readings and reply bits gathered while tuning belong to the previous channel and would
    // otherwise count for this one.
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->sample_counter = 0;
    rx.signal_result = 0;
    if (engine != nullptr) engine->next_sample_tick = engine_tick_now() + round_trip_settle_ms(dev);
    return 0;
}

BYTE rx400_signal_sample(device* dev, scan_engine* engine, BYTE mode) {
    rx400_area& rx = rx400_fields(dev);
    // The bit is taken off as it is used, so one reply counts as one observation. A closed squelch
    // ends the call at once with 0; an open one gives 1 and asks for the signal strength straight
    // away.
    if (dev->link_control_1 & RX400_REPLY_SQUELCH) {
        dev->link_control_1 &= ~DWORD(RX400_REPLY_SQUELCH);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            rx.signal_result = 0;
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        rx.signal_result = 1;
        rx400_send_signal_query(dev, false);
    }
    if (dev->link_control_1 & RX400_REPLY_SIGNAL) {
        // Cleared even when the squelch is closed, in which case the reading is dropped rather
        // than kept for later.
        dev->link_control_1 &= ~DWORD(RX400_REPLY_SIGNAL);
        if (dev->squelch_open != 0 && engine != nullptr) aor_add_reading(engine, dev->signal);
    }
    // Nothing is sent from here while the state machine runs. The chain picks a single action per
    // call: a question still open comes first, then a waiting squelch change, then the next poll
    // for the mode.
    if (dev->driver_state == 0) {
        if (rx.timer.query_pending) {
            device_reply_overdue(dev, &rx.timer);
        } else if (rx.squelch_set_pending) {
            device_cmd_int(dev, "*S1", rx.squelch_level);
            device_cmd_send(dev, &rx.timer);
            // The record follows at once, so the next tuning does not see a difference and send
            // the level a second time.
            dev->current_vfo.squelch_level = rx.squelch_level;
            rx.squelch_set_pending = 0;
        } else if (mode == SCAN_MODE_LEVEL_WINDOW) {
            if (dev->sample_counter < dev->ObsReqd) rx400_send_signal_query(dev, false);
        } else if (mode > 4) {
            const DWORD now = engine_tick_now();
            // A send time ahead of the clock would make the unsigned difference huge; resetting it
            // starts the interval afresh.
            if (TickBefore(now, rx.timer.sent_tick)) rx.timer.sent_tick = now;
            if (now - rx.timer.sent_tick >= dev->round_trip + 100) rx400_send_signal_query(dev, true);
        } else if (dev->sample_counter < dev->ObsReqd) {
            // The squelch is polled until ObsReqd replies have been counted; the signal is asked
            // for only after an open squelch.
            device_cmd_puts(dev, squelch_query_only(dev) ? "?S3" : "?S4");
            device_cmd_send(dev, &rx.timer);
        }
    }
    return rx.signal_result;
}

BYTE rx400_meas_sample(device* dev, scan_engine* engine) {
    rx400_area& rx = rx400_fields(dev);
    if (engine != nullptr) engine->next_delay = 2;
    const DWORD both = RX400_REPLY_SQUELCH | RX400_REPLY_SIGNAL;
    // A measurement needs squelch and signal together. One "?S3" reply brings both, while "?S4"
    // and "?S6" take two rounds, so the bits stay set until the pair is complete.
    if ((dev->link_control_1 & both) == both && engine != nullptr) {
        dev->link_control_1 &= ~both;
        rx.signal_result = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            rx.signal_result = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        // With the squelch open, a signal of 0 is handed on as 1, which keeps it apart from a
        // closed reading.
        const BYTE reading = dev->signal != 0 ? dev->signal : 1;
        aor_measure_reading(engine, reading);
        // Enough readings are in, so the function returns before another question can go out.
        if (engine->signal_obs >= dev->ObsReqd) return rx.signal_result;
    }
    if (dev->driver_state == 0 && dev->sample_counter < dev->ObsReqd && !rx.timer.query_pending)
        rx400_send_signal_query(dev, true);
    return rx.signal_result;
}

WORD rx400_start(device* dev, BYTE state, scan_vfo_record* into, const void* record) {
    return driver_command_start(dev, state, rx400_step, into, record);
}

} // namespace

// ---- Entry ---------------------------------------------------------------------------------

WORD rx400_open(device* dev) {
    // Defaults come first because the line settings below replace what they put there. Likewise
    // the area is zeroed before its squelch level and reply limit are set; the other way round
    // both would be lost.
    driver_fill_defaults(dev, defaults_rx400);
    dev->Sbits = 0;
    dev->Parity = 0;
    dev->Signal = rx400_line_signal_code;
    rx400_area& rx = rx400_fields(dev);
    std::memset(&rx, 0, sizeof rx);
    rx.squelch_level = rx400_default_squelch;
    rx.timer.reply_limit_ms = default_reply_limit_ms;
    return driver_open_sequence_start(dev, rx400_receive, rx400_audio_block,
                                      (dev->Flags & 0x4000) ? RX400_STATE_AUDIO_ON : RX400_STATE_OPEN,
                                      rx400_step);
}

WORD rx400_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    // Control and squelch ops pass a plain number in the pointer argument; its low 32 bits are
    // used.
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    rx400_area& rx = rx400_fields(dev);
    switch (op) {
    case DRV_OPEN:
        return rx400_open(dev);
    case DRV_EPILOG:
        // Tests the same flag as rx400_open, so a session opened through the audio-on state is
        // closed through audio-off. Changing that flag in between would break the pairing.
        return rx400_start(dev, (dev->Flags & 0x4000) ? RX400_STATE_AUDIO_OFF : RX400_STATE_EPILOG, nullptr,
                           nullptr);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM: {
        // Channels run up to 99, checked before a state is started; a null record passes this
        // test.
        if (record != nullptr && record->channel_number > 99) return SCAN_E_BAD_ARGUMENT;
        const bool read = op == DRV_MEM_READ || op == DRV_MEM_TO_VFO;
        return rx400_start(dev, read ? RX400_STATE_MEM_READ : RX400_STATE_MEM_WRITE, &dev->requested_vfo,
                           pointer);
    }
    case DRV_VFO_READ:
        return rx400_start(dev, RX400_STATE_VFO_READ, nullptr, nullptr);
    case DRV_VFO_WRITE:
        return rx400_start(dev, RX400_STATE_VFO_WRITE, &dev->requested_vfo, pointer);
    case DRV_SPECTRUM:
        return rx400_start(dev, RX400_STATE_SWEEP, &dev->requested_vfo, pointer);
    case DRV_MONITOR:
        return rx400_start(dev, RX400_STATE_MONITOR, &dev->requested_vfo, pointer);
    case DRV_CHECK_FREQ:
        return rx400_check_frequency(record);
    case DRV_RAW_COMMAND: {
        // A text that does not fit is refused before anything is sent.
        const WORD loaded = rx3x0_raw_command_load(dev, static_cast<const char*>(pointer));
        if (loaded != SCAN_OK) return loaded;
        const WORD status = device_cmd_send(dev, &rx.timer);
        if (status != SCAN_OK) return status;
        // No state machine runs for a raw command, so completion is reported here as soon as the
        // send succeeds, without waiting for a reply.
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    }
    case DRV_CONTROL:
        return rx400_control(dev, value);
    case DRV_GET_SQUELCH:
        return rx.squelch_level;
    case DRV_SET_SQUELCH:
        // Bit 0x8000 asks for the default of 20; otherwise the low byte is the level. Nothing is
        // sent here: the mark set below lets rx400_signal_sample send it when the line is free, or
        // rx400_apply_vfo covers it with the next tuning.
        rx.squelch_level = (value & 0x8000) ? rx400_default_squelch : BYTE(value);
        rx.squelch_set_pending = 255;
        return SCAN_OK;
    default: {
        // The remaining ops go through the shared handler, which gets this driver's breakable
        // states, its unsupported ops and its three scan hooks. The tuning hook ignores its last
        // argument.
        static constexpr driver_entry_rest rest = {
            {rx_breakable_states[0], rx_breakable_states[1]},
            rx_unsupported_ops,
            std::size(rx_unsupported_ops),
            {
                [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD {
                    return rx400_tune_channel(d, e, r);
                },
                [](device* d, scan_engine* e, BYTE mode) -> WORD { return rx400_signal_sample(d, e, mode); },
                [](device* d, scan_engine* e) -> WORD { return rx400_meas_sample(d, e); },
            },
        };
        return driver_entry_rest_run(rest, op, dev, engine, pointer);
    }
    }
}
