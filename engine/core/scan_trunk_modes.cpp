/*
 * Follows a trunked radio system one step at a time: lock onto the control channel, take a grant
 * from the decoder (the second device), move to the voice channel, wait out the call, then return
 * and lock again. A handler is run per step; it picks the following mode, mostly sets next_delay,
 * and returns false. Progress lives in the engine (current, control_lock, countdown, stay, the ID
 * hold) and in the channel, whose cached record leads back to the control channel and whose hit_id
 * names the followed talk group. The handlers register themselves during static initialization.
 */
#include "core/scan_trunk_modes.h"

#include "core/engine_time.h"
#include "core/scan_history.h"
#include "core/scan_modes.h"
#include "core/scan_select.h"

#include <cstring>

namespace {

// Polling modes step fast so that a grant is followed before the voice channel's first
// syllables are lost; the others step at the usual pace.
constexpr DWORD TRUNK_FAST_MS = SCAN_DELAY_FAST_MS;
constexpr DWORD TRUNK_STEP_MS = SCAN_DELAY_DEFAULT_MS;

// Values of engine.call_end that scan_mode_voice_hit acts on. Both send the engine back to the
// control channel, but 2 also records the ended call through remember_ended_call.
constexpr BYTE CALL_END_RETURN = 1;
constexpr BYTE CALL_END_GRANT = 2;

// Values of scan_id_record.system for which remember_ended_call keeps the ended call; for other
// systems it zeroes the tick instead.
constexpr BYTE SCAN_TRUNK_MODES_ID_SYSTEM_EDACS_WIDE = 6;
constexpr BYTE ID_SYSTEM_EDACS_NARROW = 8;

void scan_trunk_modes_enter(scan_step_args& args, int mode) {
    scan_step_complete(args.engine, args.channel, mode);
}

// An ID is its value together with its system: value 100 under system 6 and value 100 under system
// 8 are two different IDs.
bool scan_trunk_modes_same_id(const scan_id_record& a, const scan_id_record& b) {
    return a.value == b.value && a.system == b.system;
}

bool squelch_open(const device* dev) {
    return dev->squelch_open != 0;
}

// The main device heard something during the dwell, though its hook no longer holds.
bool heard_signal(const scan_step_args& args) {
    return args.main_device->squelch_sample_counter != 0;
}

// The ID hold of the last call lasts (or the engine is paused on it).
bool id_hold_lasts(const scan_engine& engine) {
    // The limit itself still counts as held: with id_hold_tick 1000 and id_hold_ms 5000 the hold
    // lasts through tick 6000 and is over at 6001. A non-zero hold keeps it alive whatever the
    // time.
    return engine.hold != 0 || engine_tick_now() - engine.id_hold_tick <= engine.id_hold_ms;
}

// Modes 20-22, 26-27 and 31-33 stop following when asked to, or when the decoder is gone.
bool scan_trunk_modes_end_on_request(scan_step_args& args, bool post_history) {
    // A true answer means scan_end_hit has already run, so the caller must return at once and
    // choose no mode of its own. The voice modes pass true for post_history, the control channel
    // modes false.
    if (args.engine->end_hit == 0 && args.second_device != nullptr) return false;
    scan_end_hit(args, post_history);
    return true;
}

// Passes the channel over and forgets its cached first record, so that the next visit takes a
// record from the list again. Exits that enter SCAN_MODE_NEXT directly keep the cache.
void drop_channel(scan_step_args& args) {
    if (args.channel != nullptr) token_cache_clear(args.channel);
    scan_trunk_modes_enter(args, SCAN_MODE_NEXT);
}

// Gives the channel up from the control channel: its cache and the ID follow go.
void scan_trunk_modes_give_up(scan_step_args& args) {
    if (args.channel != nullptr) token_cache_clear(args.channel);
    args.engine->stay = 0;
    scan_trunk_modes_enter(args, SCAN_MODE_NEXT);
}

// The control channel's record becomes current again, at the list position it came from.
void restore_control_channel(scan_step_args& args) {
    if (args.channel == nullptr) return;
    // The copy comes before the text refresh so that the refresh finds the control channel's
    // record in current. last_emit is put back as well, so that the list position and the current
    // record name the same entry.
    std::memcpy(&args.engine->current, &args.channel->cached, sizeof(scan_vfo_record));
    scan_refresh_info_text(args.engine);
    args.channel->last_emit = args.channel->cached_emit;
}

// The history is posted while current still holds the voice channel's record; restoring first
// would post the call with the control channel's record in place. Callers set hit_flags before
// calling this, so the flags are there when the post is made.
void return_to_control_channel(scan_step_args& args) {
    scan_trunk_modes_enter(args, SCAN_MODE_CC_RETURN);
    scan_history_post(args.engine, args.channel, args.slot_index);
    restore_control_channel(args);
}

// The grant waiting at the decoder, taken and its status bit cleared; false when none waits.
bool take_grant(scan_step_args& args, scan_id_record& id, DWORD& channel_value) {
    // A grant is handed out once: the ID and its channel are copied out first, then the new-ID bit
    // alone is cleared and the other status bits stay. A caller that rejects the grant has still
    // used it up.
    device* second = args.second_device;
    if (second == nullptr || (second->status_word & DEVICE_STATUS_NEW_ID) == 0) return false;
    std::memcpy(&id, &second->current_id, sizeof id);
    channel_value = second->grant_channel;
    second->status_word = WORD(second->status_word & ~DEVICE_STATUS_NEW_ID);
    return true;
}

// On true, engine.current already holds the voice channel, so the caller has to go on to
// SCAN_MODE_VOICE_TUNE. On false the caller stays in its mode logic.
bool follow_grant(scan_step_args& args, const scan_id_record& id, DWORD channel_value) {
    return scan_follow_grant(args.engine, args.main_device, &id, channel_value, args.channel) != 0;
}

// The hook's answer is dropped. Callers run it before they read control_lock or the waiting grant,
// so that anything it changes there counts in the same step.
void ask_second(scan_step_args& args, int mode) {
    if (args.second_device != nullptr) scan_hook_second(args.engine, args.second_device, mode);
}

// Mode 26, call_end 2: an EDACS call that ended with its grant is remembered, so that the
// grant repeated for the same call is not followed again (scan_follow_grant).
void remember_ended_call(scan_engine& engine) {
    // Reads followed_channel and current_id, so it has to run while both still describe the call
    // that just ended.
    const BYTE system = engine.current_id.system;
    if (system == SCAN_TRUNK_MODES_ID_SYSTEM_EDACS_WIDE || system == ID_SYSTEM_EDACS_NARROW) {
        engine.grant_end_tick = engine_tick_now();
        engine.grant_end_channel = engine.followed_channel;
        engine.grant_end_id = engine.current_id.value;
    } else {
        // Just the tick is cleared; the channel and ID of an earlier ended call remain in their
        // fields and mean nothing without it.
        engine.grant_end_tick = 0;
    }
}

void copy_id(scan_id_record& to, const scan_id_record& from) {
    std::memcpy(&to, &from, sizeof to);
}

} // namespace

