// The TCI 8173/8174 receiver: entry, open, framing, reply parser, tuning, samplers and the
// command state machine.
#include "drivers/professional/tci817x.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/driver_entry.h"
#include "drivers/common/scan_hooks.h"
#include "drivers/professional/command_line.h"
#include "win/clock.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr DWORD reply_give_up_ms = 500;
constexpr DWORD poll_spacing_ms = 99;
constexpr std::int16_t squelch_off = -127;
constexpr DWORD low_hz = 500000;
constexpr DWORD high_hz = 30000000;
constexpr DWORD tci817x_substitute_hz = 15000000;
constexpr int tci817x_round_trip_probes = 10;

struct bandwidth_row {
    char c;
    DWORD hz;
};
constexpr bandwidth_row tci817x_bandwidths[10] = {{'5', 300},  {'7', 500},  {'9', 1000}, {'<', 2200},
                                                  {';', 2400}, {'3', 2500}, {'=', 2700}, {'?', 3000},
                                                  {'>', 3100}, {'1', 6000}};
// AGC and "m" codes 0..4 by character '1'..'5', and back.
constexpr BYTE code_of_char[5] = {4, 2, 1, 0, 3};
constexpr char char_of_code[5] = {'4', '3', '2', '5', '1'};

bool is_receiver(const device* dev) {
    return dev->Type == TCI8173_TYPE || dev->Type == TCI8174_TYPE;
}

BYTE tci817x_vfo_byte(const scan_vfo_record& vfo, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&vfo)[at];
}

void tci817x_set_vfo_byte(scan_vfo_record* vfo, std::size_t at, BYTE value) {
    reinterpret_cast<BYTE*>(vfo)[at] = value;
}

std::int16_t vfo_bfo(const scan_vfo_record& vfo) {
    return std::int16_t(aor_vfo_word(vfo, TCI_VFO_BFO_HZ));
}

char mode_digit(BYTE modulation) {
    switch (modulation) {
    case MOD_USB:
        return '3';
    case MOD_LSB:
        return '4';
    case MOD_CW:
        return '2';
    default:
        return '1';
    }
}

int tci817x_modulation_of_digit(char c) {
    switch (c) {
    case '1':
        return MOD_AM;
    case '2':
        return MOD_CW;
    case '3':
        return MOD_USB;
    case '4':
        return MOD_LSB;
    default:
        return -1;
    }
}

// Up to `limit` decimal digits at `text` (at least one); -1 without any.
long tci817x_read_digits(const char* text, int limit) {
    long value = 0;
    int count = 0;
    for (; count < limit && text[count] >= '0' && text[count] <= '9'; ++count)
        value = value * 10 + (text[count] - '0');
    return count == 0 ? -1 : value;
}

void command_format(device* dev, const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    tci817x_command(dev, text);
}

void send_threshold(device* dev) {
    tci817x_area& tci = tci817x_fields(dev);
    command_format(dev, "t%03u", unsigned(-tci.squelch_threshold_set));
    tci.squelch_threshold = tci.squelch_threshold_set;
    tci.threshold_pending = 0;
}

void tci817x_send_volume(device* dev) {
    tci817x_area& tci = tci817x_fields(dev);
    command_format(dev, "n1%03u", tci.volume_set);
    dev->current_vfo.volume = tci.volume_set;
    tci.volume_pending = 0;
}

long tci817x_done(device* dev) {
    device_command_done(dev);
    return -1;
}

// Break: a stop request ends the command as done.
bool tci817x_take_break(device* dev) {
    return aor_take_stop_request(dev);
}

// A reply awaited too long is given up.
void give_up_overdue(device* dev) {
    tci817x_area& tci = tci817x_fields(dev);
    const DWORD now = engine_tick_now();
    if (TickBefore(now, tci.sent_tick)) tci.sent_tick = now;
    if (tci.awaiting_reply != 0 && now - tci.sent_tick > reply_give_up_ms) tci.awaiting_reply = 0;
}

