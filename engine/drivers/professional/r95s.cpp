// The 95S entry, tuning writer, audio levels, scan hooks and command state machine.
#include "drivers/professional/r95s.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/command_starts.h"
#include "drivers/common/open_sequence.h"
#include "drivers/professional/command_line.h"
#include "drivers/professional/driver_ops.h"
#include "drivers/professional/scpi_helpers.h"
#include "win/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr driver_model_defaults r95s_defaults = {9600, 3, 1, 15, 15, 0, 0, 4, 0, 1, 10000000};
constexpr BYTE r95s_line_signal_code = 26;
constexpr BYTE r95s_default_squelch = 17;
constexpr std::int8_t lowest_level = -43;
constexpr std::int8_t open_levels[8] = {0, -43, -43, -43, 0, 0, -43, -43}; // outputs 0, 4, 5 on
constexpr DWORD poll_gap_ms = 49;
constexpr DWORD status_poll_ms = 99;
// How long the open waits for the answers to its closing status query.
constexpr DWORD r95s_status_query_wait_ms = 1000;
constexpr BYTE full_query = 255;

// Which part of the bandwidth table a modulation uses, and its entry for a record asking 0 Hz.
struct bandwidth_range {
    BYTE first, last, default_entry;
};

bandwidth_range range_of(BYTE modulation) {
    switch (modulation) {
    case MOD_FM:
    case MOD_FM_W:
    case MOD_FM_N:
        return {0, 73, 51};
    case MOD_USB:
    case MOD_LSB:
        return {14, 56, 14 + 30};
    case MOD_CW:
    case MOD_RTTY:
    case MOD_CW_N:
        return {0, 56, 25};
    default:
        return {0, 73, 43};
    }
}

std::int8_t* vfo_levels(scan_vfo_record* vfo) {
    return reinterpret_cast<std::int8_t*>(vfo) + R95S_VFO_VOLUME_LEVELS;
}

BYTE& r95s_vfo_byte(scan_vfo_record* vfo, std::size_t at) {
    return reinterpret_cast<BYTE*>(vfo)[at];
}

bool differs(const scan_vfo_record& a, const scan_vfo_record& b, std::size_t at, int width) {
    return std::memcmp(reinterpret_cast<const BYTE*>(&a) + at, reinterpret_cast<const BYTE*>(&b) + at,
                       std::size_t(width)) != 0;
}

void send_int(device* dev, const char* text, std::int32_t value) {
    r95s_cmd_int(dev, text, value);
    r95s_send(dev);
}

void send_mhz(device* dev, const char* text, DWORD hz) {
    r95s_cmd_text(dev, text);
    r95s_put_mhz(dev, hz);
    r95s_send(dev);
}

void send_pending_squelch(device* dev) {
    r95s_area& r = r95s_fields(dev);
    if (r.squelch_dirty == 0) return;
    if (r.squelch_level > 142) r.squelch_level = 142;
    send_int(dev, "SQL", -int(r.squelch_level));
    r.squelch_dirty = 0;
}

void send_changed_volumes(device* dev) {
    r95s_send_volumes(dev, vfo_levels(&dev->current_vfo), r95s_fields(dev).volume_active);
}

bool r95s_replied(const device* dev) {
    return dev->reply_flag != 0;
}

long r95s_done(device* dev) {
    device_command_done(dev);
    return -1;
}

void r95s_send_poll(device* dev) {
    r95s_area& r = r95s_fields(dev);
    r.poll_phase = r95s_status_query(dev, r.poll_phase);
}

