// The WJ-860x entry, open and command state machine, and the scan hooks.
#include "drivers/professional/wj860x.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/command_starts.h"
#include "drivers/common/driver_entry.h"
#include "drivers/common/open_sequence.h"
#include "drivers/common/setter_value.h"
#include "drivers/professional/driver_ops.h"
#include "drivers/professional/scpi_helpers.h"
#include "drivers/professional/wj_states.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr driver_model_defaults defaults_860x = {9600, 3, 1, 10, 10, 0, 0, 4, 0, 1, 10000000};
constexpr long wj860x_reply_timeout_ms = 2000;
constexpr BYTE default_level = 100;

void wj860x_send_text(device* dev, const char* text) {
    scpi_cmd_begin(dev, text);
    scpi_cmd_send(dev);
}

BYTE status_query(device* dev, BYTE phase) {
    return dev->Type == KZ7398_TYPE ? kz7398_status_query(dev, phase) : wj860x_status_query(dev, phase);
}

void wj860x_send_full_status(device* dev) {
    status_query(dev, 255);
    scpi_cmd_send(dev);
}

// Without a reply since the record was loaded, the previous state's command goes again.
bool wj860x_reply_missing(device* dev, BYTE& state, bool* again) {
    if (dev->reply_flag != 0) return false;
    dev->reply_flag = 255;
    state = BYTE(state - 1);
    *again = true;
    return true;
}

// The monitor's sweep data go to span buffer 0; a block sized to the watched range is hung
// there when the client has none.
void prepare_span(device* dev) {
    const scan_vfo_record& request = dev->requested_vfo;
    if (device_span_get(dev, 0) == nullptr && request.step != 0 && request.high_limit > request.low_limit) {
        const DWORD points = (request.high_limit - request.low_limit) / request.step + 1;
        if (span_block* block = device_span_alloc(dev, 0, SPAN_BLOCK_HEADER_SIZE + points + 1)) {
            block->first_position = request.low_limit;
            block->end_position = request.high_limit;
            block->position_step = request.step;
            block->expected_samples = points;
        }
        return;
    }
    device_span_clear(dev, 0);
}

} // namespace

BYTE wj860x_volume_to_send(device* dev) {
    wj_area& wj = wj_fields(dev);
    return wj.muted != 0 ? 0 : wj.volume_level;
}

