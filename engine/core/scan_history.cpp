// History records of finished hits, the hit time limit, DTMF records, the SEARCH-to-SLAVE hit
// list and the order of ID records. Runs on the port thread during steps, under engine_mutex.
#include "core/scan_history.h"

#include "core/device_queues.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/scan_commands.h"
#include "core/scan_core.h"
#include "core/scan_program.h"
#include "core/scan_select.h"
#include "core/trace.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// Turns hits into client-visible output and passes them from a SEARCH engine to its joined SLAVE.
// When scan_hit_check_limit finds a hit past its limit, it moves the engine on and has
// scan_history_post filter the hit, build a record, queue it and notify. On the SEARCH side,
// hit_list_offer writes straight into the SLAVE's hit_list, and scan_slave_take_hit later loads
// the head of that list into the SLAVE's channel and current record. The two sides share
// hit_flags, current and hit_list, so flags must be set before a record is built.
bool has_flags(DWORD word, DWORD bits) {
    return (word & bits) == bits;
}

// The record a finished hit leaves, as the client reads it.
void build_hit_record(const scan_engine* engine, scan_history_record* record) {
    std::memset(record, 0, sizeof *record);
    const DWORD now = engine_tick_now();
    record->frequency = engine->current.frequency;
    record->tag = engine->current.channel_tag;
    // acquire_time wins when it is set; zero means it was never noted, and start_time_alt stands
    // in.
    record->start_time = engine->acquire_time != 0 ? engine->acquire_time : engine->start_time_alt;
    record->air_ms = engine->air_time;
    record->obs_count = engine->signal_obs;
    record->obs_sum = engine->signal_sum;
    // The second-device bit goes into the record only; the engine's own hit_flags stay as they
    // were.
    record->flags = engine->hit_flags | (engine->second_device != 0 ? HIT_FLAG_SECOND_DEVICE : 0);
    // A hit restarted ahead of now (clock guard) has no span yet: its air time stands in.
    record->span_ms =
        TickBefore(now, engine->hit_start_tick) ? engine->air_time : now - engine->hit_start_tick;
    record->count = 1;
    record->start_precise = engine->hit_start_precise;
    record->id = engine->current_id;
    record->min = engine->signal_min;
    record->max = engine->signal_max;
    std::memcpy(record->info_text, engine->info_text, sizeof record->info_text);
    std::memcpy(record->text_1, engine->extra_text_1, sizeof record->text_1);
    std::memcpy(record->text_2, engine->extra_text_2, sizeof record->text_2);
}

// Not a pure test: the un-suppress bit clears SUPPRESS and CLIENT_28 in the engine's hit_flags,
// and it does so before SUPPRESS is looked at. On system 6 a hit with 200 ms of air time and flags
// 0x1 is refused, being under 250 ms with nothing but its time limit; with flags 0x10001 it
// passes.
bool hit_qualifies(scan_engine* engine) {
    const BYTE system = engine->current.id.system;
    const DWORD shortest = (system == 6 || system == 8) ? HISTORY_EDACS_MIN_HIT_MS : engine->min_hit_ms;
    if (engine->hit_flags & HIT_FLAG_UNSUPPRESS)
        engine->hit_flags &= ~(HIT_FLAG_SUPPRESS | HIT_FLAG_CLIENT_28);
    const DWORD flags = engine->hit_flags;
    if (flags & HIT_FLAG_SUPPRESS) return false;
    // A short hit is worth a record only when something happened to it besides its time limit.
    if (!(engine->engine_flags & ENGINE_FLAG_SHORT_HITS_BIT) && engine->air_time < shortest &&
        (flags & ~HIT_FLAG_TIME_LIMIT) == 0)
        return false;
    // A hit without air time is still logged if it carries a tag.
    return engine->air_time != 0 || engine->current.channel_tag != 0;
}

// A range frequency that ran past its limit is locked out as the client's ECMD_LOCKOUT would
// (the joined engine hears of it too).
void lock_out_range_frequency(scan_engine* engine) {
    engine_command_block block{};
    block.op = BYTE(ECMD_LOCKOUT);
    block.id = engine->current.channel_tag;
    block.value = std::int32_t(engine->current.frequency);
    block.index = engine->channel_index;
    engine_execute_command(engine, &block);
}

void enter_next_mode(scan_engine* engine, scan_channel* channel) {
    engine->mode_notice = SCAN_FLAG_ON;
    scan_step_complete(engine, channel, SCAN_MODE_NEXT);
}