long r95s_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    r95s_area& r = r95s_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    switch (state) {
    case 1:
        r95s_line(dev, "CIC?");
        dev->link_control_1 = 0;
        state = 2;
        return 1000;
    case 2:
        dev->link_control_1 = 0;
        r95s_line(dev, "IDN?");
        state = 3;
        return 1000;
    case 3:
        if (r95s_replied(dev) && (dev->link_control_1 & R95S_REPLY_MODEL)) {
            for (const char* line : {"CIC0", "RTS1", "CTS1", "TOS0", "MUT127", "FRT?"})
                r95s_line(dev, line);
            state = 4;
            return 1000;
        }
        dev->reply_flag = 255;
        state = 1;
        return 1;
    case 4:
        if (!r95s_replied(dev)) {
            dev->reply_flag = 255;
            state = 3;
            return 1000;
        }
        r95s_line(dev, "HHF?");
        state = 5;
        return 1000;
    case 5: {
        if (!r95s_replied(dev) || !(dev->link_control_1 & R95S_REPLY_HHF)) {
            state = 4;
            return 1;
        }
        // Every setting differs from what the driver believes, so the first tuning sends all.
        std::memset(&vfo, 0xFF, sizeof vfo);
        scan_vfo_record& request = dev->requested_vfo;
        std::memset(&request, 0, sizeof request);
        request.frequency = 400000000;
        wj_vfo_set(&request, R95S_VFO_BANDWIDTH_HZ, 4, 6400);
        request.modulation = MOD_FM;
        r95s_apply_vfo(dev, &request);
        r95s_line(dev, "FRQ?");
        state = 6;
        return 100;
    }
    case 6:
        r95s_line(dev, "SGV?");
        dev->sample_counter = 0;
        dev->round_trip = 0;
        state = 7;
        return 100;
    case 7: {
        const DWORD now = engine_tick_now();
        if (r95s_replied(dev)) {
            dev->sample_counter = aor_counted_up(dev->sample_counter);
            if (dev->sample_counter >= 2) dev->round_trip += now - r.sgv_sent_tick;
            if (dev->sample_counter > 9) {
                dev->round_trip /= dev->sample_counter;
                state = 8;
                return 10;
            }
        }
        r.sgv_sent_tick = now;
        r95s_line(dev, "SGV?");
        return 1000;
    }
    case 8:
        r95s_line(dev, "CLS");
        state = 9;
        return 1000;
    case 9:
        dev->link_control_1 &= ~DWORD(R95S_REPLY_AGP);
        r95s_status_query(dev, full_query);
        r.status_query_tick = engine_tick_now();
        state = 10;
        return r95s_status_query_wait_ms;
    case 10: {
        // Done once the whole query is answered ("AGP?" goes last; the radio answers in turn):
        // a reply still on its way would land in the tuning record of the next command, and a
        // sweep would jump to the frequency it carries.
        const DWORD waited = engine_tick_now() - r.status_query_tick;
        if (!(dev->link_control_1 & R95S_REPLY_AGP) && waited < r95s_status_query_wait_ms)
            return long(r95s_status_query_wait_ms - waited);
        return r95s_done(dev);
    }
    case 20:
        dev->link_control_1 = 0;
        send_int(dev, "RCE", vfo.channel_number);
        state = 21;
        return 1000;
    case 21:
    case 42:
    case 81:
    case 191:
        return r95s_done(dev);
    case 40:
        r95s_apply_vfo(dev, &dev->requested_vfo);
        state = 41;
        return 250;
    case 41:
        send_int(dev, "STO", dev->requested_vfo.channel_number);
        state = 42;
        return 100;
    case 60:
        dev->link_control_1 = 0;
        r95s_line(dev, "SGV?");
        state = 61;
        return 1000;
    case 61:
        if (dev->link_control_1 & R95S_REPLY_ANY) return r95s_done(dev);
        state = 60;
        return 1000;
    case 80:
        r95s_apply_vfo(dev, &dev->requested_vfo);
        state = 81;
        return 100;
    case 110:
        r95s_apply_vfo(dev, &dev->requested_vfo);
        if (vfo.dwell < 2) {
            r95s_line(dev, "SWS?");
            state = 111;
            return 1000;
        }
        state = 101;
        return 100;
    case 111:
        if (!r95s_replied(dev)) {
            dev->reply_flag = 255;
            state = 110;
            return 100;
        }
        if (!(dev->link_control_1 & R95S_REPLY_SWEEP_STATUS)) {
            state = 110;
            return 100;
        }
        if (r.sweep_status != 2 || r.sent_start != vfo.low_limit || r.sent_stop != vfo.high_limit ||
            r.sent_step != vfo.step) {
            send_mhz(dev, "FRA", vfo.low_limit);
            r95s_line(dev, "FRA?");
            r.sent_start = vfo.low_limit;
            state = 112;
            return 1000;
        }
        r95s_line(dev, "ENA");
        state = 115;
        return 100;
    case 112:
        if (!r95s_replied(dev)) {
            state = 111;
            return 100;
        }
        send_mhz(dev, "FRB", vfo.high_limit);
        r95s_line(dev, "FRB?");
        r.sent_stop = vfo.high_limit;
        state = 113;
        return 1000;
    case 113:
        if (!r95s_replied(dev)) {
            state = 112;
            return 100;
        }
        send_mhz(dev, "INC", vfo.step);
        r95s_line(dev, "INC?");
        r.sent_step = vfo.step;
        state = 114;
        return 1000;
    case 114:
        if (!r95s_replied(dev)) {
            state = 113;
            return 100;
        }
        send_int(dev, "COR", r.squelch_level);
        for (const char* line : {"RAC0", "SAC0", "SDW0", "SWD1", "PDW0", "LDW0", "CMP1,1", "SSO0,1", "OPR2",
                                 "SWO0", "RES", "SWS?"})
            r95s_line(dev, line);
        state = 115;
        return 1000;
    case 115:
        send_pending_squelch(dev);
        send_changed_volumes(dev);
        r95s_line(dev, "SSD1?"); // the receiver answers with sweep data
        return 5000;
    case 100:
        if (!aor_sweep_next_point(dev, &vfo, 0)) return r95s_done(dev);
        state = 101;
        *again = true;
        return 0;
    case 101: {
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = vfo.frequency;
        event.signal_min = 255;
        send_pending_squelch(dev);
        send_changed_volumes(dev);
        send_mhz(dev, "FRQ", vfo.frequency);
        state = 102;
        return dev->MinLockup;
    }
    case 102:
        dev->link_control_1 &= ~DWORD(R95S_REPLY_SIGNAL);
        r95s_line(dev, "SGV?");
        state = 103;
        return 1000;
    case 103:
        if (!(dev->link_control_1 & R95S_REPLY_SIGNAL)) {
            state = 102;
            return 1000;
        }
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->sample_counter < dev->ObsReqd || !aor_sweep_take_reading(dev, &vfo)) {
            state = 102;
            return vfo.hang;
        }
        state = 100;
        return 1;
    case 150: {
        const DWORD now = engine_tick_now();
        if (TickBefore(now, r.last_poll_tick)) r.last_poll_tick = now;
        if (now - r.last_poll_tick <= status_poll_ms) return 50;
        send_changed_volumes(dev);
        send_pending_squelch(dev);
        if (aor_take_stop_request(dev)) return r95s_done(dev);
        r95s_send_poll(dev);
        // One poll per 100 ms, as the other families: without this the monitor would poll on
        // every reply once 100 ms had passed.
        r.last_poll_tick = now;
        return 1000;
    }
    case 190:
        for (const char* line : {"FRQ162.55", "DET2", "BWS43"})
            r95s_line(dev, line);
        state = 191;
        return 1000;
    default:
        state = 0;
        return -1;
    }
}

