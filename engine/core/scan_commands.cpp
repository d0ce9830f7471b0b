/*
 * Carries out the commands a client sends to a scan engine, and keeps the engine's links to a
 * joined partner engine and to auxiliary devices. A command block enters through
 * engine_execute_command, which lets the main device's driver answer first for a pass-through
 * engine and otherwise hands it to the switch in scan_commands_execute. Most commands only set
 * flags and fields in the engine or its channels; ending a hit, for one, is a request that the
 * next step acts on. Several commands are repeated on the partner found by engine_joined, mostly
 * by ID, because channel indexes belong to one program.
 */
#include "core/scan_commands.h"

#include "core/device_queues.h"
#include "core/dispatcher.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/port_layer.h"
#include "core/scan_core.h"
#include "core/scan_history.h"
#include "core/scan_program.h"
#include "core/scan_select.h"
#include "core/trace.h"

#include <cstdint>
#include <cstring>

namespace {

// Used as a channel index, this lies past the end of a program of up to 65535 channels, which
// makes lock_out search by ID instead.
constexpr WORD INDEX_BY_ID = 0xFFFF;
// Only switch_channels_by_id and set_id_filter_open give -1 this meaning; lock_out compares it
// like an ordinary tag.
constexpr int32_t EVERY_CHANNEL = -1;

// SCAN_MODE_VOICE_HIT is left out, so callers that accept it as well, such as ECMD_RESUME, test
// for it themselves.
bool in_hit_modes(const scan_engine* engine) {
    const int mode = engine->mode;
    return mode == SCAN_MODE_HIT || mode == SCAN_MODE_HANG || mode == SCAN_MODE_FOLLOW;
}

// The next step leaves the channel.
void end_hit(scan_engine* engine) {
    // The mode and the current record stay untouched here. The flag carries the request, and the
    // zero delay keeps a pending wait from holding it up.
    engine->end_hit = SCAN_FLAG_ON;
    engine->next_delay = 0;
}

int32_t current_tag(const scan_engine* engine) {
    return engine->current.channel_tag;
}

// Without a program the count is 0, so loops over the channels do nothing and every index counts
// as out of range.
DWORD channel_count(scan_engine* engine) {
    const scan_program* program = engine_program(engine);
    return program != nullptr ? program->channel_count : 0;
}

bool is_range_or_single(BYTE type) {
    return type == CHANNEL_TYPE_RANGE || type == CHANNEL_TYPE_RANGE_HEARD || type == CHANNEL_TYPE_SINGLE;
}

// ---- Lock-out rules (ops 1, 2, 12, 13) --------------------------------------------------------

// The lock-out of the current signal: a hit in progress ends at the next step.
WORD lock_out_current(scan_engine* engine) {
    // Outside the hit modes there is nothing to end, and the command still succeeds.
    if (in_hit_modes(engine)) {
        end_hit(engine);
        engine->hit_flags |= HIT_FLAG_LOCKED_OUT;
    }
    return SCAN_OK;
}

// No channel is addressed: the ID is marked in whichever list holds it.
WORD lock_out_by_list(scan_engine* engine, const engine_command_block& block) {
    // A slave has no list marked here. The check comes before the ID test, so a slave answers
    // SCAN_OK even for ID 0.
    if (engine->kind == ENGINE_KIND_SLAVE) return SCAN_OK;
    if (block.id == 0) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    const WORD marked =
        token_mark(engine, DWORD(block.id), block.op == ECMD_UNLOCK ? TOKEN_YIELD : TOKEN_LOCKED);
    // A failed mark returns before the hit is touched: reception goes on unless the ID was really
    // locked out.
    if (marked != SCAN_OK) return marked;
    if (current_tag(engine) == block.id && block.op == ECMD_LOCKOUT) return lock_out_current(engine);
    return SCAN_OK;
}

WORD lock_out_range(scan_engine* engine, scan_channel* channel, DWORD index,
                    const engine_command_block& block) {
    // The ID is optional when the index addresses the channel, but if both are given they must
    // name the same one.
    if (block.id != 0 && block.id != channel->template_record.channel_tag)
        return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    const DWORD frequency = DWORD(block.value);
    // Two maps are kept per range channel, one for frequencies to skip and one for those heard.
    // The four operations set or clear the entry of one frequency in one of them.
    switch (block.op) {
    case ECMD_LOCKOUT:
        map_set(engine, channel, frequency, channel->skip_map);
        break;
    case ECMD_UNLOCK:
        map_clear(engine, channel, frequency, channel->skip_map);
        break;
    case ECMD_HEARD_MARK:
        map_set(engine, channel, frequency, channel->heard_map);
        break;
    case ECMD_HEARD_CLEAR:
        map_clear(engine, channel, frequency, channel->heard_map);
        break;
    }
    // Locking out one frequency must not end a hit on another in the same range: with value 1500
    // and a current frequency of 1600, only the map changes.
    if (block.op == ECMD_LOCKOUT && index == engine->channel_index && frequency == engine->current.frequency)
        return lock_out_current(engine);
    return SCAN_OK;
}

WORD lock_out_single(scan_engine* engine, scan_channel* channel, const engine_command_block& block) {
    // On a slave an unlock leaves the channel as it is and still answers SCAN_OK.
    if (block.op == ECMD_UNLOCK && engine->kind != ENGINE_KIND_SLAVE) {
        // A channel compiled locked out comes with its locked byte set rather than switched
        // off: releasing it clears both, or it would stay skipped and locked in its file.
        channel->active = SCAN_FLAG_ON;
        channel->template_record.lockout_counter = 0;
    }
    // Unlock is finished at this point, and the heard marks have no effect on a single channel;
    // all of them succeed.
    if (block.op != ECMD_LOCKOUT) return SCAN_OK;
    // The lock-out works through the active flag, while switch_channel uses the locked byte for
    // this channel type. Unlocking therefore has to reset both.
    channel->active = 0;
    return current_tag(engine) == block.id ? lock_out_current(engine) : WORD(SCAN_OK);
}

WORD lock_out_list(scan_engine* engine, scan_channel* channel, DWORD index,
                   const engine_command_block& block) {
    // The index only names the list; the entry inside it is found by the ID, so an ID is required.
    if (block.id == 0) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    const WORD marked = token_mark_channel(engine, channel, DWORD(block.id),
                                           block.op == ECMD_LOCKOUT ? TOKEN_LOCKED : TOKEN_YIELD);
    // Not found (0) or an invalid token: nothing was marked.
    if (marked == SCAN_E_BAD_CHANNEL_LIST) return ENGINE_ERROR(marked);
    // Only the answer 1 means that an entry was marked. Other answers go to the caller unchanged,
    // and the hit goes on.
    if (marked != 1) return marked;
    // The same ID may be current through another channel; a mark in this list does not end that
    // hit.
    if (index != engine->channel_index) return SCAN_OK;
    if (current_tag(engine) == block.id && block.op == ECMD_LOCKOUT) return lock_out_current(engine);
    return SCAN_OK;
}

// Finds the channel in three stages: by index, then by the first channel tagged with the ID, then
// by the lists' entries. The channel's type then decides how the mark is stored.
WORD lock_out(scan_engine* engine, const engine_command_block& block) {
    // Done before the program check, so that a slave without a program still drops the ID from its
    // hit list.
    if (engine->kind == ENGINE_KIND_SLAVE && block.op == ECMD_LOCKOUT && block.id != 0)
        hit_list_remove_tag(engine, block.id);
    if (engine_program(engine) == nullptr) return SCAN_OK;

    const DWORD count = channel_count(engine);
    DWORD index = block.index;
    if (index >= count) {
        // ID 0 must not reach the search below, where it would match the first untagged channel.
        if (block.id == 0) return lock_out_by_list(engine, block);
        // The count itself serves as "not found". With 5 channels, index 0xFFFF and ID 7, the
        // search starts from 5 and ends at 2 if the third channel is the first one tagged 7; if it
        // is still 5, the lists are tried.
        index = count;
        for (DWORD i = 0; i < count; ++i) {
            if (program_channel(engine, i)->template_record.channel_tag == block.id) {
                index = i;
                break;
            }
        }
        if (index == count) return lock_out_by_list(engine, block);
    }

    scan_channel* channel = program_channel(engine, index);
    switch (channel->chan_type) {
    case CHANNEL_TYPE_RANGE:
    case CHANNEL_TYPE_RANGE_HEARD:
        return lock_out_range(engine, channel, index, block);
    case CHANNEL_TYPE_SINGLE:
        return lock_out_single(engine, channel, block);
    case CHANNEL_TYPE_LIST:
        return lock_out_list(engine, channel, index, block);
    }
    return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
}

// ---- Channel switching (ops 6, 7) and marks (10, 11) ------------------------------------------

// Switches one channel on or off; answers true when it was switched off while current.
bool switch_channel(scan_engine* engine, scan_channel* channel, DWORD index, bool on) {
    // Ranges and singles are switched through their locked byte, where 0 means on; other types use
    // active, where 0 means off.
    if (is_range_or_single(channel->chan_type))
        channel->template_record.lockout_counter = on ? 0 : SCAN_FLAG_ON;
    else
        channel->active = on ? SCAN_FLAG_ON : 0;
    return !on && index == engine->channel_index;
}

// Takes the answer of switch_channel, so a command that switches the current channel off also ends
// the hit there; in other modes only the channel changes.
void end_hit_if_switched_off(scan_engine* engine, bool current_switched_off) {
    if (current_switched_off && in_hit_modes(engine)) end_hit(engine);
}

// Every channel tagged `id` (every channel for -1). A command that names no ID (0) addresses
// no channel: untagged channels are not "the channel with tag 0".
void switch_channels_by_id(scan_engine* engine, int32_t id, bool on) {
    if (id == 0) return;
    const DWORD count = channel_count(engine);
    bool current_switched_off = false;
    for (DWORD i = 0; i < count; ++i) {
        scan_channel* channel = program_channel(engine, i);
        if (id == EVERY_CHANNEL || channel->template_record.channel_tag == id)
            current_switched_off |= switch_channel(engine, channel, i, on);
    }
    end_hit_if_switched_off(engine, current_switched_off);
}

void switch_channels(scan_engine* engine, const engine_command_block& block) {
    const bool on = block.op == ECMD_FLAG_SET;
    // A valid index wins over the ID and touches this engine alone, since the partner's channel at
    // that index may be a different one. Only the way by ID reaches both engines.
    if (block.index < channel_count(engine)) {
        end_hit_if_switched_off(
            engine, switch_channel(engine, program_channel(engine, block.index), block.index, on));
        return;
    }
    switch_channels_by_id(engine, block.id, on);
    if (scan_engine* joined = engine_joined(engine)) switch_channels_by_id(joined, block.id, on);
}

// Asks for re-check passes, which unlock every entry the list yields.
void mark_for_recheck(scan_channel* channel) {
    channel->chan_flags |= CHANNEL_FLAG_RECHECK_ALL | CHANNEL_FLAG_RECHECK_ONE;
    // A list that was switched off is switched on again by this, so that it can be stepped through
    // for the re-check.
    if (channel->chan_type == CHANNEL_TYPE_LIST) channel->active = SCAN_FLAG_ON;
}

void set_id_filter_open(scan_engine* engine, int32_t id, bool open) {
    // As in switch_channels_by_id, 0 addresses no channel, not the untagged ones.
    if (id == 0) return;
    const DWORD count = channel_count(engine);
    for (DWORD i = 0; i < count; ++i) {
        scan_channel* channel = program_channel(engine, i);
        if (id != EVERY_CHANNEL && channel->template_record.channel_tag != id) continue;
        if (open)
            channel->chan_flags |= CHANNEL_FLAG_ID_FILTER_OPEN;
        else
            channel->chan_flags &= ~CHANNEL_FLAG_ID_FILTER_OPEN;
    }
}

// ---- Pause and resume -------------------------------------------------------------------------

void pause(scan_engine* engine) {
    if (engine->kind == ENGINE_KIND_MEAS) {
        // A measurement engine finishes its pass and closes the period instead.
        engine->meas_stop = SCAN_FLAG_ON;
        // hold is not set on this path, so the engine can still run to the end of its pass.
        engine->period_close = SCAN_FLAG_ON;
        return;
    }
    engine->hold = SCAN_FLAG_ON;
    if (scan_engine* joined = engine_joined(engine)) joined->hold = SCAN_FLAG_ON;
}

// Resuming starts a new measurement period and pass, so that the paused time counts in
// neither.
void unpause(scan_engine* engine) {
    // The partner only has its hold released and its timer armed again; its own period and pass
    // values are kept.
    engine->hold = 0;
    engine->step_count = 0;
    engine->step_time_sum = 0;
    engine->period_start_tick = engine_tick_now();
    engine->period_start_time = engine_time_seconds(nullptr);
    // The clock and the tick are each read once and copied, so that period and pass start at
    // exactly the same moment.
    engine->pass_start_time = engine->period_start_time;
    engine->pass_start_tick = engine->period_start_tick;
    engine->pass_first_tick = engine->period_start_tick;
    std::uint64_t precise = 0;
    engine_precise_time(&precise);
    engine->pass_start_precise = precise;
    // The timer is armed last, once the hold is off and the new start values are in place.
    engine_arm_step_timer(engine);
    if (scan_engine* joined = engine_joined(engine)) {
        joined->hold = 0;
        engine_arm_step_timer(joined);
    }
}

WORD hold_id(scan_engine* engine, BYTE arg) {
    // Releasing works in any mode and leaves the ID stored in the channel.
    if (arg == 0) {
        engine->id_hold = 0;
        return SCAN_OK;
    }
    scan_channel* channel = program_channel(engine, engine->channel_index);
    const bool in_call = engine->mode == SCAN_MODE_HIT || engine->mode == SCAN_MODE_VOICE_HIT;
    // Holding needs a call in progress, a channel that filters by ID and an ID already received. A
    // hang or follow does not count as a call here.
    if (!in_call || channel == nullptr || (channel->chan_flags & CHANNEL_FLAG_ID_FILTER) == 0 ||
        engine->current_id.value == 0)
        return ECMD_REFUSED;
    channel->hit_id = engine->current_id;
    engine->id_hold = SCAN_FLAG_ON;
    return SCAN_OK;
}

// A hit held where it is (the window's pause) goes on as the hit the radio is followed in, so
// that it keeps its start and is logged where it was heard. One paused in its hang had its air
// time counted when the signal dropped: it waits for its record there, or, with the signal
// already back, goes on as a held hit whose air time counts from now. Paused anywhere else, no hit
// is carried: a squelch found open starts one.
void carry_hit_into_follow(scan_engine* engine) {
    const device* main = scan_main_device(engine);
    // Cleared first, so that a missing main device or any other mode carries no hit over.
    engine->follow_squelch = 0;
    if (main == nullptr) return;
    if (engine->mode == SCAN_MODE_HIT) {
        engine->follow_squelch = main->squelch_open;
    } else if (engine->mode == SCAN_MODE_HANG) {
        engine->follow_squelch = main->squelch_open;
        engine->last_seen_tick = engine_tick_now();
        // Paused in a hang with the squelch closed, the engine gets follow_squelch 0 and
        // follow_faded set; with it open again, follow_squelch takes the open state and
        // follow_faded is 0.
        engine->follow_faded = main->squelch_open == 0 ? SCAN_FLAG_ON : 0;
    }
}

// Runs the engine's own handling of a command. The block is not read-only: a lock-out overwrites
// its index.
WORD scan_commands_execute(scan_engine* engine, engine_command_block* block) {
    scan_engine* joined = nullptr;
    switch (block->op) {
    case ECMD_LOCKOUT: {
        const WORD status = lock_out(engine, *block);
        // The index fits this engine's program only, so the partner has to find the channel by ID.
        // The partner's answer is dropped; the caller gets this engine's status.
        block->index = INDEX_BY_ID;
        if ((joined = engine_joined(engine)) != nullptr) lock_out(joined, *block);
        return status;
    }
    case ECMD_UNLOCK:
    case ECMD_HEARD_MARK:
    case ECMD_HEARD_CLEAR: {
        const WORD status = lock_out(engine, *block);
        // Heard marks stay with this engine; only an unlock is passed to the partner, in a copy
        // that leaves the caller's index intact.
        if (block->op == ECMD_UNLOCK && (joined = engine_joined(engine)) != nullptr) {
            engine_command_block by_id = *block;
            by_id.index = INDEX_BY_ID;
            lock_out(joined, by_id);
        }
        return status;
    }
    case ECMD_TEMP_LOCKOUT:
        if (block->id == 0) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
        if (engine->kind != ENGINE_KIND_SLAVE) token_mark(engine, DWORD(block->id), TOKEN_TEMP_FIRST);
        if (in_hit_modes(engine) && current_tag(engine) == block->id) {
            end_hit(engine);
            engine->hit_flags |= HIT_FLAG_TEMP_LOCKED_OUT;
            // A slave gets no token mark, so its channel is switched off instead, provided the
            // index in the block is the channel it is on.
            if (engine->kind == ENGINE_KIND_SLAVE && engine->channel_index == block->index)
                if (scan_channel* channel = program_channel(engine, block->index)) channel->active = 0;
        }
        if ((joined = engine_joined(engine)) != nullptr)
            token_mark(joined, DWORD(block->id), TOKEN_TEMP_FIRST);
        return SCAN_OK;
    case ECMD_FLAG_SET:
    case ECMD_FLAG_CLEAR:
        switch_channels(engine, *block);
        return SCAN_OK;
    case ECMD_SET_MODE:
        engine->previous_mode = engine->mode;
        // Setting the mode already in force keeps the carried-hit state, though previous_mode and
        // the notice are still updated.
        if (block->arg != engine->mode) {
            engine->follow_faded = 0;
            // Must run before the mode is overwritten, because it reads the old mode to decide
            // what to carry.
            if (block->arg == SCAN_MODE_FOLLOW) carry_hit_into_follow(engine);
        }
        engine->mode = block->arg;
        engine->next_delay = 0;
        engine->mode_notice = SCAN_FLAG_ON;
        return SCAN_OK;
    case ECMD_RESUME: {
        const int mode = engine->mode;
        const bool in_call = in_hit_modes(engine) || mode == SCAN_MODE_VOICE_HIT;
        // ID 0 ends whatever is current, in any mode. Any other ID must match the call in
        // progress, so a command for ID 7 that arrives when 9 is being heard does nothing.
        if (block->id == 0 || (in_call && current_tag(engine) == block->id)) end_hit(engine);
        return SCAN_OK;
    }
    case ECMD_MARK_ALL: {
        const DWORD count = channel_count(engine);
        for (DWORD i = 0; i < count; ++i)
            mark_for_recheck(program_channel(engine, i));
        return SCAN_OK;
    }
    case ECMD_MARK_CHANNEL: {
        scan_channel* channel = program_channel(engine, block->index);
        if (channel == nullptr) return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
        mark_for_recheck(channel);
        return SCAN_OK;
    }
    case ECMD_SET_KIND:
        engine->kind = block->arg;
        end_hit(engine);
        return SCAN_OK;
    case ECMD_SET_PRIORITY_MODE:
        engine->priority_mode = block->arg;
        if ((joined = engine_joined(engine)) != nullptr) joined->priority_mode = block->arg;
        return SCAN_OK;
    case ECMD_SET_PRIORITY_THRESHOLD:
        engine->priority_threshold = block->arg;
        if ((joined = engine_joined(engine)) != nullptr) joined->priority_threshold = block->arg;
        return SCAN_OK;
    case ECMD_PAUSE:
        pause(engine);
        return SCAN_OK;
    case ECMD_UNPAUSE_MEAS_STOP:
        // The stop is requested together with the resume, so the engine runs on and stops at the
        // end of its next pass.
        engine->meas_stop = SCAN_FLAG_ON;
        unpause(engine);
        return SCAN_OK;
    case ECMD_UNPAUSE:
        // A resume also withdraws a pause asked for and not reached yet: the engine would
        // otherwise stop again at the end of its next pass.
        engine->meas_stop = 0;
        unpause(engine);
        return SCAN_OK;
    case ECMD_CLOSE_PERIOD:
        engine->period_close = SCAN_FLAG_ON;
        if ((joined = engine_joined(engine)) != nullptr) joined->period_close = SCAN_FLAG_ON;
        return SCAN_OK;
    case ECMD_SET_CLIENT_BYTE:
        engine->client_byte = block->arg;
        return SCAN_OK;
    case ECMD_SET_MEAS_PER_SAMPLE:
        engine->meas_per_sample = block->arg;
        // For this command the index field carries a count for the device; 0 leaves the device's
        // setting alone.
        if (block->index != 0)
            if (device* main_device = device_queues_device(engine->main_device))
                main_device->ObsReqd = block->index;
        return SCAN_OK;
    case ECMD_SET_ID_FILTER_OPEN:
        set_id_filter_open(engine, block->id, block->arg != 0);
        return SCAN_OK;
    case ECMD_ID_HOLD:
        return hold_id(engine, block->arg);
    case ECMD_CLEAR_ID:
        engine->current_id = scan_id_record{};
        return SCAN_OK;
    case ECMD_OR_FLAGS:
        // Bits are only added here; the command cannot clear a flag that is already set.
        engine->hit_flags |= DWORD(block->value);
        return SCAN_OK;
    case ECMD_SKIP_HIT:
        // A zero ID or frequency matches anything, and both tests must pass. ID 7 with value 0
        // skips tag 7 on any frequency; with value 1500 it does so only while 1500 is current.
        if ((block->id == 0 || block->id == current_tag(engine)) &&
            (block->value == 0 || DWORD(block->value) == engine->current.frequency)) {
            engine->hit_flags |= HIT_FLAG_SKIPPED;
            end_hit(engine);
        }
        return SCAN_OK;
    }
    return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
}

// The handle 1..10 under which the device's queues are bound, or 0.
DWORD device_handle_of(const device* dev) {
    // Handles start at 1, which leaves 0 free to mean "no device" here and "empty slot" in
    // aux_devices.
    for (DWORD handle = 1; handle <= DWORD(SCAN_MAX_DEVICES); ++handle)
        if (device_queues_device(handle) == dev) return handle;
    return 0;
}

// The device's name may fill its field without a terminator.
void trace_aux(const device* dev, const scan_engine* engine, const char* tag) {
    char name[sizeof dev->radio_name + 1] = {};
    std::memcpy(name, dev->radio_name, sizeof dev->radio_name);
    trace_write(tag, name, int(engine->self));
}

} // namespace