// ---- The control channel ----------------------------------------------------------------------

bool scan_mode_cc_tune(scan_step_args& args) {
    scan_engine& engine = *args.engine;
    engine.next_delay = TRUNK_STEP_MS;
    const scan_vfo_record& vfo = args.main_device->current_vfo;
    // When the main device already has this frequency and modulation, tuning, settling and
    // dwelling are skipped and the search for the lock starts at once. Other differences between
    // the two records do not force a retune.
    if (engine.current.frequency == vfo.frequency && engine.current.modulation == vfo.modulation) {
        scan_trunk_modes_enter(args, SCAN_MODE_CC_ACQUIRE);
        return false;
    }
    scan_tune_devices(args, SCAN_MODE_CC_TUNE);
    scan_trunk_modes_enter(args, SCAN_MODE_CC_SETTLE);
    return false;
}

// Waits as long as scan_poll_holds answers true. If the countdown runs out meanwhile, the channel
// is passed over with its cached record kept.
bool scan_mode_cc_settle(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_poll_holds(args, SCAN_MODE_CC_SETTLE)) {
        if (args.engine->countdown == 0) scan_trunk_modes_enter(args, SCAN_MODE_NEXT);
        return false;
    }
    // A channel flagged to hold here goes to SCAN_MODE_FOLLOW and skips the control channel
    // search; without a channel the dwell is taken.
    const bool hold_here =
        args.channel != nullptr && (args.channel->chan_flags & CHANNEL_FLAG_HOLD_HERE) != 0;
    scan_trunk_modes_enter(args, hold_here ? SCAN_MODE_FOLLOW : SCAN_MODE_CC_DWELL);
    return false;
}

