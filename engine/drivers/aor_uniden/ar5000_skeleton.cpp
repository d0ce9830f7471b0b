// The skeleton the AR5000 and AR5001D/AR2300 families share: the scan hooks, the states both
// run alike (round trip, memory write, VFO read and write, sweep, monitor, release, raw
// command) and the ops both entries answer the same way.
#include "drivers/aor_uniden/ar5000.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/common/scan_hooks.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// These go through driver_fill_defaults when a device opens, so a setting the user already made
// non-zero is kept.
constexpr driver_model_defaults defaults = {9600, 3, 1, 5, 5, 0, 5, 100, 5, 1, 10000000};

// Starting squelch of a freshly opened device. A setter call that asks for the default gets
// default_squelch instead, so the two values are used in different places.
constexpr BYTE open_squelch = 142;
// Serves both as the starting volume and as the value a volume setter call with bit 15 set falls
// back to.
constexpr BYTE open_volume = 64;
constexpr BYTE default_squelch = 114; // a setter's "default" value
constexpr DWORD reprompt_wait = 250;  // a hook's wait for a level reply before asking again
// Floor in milliseconds for the record's hang value, which the sweep uses as the delay between two
// level queries.
constexpr DWORD ar5000_skeleton_sweep_min_sample_delay = 40;
constexpr DWORD round_trip_timeout = 5000;
constexpr BYTE round_trip_queries = 10;

// Works on a local copy and writes it back to the counter the flag picks: true for
// squelch_sample_counter, false for sample_counter.
void count_up(device* dev, bool squelch_counter) {
    WORD value = squelch_counter ? dev->squelch_sample_counter : dev->sample_counter;
    aor_count_up(&value);
    if (squelch_counter)
        dev->squelch_sample_counter = value;
    else
        dev->sample_counter = value;
}

// Reads and drops whatever has been received, so that old bytes cannot be taken for the answer to
// the next command. Does nothing when the device has no port slot.
void drain_receive(device* dev) {
    if (port_slot* slot = device_port_slot(dev))
        while (port_rx_get(&slot->snapshot) != PORT_RX_EMPTY) {
        }
}

} // namespace

// The -1 tells ar5000_run_step not to arm the step again; the state machine then rests until a new
// command starts it.
void ar5000_done(device* dev, long* delay) {
    device_command_done(dev);
    *delay = -1;
}

// Only records the next state and delay. The step is armed by ar5000_run_step after the state
// function has returned.
void ar5000_go(device* dev, BYTE state, DWORD ms, long* delay) {
    dev->driver_state = state;
    *delay = long(ms);
}

// Defaults and working fields both families start from.
void ar5000_fill_defaults(device* dev) {
    driver_fill_defaults(dev, defaults);
    dev->driver_bytes[0] = 10;
    dev->driver_bytes[1] = 13;
    // The area has to be cleared before the three settings below are stored in it. Clearing also
    // leaves their pending flags at 0, so these starting values are not sent until a setter marks
    // one as pending.
    std::memset(dev->driver_area, 0, sizeof dev->driver_area);
    ar5000_private& st = ar5000_state(dev);
    st.volume_setting = open_volume;
    st.da_setting = 0;
    st.squelch_setting = open_squelch;
}

// ---- Scan hooks ----------------------------------------------------------------------------

namespace {

// The comparison is strict: with an interval of 250 and a start at tick 1000, tick 1250 is not yet
// due and tick 1251 is.
bool is_due(DWORD now, DWORD since, DWORD interval) {
    return TickDifference(now, since) > std::int32_t(interval);
}

} // namespace

// Answers 0xFFFF for as long as the radio is not yet on the wanted record, and 0 once it is.
// Because apply_vfo sends only one difference per call, the caller has to repeat the call: with
// two differing fields, two calls send a command and a later one finds nothing left and answers 0.
WORD ar5000_scan_tune(device* dev, const ar5000_family& family, scan_engine* engine, scan_vfo_record* block) {
    if (dev->driver_state != AR5000_STATE_IDLE || block == nullptr) return 0xFFFF;
    ar5000_private& st = ar5000_state(dev);
    const DWORD now = engine_tick_now();
    if (st.awaiting_reply != 0) {
        // A reply that never came: a lone carriage return asks the radio for a prompt.
        if (is_due(now, st.command_tick, dev->round_trip + 500)) ar5000_send_prompt(dev);
        return 0xFFFF;
    }
    // Reached only when no reply is awaited, so each difference goes out after the previous
    // command was answered.
    if (family.apply_vfo(dev, engine, block) != 0) return 0xFFFF;
    dev->squelch_open = 0;
    dev->signal = 0;
    // Drops a level reply that belongs to the previous frequency; otherwise the measure hook would
    // count it as the first reading of the new one.
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    const DWORD first_sample = now + family.tune_sample_delay(dev);
    if (engine != nullptr) engine->next_sample_tick = first_sample;
    // The poll pace starts at the first sample time, which may still lie ahead of the current
    // tick. The measure hook allows for that.
    st.last_poll_tick = first_sample;
    st.last_signal = 0;
    return 0;
}

