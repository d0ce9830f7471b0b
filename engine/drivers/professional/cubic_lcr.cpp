// The Cubic receivers' entries, open, command state machine, scan hooks and samplers.
#include "drivers/professional/cubic_lcr.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/command_starts.h"
#include "drivers/common/open_sequence.h"
#include "drivers/common/scan_hooks.h"
#include "drivers/common/setter_value.h"
#include "drivers/professional/command_line.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr driver_model_defaults cubic_defaults = {19200, 3, 1, 10, 10, 0, 0, 4, 0, 1, 10000000};
constexpr BYTE line_signal_code = 26; // DTR, RTS, output flow control on CTS
constexpr BYTE cubic_lcr_default_squelch = 20;

bool is_54(const device* dev) {
    return dev->Type == CUBIC_LCR54_TYPE;
}

timer_callback step_of(const device* dev) {
    return is_54(dev) ? cubic_lcr54_step : cubic_lcr_step;
}

long cubic_lcr_done(device* dev) {
    device_command_done(dev);
    return -1;
}

bool cubic_lcr_replied(const device* dev) {
    return dev->reply_flag != 0;
}

bool seen_any(const device* dev) {
    return (dev->link_control_1 & CUBIC_REPLY_ANY) != 0;
}

// "Seen or once more": on a reply send `text` and go to `next` after `delay`; without one,
// count it as seen and repeat the previous state once.
long seen_then(device* dev, BYTE& state, const char* text, BYTE next, long delay) {
    if (!cubic_lcr_replied(dev)) {
        dev->reply_flag = 255;
        state = BYTE(state - 1);
        return 1000;
    }
    if (text != nullptr) cubic_send(dev, text);
    state = next;
    return delay;
}

long send_then(device* dev, BYTE& state, const char* text, BYTE next, long delay) {
    cubic_send(dev, text);
    state = next;
    return delay;
}

void tune(device* dev, scan_vfo_record* record) {
    (is_54(dev) ? cubic_lcr54_tune : cubic_lcr_tune)(dev, record);
}

void put_frequency(device* dev, DWORD hz) {
    cubic_cmd_word(dev, "F");
    (is_54(dev) ? cubic_put_freq9 : cubic_put_freq8)(dev, hz);
}

DWORD ticks_now(cubic_area& cubic) {
    const DWORD now = engine_tick_now();
    if (TickBefore(now, cubic.last_poll_tick)) cubic.last_poll_tick = now;
    return now;
}

// The monitor's query of each turn.
const char* monitor_query(device* dev, cubic_area& cubic) {
    const char* level = is_54(dev) ? "CD?" : "SS?";
    switch (cubic.poll_index) {
    case 1:
    case 3:
        return "SA?";
    case 4:
        return "R?";
    case 5:
        return "SF?";
    case 2:
        return level;
    default:
        cubic.poll_index = 0;
        return level;
    }
}

// The round-trip probe of the open: ten "SS?" replies, nine intervals measured.
long round_trip_probe(device* dev, BYTE& state) {
    cubic_area& cubic = cubic_fields(dev);
    const DWORD now = engine_tick_now();
    if (cubic_lcr_replied(dev)) {
        const WORD k = dev->sample_counter;
        dev->sample_counter = aor_counted_up(k);
        if (k != 0) dev->round_trip += now - cubic.probe_sent_tick;
        if (dev->sample_counter >= 10) {
            dev->round_trip /= dev->sample_counter;
            state = 11;
            return 10;
        }
    }
    cubic.probe_sent_tick = now;
    dev->reply_flag = 0; // each probe counts its own reply
    cubic_send(dev, "SS?");
    return 1000;
}

// The software search's sample (state 105).
long search_sample(device* dev, BYTE& state) {
    scan_vfo_record& request = dev->requested_vfo;
    scan_vfo_record& current = dev->current_vfo;
    if (request.hit_limit != 0 && !(dev->link_control_1 & CUBIC_REPLY_SQUELCH_STATE)) {
        state = 104;
        return 1000;
    }
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (dev->sample_counter < dev->ObsReqd) {
        state = 102;
        return current.hang;
    }
    scan_event_record& event = dev->event_being_built;
    event.sample_count = WORD(event.sample_count + 1);
    const bool open = dev->squelch_open != 0;
    if (request.hit_limit != 0 && !open) dev->signal = 0;
    if (dev->signal > event.signal_max) event.signal_max = dev->signal;
    if (dev->signal < event.signal_min) event.signal_min = dev->signal;
    event.signal_sum = event.signal_sum + (request.sum_squelch != 0 ? (open ? 255u : 0u) : dev->signal);
    if (event.sample_count < request.dwell) {
        state = 102;
        return request.hang;
    }
    std::uint64_t stamp = 0;
    const int corrected = engine_precise_time(&stamp);
    event.time_stamp = stamp;
    event.flags = WORD((corrected ? 0x2 : 0) | (open ? 0x1 : 0));
    device_event_push(dev, &event);
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
    current.frequency += request.step;
    state = 100;
    return 1;
}

