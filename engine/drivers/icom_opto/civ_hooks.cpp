// The CI-V receivers' scan hooks: see civ_hooks.h.
#include "drivers/icom_opto/civ_hooks.h"

#include "core/engine_time.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cstring>

namespace {

// A poll of the modes that cycle waits this long after the radio's last frame.
constexpr DWORD kPollQuietMs = 100;
// The pause travels as one byte, so a longer remainder is cut to 255.
constexpr int kMaxPause = 255;

bool bus_idle(const device* dev) {
    return civ_bus_state(dev) == 0;
}

// Gives 0 for a stamp that lies ahead of the clock, where a plain unsigned difference would look
// like a very long wait.
DWORD since(DWORD stamp) {
    const std::int32_t elapsed = TickDifference(engine_tick_now(), stamp);
    return elapsed > 0 ? DWORD(elapsed) : 0;
}

bool civ_hooks_is_fm(BYTE modulation) {
    return modulation == MOD_FM || modulation == MOD_FM_N || modulation == MOD_FM_W;
}

// Appends FE FE Address E0 to the area at `at`.
int put_header(device* dev, BYTE* area, int at) {
    area[at++] = CIV_PREAMBLE;
    area[at++] = CIV_PREAMBLE;
    area[at++] = dev->Address;
    area[at++] = CIV_CONTROLLER_ADDRESS;
    return at;
}

// civ_dwell_over takes a zero here to mean that the channel never opened, so both squelch and
// signal answers count while the squelch is open.
void count_open_sample(device* dev) {
    dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
}

// A squelch answer: false when it closed the hit.
bool take_squelch_answer(device* dev) {
    // The reply bit goes first so that one answer is counted once, however often the poll runs.
    civ_clear_reply_bits(dev, CIV_REPLY_SQUELCH);
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    civ_area& area = civ(dev);
    if (dev->squelch_open == 0) {
        area.hit_level = 0;
        return false;
    }
    // A level measured earlier is kept. With no reading yet the hit still reports 1, because 0
    // means closed to the caller.
    if (area.hit_level == 0) area.hit_level = 1;
    count_open_sample(dev);
    return true;
}

} // namespace

bool civ_dwell_over(const device* dev, const scan_engine* engine, int scan_mode) {
    return scan_mode == SCAN_MODE_DWELL && engine != nullptr && engine->countdown == 0 &&
           dev->squelch_sample_counter == 0 && civ_more_readings(dev) == 0;
}

void civ_pump(device* dev) {
    if (civ_bus_block* block = civ_bus_of(dev)) civ_bus_pump(block, dev);
}

// Squelch and signal requests share command 15, so the flag is set before the request goes out: 0
// for squelch, FF for signal. The old reply bit is cleared so that a set bit belongs to this
// question.
int civ_ask_squelch(device* dev, scan_engine* engine, bool by_poll_flag) {
    if (by_poll_flag) civ(dev).signal_poll_pending = 0;
    civ_clear_reply_bits(dev, CIV_REPLY_SQUELCH);
    return civ_request(dev, engine, 0x15, 0x01);
}

int civ_ask_signal(device* dev, scan_engine* engine, bool by_poll_flag) {
    if (by_poll_flag) civ(dev).signal_poll_pending = 0xFF;
    civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
    return civ_request(dev, engine, 0x15, 0x02);
}

