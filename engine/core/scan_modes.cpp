// The channel-scan modes 0-14: select and tune, settle, dwell, confirm, qualify, hold a hit,
// hang after it, and follow the radio while paused.
#include "core/scan_modes.h"

#include "core/engine_time.h"
#include "core/scan_history.h"
#include "core/scan_measure.h"
#include "core/scan_program.h"
#include "core/scan_select.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// Runs the channel scan as a state machine: a handler does one step for one mode, reads the engine
// and device state, and moves to another mode through enter(). The usual path is next, settle,
// dwell, confirm, hit, hang and back to next, with detours through look-ahead, tone, qualify and
// level-window checks. Handlers share the scan_engine: current is the record being worked on,
// countdown bounds a wait, next_delay spaces the steps, and end_hit asks for the hit to end. Hit
// times and air time collect in the same struct, so a hit must be posted to the history before
// they are reset for the next one. scan_modes_register has to run before these handlers can be
// reached by mode.
constexpr DWORD HIT_DELAY_MS = 20;
constexpr DWORD SLOW_DELAY_MS = 50;
constexpr DWORD SIGNAL_REFRESH_MS = 500;
constexpr BYTE ID_SYSTEM_NONE = 0;
constexpr BYTE ID_SYSTEM_NO_TONE = 7;
constexpr WORD RECORD_FLAG_QUALIFY = 0x1;      // current.flags: the device confirms hits (mode 13)
constexpr WORD RECORD_FLAG_LEVEL_WINDOW = 0x2; // current.flags: hits inside a signal window (14)
constexpr DWORD HIT_FLAG_TEMP_LOCKOUT_DONE = 0x8;
constexpr DWORD HIT_FLAG_SEARCH_OPEN = 0x20;
constexpr DWORD HIT_FLAG_SEARCH_CLOSED = 0x40;
constexpr DWORD HIT_FLAG_OBSERVED = 0x400;
constexpr WORD LEVEL_WINDOW_MAX_OBS = 9;
constexpr WORD LEVEL_WINDOW_MIN_OBS = 3;

scan_engine& scan_modes_engine_of(scan_step_args& args) {
    return *args.engine;
}

// Returns 0 without a channel, so a flag found set also proves that args.channel is not null.
// Callers write through args.channel on that basis.
DWORD channel_flags(const scan_step_args& args) {
    return args.channel != nullptr ? args.channel->chan_flags : 0;
}

BYTE channel_type(const scan_step_args& args) {
    return args.channel != nullptr ? args.channel->chan_type : 0;
}

void enter(scan_step_args& args, int mode) {
    scan_step_complete(args.engine, args.channel, mode);
}

void post_history(scan_step_args& args) {
    scan_history_post(args.engine, args.channel, args.slot_index);
}

bool is_fm(const scan_engine& engine) {
    return engine.current.modulation == MOD_FM || engine.current.modulation == MOD_FM_N;
}

bool tone_system(BYTE system) {
    return system != ID_SYSTEM_NONE && system != ID_SYSTEM_NO_TONE;
}

// The bound of 32 keeps the shift inside the width of the mask. System 3, for example, tests bit
// 0x8 of capability_word.
bool decodes(const device* dev, BYTE system) {
    return dev != nullptr && system < 32 && (dev->capability_word & (1u << system)) != 0;
}

// Compares only value and system; scan_mode_follow compares the whole record with memcmp instead,
// so there a difference in another field counts as a change.
bool same_id(const scan_id_record& a, const scan_id_record& b) {
    return a.value == b.value && a.system == b.system;
}

// Mode 13 when the record wants the device to confirm its hits, else mode 5.
void enter_hit_choice(scan_step_args& args) {
    enter(args, (scan_modes_engine_of(args).current.flags & RECORD_FLAG_QUALIFY) ? SCAN_MODE_QUALIFY
                                                                                 : SCAN_MODE_HIT);
}

// Mode 5 for a type-5 channel or a MEAS engine, else mode 3.
void enter_listen(scan_step_args& args) {
    const bool sample =
        channel_type(args) == CHANNEL_TYPE_RANGE_ONE || scan_modes_engine_of(args).kind == ENGINE_KIND_MEAS;
    enter(args, sample ? SCAN_MODE_HIT : SCAN_MODE_DWELL);
}

// Ends the hit when end_hit is set; true when it did.
bool end_on_request(scan_step_args& args, bool history) {
    // The request is only read here. It stays set until scan_mode_next clears it, which is where
    // scan_end_hit leads.
    if (scan_modes_engine_of(args).end_hit == 0) return false;
    scan_end_hit(args, history);
    return true;
}

// The second device's waiting ID, taken and its status bit cleared; false when none waits.
bool take_new_id(device* second, scan_id_record& id) {
    // On false, id is left unwritten, so a caller must not read it before filling it itself, as
    // scan_mode_follow does.
    if (second == nullptr || !(second->status_word & DEVICE_STATUS_NEW_ID)) return false;
    std::memcpy(&id, &second->current_id, sizeof id);
    // Clearing the bit after the copy makes each report count once; a handler that takes an ID and
    // refuses it will not see the same report in its next step.
    second->status_word = WORD(second->status_word & ~DEVICE_STATUS_NEW_ID);
    return true;
}

void post_pending_dtmf(scan_step_args& args) {
    if (args.second_device != nullptr && (args.second_device->status_word & DEVICE_STATUS_DTMF))
        scan_dtmf_post(args.engine, args.channel, args.slot_index);
}

