// The NRD-535 entry, open, sending routines and command state machine.
#include "drivers/professional/nrd535.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/driver_entry.h"
#include "drivers/common/open_sequence.h"
#include "drivers/common/scan_hooks.h"
#include "drivers/professional/command_line.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>

namespace {

constexpr driver_model_defaults nrd535_defaults = {4800, 3, 1, 20, 100, 0, 5, 50, 100, 4, 10000000};

// Mode character per modulation code. The receiver has no wide AM or narrow CW: those go out
// as AM and CW (the table the receiver shares with the other codes ends at MOD_AM_SYN).
constexpr char mode_chars[] = "5452310678254441";
// Modulation per reported mode digit.
constexpr BYTE mode_of_digit[9] = {MOD_RTTY, MOD_CW,  MOD_USB,    MOD_LSB,   MOD_AM,
                                   MOD_FM,   MOD_FAX, MOD_ECSS_U, MOD_ECSS_L};

constexpr char bandwidth_chars[] = "1230";
constexpr DWORD sample_spacing_ms = 25;
constexpr DWORD alternate_poll_ms = 100;

std::int32_t vfo_signed16(const scan_vfo_record& vfo, std::size_t at) {
    return std::int16_t(aor_vfo_word(vfo, at));
}

void set_vfo_signed16(scan_vfo_record* vfo, std::size_t at, int value) {
    aor_set_vfo_word(vfo, at, WORD(std::int16_t(value)));
}

BYTE vfo_byte(const scan_vfo_record& vfo, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&vfo)[at];
}

void set_vfo_byte(scan_vfo_record* vfo, std::size_t at, BYTE value) {
    reinterpret_cast<BYTE*>(vfo)[at] = value;
}

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

void put_digits(device* dev, DWORD value, int count) {
    char text[12];
    for (int i = count - 1; i >= 0; --i) {
        text[i] = char('0' + value % 10);
        value /= 10;
    }
    text[count] = 0;
    nrd535_puts(dev, text);
}

// A query: the step waits for its answer.
void nrd535_ask(device* dev, const char* text) {
    nrd535_puts(dev, text);
    nrd535_fields(dev).awaiting_reply = 255;
}

// The memory contents "K" stores: channel, attenuation, bandwidth, mode, frequency, AGC.
void put_memory_body(device* dev, const scan_vfo_record& vfo) {
    nrd535_putc(dev, 'K');
    nrd535_put3(dev, vfo.channel_number);
    nrd535_putc(dev, char('0' + (vfo.attenuation & 1)));
    nrd535_putc(dev, bandwidth_chars[vfo.bandwidth & 3]);
    nrd535_putc(dev, nrd535_mode_char(vfo.modulation));
    put_digits(dev, vfo.frequency, 8);
    nrd535_putc(dev, char('0' + vfo.agc % 3));
}

void put_clear_body(device* dev, WORD channel) {
    nrd535_puts(dev, "U5");
    nrd535_put3(dev, channel);
}

void put_channel_query(device* dev, const char* letter, WORD channel) {
    nrd535_puts(dev, letter);
    nrd535_put3(dev, channel);
    if (letter[0] == 'L') nrd535_put3(dev, channel);
    nrd535_putc(dev, '\r');
    nrd535_fields(dev).awaiting_reply = 255;
}

bool report_complete(const device* dev) {
    return (dev->link_control_1 & NRD535_REPLY_REPORT) == NRD535_REPLY_REPORT;
}

long nrd535_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// A command that ends without an answer only counts as done while the port is there.
long done_when_sent(device* dev) {
    if (device_port_lost(dev)) {
        device_command_failed(dev);
        return -1;
    }
    return nrd535_done(dev);
}