long wj860x_run(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    wj_area& wj = wj_fields(dev);
    const wj860x_model& model = wj860x_model_of(dev);
    switch (state) {
    case 1:
        dev->link_control_1 = 0;
        wj860x_send_text(dev, "*RST;*CLS;*ESE0;OPR1;*IDN?");
        state = 2;
        return wj860x_reply_timeout_ms;
    case 2:
        if (!(dev->link_control_1 & 0x10)) {
            dev->reply_flag = 255;
            state = 1;
            *again = true;
            return 0;
        }
        dev->link_control_1 = 0;
        wj860x_send_text(dev, "FRG?");
        state = 3;
        return wj860x_reply_timeout_ms;
    case 3:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_text(dev, "*OPT?;#CSN?");
        state = 4;
        return wj860x_reply_timeout_ms;
    case 4:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_text(dev, "DDE?;CDE?;BWL?");
        state = 5;
        return wj860x_reply_timeout_ms;
    case 5:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        state = 6;
        return 1;
    case 6:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_text(dev, "VBL?");
        state = 7;
        return wj860x_reply_timeout_ms;
    case 7:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        scpi_cmd_begin(dev, "FRQ162.550;DET2");
        scpi_cmd_int(dev, "BWS", wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT) / 2);
        scpi_cmd_begin(dev, "FRQ?");
        scpi_cmd_send(dev);
        state = 8;
        return wj860x_reply_timeout_ms;
    case 8:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_full_status(dev);
        state = 9;
        return wj860x_reply_timeout_ms;
    case 9:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_text(dev, model.setup);
        wj.control_mode_a = wj.control_mode_b = 255;
        state = 10;
        return wj860x_reply_timeout_ms;
    case 10:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_text(dev, "INC?");
        dev->sample_counter = 0;
        state = 11;
        return wj860x_reply_timeout_ms;
    case 11:
        return wj_round_trip_probe(dev, state, 9, 12, false, "SGV?", wj860x_reply_timeout_ms);
    case 12:
        dev->sample_counter = 0;
        dev->reply_flag = 0;
        wj860x_send_text(dev, "DET0;DET?");
        state = 13;
        return wj860x_reply_timeout_ms;
    case 13: {
        if (dev->reply_flag != 0) {
            const WORD before = dev->sample_counter;
            if (dev->current_vfo.modulation < 32)
                wj_set_detector_mask(dev, wj_detector_mask(dev) | (1u << dev->current_vfo.modulation));
            dev->sample_counter = WORD(before + 1);
            if (before > 9) {
                state = 14;
                return 1;
            }
        }
        dev->reply_flag = 0; // each probe counts its own reply
        scpi_cmd_int(dev, "DET", dev->sample_counter);
        scpi_cmd_begin(dev, "DET?");
        scpi_cmd_send(dev);
        return wj860x_reply_timeout_ms;
    }
    case 14:
        dev->reply_flag = 255;
        wj860x_send_full_status(dev);
        state = 15;
        return wj860x_reply_timeout_ms;
    case 15:
        std::memset(&wj.esr_value, 0, 6);
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj860x_send_text(dev, "*ESE56;*SRE49;*SRE?");
        state = 16;
        return wj860x_reply_timeout_ms;
    case 16:
        if (wj860x_reply_missing(dev, state, again)) return 0;
        wj_remote_enabled(dev) = 255;
        return wj_done(dev);
    case 20:
        dev->link_control_1 = 0;
        scpi_cmd_int(dev, "RCE", dev->current_vfo.channel_number);
        scpi_cmd_begin(dev, "*OPC?");
        scpi_cmd_send(dev);
        state = 23;
        return wj860x_reply_timeout_ms;
    case 23:
        wj860x_send_full_status(dev);
        state = 24;
        return wj860x_reply_timeout_ms;
    case 24: {
        // Models whose status query asks no "SQL?" end on the frequency, as the VFO read does.
        const DWORD wanted = model.ref_sql_status ? 0x800 : 0x1;
        if (dev->link_control_1 & wanted) return wj_done(dev);
        return device_ask_again(dev, 23, DEVICE_ASK_TRIES, 0, again);
    }
    case 40:
        dev->link_control_1 = 0;
        wj860x_apply_vfo(dev, &dev->requested_vfo);
        state = 41;
        return 100;
    case 41:
        wj860x_send_full_status(dev);
        state = 42;
        return wj860x_reply_timeout_ms;
    case 42:
        if (!(dev->link_control_1 & 0x1)) return device_ask_again(dev, 41, DEVICE_ASK_TRIES, 0, again);
        scpi_cmd_int(dev, "STO", dev->requested_vfo.channel_number);
        scpi_cmd_send(dev);
        state = 43;
        return 100;
    case 43:
        return wj_done(dev);
    case 60:
        dev->link_control_1 = 0;
        wj860x_send_full_status(dev);
        state = 61;
        return wj860x_reply_timeout_ms;
    case 61:
        if (dev->link_control_1 & 0x1) return wj_done(dev);
        return device_ask_again(dev, 60, DEVICE_ASK_TRIES, 0, again);
    case 80:
        wj860x_apply_vfo(dev, &dev->requested_vfo);
        state = 81;
        return 100;
    case 81:
        dev->link_control_1 &= ~DWORD(0x80);
        wj860x_send_full_status(dev);
        state = 82;
        return wj860x_reply_timeout_ms;
    case 82:
        if (dev->link_control_1 & 0x80) return wj_done(dev);
        return device_ask_again(dev, 81, DEVICE_ASK_TRIES, 0, again);
    case WJ_STATE_SWEEP:
        wj860x_apply_vfo(dev, &dev->requested_vfo);
        state = WJ_STATE_SWEEP_TUNE;
        return 100;
    case WJ_STATE_SWEEP_TUNE:
        if (wj.squelch_dirty != 0) { // rides on the sweep's tuning line
            wj_send_squelch(dev, wj.squelch_level);
            wj.squelch_dirty = 0;
        }
        break;
    case 152:
        if (wj.reply_pending != 0) return wj860x_reply_timeout_ms;
        prepare_span(dev);
        wj860x_send_text(dev, "OPR1;SSO-1;SSD?");
        state = 153;
        return wj860x_reply_timeout_ms;
    case 153:
        wj860x_apply_vfo(dev, &dev->requested_vfo);
        state = 150;
        return wj860x_reply_timeout_ms;
    case 150: {
        const DWORD now = engine_tick_now();
        if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
        if (now - wj.last_poll_tick < 100) return 50;
        if (aor_take_stop_request(dev)) return wj_done(dev);
        if (wj.volume_dirty != 0) {
            wj860x_send_volume(dev, wj860x_volume_to_send(dev));
            wj.volume_dirty = 0;
            dev->current_vfo.volume = wj860x_volume_to_send(dev);
        }
        if (wj.squelch_dirty != 0) {
            wj_send_squelch(dev, wj.squelch_level);
            wj.squelch_dirty = 0;
            dev->current_vfo.squelch_level = wj.squelch_level;
        }
        wj.poll_phase = status_query(dev, wj.poll_phase);
        scpi_cmd_send(dev);
        wj.last_poll_tick = now;
        state = WJ_STATE_MONITOR_WAIT;
        return wj860x_reply_timeout_ms;
    }
    case 190:
        wj860x_send_text(dev, "*RST;*CLS;*ESE0;OPR1;FRQ162.550;DET2;BWS0");
        state = 191;
        return 100;
    case 191:
        return wj_done(dev);
    default:
        break;
    }
    const long delay = wj_run_sweep(dev, state, again);
    if (delay >= 0 || *again) return delay;
    state = WJ_STATE_IDLE;
    return -1;
}