// Does nothing on other engine kinds or without a channel, so callers need no test of their own.
void switch_off_slave_channel(scan_engine* engine, scan_channel* channel) {
    if (engine->kind == ENGINE_KIND_SLAVE && channel != nullptr) channel->active = 0;
}

bool hit_list_entry_empty(const scan_vfo_record& entry) {
    return entry.frequency == 0;
}

} // namespace

void scan_history_post(scan_engine* engine, scan_channel* channel, int slot_index) {
    (void)slot_index;
    if (!hit_qualifies(engine)) return;
    // Must come before build_hit_record, which copies hit_flags into the record.
    if (engine->hit_flags & (HIT_FLAG_KEEP_ENDED_1 | HIT_FLAG_KEEP_ENDED_2))
        engine->hit_flags &= ~HIT_FLAG_ENDED_ON_REQUEST;

    scan_history_record record;
    build_hit_record(engine, &record);
    // A failed push is only traced; the client is notified either way.
    if (engine_history_push(engine, &record) != 0)
        trace_write("History queue failed", "", int(engine->current.frequency));
    engine_notify(engine, WM_SCAN_HISTORY, engine->engine_handle, 0);

    // The search does not stop on this frequency of a heard-map range again.
    if (channel != nullptr && channel->chan_type == CHANNEL_TYPE_RANGE_HEARD)
        map_set(engine, channel, channel->template_record.frequency, channel->heard_map);
}

int scan_hit_check_limit(scan_engine* engine, scan_channel* channel, int slot_index) {
    const DWORD now = engine_tick_now();
    // Ticks from ahead of now (a step racing a driver's update) would make the spans huge.
    if (TickBefore(now, engine->last_seen_tick)) engine->last_seen_tick = now;
    // Tick, precise time and seconds are restarted together so that the record's start fields
    // describe the same moment.
    if (TickBefore(now, engine->hit_start_tick)) {
        std::uint64_t precise = 0;
        engine->hit_start_tick = now;
        if (engine_precise_time(&precise)) engine->hit_flags |= HIT_FLAG_GPS_CORRECTED;
        engine->hit_start_precise = precise;
        engine->acquire_time = engine_time_seconds(nullptr);
    }

    // The limit is held in seconds and compared in milliseconds: a hit_limit of 10 gives 10000.
    // Either span can reach it, so a hit that started 9000 ms ago with 10200 ms on air is over.
    const DWORD limit = DWORD(engine->current.hit_limit) * 1000;
    const DWORD since_start = now - engine->hit_start_tick;
    const DWORD on_air = engine->air_time + (now - engine->last_seen_tick);

    // The short-hits bit changes what the limit means. With it clear, a zero limit lets the hit
    // run on, and a non-zero one is the longest it may last.
    if (!(engine->engine_flags & ENGINE_FLAG_SHORT_HITS_BIT)) {
        if (limit == 0) return 0;
        if (since_start < limit && on_air < limit) return 0;
        if (channel != nullptr &&
            has_flags(channel->chan_flags, CHANNEL_FLAG_KEEP_ID | CHANNEL_FLAG_ID_TEMP_LOCKOUT)) {
            // The hit is ended here only if the mark succeeded and the engine is in one of the two
            // hit modes; otherwise it carries on.
            const WORD marked = token_mark(engine, DWORD(engine->current.channel_tag), TOKEN_TEMP_FIRST);
            if (marked == SCAN_OK && (engine->mode == SCAN_MODE_HIT || engine->mode == SCAN_MODE_VOICE_HIT)) {
                // The value 0x85 contains the time-limit bit 0x1 and the temporary lock-out bit
                // 0x4. Since more than 0x1 is set, hit_qualifies does not drop the hit for being
                // short.
                engine->hit_flags |= HIT_FLAG_LIMIT_TEMP_LOCKOUT;
                enter_next_mode(engine, channel);
                scan_history_post(engine, channel, slot_index);
                switch_off_slave_channel(engine, channel);
            }
            return 0;
        }
        if (channel != nullptr &&
            (channel->chan_type == CHANNEL_TYPE_RANGE || channel->chan_type == CHANNEL_TYPE_RANGE_HEARD) &&
            (engine->current.flags & 0x4)) {
            // Stays set through the clean-up below, so the record reports a skipped range
            // frequency, not a lock-out.
            engine->hit_flags |= HIT_FLAG_RANGE_SKIPPED;
            lock_out_range_frequency(engine);
            // The lock-out ends the hit its own way; the limit ends it here instead.
            engine->end_hit = 0;
            engine->hit_flags &= ~HIT_FLAG_LOCKED_OUT;
        }
    } else {
        // Here a non-zero limit is the shortest stay: at 2 s, a hit 1500 ms old is kept. After
        // that, or at once with no limit, two signal observations are enough to end it.
        if (limit != 0 && since_start < limit) return 0;
        if (engine->signal_obs < 2) return 0;
    }

    // Read before enter_next_mode, which completes the step towards SCAN_MODE_NEXT; the test below
    // needs the mode the hit was in.
    const BYTE noted_mode = engine->mode;
    enter_next_mode(engine, channel);
    if (noted_mode == SCAN_MODE_HIT || noted_mode == SCAN_MODE_HANG) {
        engine->hit_flags |= HIT_FLAG_TIME_LIMIT;
        scan_history_post(engine, channel, slot_index);
    }
    switch_off_slave_channel(engine, channel);
    return 1;
}