WORD r95s_start(device* dev, BYTE state, scan_vfo_record* into, const void* record) {
    return driver_command_start(dev, state, r95s_step, into, record);
}

} // namespace

// ---- Writers of settings -------------------------------------------------------------------

char r95s_detection_digit(BYTE modulation) {
    switch (modulation) {
    case MOD_FM:
    case MOD_FM_W:
    case MOD_FM_N:
        return '2';
    case MOD_CW:
    case MOD_RTTY:
    case MOD_CW_N:
        return '3';
    case MOD_USB:
        return '5';
    case MOD_LSB:
        return '6';
    case MOD_SSB:
        return '7';
    default:
        return '1';
    }
}

int r95s_agc_code(BYTE agc_mode) {
    switch (agc_mode) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 0;
    case 4:
        return 4;
    default:
        return 3;
    }
}

void r95s_pick_bandwidth(scan_vfo_record* record) {
    const bandwidth_range range = range_of(record->modulation);
    const DWORD wanted = DWORD(wj_vfo_get(*record, R95S_VFO_BANDWIDTH_HZ, 4));
    BYTE entry = range.default_entry;
    if (wanted != 0) {
        const DWORD lowest = r95s_bandwidths[range.first];
        const DWORD highest = r95s_bandwidths[range.last];
        const DWORD hz = wanted < lowest ? lowest : wanted > highest ? highest : wanted;
        entry = range.first;
        DWORD best = 0xFFFFFFFFu;
        for (BYTE i = range.first; i <= range.last; ++i) {
            const DWORD distance =
                r95s_bandwidths[i] > hz ? r95s_bandwidths[i] - hz : hz - r95s_bandwidths[i];
            if (distance < best) { // the lower entry wins a tie
                best = distance;
                entry = i;
            }
        }
    }
    wj_vfo_set(record, R95S_VFO_BANDWIDTH_HZ, 4, std::int32_t(r95s_bandwidths[entry]));
    record->bandwidth = BYTE(entry - range.first);
}