long tci817x_run_open(device* dev, BYTE& state) {
    tci817x_area& tci = tci817x_fields(dev);
    static const char* const commands[] = {nullptr,      nullptr, "r0rRrR", "r1rRrR", "f10000000",
                                           "p112227b7f", "n1100", "qr",     "qf"};
    const bool answered = dev->reply_flag != 0;
    switch (state) {
    case 1:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        tci817x_command(dev, "g");
        state = 2;
        return 500;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        if (!answered) {
            dev->reply_flag = 255; // the state before sends its command again
            state = state <= 4 ? 1 : BYTE(state - 1);
            return 500;
        }
        if (state == 9)
            tci817x_command(dev, dev->Type == TCI8174_TYPE ? "o !02" : "jP");
        else if (state == 10) {
            tci817x_command(dev, "qp");
            dev->sample_counter = 0;
        } else
            tci817x_command(dev, commands[state]);
        ++state;
        return 500;
    case 11: {
        const DWORD now = engine_tick_now();
        if (answered) {
            dev->sample_counter = aor_counted_up(dev->sample_counter);
            if (dev->sample_counter > 1) tci.probe_sum += now - tci.probe_tick;
        }
        if (dev->sample_counter < tci817x_round_trip_probes) {
            tci.probe_tick = now;
            tci817x_command(dev, "qr");
            return 500;
        }
        dev->round_trip = tci.probe_sum / (tci817x_round_trip_probes - 1);
        state = 12;
        return 10;
    }
    default: // 12
        dev->sample_counter = 0;
        std::memcpy(&dev->saved_vfo, &dev->current_vfo, sizeof dev->saved_vfo);
        return tci817x_done(dev);
    }
}

long tci817x_run_sweep(device* dev, BYTE& state) {
    tci817x_area& tci = tci817x_fields(dev);
    scan_vfo_record& request = dev->requested_vfo;
    if (tci817x_take_break(dev)) return tci817x_done(dev);
    switch (state) {
    case 110:
        request.agc = 0;
        tci817x_set_vfo_byte(&request, TCI_VFO_M_CODE, 0);
        request.modulation = 0;
        if (tci817x_apply_vfo(dev, &request)) return 500;
        state = 100;
        return 100;
    case 100: {
        if (!aor_sweep_next_point(dev, &request, 0)) return tci817x_done(dev);
        tci817x_check_frequency(dev, &request);
        dev->current_vfo.frequency = request.frequency;
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = request.frequency;
        event.signal_min = 255;
        command_format(dev, "f%08u", request.frequency);
        state = 101;
        return 500;
    }
    case 101:
        if (tci.threshold_pending != 0) {
            send_threshold(dev);
            return 500;
        }
        if (tci.volume_pending != 0) {
            tci817x_send_volume(dev);
            return 500;
        }
        state = 102;
        return long(dev->MaxLockup) + dev->MinDwell;
    case 102:
        dev->link_control_1 = 0;
        tci817x_command(dev, "qr");
        state = 103;
        return 500;
    default: // 103
        if (!(dev->link_control_1 & TCI_REPLY_SIGNAL)) {
            state = 102;
            return 100;
        }
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        state = 102;
        if (dev->sample_counter < dev->ObsReqd) return request.hang;
        if (!aor_sweep_take_reading(dev, &request)) return request.hang;
        state = 100;
        return 1;
    }
}

long tci817x_run_state(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    tci817x_area& tci = tci817x_fields(dev);
    if (state >= 1 && state <= 12) return tci817x_run_open(dev, state);
    if (state >= 100 && state <= 110) return tci817x_run_sweep(dev, state);
    static const char* const reads[] = {"qf", "qr", "qp", "qV", "qi"};
    switch (state) {
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
        dev->link_control_1 = 0;
        tci817x_command(dev, reads[state - 60]);
        ++state;
        return 500;
    case 65:
        if (device_port_lost(dev)) {
            device_command_failed(dev);
            return -1;
        }
        return tci817x_done(dev);
    case 80:
    case 120:
        give_up_overdue(dev);
        if (tci.awaiting_reply == 0) ++state;
        return 10;
    case 81:
        if (tci817x_apply_vfo(dev, &dev->requested_vfo)) return 500;
        state = 82;
        return 1;
    case 82:
    case 191:
        if (device_port_lost(dev)) {
            device_command_failed(dev);
            return -1;
        }
        return tci817x_done(dev);
    case 121:
        tci817x_command(dev, "bt0");
        state = 122;
        return 500;
    case 122:
        if (tci.bite_result[1] == '!' && tci.bite_result[2] == '!') {
            tci817x_command(dev, "qb");
            return 500;
        }
        state = 123;
        return 1;
    case 123:
        dev->sample_counter = 0;
        return tci817x_done(dev);
    case 150:
    case 151:
        if (tci817x_take_break(dev)) return tci817x_done(dev);
        if (state == 150) tci817x_poll_next(dev);
        state = state == 150 ? 151 : 150;
        return 100;
    case 152:
        if (tci817x_take_break(dev)) return tci817x_done(dev);
        if (tci817x_apply_vfo(dev, &dev->requested_vfo)) return 500;
        state = 150;
        return 10;
    case 190:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        tci817x_apply_vfo(dev, &dev->saved_vfo);
        state = 191;
        return 500;
    default:
        state = 0;
        return -1;
    }
}