// Called again until it returns 0. A call queues at most one thing: a differing setting through
// rules.update, or the tune itself once no setting differs.
WORD civ_tune(device* dev, scan_engine* engine, scan_vfo_record* channel, int scan_mode,
              const civ_hook_rules& rules) {
    civ_area& area = civ(dev);
    // Progress 2 means the tune is already queued. The later settle calls then return 0 at once
    // and do not queue it twice.
    if (scan_mode == SCAN_MODE_NEXT) area.step_progress = 0;
    civ_pump(dev);
    if (dev->driver_state != 0) return 0xFFFF;
    if (scan_mode == SCAN_MODE_SETTLE) {
        if (area.step_progress >= 2) return 0;
        // The engine is about to give up on this channel: stop waiting for the answer.
        if (engine != nullptr && engine->countdown < 2) civ_bus_abandon_wait(dev);
    }
    if (civ_bus_state(dev) != 0) {
        civ_pump(dev);
        return 0xFFFF;
    }
    const int update = rules.update(dev, engine, channel);
    // A refusal of -1 becomes 0xFFFF as a WORD and so reads as busy; 1 tells that a setting went
    // out in place of the tune.
    if (update != 0) return WORD(update);

    DWORD lockup = channel->lockup;
    // The cap comes before the extra 30, so the result may pass MaxLockup: a lockup of 200 with a
    // cap of 150 ends as 180. The result is written back to the channel.
    if (dev->Slew != 0 && lockup > dev->MaxLockup) lockup = dev->MaxLockup;
    if (rules.adds_fast_stop_lockup && dev->Option1 == 0) lockup += 30;
    channel->lockup = WORD(lockup);

    // The last channel's squelch and level are dropped here, after the busy exits, so an old hit
    // cannot show up on the new channel.
    dev->squelch_open = 0;
    area.ng_accepted = 0;
    area.tune_marker = 0;
    area.hit_level = 0;
    dev->link_control_1 = 0;
    // Must come before the modulation comparison below, so that the forced FM is sent to the radio
    // as a mode frame.
    if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS && !civ_hooks_is_fm(channel->modulation))
        channel->modulation = MOD_FM;

    BYTE* out = civ_transmit_area(dev);
    int at = 0;
    // Four header bytes, the command, five frequency bytes and the end make 11. The mode frame
    // adds four header bytes, the command, two mode bytes and the end, which is 8.
    int frame_bytes = 11;
    if (channel->modulation != dev->current_vfo.modulation) {
        at = put_header(dev, out, at);
        out[at++] = 0x01;
        BYTE mode[2];
        const int count = civ_mode_bytes(rules.modes, dev->Option2, *channel, mode);
        for (int i = 0; i < count; ++i)
            out[at++] = mode[i];
        out[at++] = CIV_AREA_INNER_END;
        out[at++] = CIV_AREA_PAUSE;
        out[at++] = BYTE(dev->CmdDelay);
        frame_bytes += 8;
    }
    at = put_header(dev, out, at);
    out[at++] = 0x00;
    civ_encode_frequency(channel->frequency, out + at);
    at += 5;
    const DWORD byte_time = civ_byte_time(dev);
    int queued;
    if (rules.lone_frequency_frame) {
        out[at++] = CIV_END;
        queued = icom_civ_send(dev, engine, 0);
    } else {
        out[at++] = CIV_AREA_INNER_END;
        // One byte time is taken off the lockup, and a lockup no longer than that gets no pause.
        // With a byte time of 1, a lockup of 40 gives 39 and one of 400 gives 255.
        if (lockup > byte_time) {
            out[at++] = CIV_AREA_PAUSE;
            out[at++] = BYTE(lockup - byte_time > DWORD(kMaxPause) ? kMaxPause : lockup - byte_time);
        }
        at = put_header(dev, out, at);
        out[at++] = 0x15;
        out[at++] = 0x01;
        out[at++] = CIV_END;
        // The squelch question rides in this area and bypasses civ_ask_squelch, so the flag is set
        // here.
        if (rules.squelch_by_poll_flag || rules.sets_settle_time) area.signal_poll_pending = 0;
        queued = icom_civ_send(dev, engine, 0x15);
    }
    // A refused send leaves step_progress and current_vfo untouched, so the next call builds the
    // tune again, mode frame included.
    if (queued != 0) return WORD(queued);
    area.step_progress = 2;

    std::memcpy(&dev->current_vfo, channel, sizeof dev->current_vfo);
    if (engine != nullptr && rules.sets_settle_time) {
        const DWORD now = engine_tick_now();
        // The lone frame carries no pause, so the line time, CmdDelay and lockup are added here:
        // 19 bytes at 1 ms, a delay of 10 and a lockup of 50 make the sample due in 79 ms.
        engine->next_sample_tick = rules.lone_frequency_frame
                                       ? now + DWORD(frame_bytes) * byte_time + dev->CmdDelay + lockup
                                       : now + 10;
    }
    return 0;
}