void r95s_send_volumes(device* dev, std::int8_t* sent, const std::int8_t* wanted) {
    for (int output = 1; output < 8; ++output)
        if (sent[output] != wanted[output]) {
            char text[24];
            std::snprintf(text, sizeof text, "VOL%d,%d", output, int(wanted[output]));
            r95s_line(dev, text);
            sent[output] = wanted[output];
        }
}

void r95s_apply_vfo(device* dev, scan_vfo_record* record) {
    scan_vfo_record& r = *record;
    scan_vfo_record& cur = dev->current_vfo;
    r95s_area& area = r95s_fields(dev);
    dev->transmit_index = 0;
    if (differs(r, cur, R95S_VFO_AFB, 2)) send_int(dev, "AFB", wj_vfo_get(r, R95S_VFO_AFB, 2));
    if (differs(r, cur, R95S_VFO_AFC, 1)) send_int(dev, "AFC", wj_vfo_get(r, R95S_VFO_AFC, 1));
    if (r.squelch_level != cur.squelch_level) send_int(dev, "COR", r.squelch_level);
    if (differs(r, cur, R95S_VFO_RF_ATTENUATION, 1))
        send_int(dev, "ATN", wj_vfo_get(r, R95S_VFO_RF_ATTENUATION, 1));
    if (r.attenuation != cur.attenuation) send_int(dev, "RFP", r.attenuation + 1);
    if (r.modulation != cur.modulation || differs(r, cur, R95S_VFO_DETECTION_2, 1)) {
        const char text[] = {'D', 'E',
                             'T', r95s_detection_digit(r.modulation),
                             ',', r95s_detection_digit(r95s_vfo_byte(&r, R95S_VFO_DETECTION_2)),
                             0};
        r95s_line(dev, text);
    }
    if (r.agc != cur.agc) {
        send_int(dev, "AGC", r95s_agc_code(r.agc));
        if (r.agc == 4)
            std::memset(reinterpret_cast<BYTE*>(&cur) + R95S_VFO_AGC_PARAMS, 0xFF, 6); // unknown now
    }
    if (differs(r, cur, R95S_VFO_AGC_PARAMS, 6)) {
        unsigned params[3];
        for (int i = 0; i < 3; ++i) {
            unsigned value = unsigned(wj_vfo_get(r, R95S_VFO_AGC_PARAMS + 2 * i, 2));
            if (value == 0 && i != 1) value = 1;
            params[i] = value > 5000 ? 5000 : value;
        }
        char text[40];
        std::snprintf(text, sizeof text, "AGP%u,%u,%u", params[0], params[1], params[2]);
        r95s_line(dev, text);
    }
    r95s_pick_bandwidth(&r);
    if (r.bandwidth != cur.bandwidth) send_int(dev, "BWS", r.bandwidth + 1);
    if (differs(r, cur, R95S_VFO_BFO_HZ, 4)) {
        const std::int32_t bfo = wj_vfo_get(r, R95S_VFO_BFO_HZ, 4);
        const std::uint32_t magnitude = bfo < 0 ? 0u - std::uint32_t(bfo) : std::uint32_t(bfo);
        char text[32];
        std::snprintf(text, sizeof text, "BFO%s%u.%03u", bfo < 0 ? "-" : "", magnitude / 1000,
                      magnitude % 1000);
        r95s_line(dev, text);
    }
    // Audio: the record may carry configured and active levels of outputs 1..7.
    if (r.flags & R95S_FLAG_CONFIGURED_LEVELS) std::memcpy(area.volume_set + 1, vfo_levels(&r) + 1, 7);
    if (r.flags & R95S_FLAG_ACTIVE_LEVELS)
        std::memcpy(area.volume_active + 1, vfo_levels(&r) + 1, 7);
    else
        std::memcpy(area.volume_active, area.volume_set, sizeof area.volume_active);
    r.flags = WORD(r.flags & ~(R95S_FLAG_CONFIGURED_LEVELS | R95S_FLAG_ACTIVE_LEVELS));
    send_changed_volumes(dev);
    std::memcpy(vfo_levels(&r), vfo_levels(&cur), 8);
    r.volume = BYTE(area.volume_active[1] + 43);
    if (r.frequency != cur.frequency) send_mhz(dev, "FRQ", r.frequency);
    std::memcpy(&cur, &r, sizeof r);
}

