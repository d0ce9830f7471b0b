// The simulated receivers' scan hooks: tuning one setting per call, sampling squelch and signal,
// measuring, and the table that gives each scan mode its hook.
#include "drivers/professional/simulated_internal.h"

#include "core/engine_time.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

namespace simulated_internal {

// ---- Scan hooks -------------------------------------------------------------------------------

WORD count_up(WORD counter) {
    return counter < COUNTER_MAX ? WORD(counter + 1) : counter;
}

bool is_dwell_mode(BYTE mode) {
    return mode == SCAN_MODE_DWELL || mode == SCAN_MODE_CONFIRM || mode == SCAN_MODE_VOICE_DWELL ||
           mode == SCAN_MODE_CC_RETURN_DWELL || mode == SCAN_MODE_CC_DWELL;
}

// A squelch reply counts a reading; false when it found the squelch closed (the result is 0).
bool take_squelch_reply(device* dev, simulated_state& sim) {
    if ((dev->link_control_1 & REQUEST_SQUELCH) == 0) return true;
    dev->link_control_1 &= ~REQUEST_SQUELCH;
    dev->sample_counter = count_up(dev->sample_counter);
    if (dev->squelch_open == 0) {
        sim.signal_result = 0;
        sim.audio_tick = 0;
        return false;
    }
    dev->squelch_sample_counter = count_up(dev->squelch_sample_counter);
    if (sim.signal_result == 0) sim.signal_result = 1;
    return true;
}

// A signal reply becomes the result and goes into the engine's statistics; a measurement that
// continues averages on from where it was.
void take_signal_reply(device* dev, simulated_state& sim, scan_engine* engine, bool measuring) {
    if ((dev->link_control_1 & REQUEST_SIGNAL) == 0) return;
    dev->link_control_1 &= ~REQUEST_SIGNAL;
    BYTE result = 0;
    if (dev->squelch_open != 0) result = dev->signal != 0 ? dev->signal : 1;
    sim.signal_result = result;
    if (engine == nullptr) return;
    aor_smooth_reading(engine, result, engine->signal_obs == 0 && (!measuring || engine->meas_continue == 0));
}

// The common sampling step of every hook that listens.
WORD simulated_sample_hook(device* dev, scan_engine* engine) {
    simulated_state& sim = state_of(dev);
    const WORD r = r16();
    if ((r >> 4) % 1000 == 0) sim.dtmf_pending = BYTE(SIMULATED_DTMF_DIGITS[r & 0xF]);

    if (!take_squelch_reply(dev, sim)) return 0;
    take_signal_reply(dev, sim, engine, false);
    if (answered(dev)) {
        const BYTE mode = sim.scan_mode;
        if (is_dwell_mode(mode)) {
            sim.sample_phase = 0;
            request_squelch(dev);
        } else if (mode == SCAN_MODE_LEVEL_WINDOW) {
            sim.sample_phase = 0;
            request_signal(dev);
        } else {
            if ((dev->Flags & FLAG_WAVE_SINK) != 0 && dev->squelch_open != 0)
                while (simulated_audio(dev)) {
                }
            const DWORD now = engine_tick_now();
            if (TickBefore(now, dev->driver_word)) dev->driver_word = now;
            const DWORD interval = is_measuring(engine) ? 30 : 100;
            if (now - dev->driver_word >= interval) {
                if (sim.sample_phase == 1) {
                    request_signal(dev);
                } else {
                    sim.sample_phase = 0;
                    request_squelch(dev);
                }
                ++sim.sample_phase;
            }
        }
    }
    return sim.signal_result;
}

WORD simulated_observe_hook(device* dev, scan_engine* engine) {
    simulated_sample_hook(dev, engine);
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

WORD simulated_measure_hook(device* dev, scan_engine* engine) {
    simulated_state& sim = state_of(dev);
    if (!take_squelch_reply(dev, sim)) {
        // Nothing on the channel: the measurement is complete at zero.
        engine->avg_signal = 0;
        engine->signal_sum = 0;
        engine->signal_min = 0;
        engine->signal_max = 0;
        engine->signal_obs = dev->ObsReqd;
        return 0;
    }
    take_signal_reply(dev, sim, engine, true);
    if (engine->signal_obs >= dev->ObsReqd) return sim.signal_result;
    if (answered(dev) && dev->sample_counter != 0 && engine_tick_now() - dev->driver_word >= dev->CmdDelay)
        request_signal(dev);
    return sim.signal_result;
}

WORD simulated_tune_hook(device* dev, scan_engine* engine, scan_vfo_record* record) {
    simulated_state& sim = state_of(dev);
    const BYTE mode = sim.scan_mode;
    WORD flags = WORD(record->flags & ~VFO_TUNED);
    record->flags = flags;
    if (mode == SCAN_MODE_NEXT || mode == SCAN_MODE_VOICE_TUNE || mode == SCAN_MODE_CC_RETURN ||
        mode == SCAN_MODE_CC_TUNE)
        sim.tune_phase = 0;
    if (dev->driver_state != 0) return 0xFFFF;
    if ((mode == SCAN_MODE_SETTLE || mode == SCAN_MODE_VOICE_SETTLE || mode == SCAN_MODE_CC_RETURN_SETTLE ||
         mode == SCAN_MODE_CC_SETTLE) &&
        sim.tune_phase >= 2)
        return 0;

    // One setting per call, as a real receiver takes one command at a time.
    if ((flags & VFO_VOLUME_WINS) != 0)
        sim.volume = record->volume;
    else
        record->volume = sim.volume;
    if (record->volume != dev->current_vfo.volume) sim.volume_change = ON;
    flags = WORD(flags & ~(VFO_VOLUME_WINS | VFO_VOLUME_CLEAR));
    record->flags = flags;
    if (sim.volume_change != 0) {
        set_attenuation(dev, record);
        sim.tune_phase = 1;
        sim.volume_change = 0;
        dev->current_vfo.volume = record->volume;
        return 1;
    }

    if ((flags & VFO_SQUELCH_SETS) != 0) {
        sim.squelch_level = record->squelch_level;
        flags = WORD(flags & ~VFO_SQUELCH_SETS);
        record->flags = flags;
    }
    if ((flags & VFO_SQUELCH_KEEP) == 0) record->squelch_level = sim.squelch_level;
    if (record->squelch_level != dev->current_vfo.squelch_level) {
        set_attenuation(dev, record);
        sim.squelch_change = 0;
        dev->current_vfo.squelch_level = record->squelch_level;
        sim.tune_phase = 1;
        return 1;
    }

    const BYTE record_vsc = vfo_bytes(record)[VFO_VSC_AT];
    if ((flags & VFO_VSC_SETS) != 0) sim.vsc_request = record_vsc;
    const BYTE wanted = (flags & VFO_VSC_EXACT) != 0 ? record_vsc : sim.vsc_request;
    if (wanted != sim.vsc) {
        sim.vsc_change = ON;
        sim.vsc = wanted;
    }
    flags = WORD(flags & ~(VFO_VSC_EXACT | VFO_VSC_SETS));
    record->flags = flags;
    if (sim.vsc_change != 0) {
        set_attenuation(dev, record);
        sim.vsc_change = 0;
        sim.tune_phase = 1;
        return 1;
    }

    if (record->attenuation == dev->current_vfo.attenuation || sim.tune_phase != 0) {
        dev->squelch_open = 0;
        sim.signal_result = 0;
        dev->link_control_1 = 0;
        dev->current_id = {};
        dev->status_word = STATUS_TUNED;
        const BYTE modulation = record->modulation;
        if (is_measuring(engine) && modulation != MOD_FM && modulation != MOD_FM_N && modulation != MOD_FM_W)
            record->modulation = MOD_FM;
        simulated_tune(dev, engine, record, 0);
        dev->current_vfo = *record;
        request_squelch(dev);
        if (engine != nullptr) engine->next_sample_tick = engine_tick_now() + 10;
        sim.audio_tick = 0;
        sim.tune_phase = 2;
        return 0;
    }
    set_attenuation(dev, record);
    sim.tune_phase = 1;
    return 1;
}

void settle_hook(device* dev, scan_engine* engine) {
    const WORD result = simulated_sample_hook(dev, engine);
    if (engine == nullptr) return;
    if (result == 0) {
        engine->control_lock = 0;
        engine->countdown = 0;
    } else if (TickAtOrAfter(engine_tick_now(), engine->next_sample_tick + 200)) {
        engine->control_lock = ON; // the control channel has been heard long enough
    }
}

void lockout_hook(device* dev, scan_engine* engine) {
    if (simulated_sample_hook(dev, engine) == 0 && engine != nullptr)
        engine->call_end = (simulated_random() & 1) != 0 ? 1 : 2;
}

// What each scan mode's hook does.
enum class hook_kind : BYTE {
    none,
    tune,
    observe,
    sample,
    sample_or_measure,
    settle,
    id,
    lockout,
    channel_id
};

constexpr int HOOK_MODES = 50;

struct hook_table {
    hook_kind main[HOOK_MODES];
};

constexpr hook_table build_hook_table() {
    hook_table table{};
    for (int mode : {1, 9, 23, 24, 28, 29, 34, 35})
        table.main[mode] = hook_kind::tune;
    for (int mode : {3, 4, 25, 30, 36})
        table.main[mode] = hook_kind::observe;
    for (int mode : {5, 6, 7, 11, 12, 13, 14})
        table.main[mode] = hook_kind::sample_or_measure;
    for (int mode : {22, 27, 33})
        table.main[mode] = hook_kind::sample;
    table.main[20] = table.main[31] = hook_kind::settle;
    table.main[21] = hook_kind::id;
    table.main[26] = hook_kind::lockout;
    table.main[32] = hook_kind::channel_id;
    return table;
}

constexpr hook_table hooks = build_hook_table();

WORD main_hook(device* dev, scan_engine* engine, int mode, scan_vfo_record* record) {
    const simulated_state& sim = state_of(dev);
    switch (mode >= 0 && mode < HOOK_MODES ? hooks.main[mode] : hook_kind::none) {
    case hook_kind::tune:
        return record != nullptr ? simulated_tune_hook(dev, engine, record) : 0;
    case hook_kind::observe:
        return simulated_observe_hook(dev, engine);
    case hook_kind::sample_or_measure:
        return is_measuring(engine) ? simulated_measure_hook(dev, engine)
                                    : simulated_sample_hook(dev, engine);
    case hook_kind::sample:
        return simulated_sample_hook(dev, engine);
    case hook_kind::settle:
        settle_hook(dev, engine);
        return sim.signal_result;
    case hook_kind::id:
        id_hook(dev, engine);
        return sim.signal_result;
    case hook_kind::lockout:
        lockout_hook(dev, engine);
        return sim.signal_result;
    case hook_kind::channel_id:
        channel_id_hook(dev, engine);
        return sim.signal_result;
    default:
        return 0;
    }
}

// The second device reads tones and IDs: modes 5, 7, 11 and 12 the tone reader, 26 the channel
// reader.
WORD second_hook(device* dev, scan_engine* engine, int mode) {
    if (mode == 5 || mode == 7 || mode == 11 || mode == 12) return tone_reader_hook(dev, engine);
    if (mode == 26) return channel_reader_hook(dev, engine);
    return 0;
}

} // namespace simulated_internal