// "R1" + the PC's local hours and minutes.
void send_clock(device* dev) {
    const std::uint64_t now = GetLongTimeNow();
    const std::time_t seconds = std::time_t(now / 10'000'000ull - 11'644'473'600ull);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return;
    nrd535_puts(dev, "R1");
    put_digits(dev, DWORD(local.tm_hour), 2);
    put_digits(dev, DWORD(local.tm_min), 2);
    nrd535_putc(dev, '\r');
}

long nrd535_run_open(device* dev, BYTE& state) {
    nrd535_area& nrd = nrd535_fields(dev);
    scan_vfo_record& current = dev->current_vfo;
    scan_vfo_record& saved = dev->saved_vfo;
    const DWORD flags = dev->link_control_1;
    const auto next = [&](bool ok, const char* query, BYTE to) -> long {
        if (!ok) {
            state = 1;
            return 500;
        }
        nrd535_ask(dev, query);
        state = to;
        return 500;
    };
    switch (state) {
    case 1:
        std::memset(&saved, 0, sizeof saved);
        dev->link_control_1 = 0;
        nrd535_ask(dev, "H1\rT1\rY0\rI0\rI\r");
        state = 2;
        return 1000;
    case 2:
        if (report_complete(dev)) {
            saved.modulation = current.modulation;
            saved.bandwidth = current.bandwidth;
            saved.attenuation = current.attenuation;
            saved.agc = current.agc;
            saved.frequency = current.frequency;
        }
        return next(report_complete(dev), "N\r", 3);
    case 3:
        if (flags & NRD535_REPLY_N) set_vfo_byte(&saved, NRD535_VFO_N, vfo_byte(current, NRD535_VFO_N));
        return next(flags & NRD535_REPLY_N, "P\r", 4);
    case 4:
        if (flags & NRD535_REPLY_PBT)
            aor_set_vfo_word(&saved, NRD535_VFO_PBT, aor_vfo_word(current, NRD535_VFO_PBT));
        return next(flags & NRD535_REPLY_PBT, "W\r", 5);
    case 5:
        if (flags & NRD535_REPLY_WIDTH)
            aor_set_vfo_dword(&saved, NRD535_VFO_WIDTH_HZ, aor_vfo_dword(current, NRD535_VFO_WIDTH_HZ));
        return next(flags & NRD535_REPLY_WIDTH, "U1\r", 6);
    case 6:
        if (flags & NRD535_REPLY_U1) set_vfo_byte(&saved, NRD535_VFO_U1, vfo_byte(current, NRD535_VFO_U1));
        return next(flags & NRD535_REPLY_U1, "?\r", 7);
    case 7:
        if (flags & NRD535_REPLY_IDENTITY) nrd.probe_pending = 255;
        return next(flags & NRD535_REPLY_IDENTITY, "L\r", 8);
    default: // 8
        if (!(flags & NRD535_REPLY_CHANNEL)) {
            state = 1;
            return 500;
        }
        if (dev->Option3 != 0) send_clock(dev);
        return nrd535_done(dev);
    }
}

long nrd535_run_sweep(device* dev, BYTE& state, bool* again) {
    scan_vfo_record& request = dev->requested_vfo;
    switch (state) {
    case 105:
        nrd535_puts(dev, "H1\r\rI0\r\r");
        dev->link_control_1 = 0;
        state = 101;
        return 100;
    case 100:
        if (!aor_sweep_next_point(dev, &request, 0)) return nrd535_done(dev);
        state = 101;
        *again = true;
        return 0;
    case 101: {
        nrd535_apply_vfo(dev, &request);
        nrd535_ask(dev, "Q\r");
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = request.frequency;
        event.signal_min = 255;
        state = 102;
        return 250;
    }
    case 102:
        if (!(dev->link_control_1 & NRD535_REPLY_SQUELCH) || dev->reply_flag == 0) {
            state = 101;
            return 1;
        }
        dev->link_control_1 = 0;
        state = 103;
        return dev->MinLockup;
    case 103:
        nrd535_ask(dev, "M\r");
        dev->link_control_1 = 0;
        state = 104;
        return 100;
    default: // 104
        if (!(dev->link_control_1 & NRD535_REPLY_SIGNAL)) {
            state = 103;
            return 10;
        }
        state = aor_sweep_take_reading(dev, &request) ? 100 : 103;
        return dev->CmdDelay;
    }
}

long nrd535_run_monitor(device* dev, BYTE& state) {
    nrd535_area& nrd = nrd535_fields(dev);
    const bool reporting = nrd.report_mode != 0;
    if (state >= 156 && state <= 166 && state % 2 == 0) {
        const char* query = "M\r";
        if (state == 158) query = "Q\r";
        if (state == 160) query = reporting ? "M\r" : "P\r";
        if (state == 164) query = reporting ? "Q\r" : "N\r";
        if (state == 166) query = reporting ? "M\r" : "W\r";
        nrd535_ask(dev, query);
        ++state;
        return 127;
    }
    if (state >= 151 && state <= 167 && state % 2 == 1) { // the waits between the queries
        ++state;
        return 127;
    }
    switch (state) {
    case 150:
    case 168:
        if (aor_take_stop_request(dev)) {
            state = 170;
            return 100;
        }
        if (state == 168) {
            state = 156;
            return 127;
        }
        dev->link_control_1 = 0;
        nrd.probe_pending = 255;
        nrd535_puts(dev, "H1\r\rI0\r\r");
        state = 151;
        return 127;
    case 152:
        nrd535_ask(dev, "Y\r");
        state = 153;
        return 127;
    case 154:
        if (!(dev->link_control_1 & NRD535_REPLY_REPORT_MODE)) {
            state = 152;
            return 100;
        }
        nrd535_puts(dev, reporting ? "I1\r\r" : "I1\r\rH0\r");
        state = 155;
        return 127;
    case 170:
        nrd535_ask(dev, "H1\r\rI0\r\r");
        state = 171;
        return 127;
    case 171:
        if (nrd.awaiting_reply == 0) { // still reporting: ask again until it is quiet
            state = 170;
            return 127;
        }
        nrd535_puts(dev, "H1\r\rI0\r\rY0\r\r");
        nrd.awaiting_reply = 0;
        nrd.report_mode = 0;
        state = 172;
        return 127;
    default: // 172
        dev->link_control_1 = 0;
        dev->stop_request = 0;
        return nrd535_done(dev);
    }
}

long nrd535_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    nrd535_area& nrd = nrd535_fields(dev);
    scan_vfo_record& request = dev->requested_vfo;
    const WORD channel = request.channel_number;
    if (state >= 1 && state <= 8) return nrd535_run_open(dev, state);
    if (state >= 100 && state <= 105) return nrd535_run_sweep(dev, state, again);
    if (state >= 150 && state <= 172) return nrd535_run_monitor(dev, state);
    switch (state) {
    case 20:
        nrd.probe_pending = 0;
        dev->current_vfo.channel_number = channel;
        nrd535_puts(dev, "H1\r\r");
        put_channel_query(dev, "C", channel);
        state = 21;
        return 250;
    case 22:
    case 44:
        if (state == 22) dev->link_control_1 = 0;
        nrd535_ask(dev, "I\r");
        ++state;
        return 100;
    case 21:
    case 43:
        ++state;
        return 250;
    case 23:
    case 45:
        ++state;
        return 100;
    case 24:
        if (report_complete(dev)) return nrd535_done(dev);
        return device_ask_again(dev, 22, DEVICE_ASK_TRIES, 250);
    case 30:
        nrd.probe_pending = 0;
        dev->link_control_1 = 0;
        dev->current_vfo.channel_number = channel;
        put_channel_query(dev, "L", channel);
        state = 31;
        return 250;
    case 31:
    case 52:
        if (report_complete(dev)) return nrd535_done(dev);
        return device_ask_again(dev, BYTE(state - 1), DEVICE_ASK_TRIES, 250);
    case 40:
    case 50:
        if (state == 40) nrd535_puts(dev, "H1\r\r");
        if (request.frequency != 0) {
            put_memory_body(dev, request);
            if (state == 40) std::memcpy(&dev->current_vfo, &request, sizeof request);
        } else {
            put_clear_body(dev, channel);
        }
        nrd535_puts(dev, state == 40 ? "\r\rH\r" : "\r");
        nrd.awaiting_reply = 255;
        ++state;
        return state == 41 ? 250 : 100;
    case 41:
        if (dev->reply_flag == 0) return device_ask_again(dev, 40, DEVICE_ASK_TRIES, 100);
        state = 42;
        return 100;
    case 42:
        put_channel_query(dev, "C", channel);
        state = 43;
        return 250;
    case 46:
        return nrd535_done(dev);
    case 51:
        dev->link_control_1 = 0;
        put_channel_query(dev, "L", channel);
        state = 52;
        return 250;
    case 60:
        dev->link_control_1 = 0;
        nrd535_ask(dev, "H1\r\rI0\r\rI\r");
        state = 61;
        return 500;
    case 61:
        if (!report_complete(dev)) return device_ask_again(dev, 60, DEVICE_ASK_TRIES, 250);
        state = 62;
        return 200;
    case 62:
        nrd.probe_pending = 255;
        nrd535_ask(dev, "L\r");
        state = 63;
        return 200;
    case 63:
        if (dev->link_control_1 & NRD535_REPLY_CHANNEL) return nrd535_done(dev);
        return device_ask_again(dev, 62, DEVICE_ASK_TRIES, 500);
    case 80:
        nrd535_puts(dev, "H1\r\rI0\r\r");
        state = 81;
        return 200;
    case 81:
        nrd535_apply_vfo(dev, &request);
        state = 82;
        return 250;
    case 82:
        state = 83;
        return 250;
    case 83:
        return done_when_sent(dev);
    case 220:
        if (dev->Option2 != 0) {
            nrd535_puts(dev, "T0\r");
        } else {
            nrd535_apply_vfo(dev, &dev->saved_vfo);
            nrd535_puts(dev, "H0\r");
        }
        dev->link_control_1 = 0;
        state = 221;
        return 300;
    case 221:
        return done_when_sent(dev);
    default:
        state = 0;
        return -1;
    }
}

