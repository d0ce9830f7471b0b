// The simulated receivers: entry, simulated commands and replies, the command state machine and
// the ops. The scan hooks are in simulated_hooks.cpp, what the receiver hears of tones and IDs
// in simulated_trunking.cpp.
#include "drivers/professional/simulated.h"
#include "drivers/professional/simulated_internal.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/port_thread.h"
#include "core/scan_program.h"
#include "core/streams.h"
#include "core/timer_queue.h"
#include "core/trace.h"
#include "drivers/common/type1_split.h"
#include "drivers/professional/simulated_wav.h"
#include "win/clock.h"
#include "win/file_kit.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace simulated_internal {

// ---- Process-wide state -----------------------------------------------------------------------

DWORD random_seed = SIMULATED_RANDOM_SEED;
// The array is shared by the whole process, so a channel one simulated device stores can be read,
// overwritten or erased by another. Channels hold zeros until something is stored.
scan_vfo_record memory[SIMULATED_MEMORY_CHANNELS];

WORD r16() {
    // simulated_random repeats its 16 random bits in both halves of the word, so masking off the
    // upper half loses nothing.
    return WORD(simulated_random() & 0xFFFF);
}

// ---- Engine access ----------------------------------------------------------------------------

scan_engine* engine_of(void* engine) {
    return engine != nullptr ? engine_find(engine) : nullptr;
}

bool is_measuring(const scan_engine* engine) {
    return engine != nullptr && engine->kind == ENGINE_KIND_MEAS;
}

// The engine's current program channel, or null.
scan_channel* current_channel(scan_engine* engine) {
    return engine != nullptr ? program_channel(engine, engine->channel_index) : nullptr;
}

// Entry `index` of the channel's 12-byte ID list (value first), or 0.
DWORD id_list_entry(scan_engine* engine, const scan_channel* channel, DWORD index) {
    const DWORD count = channel->id_count;
    // An empty list must leave here, because the index is reduced modulo the count below. That
    // reduction is what lets callers pass a raw random number as the index.
    if (count == 0) return 0;
    const auto* entry = static_cast<const BYTE*>(program_address(
        engine, channel->id_list + (index % count) * SCAN_ID_RECORD_SIZE, SCAN_ID_RECORD_SIZE));
    if (entry == nullptr) return 0;
    DWORD value;
    // The entry is a byte position inside the program and may not be aligned for a DWORD, hence
    // the copy instead of a cast.
    std::memcpy(&value, entry, sizeof value);
    return value;
}

// Entry `index` of the channel's list of 16-bit IDs, or 0.
DWORD short_list_entry(scan_engine* engine, const scan_channel* channel, DWORD index) {
    const DWORD count = channel->map_size;
    if (count == 0) return 0;
    const auto* entry =
        static_cast<const BYTE*>(program_address(engine, channel->aux_list + (index % count) * 2, 2));
    // The 16-bit entry is put together low byte first, so it needs no alignment either.
    return entry != nullptr ? DWORD(entry[0] | (entry[1] << 8)) : 0;
}

// An ID from the channel's lists: r16 mod 3 picks the 12-byte list, the 16-bit list or a random
// value; an empty list or an entry of 0 gives a random value.
DWORD id_from_lists(scan_engine* engine, const scan_channel* channel) {
    DWORD value = 0;
    switch (r16() % 3) {
    case 0:
        if (channel->id_count != 0) value = id_list_entry(engine, channel, r16());
        break;
    case 1:
        if (channel->map_size != 0) value = short_list_entry(engine, channel, r16());
        break;
    default:
        break;
    }
    // A value of 0 stands for "nothing found" in either list. The fallback draw can itself be 0,
    // so callers cannot count on a nonzero ID.
    return value != 0 ? value : r16();
}

// ---- Timers -----------------------------------------------------------------------------------

void step_timer_fired(timer_node* node, void* user_data);
void reply_timer_fired(timer_node* node, void* user_data);

void arm_step(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, &step_timer_fired);
}

void cancel_reply(device* dev) {
    simulated_state& sim = state_of(dev);
    engine_timer_cancel(engine_timer_from_handle(sim.sim_reply_timer));
    // A handle of 0 means that no reply is pending. Leaving the old value would let a later cancel
    // act on a timer that is no longer this device's.
    sim.sim_reply_timer = 0;
}

// ---- Simulated commands -----------------------------------------------------------------------
// Each command cancels the pending reply and schedules the one that answers it.

void send_command(device* dev, DWORD reply_ms, BYTE reply_seen = ON) {
    // A device has at most one reply outstanding. A command sent before the last one was answered
    // replaces it, and the earlier answer never arrives.
    cancel_reply(dev);
    state_of(dev).sim_reply_timer =
        engine_timer_handle(engine_timer_schedule(reply_ms, dev, &reply_timer_fired));
    // A nonzero reply_flag means the command is still waiting. reply_timer_fired clears it and
    // answered() tests it, so a caller that passes 0 has its command count as answered at once.
    dev->reply_flag = reply_seen;
    port_thread_wake();
}

void request(device* dev, DWORD kind, DWORD reply_ms) {
    // The kind's bit in link_control_1 is its "answer received" mark. It is cleared here and set
    // again by reply_timer_fired, so a step that tests the bit sees the answer to this request and
    // not to an earlier one.
    dev->link_control_1 &= ~kind;
    state_of(dev).sim_request_kind = kind;
    send_command(dev, reply_ms);
}

void request_vfo(device* dev) {
    request(dev, REQUEST_VFO, 25);
}
void request_status(device* dev) {
    request(dev, REQUEST_STATUS, 10);
}
void request_squelch(device* dev) {
    request(dev, REQUEST_SQUELCH, 13);
}
void request_signal(device* dev) {
    request(dev, REQUEST_SIGNAL, 10);
}

void set_mode(device* dev, const scan_vfo_record* record) {
    dev->current_vfo.modulation = record->modulation;
    send_command(dev, 10);
}

void set_attenuation(device* dev, const scan_vfo_record* record) {
    dev->current_vfo.attenuation = record->attenuation;
    send_command(dev, 10);
}

void mem_read(device* dev) {
    const WORD channel = dev->current_vfo.channel_number;
    if (channel < SIMULATED_MEMORY_CHANNELS) {
        dev->current_vfo = memory[channel];
        // The stored record carries a channel number of its own, which is 0 in a channel never
        // written, so the number that was asked for is put back. A channel out of range copies
        // nothing, yet the command is still answered.
        dev->current_vfo.channel_number = channel;
    }
    send_command(dev, 10);
}