bool tone_wait_gap(const scan_step_args& args) {
    const DWORD tone_wait = args.second_device != nullptr ? args.second_device->ToneWait : 0;
    // The unsigned difference stays right when the tick counter wraps: seen at 0xFFFFFF00 and now
    // 0x200 gives 768 ms, which exceeds the limit of 600 for a ToneWait of 300. Without a second
    // device the limit is 0.
    return engine_tick_now() - args.engine->id_seen_tick > 2 * tone_wait;
}

void make_current(scan_engine& engine, const scan_vfo_record& record) {
    // The whole record is replaced, so later tests of flags, id, signal window and lockout_counter
    // use the new record's values, not those the channel was selected with.
    std::memcpy(&engine.current, &record, sizeof record);
    scan_refresh_info_text(&engine);
}

void switch_channel_off_on_slave(scan_step_args& args) {
    if (scan_modes_engine_of(args).kind == ENGINE_KIND_SLAVE && args.channel != nullptr)
        args.channel->active = 0;
}

// The channel's last yielded list byte (its yield token), or null.
BYTE* last_yield_token(scan_step_args& args) {
    // Null also covers a channel that has not yielded yet, since last_emit 0 means no address.
    // Callers check the result before touching the byte.
    if (args.channel == nullptr || args.channel->last_emit == 0) return nullptr;
    return static_cast<BYTE*>(program_address(args.engine, args.channel->last_emit, 1));
}

// A SEARCH engine's hit on this entry or range closed: unmark it and hand the news on.
// False when there was no open marker (nothing is reported then).
bool search_close_hit(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    // A list channel keeps the open marker in the program byte of the entry itself, so its entries
    // are tracked separately. Other channel types have one flag for the whole channel.
    if (channel_type(args) == CHANNEL_TYPE_LIST) {
        BYTE* token = last_yield_token(args);
        if (token == nullptr || *token != TOKEN_SEARCH_HIT) return false;
        *token = TOKEN_YIELD;
    } else {
        if (!(channel_flags(args) & CHANNEL_FLAG_SEARCH_HIT)) return false;
        args.channel->chan_flags = args.channel->chan_flags & ~CHANNEL_FLAG_SEARCH_HIT;
    }
    // The open and closed flags exclude each other, and they are switched before the hit list and
    // the history are called, so both calls run with the new state in place.
    engine.hit_flags = (engine.hit_flags | HIT_FLAG_SEARCH_CLOSED) & ~HIT_FLAG_SEARCH_OPEN;
    hit_list_offer(args.engine);
    post_history(args);
    return true;
}

// A SEARCH engine's hit opened: mark it and hand it on; false when it was marked already.
bool search_open_hit(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    if (args.channel == nullptr) return false;
    if (channel_type(args) == CHANNEL_TYPE_LIST) {
        BYTE* token = last_yield_token(args);
        // A marker that is already there means this hit was reported on an earlier visit. Stopping
        // here keeps a long transmission from being offered again on each pass.
        if (token == nullptr || *token == TOKEN_SEARCH_HIT) return false;
        *token = TOKEN_SEARCH_HIT;
    } else {
        if (channel_flags(args) & CHANNEL_FLAG_SEARCH_HIT) return false;
        args.channel->chan_flags = args.channel->chan_flags | CHANNEL_FLAG_SEARCH_HIT;
    }
    engine.hit_flags = (engine.hit_flags | HIT_FLAG_SEARCH_OPEN) & ~HIT_FLAG_SEARCH_CLOSED;
    hit_list_offer(args.engine);
    post_history(args);
    return true;
}

// Mode 3's count of a temporary lock-out whose dwell passed quietly.
void count_temporary_lockout(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    // Below TEMP_LOCKOUT_DONE the raised count is written into the entry's program byte through
    // its tag. On reaching the limit the byte goes back to TOKEN_YIELD, and a history record with
    // zero air time and its own flag notes that the lock-out is over.
    const BYTE count = BYTE(engine.current.lockout_counter + 1);
    engine.current.lockout_counter = count;
    const DWORD tag = DWORD(engine.current.channel_tag);
    if (count < TEMP_LOCKOUT_DONE) {
        token_mark(args.engine, tag, count);
        return;
    }
    token_mark(args.engine, tag, TOKEN_YIELD);
    engine.air_time = 0;
    engine.hit_flags = engine.hit_flags | HIT_FLAG_TEMP_LOCKOUT_DONE;
    post_history(args);
}