WORD nrd535_start(device* dev, BYTE state, const void* record) {
    driver_copy_record(&dev->requested_vfo, record);
    return driver_command_start(dev, state, nrd535_step);
}

// The report shared by "I" and "L": attenuation, bandwidth, mode, 8 frequency digits, AGC.
void take_report(device* dev, const char* report) {
    scan_vfo_record& vfo = dev->current_vfo;
    vfo.attenuation = BYTE((report[0] - '0') & 1);
    switch (report[1]) {
    case '0':
        vfo.bandwidth = 3;
        break;
    case '1':
    case '2':
    case '3':
        vfo.bandwidth = BYTE(report[1] - '1');
        break;
    default:
        break; // no such filter: unchanged
    }
    vfo.modulation = nrd535_modulation_of_char(report[2]);
    DWORD frequency = 0;
    for (int i = 3; i < 11; ++i)
        frequency = frequency * 10 + DWORD(report[i] - '0');
    vfo.frequency = frequency;
    vfo.agc = BYTE((report[11] - '0') % 3);
    nrd535_fields(dev).channel_empty = 0;
}

void clear_keeping_channel(device* dev) {
    const WORD channel = dev->current_vfo.channel_number;
    std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
    dev->current_vfo.channel_number = channel;
    nrd535_fields(dev).channel_empty = 255;
}

