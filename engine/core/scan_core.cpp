// The scan step cycle: the step, the mode transition and the scan hooks.
#include "core/scan_core.h"

#include "core/device_queues.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/scan_modes.h"
#include "core/scan_program.h"
#include "core/scan_select.h"
#include "core/trace.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// One entry for each value a BYTE can hold, so a mode taken from the engine indexes the table
// without a range check.
constexpr int MODE_TABLE_SIZE = 256;
// A step runs one handler after another only along the short chains of the cycle (3 → 1 → 9 →
// 3 is the longest). The cap keeps a program whose every channel has no dwell time from
// spinning through its channels inside one step, on the port thread.
constexpr int MAX_HANDLER_RUNS = 16;

// Countdowns in ms that enter_mode loads into engine->countdown; scan_mode_step then runs them
// down by the elapsed time. The two MIN values are lower bounds for times taken from the record or
// the engine, and VOICE_HANG_DEFAULT_MS applies only when there is no current channel.
constexpr WORD SETTLE_COUNTDOWN_MS = 1000;
constexpr WORD QUALIFY_MIN_COUNTDOWN_MS = 200;
constexpr WORD LEVEL_WINDOW_COUNTDOWN_MS = 2000;
constexpr WORD MEAS_SAMPLE_COUNTDOWN_MS = 2500;
constexpr WORD CC_ACQUIRE_COUNTDOWN_MS = 2000;
constexpr WORD CC_WATCH_MIN_COUNTDOWN_MS = 1000;
constexpr WORD CC_WATCH_ONE_CHANNEL_MS = 10000;
constexpr WORD CC_LOST_COUNTDOWN_MS = 500;
constexpr WORD VOICE_TUNE_COUNTDOWN_MS = 1000;
constexpr WORD VOICE_HANG_DEFAULT_MS = 2000;
constexpr WORD CC_TUNE_COUNTDOWN_MS = 10000;

// Static storage starts as null pointers before any static initializer runs, so groups in other
// files can register at start-up in any order. A null entry ends the step's handler loop.
scan_mode_handler mode_handlers[MODE_TABLE_SIZE];

// Entry actions of the hit, follow and qualify modes test this to leave the main device's hit
// outputs alone for these two kinds.
bool is_search_or_meas(const scan_engine* engine) {
    return engine->kind == ENGINE_KIND_SEARCH || engine->kind == ENGINE_KIND_MEAS;
}

// Decides whether the step loop goes round again. `mode` is the mode whose handler has just run,
// not the one it may have entered. Mode 1 signals through next_delay, the modes listed below
// through their answer, and all others end the step.
bool runs_again(BYTE mode, bool answer, const scan_engine* engine) {
    switch (mode) {
    case SCAN_MODE_NEXT:
        return engine->next_delay == 0;
    case SCAN_MODE_DWELL:
    case SCAN_MODE_CONFIRM:
    case SCAN_MODE_HIT:
    case SCAN_MODE_SETTLE:
        return answer;
    default:
        return false;
    }
}

WORD low_word(DWORD value) {
    return WORD(value & 0xFFFF);
}

// next_delay for a sampling mode: until the device's next sample time, or the lock-up time.
void set_sample_delay(scan_engine* engine, int new_mode) {
    // With now at 5000 and the next sample at 5040 the delay is 40. A sample time that is not
    // ahead gives the record's lockup time instead. A result of 0 is allowed here, since
    // scan_mode_step turns it into the default delay.
    const DWORD now = engine_tick_now();
    DWORD delay = TickBefore(now, engine->next_sample_tick) ? engine->next_sample_tick - now
                                                            : DWORD(engine->current.lockup);
    // The cap covers both sources, so one odd value cannot stall the engine for longer than a
    // second: 1500 becomes 1000 and leaves a trace line.
    if (delay > SCAN_SAMPLE_DELAY_MAX_MS) {
        delay = SCAN_SAMPLE_DELAY_MAX_MS;
        trace_write("STATE", "Future sample time exceeds one second!!!", new_mode);
    }
    engine->next_delay = delay;
}

void clear_current_id(scan_engine* engine) {
    std::memset(&engine->current_id, 0, sizeof engine->current_id);
}

