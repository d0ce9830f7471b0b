// What a simulated receiver hears of trunked systems, tones and DTMF: IDs from the channel's
// lists or its own, rotated grant channels, tones revealed after the reader's delay.
#include "drivers/professional/simulated_internal.h"

#include "core/engine_time.h"

namespace simulated_internal {

// The ID becomes the device's current ID; Type I IDs get their fleet-map parts.
void deliver_id(device* dev, DWORD value, BYTE kind, const BYTE* fleet_map) {
    scan_id_record id{};
    id.value = value;
    id.system = kind;
    if (kind == KIND_TYPE_I) simulated_type1_id(&id, fleet_map);
    dev->current_id = id;
    dev->status_word = WORD(dev->status_word | STATUS_NEW_ID);
}

void rotate(device* dev, const scan_channel* channel) {
    DWORD rotation = dev->grant_channel + 1;
    if (rotation >= channel->entry_count) rotation = 0;
    dev->grant_channel = rotation;
}

void channel_own_id(device* dev, const scan_channel* channel, bool rotate_always) {
    const BYTE kind = channel->hit_id.system;
    if (rotate_always || kind == KIND_EDACS) rotate(dev, channel);
    deliver_id(dev, channel->hit_id.value, kind, channel->reserved_57);
}

void id_hook(device* dev, scan_engine* engine) {
    simulated_sample_hook(dev, engine);
    simulated_state& sim = state_of(dev);
    const DWORD now = engine_tick_now();
    const WORD r = r16();
    if (r % 100 >= WORD(now - sim.sim_request_tick)) return;
    sim.sim_request_tick = now;
    scan_channel* channel = current_channel(engine);
    if (channel == nullptr) return;
    if (engine->id_hold == 0 || (r16() & 3) > 1) {
        const BYTE kind = channel->required_system;
        const DWORD value = id_from_lists(engine, channel);
        rotate(dev, channel);
        deliver_id(dev, value, kind, channel->reserved_57);
    } else {
        channel_own_id(dev, channel, true);
    }
}

void channel_id_hook(device* dev, scan_engine* engine) {
    simulated_sample_hook(dev, engine);
    if (r16() % 9 != 0) return;
    if (const scan_channel* channel = current_channel(engine)) channel_own_id(dev, channel, true);
}

// A DTMF digit the receiver heard goes into the engine's digit buffer.
void dtmf_step(device* dev, scan_engine* engine) {
    simulated_state& sim = state_of(dev);
    if (sim.dtmf_pending == 0 || engine == nullptr) return;
    dev->status_word = WORD(dev->status_word | STATUS_DTMF);
    if (engine->dtmf_tick == 0) engine->dtmf_tick = engine_tick_now();
    // The last byte stays a terminator, so the buffer always reads as text.
    for (size_t i = 0; i + 1 < sizeof engine->dtmf_digits; ++i) {
        if (engine->dtmf_digits[i] == 0) {
            engine->dtmf_digits[i] = char(sim.dtmf_pending);
            break;
        }
    }
    sim.dtmf_pending = 0;
}

WORD tone_reader_hook(device* dev, scan_engine* engine) {
    simulated_state& sim = state_of(dev);
    dtmf_step(dev, engine);
    if (sim.tone_current != 0 && engine_tick_now() - sim.sim_request_tick > sim.sim_id_delay) {
        deliver_id(dev, sim.tone_current, sim.tone_kind_current, channel_fleet_map(dev));
        sim.tone_current = 0;
    }
    return WORD(dev->current_id.value);
}

WORD channel_reader_hook(device* dev, scan_engine* engine) {
    simulated_state& sim = state_of(dev);
    dtmf_step(dev, engine);
    const DWORD now = engine_tick_now();
    if (now - sim.sim_request_tick > 150) {
        sim.sim_request_tick = now;
        if (const scan_channel* channel = current_channel(engine)) channel_own_id(dev, channel, false);
    }
    return WORD(dev->current_id.value);
}

} // namespace simulated_internal