// The mode lasts while the main hook answers non-zero. Once it lets go, the squelch sample counter
// decides: non-zero means a signal was heard and is worth a lock attempt, zero drops the channel.
bool scan_mode_cc_dwell(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_DWELL) != 0) return false;
    if (heard_signal(args))
        scan_trunk_modes_enter(args, SCAN_MODE_CC_ACQUIRE);
    else
        drop_channel(args);
    return false;
}

bool scan_mode_cc_acquire(scan_step_args& args) {
    args.engine->next_delay = TRUNK_FAST_MS;
    if (scan_trunk_modes_end_on_request(args, false)) return false;
    scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_ACQUIRE);
    ask_second(args, SCAN_MODE_CC_ACQUIRE);
    // The lock is tested before the countdown, so a lock that arrives on the very last step still
    // wins.
    if (args.engine->control_lock != 0)
        scan_trunk_modes_enter(args, SCAN_MODE_CC_WATCH);
    else if (args.engine->countdown == 0)
        drop_channel(args);
    return false;
}

bool scan_mode_cc_watch(scan_step_args& args) {
    scan_engine& engine = *args.engine;
    engine.next_delay = TRUNK_FAST_MS;
    if (scan_trunk_modes_end_on_request(args, false)) return false;
    scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_WATCH);
    ask_second(args, SCAN_MODE_CC_WATCH);
    // Tested before the grant is taken: when the squelch closes or the lock goes, a waiting grant
    // is left untouched with its status bit set.
    if (!squelch_open(args.main_device) || engine.control_lock == 0) {
        scan_trunk_modes_enter(args, SCAN_MODE_CC_LOST);
        return false;
    }
    scan_id_record id{};
    DWORD channel_value = 0;
    if (take_grant(args, id, channel_value)) {
        scan_vfo_record match;
        // The ID must belong to the channel before the grant is followed, because
        // scan_follow_grant replaces engine.current. The record written to match is not used
        // further.
        if (scan_id_match(args.engine, args.main_device, &match, args.channel, &id) != 0 &&
            follow_grant(args, id, channel_value)) {
            // followed_channel is kept for remember_ended_call, hit_id for the ID checks of
            // scan_mode_voice_hit. current_id is not set here; it is taken over once the decoder
            // announces the same ID during the call.
            engine.followed_channel = channel_value;
            if (args.channel != nullptr) copy_id(args.channel->hit_id, id);
            scan_trunk_modes_enter(args, SCAN_MODE_VOICE_TUNE);
            return false;
        }
    }
    if (engine.countdown == 0) scan_trunk_modes_enter(args, SCAN_MODE_NEXT);
    return false;
}

// A returning signal leads to SCAN_MODE_CC_ACQUIRE and not straight back to the watch, so the lock
// is checked again before grants are read.
bool scan_mode_cc_lost(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_trunk_modes_end_on_request(args, false)) return false;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_LOST) != 0)
        scan_trunk_modes_enter(args, SCAN_MODE_CC_ACQUIRE);
    else if (args.engine->countdown == 0)
        drop_channel(args);
    return false;
}

// ---- The voice channel ------------------------------------------------------------------------