namespace {

WORD wj860x_start(device* dev, BYTE state, scan_vfo_record* into, const void* record) {
    return driver_command_start(dev, state, dev->Type == KZ7398_TYPE ? kz7398_step : wj860x_step, into,
                                record);
}

} // namespace

WORD wj860x_open(device* dev) {
    driver_fill_defaults(dev, defaults_860x);
    wj_area& wj = wj_fields(dev);
    std::memset(&wj, 0, sizeof wj);
    wj.volume_level = default_level;
    wj.squelch_level = default_level;
    wj.poll_interval_ms = 150;
    const bool kz7398 = dev->Type == KZ7398_TYPE;
    const WORD started = driver_open_sequence_start(dev, kz7398 ? kz7398_receive : wj860x_receive,
                                                    kz7398 ? kz7398_stream_block : nullptr, 1,
                                                    kz7398 ? kz7398_step : wj860x_step);
    if (started != SCAN_OK) return started;
    dev->Signal = kz7398 ? 0 : 27;
    return SCAN_OK;
}

void wj860x_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), wj860x_step, wj860x_run);
}

WORD wj860x_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    wj_area& wj = wj_fields(dev);
    if (engine != nullptr && engine->countdown < 2 &&
        (engine->mode == 9 || engine->mode == 29 || engine->mode == 35))
        wj.reply_pending = 0;
    if (dev->driver_state != 0 || record == nullptr) return 0xFFFF;
    wj860x_apply_vfo(dev, record);
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_2 = 0;
    int characters = wj.command_size_mark + 2;
    if (characters >= 9) characters -= 8;
    wj.last_poll_tick =
        device_channel_deadline(dev, engine, wire_time_at_baud(DWORD(characters) * 1146u, dev->Baud));
    wj.open_signal = 0;
    dev->sample_counter = 0;
    dev->link_control_1 = 0;
    return 0;
}

bool wj860x_take_reading(device* dev, scan_engine* engine) {
    wj_area& wj = wj_fields(dev);
    dev->link_control_1 &= ~DWORD(0x8);
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (dev->squelch_open == 0) {
        wj.open_signal = 0;
        return false;
    }
    wj.open_signal = dev->signal;
    if (engine != nullptr) aor_add_reading(engine, dev->signal);
    dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    return true;
}

void wj860x_idle_poll(device* dev, scan_engine* engine, DWORD status_gap_ms) {
    wj_area& wj = wj_fields(dev);
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
    const DWORD quiet = now - wj.last_poll_tick;
    const BYTE mode = engine != nullptr ? engine->mode : 3;
    if (wj.squelch_dirty != 0) {
        wj_send_squelch(dev, wj.squelch_level);
        scpi_cmd_send(dev);
        wj.squelch_dirty = 0;
        wj.last_poll_tick = now;
    } else if (wj.volume_dirty != 0) {
        wj860x_send_volume(dev, wj860x_volume_to_send(dev));
        scpi_cmd_send(dev);
        wj.volume_dirty = 0;
        dev->current_vfo.volume = wj860x_volume_to_send(dev);
        wj.last_poll_tick = now;
    } else if (quiet > 49) {
        if (mode < 5 || mode == 14) {
            if (dev->sample_counter < dev->ObsReqd) {
                wj860x_send_text(dev, "SGV?");
                wj.last_poll_tick = now;
            }
        } else if (quiet >= status_gap_ms) {
            wj.poll_phase = status_query(dev, wj.poll_phase);
            scpi_cmd_send(dev);
            wj.last_poll_tick = now;
        }
    }
}