// Works in two halves: first it takes in a level reply that has arrived, then it sends at most one
// new request if the line is free. It answers the last known signal either way, so a call without
// a new reply repeats the previous value.
BYTE ar5000_measure_hook(device* dev, const ar5000_family& family, scan_engine* engine) {
    ar5000_private& st = ar5000_state(dev);
    if (dev->link_control_1 & AR5000_REPLY_LEVEL) {
        // Clearing the bit makes each reply count once, however often the hook is called before
        // the next one arrives.
        dev->link_control_1 &= ~DWORD(AR5000_REPLY_LEVEL);
        count_up(dev, false);
        // A reply with the squelch closed still counts as a sample, but it adds no reading and
        // shows as signal 0.
        if (dev->squelch_open != 0) {
            st.last_signal = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
            count_up(dev, true);
        } else {
            st.last_signal = 0;
        }
    }
    // A command's state machine is using the line; a query sent here would mix its reply with the
    // ones that machine waits for.
    if (dev->driver_state != AR5000_STATE_IDLE) return st.last_signal;
    const DWORD now = engine_tick_now();
    // After a tune this tick can lie in the future. Pulling it back to now lets the interval
    // checks below measure from the present.
    if (TickBefore(now, st.last_poll_tick)) st.last_poll_tick = now;
    if (family.band_scope_poll != nullptr && family.band_scope_poll(dev, engine)) return st.last_signal;
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    if (st.awaiting_reply == 0) {
        // The short circuit sends one setting per call, squelch before DA. The other stays pending
        // for a later call, after this one's reply.
        bool sent = family.send_pending(dev, AR5000_PENDING_SQUELCH, AR5000_FROM_HOOK) ||
                    family.send_pending(dev, AR5000_PENDING_DA, AR5000_FROM_HOOK);
        if (!sent) {
            // In these modes the line is kept for level queries, up to ObsReqd samples. In the
            // remaining modes a pending volume goes first, and otherwise the slower status poll
            // runs at the family's interval.
            if (mode < SCAN_MODE_HIT || mode == SCAN_MODE_LEVEL_WINDOW) {
                if (dev->sample_counter < dev->ObsReqd) sent = ar5000_send_level_query(dev) == 0;
            } else if (family.send_pending(dev, AR5000_PENDING_VOLUME, AR5000_FROM_HOOK)) {
                sent = true;
            } else if (is_due(now, st.last_poll_tick, family.poll_interval_ms)) {
                // The wrap result is not needed here; the cycle simply starts over. Only the open
                // and the memory read wait for it.
                family.poll_next(dev);
                sent = true;
            }
        }
        if (sent) st.last_poll_tick = now;
    } else if (is_due(now, st.last_poll_tick, reprompt_wait)) {
        // No reply came for more than 250 ms, so the level query is repeated although the earlier
        // one still counts as unanswered.
        ar5000_send_level_query(dev);
        st.last_poll_tick = now;
    }
    return st.last_signal;
}