BYTE r95s_status_query(device* dev, BYTE phase) {
    static constexpr const char* full[] = {"SGV?", "DDE?", "BFO?", "SGV?", "ESR?", "DET?",
                                           "AFB?", "AGC?", "AFC?", "FRQ?", "BWS?", "AGP?"};
    // The odd phases that ask one value; 21..33 ask the levels of outputs 1..7; every other
    // phase asks for a reading.
    struct phase_query {
        BYTE phase;
        const char* query;
    };
    static constexpr phase_query values[] = {{1, "DDE?"},  {3, "BFO?"},  {7, "ESR?"},
                                             {9, "DET?"},  {11, "AFB?"}, {13, "AGC?"},
                                             {15, "AFC?"}, {17, "FRQ?"}, {19, "BWS?"}};
    constexpr BYTE last_phase = 35;
    if (phase == full_query) {
        for (const char* line : full)
            r95s_line(dev, line);
        return 0;
    }
    if (phase == last_phase) {
        r95s_line(dev, "AGP?");
        return 0;
    }
    const char* query = "SGV?";
    for (const phase_query& value : values)
        if (value.phase == phase) query = value.query;
    char text[8];
    if (phase % 2 == 1 && phase >= 21 && phase <= 33) {
        std::snprintf(text, sizeof text, "VOL%d?", (phase - 21) / 2 + 1);
        query = text;
    }
    r95s_line(dev, query);
    return BYTE(phase + 1);
}

WORD r95s_control(device* dev, scan_engine*, DWORD value) {
    struct control_line {
        DWORD value;
        const char* text;
    };
    static constexpr control_line lines[] = {{11, "REF13"}, {14, "REF1"}, {15, "REF5"},
                                             {16, "REF10"}, {17, "REF0"}, {18, "HHF0"},
                                             {19, "HHF1"},  {20, "ATD2"}, {21, "LDG"}};
    for (const control_line& line : lines)
        if (line.value == value) r95s_line(dev, line.text);
    return 0;
}

WORD r95s_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 1;
    if (record->frequency > 4999 && record->frequency < 2000000001u) return 0;
    record->frequency = 400000000;
    return 1;
}

// ---- Scan hooks ----------------------------------------------------------------------------

WORD r95s_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE mode) {
    if (record == nullptr) return 0xFFFF;
    r95s_area& r = r95s_fields(dev);
    record->flags = WORD(record->flags & ~1u);
    if (engine != nullptr && engine->countdown < 2 && (mode == 9 || mode == 29 || mode == 35))
        r.reply_pending = 0;
    if (dev->driver_state != 0) return 0xFFFF;
    r.bytes_sent = 0;
    r95s_apply_vfo(dev, record);
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    const std::int32_t bytes_us = std::int32_t(r.bytes_sent) * 1146 - 6876; // 1146 us a byte at 9600
    r.last_poll_tick = device_channel_deadline(
        dev, engine, wire_time_at_baud(bytes_us > 0 ? DWORD(bytes_us) : 0, dev->Baud));
    r.open_signal = 0;
    dev->sample_counter = 0;
    dev->link_control_1 = 0;
    return 0;
}

namespace {

// What the polling hooks send while the driver is idle; true when the squelch went out.
bool send_idle_settings(device* dev, DWORD now) {
    r95s_area& r = r95s_fields(dev);
    if (TickBefore(now, r.last_poll_tick)) r.last_poll_tick = now;
    if (r.squelch_dirty != 0) {
        send_int(dev, "COR", r.squelch_level);
        r.squelch_dirty = 0;
        r.last_poll_tick = now;
        r.poll_phase = 0;
        return true;
    }
    send_changed_volumes(dev);
    return false;
}

} // namespace

BYTE r95s_scan_poll(device* dev, scan_engine* engine, BYTE mode) {
    r95s_area& r = r95s_fields(dev);
    if (dev->link_control_1 & R95S_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(R95S_REPLY_SIGNAL);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            r.open_signal = 0;
            dev->sample_counter = aor_counted_up(dev->sample_counter);
            return 0;
        }
        r.open_signal = dev->signal != 0 ? dev->signal : 1;
        if (engine != nullptr) aor_add_reading(engine, dev->signal);
        dev->squelch_sample_counter = aor_counted_up(aor_counted_up(dev->squelch_sample_counter));
    }
    if (dev->driver_state != 0) return r.open_signal;
    const DWORD now = engine_tick_now();
    if (send_idle_settings(dev, now)) return r.open_signal;
    const DWORD quiet = now - r.last_poll_tick;
    if (quiet <= poll_gap_ms) return r.open_signal;
    if (mode > 4 && mode != 14) {
        if (quiet > status_poll_ms) {
            r95s_send_poll(dev);
            r.last_poll_tick = now;
        }
    } else if (dev->sample_counter < dev->ObsReqd) {
        r95s_line(dev, "SGV?");
        r.last_poll_tick = now;
        r.poll_phase = 0;
    }
    return r.open_signal;
}