WORD tci817x_start(device* dev, BYTE state, const void* record) {
    driver_copy_record(&dev->requested_vfo, record);
    return driver_command_start(dev, state, tci817x_step);
}

// One 's' item: its bits, 0 for one too short or malformed.
DWORD parse_status(device* dev, const char* item) {
    tci817x_area& tci = tci817x_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const char* data = item + 1;
    const std::size_t length = std::strlen(data);
    switch (item[0]) {
    case 'V': {
        const long v = tci817x_read_digits(data, 3);
        if (v < 0) return 0;
        vfo.volume = BYTE(v);
        return TCI_REPLY_VOLUME;
    }
    case 'a': {
        const int code = tci817x_code_of_char(data[0]);
        if (code < 0) return 0;
        vfo.agc = BYTE(code);
        return TCI_REPLY_AGC;
    }
    case 'b':
        if (length < 3) return 0;
        if (std::memcmp(tci.bite_result, data, 3) != 0) dev->Flags |= TCI_DEVICE_FLAG_NEW_BITE;
        std::memcpy(tci.bite_result, data, 3);
        return TCI_REPLY_BITE;
    case 'f': {
        const long f = tci817x_read_digits(data, 8);
        if (f < 0) return 0;
        vfo.frequency = DWORD(f);
        return TCI_REPLY_FREQUENCY;
    }
    case 'i': {
        if (data[0] == 0) return 0;
        const long v = tci817x_read_digits(data + 1, 4);
        if (v < 0) return 0;
        aor_set_vfo_word(&vfo, TCI_VFO_BFO_HZ, WORD(std::int16_t(data[0] == '-' ? -v : v)));
        return TCI_REPLY_BFO;
    }
    case 'm': {
        const int code = tci817x_code_of_char(data[0]);
        if (code < 0) return 0;
        tci817x_set_vfo_byte(&vfo, TCI_VFO_M_CODE, BYTE(code));
        return TCI_REPLY_M_CODE;
    }
    case 'p': {
        if (length < 9) return 0;
        const int attenuation = tci817x_hex_byte(data + 5);
        const int threshold = tci817x_hex_byte(data + 7);
        if (attenuation < 0 || threshold < 0) return 0;
        const int modulation = tci817x_modulation_of_digit(data[0]);
        if (modulation >= 0) vfo.modulation = BYTE(modulation);
        tci817x_set_vfo_byte(&vfo, TCI_VFO_BANDWIDTH_CHARS, BYTE(data[1]));
        tci817x_set_vfo_byte(&vfo, TCI_VFO_BANDWIDTH_CHARS + 1, BYTE(data[2]));
        const int index = tci817x_bandwidth_index(data[1]);
        if (index >= 0) { // an unknown character leaves the bandwidth as it was
            vfo.bandwidth = BYTE(index);
            aor_set_vfo_dword(&vfo, TCI_VFO_BANDWIDTH_HZ, tci817x_bandwidths[index].hz);
        }
        const int m = tci817x_code_of_char(data[3]);
        if (m >= 0) tci817x_set_vfo_byte(&vfo, TCI_VFO_M_CODE, BYTE(m));
        const int agc = tci817x_code_of_char(data[4]);
        if (agc >= 0) vfo.agc = BYTE(agc);
        tci817x_set_vfo_byte(&vfo, TCI_VFO_RF_ATTENUATION, BYTE(attenuation));
        const int d = threshold > 127 ? 127 : threshold;
        tci.squelch_threshold = std::int16_t(-d);
        vfo.squelch_level = BYTE(127 - d);
        return TCI_REPLY_MODE | TCI_REPLY_BANDWIDTH | TCI_REPLY_M_CODE | TCI_REPLY_AGC |
               TCI_REPLY_ATTENUATION | TCI_REPLY_THRESHOLD;
    }
    case 'r':
    case 'w': {
        const int e = tci817x_hex_byte(data);
        if (e < 0) return 0;
        tci.signal_dbm = std::int16_t(e > 130 ? -130 : -e);
        const bool closed = tci.squelch_threshold > squelch_off && tci.signal_dbm < tci.squelch_threshold;
        dev->squelch_open = closed ? 0 : 255;
        dev->signal = BYTE(tci.signal_dbm + 130);
        return TCI_REPLY_SIGNAL | TCI_REPLY_READING;
    }
    case 't': {
        const long d = tci817x_read_digits(data, 3);
        if (d < 0) return 0;
        const long held = d > 127 ? 127 : d;
        tci.squelch_threshold = std::int16_t(-held);
        vfo.squelch_level = BYTE(127 - held);
        return TCI_REPLY_THRESHOLD;
    }
    case 'x': {
        const long v = tci817x_read_digits(data, 3);
        if (v < 0) return 0;
        tci817x_set_vfo_byte(&vfo, TCI_VFO_RF_ATTENUATION, BYTE(v));
        return TCI_REPLY_ATTENUATION;
    }
    default:
        return 0;
    }
}

} // namespace