void mem_erase(device* dev) {
    const WORD channel = dev->current_vfo.channel_number;
    // Erasing stores an all-zero record. A later read of the channel therefore gives frequency 0,
    // the same value that step_memory_write takes as the request to erase.
    if (channel < SIMULATED_MEMORY_CHANNELS) memory[channel] = {};
    send_command(dev, 10);
}

void mem_store(device* dev) {
    const WORD channel = dev->current_vfo.channel_number;
    // The channel number comes from the record being stored. A number out of range stores nothing,
    // and the sequence still completes normally.
    if (channel < SIMULATED_MEMORY_CHANNELS) memory[channel] = dev->current_vfo;
    send_command(dev, 10);
}

// The tone or ID a tune brings, from the record, the channel and chance.
void choose_tone(device* dev, scan_engine* engine, const scan_vfo_record* record, DWORD a) {
    // One number decides everything here: its parity, its remainders and its low two bits each
    // pick a branch. Even values invent a tone whatever the record asks for, while odd values
    // follow the held ID, the record's code or the channel's lists, in that order.
    simulated_state& sim = state_of(dev);
    const WORD code = tone_code_of(record);
    const BYTE modulation = record->modulation;
    WORD tone = 0;
    BYTE kind = 0;
    scan_channel* channel = current_channel(engine);
    if (code == NO_TONE || record->frequency < 30000000 || (modulation != MOD_FM && modulation != MOD_FM_N)) {
        // no tone
    } else if ((a & 1) == 0) {
        // For example, a = 14 gives no tone, because 14 is a multiple of 7. a = 10 gives a DCS
        // code, entry 10 of the table, 054 octal with bit 15 set. a = 12 gives a CTCSS tone, entry
        // 12, which is 1000.
        if (a % 7 == 0) {
            // no tone
        } else if (a % 5 == 0) {
            tone = WORD(simulated_dcs_codes[a % SIMULATED_DCS_COUNT] | 0x8000);
            kind = KIND_DCS;
        } else {
            tone = simulated_ctcss_tones[a % SIMULATED_CTCSS_COUNT];
            kind = KIND_CTCSS;
        }
    } else if (channel != nullptr && (engine->id_hold != 0 || engine->stay != 0) && (a & 3) == 3) {
        // While the engine holds an ID or stays on the channel, half of the odd draws repeat the
        // channel's last hit, so the same ID is heard again during the hold.
        tone = WORD(channel->hit_id.value);
        kind = channel->hit_id.system;
    } else if (code != 0) {
        // A code in the record is used as it stands, except that ANY_CTCSS with the CTCSS kind
        // draws a tone from the table.
        kind = record->id.system;
        tone = (code == ANY_CTCSS && kind == KIND_CTCSS) ? simulated_ctcss_tones[a % SIMULATED_CTCSS_COUNT]
                                                         : code;
    } else if (channel != nullptr) {
        tone = WORD(id_from_lists(engine, channel));
        kind = channel->required_system;
    }
    // The choice is only pending at this point. reply_squelch makes it current when the squelch
    // goes from closed to open.
    sim.tone_pending = tone;
    sim.tone_kind_pending = kind;
}

// Tunes the simulated receiver to the record; its reply comes after MinLockup.
void simulated_tune(device* dev, scan_engine* engine, scan_vfo_record* record, BYTE reply_seen) {
    simulated_state& sim = state_of(dev);
    // The offset is added to the caller's record itself, not to a copy. step_vfo_write subtracts
    // the same 100000 before its second pass, so the two amounts must be changed together.
    if (dev->Type == 2 && (vfo_bytes(record)[VFO_OFFSET_TUNE_AT] & 1) != 0) {
        dev->live_byte_7 = ON; // the radio view shows local control while the offset tune runs
        record->frequency = record->frequency + 100000;
    }
    const DWORD frequency = record->frequency;
    const WORD r = r16();
    // Mixing the frequency into the draw makes the tone and the ID delay depend on both. The
    // squelch decision below uses the unmixed r.
    const DWORD a = r ^ (frequency % 0xFFFF);
    const BYTE mode = engine != nullptr ? engine->mode : 0;
    if (mode == SCAN_MODE_VOICE_TUNE || mode == SCAN_MODE_VOICE_SETTLE) {
        // A voice channel the trunking system granted: someone is talking.
        sim.sim_squelch = ON;
        sim.signal_level = simulated_signal_level(dev->current_vfo.frequency, ON);
        sim.tone_pending = tone_code_of(record);
        sim.tone_kind_pending = record->id.system;
    } else {
        bool open;
        // Outside measuring, the squelch opens when the draw shares no 1 bit with the low 16 bits
        // of the frequency in kHz. For 460000000 those bits are 0x04E0, which has four ones, so
        // the chance is 1 in 16. A measuring engine gets an even chance at any frequency.
        if (is_measuring(engine))
            open = (simulated_random() & 1) == 0;
        else
            open = (r & WORD(frequency / 1000)) == 0;
        // This comes after both rules above, so the range is open for a measuring engine too.
        if (frequency >= 162400000 && frequency <= 162550000) open = true;
        sim.sim_squelch = open ? ON : 0;
        // The level of the frequency held before this tune, as the receiver still hears it.
        sim.signal_level = simulated_signal_level(dev->current_vfo.frequency, sim.sim_squelch);
        choose_tone(dev, engine, record, a);
    }
    // The channel's system type and fleet map are copied into the device's settings, so they stay
    // available there without the engine. A tune without a current channel leaves the previous
    // values in place.
    if (const scan_channel* channel = current_channel(engine)) {
        dev->other_settings_2750[CHANNEL_SYSTEM_TYPE_AT] = channel->required_system;
        std::memcpy(channel_fleet_map(dev), channel->reserved_57, sizeof channel->reserved_57);
    }
    // The delay lies between 50 and 224, because the remainder is at most 174.
    sim.sim_id_delay = a % 175 + 50;
    sim.sim_request_tick = engine_tick_now();
    // The held frequency is replaced only now, because the signal levels above are computed from
    // the old one. When the record is current_vfo itself, as in a VFO write or a sweep, old and
    // new are the same.
    dev->current_vfo.frequency = frequency;
    send_command(dev, dev->MinLockup, reply_seen);
}