bool nrd535_all_digits(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int number(const char* text, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// A sign and four digits at `text`, or false.
bool signed4(const char* text, int* value) {
    if ((text[0] != '+' && text[0] != '-') || !nrd535_all_digits(text + 1, 4)) return false;
    *value = number(text + 1, 4) * (text[0] == '-' ? -1 : 1);
    return true;
}

void nrd535_set_switch(nrd535_area& nrd, WORD bit, bool on) {
    nrd.switch_bits = WORD(on ? nrd.switch_bits | bit : nrd.switch_bits & ~bit);
}

// One reply; answers its bits, or 0 for a reply that does not fit (wrong length, non-digits).
DWORD nrd535_parse_item(device* dev, const char* line, std::size_t length) {
    nrd535_area& nrd = nrd535_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const char second = length > 1 ? line[1] : 0;
    int value = 0;
    switch (line[0]) {
    case '?':
        if (length != 6 || std::strncmp(line + 1, "535", 3) != 0) return 0;
        nrd.model_number = 535;
        nrd.identity_char = BYTE(line[5]);
        return NRD535_REPLY_IDENTITY;
    case 'C':
        if ((length != 4 && length != 5) || !nrd535_all_digits(line + 1, 3) ||
            (length == 5 && line[4] != 'V'))
            return 0;
        vfo.channel_number = WORD(number(line + 1, 3));
        nrd.channel_empty = length == 5 ? 255 : 0;
        return NRD535_REPLY_CHANNEL;
    case 'L': {
        if (length == 5 ? (line[4] != 'V' || !nrd535_all_digits(line + 1, 3))
                        : length != 16 || !nrd535_all_digits(line + 1, 15))
            return 0;
        vfo.channel_number = WORD(number(line + 1, 3));
        DWORD bits = NRD535_REPLY_CHANNEL;
        if (nrd.probe_pending != 0) {
            nrd.probe_pending = 0;
            if (length == 5) nrd.channel_empty = 255;
            return bits;
        }
        nrd.info_tick = engine_tick_now();
        if (length == 5)
            clear_keeping_channel(dev);
        else
            take_report(dev, line + 4);
        return bits | NRD535_REPLY_REPORT;
    }
    case 'I':
        if (length == 2 && second == 'V') {
            clear_keeping_channel(dev);
        } else {
            if (length != 13 || !nrd535_all_digits(line + 1, 12)) return 0;
            take_report(dev, line + 1);
        }
        nrd.info_tick = engine_tick_now();
        return NRD535_REPLY_REPORT;
    case 'M':
        if (length != 4 || !nrd535_all_digits(line + 1, 3)) return 0;
        dev->signal = BYTE(255 - number(line + 1, 3));
        return NRD535_REPLY_SIGNAL;
    case 'N':
        if (length != 2 || !nrd535_all_digits(line + 1, 1)) return 0;
        set_vfo_byte(&vfo, NRD535_VFO_N, BYTE((second - '0') % 3));
        return NRD535_REPLY_N;
    case 'O':
        if (length != 2 || !nrd535_all_digits(line + 1, 1)) return 0;
        nrd535_set_switch(nrd, NRD535_SWITCH_O, second == '1');
        return NRD535_REPLY_O;
    case 'P':
        if (length != 6 || !signed4(line + 1, &value)) return 0;
        set_vfo_signed16(&vfo, NRD535_VFO_PBT, value);
        return NRD535_REPLY_PBT;
    case 'Q':
        if (length != 2 || !nrd535_all_digits(line + 1, 1)) return 0;
        dev->squelch_open = second == '0' ? 255 : 0;
        return NRD535_REPLY_SQUELCH;
    case 'R':
        if (length == 6 && (second == '2' || second == '3') && nrd535_all_digits(line + 2, 4)) {
            std::memcpy(second == '2' ? nrd.r2_text : nrd.r3_text, line + 2, 4);
            return NRD535_REPLY_SWITCH;
        }
        if (length != 7 || !nrd535_all_digits(line + 1, 6)) return 0;
        std::memcpy(nrd.r_text, line + 1, 6);
        return NRD535_REPLY_CLOCK;
    case 'T':
        if (length != 2 || !nrd535_all_digits(line + 1, 1)) return 0;
        nrd535_set_switch(nrd, NRD535_SWITCH_T, second == '1');
        return NRD535_REPLY_SWITCH;
    case 'U':
        return 0; // handled by the caller (two-letter items)
    case 'V':
        if (length != 2 || !nrd535_all_digits(line + 1, 1)) return 0;
        if (second <= '2') nrd.tuning_step = second == '0' ? 1 : second == '1' ? 10 : 100;
        return NRD535_REPLY_SWITCH;
    case 'W':
        if (length != 5 || !nrd535_all_digits(line + 1, 4)) return 0;
        aor_set_vfo_dword(&vfo, NRD535_VFO_WIDTH_HZ, DWORD(number(line + 1, 4)));
        return NRD535_REPLY_WIDTH;
    case 'X':
        if (length != 2 || !nrd535_all_digits(line + 1, 1)) return 0;
        if (second == '1')
            nrd.switch_bits = WORD(nrd.switch_bits | NRD535_SWITCH_U3 | NRD535_SWITCH_X1);
        else
            nrd535_set_switch(nrd, NRD535_SWITCH_X1, false);
        return NRD535_REPLY_U3;
    case 'Y':
        if (length != 2 || (second != '0' && second != '+' && second != '-')) return 0;
        nrd.report_mode = second == '0' ? 0 : second == '+' ? 1 : 2;
        return NRD535_REPLY_REPORT_MODE;
    default:
        return DWORD(-1); // not a reply of this receiver
    }
}

DWORD parse_u_item(device* dev, const char* line, std::size_t length) {
    nrd535_area& nrd = nrd535_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const char which = length > 1 ? line[1] : 0;
    int value = 0;
    if (which == '2') {
        if (length != 7 || !signed4(line + 2, &value)) return 0;
        set_vfo_signed16(&vfo, NRD535_VFO_BFO_HZ, value);
        return NRD535_REPLY_SWITCH;
    }
    if (which == '3') {
        if (length != 6 || !nrd535_all_digits(line + 2, 3)) return 0;
        nrd.u3_value = BYTE(number(line + 2, 2));
        nrd.u3_digit = BYTE(line[4] - '0');
        nrd.u3_flag = line[5] != '0' ? 255 : 0;
        nrd.switch_bits = WORD(nrd.switch_bits | NRD535_SWITCH_U3);
        return NRD535_REPLY_U3;
    }
    if (length != 3 || !nrd535_all_digits(line + 2, 1)) return 0;
    const char d = line[2];
    switch (which) {
    case '0':
        set_vfo_byte(&vfo, NRD535_VFO_U0, ((d - '0') & 3) != 0 ? 255 : 0);
        return NRD535_REPLY_SWITCH;
    case '1':
        set_vfo_byte(&vfo, NRD535_VFO_U1, d == '0' ? 1 : 0);
        return NRD535_REPLY_U1;
    case '4':
        nrd535_set_switch(nrd, NRD535_SWITCH_U4, d == '1');
        return NRD535_REPLY_SWITCH;
    case '6':
        nrd535_set_switch(nrd, NRD535_SWITCH_U6, d == '0');
        return NRD535_REPLY_SWITCH;
    case '7':
        nrd535_set_switch(nrd, NRD535_SWITCH_U7, d == '1');
        return NRD535_REPLY_SWITCH;
    case '8':
        nrd535_set_switch(nrd, NRD535_SWITCH_U8, d == '1');
        return NRD535_REPLY_SWITCH;
    case '9':
        nrd535_set_switch(nrd, NRD535_SWITCH_U9, d == '1');
        return NRD535_REPLY_SWITCH;
    case 'D':
        nrd535_set_switch(nrd, NRD535_SWITCH_UD, d == '1');
        return NRD535_REPLY_SWITCH;
    default:
        return DWORD(-1);
    }
}

} // namespace

nrd535_area& nrd535_fields(device* dev) {
    return *reinterpret_cast<nrd535_area*>(dev->driver_area);
}

char nrd535_mode_char(BYTE modulation) {
    return modulation < sizeof mode_chars - 1 ? mode_chars[modulation] : '2';
}

BYTE nrd535_modulation_of_char(char c) {
    if (c < '0' || c > '9') return MOD_USB;
    return mode_of_digit[(c - '0') % 9];
}

// ---- Sending -------------------------------------------------------------------------------

WORD nrd535_putc(device* dev, char c) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_tx_put(&slot->snapshot, port_item((PORT_ITEM_KIND_DATA << 8) | BYTE(c)));
    if (c == '\r') {
        const WORD pause = dev->CmdDelay > 255 ? 255 : dev->CmdDelay; // the item holds a byte
        port_tx_put(&slot->snapshot, port_item(PORT_ITEM_PAUSE + pause));
        dev->reply_flag = 0;
    }
    return SCAN_OK;
}

