// Measurement engines: the sweep over single-frequency channels in passes, the periods that
// close at each change of the local hour, and the occupancy records they report through the
// history queue. Runs on the port thread during steps, under engine_mutex.
#include "core/scan_measure.h"

#include "core/alarm_thread.h"
#include "core/device_queues.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/scan_core.h"
#include "core/scan_history.h"
#include "core/scan_program.h"
#include "core/scan_select.h"
#include "core/trace.h"

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// A full history queue is worth the operator's attention: a measurement run loses data.
constexpr BYTE MEAS_QUEUE_FULL_ALARM_LEVEL = 5;

std::uint64_t precise_now(bool* corrected = nullptr) {
    std::uint64_t now = 0;
    const int gps = engine_precise_time(&now);
    if (corrected != nullptr) *corrected = gps != 0;
    return now;
}

DWORD seconds_now() {
    return engine_time_seconds(nullptr);
}

int local_hour(DWORD seconds) {
    const std::time_t time = std::time_t(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return -1;
    return local.tm_hour;
}

// The sample's average signal. A sample without observations has none (and is never in the
// window), rather than dividing by zero.
DWORD sample_average(const scan_engine* engine) {
    return engine->signal_obs != 0 ? engine->signal_sum / engine->signal_obs : 0;
}

void widen(scan_channel* channel, DWORD average) {
    const BYTE value = average > 255 ? BYTE(255) : BYTE(average);
    if (value < channel->meas_min) channel->meas_min = value;
    if (value > channel->meas_max) channel->meas_max = value;
}

// The fields every measurement record shares.
void begin_record(const scan_engine* engine, const scan_channel* channel, scan_history_record* record) {
    std::memset(record, 0, sizeof *record);
    record->frequency = channel->template_record.frequency;
    record->tag = channel->template_record.channel_tag;
    record->count = engine->period_passes;
    const std::uint32_t last_pass_ms = engine->last_pass_ms;
    std::memcpy(&record->id, &last_pass_ms, sizeof last_pass_ms);
}

void post_record(scan_engine* engine, const scan_history_record* record) {
    if (engine_history_push(engine, record) != 0) alarm_set_level(MEAS_QUEUE_FULL_ALARM_LEVEL);
    engine_notify(engine, WM_SCAN_HISTORY, engine->engine_handle, 0);
}

// The channel's accumulated occupancy (modes: interval record and period report).
void fill_accumulated(const scan_channel* channel, scan_history_record* record) {
    record->start_time = channel->meas_start_time;
    record->obs_count = channel->meas_count;
    record->obs_sum = channel->meas_sum;
    record->start_precise = channel->meas_start_precise;
    record->min = channel->meas_min;
    record->max = channel->meas_max;
}

void post_interval(scan_engine* engine, const scan_channel* channel) {
    scan_history_record record;
    begin_record(engine, channel, &record);
    fill_accumulated(channel, &record);
    record.air_ms = engine->pass_start_tick - channel->meas_start_tick;
    record.flags = engine->hit_flags | HIT_FLAG_MEASUREMENT;
    record.span_ms = engine->pass_start_tick - engine->period_start_tick;
    post_record(engine, &record);
}

void start_pass(scan_engine* engine, DWORD now) {
    engine->step_count = 0;
    engine->step_time_sum = 0;
    engine->pass_start_tick = now;
    engine->pass_start_time = seconds_now();
    engine->pass_start_precise = precise_now();
}

// Whether the pass can still select a channel after `index`; looked at on copies, as the
// look-ahead does, so that nothing changes.
bool later_channel_selectable(scan_engine* engine, device* dev, DWORD index, DWORD count) {
    for (DWORD i = index + 1; i < count; ++i) {
        const scan_channel* channel = program_channel(engine, i);
        if (channel == nullptr || channel->active == 0 || channel->chan_type != CHANNEL_TYPE_SINGLE) continue;
        scan_channel scratch = *channel;
        scan_vfo_record ignored;
        if (single_next(engine, dev, &ignored, &scratch) == 0) return true;
    }
    return false;
}

} // namespace

int scan_meas_select(scan_engine* engine, device* dev, scan_vfo_record* out, BYTE advance, int slot_index) {
    const DWORD now = engine_tick_now();
    if (engine->pass_count == 0 && engine->pass_start_tick == 0) {
        engine->pass_start_tick = engine->period_start_tick;
        engine->pass_first_tick = engine->period_start_tick;
        engine->period_start_tick = now;
        engine->period_start_time = seconds_now();
        engine->pass_start_time = engine->period_start_time;
        engine->pass_start_precise = precise_now();
    }

    const scan_program* program = engine_program(engine);
    if (program == nullptr || program->channel_count == 0) return 0;
    const DWORD count = program->channel_count;

    // Past the last channel (just loaded) the walk starts at channel 0 without a pass behind it.
    DWORD index = engine->channel_index;
    bool found = false;
    scan_channel scratch;
    for (DWORD looked = 0; looked < count && !found; ++looked) {
        if (index + 1 < count) {
            ++index;
        } else {
            if (index < count && advance) scan_meas_pass_end(engine, slot_index);
            index = 0;
        }
        scan_channel* channel = program_channel(engine, index);
        if (channel == nullptr || channel->active == 0 || channel->chan_type != CHANNEL_TYPE_SINGLE) continue;
        // A look-ahead leaves the program as it is.
        if (!advance) {
            scratch = *channel;
            channel = &scratch;
        }
        found = single_next(engine, dev, out, channel) == 0;
        if (found) {
            channel->last_freq = out->frequency;
            channel->last_mod = out->modulation;
        }
    }

    if (!found) {
        if (advance) {
            engine->channel_index = WORD(index);
            if (scan_channel* channel = program_channel(engine, index)) channel->last_freq = 0;
        }
        return 0;
    }

    if (dev != nullptr) {
        if (out->lockup < dev->MinLockup) out->lockup = dev->MinLockup;
        if (out->dwell < dev->MinDwell) out->dwell = dev->MinDwell;
    }
    if (advance) {
        engine->hit_flags = 0;
        engine->channel_index = WORD(index);
        // The pass's last channel is the last one it can select: with the program's last
        // channel locked out or switched off a pause asked for would never come.
        if (engine->meas_stop != 0 && !later_channel_selectable(engine, dev, index, count)) {
            engine->hold = SCAN_FLAG_ON;
            engine->meas_stop = 0;
        }
    }
    return 1;
}