// The minimum starts high and the maximum low, so ordinary comparisons take both from the first
// reading.
void reset_signal_statistics(scan_engine* engine) {
    engine->signal_sum = 0;
    engine->signal_obs = 0;
    engine->signal_min = 255;
    engine->signal_max = 0;
}

// Exit actions of the mode still stored in engine->mode, so this must run before the new mode is
// stored. next_mode matters only to the ID follow, which may end only on the way to the next
// channel.
void leave_mode(scan_engine* engine, scan_channel* channel, int next_mode) {
    const DWORD now = engine_tick_now();
    switch (engine->mode) {
    case SCAN_MODE_DWELL:
    case SCAN_MODE_CONFIRM:
        engine->last_seen_tick = now;
        // The ID follow ends once the hold time has passed without the ID coming back.
        if (engine->stay == SCAN_FLAG_ON && engine->id_hold == 0 && next_mode == SCAN_MODE_NEXT &&
            now - engine->id_hold_tick > engine->id_hold_ms) {
            // The hold time must be exceeded, not just reached: with id_hold_ms at 3000 the follow
            // survives a difference of 3000 and ends at 3001. Unsigned subtraction keeps the
            // difference right when the tick counter wraps.
            engine->stay = 0;
            engine->mode_notice = SCAN_FLAG_ON;
        }
        break;
    case SCAN_MODE_HIT:
    case SCAN_MODE_VOICE_HIT:
        // Adds the time since the signal was last seen to the air time: last seen at 1000 and left
        // at 1600 adds 600. The test keeps a last_seen_tick that is not in the past from wrapping
        // into a huge unsigned sum.
        if (TickBefore(engine->last_seen_tick, now))
            engine->air_time = engine->air_time + (now - engine->last_seen_tick);
        // Saved per channel so that enter_hit can start from this average when a MEAS engine comes
        // back to the channel.
        if (channel != nullptr) channel->meas_last_avg = engine->avg_signal;
        break;
    case SCAN_MODE_TONE_WAIT:
    case SCAN_MODE_TONE_RECHECK:
        // Closes the pair opened by enter_tone_wait: entering sends the channel tag as the last
        // argument, leaving sends 0.
        engine_notify(engine, WM_SCAN_STEP, engine->engine_handle, 0);
        break;
    case SCAN_MODE_VOICE_DWELL:
    case SCAN_MODE_CC_RETURN_DWELL:
    case SCAN_MODE_CC_DWELL:
        engine->last_seen_tick = now;
        break;
    case SCAN_MODE_VOICE_HANG:
        engine->mode_notice = SCAN_FLAG_ON;
        break;
    default:
        break;
    }
}

void enter_dwell(scan_engine* engine, int new_mode) {
    // Starts from zero here because leave_mode only ever adds to air_time when a hit mode is left.
    engine->air_time = 0;
    set_sample_delay(engine, new_mode);
    engine->countdown = engine->current.dwell;
    engine->avg_signal = 0;
}

// The outputs depend on the engine's kind: SEARCH switches its two outputs off, MEAS touches none,
// and the others send the full reset.
void enter_next(scan_engine* engine, scan_channel* channel) {
    if (engine->kind == ENGINE_KIND_SEARCH) {
        scan_hit_output(engine, CTRL_OUT1_OFF);
        scan_hit_output(engine, CTRL_OUT2_OFF);
    } else if (engine->kind != ENGINE_KIND_MEAS) {
        scan_hit_output(engine, CTRL_OUTPUTS_RESET);
    }
    if (engine->kind == ENGINE_KIND_SLAVE && channel != nullptr) channel->active = 0;
    // Zero is the signal runs_again looks for after mode 1, so the next handler runs in the same
    // step unless the mode 1 handler picks a delay. If the step ends with 0 still in place, it
    // becomes the default delay.
    engine->next_delay = 0;
}

void enter_tone_wait(scan_engine* engine, WORD countdown) {
    engine->next_delay = SCAN_DELAY_DEFAULT_MS;
    engine->mode_notice = SCAN_FLAG_ON;
    engine->countdown = countdown;
    if (!is_search_or_meas(engine)) {
        scan_hit_output(engine, CTRL_OUT1_OFF);
        scan_hit_output(engine, CTRL_OUT2_OFF);
    }
    engine_notify(engine, WM_SCAN_STEP, engine->engine_handle, DWORD(engine->current.channel_tag));
}