// The receiver sweep's wait: the time the receiver takes for one pass.
long sweep_wait(const scan_vfo_record& request) {
    // A step of 0 cannot be divided by: the default wait instead.
    if (request.step == 0 || request.high_limit < request.low_limit) return 1000;
    return long((request.high_limit - request.low_limit) / request.step * 10 / 2);
}

long cubic_lcr_run_state(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    cubic_area& cubic = cubic_fields(dev);
    scan_vfo_record& request = dev->requested_vfo;
    scan_vfo_record& current = dev->current_vfo;
    const bool v54 = is_54(dev);
    // Which states a break ends: the variant breaks its search only in 100 and its sweep in 129.
    const bool breakable = (state >= 100 && state <= 105) || (state >= 110 && state <= 111) ||
                           (state >= 120 && state <= 129) || state == 150 || state == 152 || state == 153;
    const bool breaks_here =
        v54 ? (state == 100 || state == 104 || state == 129 || state == 150 || state == 152 || state == 153)
            : breakable;
    if (breaks_here && aor_take_stop_request(dev)) return cubic_lcr_done(dev);
    switch (state) {
    case 1:
        dev->link_control_1 = 0;
        return send_then(dev, state, ":NORM", 2, 100);
    case 2:
        return send_then(dev, state, ":?", 3, 1000);
    case 3:
        return seen_then(dev, state, "CFMD0", 4, 100);
    case 4:
        return send_then(dev, state, "CFBS0", 5, 100);
    case 5:
        return send_then(dev, state, "X1 K T0", 6, 100);
    case 6:
        return send_then(dev, state, v54 ? "F16255000 MF W0150 P10 DE1" : "F10000000 MU W0280 P1", 7, 100);
    case 7:
        return send_then(dev, state, "R?", 8, 1000);
    case 8:
        return seen_then(dev, state, "X?", 9, 1000);
    case 9:
        if (cubic_lcr_replied(dev) && cubic.x_flags[0] == 255 && cubic.x_flags[1] == 255) {
            dev->sample_counter = 0;
            return send_then(dev, state, "SP", 10, 100);
        }
        dev->reply_flag = 255;
        state = 8;
        return 1000;
    case 10:
        return round_trip_probe(dev, state);
    case 11:
        return send_then(dev, state, "R?", 12, 1000);
    case 12:
        if (!cubic_lcr_replied(dev)) return seen_then(dev, state, nullptr, 12, 0);
        return cubic_lcr_done(dev);
    case 20:
        cubic_cmd_word_3digits(dev, "RC", current.channel_number);
        return send_then(dev, state, "SS?", 21, 1000);
    case 21:
        return send_then(dev, state, "R?", 22, 1000);
    case 22:
        if (seen_any(dev)) return cubic_lcr_done(dev);
        return device_ask_again(dev, 21, DEVICE_ASK_TRIES, 1000);
    case 40:
        tune(dev, &request);
        state = 41;
        return 100;
    case 41:
        cubic_cmd_word(dev, request.lockout_counter == 255 ? "SK1" : "SK0");
        return send_then(dev, state, "R?", 42, 1000);
    case 42:
        if (!seen_any(dev)) return device_ask_again(dev, 41, DEVICE_ASK_TRIES, 1000);
        cubic_cmd_word_3digits(dev, "ST", request.channel_number);
        cubic_cmd_send(dev);
        state = 43;
        return 100;
    case 43:
        return cubic_lcr_done(dev);
    case 60:
        dev->link_control_1 = 0;
        return send_then(dev, state, "R?", 61, 1000);
    case 61:
        if (seen_any(dev)) return cubic_lcr_done(dev);
        return device_ask_again(dev, 60, DEVICE_ASK_TRIES, 1000);
    case 80:
        tune(dev, &request);
        state = 81;
        return 100;
    case 81:
        dev->link_control_1 &= ~DWORD(CUBIC_REPLY_ANY);
        return send_then(dev, state, "R?", 82, 1000);
    case 82:
        if (seen_any(dev)) return cubic_lcr_done(dev);
        return device_ask_again(dev, 81, DEVICE_ASK_TRIES, 1000);
    case 100:
        if (current.frequency < request.low_limit) current.frequency = request.low_limit;
        if (current.frequency >= request.high_limit) {
            current.frequency = request.low_limit;
            if (request.lockout_counter == 0) return cubic_lcr_done(dev);
        }
        state = 101;
        *again = true;
        return 0;
    case 101: {
        if (cubic.squelch_set_pending) {
            cubic_put_squelch(dev, cubic.squelch_level);
            cubic.squelch_set_pending = 0;
        }
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = current.frequency;
        event.signal_min = 255;
        put_frequency(dev, current.frequency);
        cubic_cmd_send(dev);
        state = 102;
        return long(dev->MaxLockup) + dev->MinDwell;
    }
    case 102:
        state = 103;
        return 20;
    case 103:
        dev->link_control_1 = 0;
        return send_then(dev, state, "SS?", 104, 1000);
    case 104:
        if (!(dev->link_control_1 & CUBIC_REPLY_SIGNAL)) {
            state = 103;
            return 1000;
        }
        if (v54 && request.hit_limit != 0) return send_then(dev, state, "CD?", 105, 1000);
        state = 105;
        *again = true;
        return 0;
    case 105:
        return search_sample(dev, state);
    case 110:
        tune(dev, &request);
        state = 111;
        return 1000;
    case 111:
        cubic.report_mode = 1;
        return send_then(dev, state, "FAQ1", 101, 1000);
    case 120:
        if (request.dwell >= 2) {
            state = 110;
            return 1;
        }
        request.frequency = request.low_limit;
        tune(dev, &request);
        state = 121;
        return 1000;
    case 121:
        return send_then(dev, state, "R?", 122, 1000);
    case 122:
        if (!seen_any(dev)) {
            state = 121;
            return 1000;
        }
        return send_then(dev, state, "ST248 CN?", 123, 1000);
    case 123:
        if (!seen_any(dev)) {
            state = 122;
            return 1000;
        }
        request.frequency = request.high_limit;
        tune(dev, &request);
        state = 124;
        return 1000;
    case 124:
        return send_then(dev, state, "R?", 125, 1000);
    case 125:
        if (!seen_any(dev)) {
            state = 124;
            return 1000;
        }
        return send_then(dev, state, "ST249 CN?", 126, 1000);
    case 126:
        if (!seen_any(dev)) {
            state = 125;
            return 1000;
        }
        return send_then(dev, state, "CS SR10 T3 RC248 :?", 127, 1000);
    case 127:
        if (!seen_any(dev)) {
            state = 126;
            return 1000;
        }
        cubic.report_mode = 2;
        return send_then(dev, state, "SW249 :?", 128, 1000);
    case 128:
        if (cubic.report_class == 'O') {
            state = 129;
            return 1;
        }
        // A sweep the receiver refuses falls back to the search in software, which starts where
        // the request does: the sweep's set-up left the request at its stop frequency, where a
        // search would measure one point and end.
        request.frequency = request.low_limit;
        state = 110;
        return 1;
    case 129:
        state = 130;
        return sweep_wait(request);
    case 130:
        return send_then(dev, state, "TB?", 129, 5000);
    case 150: {
        const DWORD now = ticks_now(cubic);
        if (now - cubic.last_poll_tick < 100) return 50;
        if (v54 && aor_take_stop_request(dev)) return cubic_lcr_done(dev);
        if (cubic.squelch_set_pending) {
            cubic_put_squelch(dev, cubic.squelch_level);
            cubic.squelch_set_pending = 0;
        }
        const char* query = monitor_query(dev, cubic);
        cubic.poll_index = BYTE(cubic.poll_index + 1);
        cubic.last_poll_tick = now;
        return send_then(dev, state, query, 151, 1000);
    }
    case 151:
        state = 150;
        return 50;
    case 152:
        tune(dev, &request);
        state = 153;
        return 1000;
    case 153:
        cubic.report_mode = 1;
        return send_then(dev, state, "FAQ1", 150, 1000);
    case 190:
        return send_then(dev, state, v54 ? "K F16255000 MF W0150 P10 DE1 R?" : "K MA F10000000 R?", 191, 100);
    case 191:
        return cubic_lcr_done(dev);
    default:
        state = 0;
        return -1;
    }
}