void scan_meas_pass_end(scan_engine* engine, int slot_index) {
    const DWORD now = engine_tick_now();
    engine->mode_notice = SCAN_FLAG_ON;
    ++engine->pass_count;
    ++engine->period_passes;

    engine->last_pass_ms = now - engine->pass_start_tick;
    engine->avg_pass_ms = engine->avg_pass_ms == 0
                              ? engine->last_pass_ms
                              : DWORD((9ull * engine->avg_pass_ms + engine->last_pass_ms) / 10);

    if (local_hour(engine->period_start_time) != local_hour(seconds_now()))
        engine->period_close = SCAN_FLAG_ON;

    if (engine->period_close != 0) {
        trace_write("PERIOD", "APERTURE", int(now - engine->period_start_tick));
        const scan_program* program = engine_program(engine);
        const DWORD count = program != nullptr ? program->channel_count : 0;
        for (DWORD i = 0; i < count; ++i) {
            scan_channel* channel = program_channel(engine, i);
            if (channel != nullptr && channel->active != 0)
                scan_meas_channel_report(engine, channel, now, slot_index);
        }
        engine->period_close = 0;
        engine->period_passes = 0;
        engine->pass_count = 0;
        engine->period_start_tick = now;
        engine->period_start_time = seconds_now();
    }

    start_pass(engine, now);
}

void scan_meas_accumulate(scan_engine* engine, scan_channel* channel, device* dev, int slot_index) {
    (void)slot_index;
    const DWORD average = sample_average(engine);
    const bool in_window = engine->signal_obs != 0 && dev != nullptr && dev->squelch_open != 0 &&
                           average >= channel->template_record.signal_window_low &&
                           average <= channel->template_record.signal_window_high;

    if (in_window) {
        if (channel->meas_start_tick == 0) {
            channel->meas_sum = 0;
            channel->meas_count = 0;
            channel->meas_min = 255;
            channel->meas_max = 0;
            channel->meas_start_tick = engine->pass_start_tick;
            channel->meas_start_time = engine->pass_start_time;
            channel->meas_start_precise = engine->pass_start_precise;
        }
        channel->meas_sum += engine->signal_sum;
        channel->meas_count += engine->signal_obs;
        widen(channel, average);
        return;
    }

    if (channel->meas_count != 0) post_interval(engine, channel);
    channel->meas_start_precise = 0;
    channel->meas_start_time = 0;
    channel->meas_start_tick = 0;
    channel->meas_count = 0;
}

void scan_meas_record_sample(scan_engine* engine, scan_channel* channel, device* dev, int slot_index) {
    (void)slot_index;
    if (engine->signal_obs == 0 || engine->last_pass_ms == 0) return;
    const DWORD now = engine_tick_now();
    const bool open = dev != nullptr && dev->squelch_open != 0;

    scan_history_record record;
    begin_record(engine, channel, &record);
    bool corrected = false;
    record.start_precise = precise_now(&corrected);
    record.start_time = seconds_now();
    record.air_ms = open ? engine->last_pass_ms : 0;
    record.obs_count = engine->signal_obs;
    record.obs_sum = open ? engine->signal_sum : 0;
    record.flags = engine->hit_flags | HIT_FLAG_MEASUREMENT | (corrected ? HIT_FLAG_GPS_CORRECTED : 0);
    record.span_ms = now - engine->period_start_tick;
    record.min = open ? engine->signal_min : 0;
    record.max = open ? engine->signal_max : 0;

    if (open) {
        channel->meas_sum += engine->signal_sum;
        channel->meas_count += engine->signal_obs;
        widen(channel, sample_average(engine));
        // In this style the start tick totals the occupied time.
        channel->meas_start_tick += engine->last_pass_ms;
    }
    post_record(engine, &record);
}

void scan_meas_channel_report(scan_engine* engine, scan_channel* channel, DWORD now_tick, int slot_index) {
    (void)slot_index;
    if (engine->meas_per_sample != 0) return;
    const bool open = channel->meas_start_tick != 0;
    if (!open) {
        channel->meas_sum = 0;
        channel->meas_count = 0;
        channel->meas_min = 255;
        channel->meas_max = 0;
    }

    scan_history_record record;
    begin_record(engine, channel, &record);
    fill_accumulated(channel, &record);
    record.air_ms = open ? now_tick - channel->meas_start_tick : 0;
    record.flags = engine->hit_flags | HIT_FLAG_PERIOD_REPORT;
    record.span_ms = now_tick - engine->period_start_tick;
    post_record(engine, &record);

    // An interval still open goes on in the new period from its boundary, its lowest and
    // highest averages with its sums: levels from before the boundary would bracket a mean
    // they are no part of.
    if (open) {
        channel->meas_start_tick = now_tick;
        channel->meas_sum = 0;
        channel->meas_count = 0;
        channel->meas_min = 255;
        channel->meas_max = 0;
        channel->meas_start_precise = precise_now();
        channel->meas_start_time = seconds_now();
    }
}