void scan_dtmf_post(scan_engine* engine, scan_channel* channel, int slot_index) {
    (void)channel;
    (void)slot_index;
    scan_dtmf_record record{};
    std::uint64_t now_precise = 0;
    engine_precise_time(&now_precise);
    record.frequency = engine->current.frequency;
    record.channel_tag = std::uint32_t(engine->current.channel_tag);
    record.time_stamp = now_precise;
    std::memcpy(record.digits, engine->dtmf_digits, sizeof record.digits);

    // The digits are cleared once copied, along with their tick and the second device's DTMF
    // status bit, so the same digits are not posted twice.
    std::memset(engine->dtmf_digits, 0, sizeof engine->dtmf_digits);
    engine->dtmf_tick = 0;
    if (device* second = device_queues_device(engine->second_device))
        second->status_word &= WORD(~DEVICE_STATUS_DTMF);
    engine_dtmf_push(engine, &record); // a full queue loses the digits; nothing else to do
    engine_notify(engine, WM_SCAN_DTMF, engine->engine_handle, 0);
}

// Closing the gap matters because scan_slave_take_hit looks only at entry 0. With 100 places,
// removing index 97 moves two entries up; removing index 99 moves none and just clears it.
void hit_list_remove(scan_engine* engine, int index) {
    if (index < 0 || index >= SCAN_HIT_LIST_SIZE) return;
    std::memmove(&engine->hit_list[index], &engine->hit_list[index + 1],
                 std::size_t(SCAN_HIT_LIST_SIZE - 1 - index) * sizeof(scan_vfo_record));
    std::memset(&engine->hit_list[SCAN_HIT_LIST_SIZE - 1], 0, sizeof(scan_vfo_record));
}