// Mode 5 with a decoder: a new ID, a confirmation, or a lost tone. True when the handler is done.
bool hit_check_id(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    device* second = args.second_device;
    scan_hook_second(args.engine, second, SCAN_MODE_HIT);
    scan_id_record id;
    if (take_new_id(second, id)) {
        // Hearing the current ID again only renews id_seen_tick, which pushes back both time
        // limits below. Returning false lets scan_mode_hit go on with its DTMF and limit checks.
        if (same_id(id, engine.current_id)) {
            engine.id_seen_tick = engine_tick_now();
            return false;
        }
        scan_vfo_record match;
        if (!scan_id_match(args.engine, args.main_device, &match, args.channel, &id)) {
            // An ID that matches nothing does not end the hit at once. It is ignored until more
            // than twice ToneWait has passed since the current ID was last seen, so a single wrong
            // decode does not cut off a call.
            if (!tone_wait_gap(args)) return false;
            scan_end_hit(args, true);
            return true;
        }
        // The first ID heard on a channel whose record names none is simply added to the running
        // hit. If the record names an ID, one was already heard, or the match lies on another
        // channel tag, it is treated as a new call.
        if (engine.current.id.value != 0 || match.channel_tag != engine.current.channel_tag ||
            engine.current_id.value != 0) {
            // Another call on the same frequency: log the old one and start afresh.
            std::uint64_t precise = 0;
            engine_precise_time(&precise);
            engine.hit_end_precise = precise;
            enter(args, SCAN_MODE_HIT);
            // The old call must be posted before the lines below reset air_time, the start times
            // and current, or the record would carry the new call's data.
            post_history(args);
            engine.air_time = 0;
            const DWORD now = engine_tick_now();
            const int corrected = engine_precise_time(&precise);
            engine.hit_start_tick = now;
            engine.hit_start_precise = precise;
            engine.acquire_precise = precise;
            engine.acquire_time = engine_time_seconds(nullptr);
            if (corrected != 0) engine.hit_flags = engine.hit_flags | HIT_FLAG_GPS_CORRECTED;
            make_current(engine, match);
        }
        std::memcpy(&engine.current_id, &id, sizeof id);
        engine.mode_notice = SCAN_FLAG_ON;
        return true;
    }
    // Silence counts as a lost tone only if the record names a real ID in a system the second
    // device can decode; otherwise the absence of an ID proves nothing. The gap must again exceed
    // twice ToneWait.
    const scan_id_record& expected = engine.current.id;
    if (expected.value != 0 && expected.value != ID_VALUE_SKIP && tone_system(expected.system) &&
        decodes(second, expected.system) && tone_wait_gap(args)) {
        scan_end_hit(args, true); // the tone was lost
        return true;
    }
    return false;
}

// The new hit, frequency or squelch opening that mode 7 follows.
void follow_restart_hit(scan_engine& engine) {
    const DWORD now = engine_tick_now();
    engine.air_time = 0;
    // last_seen_tick and hit_start_tick start from the same reading, because follow_count_air
    // later measures the air time from last_seen_tick.
    engine.last_seen_tick = now;
    engine.hit_start_tick = now;
    std::uint64_t precise = 0;
    engine_precise_time(&precise);
    engine.hit_start_precise = precise;
    engine.acquire_time = engine_time_seconds(nullptr);
    engine.acquire_precise = precise;
}

// The hit mode 7 follows goes off the air now: its air time counted and its end noted.
void follow_count_air(scan_engine& engine) {
    // With last_seen_tick 1000 and the tick now 4500, 3500 ms are added. last_seen_tick is not
    // moved, so a second call for the same opening would count that time twice; callers therefore
    // clear or update follow_squelch along with it.
    engine.air_time = engine.air_time + (engine_tick_now() - engine.last_seen_tick);
    std::uint64_t precise = 0;
    engine_precise_time(&precise);
    engine.hit_end_precise = precise;
}

// The hit mode 7 follows ends with the squelch closing: its air time counted and logged.
void follow_close_hit(scan_step_args& args) {
    follow_count_air(scan_modes_engine_of(args));
    post_history(args);
}

// Mode 7 ended on request (the window's resume, a lock-out). Only a hit not logged yet is logged:
// one still on the air, with the air time it had until now, or one paused in its hang, whose air
// time was counted when its signal dropped. A hit its squelch already closed and logged, or a
// quiet frequency, leaves no record. True when it ended.
bool follow_end_on_request(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    if (engine.end_hit == 0) return false;
    const bool on_air = engine.follow_squelch != 0;
    // Must be worked out before follow_squelch is cleared below, since it decides whether
    // scan_end_hit writes a history record.
    const bool unlogged = on_air || engine.follow_faded != 0;
    if (on_air) follow_count_air(engine);
    engine.follow_squelch = 0;
    scan_end_hit(args, unlogged);
    return true;
}

void follow_forget_signal(scan_engine& engine) {
    engine.signal_sum = 0;
    engine.signal_obs = 0;
    // The minimum starts at the top of the byte range and the maximum at the bottom, so the old
    // frequency's extremes cannot outlast the first reading on the new one.
    engine.signal_min = 255;
    engine.signal_max = 0;
    engine.avg_signal = 0;
}

// Mode 11 and 12: try the ID (or none) against the channel; true when accepted (mode 5).
bool accept_id(scan_step_args& args, const scan_id_record& id) {
    scan_vfo_record match;
    // On a refusal neither the mode nor current is changed here, and the caller decides what
    // follows. The match goes into a local record first so that a failed attempt cannot overwrite
    // the one in use.
    if (!scan_id_match(args.engine, args.main_device, &match, args.channel, &id)) return false;
    make_current(scan_modes_engine_of(args), match);
    enter(args, SCAN_MODE_HIT);
    return true;
}

} // namespace

// ---- Shared pieces ----------------------------------------------------------------------------

bool scan_tune_devices(scan_step_args& args, int mode) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.radio_hold = scan_hook_main(args.engine, args.main_device, mode) != 0 ? SCAN_FLAG_ON : 0;
    // The second device may be the same object as the main one. It is then not called again, since
    // the main hook has already covered it.
    const bool own_second = args.second_device != nullptr && args.second_device != args.main_device;
    engine.reader_hold =
        own_second && scan_hook_second(args.engine, args.second_device, mode) != 0 ? SCAN_FLAG_ON : 0;
    engine.aux_hold = scan_hook_aux_all(args.engine, mode) ? SCAN_FLAG_ON : 0;
    return engine.radio_hold != 0 || engine.reader_hold != 0 || engine.aux_hold != 0;
}