// The variant for measurements: it collects ObsReqd readings into the engine's signal fields, and
// a single reply with a closed squelch ends the measurement with zeros.
BYTE ar5000_average_hook(device* dev, scan_engine* engine) {
    ar5000_private& st = ar5000_state(dev);
    const WORD wanted = dev->ObsReqd;
    if (dev->link_control_1 & AR5000_REPLY_LEVEL) {
        dev->link_control_1 &= ~DWORD(AR5000_REPLY_LEVEL);
        st.last_signal = dev->signal;
        count_up(dev, false);
        if (dev->squelch_open == 0) {
            st.last_signal = 0;
            if (engine != nullptr) {
                engine->avg_signal = 0;
                engine->signal_sum = 0;
                engine->signal_min = 0;
                engine->signal_max = 0;
                // Setting the count to the wanted number marks the measurement as complete, so no
                // further readings are expected for a channel with a closed squelch.
                engine->signal_obs = wanted;
            }
            return 0;
        }
        count_up(dev, true);
        // Keeps 0 reserved for a closed squelch: an open squelch with a level of 0 is reported as
        // 1.
        if (st.last_signal == 0) st.last_signal = 1;
        if (engine != nullptr) {
            aor_measure_reading(engine, st.last_signal);
            // Enough readings are in, so the hook returns before it would send another query.
            if (engine->signal_obs >= wanted) return st.last_signal;
        }
    }
    if (dev->driver_state == AR5000_STATE_IDLE) {
        const DWORD now = engine_tick_now();
        if (st.awaiting_reply == 0) {
            // Asks only while samples are missing; once the counter reaches the wanted number the
            // line stays quiet.
            if (dev->sample_counter < wanted) {
                ar5000_send_level_query(dev);
                st.last_poll_tick = now;
            }
        } else if (is_due(now, st.last_poll_tick, reprompt_wait)) {
            ar5000_send_level_query(dev);
            st.last_poll_tick = now;
        }
    }
    return st.last_signal;
}

WORD ar5000_scan_hook(device* dev, const ar5000_family& family, int op, scan_engine* engine, void* pointer) {
    switch (scan_hook_of(op)) {
    case scan_hook::tune:
        return ar5000_scan_tune(dev, family, engine, static_cast<scan_vfo_record*>(pointer));
    case scan_hook::dwell:
        ar5000_measure_hook(dev, family, engine);
        // Answers 1 while samples are still missing and 0 once ObsReqd replies were counted,
        // whether or not the squelch was open.
        return dev->sample_counter < dev->ObsReqd ? 1 : 0;
    case scan_hook::sample:
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) return ar5000_average_hook(dev, engine);
        return ar5000_measure_hook(dev, family, engine);
    case scan_hook::none:
        break;
    }
    return 0;
}

// ---- Shared states -------------------------------------------------------------------------

namespace {

void send_memory_recall(device* dev, const ar5000_family& family) {
    ar5000_printf(dev, family.memory_recall_format, unsigned(dev->requested_vfo.channel_number));
}

// The round-trip measurement: ten level queries, each after the previous reply.
void round_trip_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const DWORD now = engine_tick_now();
    // The first entry has not sent a query yet, so nothing is counted then. Later entries count
    // only when a reply has arrived; without one the same query is sent again and the count stays
    // as it was.
    if (st.round_trip_started != 0 && dev->reply_flag != 0) {
        ++st.round_trip_replies;
        // The first reply may still carry the wait of the open sequence.
        if (st.round_trip_replies >= 2) st.round_trip_sum = st.round_trip_sum + (now - st.lm_send_tick);
        if (st.round_trip_replies >= round_trip_queries) {
            dev->round_trip = st.round_trip_sum / round_trip_queries;
            ar5000_go(dev, AR5000_STATE_OPEN_DONE, 10, delay);
            return;
        }
    }
    st.round_trip_started = 255;
    ar5000_send_level_query(dev);
    // The long delay set next is a timeout, not a pace: a parsed reply re-arms the step, so the
    // state normally runs again well before the 5 seconds are over.
    st.lm_send_tick = now;
    *delay = long(round_trip_timeout);
}

// Runs between two frequencies, and is the one place where a sweep takes notice of a stop request.
// A frequency already being measured is therefore finished first.
void sweep_next_state(device* dev, const ar5000_family& family, long* delay) {
    scan_vfo_record& vfo = dev->current_vfo;
    if (dev->stop_request != 0) {
        dev->stop_request = 0;
        ar5000_done(dev, delay);
        return;
    }
    if (vfo.frequency < vfo.low_limit) vfo.frequency = vfo.low_limit;
    // The high limit itself is not tuned: reaching it returns to the low limit. lockout_counter
    // then acts as the repeat switch, where 0 ends the sweep after one pass and any other value
    // starts the next.
    if (vfo.frequency >= vfo.high_limit) {
        vfo.frequency = vfo.low_limit;
        if (vfo.lockout_counter == 0) {
            ar5000_done(dev, delay);
            return;
        }
    }
    // Sends one pending setting and stays in this state for another 500 ms, so all of them go out,
    // volume first, before the next frequency is tuned.
    for (ar5000_pending which : {AR5000_PENDING_VOLUME, AR5000_PENDING_DA, AR5000_PENDING_SQUELCH})
        if (family.send_pending(dev, which, AR5000_FROM_SWEEP)) {
            *delay = 500;
            return;
        }
    ar5000_go(dev, AR5000_STATE_SWEEP_TUNE, 1, delay);
}