// ---- The simulated reply ----------------------------------------------------------------------

bool squelch_always_open(DWORD f) {
    return f == 2500000 || f == 5000000 || f == 10000000 || f == 15000000 || f == 20000000 ||
           (f >= 162400000 && f <= 162550000) || (f >= 88100000 && f <= 107700000);
}

void reply_squelch(device* dev) {
    simulated_state& sim = state_of(dev);
    // The old state is read before squelch_open is overwritten, since the tone hand-over at the
    // end needs to see the change from closed to open.
    const BYTE was_open = dev->squelch_open;
    const DWORD f = dev->current_vfo.frequency;
    if (sim.scan_mode == SCAN_MODE_CC_RETURN_DWELL || sim.scan_mode == SCAN_MODE_CC_WATCH) {
        // A control channel: mostly there, rarely lost.
        const WORD mask = sim.sim_squelch == 0 ? 0x3 : 0x3F;
        // A closed control channel opens with a chance of 1 in 4 per reply, and an open one closes
        // with a chance of 1 in 64.
        if ((r16() & mask) == 0) sim.sim_squelch = sim.sim_squelch == 0 ? ON : 0;
    } else if (squelch_always_open(f)) {
        sim.sim_squelch = ON;
    } else if (f == 400000000 || f == 150000000) {
        sim.sim_squelch = 0;
    } else if ((r16() & 0xF) == 0) {
        // At any other frequency the state flips with a chance of 1 in 16 per reply, so a squelch
        // set by the tune usually lasts for several polls.
        sim.sim_squelch = sim.sim_squelch == 0 ? ON : 0;
    }
    // Type 2 overrides all the rules above and is open at every reply.
    if (dev->Type == 2) sim.sim_squelch = ON;
    dev->squelch_open = sim.sim_squelch;
    // The tone changes hands only when the squelch opens. A squelch that was already open keeps
    // its current tone, and a pending tone of 0 leaves the last one standing.
    if (was_open == 0 && dev->squelch_open != 0 && sim.tone_pending != 0) {
        sim.tone_current = sim.tone_pending;
        sim.tone_kind_current = sim.tone_kind_pending;
    }
}

void reply_signal(device* dev, WORD r) {
    const simulated_state& sim = state_of(dev);
    // Bit 0 of the draw gives the sign and the bits above it a size of 0 to 8. For example, r = 11
    // gives level + 5 and r = 10 gives level - 5. Below 20 MHz the size becomes 0 to 40 in steps
    // of 5.
    int deviation = (r >> 1) % 9;
    if (dev->current_vfo.frequency < 20000000) deviation *= 5; // HF fades deeper
    int signal = (r & 1) != 0 ? sim.signal_level + deviation : sim.signal_level - deviation;
    if (signal > 255) signal = 255;
    if (signal < 0) signal = 0;
    // An open squelch never reports level 0, so 0 can occur only while the squelch is closed.
    if (signal == 0 && dev->squelch_open != 0) signal = 1;
    dev->signal = BYTE(signal);
}

void reply_timer_fired(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    simulated_state& sim = state_of(dev);
    sim.sim_reply_timer = 0; // the node is back in the pool
    // Commands sent without request(), such as set_mode, leave sim_request_kind alone. Their reply
    // therefore sets the bit of the last request and, if that was squelch or signal, works out
    // that answer again.
    dev->link_control_1 |= sim.sim_request_kind;
    dev->reply_flag = 0;
    dev->driver_word = engine_tick_now();
    // The number is drawn for every kind of reply, even where it is not used. Moving it into the
    // signal branch would shift the random sequence for everything that follows.
    const WORD r = r16();
    if (sim.sim_request_kind == REQUEST_SQUELCH)
        reply_squelch(dev);
    else if (sim.sim_request_kind == REQUEST_SIGNAL)
        reply_signal(dev, r);
}

// ---- The command state machine ----------------------------------------------------------------

bool answered(const device* dev) {
    return dev->reply_flag == 0;
}

void go(device* dev, BYTE state, DWORD delay_ms) {
    // The state set here runs when the timer fires, not now. driver_state always names the next
    // step to run while a sequence is waiting.
    dev->driver_state = state;
    arm_step(dev, delay_ms);
}

void finish(device* dev) {
    // The step timer goes first, so that no step of this sequence can run once the command has
    // been reported done.
    device_step_cancel(dev);
    device_command_done(dev);
}

// Runs `send` and moves on when the previous command was answered, else goes back one state
// to send that one again.
template <typename Send> void checked(device* dev, BYTE state, DWORD delay_ms, DWORD back_ms, Send send) {
    if (!answered(dev)) {
        // The state just before this one must be the one that sent the unanswered command, so
        // numbering within a sequence matters. There is no retry limit.
        go(dev, BYTE(state - 1), back_ms);
        return;
    }
    send();
    go(dev, BYTE(state + 1), delay_ms);
}

void step_open(device* dev, BYTE state) {
    simulated_state& sim = state_of(dev);
    // The answer bits are read before the switch, because each request sent below clears its own
    // bit.
    const DWORD flags = dev->link_control_1;
    switch (state) {
    case 1:
        dev->link_control_1 = 0;
        // The saved record is filled from the answers in states 2 and 3, and step_epilog later
        // puts it back on the receiver. Its attenuation is saved as 0.
        dev->saved_vfo = {};
        request_status(dev);
        go(dev, 2, 200);
        break;
    case 2:
        if ((flags & REQUEST_STATUS) == 0) return go(dev, 1, 10);
        dev->saved_vfo.modulation = dev->current_vfo.modulation;
        request_vfo(dev);
        go(dev, 3, 200);
        break;
    case 3:
        if ((flags & REQUEST_VFO) == 0) return go(dev, 2, 10);
        dev->saved_vfo.frequency = dev->current_vfo.frequency;
        dev->saved_vfo.attenuation = 0;
        dev->current_vfo.attenuation = 0;
        set_attenuation(dev, &dev->current_vfo);
        dev->sample_counter = 0;
        sim.probe_count = 0;
        dev->round_trip = 0;
        go(dev, 4, 200);
        break;
    case 4: {
        const DWORD now = engine_tick_now();
        if (answered(dev)) {
            ++sim.probe_count;
            // The first answer seen here belongs to the set_attenuation of state 3, which did not
            // set sim_request_tick, so intervals are added from the second answer on. Each
            // interval runs from one visit of this state to the next.
            if (sim.probe_count >= 2) dev->round_trip = dev->round_trip + (now - sim.sim_request_tick);
            if (sim.probe_count >= 10) {
                dev->round_trip = dev->round_trip / sim.probe_count;
                return go(dev, 5, 10);
            }
        }
        // An unanswered probe falls through to here as well. It is sent again with a new start
        // time and is not counted.
        sim.sim_request_tick = now;
        request_vfo(dev);
        go(dev, 4, 200);
        break;
    }
    default:
        finish(dev);
        break;
    }
}