// Asks only the devices still marked as holding and drops each mark once its hook returns 0. A
// device that has finished is not asked again, so its hold cannot come back during the same
// settle.
bool scan_poll_holds(scan_step_args& args, int mode) {
    scan_engine& engine = scan_modes_engine_of(args);
    if (engine.radio_hold != 0 && scan_hook_main(args.engine, args.main_device, mode) == 0)
        engine.radio_hold = 0;
    if (engine.reader_hold != 0) {
        const bool own_second = args.second_device != nullptr && args.second_device != args.main_device;
        // Without a separate second device nobody could answer for this hold, so it is dropped
        // instead of blocking until the countdown runs out.
        if (!own_second || scan_hook_second(args.engine, args.second_device, mode) == 0)
            engine.reader_hold = 0;
    }
    if (engine.aux_hold != 0) engine.aux_hold = scan_hook_aux_all(args.engine, mode) ? SCAN_FLAG_ON : 0;
    return engine.radio_hold != 0 || engine.reader_hold != 0 || engine.aux_hold != 0;
}

void scan_signal_refresh(scan_engine* engine) {
    if (engine->shown_signal == engine->avg_signal) return;
    const DWORD now = engine_tick_now();
    // With notice_tick at 1000, a changed average is held back at 1500 and passed on at 1501.
    // shown_signal moves only together with the notice, so a change held back is still seen as a
    // difference in a later step.
    if (now - engine->notice_tick > SIGNAL_REFRESH_MS || TickBefore(now, engine->notice_tick)) {
        engine->mode_notice = SCAN_FLAG_ON;
        engine->shown_signal = engine->avg_signal;
    }
}

void scan_end_hit(scan_step_args& args, bool history) {
    enter(args, SCAN_MODE_NEXT);
    // history is false where the hit has not been accepted yet, as in the tone-wait, qualify and
    // level-window modes, and a record would report something that was never received as a hit.
    if (history) post_history(args);
    scan_modes_engine_of(args).mode_notice = SCAN_FLAG_ON;
}

bool scan_is_tone_channel(const scan_step_args& args) {
    return args.second_device != nullptr && is_fm(*args.engine) &&
           decodes(args.second_device, args.engine->current.id.system);
}

bool scan_id_expected(const scan_step_args& args) {
    const DWORD flags = channel_flags(args);
    // The channel's ID filter makes an ID expected whatever the record holds. Otherwise the record
    // must name an ID other than ID_VALUE_SKIP, and the channel must not carry
    // CHANNEL_FLAG_KEEP_ID.
    if (flags & CHANNEL_FLAG_ID_FILTER) return true;
    const DWORD expected = args.engine->current.id.value;
    return !(flags & CHANNEL_FLAG_KEEP_ID) && expected != 0 && expected != ID_VALUE_SKIP;
}

// ---- The handlers -----------------------------------------------------------------------------

bool scan_mode_idle(scan_step_args& args) {
    scan_modes_engine_of(args).next_delay = SCAN_DELAY_IDLE_MS;
    return false;
}

bool scan_mode_next(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    // An asked-for end also drops the ID hold, so the selection below is not kept on the hit that
    // was just ended. The request is then used up.
    if (engine.end_hit != 0) engine.id_hold = 0;
    engine.end_hit = 0;
    // The pause is tested before any selection, so a paused engine does not move on through its
    // channels and keeps current as it was.
    if (engine.hold != 0) {
        engine.next_delay = SCAN_DELAY_PAUSED_MS;
        return false;
    }

    scan_vfo_record selected;
    if (engine.kind == ENGINE_KIND_SLAVE) {
        if (!scan_slave_take_hit(args.engine, args.main_device, &selected)) {
            // Nothing in the hit list: keep an eye on the frequency last followed.
            if (engine.current.frequency != 0 && engine.current.channel_tag != 0) {
                // A nonzero answer means the frequency is active again, so the engine goes
                // straight to confirm without tuning or settling, because current still describes
                // it.
                if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_HANG) != 0)
                    enter(args, SCAN_MODE_CONFIRM);
                engine.next_delay = SCAN_DELAY_DEFAULT_MS;
            } else {
                engine.next_delay = SCAN_DELAY_SLAVE_EMPTY_MS;
            }
            return false;
        }
    } else {
        const int found =
            engine.kind == ENGINE_KIND_MEAS
                ? scan_meas_select(args.engine, args.main_device, &selected, SCAN_FLAG_ON, args.slot_index)
                : scan_select_channel(args.engine, args.main_device, &selected, SCAN_FLAG_ON);
        if (!found) {
            engine.next_delay = SCAN_DELAY_NO_CHANNEL_MS;
            // With nothing to select, stay and id_hold are cleared so that they cannot keep
            // narrowing the next attempts. A MEAS engine leaves both as they are.
            if (engine.kind != ENGINE_KIND_MEAS) {
                engine.stay = 0;
                engine.id_hold = 0;
            }
            return false;
        }
        std::memcpy(&engine.current, &selected, sizeof selected);
    }
    // The selection may have moved channel_index, so args.channel is looked up again before the
    // flag test below; otherwise that test would read the previous channel's flags.
    args.channel = program_channel(args.engine, engine.channel_index);

    scan_count_channel_step(args.engine);
    // All hit times are cleared for each newly selected channel, so a history record cannot pick
    // up times left from an earlier hit.
    engine.hit_start_tick = 0;
    engine.acquire_time = 0;
    engine.hit_start_precise = 0;
    engine.acquire_precise = 0;
    engine.hit_end_precise = 0;
    scan_refresh_info_text(args.engine);
    // Both holds are set before the branch. The tuning path overwrites them at once with the
    // devices' real answers, while the trunked-system path keeps them set.
    engine.radio_hold = SCAN_FLAG_ON;
    engine.reader_hold = SCAN_FLAG_ON;

    // The device follows this trunked system itself.
    if (channel_flags(args) & CHANNEL_FLAG_USE_CACHE) {
        enter(args, SCAN_MODE_CC_TUNE);
        engine.next_delay = 0;
        return true;
    }
    const bool holding = scan_tune_devices(args, SCAN_MODE_NEXT);
    enter(args, SCAN_MODE_SETTLE);
    // If no device holds, the settle step may follow without any wait.
    engine.next_delay = holding ? SCAN_DELAY_DEFAULT_MS : 0;
    return true;
}