tci817x_area& tci817x_fields(device* dev) {
    return *reinterpret_cast<tci817x_area*>(dev->driver_area);
}

// ---- Tables --------------------------------------------------------------------------------

int tci817x_hex_byte(const char* text) {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

int tci817x_bandwidth_index(char c) {
    for (int i = 0; i < 10; ++i)
        if (tci817x_bandwidths[i].c == c) return i;
    return -1;
}

void tci817x_bandwidth_chars(BYTE index, BYTE modulation, char out[2]) {
    static const char* const narrow[] = {"50", "70", "90"};
    if (index <= 2) {
        out[0] = narrow[index][0];
        out[1] = narrow[index][1];
    } else if (index >= 9) {
        out[0] = '1';
        out[1] = '2';
    } else {
        out[0] = tci817x_bandwidths[index].c;
        out[1] = modulation == MOD_AM ? '2' : '0';
    }
}

int tci817x_code_of_char(char c) {
    return c >= '1' && c <= '5' ? code_of_char[c - '1'] : -1;
}

char tci817x_char_of_code(BYTE code) {
    return char_of_code[code > 4 ? 4 : code]; // the receiver has no codes above 4
}

// ---- Sending -------------------------------------------------------------------------------

void tci817x_send(device* dev) {
    const WORD length = dev->transmit_index;
    if (length == 0) return;
    tci817x_area& tci = tci817x_fields(dev);
    char* line = device_cmd_line(dev);
    tci.last_command_letter = BYTE(line[0]);
    char framed[DEVICE_LINE_SIZE + 8];
    std::snprintf(framed, sizeof framed, "{%c%.*s  ", char(dev->Address + 64), int(length), line);
    dev->transmit_index = 0;
    device_cmd_puts(dev, framed);
    device_line_transmit(dev, '}', PORT_ITEM_KIND_DATA);
    tci.awaiting_reply = 255;
    tci.sent_tick = engine_tick_now();
    dev->reply_flag = 0;
    dev->link_control_1 &= ~DWORD(TCI_REPLY_ACK | TCI_REPLY_REFUSED);
    dev->transmit_index = 0;
}

void tci817x_command(device* dev, const char* text) {
    dev->transmit_index = 0;
    device_cmd_puts(dev, text);
    tci817x_send(dev);
}

WORD tci817x_check_frequency(const device* dev, scan_vfo_record* record) {
    if (record == nullptr || !is_receiver(dev)) return 0;
    if (record->frequency >= low_hz && record->frequency <= high_hz) return 0;
    record->frequency = tci817x_substitute_hz;
    return 1;
}

int tci817x_apply_vfo(device* dev, scan_vfo_record* request) {
    tci817x_area& tci = tci817x_fields(dev);
    scan_vfo_record& r = *request;
    scan_vfo_record& current = dev->current_vfo;
    r.flags = WORD(r.flags & ~1u);
    if (r.step == 0) r.step = 1;
    tci817x_check_frequency(dev, &r);

    if (r.flags & 0x800) {
        tci.volume_set = r.volume;
        r.flags = WORD(r.flags & ~0x800u);
    }
    if (!(r.flags & 0x200)) r.volume = tci.volume_set;
    if (r.volume != current.volume) {
        command_format(dev, "n1%03u", r.volume);
        tci.volume_pending = 0;
        current.volume = r.volume;
        return 1;
    }

    if (r.squelch_level > 127) r.squelch_level = 127; // the threshold is at most 127 dB down
    if (r.flags & 0x400) {
        tci.squelch_threshold_set = std::int16_t(r.squelch_level - 127);
        r.flags = WORD(r.flags & ~0x400u);
    }
    if (!(r.flags & 0x100)) r.squelch_level = BYTE(tci.squelch_threshold_set + 127);

    const BYTE attenuation = tci817x_vfo_byte(r, TCI_VFO_RF_ATTENUATION);
    if (r.modulation == current.modulation && r.agc == current.agc && r.bandwidth == current.bandwidth &&
        attenuation == tci817x_vfo_byte(current, TCI_VFO_RF_ATTENUATION) &&
        r.squelch_level == current.squelch_level) {
        const std::int16_t bfo = vfo_bfo(r);
        if (bfo != vfo_bfo(current)) {
            char text[16];
            std::snprintf(text, sizeof text, "i%c%04u", bfo < 0 ? '-' : '+', unsigned(bfo < 0 ? -bfo : bfo));
            tci817x_command(dev, text);
            aor_set_vfo_word(&current, TCI_VFO_BFO_HZ, WORD(bfo));
            return 1;
        }
        if (r.frequency != current.frequency) {
            command_format(dev, "f%08u", r.frequency);
            current.frequency = r.frequency;
            return 1;
        }
        std::memcpy(&current, &r, sizeof current);
        return 0;
    }
    char bw[2];
    tci817x_bandwidth_chars(r.bandwidth, r.modulation, bw);
    char text[24];
    std::snprintf(text, sizeof text, "p%c%c%c%c%c%02x%02x", mode_digit(r.modulation), bw[0], bw[1],
                  tci817x_char_of_code(tci817x_vfo_byte(r, TCI_VFO_M_CODE)), tci817x_char_of_code(r.agc),
                  unsigned(attenuation), unsigned(127 - r.squelch_level));
    tci817x_command(dev, text);
    tci.squelch_threshold = std::int16_t(r.squelch_level - 127);
    current.modulation = r.modulation;
    current.agc = r.agc;
    current.bandwidth = r.bandwidth;
    tci817x_set_vfo_byte(&current, TCI_VFO_RF_ATTENUATION, attenuation);
    current.squelch_level = r.squelch_level;
    return 1;
}

void tci817x_poll_next(device* dev) {
    tci817x_area& tci = tci817x_fields(dev);
    const BYTE k = tci.poll_counter;
    tci.poll_counter = BYTE(k + 1);
    const char* query = "qr";
    if (k > 9) {
        tci.poll_counter = 1;
    } else if (k == 1) {
        query = "qp";
    } else if (k == 3) {
        query = "qf";
    } else if (k == 5) {
        query = "qV";
    } else if (k == 7) {
        query = "qi";
    } else if (k == 9) {
        query = "qb";
        tci.poll_counter = 0;
    }
    tci817x_command(dev, query);
}

// ---- Scan hooks ----------------------------------------------------------------------------

WORD tci817x_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    tci817x_area& tci = tci817x_fields(dev);
    if (engine != nullptr && engine->countdown < 2 &&
        (engine->mode == SCAN_MODE_SETTLE || engine->mode == 29 || engine->mode == 35))
        tci.awaiting_reply = 0;
    if (record == nullptr || dev->driver_state != 0 || tci.awaiting_reply != 0) return 0xFFFF;
    if (tci817x_apply_vfo(dev, record)) return 0xFFFF;
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    const DWORD due = engine_tick_now() + dev->MinDwell + dev->MaxLockup + 1;
    if (engine != nullptr) engine->next_sample_tick = due;
    tci.poll_tick = due > 500 ? due - 500 : 0;
    tci.signal_result = 0;
    dev->sample_counter = 0;
    return 0;
}