void nrd535_puts(device* dev, const char* text) {
    for (; *text != 0; ++text)
        nrd535_putc(dev, *text);
}

void nrd535_put3(device* dev, unsigned n) {
    nrd535_putc(dev, char('0' + n / 100 % 10));
    nrd535_putc(dev, char('0' + n % 100 / 10));
    nrd535_putc(dev, char('0' + n % 10));
}

void nrd535_put_signed4(device* dev, int v) {
    nrd535_putc(dev, v < 0 ? '-' : '+');
    put_digits(dev, DWORD(v < 0 ? -v : v), 4);
    nrd535_putc(dev, '\r');
}

int nrd535_apply_vfo(device* dev, scan_vfo_record* request) {
    scan_vfo_record& current = dev->current_vfo;
    scan_vfo_record& r = *request;
    int sent = 0;
    const auto command = [&](const char* name, char value) {
        nrd535_puts(dev, name);
        nrd535_putc(dev, value);
        nrd535_putc(dev, '\r');
        sent += 3;
    };
    if (r.attenuation != current.attenuation) command("A", r.attenuation != 0 ? '1' : '0');
    if (r.bandwidth != current.bandwidth) command("B", bandwidth_chars[r.bandwidth & 3]);
    if (r.modulation != current.modulation) command("D", nrd535_mode_char(r.modulation));
    if (r.frequency != current.frequency) {
        nrd535_putc(dev, 'F');
        put_digits(dev, r.frequency, 8);
        nrd535_putc(dev, '\r');
        sent += 10;
    }
    if (r.agc != current.agc) command("G", char('0' + r.agc % 3));
    const BYTE u1 = vfo_byte(r, NRD535_VFO_U1);
    if (u1 != vfo_byte(current, NRD535_VFO_U1)) command("U1", u1 == 0 ? '1' : '0');
    const BYTE n = vfo_byte(r, NRD535_VFO_N);
    if (n != vfo_byte(current, NRD535_VFO_N)) command("N", char('0' + n % 3));
    for (const std::size_t at : {std::size_t(NRD535_VFO_BFO_HZ), std::size_t(NRD535_VFO_PBT)}) {
        const int value = clamp(vfo_signed16(r, at), -2000, 2000);
        set_vfo_signed16(&r, at, value);
        if (value == vfo_signed16(current, at)) continue;
        nrd535_puts(dev, at == NRD535_VFO_BFO_HZ ? "U2" : "P");
        nrd535_put_signed4(dev, value);
        sent += 7;
    }
    DWORD width = aor_vfo_dword(r, NRD535_VFO_WIDTH_HZ);
    const bool width_changed =
        width != aor_vfo_dword(current, NRD535_VFO_WIDTH_HZ) || r.bandwidth != current.bandwidth;
    const BYTE index = r.bandwidth;
    if (width_changed && (index == 0 || index == 3)) {
        if (width != 0) {
            width = DWORD(index == 0 ? clamp(int(width > 9999 ? 9999 : width), 500, 2200)
                                     : clamp(int(width > 9999 ? 9999 : width), 2000, 5500));
            aor_set_vfo_dword(&r, NRD535_VFO_WIDTH_HZ, width);
            nrd535_putc(dev, 'W');
            put_digits(dev, width, 4);
            nrd535_putc(dev, '\r');
        } else {
            nrd535_puts(dev, "W+\r");
        }
        sent += 6;
    }
    const BYTE u0 = vfo_byte(r, NRD535_VFO_U0);
    if (u0 != vfo_byte(current, NRD535_VFO_U0)) command("U0", u0 != 0 ? '1' : '0');
    std::memcpy(&current, &r, sizeof current);
    return sent;
}

