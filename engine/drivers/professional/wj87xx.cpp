// The WJ 87xx entry, open and command state machine, and the state work both WJ variants share.
#include "drivers/professional/wj_receiver.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/open_sequence.h"
#include "drivers/professional/driver_ops.h"
#include "drivers/professional/scpi_helpers.h"
#include "drivers/professional/wj_states.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr driver_model_defaults defaults_87xx = {9600, 3, 1, 100, 100, 0, 0, 100, 0, 1, 10000000};
constexpr BYTE wj87xx_line_signal_code = 27;
constexpr BYTE wj87xx_default_squelch = 100;
constexpr DWORD monitor_poll_ms = 100;

// The detection modes every 87xx accepts: FM, AM, USB, LSB, CW and SSB.
constexpr DWORD detectors_87xx =
    (1u << MOD_FM) | (1u << MOD_AM) | (1u << MOD_USB) | (1u << MOD_LSB) | (1u << MOD_CW) | (1u << MOD_SSB);

const char* const status_query_87xx = "CTL?;AGT?;STS?";

void send_status_87xx(device* dev) {
    wj_send(dev, status_query_87xx);
}

bool wj87xx_replied(const device* dev) {
    return dev->reply_flag != 0;
}

long run_87xx(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    switch (state) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        static constexpr wj_open_lines lines = {"*CLS;OPR0", "RSE0;*ESE56;*SRE97",
                                                "FRQ10.0;DET1;BWC6000;MUT0;AGC3", true, false};
        return wj_run_open_start(dev, state, lines);
    }
    case 8:
        send_status_87xx(dev);
        state = 9;
        return 1000;
    case 9:
        if (!wj87xx_replied(dev)) {
            dev->reply_flag = 255;
            state = 8;
            return 1000;
        }
        wj_send(dev, "CTL?");
        state = 10;
        return 1000;
    case 10:
        if (!wj87xx_replied(dev)) {
            state = 9;
            return 1000;
        }
        wj_send(dev, "INC?");
        dev->sample_counter = 0;
        dev->round_trip = 0;
        state = 11;
        return 100;
    case 11:
        return wj_round_trip_probe(dev, state, 10, 12, true);
    case 12:
        wj_send(dev, "DET7");
        state = 13;
        return 100;
    case 13:
        return wj_wait_then_send(dev, state, "DET?", 14);
    case 14:
        if (dev->current_vfo.modulation == MOD_AM_SYN)
            wj_set_detector_mask(dev, wj_detector_mask(dev) | (1u << MOD_AM_SYN));
        wj_send(dev, "DET1;CTL?;AGT?;STS?");
        state = 15;
        return 1000;
    case 15:
        if (!wj87xx_replied(dev)) {
            state = 14;
            return 1000;
        }
        wj_send(dev, "#CSN?");
        state = 16;
        return 1000;
    case 16:
        return wj_done(dev);
    case 20: {
        dev->link_control_1 = 0;
        scpi_cmd_int(dev, "RCL?", dev->current_vfo.channel_number);
        scpi_cmd_send(dev);
        state = 21;
        return 1000;
    }
    case 21:
        if (!(dev->link_control_1 & WJ_REPLY_RECALL))
            return device_ask_again(dev, 20, DEVICE_ASK_TRIES, 1000);
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        state = 22;
        return 100;
    case 22:
        return wj_done(dev);
    case 40:
        dev->link_control_1 = 0;
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        state = 41;
        return 100;
    case 41:
        send_status_87xx(dev);
        state = 42;
        return 1000;
    case 42:
        if (!(dev->link_control_1 & WJ_REPLY_FREQUENCY))
            return device_ask_again(dev, 41, DEVICE_ASK_TRIES, 1000);
        scpi_cmd_int(dev, "STO", dev->requested_vfo.channel_number);
        scpi_cmd_send(dev);
        state = 43;
        return 100;
    case 43:
        return wj_done(dev);
    case 60:
        dev->link_control_1 = 0;
        send_status_87xx(dev);
        state = 61;
        return 1000;
    case 61:
        if (dev->link_control_1 & WJ_REPLY_FREQUENCY) return wj_done(dev);
        return device_ask_again(dev, 60, DEVICE_ASK_TRIES, 1000);
    case 80:
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        state = 81;
        return 100;
    case 81:
        dev->link_control_1 &= ~DWORD(WJ_REPLY_ANY);
        send_status_87xx(dev);
        state = 82;
        return 1000;
    case 82:
        if (dev->link_control_1 & WJ_REPLY_ANY) return wj_done(dev);
        return device_ask_again(dev, 81, DEVICE_ASK_TRIES, 1000);
    case 120:
        dev->link_control_1 &= ~DWORD(WJ_REPLY_SELF_TEST);
        wj_send(dev, "*TST?");
        state = 121;
        return 8000;
    case 121:
        if (!(dev->link_control_1 & WJ_REPLY_SELF_TEST)) return 8000;
        dev->sample_counter = 0;
        return wj_done(dev);
    case 152:
        if (aor_take_stop_request(dev)) return wj_done(dev);
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        state = 150;
        return 100;
    case 150:
        return wj_run_monitor_poll(dev, state, send_status_87xx);
    case 190:
        wj_send(dev, "*CLS;FRQ10.0;DET1;BWC6000");
        state = 191;
        return 100;
    case 191:
        return wj_done(dev);
    default: {
        const long delay = wj_run_sweep(dev, state, again);
        if (delay >= 0 || *again) return delay;
        state = WJ_STATE_IDLE;
        return -1;
    }
    }
}