BYTE tci817x_signal_sample(device* dev, scan_engine* engine, BYTE mode) {
    tci817x_area& tci = tci817x_fields(dev);
    if (dev->link_control_1 & TCI_REPLY_READING) {
        dev->link_control_1 &= ~DWORD(TCI_REPLY_READING);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) return 0;
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    }
    if (dev->link_control_1 & TCI_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(TCI_REPLY_SIGNAL);
        if (dev->squelch_open != 0) {
            tci.signal_result = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
        } else {
            tci.signal_result = 0;
        }
    }
    if (dev->driver_state == 0) {
        const DWORD now = engine_tick_now();
        if (TickBefore(now, tci.poll_tick)) tci.poll_tick = now;
        give_up_overdue(dev);
        if (tci.awaiting_reply == 0) {
            if (tci.threshold_pending != 0) {
                send_threshold(dev);
                tci.poll_tick = now;
            } else if (tci.volume_pending != 0) {
                tci817x_send_volume(dev);
                tci.poll_tick = now;
            } else if (now - tci.poll_tick > poll_spacing_ms) {
                if (mode > SCAN_MODE_CONFIRM && mode != SCAN_MODE_LEVEL_WINDOW) {
                    tci817x_poll_next(dev);
                    tci.poll_tick = now;
                } else if (dev->sample_counter < dev->ObsReqd) {
                    tci817x_command(dev, "qr");
                    tci.poll_tick = now;
                }
            }
        }
    }
    return tci.signal_result;
}