void sweep_read_state(device* dev, long* delay) {
    // No level arrived: a prompt is sent and the same frequency is polled again. The sample
    // counter is not touched, so a lost reply costs time but no sample.
    if ((dev->link_control_1 & AR5000_REPLY_LEVEL) == 0) {
        ar5000_send_prompt(dev);
        ar5000_go(dev, AR5000_STATE_SWEEP_POLL, AR5000_CHECK_DELAY, delay);
        return;
    }
    count_up(dev, false);
    const DWORD sample_delay = dev->current_vfo.hang;
    if (dev->sample_counter < dev->ObsReqd) {
        ar5000_go(dev, AR5000_STATE_SWEEP_POLL, sample_delay, delay);
        return;
    }
    // False keeps the sweep on this frequency for another query; true lets it go on to the next
    // one.
    if (!aor_sweep_take_reading(dev)) {
        ar5000_go(dev, AR5000_STATE_SWEEP_POLL, sample_delay, delay);
        return;
    }
    ar5000_go(dev, AR5000_STATE_SWEEP_NEXT, dev->CmdDelay, delay);
}

// The "MX" reply carries three digits: a channel of 1000 or more shows as its last three, and
// comparing the whole number would send the memory write back to its recall forever.
bool shows_requested_channel(device* dev) {
    return dev->current_vfo.channel_number == dev->requested_vfo.channel_number % 1000;
}

// Consumes the request and ends the command, so the flag cannot stop a later command. A caller
// that gets true must return at once, because *delay is already set.
bool stop_requested(device* dev, long* delay) {
    if (dev->stop_request == 0) return false;
    dev->stop_request = 0;
    ar5000_done(dev, delay);
    return true;
}

// Sends one character per step, 1 ms apart, and keeps its place in raw_position. It ends at the
// first carriage return, at a zero byte or at the end of the buffer; text after the first carriage
// return is not sent. For "RX\r" that is three steps, then the reply check.
void raw_send_state(device* dev, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    const WORD position = st.raw_position;
    const char c = position < AR5000_RAW_COMMAND_SIZE ? ar5000_raw_command(dev)[position] : 0;
    if (c == 0) {
        ar5000_go(dev, AR5000_STATE_RAW_CHECK, 500, delay);
        return;
    }
    ar5000_putc(dev, BYTE(c));
    st.raw_position = WORD(position + 1);
    if (c == '\r')
        ar5000_go(dev, AR5000_STATE_RAW_CHECK, 500, delay);
    else
        *delay = 1;
}

} // namespace