WORD wj87xx_start(device* dev, BYTE state, scan_vfo_record* into, const void* record, timer_callback step) {
    return driver_command_start(dev, state, step, into, record);
}

} // namespace

// ---- Shared state work ---------------------------------------------------------------------

void wj_send(device* dev, const char* text) {
    scpi_cmd_begin(dev, text);
    scpi_cmd_send(dev);
}

long wj_done(device* dev) {
    device_command_done(dev);
    return -1;
}

long wj_wait_then_send(device* dev, BYTE& state, const char* text, BYTE next) {
    if (!wj87xx_replied(dev)) {
        dev->reply_flag = 255;
        state = BYTE(state - 1);
        return 1000;
    }
    wj_send(dev, text);
    state = next;
    return 100;
}

long wj_run_open_start(device* dev, BYTE& state, const wj_open_lines& lines) {
    wj_area& wj = wj_fields(dev);
    switch (state) {
    case 1:
        dev->link_control_1 = 0;
        wj_send(dev, lines.open);
        state = 2;
        return 100;
    case 2:
        wj_send(dev, "CTL?");
        state = 3;
        return 1000;
    case 3:
        return wj_wait_then_send(dev, state, "*IDN?", 4);
    case 4:
        if (wj87xx_replied(dev) && (dev->link_control_1 & WJ_REPLY_MODEL)) {
            wj_send(dev, "*OPT?");
            state = 5;
            return 100;
        }
        if (lines.ask_identity_at_once) dev->reply_flag = 255;
        state = 3;
        return 1000;
    case 5:
        return wj_wait_then_send(dev, state, "REF?", 6);
    case 6:
        std::memset(&wj.esr_value, 0, 6);
        return wj_wait_then_send(dev, state, lines.enables, 7);
    case 7:
        if (lines.restart_settings_query) wj.sweep_phase = 0;
        return wj_wait_then_send(dev, state, lines.preset, 8);
    default:
        return -1;
    }
}

long wj_round_trip_probe(device* dev, BYTE& state, WORD last_probe, BYTE next, bool trace, const char* probe,
                         long timeout_ms) {
    wj_area& wj = wj_fields(dev);
    const DWORD now = engine_tick_now();
    if (wj87xx_replied(dev)) {
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->sample_counter >= 2) dev->round_trip += now - wj.sgv_sent_tick;
        if (dev->sample_counter > last_probe) {
            dev->round_trip /= dev->sample_counter;
            if (trace) trace_write("WJ", "round trip", int(dev->round_trip));
            state = next;
            return 10;
        }
    }
    if (dev->Type == WJ8611_TYPE) wj.sweep_phase = 0;
    wj.sgv_sent_tick = now;
    dev->reply_flag = 0; // each probe counts its own reply
    wj_send(dev, probe);
    return timeout_ms;
}

long wj_run_sweep(device* dev, BYTE& state, bool* again) {
    scan_vfo_record& vfo = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    switch (state) {
    case WJ_STATE_SWEEP:
        wj87xx_apply_vfo(dev, &dev->requested_vfo);
        state = WJ_STATE_SWEEP_TUNE;
        return 100;
    case WJ_STATE_SWEEP_NEXT:
        if (!aor_sweep_next_point(dev, &vfo, 0)) return wj_done(dev);
        state = WJ_STATE_SWEEP_TUNE;
        *again = true;
        return 0;
    case WJ_STATE_SWEEP_TUNE: {
        dev->sample_counter = 0;
        scan_event_record& event = dev->event_being_built;
        std::memset(&event, 0, sizeof event);
        event.frequency = vfo.frequency;
        event.signal_min = 255;
        if (wj.squelch_dirty != 0) {
            (dev->Type == WJ8611_TYPE ? wj8611_send_squelch : wj87xx_send_squelch)(dev, wj.squelch_level);
            wj.squelch_dirty = 0;
        }
        scpi_cmd_mhz(dev, "FRQ", vfo.frequency);
        scpi_cmd_send(dev);
        state = WJ_STATE_SWEEP_QUERY;
        return long(dev->MaxLockup) + dev->MinDwell;
    }
    case WJ_STATE_SWEEP_QUERY:
        dev->link_control_1 = 0;
        wj_send(dev, "SGV?");
        state = WJ_STATE_SWEEP_READ;
        return 1000;
    case WJ_STATE_SWEEP_READ:
        if (!(dev->link_control_1 & WJ_REPLY_SIGNAL)) {
            state = WJ_STATE_SWEEP_QUERY;
            return 1000;
        }
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->sample_counter < dev->ObsReqd) return vfo.hang;
        if (!aor_sweep_take_reading(dev, &vfo)) {
            state = WJ_STATE_SWEEP_QUERY;
            return vfo.hang;
        }
        state = WJ_STATE_SWEEP_NEXT;
        return 1;
    case WJ_STATE_MONITOR_WAIT:
        state = WJ_STATE_MONITOR_POLL;
        return 50;
    default:
        return -1;
    }
}