// The three commands that put a record on the receiver: the mode, the frequency, the
// attenuation. `step` 0..2 is the place in that run, which starts at state `base`; each command
// after the first is sent once the one before was answered.
void tune_commands(device* dev, BYTE base, BYTE step, scan_vfo_record* record, DWORD delay_ms,
                   DWORD attenuation_delay_ms, DWORD back_ms) {
    const BYTE state = BYTE(base + step);
    if (step == 0) {
        // The first command is sent without looking at reply_flag, because nothing in this run
        // comes before it.
        set_mode(dev, record);
        return go(dev, BYTE(state + 1), delay_ms);
    }
    // The tune gets a null engine, so it has no scan mode and no channel to go by: the squelch is
    // left to chance and the tone comes from the record.
    if (step == 1)
        return checked(dev, state, delay_ms, back_ms, [&] { simulated_tune(dev, nullptr, record, ON); });
    checked(dev, state, attenuation_delay_ms, back_ms, [&] { set_attenuation(dev, record); });
}

// Puts the VFO saved at open back.
void step_epilog(device* dev, BYTE state) {
    // States 10 to 12 send the three commands. State 13 only waits for the last answer and returns
    // to 12 to send the attenuation again if it is still missing.
    if (state <= 12) return tune_commands(dev, 10, BYTE(state - 10), &dev->saved_vfo, 200, 200, 10);
    if (!answered(dev)) return go(dev, 12, 10);
    finish(dev);
}

void step_memory_read(device* dev, BYTE state) {
    if (state == 20) {
        dev->link_control_1 = 0;
        mem_read(dev);
        return go(dev, 21, 100);
    }
    if (!answered(dev)) return go(dev, 20, 100);
    // A memory read does not finish here but runs on into the VFO read sequence, whose last state
    // reports the command done.
    go(dev, 60, 40);
}

void step_vfo_read(device* dev, BYTE state) {
    const DWORD flags = dev->link_control_1;
    switch (state) {
    case 60:
        // Old answer bits are cleared, so states 61 and 62 move on only for answers that arrive
        // within this sequence. They test the bit of their own request instead of reply_flag.
        dev->link_control_1 = 0;
        request_status(dev);
        go(dev, 61, 100);
        break;
    case 61:
        if ((flags & REQUEST_STATUS) == 0) return go(dev, 60, 10);
        request_vfo(dev);
        go(dev, 62, 100);
        break;
    default:
        if ((flags & REQUEST_VFO) == 0) return go(dev, 61, 100);
        finish(dev);
        break;
    }
}

void step_memory_write(device* dev, BYTE state) {
    switch (state) {
    case 40:
        go(dev, 41, 10);
        break;
    case 41:
        go(dev, 42, 40);
        break;
    case 42:
        // A record with a frequency is first put on the receiver in states 44 to 46 and then
        // stored in state 47. The erase branch skips all of these and joins at state 48.
        if (dev->current_vfo.frequency != 0) return go(dev, 44, 1);
        // A memory written without a frequency is erased.
        mem_erase(dev);
        go(dev, 43, 100);
        break;
    case 43:
        // Going back repeats the erase, which gives the same result however often it runs.
        if (!answered(dev)) return go(dev, 42, 100);
        go(dev, 48, 10);
        break;
    case 44:
    case 45:
    case 46:
        tune_commands(dev, 44, BYTE(state - 44), &dev->current_vfo, 100, 100, 100);
        break;
    case 47:
        checked(dev, 47, 100, 100, [&] { mem_store(dev); });
        break;
    default:
        if (!answered(dev)) return go(dev, 47, 100);
        finish(dev);
        break;
    }
}

bool offset_tune_pending(device* dev) {
    return dev->Type == 2 && (vfo_bytes(&dev->current_vfo)[VFO_OFFSET_TUNE_AT] & 1) != 0;
}

void step_vfo_write(device* dev, BYTE state) {
    switch (state) {
    case 80:
    case 81:
    case 82:
        // An offset tune gives the receiver a second to settle before the second pass.
        tune_commands(dev, 80, BYTE(state - 80), &dev->current_vfo, 100,
                      offset_tune_pending(dev) ? 1000 : 100, 10);
        break;
    default:
        if (!answered(dev)) return go(dev, 82, 10);
        if (offset_tune_pending(dev)) {
            // The second pass tunes the wanted frequency itself, without the offset.
            dev->live_byte_7 = 0;
            // Clearing the bit also ends the loop: the next time state 83 is reached nothing is
            // pending, and the command finishes. A wanted 7100000 is thus tuned first as 7200000
            // and then as 7100000.
            vfo_bytes(&dev->current_vfo)[VFO_OFFSET_TUNE_AT] &= BYTE(~1);
            dev->current_vfo.frequency = dev->current_vfo.frequency - 100000;
            return go(dev, 80, 100);
        }
        finish(dev);
        break;
    }
}