// Entering mode 5. Answers the mode actually entered: a record with a pending temporary
// lock-out is marked and passed over.
int enter_hit(scan_engine* engine, scan_channel* channel) {
    // Measuring engines resume from the channel's last average and wait for the sample time; other
    // kinds start from 0, poll at the default delay and get the main device's FalseAlarm time as
    // their countdown.
    const device* main = scan_main_device(engine);
    if (engine->kind == ENGINE_KIND_MEAS) {
        engine->air_time = 0;
        clear_current_id(engine);
        if (channel != nullptr) {
            engine->avg_signal = channel->meas_last_avg;
            // A measurement is continued only if meas_per_sample is off and the channel already
            // has a start tick; a channel without one begins afresh.
            engine->meas_continue =
                engine->meas_per_sample == 0 && channel->meas_start_tick != 0 ? SCAN_FLAG_ON : 0;
        } else {
            engine->avg_signal = 0;
            engine->meas_continue = 0;
        }
        set_sample_delay(engine, SCAN_MODE_HIT);
        engine->countdown = MEAS_SAMPLE_COUNTDOWN_MS;
    } else {
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        engine->mode_notice = SCAN_FLAG_ON;
        engine->avg_signal = 0;
        engine->countdown = main != nullptr ? main->FalseAlarm : 0;
    }
    scan_hit_start(engine);
    // The hit is dropped before the hit outputs are switched on. enter_next runs directly and 1 is
    // answered, so scan_step_complete stores mode 1 and mode 5 is never stored. leave_mode
    // therefore does not run for it, and no air time or channel average is recorded. Engines in
    // device pass-through skip this check.
    if (engine->current.lockout_counter != 0 && !(engine->engine_flags & ENGINE_FLAG_PASS_THROUGH_BIT)) {
        token_mark(engine, DWORD(engine->current.channel_tag), TOKEN_TEMP_FIRST);
        enter_next(engine, channel);
        return SCAN_MODE_NEXT;
    }
    if (!is_search_or_meas(engine)) scan_hit_outputs_for_current(engine);
    return SCAN_MODE_HIT;
}

