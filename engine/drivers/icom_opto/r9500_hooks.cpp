// The R9500's scan hooks: the channel step (one transmit area with the mode frame, the
// frequency frame, the settle pause and the squelch question) and the measuring hooks.
#include "drivers/icom_opto/r9500.h"

#include "core/engine_time.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/icom_opto/civ_hooks.h"
#include "win/clock.h"

#include <cstring>

namespace {

bool r9500_hooks_is_fm(BYTE modulation) {
    return modulation == MOD_FM || modulation == MOD_FM_N || modulation == MOD_FM_W;
}

int r9500_hooks_put_header(const device* dev, BYTE* area, int at) {
    area[at++] = CIV_PREAMBLE;
    area[at++] = CIV_PREAMBLE;
    area[at++] = dev->Address;
    area[at++] = CIV_CONTROLLER_ADDRESS;
    return at;
}

int ask_level(device* dev, scan_engine* engine) {
    civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
    return r9500_send_cmd_sub_2bytes(dev, engine, 0x15, 0x03, 0x01, 0x02, 0x15);
}

// A squelch answer: false when it closed the hit.
bool r9500_hooks_take_squelch(device* dev) {
    civ_clear_reply_bits(dev, CIV_REPLY_SQUELCH);
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    r9500_area& area = r9500(dev);
    if (dev->squelch_open == 0) {
        area.result = 0;
        return false;
    }
    dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    if (area.result == 0) area.result = 1;
    return true;
}

} // namespace

WORD r9500_channel_step(device* dev, scan_engine* engine, scan_vfo_record* channel, int scan_mode) {
    r9500_area& area = r9500(dev);
    if (scan_mode == SCAN_MODE_NEXT) area.step_progress = 0;
    civ_pump(dev);
    if (dev->driver_state != 0) return 0xFFFF;
    if (scan_mode == SCAN_MODE_SETTLE) {
        if (area.step_progress >= 2) return 0;
        // The engine is about to give up on this channel: stop waiting for the answer.
        if (engine != nullptr && engine->countdown < 2) {
            civ_bus_abandon_wait(dev);
            civ_pump(dev);
        }
    }
    if (civ_bus_state(dev) != 0) {
        civ_pump(dev);
        return 0xFFFF;
    }
    const int update = r9500_send_next_difference(dev, engine, channel);
    if (update != 0) return WORD(update);

    channel->lockup = r9500_lockup(dev, dev->current_vfo.frequency, *channel);
    dev->squelch_open = 0;
    area.result = 0;
    dev->link_control_1 = 0;
    if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS && !r9500_hooks_is_fm(channel->modulation))
        channel->modulation = MOD_FM;

    BYTE* out = civ_transmit_area(dev);
    int at = 0;
    if (channel->modulation != dev->current_vfo.modulation) {
        at = r9500_hooks_put_header(dev, out, at);
        out[at++] = 0x01;
        r9500_mode_bytes(*channel, out + at);
        at += 2;
        out[at++] = CIV_AREA_INNER_END;
        out[at++] = CIV_AREA_PAUSE;
        out[at++] = BYTE(dev->CmdDelay);
    }
    at = r9500_hooks_put_header(dev, out, at);
    out[at++] = 0x00;
    civ_encode_frequency(channel->frequency, out + at);
    at += 5;
    out[at++] = CIV_AREA_INNER_END;
    const BYTE pause = r9500_settle_pause(dev, channel->lockup);
    if (pause != 0) {
        out[at++] = CIV_AREA_PAUSE;
        out[at++] = pause;
    }
    at = r9500_hooks_put_header(dev, out, at);
    out[at++] = 0x15;
    out[at++] = 0x01;
    out[at++] = CIV_END;
    const int queued = icom_civ_send(dev, engine, 0x15);
    if (queued != 0) return WORD(queued);
    area.step_progress = 2;
    std::memcpy(&dev->current_vfo, channel, sizeof dev->current_vfo);
    if (engine != nullptr) engine->next_sample_tick = engine_tick_now() + 10;
    return 0;
}

WORD r9500_measure(device* dev, scan_engine* engine, int scan_mode) {
    civ_pump(dev);
    r9500_area& area = r9500(dev);
    if (civ_has_reply(dev, CIV_REPLY_SQUELCH) && !r9500_hooks_take_squelch(dev)) return 0;
    if (civ_has_reply(dev, CIV_REPLY_SIGNAL)) {
        civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
        if (dev->squelch_open == 0) {
            area.result = 0;
            return 0;
        }
        area.result = dev->signal;
        if (engine != nullptr) aor_add_reading(engine, dev->signal);
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
    }
    if (civ_bus_state(dev) != 0 || civ_dwell_over(dev, engine, scan_mode)) return area.result;
    if (scan_mode <= SCAN_MODE_CONFIRM) {
        civ_clear_reply_bits(dev, CIV_REPLY_SQUELCH);
        r9500_send_cmd_sub(dev, engine, 0x15, 0x01, 0x15);
    } else if (scan_mode == SCAN_MODE_LEVEL_WINDOW) {
        ask_level(dev, engine);
    } else {
        r9500_poll_next(dev, engine);
    }
    return area.result;
}

WORD r9500_measure_averaged(device* dev, scan_engine* engine) {
    civ_pump(dev);
    r9500_area& area = r9500(dev);
    if (civ_has_reply(dev, CIV_REPLY_SQUELCH) && !r9500_hooks_take_squelch(dev)) {
        aor_measure_closed(dev, engine);
        return 0;
    }
    if (civ_has_reply(dev, CIV_REPLY_SIGNAL)) {
        civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
        area.result = dev->signal;
        aor_measure_reading(engine, dev->signal);
        if (engine->signal_obs >= dev->ObsReqd) return area.result;
    }
    if (civ_bus_state(dev) != 0 || dev->sample_counter == 0 || engine->signal_obs >= dev->ObsReqd)
        return area.result;
    const DWORD now = engine_tick_now();
    if (TickDifference(now, dev->last_frame_time) < 0) dev->last_frame_time = now;
    if (DWORD(TickDifference(now, dev->last_frame_time)) >= dev->CmdDelay) ask_level(dev, engine);
    return area.result;
}