void step_sweep_point(device* dev, BYTE state) {
    simulated_state& sim = state_of(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const BYTE* bytes = vfo_bytes(&vfo);
    const bool occupancy = bytes[VFO_OCCUPANCY_AT] != 0;
    const bool gated = bytes[VFO_SQUELCH_GATED_AT] != 0;
    scan_event_record& event = dev->event_being_built;
    switch (state) {
    case 100: {
        // A stop is looked at only here, between two points. A point already begun is completed
        // and its event is still pushed.
        if (dev->stop_request != 0) {
            dev->stop_request = 0;
            return finish(dev);
        }
        const DWORD low = vfo.low_limit;
        if (vfo.frequency < low) vfo.frequency = low;
        // The upper limit itself is not measured: limits 100 and 130 with a step of 10 give 100,
        // 110 and 120. At the end the frequency returns to the lower limit, where a repeating
        // sweep carries on.
        if (vfo.frequency >= vfo.high_limit) {
            vfo.frequency = low;
            if (bytes[VFO_SWEEP_REPEAT_AT] == 0) return finish(dev);
        }
        if (occupancy || gated) {
            dev->squelch_open = (simulated_random() & 1) == 0 ? ON : 0;
            sim.signal_level = simulated_signal_level(vfo.frequency, dev->squelch_open);
        } else {
            sim.signal_level = simulated_signal_level(vfo.frequency, ON);
        }
        go(dev, 101, 1);
        break;
    }
    case 101:
        simulated_tune(dev, nullptr, &vfo, ON);
        event = {};
        event.frequency = vfo.frequency;
        // The minimum starts at the highest value and the maximum, cleared above, at the lowest,
        // so the first sample sets both.
        event.signal_min = 255;
        go(dev, 102, dev->MinLockup);
        break;
    case 102:
        go(dev, 103, dev->CmdDelay);
        break;
    case 103:
        request_squelch(dev);
        go(dev, 104, dev->MinDwell);
        break;
    case 104:
        request_signal(dev);
        go(dev, 105, dev->MinDwell);
        break;
    default: {
        // States 103 to 105 run once per sample, with `hang` as the pause between samples. The
        // count is raised before it is compared, so even a dwell of 0 takes one sample.
        event.sample_count = WORD(event.sample_count + 1);
        // In a gated sweep a sample taken with the squelch closed counts as level 0, which pulls
        // the minimum and the sum down.
        const BYTE signal = (gated && dev->squelch_open == 0) ? 0 : dev->signal;
        if (signal < event.signal_min) event.signal_min = signal;
        if (signal > event.signal_max) event.signal_max = signal;
        // In an occupancy sweep the sum adds up the squelch state instead of the level, so it
        // grows with the number of samples that found the squelch open. The minimum and maximum
        // still hold levels.
        event.signal_sum = event.signal_sum + (occupancy ? dev->squelch_open : signal);
        if (event.sample_count < vfo.dwell) return go(dev, 103, vfo.hang);
        std::uint64_t stamp = 0;
        const bool corrected = engine_precise_time(&stamp) == 1;
        event.time_stamp = stamp;
        WORD flags = 0;
        if (corrected) flags |= 2;
        // Bit 0 describes the squelch at the last sample only, not over the whole dwell.
        if (dev->squelch_open != 0) flags |= 1;
        event.flags = flags;
        device_event_push(dev, &event, 100);
        device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
        // The frequency may now be past the upper limit. State 100 checks that before the next
        // tune.
        vfo.frequency = vfo.frequency + vfo.step;
        go(dev, 100, dev->CmdDelay);
        break;
    }
    }
}

void step_sweep(device* dev, BYTE state) {
    scan_vfo_record& vfo = dev->current_vfo;
    switch (state) {
    case 106: {
        // The pause is limited to 10 to 20 ms and written back to the record, because
        // step_sweep_point reads it again from there for each sample.
        WORD interval = vfo.hang;
        if (interval < 10) interval = 10;
        if (interval > 20) interval = 20;
        vfo.hang = interval;
        dev->link_control_1 = 0;
        set_mode(dev, &vfo);
        go(dev, 107, 200);
        break;
    }
    case 107:
        if (!answered(dev)) return go(dev, 106, 10);
        go(dev, 108, 100);
        break;
    case 108:
        set_attenuation(dev, &vfo);
        go(dev, 109, 200);
        break;
    case 109:
        if (!answered(dev)) return go(dev, 108, 10);
        go(dev, 100, 100);
        break;
    default:
        step_sweep_point(dev, state);
        break;
    }
}

void step_monitor(device* dev, BYTE state) {
    simulated_state& sim = state_of(dev);
    // Unlike in a sweep, the stop is checked at every step, so it takes effect within 24 ms. It
    // also drops any volume, VSC or squelch changes still marked.
    if (dev->stop_request != 0) {
        dev->stop_request = 0;
        sim.squelch_change = 0;
        sim.volume_change = 0;
        sim.vsc_change = 0;
        return finish(dev);
    }
    switch (state) {
    case 200:
    case 204:
    case 208:
        // The signal is asked for three times in a cycle, and the squelch, status and VFO once
        // each. Nothing here checks for answers: a missed one is simply asked for again in the
        // next cycle.
        request_signal(dev);
        break;
    case 202:
        request_squelch(dev);
        break;
    case 206:
        request_status(dev);
        break;
    case 210:
        request_vfo(dev);
        break;
    default:
        break;
    }
    // Twelve states make one 200 ms cycle.
    if (state >= 211) return go(dev, 200, 24);
    // Eleven steps of 16 ms and the last of 24 ms make 176 + 24 = 200 ms. Odd states send nothing,
    // so each request has at least 32 ms before the next one replaces it, longer than the slowest
    // reply of 25 ms.
    go(dev, BYTE(state + 1), 16);
}

void simulated_step(device* dev) {
    const BYTE state = dev->driver_state;
    // State 0 is idle, as DRV_STOP leaves it. A new sequence needs its range added to the chain
    // below, otherwise its first step finishes the command at once.
    if (state == 0) return;
    if (state <= 5)
        step_open(dev, state);
    else if (state >= 10 && state <= 13)
        step_epilog(dev, state);
    else if (state >= 20 && state <= 21)
        step_memory_read(dev, state);
    else if (state >= 40 && state <= 48)
        step_memory_write(dev, state);
    else if (state >= 60 && state <= 62)
        step_vfo_read(dev, state);
    else if (state >= 80 && state <= 83)
        step_vfo_write(dev, state);
    else if (state >= 100 && state <= 109)
        step_sweep(dev, state);
    else if (state >= 200 && state <= 211)
        step_monitor(dev, state);
    else
        finish(dev);
}

void step_timer_fired(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    // This must come before the step, which may arm the next timer: clearing the handle afterwards
    // would lose that one.
    dev->timer_node = 0; // the node is back in the pool
    simulated_step(dev);
}

// Starts a command sequence at `state` at once.
WORD start_sequence(device* dev, BYTE state) {
    // A timer left from the previous sequence would otherwise advance the new one too early. The
    // first state then runs inside this call, before it returns.
    device_step_cancel(dev);
    dev->driver_state = state;
    simulated_step(dev);
    return SCAN_OK;
}

// ---- Wave sink audio --------------------------------------------------------------------------

// Produces the audio since audio_tick (at most 1024 samples) for the registered sink; true
// while more is due.
bool simulated_audio(device* dev) {
    simulated_state& sim = state_of(dev);
    const DWORD now = engine_tick_now();
    // The first call, or a clock that lies before the last position, only sets the starting point
    // and produces nothing.
    if (sim.audio_tick == 0 || TickBefore(now, sim.audio_tick)) {
        sim.audio_tick = now;
        return false;
    }
    // At 8000 samples a second, each millisecond needs 8. After 200 ms 1600 are due: 1024 are
    // produced now, covering 128 ms, and the true result asks for another call for the other 72
    // ms.
    DWORD count = (now - sim.audio_tick) * 8;
    if (count > AUDIO_BLOCK) count = AUDIO_BLOCK;
    // Each of four device numbers has its own base pitch, shifted by the frequency. Device 1 on
    // 460000500 gives 600 + 500 = 1100 Hz.
    const double tone = double(((dev->device_number & 3) + 1) * 300 + dev->current_vfo.frequency % 2000);
    BYTE samples[AUDIO_BLOCK];
    // The count runs on from block to block, which keeps the sine's phase continuous. Starting
    // each block at 0 would put a click at every boundary.
    DWORD produced = sim.audio_sample_count;
    for (DWORD k = 0; k < count; ++k) {
        // The factor 0.000125 is the length of one sample in seconds. The result is unsigned 8-bit
        // audio centred on 128, between 32 and 224.
        samples[k] = BYTE(std::sin(6.283185307 * tone * double(produced) * 0.000125) * 96.0 + 128.0);
        ++produced;
    }
    sim.audio_sample_count = produced;
    // The position advances by the time actually produced, not to `now`, so a capped block leaves
    // the rest due. It advances without a sink too, so no backlog builds up.
    sim.audio_tick = sim.audio_tick + count / 8;
    port_slot* port = device_port_slot(dev);
    if (port != nullptr && port->wave_callback != nullptr && count != 0)
        port->wave_callback(port->wave_context, samples, count, 8000, 8, 0);
    return TickBefore(sim.audio_tick, now);
}

// ---- Open and the ops -------------------------------------------------------------------------

WORD simulated_open(device* dev) {
    // Timers and a recording left from an earlier use of the device are ended first, so that they
    // cannot disturb the open sequence.
    cancel_reply(dev);
    device_step_cancel(dev);
    simulated_wave_close(dev);
    dev->MinLockup = 10;
    dev->MaxLockup = 20;
    dev->AmAddLock = 0;
    dev->CmdDelay = 1;
    dev->MinDwell = 10;
    dev->FalseAlarm = 10;
    dev->Slew = 10000000;
    dev->ObsReqd = 1;
    dev->capability_word |= FEATURE_BITS;
    // A frequency already set is kept. Both defaults lie within the range that
    // simulated_check_frequency accepts for their type.
    if (dev->current_vfo.frequency == 0) dev->current_vfo.frequency = dev->Type == 2 ? 10000000 : 460000000;
    dev->driver_state = 1;
    // The call returns before the open sequence has run; its first state comes 10 ms later.
    arm_step(dev, 10);
    return SCAN_OK;
}

// Setter values: bit 15 asks for the default.
BYTE setter_value(void* pointer, BYTE default_value) {
    // The pointer argument carries a number and is never followed. 0x8000 gives the default, and
    // 0x0132 gives 0x32, which is 50, because only the low byte is kept.
    const WORD v = WORD(reinterpret_cast<std::uintptr_t>(pointer));
    return (v & 0x8000) != 0 ? default_value : BYTE(v);
}

void copy_to_current(device* dev, const void* pointer) {
    // A null pointer means the command works on the record the device already holds.
    if (pointer != nullptr) std::memcpy(&dev->current_vfo, pointer, sizeof(scan_vfo_record));
}

WORD simulated_control(device* dev, DWORD value, DWORD count) {
    switch (value) {
    case CONTROL_WAVE_ATTACH:
        dev->Flags |= FLAG_WAVE_SINK;
        break;
    case CONTROL_WAVE_DETACH:
        dev->Flags &= ~FLAG_WAVE_SINK;
        break;
    case CONTROL_STREAM_START:
        simulated_wave_open(dev);
        break;
    case CONTROL_STREAM_STOP:
        simulated_wave_close(dev);
        break;
    case CONTROL_STREAM_READ:
        simulated_wave_read(dev, count);
        break;
    default:
        break;
    }
    // The result is the same for unknown values and for a recording that could not be opened or
    // read, so callers cannot learn of a failure from it.
    return SCAN_OK;
}

// ---- Recording ----------------------------------------------------------------------------------

void trace_chunk(void*, const char id[4], DWORD length, const wave_layout& layout) {
    char text[80];
    if (std::memcmp(id, "fmt ", 4) == 0) {
        std::snprintf(text, sizeof text, "RATE=%u CHAN=%u BITS=%u BPS=%u",
                      unsigned(layout.format.sample_rate), unsigned(layout.format.channels),
                      unsigned(layout.format.bits_per_sample), unsigned(layout.format.byte_rate));
        trace_write("Wave file format", text, int(length));
    } else if (std::memcmp(id, "auxi", 4) == 0) {
        std::snprintf(text, sizeof text, "FREQ=%u BW=%u IF=%u", unsigned(layout.aux.centre_frequency),
                      unsigned(layout.aux.bandwidth), unsigned(layout.aux.intermediate_frequency));
        trace_write("Wave file aux data", text, int(length));
    } else if (std::memcmp(id, "data", 4) != 0) {
        // The chunk ID is four characters without a terminator, so the precision in the format is
        // what stops the read after them.
        std::snprintf(text, sizeof text, "ID=%4.4s LEN=%u", id, unsigned(length));
        trace_write("Wave chunk", text, int(length));
    }
}

int wave_descriptor(const device* dev) {
    // The state holds the descriptor plus one, so a zeroed driver area means "no recording" and
    // not descriptor 0. The result is -1 when none is open.
    return reinterpret_cast<const simulated_state*>(dev->driver_area)->wave_file - 1;
}

} // namespace simulated_internal