WORD engine_execute_command(scan_engine* engine, engine_command_block* block) {
    if ((engine->engine_flags & ENGINE_FLAG_PASS_THROUGH_BIT) != 0) {
        device* main_device = device_queues_device(engine->main_handle);
        driver_entry_proc entry = main_device != nullptr ? port_driver_entry(main_device) : nullptr;
        if (entry != nullptr) {
            const WORD answer = entry(DRV_ENGINE_COMMAND, main_device, engine, block);
            // Any other answer from the driver is final, and the engine's own handling is then
            // skipped. Without a device or an entry point the command goes straight to the engine.
            if (answer != DRV_NOT_HANDLED) return answer;
        }
    }
    return scan_commands_execute(engine, block);
}

// ---- Deferred commands ------------------------------------------------------------------------

int engine_deferred_push(scan_engine* engine, const engine_command_block* block) {
    // An op of 0 marks a free slot. Pops close the gap at the front, so the first free slot is
    // also the end of the queue and the order of arrival is kept; -1 means it is full.
    for (int i = 0; i < SCAN_DEFERRED_SLOTS; ++i) {
        if (engine->deferred[i].op == 0) {
            std::memmove(&engine->deferred[i], block, sizeof *block);
            return i;
        }
    }
    return -1;
}

void engine_deferred_pop(scan_engine* engine, engine_command_block* out) {
    std::memmove(out, &engine->deferred[0], sizeof *out);
    // The ranges overlap, hence memmove. With A, B and C queued, A goes out and B and C move to
    // slots 0 and 1.
    std::memmove(&engine->deferred[0], &engine->deferred[1],
                 std::size_t(SCAN_DEFERRED_SLOTS - 1) * sizeof(engine_command_block));
    // Without this, a full queue would keep its last command twice after the shift. Popping an
    // empty queue hands out a block whose op is 0.
    engine->deferred[SCAN_DEFERRED_SLOTS - 1] = engine_command_block{};
}