bool scan_mode_voice_tune(scan_step_args& args) {
    // Keeps the delay of the mode before it: the grant is followed at the pace it was seen.
    scan_poll_holds(args, SCAN_MODE_VOICE_TUNE);
    // Entered whatever the poll answered, so this mode lasts a single step; the waiting is done by
    // the settle mode, which polls again.
    scan_trunk_modes_enter(args, SCAN_MODE_VOICE_SETTLE);
    return false;
}

// Running out of countdown here ends the visit to the channel altogether, unlike a silent dwell,
// which goes back to the control channel.
bool scan_mode_voice_settle(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_poll_holds(args, SCAN_MODE_VOICE_SETTLE)) {
        if (args.engine->countdown == 0) scan_trunk_modes_enter(args, SCAN_MODE_NEXT);
        return false;
    }
    scan_trunk_modes_enter(args, SCAN_MODE_VOICE_DWELL);
    return false;
}

bool scan_mode_voice_dwell(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_VOICE_DWELL) != 0) return false;
    if (heard_signal(args)) {
        scan_trunk_modes_enter(args, SCAN_MODE_VOICE_HIT);
        args.engine->mode_notice = SCAN_FLAG_ON;
        return false;
    }
    // Nobody talks on the granted channel: back to the control channel.
    restore_control_channel(args);
    // Goes through SCAN_MODE_CC_TUNE, not the return modes: no call was heard, so nothing is
    // posted to the history and no talk group is held. The record must be restored by then, as
    // that mode compares current with the device.
    scan_trunk_modes_enter(args, SCAN_MODE_CC_TUNE);
    return false;
}

bool scan_mode_voice_hit(scan_step_args& args) {
    scan_engine& engine = *args.engine;
    engine.next_delay = TRUNK_STEP_MS;
    if (scan_trunk_modes_end_on_request(args, true)) return false;
    scan_hook_main(args.engine, args.main_device, SCAN_MODE_VOICE_HIT);
    ask_second(args, SCAN_MODE_VOICE_HIT);
    scan_hook_aux_all(args.engine, SCAN_MODE_VOICE_HIT);
    scan_signal_refresh(args.engine);

    // Comes before the call_end tests: a closed squelch always goes to the hang, where the call
    // may resume, even if call_end is set in the same step.
    if (!squelch_open(args.main_device)) {
        scan_trunk_modes_enter(args, SCAN_MODE_VOICE_HANG);
        return false;
    }
    if (engine.call_end == CALL_END_RETURN) {
        engine.hit_flags |= HIT_FLAG_CALL_END_1;
        return_to_control_channel(args);
        return false;
    }
    if (engine.call_end == CALL_END_GRANT) {
        // Must precede return_to_control_channel, while the engine still describes the ended call.
        remember_ended_call(engine);
        engine.hit_flags |= HIT_FLAG_CALL_END_2;
        return_to_control_channel(args);
        return false;
    }
    // The new-ID flag and the ID it announces are taken from the same device, the decoder,
    // as every other mode does.
    scan_id_record id{};
    DWORD channel_value = 0;
    // With hit_id A and current_id B, an announced A becomes current_id and the call goes on; an
    // announced C is flagged as another ID and ends the call; a repeated B changes nothing.
    if (take_grant(args, id, channel_value) && !scan_trunk_modes_same_id(id, engine.current_id)) {
        if (args.channel == nullptr || !scan_trunk_modes_same_id(id, args.channel->hit_id)) {
            engine.hit_flags |= HIT_FLAG_OTHER_ID;
            return_to_control_channel(args);
            return false;
        }
        engine.mode_notice = SCAN_FLAG_ON;
        copy_id(engine.current_id, id);
    }
    // The countdown is the time allowed for the granted ID to show up. If current_id still differs
    // from hit_id when it reaches zero, the call is given up; once they agree, a zero countdown no
    // longer ends it.
    if (engine.countdown == 0 && args.channel != nullptr &&
        !scan_trunk_modes_same_id(args.channel->hit_id, engine.current_id)) {
        return_to_control_channel(args);
        engine.mode_notice = SCAN_FLAG_ON;
    }
    return false;
}