// The entry actions of `new_mode`; answers the mode to store.
int enter_mode(scan_engine* engine, scan_channel* channel, int new_mode) {
    // scan_step_complete stores the answer rather than the mode it asked for, because entering
    // mode 5 can end in mode 1. While this runs engine->mode still holds the old mode, so entry
    // actions must go by new_mode.
    const device* main = scan_main_device(engine);
    const DWORD now = engine_tick_now();
    std::uint64_t precise = 0;
    switch (new_mode) {
    case SCAN_MODE_NEXT:
        enter_next(engine, channel);
        break;
    // No entry actions: countdown and next_delay keep the values the previous mode left, unless
    // the handler sets its own.
    case SCAN_MODE_LOOKAHEAD:
    case SCAN_MODE_PARKED:
    case SCAN_MODE_START:
        break;
    case SCAN_MODE_DWELL:
        enter_dwell(engine, new_mode);
        break;
    case SCAN_MODE_CONFIRM:
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        engine->countdown = main != nullptr ? main->FalseAlarm : 0;
        engine->air_time = 0;
        clear_current_id(engine);
        engine->avg_signal = 0;
        break;
    case SCAN_MODE_HIT:
        return enter_hit(engine, channel);
    case SCAN_MODE_HANG:
        engine->mode_notice = SCAN_FLAG_ON;
        engine->countdown = engine->current.hang;
        // The end of the hit is stamped on entering the hang, so the hang time itself is not
        // counted into it.
        engine_precise_time(&precise);
        engine->hit_end_precise = precise;
        break;
    case SCAN_MODE_FOLLOW:
        engine->shown_signal = 0;
        if (!is_search_or_meas(engine)) {
            scan_hit_output(engine, CTRL_OUT1_ON);
            scan_hit_output(engine, CTRL_OUT2_OFF);
        }
        break;
    case SCAN_MODE_SETTLE:
        engine->countdown = SETTLE_COUNTDOWN_MS;
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        break;
    case SCAN_MODE_TONE_WAIT:
        enter_tone_wait(engine, scan_tone_wait(engine));
        break;
    case SCAN_MODE_TONE_RECHECK: {
        // The longer of the tone wait and the record's hang time is used: a wait of 500 and a hang
        // of 2000 give 2000. On a channel with the ID filter flag the hang is left out and the
        // countdown stays at 500.
        WORD countdown = scan_tone_wait(engine);
        const bool filtered = channel != nullptr && (channel->chan_flags & CHANNEL_FLAG_ID_FILTER);
        if (!filtered && engine->current.hang > countdown) countdown = engine->current.hang;
        enter_tone_wait(engine, countdown);
        break;
    }
    case SCAN_MODE_QUALIFY: {
        const WORD dwell = engine->current.dwell;
        engine->mode_notice = SCAN_FLAG_ON;
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        // The record's dwell with a floor of 200 ms: 150 becomes 200, 350 stays 350.
        engine->countdown = dwell > QUALIFY_MIN_COUNTDOWN_MS ? dwell : QUALIFY_MIN_COUNTDOWN_MS;
        engine->reserved_578 = 0;
        if (!is_search_or_meas(engine)) scan_hit_output(engine, CTRL_OUT1_ON);
        break;
    }
    case SCAN_MODE_LEVEL_WINDOW:
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        engine->mode_notice = SCAN_FLAG_ON;
        engine->countdown = LEVEL_WINDOW_COUNTDOWN_MS;
        engine->avg_signal = 0;
        reset_signal_statistics(engine);
        break;
    case SCAN_MODE_CC_ACQUIRE:
    case SCAN_MODE_CC_RELOCK:
        engine->countdown = CC_ACQUIRE_COUNTDOWN_MS;
        engine->control_lock = 0;
        break;
    case SCAN_MODE_CC_WATCH: {
        const scan_program* program = engine_program(engine);
        WORD countdown = low_word(engine->id_hold_ms);
        // A hold time of 400 is raised to 1000 and one of 3000 is kept. A program with a single
        // channel overrides both with 10000.
        if (countdown < CC_WATCH_MIN_COUNTDOWN_MS) countdown = CC_WATCH_MIN_COUNTDOWN_MS;
        if (program != nullptr && program->channel_count == 1) countdown = CC_WATCH_ONE_CHANNEL_MS;
        engine->countdown = countdown;
        engine->mode_notice = SCAN_FLAG_ON;
        break;
    }
    case SCAN_MODE_CC_LOST:
        engine->mode_notice = SCAN_FLAG_ON;
        engine->countdown = CC_LOST_COUNTDOWN_MS;
        break;
    case SCAN_MODE_VOICE_TUNE:
        engine->radio_hold = SCAN_FLAG_ON;
        engine->reader_hold = SCAN_FLAG_ON;
        // Restarts the period that leave_mode later compares with id_hold_ms to decide whether the
        // ID follow ends.
        engine->id_hold_tick = now;
        engine->countdown = VOICE_TUNE_COUNTDOWN_MS;
        scan_hit_output(engine, CTRL_OUT1_OFF);
        scan_hit_output(engine, CTRL_OUT2_OFF);
        break;
    case SCAN_MODE_VOICE_SETTLE:
    case SCAN_MODE_CC_RETURN_SETTLE:
    case SCAN_MODE_CC_SETTLE:
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        break;
    case SCAN_MODE_VOICE_DWELL:
    case SCAN_MODE_CC_RETURN_DWELL:
    case SCAN_MODE_CC_DWELL:
        enter_dwell(engine, new_mode);
        // Unlike the plain dwell of mode 3, these dwells also drop the ID, so one read on the
        // previous frequency is not taken for this one.
        clear_current_id(engine);
        break;
    case SCAN_MODE_VOICE_HIT:
        engine->next_delay = SCAN_DELAY_DEFAULT_MS;
        engine->mode_notice = SCAN_FLAG_ON;
        scan_hit_start(engine);
        engine->call_end = 0;
        // The countdown is the tone wait here, not the FalseAlarm time that mode 5 uses.
        engine->countdown = scan_tone_wait(engine);
        scan_hit_outputs_for_current(engine);
        break;
    case SCAN_MODE_VOICE_HANG:
        engine->mode_notice = SCAN_FLAG_ON;
        engine->countdown = channel != nullptr ? channel->tone_hang_ms : VOICE_HANG_DEFAULT_MS;
        break;
    case SCAN_MODE_CC_RETURN:
        engine->radio_hold = SCAN_FLAG_ON;
        engine->reader_hold = SCAN_FLAG_ON;
        engine->countdown = VOICE_TUNE_COUNTDOWN_MS;
        scan_hit_output(engine, CTRL_OUTPUTS_RESET);
        break;
    case SCAN_MODE_CC_ID_HOLD:
        engine->countdown = low_word(engine->id_hold_ms);
        break;
    case SCAN_MODE_CC_HANG:
        engine->countdown = engine->current.hang;
        engine->mode_notice = SCAN_FLAG_ON;
        break;
    case SCAN_MODE_CC_TUNE:
        engine->radio_hold = SCAN_FLAG_ON;
        engine->reader_hold = SCAN_FLAG_ON;
        engine->id_hold_tick = now;
        engine->countdown = CC_TUNE_COUNTDOWN_MS;
        scan_hit_output(engine, CTRL_OUTPUTS_RESET);
        break;
    default: // 0 and every value without a mode of its own
        // new_mode is still stored as given, so entering 255 leads to the stop test on the next
        // pass through the step loop instead of idling.
        engine->mode_notice = SCAN_FLAG_ON;
        engine->next_delay = SCAN_DELAY_IDLE_MS;
        break;
    }
    return new_mode;
}

} // namespace