DWORD nrd535_transmit_time_us(int characters, WORD baud) {
    const std::uint64_t rate = baud != 0 ? baud : 9600;
    return DWORD(std::uint64_t(characters) * 1146u * 9600u / rate);
}

// ---- Scan hooks ----------------------------------------------------------------------------

WORD nrd535_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    if (record == nullptr) return 0xFFFF;
    record->flags = WORD(record->flags & ~1u);
    if (dev->driver_state != 0) return 0xFFFF;
    nrd535_area& nrd = nrd535_fields(dev);
    nrd535_puts(dev, "H1\r");
    const int sent = nrd535_apply_vfo(dev, record);
    const DWORD now = engine_tick_now();
    nrd.poll_tick = now;
    nrd.poll_phase = 0;
    dev->squelch_open = 0;
    dev->signal = 0;
    nrd.signal_result = 0;
    dev->link_control_1 = 0;
    const DWORD settle_us = nrd535_transmit_time_us(sent + 3, dev->Baud) + 1000u * record->lockup;
    if (engine != nullptr) engine->next_sample_tick = now + dev->CmdDelay + settle_us / 1000u;
    return 0;
}

BYTE nrd535_signal_sample(device* dev, scan_engine* engine, BYTE mode) {
    nrd535_area& nrd = nrd535_fields(dev);
    if (dev->link_control_1 & NRD535_REPLY_SQUELCH) {
        dev->link_control_1 &= ~DWORD(NRD535_REPLY_SQUELCH);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            nrd.signal_result = 0; // a closed squelch ends the hit, whatever the last level was
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        // Open before its level was read: a hit all the same, until the "M" reply gives it.
        if (nrd.signal_result == 0) nrd.signal_result = dev->signal != 0 ? dev->signal : 1;
    }
    if (dev->link_control_1 & NRD535_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(NRD535_REPLY_SIGNAL);
        if (dev->squelch_open != 0) {
            nrd.signal_result = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
            dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        } else {
            nrd.signal_result = 0;
        }
    }
    const DWORD now = engine_tick_now();
    if (TickBefore(now, nrd.poll_tick)) nrd.poll_tick = now;
    const DWORD quiet = now - nrd.poll_tick;
    if (quiet < sample_spacing_ms) return nrd.signal_result;
    if (mode > SCAN_MODE_CONFIRM && mode != SCAN_MODE_LEVEL_WINDOW) {
        if (quiet < alternate_poll_ms) return nrd.signal_result;
        const bool signal_turn = nrd.poll_phase == 1;
        dev->link_control_1 &= ~DWORD(signal_turn ? NRD535_REPLY_SIGNAL : NRD535_REPLY_SQUELCH);
        nrd535_puts(dev, signal_turn ? "M\r" : "Q\r");
        nrd.poll_phase = signal_turn ? 2 : 1;
    } else {
        nrd535_puts(dev, mode == SCAN_MODE_LEVEL_WINDOW ? "M\r" : "Q\r");
    }
    nrd.poll_tick = now;
    nrd.awaiting_reply = 255;
    return nrd.signal_result;
}