BYTE tci817x_meas_sample(device* dev, scan_engine* engine) {
    tci817x_area& tci = tci817x_fields(dev);
    if (dev->link_control_1 & TCI_REPLY_READING) {
        dev->link_control_1 &= ~DWORD(TCI_REPLY_READING);
        tci.signal_result = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            tci.signal_result = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        if (tci.signal_result == 0) tci.signal_result = 1;
        aor_measure_reading(engine, tci.signal_result);
        if (engine->signal_obs >= dev->ObsReqd) return tci.signal_result;
    }
    if (dev->driver_state == 0 && tci.awaiting_reply == 0) {
        const DWORD now = engine_tick_now();
        if (TickBefore(now, tci.poll_tick)) tci.poll_tick = now;
        if (dev->sample_counter < dev->ObsReqd) {
            tci817x_command(dev, "qr");
            tci.poll_tick = now;
        }
    }
    return tci.signal_result;
}

// ---- Receiving -----------------------------------------------------------------------------

void tci817x_parse_reply(device* dev, const char* line) {
    tci817x_area& tci = tci817x_fields(dev);
    if (line[0] != '{' || line[1] != '!' || line[2] != char(dev->Address + 64)) return;
    dev->reply_flag = 255;
    tci.awaiting_reply = 0;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, 1, tci817x_step);
    switch (line[3]) {
    case 'a':
        if (line[4] == char(tci.last_command_letter)) {
            dev->link_control_1 = (dev->link_control_1 | TCI_REPLY_ACK) & ~DWORD(TCI_REPLY_REFUSED);
            break;
        }
        [[fallthrough]];
    case 'n':
        dev->link_control_1 = (dev->link_control_1 | TCI_REPLY_REFUSED) & ~DWORD(TCI_REPLY_ACK);
        break;
    case 's':
        if (line[4] != 0) dev->link_control_1 |= parse_status(dev, line + 4);
        break;
    default:
        break;
    }
}

void tci817x_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        if ((received & PORT_ITEM_LINE_ERROR_BITS) != 0) {
            dev->receive_index = 0;
            line[0] = 0;
            continue;
        }
        WORD length = dev->receive_index;
        if (length >= DEVICE_LINE_LIMIT) length = 0;
        const char c = char(received & 0xFF);
        if (c == '}') {
            line[length] = 0;
            dev->receive_index = 0;
            if (length > 6) tci817x_parse_reply(dev, line);
            continue;
        }
        line[length] = c;
        line[length + 1] = 0;
        dev->receive_index = WORD(length + 1);
    }
}

// ---- Entry ---------------------------------------------------------------------------------