using namespace simulated_internal;

// ---- Public pieces --------------------------------------------------------------------------------

const WORD simulated_ctcss_tones[SIMULATED_CTCSS_COUNT] = {
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000, 1035, 1072, 1109, 1148,
    1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567, 1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799,
    1835, 1862, 1899, 1928, 1966, 1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};

// Octal literals: each code is the value of its three octal digits.
const WORD simulated_dcs_codes[SIMULATED_DCS_COUNT] = {
    023,  025,  026,  031,  032,  036,  043,  047,  051,  053,  054,  065,  071,  072,  073,
    074,  0114, 0115, 0116, 0122, 0125, 0131, 0132, 0134, 0143, 0145, 0152, 0155, 0156, 0162,
    0165, 0172, 0174, 0205, 0212, 0223, 0225, 0226, 0243, 0244, 0245, 0246, 0251, 0252, 0255,
    0261, 0263, 0265, 0266, 0271, 0274, 0306, 0311, 0315, 0325, 0331, 0332, 0343, 0346, 0351,
    0356, 0364, 0365, 0371, 0411, 0412, 0413, 0423, 0431, 0432, 0445, 0446, 0452, 0454, 0455,
    0462, 0464, 0465, 0466, 0503, 0506, 0516, 0523, 0526, 0532, 0546, 0565, 0606, 0612, 0624,
    0627, 0631, 0632, 0654, 0662, 0664, 0703, 0712, 0723, 0731, 0732, 0734, 0743, 0754};