WORD cubic_lcr_start(device* dev, BYTE state, scan_vfo_record* into, const void* record) {
    return driver_command_start(dev, state, step_of(dev), into, record);
}

WORD open_variant(device* dev) {
    driver_fill_defaults(dev, cubic_defaults);
    cubic_area& cubic = cubic_fields(dev);
    std::memset(&cubic, 0, sizeof cubic);
    cubic.squelch_level = cubic_lcr_default_squelch;
    const WORD started = driver_open_sequence_start(dev, cubic_lcr_receive, nullptr, 1, step_of(dev));
    if (started == SCAN_OK) dev->Signal = line_signal_code;
    return started;
}

// Counts a squelch reading (step 1 of both samplers' normal path); answers false when the
// squelch is closed and the sampler ends with 0.
bool take_squelch_reading(device* dev, cubic_area& cubic) {
    dev->link_control_1 &= ~DWORD(CUBIC_REPLY_SQUELCH_STATE);
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (dev->squelch_open == 0) {
        cubic.last_signal = 0;
        dev->sample_counter = aor_counted_up(dev->sample_counter); // a closed reading counts twice
        return false;
    }
    dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    if (cubic.last_signal == 0) cubic.last_signal = 1;
    return true;
}

} // namespace

WORD cubic_lcr_open(device* dev) {
    return open_variant(dev);
}