// Each pass runs one state, which sends at most one command and names its successor. The delays of
// 500 ms leave the radio time to answer, and the reply parser fills current_vfo and the link
// control bits that the next state looks at.
bool ar5000_run_shared_state(device* dev, const ar5000_family& family, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    scan_vfo_record& requested = dev->requested_vfo;
    scan_vfo_record& cur = dev->current_vfo;
    switch (dev->driver_state) {
    case AR5000_STATE_ROUND_TRIP:
        round_trip_state(dev, delay);
        return true;
    case AR5000_STATE_MEM_WRITE:
        // Cleared before the recall so that only a reply to this recall can report the memory as
        // empty.
        st.empty_memory = 0;
        dev->link_control_1 = 0;
        send_memory_recall(dev, family);
        ar5000_go(dev, AR5000_STATE_MEM_WRITE_SELECT, 500, delay);
        return true;
    // The recall's reply may already show the wanted channel; then the store follows at once.
    // Otherwise RX asks the radio for its state first.
    case AR5000_STATE_MEM_WRITE_SELECT:
        if (shows_requested_channel(dev)) {
            ar5000_go(dev, AR5000_STATE_MEM_WRITE_STORE, 1, delay);
            return true;
        }
        dev->link_control_1 = 0;
        ar5000_puts(dev, "RX\r");
        ar5000_go(dev, AR5000_STATE_MEM_WRITE_STORE, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_STORE: {
        // Writing now would hit whichever channel is selected, so the sequence goes back to the
        // recall until the right one shows.
        if (!shows_requested_channel(dev)) {
            ar5000_go(dev, AR5000_STATE_MEM_WRITE, 10, delay);
            return true;
        }
        // A requested frequency of 0 means erase the channel. If the radio already reports it as
        // empty, there is nothing to do; otherwise MQ is sent below.
        if (requested.frequency == 0 && st.empty_memory != 0) {
            ar5000_done(dev, delay);
            return true;
        }
        if (requested.frequency == 0) {
            ar5000_puts(dev, "MQ\r");
        } else {
            char line[192];
            if (family.format_memory_write(dev, requested, line, sizeof line) != 0) ar5000_puts(dev, line);
        }
        ar5000_go(dev, AR5000_STATE_MEM_WRITE_RECALL, 500, delay);
        return true;
    }
    // Recall and RX read the channel back, so that the check state compares what the radio holds
    // and not what was sent.
    case AR5000_STATE_MEM_WRITE_RECALL:
        send_memory_recall(dev, family);
        ar5000_go(dev, AR5000_STATE_MEM_WRITE_READ, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_READ:
        ar5000_puts(dev, "RX\r");
        ar5000_go(dev, AR5000_STATE_MEM_WRITE_CHECK, 500, delay);
        return true;
    case AR5000_STATE_MEM_WRITE_CHECK:
        // Only the frequency is compared. On a mismatch the whole write is repeated from the
        // recall, with no limit on attempts; DRV_STOP ends it.
        if (cur.frequency == requested.frequency)
            ar5000_done(dev, delay);
        else
            ar5000_go(dev, AR5000_STATE_MEM_WRITE, 10, delay);
        return true;
    case AR5000_STATE_VFO_READ:
        // With a reply still due from an earlier command, waits longer so that it is not mistaken
        // for part of the RX answer.
        ar5000_go(dev, AR5000_STATE_VFO_READ_SEND, st.awaiting_reply != 0 ? 500 : 10, delay);
        return true;
    case AR5000_STATE_VFO_READ_SEND:
        dev->link_control_1 = 0;
        st.empty_memory = 0;
        ar5000_puts(dev, "RX\r");
        ar5000_go(dev, AR5000_STATE_VFO_READ_CHECK, 500, delay);
        return true;
    // The mask 7 is frequency (1), mode (2) and step (4): all three must have arrived since the RX
    // was sent. Getting only frequency and mode gives 3, and the read is repeated.
    case AR5000_STATE_VFO_READ_CHECK:
        // A radio showing an empty memory reports no frequency, mode or step: the read ends with
        // the emptied record instead of asking forever.
        if ((dev->link_control_1 & 7) == 7 || st.empty_memory != 0) {
            ar5000_done(dev, delay);
            return true;
        }
        ar5000_send_prompt(dev);
        ar5000_go(dev, AR5000_STATE_VFO_READ_SEND, 500, delay);
        return true;
    case AR5000_STATE_VFO_WRITE:
        ar5000_go(dev, AR5000_STATE_VFO_WRITE_APPLY, st.awaiting_reply != 0 ? 500 : 10, delay);
        return true;
    case AR5000_STATE_VFO_WRITE_APPLY:
        if (st.vfo_letter < 'A' || st.vfo_letter > 'E') st.vfo_letter = 'E';
        // Comes back every 500 ms, sending one difference each time, until apply_vfo answers 0
        // because the current VFO matches the request.
        if (family.apply_vfo(dev, nullptr, &requested) == 0)
            ar5000_done(dev, delay);
        else
            *delay = 500;
        return true;
    case AR5000_STATE_SWEEP_APPLY:
        // Raised in the request before it is applied, because the first frequency of a sweep is
        // tuned without passing through SWEEP_NEXT, where the current VFO's value is raised.
        if (requested.hang < ar5000_skeleton_sweep_min_sample_delay)
            requested.hang = WORD(ar5000_skeleton_sweep_min_sample_delay);
        if (family.apply_vfo(dev, nullptr, &requested) == 0)
            ar5000_go(dev, AR5000_STATE_SWEEP_AGC, 1, delay);
        else
            *delay = 500;
        return true;
    case AR5000_STATE_SWEEP_AGC:
        ar5000_puts(dev, "AC1\r");
        ar5000_go(dev, AR5000_STATE_SWEEP_STEP, 500, delay);
        return true;
    case AR5000_STATE_SWEEP_STEP:
        // When the AC1 command went unanswered, ar5000_check steps the state back by one, to
        // SWEEP_AGC, which sends it again. The two state numbers must stay adjacent for this.
        if (!ar5000_check(dev, delay)) return true;
        ar5000_puts(dev, "ST1\r");
        ar5000_go(dev, AR5000_STATE_SWEEP_TUNE, 100, delay);
        return true;
    case AR5000_STATE_SWEEP_NEXT:
        if (cur.hang < ar5000_skeleton_sweep_min_sample_delay)
            cur.hang = WORD(ar5000_skeleton_sweep_min_sample_delay);
        sweep_next_state(dev, family, delay);
        return true;
    case AR5000_STATE_SWEEP_TUNE:
        dev->sample_counter = 0;
        // Starts a fresh event for this frequency. The minimum begins at 255 because a minimum
        // starting at 0 could not be lowered by any reading.
        std::memset(&dev->event_being_built, 0, sizeof dev->event_being_built);
        dev->event_being_built.frequency = cur.frequency;
        dev->event_being_built.signal_min = 255;
        // The frequency is padded to ten digits: 145500000 goes out as RF0145500000.
        ar5000_printf(dev, "RF%010lu\r", static_cast<unsigned long>(cur.frequency));
        ar5000_go(dev, AR5000_STATE_SWEEP_TUNED, 500, delay);
        return true;
    case AR5000_STATE_SWEEP_TUNED:
        // An unanswered RF command steps back to SWEEP_TUNE, which also resets the sample counter
        // and the event before sending it again.
        if (!ar5000_check(dev, delay)) return true;
        ar5000_go(dev, AR5000_STATE_SWEEP_POLL, dev->CmdDelay, delay);
        return true;
    case AR5000_STATE_SWEEP_POLL:
        // Cleared before the query so that SWEEP_READ sees only a level that arrived after it.
        dev->link_control_1 = 0;
        ar5000_send_level_query(dev);
        ar5000_go(dev, AR5000_STATE_SWEEP_READ, 500, delay);
        return true;
    case AR5000_STATE_SWEEP_READ:
        sweep_read_state(dev, delay);
        return true;
    // Stays here until the reply to an earlier command is in. Stop requests are looked at from the
    // next state on.
    case AR5000_STATE_MONITOR:
        if (st.awaiting_reply != 0)
            *delay = 500;
        else
            ar5000_go(dev, AR5000_STATE_MONITOR_APPLY, 10, delay);
        return true;
    case AR5000_STATE_MONITOR_APPLY:
        if (stop_requested(dev, delay)) return true;
        if (family.apply_vfo(dev, nullptr, &requested) == 0)
            ar5000_go(dev, AR5000_STATE_MONITOR_LEVEL, 1, delay);
        else
            *delay = 301;
        return true;
    case AR5000_STATE_MONITOR_LEVEL:
        if (stop_requested(dev, delay)) return true;
        ar5000_send_level_query(dev);
        ar5000_go(dev, AR5000_STATE_MONITOR_STATUS, 500, delay);
        return true;
    // Alternates with MONITOR_LEVEL: a level query, then either one pending setting or an RX for
    // the status. A pending setting takes the place of the RX in that round.
    case AR5000_STATE_MONITOR_STATUS: {
        if (stop_requested(dev, delay)) return true;
        bool sent = false;
        for (ar5000_pending which : {AR5000_PENDING_VOLUME, AR5000_PENDING_DA, AR5000_PENDING_SQUELCH})
            if ((sent = family.send_pending(dev, which, AR5000_FROM_MONITOR))) break;
        if (!sent) ar5000_puts(dev, "RX\r");
        ar5000_go(dev, AR5000_STATE_MONITOR_LEVEL, 500, delay);
        return true;
    }
    // Waits 500 ms before the farewell command, giving an earlier command time to finish.
    case AR5000_STATE_RELEASE:
        ar5000_go(dev, AR5000_STATE_RELEASE_SEND, 500, delay);
        return true;
    case AR5000_STATE_RELEASE_SEND:
        // Option4 selects which of the two commands ends the session: EX when it is 0, QP
        // otherwise.
        ar5000_puts(dev, dev->Option4 == 0 ? "EX\r" : "QP\r");
        ar5000_go(dev, AR5000_STATE_RELEASE_DONE, 100, delay);
        return true;
    case AR5000_STATE_RELEASE_DONE:
        ar5000_done(dev, delay);
        return true;
    case AR5000_STATE_RAW_SEND:
        raw_send_state(dev, delay);
        return true;
    case AR5000_STATE_RAW_CHECK:
        if (dev->reply_flag != 0) {
            ar5000_done(dev, delay);
            return true;
        }
        ar5000_send_prompt(dev);
        // Without a reply the text is sent again from its first character, after the prompt and
        // the pauses of the next two states.
        st.raw_position = 0;
        ar5000_go(dev, AR5000_STATE_RAW_WAIT, 500, delay);
        return true;
    case AR5000_STATE_RAW_WAIT:
        ar5000_go(dev, AR5000_STATE_RAW_RETRY, 250, delay);
        return true;
    case AR5000_STATE_RAW_RETRY:
        dev->link_control_1 = 0;
        ar5000_go(dev, AR5000_STATE_RAW_SEND, 10, delay);
        return true;
    default:
        return false;
    }
}

// The open's status poll: one query of the family's cycle per state; once the cycle wrapped the
// round-trip measurement begins.
void ar5000_open_poll_state(device* dev, const ar5000_family& family, long* delay) {
    // 0 means the cycle has more queries: the state stays the same and the next query follows.
    if (family.poll_next(dev) == 0) {
        *delay = 500;
        return;
    }
    ar5000_private& st = ar5000_state(dev);
    // The round-trip state reads these fields on entry, so they are reset before it runs; a reply
    // flag left from the poll could otherwise be taken for a measured reply.
    dev->sample_counter = 0;
    dev->reply_flag = 0;
    st.round_trip_started = 0;
    st.round_trip_replies = 0;
    st.round_trip_sum = 0;
    ar5000_go(dev, AR5000_STATE_ROUND_TRIP, 500, delay);
}

// The memory read of both families: the recall, then the status poll until its cycle wraps.
// Only a reply moves it on: a radio that says nothing has not shown the memory.
void ar5000_memory_read_state(device* dev, const ar5000_family& family, BYTE first_state, long* delay) {
    ar5000_private& st = ar5000_state(dev);
    // The states are counted from the family's own first number, so with a first state of 30,
    // state 31 is step 1. A family must therefore give its memory read three consecutive numbers.
    const BYTE step = BYTE(dev->driver_state - first_state);
    if (step == 0) {
        st.empty_memory = 0;
        dev->link_control_1 = 0;
        send_memory_recall(dev, family);
        ar5000_go(dev, BYTE(first_state + 1), 500, delay);
        return;
    }
    if (step == 1) {
        // An empty memory has no settings to poll, so the read ends at once.
        if (st.empty_memory != 0) {
            ar5000_done(dev, delay);
            return;
        }
        // An unanswered command steps the state back by one, to the recall, so the memory is
        // selected again before the polling goes on.
        if (!ar5000_check(dev, delay)) return;
        const bool wrapped = family.poll_next(dev) != 0;
        ar5000_go(dev, wrapped ? BYTE(first_state + 2) : dev->driver_state, 500, delay);
        return;
    }
    ar5000_done(dev, delay);
}

// ---- Commands ------------------------------------------------------------------------------

WORD ar5000_start(device* dev, const ar5000_family& family, BYTE state) {
    // Replaces whatever command was running. The old step is cancelled before the new state runs
    // on the caller's thread, so the first state has been carried out when this returns; the
    // result reports the start, not the outcome.
    dev->driver_state = state;
    device_step_cancel(dev);
    family.step(nullptr, dev);
    return SCAN_OK;
}

namespace {

void ar5000_skeleton_copy_request(device* dev, const void* pointer) {
    // A null pointer keeps the record of the previous request. Otherwise the pointer must refer to
    // a complete scan_vfo_record.
    if (pointer != nullptr) std::memcpy(&dev->requested_vfo, pointer, sizeof dev->requested_vfo);
}

WORD start_raw_command(device* dev, const ar5000_family& family, const char* text) {
    // A text the buffer cannot hold is refused whole: a cut command could do something else.
    char copy[AR5000_RAW_COMMAND_SIZE];
    const WORD status = aor_copy_command(copy, sizeof copy, text);
    if (status != SCAN_OK) return status;
    // From here on the old state is discarded. Leftover input, a half-received line or a set reply
    // flag would let RAW_CHECK end the command before the radio has answered it.
    drain_receive(dev);
    std::memset(dev->line_buffers, 0, AOR_RECEIVE_LINE_SIZE);
    dev->receive_index = 0;
    dev->transmit_index = 0;
    dev->reply_flag = 0;
    dev->link_control_1 = 0;
    std::memcpy(ar5000_raw_command(dev), copy, sizeof copy);
    ar5000_state(dev).raw_position = 0;
    dev->driver_state = AR5000_STATE_RAW_SEND;
    // Unlike the other commands, the first character goes out from an armed step 2 ms later and
    // not inside this call.
    device_step_arm(dev, 2, family.step);
    return SCAN_OK;
}

WORD setter_value(void* pointer) {
    // The value travels in the pointer itself, so it is never dereferenced; only its low 16 bits
    // are used.
    return WORD(reinterpret_cast<std::uintptr_t>(pointer));
}

} // namespace

WORD ar5000_common_op(device* dev, const ar5000_family& family, int op, scan_engine* engine, void* pointer,
                      bool* handled) {
    *handled = true;
    ar5000_private& st = ar5000_state(dev);
    switch (op) {
    case DRV_CLOSE:
        // Nothing may run on a record whose slot is being freed.
        device_step_cancel(dev);
        dev->driver_state = AR5000_STATE_IDLE;
        return SCAN_OK;
    case DRV_EPILOG:
        return ar5000_start(dev, family, AR5000_STATE_RELEASE);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        ar5000_skeleton_copy_request(dev, pointer);
        return ar5000_start(dev, family, family.memory_read_state);
    case DRV_CHECK_FREQ:
        return family.check_frequency(dev, engine, static_cast<scan_vfo_record*>(pointer));
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        ar5000_skeleton_copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_MEM_WRITE);
    case DRV_VFO_READ:
        ar5000_skeleton_copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_VFO_READ);
    case DRV_VFO_WRITE:
        ar5000_skeleton_copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_VFO_WRITE);
    case DRV_SPECTRUM:
        ar5000_skeleton_copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_SWEEP_APPLY);
    case DRV_MONITOR:
        ar5000_skeleton_copy_request(dev, pointer);
        return ar5000_start(dev, family, AR5000_STATE_MONITOR);
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_STOP:
        // Stops at once without telling the radio anything. DRV_BREAK is the gentler way, which
        // lets a sweep or monitor end itself.
        dev->driver_state = AR5000_STATE_IDLE;
        device_step_cancel(dev);
        return SCAN_OK;
    case DRV_RAW_COMMAND:
        return start_raw_command(dev, family, static_cast<const char*>(pointer));
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // Covers the number ranges of the sweep and monitor states. Only the flag is set; the
        // state machine ends the command when it next checks it. In other states the request is
        // ignored.
        if ((state >= 100 && state <= 109) || (state >= 150 && state <= 159)) dev->stop_request = 255;
        return SCAN_OK;
    }
    case DRV_GET_VOLUME:
        // Reports the current VFO's volume, so a value that was just set shows only after it has
        // been taken over there. DRV_GET_SQUELCH answers the stored setting instead.
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME: {
        const WORD value = setter_value(pointer);
        // Bit 15 asks for the default: 0x8000 gives 64, while 0x0050 gives 80. The value is only
        // stored and marked here; a scan hook, the sweep or the monitor sends it later.
        st.volume_setting = (value & 0x8000) ? open_volume : BYTE(value);
        st.volume_pending = 255;
        return SCAN_OK;
    }
    case DRV_GET_VSC:
        return ar5000_vfo_byte(dev->current_vfo, AR5000_VFO_DA_LEVEL);
    case DRV_SET_VSC: {
        const WORD value = setter_value(pointer);
        // Same rule as for the volume, with 0 as the default.
        st.da_setting = (value & 0x8000) ? 0 : BYTE(value);
        st.da_pending = 255;
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return st.squelch_setting;
    case DRV_SET_SQUELCH: {
        const WORD value = setter_value(pointer);
        st.squelch_setting = (value & 0x8000) ? default_squelch : BYTE(value);
        st.squelch_pending = 255;
        return SCAN_OK;
    }
    default:
        // Ops in this range are scan hooks; anything else unknown here is handed back to the
        // family.
        if (op >= DRV_SCAN_MODE_BASE && op < DRV_SECOND_MODE_BASE)
            return ar5000_scan_hook(dev, family, op, engine, pointer);
        *handled = false;
        return SCAN_OK;
    }
}