// Bridges pauses in a call: a signal that returns resumes SCAN_MODE_VOICE_HIT without a history
// entry, and only a full countdown of silence ends the call.
bool scan_mode_voice_hang(scan_step_args& args) {
    scan_engine& engine = *args.engine;
    engine.next_delay = TRUNK_STEP_MS;
    if (scan_trunk_modes_end_on_request(args, true)) return false;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_VOICE_HANG) != 0) {
        scan_trunk_modes_enter(args, SCAN_MODE_VOICE_HIT);
        return false;
    }
    if (engine.countdown != 0) return false;
    return_to_control_channel(args);
    // The talk group is held: a new grant to it is followed at once (mode 32).
    engine.stay = SCAN_FLAG_ON;
    // Starts the period that id_hold_lasts measures against id_hold_ms.
    engine.id_hold_tick = engine_tick_now();
    // Makes the ID last heard the held one, since scan_mode_cc_id_hold compares new grants with
    // hit_id.
    if (args.channel != nullptr) copy_id(args.channel->hit_id, engine.current_id);
    return false;
}

// ---- Back to the control channel --------------------------------------------------------------

bool scan_mode_cc_return(scan_step_args& args) {
    // Tunes without the already-tuned shortcut of scan_mode_cc_tune and leads into the return
    // modes, which end in the ID hold instead of the open watch.
    args.engine->next_delay = TRUNK_STEP_MS;
    scan_tune_devices(args, SCAN_MODE_CC_RETURN);
    scan_trunk_modes_enter(args, SCAN_MODE_CC_RETURN_SETTLE);
    return false;
}

bool scan_mode_cc_return_settle(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_poll_holds(args, SCAN_MODE_CC_RETURN_SETTLE)) {
        if (args.engine->countdown == 0) {
            // The hold on the talk group must not outlive the visit, so stay is cleared before the
            // next channel is chosen. The cached record is kept.
            args.engine->stay = 0;
            scan_trunk_modes_enter(args, SCAN_MODE_NEXT);
        }
        return false;
    }
    scan_trunk_modes_enter(args, SCAN_MODE_CC_RETURN_DWELL);
    return false;
}

bool scan_mode_cc_return_dwell(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_RETURN_DWELL) != 0) return false;
    // Same decision as in scan_mode_cc_dwell, but silence also has to clear stay, hence
    // scan_trunk_modes_give_up.
    if (heard_signal(args))
        scan_trunk_modes_enter(args, SCAN_MODE_CC_RELOCK);
    else
        scan_trunk_modes_give_up(args);
    return false;
}

// Works like scan_mode_cc_acquire, except that a lock leads to the ID hold, so the talk group just
// heard gets the first chance.
bool scan_mode_cc_relock(scan_step_args& args) {
    args.engine->next_delay = TRUNK_FAST_MS;
    if (scan_trunk_modes_end_on_request(args, false)) return false;
    scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_RELOCK);
    ask_second(args, SCAN_MODE_CC_RELOCK);
    if (args.engine->control_lock != 0)
        scan_trunk_modes_enter(args, SCAN_MODE_CC_ID_HOLD);
    else if (args.engine->countdown == 0)
        scan_trunk_modes_give_up(args);
    return false;
}

