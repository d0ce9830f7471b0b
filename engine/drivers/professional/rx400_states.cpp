// The RX400's command state machine: open, memory, VFO, sweep, monitor, epilog and the audio
// endpoint. Each state builds its line in the command line and sends it with device_cmd_send.
#include "drivers/professional/rx400_states.h"

#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/wj_fields.h"
#include "win/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr WORD round_trip_probes = 11; // the first reply opens the measurement
constexpr DWORD default_frequency = 162550000;

void rx400_states_send(device* dev, const char* text) {
    device_cmd_puts(dev, text);
    device_cmd_send(dev, &rx400_fields(dev).timer);
}

void rx400_states_send_number(device* dev, const char* format, unsigned value) {
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    rx400_states_send(dev, text);
}

long rx400_states_done(device* dev) {
    device_command_done(dev);
    return -1;
}

bool take_break(device* dev) {
    return aor_take_stop_request(dev);
}

// Waits while a query is unanswered (the overdue check ends the wait); else `next` in 10 ms.
long wait_for_pending(device* dev, BYTE& state, BYTE next) {
    rx400_area& rx = rx400_fields(dev);
    if (rx.timer.query_pending) {
        device_reply_overdue(dev, &rx.timer);
        return 100;
    }
    state = next;
    return 10;
}

// Applies the requested record one change per run; `next` once it matches.
long apply_until_done(device* dev, BYTE& state, BYTE next, bool* again) {
    const DWORD wait = rx400_apply_vfo(dev, &dev->requested_vfo);
    if (wait != 0) return long(wait);
    state = next;
    *again = true;
    return 0;
}

// One query of the full read per run; `last` after the final one.
long full_read_query(device* dev, BYTE& state, BYTE answered, BYTE last) {
    if (dev->sample_counter >= RX400_FULL_READ_COUNT) {
        state = last;
        return 1;
    }
    rx400_states_send(dev, rx400_full_read[dev->sample_counter]);
    state = answered;
    return -2; // the default delay
}

long full_read_answer(device* dev, BYTE& state) {
    if (!(dev->link_control_1 & RX400_REPLY_ANY))
        return device_ask_again(dev, BYTE(state - 1), DEVICE_ASK_TRIES, 10);
    dev->sample_counter = WORD(dev->sample_counter + 1);
    device_ask_answered(dev);
    state = BYTE(state - 1);
    return 10;
}

void mark_current_unknown(device* dev) {
    scan_vfo_record& vfo = dev->current_vfo;
    vfo.modulation = 255;
    vfo.agc = 255;
    vfo.squelch_level = 255;
    vfo.attenuation = 255;
    vfo.model_byte_93 = 255;
    vfo.bandwidth = 255;
    wj_vfo_set(&vfo, RX400_VFO_G1, 2, 0xFFFF);
    wj_vfo_set(&vfo, RX400_VFO_G2, 2, 0xFFFF);
    wj_vfo_set(&vfo, RX400_VFO_G3, 2, 0xFFFF);
    wj_vfo_set(&vfo, RX400_VFO_BFO_HZ, 2, std::int16_t(0x8001));
    vfo.frequency = 0xFFFFFFFF;
}

void start_request(device* dev) {
    scan_vfo_record& request = dev->requested_vfo;
    std::memset(&request, 0, sizeof request);
    request.squelch_level = rx400_fields(dev).squelch_level;
    request.frequency = default_frequency;
    request.bandwidth = 6;
    wj_vfo_set(&request, RX400_VFO_G1, 2, 100);
    wj_vfo_set(&request, RX400_VFO_G2, 2, 300);
    wj_vfo_set(&request, RX400_VFO_G3, 2, 200);
}

long round_trip(device* dev, BYTE& state) {
    rx400_area& rx = rx400_fields(dev);
    const DWORD now = engine_tick_now();
    if (dev->reply_flag != 0) {
        const WORD n = dev->sample_counter;
        dev->sample_counter = WORD(n + 1);
        if (n > 0) dev->round_trip += now - rx.probe_tick;
        if (dev->sample_counter >= round_trip_probes) {
            dev->round_trip /= round_trip_probes - 1;
            trace_write("RX-400", "round trip", int(dev->round_trip));
            rx.timer.reply_limit_ms = dev->round_trip + 50;
            state = 9;
            return 1;
        }
    }
    rx.probe_tick = now;
    rx400_states_send(dev, "?S1");
    return -2;
}