// A polling mode's next look without an answer from the device (which steps the engine at
// once): SCAN_DELAY_AWAIT_MS, or the end of the mode's countdown when that comes first.
namespace {
DWORD polling_delay(const scan_engine& engine) {
    const DWORD countdown = engine.countdown;
    // With 30 ms left on the countdown and a longer await time the result is 30, so the timeout is
    // noticed promptly. A countdown of 0 gives the full await time, not a delay of 0 that would
    // make the engine spin.
    return countdown != 0 && countdown < SCAN_DELAY_AWAIT_MS ? countdown : SCAN_DELAY_AWAIT_MS;
}
} // namespace

bool scan_mode_settle(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = polling_delay(engine);
    if (scan_poll_holds(args, SCAN_MODE_SETTLE)) {
        if (engine.countdown == 0) enter(args, SCAN_MODE_NEXT); // the devices never settled
        return false;
    }
    // A channel marked to be held skips dwell and confirm altogether and is followed like a radio
    // tuned by hand.
    if (channel_flags(args) & CHANNEL_FLAG_HOLD_HERE) {
        enter(args, SCAN_MODE_FOLLOW);
        return true;
    }
    if (args.main_device->control_byte_0 == SCAN_FLAG_ON &&
        (engine.kind == ENGINE_KIND_NORMAL || engine.kind == ENGINE_KIND_SEARCH)) {
        enter(args, SCAN_MODE_LOOKAHEAD);
        return true;
    }
    enter_listen(args);
    return false;
}

bool scan_mode_lookahead(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    scan_vfo_record next;
    // Passes 0 for advance, where scan_mode_next passes SCAN_FLAG_ON, and keeps the result in a
    // local record. current still describes the channel being listened to.
    const int found = engine.kind == ENGINE_KIND_MEAS
                          ? scan_meas_select(args.engine, args.main_device, &next, 0, args.slot_index)
                          : scan_select_channel(args.engine, args.main_device, &next, 0);
    // control_byte_0 is tested again after the selection, because the device is told of the next
    // channel only while it still takes look-ahead. Listening starts either way, so finding no
    // next channel costs nothing but the hint.
    if (found && args.main_device->control_byte_0 == SCAN_FLAG_ON)
        scan_device_call(args.main_device, DRV_SCAN_MODE_BASE + SCAN_MODE_LOOKAHEAD, args.engine, &next);
    enter_listen(args);
    return false;
}

bool scan_mode_dwell(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = polling_delay(engine);
    // A nonzero answer means the device has no usable result yet. The counters below are read only
    // after it returns 0.
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_DWELL) != 0) return false;
    // One sample with the squelch open is enough to leave dwell; whether it was a real signal is
    // for scan_mode_confirm to decide from the majority.
    if (args.main_device->squelch_sample_counter != 0) {
        enter(args, SCAN_MODE_CONFIRM);
        return false;
    }
    // A record with dwell 0 is left at the first quiet answer, while any other value keeps
    // listening until the countdown has run out.
    if (engine.current.dwell != 0 && engine.countdown != 0) return false;

    // Counted before the move to the next channel, while current still holds the entry whose dwell
    // passed quietly.
    if (engine.current.lockout_counter != 0) count_temporary_lockout(args);
    enter(args, SCAN_MODE_NEXT);
    if (engine.kind == ENGINE_KIND_SEARCH && !search_close_hit(args)) return true;
    return engine.kind == ENGINE_KIND_NORMAL || engine.kind == ENGINE_KIND_SEARCH ||
           engine.kind == ENGINE_KIND_PEER;
}