// ---- The step -------------------------------------------------------------------------------

DWORD scan_mode_step(scan_engine* engine, DWORD elapsed_ms, int slot_index) {
    // Must come before the table is read below, as it puts the channel-scan handlers in place.
    scan_modes_register();
    device* main = scan_main_device(engine);
    // Checked on every step, since handles may stop resolving between steps. Mode 0 is written
    // directly rather than through scan_step_complete, so no exit actions, hit outputs, notice or
    // auxiliary hooks run. Past this point the main device and its entry exist, which handlers
    // rely on.
    if (engine_program(engine) == nullptr || main == nullptr || port_driver_entry(main) == nullptr) {
        engine->mode = BYTE(SCAN_MODE_IDLE);
        return SCAN_DELAY_NO_PROGRAM_MS;
    }

    // Run down before the handler, which therefore sees the time that remains; a countdown it sets
    // by entering a mode is first reduced on the next step. An elapsed time of 0 counts as 1 ms so
    // the countdown always moves, and a longer one stops at 0 instead of wrapping: from 30,
    // elapsed 0 leaves 29, 12 leaves 18 and 45 leaves 0.
    const DWORD countdown = engine->countdown;
    if (countdown != 0) {
        if (elapsed_ms == 0)
            engine->countdown = WORD(countdown - 1);
        else
            engine->countdown = elapsed_ms > countdown ? 0 : WORD(countdown - elapsed_ms);
    }
    // Channel-step timing covers back-to-back channel steps only.
    if (engine->kind != ENGINE_KIND_MEAS && engine->mode > SCAN_MODE_CONFIRM &&
        engine->mode != SCAN_MODE_SETTLE)
        engine->step_tick = 0;

    if (engine->engine_flags & ENGINE_FLAG_PASS_THROUGH_BIT) {
        // The main device's driver does the whole step in place of the handlers. The slot index
        // travels as the pointer's value, so the driver must not dereference it. Notice and delay
        // are still handled below.
        scan_device_call(main, DRV_ENGINE_STEP, engine, reinterpret_cast<void*>(std::intptr_t(slot_index)));
    } else {
        // Built once per step and shared by all its handler runs, so a channel that mode 1 puts
        // here is what the following handlers work on.
        scan_step_args args{engine, main, scan_second_device(engine),
                            program_channel(engine, engine->channel_index), slot_index};
        for (int run = 0; run < MAX_HANDLER_RUNS; ++run) {
            // Copied before the call because the handler changes engine->mode through
            // scan_step_complete, while runs_again needs the mode that ran.
            const BYTE mode = engine->mode;
            // Tested on each pass, so a handler that enters 255 and asks to go on stops here too.
            // It returns past the notice and delay code below.
            if (mode == SCAN_MODE_STOP) return SCAN_DELAY_STOP_MS;
            const scan_mode_handler handler = mode_handlers[mode];
            if (handler == nullptr) break;
            const bool answer = handler(args);
            if (!runs_again(mode, answer, engine)) break;
        }
    }

    // Transitions only set the flag, so several of them in one step send a single message. On a
    // SEARCH engine the flag stays set and nothing is sent.
    if (engine->mode_notice == SCAN_FLAG_ON && engine->kind != ENGINE_KIND_SEARCH) {
        engine->mode_notice = 0;
        engine_notify(engine, WM_SCAN_MODE_CHANGED, engine->engine_handle, 0);
        engine->notice_tick = engine_tick_now();
    }
    // Keeps a delay of 0 from reaching the caller. The default is also written back, so it stands
    // until an entry action or a handler changes it.
    if (engine->next_delay == 0) engine->next_delay = SCAN_DELAY_DEFAULT_MS;
    return engine->next_delay;
}