int hit_list_remove_tag(scan_engine* engine, int tag) {
    if (tag == 0) return 0;
    int removed = 0;
    // The index stays put after a removal because the next entry has moved into that place. With
    // tags 5, 5, 7, removing 5 clears index 0 twice and answers 2.
    for (int i = 0; i < SCAN_HIT_LIST_SIZE;) {
        const scan_vfo_record& entry = engine->hit_list[i];
        if (!hit_list_entry_empty(entry) && entry.channel_tag == tag) {
            hit_list_remove(engine, i);
            engine_notify(engine, WM_SCAN_HIT_LIST, 0, 0);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void hit_list_offer(scan_engine* search_engine) {
    // Through the join, never the bare handle: a freed slave's handle may name another engine.
    scan_engine* slave = engine_joined(search_engine);
    if (slave == nullptr) return;

    scan_vfo_record entry = search_engine->current;
    entry.source_tick = search_engine->last_seen_tick;
    // low_limit carries the SEARCH engine's channel index; scan_slave_take_hit uses it to pick the
    // SLAVE channel of the same index.
    entry.low_limit = search_engine->channel_index;

    // Empty entries are not hits, whatever their tag reads.
    int found = -1;
    for (int i = 0; i < SCAN_HIT_LIST_SIZE && found < 0; ++i) {
        const scan_vfo_record& listed = slave->hit_list[i];
        if (!hit_list_entry_empty(listed) && listed.channel_tag == entry.channel_tag) found = i;
    }

    // A closed hit leaves the list, and the SLAVE is notified even if it was not listed.
    if (search_engine->hit_flags & HIT_FLAG_SEARCH_CLOSED) {
        if (found >= 0) hit_list_remove(slave, found);
        engine_notify(slave, WM_SCAN_HIT_LIST, 0, 0);
        return;
    }
    // A hit already listed keeps its place and its old tick, and nothing is posted.
    if (found >= 0) return;

    // Insertion by carrying: the new entry takes the first place it beats and carries the
    // entry it displaced on down the list; whatever is carried past the end is dropped.
    scan_vfo_record carried = entry;
    // With priority_mode 0 and listed ticks 300 and 200, an offer of 250 passes the first, takes
    // the second place and carries 200 into the next empty one. What it displaces there is empty,
    // which ends the loop.
    for (int i = 0; i < SCAN_HIT_LIST_SIZE && !hit_list_entry_empty(carried); ++i) {
        scan_vfo_record& listed = slave->hit_list[i];
        const bool take = hit_list_entry_empty(listed) ||
                          (slave->priority_mode != 0 && carried.priority > listed.priority) ||
                          TickBefore(listed.source_tick, carried.source_tick);
        if (!take) continue;
        const scan_vfo_record displaced = listed;
        listed = carried;
        carried = displaced;
    }

    const int head_priority = slave->hit_list[0].priority;
    // The head must beat both the threshold and the current hit. With a threshold of 5 and a
    // current priority of 6, a head of 8 cuts the hit short without delay, while a head of 6 does
    // not.
    if (slave->priority_mode >= 2 && head_priority > int(slave->priority_threshold) &&
        head_priority > int(slave->current.priority)) {
        slave->end_hit = SCAN_FLAG_ON;
        slave->next_delay = 0;
    }
    if (slave->mode == SCAN_MODE_NEXT || slave->end_hit != 0) engine_arm_step_timer(slave);
    engine_notify(slave, WM_SCAN_HIT_LIST, 0, 0);
}

// Copies the head without removing it; the entry stays listed until the SEARCH hit closes or its
// tag is removed. The checks come first, so an answer of 0 leaves the engine unchanged.
int scan_slave_take_hit(scan_engine* engine, device* dev, scan_vfo_record* out) {
    const scan_vfo_record head = engine->hit_list[0];
    if (hit_list_entry_empty(head)) return 0;
    const scan_program* program = engine_program(engine);
    if (program == nullptr || head.low_limit >= program->channel_count) return 0;
    scan_channel* channel = program_channel(engine, head.low_limit);
    if (channel == nullptr) return 0;

    engine->channel_index = WORD(head.low_limit);
    channel->cursor = 0;
    channel->last_emit = 0;
    channel->template_record = head;
    engine->current = head;
    scan_refresh_info_text(engine);

    if (dev != nullptr) {
        // Raised only in current, after the template was stored, so the template keeps the values
        // the SEARCH engine sent. A dwell of 50 with a MinDwell of 80 becomes 80.
        if (engine->current.lockup < dev->MinLockup) engine->current.lockup = dev->MinLockup;
        if (engine->current.dwell < dev->MinDwell) engine->current.dwell = dev->MinDwell;
    }
    if (channel->chan_flags & CHANNEL_FLAG_ID_FILTER) {
        engine->current.hang = channel->tone_hang_ms;
        engine->id_hold_ms = channel->id_hold_ms;
    }
    channel->last_freq = engine->current.frequency;
    channel->last_mod = engine->current.modulation;
    engine->hit_flags = 0;
    // Copied last, so the caller gets the raised times and the channel's hang.
    if (out != nullptr) *out = engine->current;
    return 1;
}

int scan_record_compare(const scan_id_record* a, const scan_id_record* b) {
    // Compares instead of subtracting, since an unsigned difference such as 2 - 3 would wrap to a
    // large positive number.
    const auto order = [](unsigned x, unsigned y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = order(a->system, b->system)) return c;
    if (int c = order(a->id_flags & 1u, b->id_flags & 1u)) return c;
    // The parts decide only when both records are system 1 with valid parts, and value is then
    // ignored, even if all three parts are equal. If either side lacks parts, value decides.
    if (a->system == 1 && b->system == 1 && a->parts_valid != 0 && b->parts_valid != 0) {
        if (int c = order(a->part1, b->part1)) return c;
        if (int c = order(a->part2, b->part2)) return c;
        return order(a->part3, b->part3);
    }
    return order(a->value, b->value);
}