WORD civ_poll(device* dev, scan_engine* engine, int scan_mode, const civ_hook_rules& rules) {
    civ_pump(dev);
    civ_area& area = civ(dev);
    // A closing answer ends the poll with 0 and asks nothing. A signal answer that is also waiting
    // keeps its bit for the next call.
    if (civ_has_reply(dev, CIV_REPLY_SQUELCH) && !take_squelch_answer(dev)) return 0;
    if (civ_has_reply(dev, CIV_REPLY_SIGNAL)) {
        civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
        // A reading that arrives after the squelch closed is dropped, or it would revive the hit.
        // Level 0 is raised to 1, since 0 means closed.
        if (dev->squelch_open != 0) {
            const BYTE level = dev->signal != 0 ? dev->signal : 1;
            area.hit_level = level;
            if (engine != nullptr) aor_add_reading(engine, level);
            count_open_sample(dev);
        }
    }
    if (!bus_idle(dev) || civ_dwell_over(dev, engine, scan_mode)) return area.hit_level;
    // Modes before the hit need just the squelch. From the hit on, a pending setting goes ahead of
    // the poll cycle, and the quiet time applies unless the engine is measuring.
    if (scan_mode < SCAN_MODE_HIT) {
        civ_ask_squelch(dev, engine, rules.squelch_by_poll_flag);
    } else if (scan_mode == SCAN_MODE_LEVEL_WINDOW) {
        civ_ask_signal(dev, engine, rules.squelch_by_poll_flag);
    } else if (rules.send_pending(dev, engine) == 0 &&
               ((engine != nullptr && engine->kind == ENGINE_KIND_MEAS) ||
                since(dev->last_frame_time) >= kPollQuietMs)) {
        rules.next_poll(dev, engine);
    }
    return area.hit_level;
}

// The engine must not be null here. Unlike civ_poll, a closed squelch does not end the call: it is
// reported to the measurement and the signal is still taken and asked.
WORD civ_average_poll(device* dev, scan_engine* engine, const civ_hook_rules& rules) {
    civ_pump(dev);
    civ_area& area = civ(dev);
    if (civ_has_reply(dev, CIV_REPLY_SQUELCH)) {
        if (!take_squelch_answer(dev)) aor_measure_closed(dev, engine);
    }
    if (civ_has_reply(dev, CIV_REPLY_SIGNAL)) {
        civ_clear_reply_bits(dev, CIV_REPLY_SIGNAL);
        const BYTE level = dev->signal != 0 ? dev->signal : 1;
        area.hit_level = level;
        aor_measure_reading(engine, level);
    }
    if (engine->signal_obs >= dev->ObsReqd) return area.hit_level;
    // The signal is first asked once a squelch sample has been counted, and then after CmdDelay of
    // silence on an idle bus.
    if (dev->sample_counter != 0 && since(dev->last_frame_time) >= dev->CmdDelay && bus_idle(dev))
        civ_ask_signal(dev, engine, rules.squelch_by_poll_flag);
    return area.hit_level;
}

WORD civ_line_sample(device* dev, scan_engine* engine) {
    const port_slot* slot = device_port_slot(dev);
    // Without a port slot the lines read as all low, which the inverted setting turns into open.
    const BYTE lines = slot != nullptr ? slot->snapshot.line_bits : 0;
    bool open = (lines & dev->squelch_line_mask) != 0;
    if (dev->squelch_line_inverted != 0) open = !open;
    dev->squelch_open = open ? 0xFF : 0x00;
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (open) count_open_sample(dev);
    if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) aor_add_reading(engine, open ? 1 : 0);
    return open ? 0xFFFF : 0;
}

// Squelch answers and line samples advance this counter; signal answers do not.
WORD civ_more_readings(const device* dev) {
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}