// ---- Receiving -----------------------------------------------------------------------------

void nrd535_parse_reply(device* dev, const char* line) {
    nrd535_area& nrd = nrd535_fields(dev);
    dev->reply_flag = 255;
    nrd.awaiting_reply = 0;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, nrd535_step);
    const std::size_t length = std::strlen(line);
    if (length == 0) return;
    const DWORD bits =
        line[0] == 'U' ? parse_u_item(dev, line, length) : nrd535_parse_item(dev, line, length);
    if (bits == DWORD(-1)) return;
    if (bits == 0) {
        dev->link_control_1 = 0;
        return;
    }
    dev->link_control_1 |= bits;
    nrd.reply_tick = engine_tick_now();
}

void nrd535_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        if ((received & PORT_ITEM_LINE_ERROR_BITS) != 0) {
            dev->receive_index = 0;
            continue;
        }
        WORD length = dev->receive_index;
        if (length >= DEVICE_LINE_LIMIT) length = 0; // an overlong line is dropped
        const char c = char(received & 0xFF);
        if (c == '\r') {
            line[length] = 0;
            dev->receive_index = 0;
            nrd535_parse_reply(dev, line);
            continue;
        }
        line[length] = c;
        line[length + 1] = 0;
        dev->receive_index = WORD(length + 1);
    }
}