DWORD simulated_random() {
    // The unsigned arithmetic wraps at 32 bits by design. The seed is shared by all devices, so
    // the same seed gives the same run only if the calls also come in the same order.
    random_seed = random_seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after very short
    // periods.
    const DWORD r = random_seed >> 16;
    return r | (r << 16);
}

void simulated_random_reset(DWORD seed) {
    random_seed = seed;
}

BYTE simulated_signal_level(DWORD frequency, BYTE squelch_open) {
    // The level depends only on the frequency and the squelch, without chance, and its pattern
    // repeats every 100 MHz. For 400000000, c is 0: the closed level is 32 and the open level is
    // 118 * 0.5 + 32 = 91.
    const double c = double(frequency % 100000000);
    const int a = int(std::sin(c / 1000000.0) * 32.0);
    const int b = int(std::sin(c / 20000.0) * 32.0);
    int level;
    if (squelch_open == 0) {
        level = a + b + 32;
    } else {
        double m = std::cos(c / 3333.3) * double(118 - a - b);
        // Where the cosine is negative the carrier part vanishes, and the open level equals the
        // closed one.
        if (m < 0) m = 0;
        level = int(std::sin(c / 2000.0) * m + m * 0.5) + a + b + 32;
    }
    if (level < 0) level = 0;
    if (level > 255) level = 255;
    return BYTE(level);
}

WORD simulated_check_frequency(BYTE radio_type, DWORD* frequency) {
    if (frequency == nullptr) return 0;
    const DWORD f = *frequency;
    // Both ends of the range are allowed. A frequency outside it goes to a fixed value and not to
    // the nearest limit, so for type 2 35000000 becomes 10000000. Types other than 1 and 2 accept
    // everything.
    if (radio_type == 1 && (f < 25000000 || f > 1499999999)) {
        *frequency = 25000000;
        return 1;
    }
    if (radio_type == 2 && (f < 100000 || f > 29999999)) {
        *frequency = 10000000;
        return 1;
    }
    return 0;
}

void simulated_type1_id(scan_id_record* id, const BYTE fleet_map[8]) {
    type1_split(id, fleet_map);
}

scan_vfo_record* simulated_memory_channel(DWORD channel) {
    // The result points into the shared memory itself, so a write through it changes the channel
    // for all devices.
    return channel < SIMULATED_MEMORY_CHANNELS ? &memory[channel] : nullptr;
}

bool simulated_wave_is_open(const device* dev) {
    return wave_descriptor(dev) >= 0;
}

void simulated_wave_close(device* dev) {
    simulated_state& sim = state_of(dev);
    const int fd = wave_descriptor(dev);
    // Closing without an open recording does nothing, so the ops can call this without checking
    // first.
    if (fd < 0) return;
    close(fd);
    sim.wave_file = 0;
    trace_write(TRACE_TAG_WIDE, "OFF", 0);
}

int simulated_wave_open(device* dev) {
    // The old recording ends before the new path is even read, so a failed open leaves the device
    // with none.
    simulated_wave_close(dev);
    // The extra zero byte ends the string even when the path fills its whole field.
    char path[WAVE_PATH_SIZE + 1] = {};
    std::memcpy(path, dev->other_settings_2750 + WAVE_PATH_AT, WAVE_PATH_SIZE);
    if (path[0] == 0) return WAVE_E_OPEN;
    // Read as it plays, within the data chunk its layout holds to the file's size.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return WAVE_E_OPEN;
    wave_layout layout{};
    const int status = wave_read_layout(fd, &layout, &trace_chunk, nullptr);
    if (status != WAVE_OK) {
        // The descriptor has not been handed to the device state yet, so it must be closed here.
        close(fd);
        trace_write("Wave file refused", path, status);
        return status;
    }
    simulated_state& sim = state_of(dev);
    // From here on the state owns the descriptor, and simulated_wave_close releases it.
    sim.wave_file = fd + 1;
    sim.wave_data_pos = 0;
    sim.wave_data_start = layout.data_start;
    sim.wave_data_size = layout.data_size;
    const DWORD rate = layout.format.sample_rate;
    // A sample rate of 0 leaves the VFO as it was; otherwise the recording's rate and centre
    // frequency replace what was tuned.
    if (rate != 0) {
        scan_vfo_record& vfo = dev->current_vfo;
        BYTE* bytes = vfo_bytes(&vfo);
        bytes[VFO_FLAG_WORD_AT] |= 1;
        // The field is reached by its byte offset, which need not suit a DWORD, so the value is
        // copied bytewise.
        std::memcpy(bytes + VFO_VSC_AT, &rate, sizeof rate);
        bytes[VFO_RECORDING_BYTE_AT] = rate != 80000000 ? 1 : 0;
        vfo.frequency = layout.aux.centre_frequency;
        const DWORD intermediate = layout.aux.intermediate_frequency;
        if (intermediate != 0) std::memcpy(bytes + VFO_IF_AT, &intermediate, sizeof intermediate);
    }
    trace_write(TRACE_TAG_WIDE, "ON", 0);
    return WAVE_OK;
}