long rx400_states_open_states(device* dev, BYTE& state, bool* again) {
    rx400_area& rx = rx400_fields(dev);
    const bool network = dev->ConnectType == 2;
    switch (state) {
    case 1:
        rx400_states_send(dev, "*E0");
        state = 2;
        return 20;
    case 2:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        rx400_states_send(dev, "?I2");
        mark_current_unknown(dev);
        start_request(dev);
        state = 3;
        return -2;
    case 3:
        if (!(dev->link_control_1 & RX400_REPLY_IDENTIFIED)) {
            state = 2;
            return 1;
        }
        if (rx.timer.query_pending) {
            device_reply_overdue(dev, &rx.timer);
            return 100;
        }
        if (const DWORD wait = rx400_apply_vfo(dev, &dev->requested_vfo); wait != 0) return long(wait);
        state = 4;
        dev->sample_counter = 0;
        return 10;
    case 4:
        if (dev->sample_counter < RX400_FULL_READ_COUNT) {
            rx400_states_send(dev, rx400_full_read[dev->sample_counter]);
            dev->sample_counter = WORD(dev->sample_counter + 1);
            return 10;
        }
        state = 5;
        *again = true;
        return 0;
    case 5:
        rx400_states_send(dev, "*D2");
        state = 6;
        return 10;
    case 6:
        rx400_states_send(dev, "*F3H");
        state = 7;
        return 10;
    case 7:
        rx400_states_send(dev, "*P4H");
        dev->reply_flag = 0;
        dev->sample_counter = 0;
        dev->round_trip = 0;
        state = 8;
        return 10;
    case 8:
        return round_trip(dev, state);
    case 9:
    case 10:
    case 11: {
        static constexpr const char* queries[] = {"?E2", "?E3", "?E4"};
        rx400_states_send(dev, queries[state - 9]);
        state = BYTE(state + 1);
        return -2;
    }
    case 12:
        rx400_states_send(dev, network ? "*E7" : "?S1");
        state = 13;
        return 10;
    case 13:
        rx400_states_send(dev, network ? "*E1" : "?S1");
        state = 14;
        return 10;
    case 14:
        return rx400_states_done(dev);
    default:
        return -3;
    }
}

long rx400_states_sweep_states(device* dev, BYTE& state, bool* again) {
    rx400_area& rx = rx400_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    switch (state) {
    case 110:
        if (take_break(dev)) return rx400_states_done(dev);
        return wait_for_pending(dev, state, 111);
    case 111:
        if (take_break(dev)) return rx400_states_done(dev);
        rx400_states_send(dev, "*E0");
        state = 112;
        return 10;
    case 112:
        if (take_break(dev)) return rx400_states_done(dev);
        return apply_until_done(dev, state, 100, again);
    case 100: {
        if (!aor_sweep_next_point(dev, &vfo, 0)) return rx400_states_done(dev);
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = vfo.frequency;
        event.signal_min = 255;
        rx400_states_send_number(dev, "*F1%010u", vfo.frequency);
        dev->link_control_1 = 0;
        rx400_states_send(dev, "?F1");
        state = 101;
        return -2;
    }
    case 101: {
        if (take_break(dev)) return rx400_states_done(dev);
        const DWORD wanted = dev->event_being_built.frequency;
        if (!(dev->link_control_1 & RX400_REPLY_FREQUENCY) || vfo.frequency != wanted) {
            trace_write("TenTec", "Freq wrong!", 1613);
            vfo.frequency = wanted; // the point is tuned again
            state = 100;
            return 10;
        }
        if (rx.squelch_set_pending) {
            device_cmd_int(dev, "*S1", rx.squelch_level);
            device_cmd_send(dev, &rx.timer);
            vfo.squelch_level = rx.squelch_level;
            rx.squelch_set_pending = 0;
        }
        dev->link_control_1 = 0;
        state = 102;
        return long(round_trip_settle_ms(dev));
    }
    case 102:
        if (take_break(dev)) return rx400_states_done(dev);
        dev->link_control_1 &= ~DWORD(RX400_REPLY_SQUELCH | RX400_REPLY_SIGNAL);
        state = 103;
        if (vfo.hit_limit != 0) {
            rx400_states_send(dev, "?S4");
            return -2;
        }
        dev->squelch_open = 255;
        dev->link_control_1 |= RX400_REPLY_SQUELCH;
        rx.timer.query_pending = 0;
        *again = true;
        return 0;
    case 103:
        if (rx.timer.query_pending) {
            if (device_reply_overdue(dev, &rx.timer)) {
                state = 102;
                return 1;
            }
            return 100;
        }
        if (!(dev->link_control_1 & RX400_REPLY_SQUELCH)) {
            state = 102;
            return 1;
        }
        state = 104;
        if (vfo.hit_limit != 0 && dev->squelch_open == 0) {
            dev->signal = 0;
            dev->link_control_1 |= RX400_REPLY_SIGNAL;
            *again = true;
            return 0;
        }
        if (take_break(dev)) return rx400_states_done(dev);
        rx400_send_signal_query(dev, false);
        return -2;
    case 104:
        if (take_break(dev)) return rx400_states_done(dev);
        if (rx.timer.query_pending) {
            if (device_reply_overdue(dev, &rx.timer)) {
                state = 103;
                return 1;
            }
            return 100;
        }
        if (!(dev->link_control_1 & RX400_REPLY_SIGNAL)) {
            state = 103;
            return 1;
        }
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->sample_counter < dev->ObsReqd) {
            dev->link_control_1 &= ~DWORD(RX400_REPLY_SIGNAL);
            state = 103;
            return vfo.hang;
        }
        if (aor_sweep_take_reading(dev, &vfo)) {
            state = 100;
            *again = true;
            return 0;
        }
        state = 102;
        return vfo.hang;
    default:
        return -3;
    }
}