void scan_step_complete(scan_engine* engine, scan_channel* channel, int next_mode) {
    // The request is recorded while the old mode is still in place, before any exit or entry
    // action runs.
    if (engine->end_hit != 0) engine->hit_flags = engine->hit_flags | HIT_FLAG_ENDED_ON_REQUEST;
    engine->follow_faded = 0; // only mode 7 keeps a faded hit waiting
    // The order is fixed: leaving reads the old engine->mode, entering may change the target, and
    // only then is the mode stored.
    leave_mode(engine, channel, next_mode);
    if (device* main = scan_main_device(engine)) {
        // Sample counts start again with each transition, even when the same mode is entered
        // again.
        main->sample_counter = 0;
        main->squelch_sample_counter = 0;
    }
    engine->mode = BYTE(enter_mode(engine, channel, next_mode));
    // Auxiliary devices are told of the mode actually stored, so a hit passed over for a lock-out
    // reaches them as mode 1. Their answers are ignored here, unlike in scan_hook_aux_all.
    if (engine->aux_count != 0) {
        for (int i = 0; i < SCAN_AUX_DEVICES; ++i)
            if (device* aux = scan_aux_device(engine, i)) scan_hook_main(engine, aux, engine->mode);
    }
}

// ---- Mode handlers ----------------------------------------------------------------------------

scan_mode_handler scan_register_mode_handler(BYTE mode, scan_mode_handler handler) {
    // The step handles 255 itself and never looks up its entry. The null answer is the same as for
    // a mode that had no handler.
    if (mode == SCAN_MODE_STOP) return nullptr;
    const scan_mode_handler previous = mode_handlers[mode];
    mode_handlers[mode] = handler;
    return previous;
}

scan_mode_handler scan_mode_handler_of(BYTE mode) {
    return mode_handlers[mode];
}

// ---- Devices and hooks ------------------------------------------------------------------------

device* scan_main_device(const scan_engine* engine) {
    return engine != nullptr ? device_queues_device(engine->main_device) : nullptr;
}

device* scan_second_device(const scan_engine* engine) {
    return engine != nullptr && engine->second_device != 0 ? device_queues_device(engine->second_device)
                                                           : nullptr;
}

device* scan_aux_device(const scan_engine* engine, int index) {
    // Bounds are checked before the array is read, so callers may pass any index; a free slot
    // holds handle 0.
    if (engine == nullptr || index < 0 || index >= SCAN_AUX_DEVICES) return nullptr;
    const DWORD handle = engine->aux_devices[index];
    return handle != 0 ? device_queues_device(handle) : nullptr;
}

WORD scan_device_call(device* dev, int op, scan_engine* engine, void* pointer) {
    // A null device is accepted so that callers can pass the result of a lookup unchecked. The 0
    // answered here reads as false to whoever tests a hook's answer.
    if (dev == nullptr) return 0;
    const driver_entry_proc entry = port_driver_entry(dev);
    return entry != nullptr ? entry(op, dev, engine, pointer) : WORD(0);
}