BYTE r95s_measure_sample(device* dev, scan_engine* engine) {
    r95s_area& r = r95s_fields(dev);
    if ((dev->link_control_1 & R95S_REPLY_SIGNAL) && engine != nullptr) {
        dev->link_control_1 &= ~DWORD(R95S_REPLY_SIGNAL);
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            r.open_signal = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        const BYTE reading = dev->signal != 0 ? dev->signal : 1;
        r.open_signal = reading;
        aor_measure_reading(engine, reading);
        if (engine->signal_obs >= dev->ObsReqd) return reading;
    }
    if (dev->driver_state == 0) {
        const DWORD now = engine_tick_now();
        send_idle_settings(dev, now);
        if (dev->sample_counter < dev->ObsReqd) {
            r95s_line(dev, "SGV?");
            r.last_poll_tick = now;
        }
    }
    return r.open_signal;
}

// ---- Entry ---------------------------------------------------------------------------------

WORD r95s_open(device* dev) {
    driver_fill_defaults(dev, r95s_defaults);
    r95s_area& r = r95s_fields(dev);
    std::memset(&r, 0, sizeof r);
    r.squelch_level = r95s_default_squelch;
    std::memcpy(r.volume_set, open_levels, sizeof open_levels);
    std::memcpy(r.volume_active, open_levels, sizeof open_levels);
    const WORD started = driver_open_sequence_start(dev, r95s_receive, nullptr, 1, r95s_step);
    if (started == SCAN_OK) dev->Signal = r95s_line_signal_code;
    return started;
}

void r95s_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), r95s_step, r95s_run_state);
}

WORD r95s_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    r95s_area& r = r95s_fields(dev);
    bool started = false;
    const WORD start_answer =
        driver_start_command(common_command_starts, op, dev, pointer, r95s_step, &started);
    if (started) return start_answer;
    switch (op) {
    case DRV_OPEN:
        return r95s_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev); // nothing may run on a record whose slot goes
        return SCAN_OK;
    case DRV_SPECTRUM:
        return r95s_start(dev, 110, &dev->requested_vfo, pointer);
    case DRV_MONITOR:
        return r95s_start(dev, 150, &dev->requested_vfo, pointer);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_CHECK_FREQ:
        return r95s_check_frequency(record);
    case DRV_STOP:
        device_step_stop(dev);
        r95s_line(dev, "SUS");
        return SCAN_OK;
    case DRV_RAW_COMMAND:
        return device_raw_command(dev, static_cast<const char*>(pointer), r95s_send);
    case DRV_BREAK:
        device_break_request(dev);
        return SCAN_OK;
    case DRV_CONTROL:
        return r95s_control(dev, engine, value);
    case DRV_GET_VOLUME:
        return WORD(r.volume_active[1] + 43);
    case DRV_SET_VOLUME: {
        const DWORD output = (value >> 8) & 7;
        if (output == 0) return SCAN_OK;
        int level = (value & 0x8000) ? -20 : int(value & 0xFF) - 43;
        level = level < lowest_level ? lowest_level : level > 0 ? 0 : level;
        r.volume_set[output] = r.volume_active[output] = std::int8_t(level);
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return r.squelch_level;
    case DRV_SET_SQUELCH:
        r.squelch_level = (value & 0x8000) ? r95s_default_squelch : BYTE(value);
        r.squelch_dirty = 255;
        return SCAN_OK;
    case DRV_CLEAR_BITE:
        r.dde_value = 0;
        r.esr_value = 0;
        r95s_line(dev, "CLS");
        return SCAN_OK;
    default:
        break;
    }
    static constexpr scan_hook_table hooks = {
        r95s_tune_channel,
        [](device* d, scan_engine* e, BYTE mode) -> WORD { return r95s_scan_poll(d, e, mode); },
        [](device* d, scan_engine* e) -> WORD { return r95s_measure_sample(d, e); },
    };
    bool is_hook = false;
    const WORD answer = scan_hook_run(hooks, op, dev, engine, record, &is_hook);
    if (is_hook) return answer;
    // Any other op runs the step now.
    device_step_cancel(dev);
    if (dev->driver_state != 0) r95s_step(nullptr, dev);
    return SCAN_OK;
}