WORD cubic_lcr54_open(device* dev) {
    return open_variant(dev);
}

void cubic_lcr_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), cubic_lcr_step, cubic_lcr_run_state);
}

void cubic_lcr54_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), cubic_lcr54_step, cubic_lcr_run_state);
}

WORD cubic_lcr_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    cubic_area& cubic = cubic_fields(dev);
    if (engine != nullptr && engine->countdown < 2 &&
        (engine->mode == 9 || engine->mode == 29 || engine->mode == 35))
        cubic.query_pending = 0;
    if (dev->driver_state != 0) return 0xFFFF;
    if (record != nullptr) tune(dev, record);
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    DWORD n = DWORD(cubic.line_bytes) + 2;
    if (n >= 8) n -= 8;
    const DWORD us =
        wire_time_at_baud(n * 1146, dev->Baud) + DWORD(dev->MinDwell) * 1000 + DWORD(dev->MaxLockup) * 1000;
    const DWORD due = engine_tick_now() + us / 1000 + 1;
    if (engine != nullptr) engine->next_sample_tick = due;
    cubic.last_poll_tick = due > 500 ? due - 500 : 0;
    cubic.last_signal = 0;
    dev->sample_counter = 0;
    dev->link_control_1 = 0;
    return 0;
}

BYTE cubic_lcr_sample(device* dev, scan_engine* engine) {
    cubic_area& cubic = cubic_fields(dev);
    if (dev->link_control_1 & CUBIC_REPLY_SQUELCH_STATE) {
        if (!take_squelch_reading(dev, cubic)) return 0;
    }
    if (dev->link_control_1 & CUBIC_REPLY_SIGNAL) {
        dev->link_control_1 &= ~DWORD(CUBIC_REPLY_SIGNAL);
        if (dev->squelch_open != 0) {
            cubic.last_signal = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
            dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        } else {
            cubic.last_signal = 0;
        }
    }
    if (dev->driver_state != 0) return cubic.last_signal;
    const DWORD now = ticks_now(cubic);
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    const bool v54 = is_54(dev);
    if (cubic.squelch_set_pending) {
        cubic_put_squelch(dev, cubic.squelch_level);
        cubic_cmd_send(dev);
        cubic.squelch_set_pending = 0;
    } else if (now - cubic.last_poll_tick < (v54 ? 50u : 200u)) {
        return cubic.last_signal;
    } else if (mode > 4 && mode != 14) {
        if (v54 && now - cubic.last_poll_tick < 100) return cubic.last_signal;
        const char* query = nullptr;
        if (v54) {
            static constexpr const char* cycle[] = {"CD?", "SS?", "CD?", "SA?", "R?", "SF?"};
            if (cubic.poll_index > 5) cubic.poll_index = 0;
            query = cycle[cubic.poll_index];
        } else {
            static constexpr const char* cycle[] = {"SS?", "SA?", "SS?", "R?", "SS?", "SF?"};
            if (cubic.poll_index > 5) cubic.poll_index = 0;
            query = cycle[cubic.poll_index];
        }
        cubic_send(dev, query);
        cubic.poll_index = BYTE(cubic.poll_index + 1);
    } else {
        if (dev->sample_counter >= dev->ObsReqd) return cubic.last_signal;
        cubic_send(dev, v54 && mode != 14 ? "CD?" : "SS?");
    }
    cubic.last_poll_tick = now;
    return cubic.last_signal;
}