bool scan_mode_confirm(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_CONFIRM) != 0) return false;
    const device& main = *args.main_device;
    // Tests for a majority without dividing: 3 open samples of 7 give 6 < 7 and are rejected, 4 of
    // 8 give 8 < 8, which is false, and pass. An exact half counts as a signal.
    if (2u * main.squelch_sample_counter < main.sample_counter) {
        // A false alarm: mostly closed.
        enter(args, SCAN_MODE_NEXT);
        if (engine.kind != ENGINE_KIND_SEARCH) return false;
        // If this entry or range was marked as an open hit, the quiet result also closes it.
        // Without a marker the call reports nothing.
        search_close_hit(args);
        return true;
    }
    // The order matters: a SEARCH engine only reports and skips further checks, and the level
    // window comes before the tone wait because scan_mode_level_window makes the tone check itself
    // once the level fits.
    if (engine.kind == ENGINE_KIND_SEARCH)
        enter(args, SCAN_MODE_HIT);
    else if (engine.current.flags & RECORD_FLAG_LEVEL_WINDOW)
        enter(args, SCAN_MODE_LEVEL_WINDOW);
    else if (scan_is_tone_channel(args) && scan_id_expected(args) && tone_system(engine.current.id.system))
        enter(args, SCAN_MODE_TONE_WAIT);
    else
        enter_hit_choice(args);
    return false;
}

bool scan_mode_hit(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = HIT_DELAY_MS;
    if (engine.kind == ENGINE_KIND_SEARCH) {
        // A SEARCH engine only reports the hit; its SLAVE holds it.
        engine.end_hit = SCAN_FLAG_ON;
        engine.mode_notice = SCAN_FLAG_ON;
        enter(args, SCAN_MODE_NEXT);
        search_open_hit(args);
        return true;
    }
    if (end_on_request(args, true)) return false;

    const bool present = scan_hook_main(args.engine, args.main_device, SCAN_MODE_HIT) != 0;
    scan_hook_aux_all(args.engine, SCAN_MODE_HIT);

    if (channel_type(args) == CHANNEL_TYPE_RANGE_ONE) {
        // Waits for both a squelch sample and a signal reading. After that the channel is logged
        // once and left, whether or not the squelch opened.
        if (args.main_device->sample_counter == 0 || engine.signal_obs == 0) return false;
        engine.end_hit = SCAN_FLAG_ON;
        enter(args, SCAN_MODE_NEXT);
        engine.hit_flags = engine.hit_flags | HIT_FLAG_OBSERVED;
        post_history(args);
        return true;
    }
    if (engine.kind == ENGINE_KIND_MEAS) {
        // With ObsReqd 5, four readings keep waiting while time is left; once the countdown
        // reaches 0 the sample is closed with the four it has.
        if (engine.signal_obs < args.main_device->ObsReqd && engine.countdown != 0) return false;
        engine.end_hit = SCAN_FLAG_ON;
        enter(args, SCAN_MODE_NEXT);
        if (engine.meas_per_sample != 0)
            scan_meas_record_sample(args.engine, args.channel, args.main_device, args.slot_index);
        else
            scan_meas_accumulate(args.engine, args.channel, args.main_device, args.slot_index);
        return true;
    }

    scan_signal_refresh(args.engine);
    if (!present) {
        engine.mode_notice = SCAN_FLAG_ON;
        enter(args, SCAN_MODE_HANG);
        return false;
    }
    // Reloaded in each step that finds the signal present, so time spent earlier in the hit does
    // not shorten the allowance.
    engine.countdown = args.main_device->FalseAlarm;
    // A true result means the ID check has already ended or restarted the hit, so the DTMF and
    // limit checks are left out for this step.
    if (args.second_device != nullptr && engine.current.id.value != ID_VALUE_SKIP && is_fm(engine) &&
        hit_check_id(args))
        return false;
    post_pending_dtmf(args);
    scan_hit_check_limit(args.engine, args.channel, args.slot_index);
    return false;
}

bool scan_mode_hang(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = HIT_DELAY_MS;
    if (end_on_request(args, true)) return false;
    // The hit limit is checked here too, because a hit in its hang is not over yet and could
    // otherwise outlast it by alternating between hit and hang.
    if (scan_hit_check_limit(args.engine, args.channel, args.slot_index)) return false;

    // A returning signal may belong to someone else, so it is checked again for level, tone or
    // device confirmation as the record demands, before the hit goes on.
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_HANG) != 0) {
        // The signal is back.
        if (engine.current.flags & RECORD_FLAG_LEVEL_WINDOW)
            enter(args, SCAN_MODE_LEVEL_WINDOW);
        else if (args.second_device != nullptr && tone_system(engine.current.id.system) && is_fm(engine) &&
                 scan_id_expected(args))
            enter(args, SCAN_MODE_TONE_RECHECK);
        else
            enter_hit_choice(args);
        return false;
    }
    post_pending_dtmf(args);
    if (engine.countdown != 0) return false;
    if (engine.kind != ENGINE_KIND_SLAVE && (channel_flags(args) & CHANNEL_FLAG_KEEP_ID)) {
        // Stay with this ID on this channel for a while.
        std::memcpy(&args.channel->hit_id, &engine.current_id, sizeof engine.current_id);
        enter(args, SCAN_MODE_NEXT);
        engine.stay = SCAN_FLAG_ON;
        engine.id_hold_tick = engine_tick_now();
    } else {
        enter(args, SCAN_MODE_NEXT);
    }
    post_history(args);
    engine.mode_notice = SCAN_FLAG_ON;
    return false;
}