BYTE wj860x_scan_poll(device* dev, scan_engine* engine) {
    if (dev->link_control_1 & 0x8) wj860x_take_reading(dev, engine);
    if (dev->driver_state == 0) wj860x_idle_poll(dev, engine, 100);
    return wj_fields(dev).open_signal;
}

WORD wj860x_common_op(int op, device* dev, scan_engine* engine, void* pointer) {
    wj_area& wj = wj_fields(dev);
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    const bool kz7398 = dev->Type == KZ7398_TYPE;
    bool started = false;
    const WORD start_answer = driver_start_command(common_command_starts, op, dev, pointer,
                                                   kz7398 ? kz7398_step : wj860x_step, &started);
    if (started) return start_answer;
    switch (op) {
    case DRV_SPECTRUM:
        driver_copy_record(&dev->requested_vfo, pointer);
        if (dev->requested_vfo.step == 0) dev->requested_vfo.step = 25000;
        return wj860x_start(dev, WJ_STATE_SWEEP, nullptr, nullptr);
    case DRV_MONITOR:
        return wj860x_start(dev, 152, &dev->requested_vfo, pointer);
    case DRV_RAW_COMMAND:
        return device_raw_command(dev, static_cast<const char*>(pointer), scpi_cmd_send);
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME:
        wj.volume_level = (value & 0x8000) ? default_level : BYTE(value);
        wj.volume_dirty = 255;
        return SCAN_OK;
    case DRV_GET_SQUELCH:
        return wj.squelch_level;
    case DRV_SET_SQUELCH:
        wj.squelch_level = (value & 0x8000) ? default_level : BYTE(value);
        wj.squelch_dirty = 255;
        return SCAN_OK;
    case DRV_SET_MUTE: {
        if (!wj860x_model_of(dev).volume) return SCAN_E_NOT_SUPPORTED;
        const bool on = driver_setter_value(pointer) != 0;
        if (on) {
            if (wj.muted == 0) wj.volume_saved = dev->current_vfo.volume;
            dev->current_vfo.volume = 0;
            wj.muted = 255;
        } else {
            if (wj.muted == 0) return SCAN_OK;
            dev->current_vfo.volume = wj.volume_saved;
            wj.muted = 0;
        }
        wj.volume_dirty = 255;
        return SCAN_OK;
    }
    case DRV_CLEAR_BITE:
        std::memset(&wj.esr_value, 0, 6);
        return SCAN_OK;
    default:
        break;
    }
    // Close, stop, a break of the sweep (100-119) or the monitor (150-159), the ops neither
    // model has, and the scan hooks: as every polling family answers them.
    static constexpr int unsupported[] = {DRV_OP_8, DRV_CHECK_CHANNEL, DRV_GET_VSC, DRV_SET_VSC, DRV_GET_DSP};
    static constexpr auto tune = [](device* d, scan_engine* e, scan_vfo_record* r, BYTE) -> WORD {
        return wj860x_tune_channel(d, e, r);
    };
    static constexpr auto measure = [](device* d, scan_engine* e) -> WORD {
        return scpi_signal_sample(d, e);
    };
    static constexpr driver_entry_rest rest = {
        {{100, 119}, {150, 159}},
        unsupported,
        std::size(unsupported),
        {tune, [](device* d, scan_engine* e, BYTE) -> WORD { return wj860x_scan_poll(d, e); }, measure},
    };
    static constexpr driver_entry_rest kz7398_rest = {
        {{100, 119}, {150, 159}},
        unsupported,
        std::size(unsupported),
        {tune, [](device* d, scan_engine* e, BYTE) -> WORD { return kz7398_scan_poll(d, e); }, measure},
    };
    return driver_entry_rest_run(kz7398 ? kz7398_rest : rest, op, dev, engine, pointer);
}

WORD wj860x_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return wj860x_open(dev);
    case DRV_CHECK_FREQ:
        return wj860x_check_frequency(dev, engine, static_cast<DWORD*>(pointer));
    case DRV_CONTROL:
        return wj860x_control(dev, engine, DWORD(reinterpret_cast<std::uintptr_t>(pointer)));
    default:
        return wj860x_common_op(op, dev, engine, pointer);
    }
}