BYTE cubic_lcr_sample_meas(device* dev, scan_engine* engine) {
    cubic_area& cubic = cubic_fields(dev);
    if (dev->link_control_1 & CUBIC_REPLY_SQUELCH_STATE) {
        dev->link_control_1 &= ~DWORD(CUBIC_REPLY_SQUELCH_STATE);
        cubic.last_signal = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            cubic.last_signal = 0;
            if (engine != nullptr) aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        if (cubic.last_signal == 0) cubic.last_signal = 1;
        if (engine != nullptr) {
            aor_measure_reading(engine, cubic.last_signal);
            if (engine->signal_obs >= dev->ObsReqd) return cubic.last_signal;
        }
    }
    if (dev->driver_state != 0) return cubic.last_signal;
    const DWORD now = ticks_now(cubic);
    if (dev->sample_counter < dev->ObsReqd) {
        if (is_54(dev)) {
            cubic_send(dev, cubic.poll_index == 1 ? "CD?" : "SS?");
            cubic.poll_index = cubic.poll_index == 1 ? 0 : 1;
        } else {
            cubic_send(dev, "SS?");
            cubic.poll_index = 0;
        }
        cubic.last_poll_tick = now;
    }
    return cubic.last_signal;
}

WORD cubic_lcr_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    cubic_area& cubic = cubic_fields(dev);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    bool started = false;
    const WORD start_answer =
        driver_start_command(common_command_starts, op, dev, pointer, step_of(dev), &started);
    if (started) return start_answer;
    switch (op) {
    case DRV_OPEN:
        return is_54(dev) ? cubic_lcr54_open(dev) : cubic_lcr_open(dev);
    case DRV_CLOSE:
        // Nothing may run on a record whose slot goes; the block storage stays the engine's.
        device_step_stop(dev);
        cubic.sample_buffer = 0;
        return SCAN_OK;
    case DRV_SPECTRUM:
        return cubic_lcr_start(dev, 120, &dev->requested_vfo, pointer);
    case DRV_MONITOR:
        return cubic_lcr_start(dev, 152, &dev->requested_vfo, pointer);
    case DRV_CHECK_FREQ:
        return is_54(dev) ? cubic_lcr54_check_frequency(record) : cubic_lcr_check_frequency(dev, record);
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_RAW_COMMAND: {
        const char* text = static_cast<const char*>(pointer);
        // A text the line cannot hold whole is refused: a cut command could do something else.
        if (text == nullptr || strnlen(text, DEVICE_LINE_SIZE) > DEVICE_LINE_LIMIT - 1)
            return SCAN_E_BAD_ARGUMENT;
        aor_drain_receive(dev);
        std::memset(device_reply_line(dev), 0, DEVICE_LINE_SIZE);
        dev->receive_index = 0;
        dev->transmit_index = 0;
        dev->reply_flag = 0;
        dev->link_control_1 = 0;
        device_cmd_puts(dev, text);
        cubic_cmd_send(dev);
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    }
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        if ((state >= 100 && state <= 139) || (state >= 150 && state <= 159)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return cubic.squelch_level;
    case DRV_SET_SQUELCH: {
        const WORD value = driver_setter_value(pointer);
        cubic.squelch_level = (value & 0x8000) ? cubic_lcr_default_squelch : BYTE(value);
        cubic.squelch_set_pending = 255;
        return SCAN_OK;
    }
    case DRV_CLEAR_BITE:
        cubic.bite_bits = 0;
        cubic.fa_bits = 0;
        cubic.fc_bits = 0;
        cubic.fs_flag = 0;
        cubic.report_class = 'O';
        return SCAN_OK;
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VOLUME:
    case DRV_SET_VOLUME:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    default: {
        static constexpr scan_hook_table hooks = {
            [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD {
                return cubic_lcr_tune_channel(d, e, r);
            },
            [](device* d, scan_engine* e, BYTE) -> WORD { return cubic_lcr_sample(d, e); },
            [](device* d, scan_engine* e) -> WORD { return cubic_lcr_sample_meas(d, e); },
        };
        return scan_hook_run(hooks, op, dev, engine, record);
    }
    }
}

WORD cubic_lcr54_driver_proc(int op, device* dev, void* engine, void* pointer) {
    return cubic_lcr_driver_proc(op, dev, engine, pointer);
}