int simulated_wave_read(device* dev, DWORD count) {
    simulated_state& sim = state_of(dev);
    const int fd = wave_descriptor(dev);
    if (fd < 0) return -1;
    BYTE block[WAVE_READ_BLOCK];
    while (count > 0) {
        const DWORD size = sim.wave_data_size;
        const DWORD position = sim.wave_data_pos;
        if (size == 0) break; // nothing to replay
        DWORD k = count < WAVE_READ_BLOCK ? count : WAVE_READ_BLOCK;
        // The position stays below the size, because it wraps at the end of the loop, so k is at
        // least 1 and the loop always moves on.
        if (k > size - position) k = size - position;
        DWORD done = 0;
        // pread may deliver less than was asked, or be interrupted by a signal, so it is repeated
        // until the block is complete. Nothing is passed on before that.
        while (done < k) {
            const ssize_t got =
                pread(fd, block + done, k - done, off_t(sim.wave_data_start) + position + done);
            if (got < 0 && errno == EINTR) continue;
            // An error, or a file that ends before its layout said, closes the recording. The part
            // of the block already read is dropped.
            if (got <= 0) {
                simulated_wave_close(dev);
                return -1;
            }
            done += DWORD(got);
        }
        // The last argument marks a block that starts at the beginning of the data, which happens
        // again at each replay.
        device_stream_write(dev, k, block, position == 0 ? ON : 0);
        count -= k;
        // Reaching the end wraps to the start, so the recording plays in a loop. With 1000 bytes
        // of data, a position of 900 and a request for 300, the first 100 come from the end and
        // the other 200 from the start.
        sim.wave_data_pos = position + k >= size ? 0 : position + k;
    }
    return 0;
}

WORD simulated_driver_proc(int op, device* dev, void* engine, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    simulated_state& sim = state_of(dev);
    // The higher op range is tested first, because its ops would pass the test for the scan range
    // as well.
    if (op >= DRV_SECOND_MODE_BASE) {
        scan_engine* running = engine_of(engine);
        if (running != nullptr) sim.scan_mode = running->mode;
        return second_hook(dev, running, op - DRV_SECOND_MODE_BASE);
    }
    if (op >= DRV_SCAN_MODE_BASE) {
        scan_engine* running = engine_of(engine);
        const int mode = op - DRV_SCAN_MODE_BASE;
        // reply_squelch uses this to give control channels their own behaviour. Without a known
        // engine the mode comes from the op number, whereas the second hooks above keep the last
        // mode.
        sim.scan_mode = running != nullptr ? running->mode : BYTE(mode);
        return main_hook(dev, running, mode, static_cast<scan_vfo_record*>(pointer));
    }
    switch (op) {
    case DRV_OPEN:
        return simulated_open(dev);
    case DRV_CLOSE:
        simulated_wave_close(dev);
        cancel_reply(dev);
        // A step left armed would run on a closed (or re-used) device slot.
        device_step_cancel(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        simulated_wave_close(dev);
        return start_sequence(dev, 10);
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
        copy_to_current(dev, pointer);
        return start_sequence(dev, 20);
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
        copy_to_current(dev, pointer);
        return start_sequence(dev, 40);
    case DRV_VFO_READ:
        return start_sequence(dev, 60);
    case DRV_VFO_WRITE:
        copy_to_current(dev, pointer);
        return start_sequence(dev, 80);
    case DRV_SPECTRUM:
        copy_to_current(dev, pointer);
        return start_sequence(dev, 106);
    case DRV_MONITOR:
        copy_to_current(dev, pointer);
        return start_sequence(dev, 200);
    case DRV_CHECK_FREQ: {
        if (pointer == nullptr) return 0;
        // The frequency leads the record, which may lie at any address.
        DWORD frequency;
        std::memcpy(&frequency, pointer, sizeof frequency);
        const WORD moved = simulated_check_frequency(dev->Type, &frequency);
        std::memcpy(pointer, &frequency, sizeof frequency);
        return moved;
    }
    case DRV_STOP:
        // State 0 keeps simulated_step from doing anything more. Stopping does not report the
        // command done and does not restore the saved VFO, which is the work of DRV_EPILOG.
        dev->driver_state = 0;
        device_step_cancel(dev);
        simulated_wave_close(dev);
        return SCAN_OK;
    case DRV_BREAK: {
        const BYTE state = dev->driver_state;
        // Only the sweep and the monitor read stop_request. Set during another sequence, it would
        // stay and end the next sweep or monitor as soon as that began.
        if ((state >= 100 && state <= 109) || (state >= 200 && state <= 219)) dev->stop_request = ON;
        return SCAN_OK;
    }
    case DRV_CONTROL:
        // This op carries plain numbers in its pointer arguments: the control value in `pointer`
        // and the byte count in `engine`.
        return simulated_control(dev, DWORD(reinterpret_cast<std::uintptr_t>(pointer)),
                                 DWORD(reinterpret_cast<std::uintptr_t>(engine)));
    case DRV_TRUNK_CHANNEL: {
        if (pointer == nullptr) return 0;
        const BYTE system = static_cast<const scan_channel*>(pointer)->required_system;
        return system == 1 || system == 2 || system == 6 ? 0x4000 : 0;
    }
    case DRV_GET_VOLUME:
        return dev->current_vfo.volume;
    case DRV_SET_VOLUME: {
        const BYTE v = setter_value(pointer, 100);
        sim.volume = v;
        dev->current_vfo.volume = v;
        // The setters store the value at once and mark the change. Here the mark is cleared only
        // when a monitor is stopped.
        sim.volume_change = ON;
        return SCAN_OK;
    }
    case DRV_GET_VSC:
        return sim.vsc;
    case DRV_SET_VSC: {
        const BYTE v = setter_value(pointer, 100);
        sim.vsc_request = v;
        // The VSC level is kept only in the driver's state, whereas volume and squelch are also
        // written to the current VFO.
        sim.vsc = v;
        sim.vsc_change = ON;
        return SCAN_OK;
    }
    case DRV_GET_SQUELCH:
        return sim.squelch_level;
    case DRV_SET_SQUELCH: {
        const BYTE v = setter_value(pointer, 64);
        sim.squelch_level = v;
        dev->current_vfo.squelch_level = v;
        sim.squelch_change = ON;
        return SCAN_OK;
    }
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    default:
        // Ops not handled above report success, so a caller cannot tell them from ops that did
        // something.
        return SCAN_OK;
    }
}