long rx400_states_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    const long opened = rx400_states_open_states(dev, state, again);
    if (opened != -3) return opened;
    const long swept = rx400_states_sweep_states(dev, state, again);
    if (swept != -3) return swept;
    switch (state) {
    case 20:
        return wait_for_pending(dev, state, 21);
    case 21:
        rx400_states_send_number(dev, "*C8%03u", dev->requested_vfo.channel_number % 100u);
        dev->sample_counter = 0;
        state = 22;
        return 50;
    case 22:
        return full_read_query(dev, state, 23, 24);
    case 23:
    case 62:
        return full_read_answer(dev, state);
    case 24:
    case 63:
        return rx400_states_done(dev);
    case 60:
        dev->sample_counter = 0;
        return wait_for_pending(dev, state, 61);
    case 61:
        return full_read_query(dev, state, 62, 63);
    case 40:
        return wait_for_pending(dev, state, 41);
    case 41:
        return apply_until_done(dev, state, 42, again);
    case 42:
        rx400_states_send_number(dev, "*C0%03u", dev->requested_vfo.channel_number % 100u);
        state = 43;
        return 50;
    case 43:
        return rx400_states_done(dev);
    case 80:
        return wait_for_pending(dev, state, 81);
    case 81:
        return apply_until_done(dev, state, 82, again);
    case 82:
        return rx400_states_done(dev);
    case 150:
    case 152:
    case 154: {
        if (take_break(dev)) return rx400_states_done(dev);
        if (state == 150)
            rx400_states_send(dev, "?S1");
        else if (state == 152)
            rx400_send_signal_query(dev, false);
        else
            rx400_states_send(dev, "?S4");
        state = BYTE(state + 1);
        return -2;
    }
    case 151:
    case 153:
    case 155:
        if (take_break(dev)) return rx400_states_done(dev);
        state = state == 155 ? 150 : BYTE(state + 1);
        return 50;
    case 190:
        return wait_for_pending(dev, state, 191);
    case 191:
        rx400_states_send(dev, "*E0");
        state = 192;
        return 20;
    case 192:
    case 202:
    case 212:
        return rx400_states_done(dev);
    case 200:
    case 201:
        rx400_states_send_number(dev, "*E1%05u", dev->IPPort);
        state = BYTE(state + 1);
        return 200;
    case 210:
    case 211:
        rx400_states_send(dev, "*E0");
        state = BYTE(state + 1);
        return 200;
    default:
        state = 0;
        return -1;
    }
}

} // namespace

void rx400_step(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    driver_step_run(dev, rx400_step, [](device* d, bool* again) {
        const long delay = rx400_states_run_state(d, again);
        // -2: the state waits the reply limit (a reply brings the step forward).
        return delay == -2 ? long(rx400_fields(d).timer.reply_limit_ms) : delay;
    });
}