bool scan_mode_follow(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    // Tested before the pause, so a request to end still works while the engine is held.
    if (follow_end_on_request(args)) return false;
    if (engine.hold != 0) {
        engine.next_delay = SCAN_DELAY_NO_CHANNEL_MS;
        return false;
    }
    engine.next_delay = SLOW_DELAY_MS;
    device& main = *args.main_device;
    // The hook is called only when the driver is not busy with an earlier request. The comparisons
    // below run in any case, on the device's last known state.
    if (main.driver_state == 0) scan_hook_main(args.engine, &main, SCAN_MODE_FOLLOW);
    scan_hook_aux_all(args.engine, SCAN_MODE_FOLLOW);

    scan_vfo_record radio;
    // One local copy serves all the comparisons and make_current, so the record stored is the same
    // one that was compared even if current_vfo changes meanwhile.
    std::memcpy(&radio, &main.current_vfo, sizeof radio);
    if (radio.frequency != engine.current.frequency) {
        // Tuned away by hand: what was heard is logged on the frequency it was heard on, before
        // the record and the signal's figures move to the new one.
        if (engine.follow_squelch != 0) {
            follow_close_hit(args);
            // Together with squelch_open being zeroed below, this keeps the later squelch
            // comparison from seeing an edge and logging the same hit twice.
            engine.follow_squelch = 0;
        } else if (engine.follow_faded != 0) {
            // Paused in its hang: its air time and end were kept when the signal dropped.
            post_history(args);
        }
        engine.follow_faded = 0;
        // The squelch read before the tune was the old frequency's; the radio's next reading
        // tells whether anything is heard on the new one, as a new hit.
        main.squelch_open = 0;
        main.squelch_sample_counter = 0;
        engine.hit_flags = 0;
        follow_restart_hit(engine);
        follow_forget_signal(engine);
        make_current(engine, radio);
        engine.mode_notice = SCAN_FLAG_ON;
    }
    // A change of modulation, channel number or tag on the same frequency only updates the record.
    // The running hit, its times and signal figures go on.
    if (radio.modulation != engine.current.modulation ||
        radio.channel_number != engine.current.channel_number ||
        radio.channel_tag != engine.current.channel_tag) {
        make_current(engine, radio);
        engine.mode_notice = SCAN_FLAG_ON;
    }
    // Acts on edges only: an opening starts a new hit, a closing counts and logs it.
    // follow_squelch holds the last state handled, so an unchanged squelch does nothing here.
    if (main.squelch_open != engine.follow_squelch) {
        engine.mode_notice = SCAN_FLAG_ON;
        engine.follow_squelch = main.squelch_open;
        engine.follow_faded = 0;
        if (main.squelch_open != 0)
            follow_restart_hit(engine);
        else
            follow_close_hit(args);
    }
    scan_signal_refresh(args.engine);

    device* second = args.second_device;
    if (second != nullptr && engine.current.id.value != ID_VALUE_SKIP) {
        if (second->driver_state == 0) scan_hook_second(args.engine, second, SCAN_MODE_FOLLOW);
        scan_id_record id;
        // Without a new report the current ID is copied in, so the comparison below finds no
        // difference and nothing is announced.
        if (!take_new_id(second, id)) std::memcpy(&id, &engine.current_id, sizeof id);
        if (std::memcmp(&id, &engine.current_id, sizeof id) != 0) {
            std::memcpy(&engine.current.id, &id, sizeof id);
            std::memcpy(&engine.current_id, &id, sizeof id);
            engine.mode_notice = SCAN_FLAG_ON;
        }
        post_pending_dtmf(args);
    }
    return false;
}

bool scan_mode_start(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = SCAN_DELAY_IDLE_MS;
    if (engine.hold != 0) return false;
    // The countdown bounds the wait for the drivers. If they are still busy when it reaches 0, the
    // engine goes idle instead of starting to scan.
    if (engine.countdown == 0) {
        enter(args, SCAN_MODE_IDLE);
        return false;
    }
    const bool main_busy = args.main_device->driver_state != 0;
    const bool second_busy = args.second_device != nullptr && args.second_device->driver_state != 0;
    if (!main_busy && !second_busy) enter(args, SCAN_MODE_NEXT);
    return false;
}

bool scan_mode_tone_wait(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = SLOW_DELAY_MS;
    if (end_on_request(args, false)) return false;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_TONE_WAIT) == 0 ||
        args.second_device == nullptr) {
        enter(args, SCAN_MODE_NEXT);
        return false;
    }
    scan_hook_second(args.engine, args.second_device, SCAN_MODE_TONE_WAIT);
    scan_id_record id;
    if (take_new_id(args.second_device, id)) {
        // The expected ID goes through enter_hit_choice, so a record that also asks for device
        // confirmation still passes through the qualify mode.
        if (same_id(id, engine.current.id)) {
            enter_hit_choice(args);
            // Announced only if the hit really began; in the qualify mode the notice waits until
            // scan_mode_qualify accepts.
            if (engine.mode == SCAN_MODE_HIT) engine.mode_notice = SCAN_FLAG_ON;
            return false;
        }
        std::memcpy(&engine.current_id, &id, sizeof id);
        if (accept_id(args, id)) {
            engine.mode_notice = SCAN_FLAG_ON;
        } else {
            enter(args, SCAN_MODE_NEXT);
            // On a SLAVE engine the refused channel is made inactive. This happens only after a
            // wrong ID, not when the wait below ends without any.
            switch_channel_off_on_slave(args);
        }
        return false;
    }
    if (engine.countdown != 0) return false;
    std::memset(&engine.current_id, 0, sizeof engine.current_id);
    // Time ran out without an ID, so an all-zero record is offered to accept_id. scan_id_match
    // then decides whether the channel may also be heard without one.
    const scan_id_record none = engine.current_id;
    if (accept_id(args, none))
        engine.mode_notice = SCAN_FLAG_ON;
    else
        enter(args, SCAN_MODE_NEXT);
    return false;
}