// ---- Joined engines ---------------------------------------------------------------------------

WORD engine_join(scan_engine* slave, scan_engine* search, DWORD slave_handle, DWORD search_handle) {
    if (slave == nullptr || search == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    slave->kind = BYTE(ENGINE_KIND_SLAVE);
    search->kind = BYTE(ENGINE_KIND_SEARCH);
    // Each engine stores the other's handle; engine_joined accepts the link only when both sides
    // agree.
    slave->joined_handle = WORD(search_handle);
    search->joined_handle = WORD(slave_handle);
    end_hit(slave);
    end_hit(search);
    return SCAN_OK;
}

WORD engine_sever(scan_engine* a, scan_engine* b) {
    if (a == nullptr || b == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    // Both sides are reset and their hits ended, because the kind they were started under no
    // longer applies.
    for (scan_engine* engine : {a, b}) {
        engine->kind = BYTE(ENGINE_KIND_NORMAL);
        engine->joined_handle = 0;
        end_hit(engine);
    }
    return SCAN_OK;
}

scan_engine* engine_joined(const scan_engine* engine) {
    if (engine->joined_handle == 0) return nullptr;
    scan_engine* partner = engine_from_handle(engine->joined_handle);
    if (partner == nullptr || partner == engine) return nullptr;
    // The link must be mutual: if engine 1 names 2 but 2 names 3, engine 1 has no partner. Callers
    // therefore never act on an engine that has since been joined elsewhere.
    if (partner->joined_handle != engine->engine_handle) return nullptr;
    return partner;
}

// ---- Auxiliary devices ------------------------------------------------------------------------

WORD engine_attach_aux_device(scan_engine* engine, device* dev) {
    const DWORD handle = device_handle_of(dev);
    if (handle == 0) return SCAN_E_BAD_HANDLE;
    int free_slot = -1;
    // The whole table is searched before a slot is taken. With slots 0 and 4, attaching handle 4
    // must answer SCAN_E_ALREADY, although the first slot is free.
    for (int i = 0; i < SCAN_AUX_DEVICES; ++i) {
        if (engine->aux_devices[i] == handle) return SCAN_E_ALREADY;
        if (engine->aux_devices[i] == 0 && free_slot < 0) free_slot = i;
    }
    if (free_slot < 0) return SCAN_E_FULL;
    engine->aux_devices[free_slot] = handle;
    engine->aux_count = engine->aux_count + 1;
    trace_aux(dev, engine, "AUX device attach");
    return SCAN_OK;
}

WORD engine_detach_aux_device(scan_engine* engine, device* dev) {
    // The device must still be bound to its queues: without a handle the loop is skipped and the
    // answer is SCAN_E_NOT_AVAILABLE.
    const DWORD handle = device_handle_of(dev);
    for (int i = 0; handle != 0 && i < SCAN_AUX_DEVICES; ++i) {
        if (engine->aux_devices[i] != handle) continue;
        // The other entries keep their places; the gap is filled by a later attach.
        engine->aux_devices[i] = 0;
        if (engine->aux_count != 0) engine->aux_count = engine->aux_count - 1;
        trace_aux(dev, engine, "AUX device detach");
        return SCAN_OK;
    }
    return SCAN_E_NOT_AVAILABLE;
}