bool scan_mode_cc_id_hold(scan_step_args& args) {
    scan_engine& engine = *args.engine;
    engine.next_delay = TRUNK_FAST_MS;
    if (scan_trunk_modes_end_on_request(args, false)) return false;
    // Once the hold has expired the hooks and the decoder are skipped, and the step falls through
    // to the open search below.
    if (id_hold_lasts(engine)) {
        scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_ID_HOLD);
        ask_second(args, SCAN_MODE_CC_ID_HOLD);
        if (!squelch_open(args.main_device) || engine.control_lock == 0) {
            scan_trunk_modes_enter(args, SCAN_MODE_CC_HANG);
            return false;
        }
        scan_id_record id{};
        DWORD channel_value = 0;
        // Only the held talk group is followed; a grant to any other ID is taken and dropped.
        if (take_grant(args, id, channel_value) && args.channel != nullptr &&
            scan_trunk_modes_same_id(id, args.channel->hit_id) && follow_grant(args, id, channel_value)) {
            engine.followed_channel = channel_value;
            // Set at once, unlike in scan_mode_cc_watch: the ID equals hit_id, so
            // scan_mode_voice_hit finds the two in agreement and does not end the call when its
            // countdown reaches zero.
            copy_id(engine.current_id, id);
            scan_trunk_modes_enter(args, SCAN_MODE_VOICE_TUNE);
            return false;
        }
        // Even within the hold time the mode ends when both the countdown and id_hold are zero;
        // either one being non-zero keeps it waiting.
        if (engine.countdown != 0 || engine.id_hold != 0) return false;
    }
    // The end of the hold does not leave the channel: clearing stay and going back to
    // SCAN_MODE_CC_ACQUIRE opens it again to grants for any ID that matches the channel.
    engine.mode_notice = SCAN_FLAG_ON;
    engine.stay = 0;
    scan_trunk_modes_enter(args, SCAN_MODE_CC_ACQUIRE);
    return false;
}

bool scan_mode_cc_hang(scan_step_args& args) {
    args.engine->next_delay = TRUNK_STEP_MS;
    if (scan_trunk_modes_end_on_request(args, false)) return false;
    // The lost signal is waited for only while the ID hold lasts. After that, or when the
    // countdown ends, the channel is given up without another look at the squelch.
    if (id_hold_lasts(*args.engine)) {
        if (scan_hook_main(args.engine, args.main_device, SCAN_MODE_CC_HANG) != 0) {
            scan_trunk_modes_enter(args, SCAN_MODE_CC_RELOCK);
            return false;
        }
        if (args.engine->countdown != 0) return false;
    }
    scan_trunk_modes_give_up(args);
    return false;
}

// ---- The table --------------------------------------------------------------------------------

void scan_trunk_modes_register() {
    // Pairs a mode with its handler; a new handler in this group needs a row in the table below to
    // be registered here.
    struct entry {
        int mode;
        scan_mode_handler handler;
    };
    static constexpr entry handlers[] = {
        {SCAN_MODE_CC_ACQUIRE, &scan_mode_cc_acquire},
        {SCAN_MODE_CC_WATCH, &scan_mode_cc_watch},
        {SCAN_MODE_CC_LOST, &scan_mode_cc_lost},
        {SCAN_MODE_VOICE_TUNE, &scan_mode_voice_tune},
        {SCAN_MODE_VOICE_SETTLE, &scan_mode_voice_settle},
        {SCAN_MODE_VOICE_DWELL, &scan_mode_voice_dwell},
        {SCAN_MODE_VOICE_HIT, &scan_mode_voice_hit},
        {SCAN_MODE_VOICE_HANG, &scan_mode_voice_hang},
        {SCAN_MODE_CC_RETURN, &scan_mode_cc_return},
        {SCAN_MODE_CC_RETURN_SETTLE, &scan_mode_cc_return_settle},
        {SCAN_MODE_CC_RETURN_DWELL, &scan_mode_cc_return_dwell},
        {SCAN_MODE_CC_RELOCK, &scan_mode_cc_relock},
        {SCAN_MODE_CC_ID_HOLD, &scan_mode_cc_id_hold},
        {SCAN_MODE_CC_HANG, &scan_mode_cc_hang},
        {SCAN_MODE_CC_TUNE, &scan_mode_cc_tune},
        {SCAN_MODE_CC_SETTLE, &scan_mode_cc_settle},
        {SCAN_MODE_CC_DWELL, &scan_mode_cc_dwell},
    };
    // Runs during static initialization, whose order between source files C++ does not fix, so
    // scan_register_mode_handler must not rely on another file's dynamic initializer having run.
    for (const entry& e : handlers)
        scan_register_mode_handler(BYTE(e.mode), e.handler);
}

namespace {

// Installs the handlers when the engine is loaded, before any step runs.
[[maybe_unused]] const bool trunk_modes_registered = (scan_trunk_modes_register(), true);

} // namespace