bool scan_mode_tone_recheck(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = SLOW_DELAY_MS;
    if (end_on_request(args, true)) return false;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_TONE_RECHECK) == 0) {
        // Unlike the first tone wait, losing the signal leads back to the hang, because the hit
        // already exists and may still continue or be logged there.
        enter(args, SCAN_MODE_HANG);
        return false;
    }
    if (args.second_device == nullptr) {
        enter(args, SCAN_MODE_NEXT);
        engine.mode_notice = SCAN_FLAG_ON;
        return false;
    }
    scan_hook_second(args.engine, args.second_device, SCAN_MODE_TONE_RECHECK);
    scan_id_record id;
    if (take_new_id(args.second_device, id)) {
        if (same_id(id, engine.current.id)) {
            // Goes straight back to the hit without enter_hit_choice, so the device is not asked
            // again to confirm a hit under its known ID.
            enter(args, SCAN_MODE_HIT);
            engine.mode_notice = SCAN_FLAG_ON;
            return false;
        }
        std::memcpy(&engine.current_id, &id, sizeof id);
        // A refused ID does not end the recheck. The step falls through to the countdown, so the
        // right ID may still arrive while time is left.
        if (accept_id(args, id)) return false;
    }
    if (engine.countdown != 0) return false;
    std::memset(&engine.current_id, 0, sizeof engine.current_id);
    const scan_id_record none = engine.current_id;
    if (!accept_id(args, none)) enter(args, SCAN_MODE_NEXT);
    engine.mode_notice = SCAN_FLAG_ON;
    return false;
}

bool scan_mode_qualify(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = SLOW_DELAY_MS;
    if (end_on_request(args, false)) return false;
    if (engine.countdown != 0) {
        if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_QUALIFY) != 0) {
            // The hook says the signal is there, but driver_byte is still 0, so the confirmation
            // is pending and the wait goes on. Running out of time or a 0 from the hook rejects
            // the hit below.
            if (args.main_device->driver_byte == 0) return false;
            enter(args, SCAN_MODE_HIT);
            engine.mode_notice = SCAN_FLAG_ON;
            return false;
        }
    }
    enter(args, SCAN_MODE_NEXT);
    switch_channel_off_on_slave(args);
    return false;
}

bool scan_mode_level_window(scan_step_args& args) {
    scan_engine& engine = scan_modes_engine_of(args);
    engine.next_delay = SCAN_DELAY_DEFAULT_MS;
    if (end_on_request(args, false)) return false;
    scan_hook_main(args.engine, args.main_device, SCAN_MODE_LEVEL_WINDOW);
    // Tested before the average, so the tenth reading ends the attempt even if it would bring the
    // average into the window.
    if (engine.countdown == 0 || engine.signal_obs > LEVEL_WINDOW_MAX_OBS) {
        enter(args, SCAN_MODE_NEXT);
        switch_channel_off_on_slave(args);
        return false;
    }
    const BYTE average = engine.avg_signal;
    // Accepts from the fourth to the ninth reading, bounds included. With a window of 40 to 90, an
    // average of 60 is refused after three readings and accepted after four, while a steady 95 is
    // dropped at the tenth.
    if (average >= engine.current.signal_window_low && average <= engine.current.signal_window_high &&
        engine.signal_obs > LEVEL_WINDOW_MIN_OBS) {
        engine.mode_notice = SCAN_FLAG_ON;
        if (scan_is_tone_channel(args) && scan_id_expected(args))
            enter(args, SCAN_MODE_TONE_WAIT);
        else
            enter_hit_choice(args);
    }
    return false;
}

void scan_modes_register() {
    static bool registered = false;
    // Further calls return at once, so the handlers are registered a single time however often
    // this is called.
    if (registered) return;
    registered = true;
    scan_register_mode_handler(SCAN_MODE_IDLE, &scan_mode_idle);
    scan_register_mode_handler(SCAN_MODE_NEXT, &scan_mode_next);
    scan_register_mode_handler(SCAN_MODE_LOOKAHEAD, &scan_mode_lookahead);
    scan_register_mode_handler(SCAN_MODE_DWELL, &scan_mode_dwell);
    scan_register_mode_handler(SCAN_MODE_CONFIRM, &scan_mode_confirm);
    scan_register_mode_handler(SCAN_MODE_HIT, &scan_mode_hit);
    scan_register_mode_handler(SCAN_MODE_HANG, &scan_mode_hang);
    scan_register_mode_handler(SCAN_MODE_FOLLOW, &scan_mode_follow);
    scan_register_mode_handler(SCAN_MODE_SETTLE, &scan_mode_settle);
    scan_register_mode_handler(SCAN_MODE_START, &scan_mode_start);
    scan_register_mode_handler(SCAN_MODE_TONE_WAIT, &scan_mode_tone_wait);
    scan_register_mode_handler(SCAN_MODE_TONE_RECHECK, &scan_mode_tone_recheck);
    scan_register_mode_handler(SCAN_MODE_QUALIFY, &scan_mode_qualify);
    scan_register_mode_handler(SCAN_MODE_LEVEL_WINDOW, &scan_mode_level_window);
}