WORD scan_hook_main(scan_engine* engine, device* dev, int mode) {
    // The mode is part of the op code: mode 5 reaches the driver as op 57, and through
    // scan_hook_second as op 107.
    return scan_device_call(dev, DRV_SCAN_MODE_BASE + mode, engine, &engine->current);
}

WORD scan_hook_second(scan_engine* engine, device* dev, int mode) {
    return scan_device_call(dev, DRV_SECOND_MODE_BASE + mode, engine, &engine->current);
}

bool scan_hook_aux_all(scan_engine* engine, int mode) {
    bool any = false;
    if (engine->aux_count == 0) return false;
    // The hook call stands to the left of the || on purpose: short-circuiting would otherwise skip
    // the remaining devices once one had answered true.
    for (int i = 0; i < SCAN_AUX_DEVICES; ++i)
        if (device* aux = scan_aux_device(engine, i)) any = scan_hook_main(engine, aux, mode) != 0 || any;
    return any;
}

void scan_hit_output(scan_engine* engine, int code) {
    // The code is passed as the pointer's value, not as an address.
    scan_device_call(scan_main_device(engine), DRV_CONTROL, engine,
                     reinterpret_cast<void*>(std::intptr_t(code)));
}

void scan_hit_outputs_for_current(scan_engine* engine) {
    // The two fields have opposite senses: with both at 0, output 1 is switched on and output 2
    // off.
    scan_hit_output(engine, engine->current.output1_off != 0 ? CTRL_OUT1_OFF : CTRL_OUT1_ON);
    scan_hit_output(engine, engine->current.output2_on != 0 ? CTRL_OUT2_ON : CTRL_OUT2_OFF);
}

// ---- Shared pieces ----------------------------------------------------------------------------

void scan_refresh_info_text(scan_engine* engine) {
    // The length is that of the engine's field, so the record's info_text must be at least as
    // long.
    std::memcpy(engine->info_text, engine->current.info_text, sizeof engine->info_text);
}

WORD scan_tone_wait(const scan_engine* engine) {
    // A second device decides alone, even when its ToneWait is 0; the main device is not used as a
    // fallback then.
    if (const device* second = scan_second_device(engine)) return second->ToneWait;
    const device* main = scan_main_device(engine);
    return main != nullptr ? main->ToneWait : 0;
}

void scan_count_channel_step(scan_engine* engine) {
    const DWORD now = engine_tick_now();
    // A zero tick means there is no previous step to measure from, so this call only sets the
    // starting point. scan_mode_step zeroes it in modes beyond the channel steps, which keeps time
    // spent on a hit out of the sum.
    if (engine->step_tick != 0) {
        engine->step_time_sum = engine->step_time_sum + (now - engine->step_tick);
        engine->step_count = engine->step_count + 1;
        // Count and sum are cleared together so that their quotient stays a valid average. The
        // hundredth interval triggers the reset and is dropped with the rest, so at most 99 are
        // held.
        if (engine->step_count > 99) {
            engine->step_count = 0;
            engine->step_time_sum = 0;
        }
    }
    engine->step_tick = now;
}

void scan_hit_start(scan_engine* engine) {
    const DWORD now = engine_tick_now();
    engine->shown_signal = 0;
    engine->id_seen_tick = now;
    reset_signal_statistics(engine);
    // The base from which leave_mode measures air time when the hit mode is left.
    engine->last_seen_tick = now;
    std::uint64_t precise = 0;
    if (engine_precise_time(&precise) != 0) engine->hit_flags = engine->hit_flags | HIT_FLAG_GPS_CORRECTED;
    engine->acquire_precise = precise;
    // A non-zero tick marks a hit already under way: coming back into a hit mode keeps its
    // original start and acquire time, while acquire_precise above is renewed on every entry.
    if (engine->hit_start_tick == 0) {
        engine->hit_start_tick = now;
        engine->hit_start_precise = precise;
        engine->acquire_time = engine_time_seconds(nullptr);
    }
}