// ---- Entry ---------------------------------------------------------------------------------

WORD nrd535_open(device* dev) {
    driver_fill_defaults(dev, nrd535_defaults);
    dev->reply_flag = 0;
    std::memset(&nrd535_fields(dev), 0, sizeof(nrd535_area));
    return driver_open_sequence_start(dev, nrd535_receive, nullptr, 1, nrd535_step);
}

void nrd535_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), nrd535_step, nrd535_run_state);
}

WORD nrd535_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return nrd535_open(dev);
    case DRV_EPILOG:
        return nrd535_start(dev, 220, nullptr);
    case DRV_MEM_READ:
        return nrd535_start(dev, 30, pointer);
    case DRV_MEM_TO_VFO:
        return nrd535_start(dev, 20, pointer);
    case DRV_MEM_WRITE:
        return nrd535_start(dev, 50, pointer);
    case DRV_VFO_TO_MEM:
        return nrd535_start(dev, 40, pointer);
    case DRV_VFO_READ:
        driver_copy_record(&dev->current_vfo, pointer);
        return driver_command_start(dev, 60, nrd535_step);
    case DRV_VFO_WRITE:
        return nrd535_start(dev, 80, pointer);
    case DRV_SPECTRUM:
        driver_copy_record(&dev->requested_vfo, pointer);
        dev->requested_vfo.modulation = MOD_FM;
        return driver_command_start(dev, 105, nrd535_step);
    case DRV_MONITOR:
        return driver_command_start(dev, 150, nrd535_step);
    case DRV_CHECK_FREQ:
        if (record == nullptr || record->frequency < 30000000) return 0;
        record->frequency = 10000000;
        return 1;
    case DRV_RAW_COMMAND: {
        const char* text = static_cast<const char*>(pointer);
        if (text == nullptr) return SCAN_E_NULL_BUFFER;
        nrd535_puts(dev, text);
        device_step_stop(dev);
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    }
    default: {
        static constexpr int unsupported[] = {DRV_OP_8, DRV_CHECK_CHANNEL};
        static constexpr driver_entry_rest rest = {
            {{150, 169}, {100, 110}},
            unsupported,
            std::size(unsupported),
            {
                [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD {
                    return nrd535_tune_channel(d, e, r);
                },
                [](device* d, scan_engine* e, BYTE mode) -> WORD { return nrd535_signal_sample(d, e, mode); },
                nullptr,
            },
        };
        return driver_entry_rest_run(rest, op, dev, engine, pointer);
    }
    }
}