WORD tci817x_open(device* dev) {
    dev->Dbits = 3;
    dev->Sbits = 0;
    dev->Parity = 0;
    dev->Signal = 0;
    if (dev->Baud == 0) dev->Baud = 38400;
    if (dev->MinLockup == 0) dev->MinLockup = 15;
    if (dev->MaxLockup == 0) dev->MaxLockup = 15;
    if (dev->MinDwell == 0) dev->MinDwell = 15;
    if (dev->Slew == 0) dev->Slew = 10000000;
    if (dev->ObsReqd == 0) dev->ObsReqd = 1;
    tci817x_area& tci = tci817x_fields(dev);
    std::memset(&tci, 0, sizeof tci);
    tci.squelch_threshold_set = squelch_off;
    std::memcpy(tci.bite_result, "000", 3);
    dev->Flags &= ~TCI_DEVICE_FLAG_NEW_BITE;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    port_set_receive_callbacks(slot, tci817x_receive, nullptr, dev);
    dev->receive_index = 0;
    dev->transmit_index = 0;
    if (is_receiver(dev)) dev->driver_state = 1;
    dev->sample_counter = 0;
    device_step_arm(dev, 10, tci817x_step);
    return SCAN_OK;
}

void tci817x_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), tci817x_step, tci817x_run_state);
}

WORD tci817x_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    tci817x_area& tci = tci817x_fields(dev);
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    switch (op) {
    case DRV_OPEN:
        return tci817x_open(dev);
    case DRV_EPILOG:
        return driver_command_start(dev, 190, tci817x_step);
    case DRV_VFO_READ:
        return driver_command_start(dev, 60, tci817x_step);
    case DRV_VFO_WRITE:
        return tci817x_start(dev, 80, pointer);
    case DRV_SPECTRUM:
        return tci817x_start(dev, 110, pointer);
    case DRV_MONITOR:
        return tci817x_start(dev, 152, pointer);
    case DRV_EXEC_BITE:
        return tci817x_start(dev, 120, pointer);
    case DRV_CHECK_FREQ:
        return tci817x_check_frequency(dev, record);
    case DRV_RAW_COMMAND: {
        const char* text = static_cast<const char*>(pointer);
        if (text == nullptr) return SCAN_E_NULL_BUFFER;
        aor_drain_receive(dev);
        std::memset(device_reply_line(dev), 0, DEVICE_LINE_SIZE);
        dev->receive_index = 0;
        dev->transmit_index = 0;
        dev->reply_flag = 0;
        dev->link_control_1 = 0;
        // The framing adds five characters to what the line holds.
        char limited[DEVICE_LINE_SIZE - 8];
        std::snprintf(limited, sizeof limited, "%s", text);
        tci817x_command(dev, limited);
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    }
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME:
        tci.volume_set = (value & 0x8000) ? 20 : BYTE(value);
        tci.volume_pending = 255;
        return SCAN_OK;
    case DRV_GET_SQUELCH:
        return WORD(tci.squelch_threshold_set + 127);
    case DRV_SET_SQUELCH: {
        const std::int16_t v = std::int16_t(value);
        tci.squelch_threshold_set = std::int16_t(v < 0 ? squelch_off : (v > 127 ? 0 : v - 127));
        tci.threshold_pending = 255;
        return SCAN_OK;
    }
    case DRV_CLEAR_BITE:
        std::memcpy(tci.bite_result, "000", 3);
        dev->Flags &= ~TCI_DEVICE_FLAG_NEW_BITE;
        return SCAN_OK;
    case DRV_GET_BITE:
        if (pointer != nullptr) std::memcpy(pointer, tci.bite_result, 3);
        dev->Flags &= ~TCI_DEVICE_FLAG_NEW_BITE;
        return 3;
    default: {
        static constexpr int unsupported[] = {DRV_OP_8, DRV_CHECK_CHANNEL, DRV_GET_VSC, DRV_SET_VSC,
                                              DRV_GET_DSP};
        static constexpr driver_entry_rest rest = {
            {{100, 119}, {150, 159}},
            unsupported,
            std::size(unsupported),
            {
                [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD {
                    return tci817x_tune_channel(d, e, r);
                },
                [](device* d, scan_engine* e, BYTE mode) -> WORD {
                    return tci817x_signal_sample(d, e, mode);
                },
                [](device* d, scan_engine* e) -> WORD { return tci817x_meas_sample(d, e); },
            },
        };
        return driver_entry_rest_run(rest, op, dev, engine, pointer);
    }
    }
}