long wj_run_monitor_poll(device* dev, BYTE& state, void (*fifth_poll)(device* dev)) {
    wj_area& wj = wj_fields(dev);
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
    if (now - wj.last_poll_tick < monitor_poll_ms) return 50;
    if (aor_take_stop_request(dev)) return wj_done(dev);
    if (wj.poll_phase < 4)
        wj_send(dev, "SGV?");
    else
        fifth_poll(dev);
    wj.poll_phase = BYTE(wj.poll_phase >= 4 ? 0 : wj.poll_phase + 1);
    wj.last_poll_tick = now;
    state = WJ_STATE_MONITOR_WAIT;
    return 1000;
}

WORD wj_common_op(int op, device* dev, scan_engine* engine, void* pointer, timer_callback step,
                  bool* handled) {
    *handled = true;
    wj_area& wj = wj_fields(dev);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    switch (op) {
    case DRV_EPILOG:
        return wj87xx_start(dev, WJ_STATE_EPILOG, nullptr, nullptr, step);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        return wj87xx_start(dev, WJ_STATE_MEM_READ, &dev->current_vfo, pointer, step);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        return wj87xx_start(dev, WJ_STATE_MEM_WRITE, &dev->requested_vfo, pointer, step);
    case DRV_VFO_WRITE:
        return wj87xx_start(dev, WJ_STATE_VFO_WRITE, &dev->requested_vfo, pointer, step);
    case DRV_SPECTRUM:
        return wj87xx_start(dev, WJ_STATE_SWEEP, &dev->requested_vfo, pointer, step);
    case DRV_MONITOR:
        return wj87xx_start(dev, WJ_STATE_MONITOR, &dev->requested_vfo, pointer, step);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VOLUME:
    case DRV_SET_VOLUME:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_RAW_COMMAND:
        return device_raw_command(dev, static_cast<const char*>(pointer), scpi_cmd_send);
    case DRV_BREAK:
        device_break_request(dev);
        return SCAN_OK;
    case DRV_CONTROL:
        return wj_control_mode(dev, engine, value);
    case DRV_GET_SQUELCH:
        return wj.squelch_level;
    case DRV_SET_SQUELCH:
        wj.squelch_level = (value & 0x8000) ? wj87xx_default_squelch : BYTE(value);
        wj.squelch_dirty = 255;
        return SCAN_OK;
    case DRV_CLEAR_BITE:
        std::memset(&wj.esr_value, 0, 6);
        return SCAN_OK;
    default:
        break;
    }
    static constexpr scan_hook_table hooks = {
        wj87xx_tune_channel,
        [](device* d, scan_engine* e, BYTE mode) -> WORD { return wj87xx_scan_poll(d, e, mode); },
        [](device* d, scan_engine* e) -> WORD { return scpi_signal_sample(d, e); },
    };
    return scan_hook_run(hooks, op, dev, engine, record, handled);
}

// The open of both variants: `defaults` for zero settings, then the working fields.
WORD wj_open(device* dev, const driver_model_defaults& defaults, timer_callback step) {
    driver_fill_defaults(dev, defaults);
    wj_area& wj = wj_fields(dev);
    std::memset(&wj, 0, sizeof wj);
    if (dev->Type != WJ8611_TYPE) wj_set_detector_mask(dev, wj_detector_mask(dev) | detectors_87xx);
    wj.squelch_level = wj87xx_default_squelch;
    const WORD started = driver_open_sequence_start(dev, wj87xx_receive, nullptr, WJ_STATE_OPEN, step);
    if (started == SCAN_OK) dev->Signal = wj87xx_line_signal_code;
    return started;
}

// ---- The 87xx ------------------------------------------------------------------------------

WORD wj87xx_open(device* dev) {
    return wj_open(dev, defaults_87xx, wj87xx_step);
}

void wj87xx_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), wj87xx_step, run_87xx);
}

WORD wj87xx_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return wj87xx_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev); // nothing may run on a record whose slot goes
        return SCAN_OK;
    case DRV_VFO_READ:
        return wj87xx_start(dev, WJ_STATE_VFO_READ, &dev->current_vfo, pointer, wj87xx_step);
    case DRV_CHECK_FREQ:
        return wj87xx_check_frequency(static_cast<scan_vfo_record*>(pointer));
    case DRV_EXEC_BITE:
        return wj87xx_start(dev, WJ_STATE_BITE, &dev->requested_vfo, pointer, wj87xx_step);
    case DRV_GET_BITE: {
        if (pointer != nullptr) std::memcpy(pointer, &wj_fields(dev).self_test_result, 2);
        dev->Flags &= ~DWORD(0x2000);
        return 2;
    }
    default: {
        bool handled = false;
        const WORD status = wj_common_op(op, dev, engine, pointer, wj87xx_step, &handled);
        return handled ? status : WORD(SCAN_OK);
    }
    }
}
