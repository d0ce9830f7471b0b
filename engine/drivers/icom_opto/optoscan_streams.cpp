// The OptoCom's raw control-channel streams: with DTR set the board sends the bits of a
// Motorola or EDACS control channel instead of CI-V frames. The port is taken from the CI-V
// bus while a stream runs; its bytes go through the bit decoders into device events, which the
// client reads and the trunk scan modes parse.
#include "drivers/icom_opto/optoscan_decode.h"

#include "core/device_queues.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_io.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/scan_program.h"
#include "drivers/common/type1_split.h"
#include "drivers/icom_opto/civ_hooks.h"
#include "win/clock.h"

#include <cstring>

namespace {

constexpr std::size_t kStreamArea = 512;

motorola_block* motorola_of(device* dev) {
    return reinterpret_cast<motorola_block*>(dev->line_buffers);
}
edacs_block* edacs_of(device* dev) {
    return reinterpret_cast<edacs_block*>(dev->line_buffers);
}

void queue_event(device* dev, scan_event_record event) {
    std::uint64_t now = 0;
    if (engine_precise_time(&now)) event.flags = 0x2;
    event.time_stamp = now;
    device_event_push(dev, &event); // a full queue drops the event; the message goes all the same
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
}

bool stream_running(const device* dev) {
    const civ_bus_block* block = civ_bus_of(dev);
    return block != nullptr && block->suspended != 0;
}

void set_code_block(device* dev, DWORD id, BYTE kind, BYTE channel_kind) {
    dev->current_id.value = id;
    dev->current_id.system = kind;
    if (channel_kind == 1) {
        scan_id_record split = dev->current_id;
        split.system = 1;
        type1_split(&split, dev->other_settings_2750 + 2);
        dev->current_id = split;
    }
}

} // namespace

void optoscan_motorola_receive(void* user_data, device*) {
    auto* dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    motorola_block* block = motorola_of(dev);
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        if (!motorola_osw_feed(BYTE(item), block)) continue;
        scan_event_record event{};
        event.frequency = block->address;
        event.signal_sum = block->command;
        event.sample_count = block->corrected;
        block->ready = 0;
        queue_event(dev, event);
    }
}

void optoscan_edacs_receive(void* user_data, device*) {
    auto* dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    edacs_block* block = edacs_of(dev);
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        edacs_feed(BYTE(item), block);
        if (!edacs_take_event(block)) continue;
        scan_event_record event{};
        event.frequency = block->first;
        event.signal_sum = block->second;
        event.sample_count = block->disagreed;
        queue_event(dev, event);
    }
}

int optoscan_stream_start(device* dev) {
    civ_bus_block* block = civ_bus_of(dev);
    if (block == nullptr) return -1;
    if (block->suspended) return 0;
    if (civ_bus_state(dev) != 0) {
        civ_pump(dev);
        return -1;
    }
    if (civ_bus_suspend(dev) != 0) return -1;
    port_slot* slot = device_port_slot(dev);
    if (slot != nullptr)
        port_set_receive_callbacks(
            slot, dev->current_vfo.id.system == 6 ? optoscan_edacs_receive : optoscan_motorola_receive,
            nullptr, dev);
    std::memset(dev->line_buffers, 0, kStreamArea);
    if (slot != nullptr) port_set_control_line(slot, PORT_DTR_ON);
    dev->link_control_2 |= OPTO_STREAM_RUNNING;
    return 0;
}

int optoscan_stream_stop(device* dev, scan_engine* engine) {
    if (!stream_running(dev)) return -1;
    port_slot* slot = device_port_slot(dev);
    if (slot != nullptr) {
        port_set_control_line(slot, PORT_DTR_OFF);
        port_set_receive_callbacks(slot, nullptr, nullptr, nullptr);
    }
    dev->link_control_2 &= ~DWORD(OPTO_STREAM_RUNNING);
    civ_bus_resume(dev);
    civ_clear_reply_bits(dev, OPTO_REPLY_STATUS);
    // Two pauses with a spare preamble give the board time to leave its stream.
    BYTE* out = civ_transmit_area(dev);
    const BYTE area[] = {
        CIV_AREA_PAUSE, 10,           CIV_PREAMBLE, CIV_PREAMBLE,           CIV_AREA_PAUSE, 10,
        CIV_PREAMBLE,   CIV_PREAMBLE, dev->Address, CIV_CONTROLLER_ADDRESS, 0x7F,           0x05,
        CIV_END};
    std::memcpy(out, area, sizeof area);
    return icom_civ_send(dev, engine, 0x7F);
}

bool optoscan_stream_suspended(const device* dev) {
    return stream_running(dev);
}

void optoscan_motorola_parse(device* dev, scan_engine* engine) {
    scan_event_record event;
    const scan_channel* channel =
        engine != nullptr ? program_channel(engine, engine->channel_index) : nullptr;
    const BYTE kind = channel != nullptr ? channel->required_system : 0;
    while (device_event_pop(dev, &event) != 0) {
        if (engine != nullptr) engine->control_lock = 0xFF; // trunk data seen
        const WORD command = WORD(event.signal_sum & 0x3FF);
        const DWORD f = optoscan_motorola_channel_frequency(command, 0, channel);
        if (f == 0) continue;
        if ((event.signal_sum & 0x400) != 0) return;
        if (kind == 2 && (event.frequency & 0x8) != 0) return;
        set_code_block(dev, event.frequency & 0xFFF0, kind, kind);
        dev->grant_channel = f;
        dev->status_word = WORD(dev->status_word | 0x2);
        return;
    }
}

void optoscan_edacs_parse(device* dev, scan_engine* engine) {
    scan_event_record event;
    while (device_event_pop(dev, &event) != 0) {
        if (engine != nullptr) engine->control_lock = 0xFF; // trunk data seen
        for (const DWORD message : {event.frequency, event.signal_sum}) {
            if ((message & 0xC0000000) != EDACS_GOOD) continue;
            const DWORD d = message & 0x0FFFFFFF;
            if ((d & 0x0FD04000) == 0x0EC00000) {
                set_code_block(dev, d & 0x7FF, dev->current_vfo.id.system, 0);
                dev->grant_channel = (d >> 15) & 0x1F;
                if (dev->grant_channel >= 1 && dev->grant_channel <= 25) {
                    dev->status_word = WORD(dev->status_word | 0x2);
                    return;
                }
            } else if ((d & 0x0FF80000) == 0x0FD00000) {
                dev->grant_channel = (d >> 12) & 0x1F;
            }
        }
    }
}

WORD optoscan_sample_squelch(device* dev, scan_engine*) {
    optoscan_area& area = optoscan(dev);
    optoscan_read_line_squelch(dev);
    if (dev->sample_counter < 0x7FFF) ++dev->sample_counter;
    if (dev->squelch_open != 0) {
        if (dev->squelch_sample_counter < 0x7FFF) ++dev->squelch_sample_counter;
        if (area.hit == 0) area.hit = 1;
    } else {
        area.hit = 0;
    }
    return area.hit;
}

WORD optoscan_trunk_parse(device* dev, scan_engine* engine) {
    const WORD hit = optoscan_sample_squelch(dev, engine);
    if (dev->current_vfo.id.system == 6)
        optoscan_edacs_parse(dev, engine);
    else
        optoscan_motorola_parse(dev, engine);
    return hit;
}

WORD optoscan_trunk_step(device* dev, scan_engine* engine) {
    const WORD hit = optoscan_sample_squelch(dev, engine);
    if (dev->squelch_open == 0) {
        if (engine != nullptr) {
            engine->control_lock = 0;
            engine->countdown = 0;
        }
        return 0;
    }
    const bool running = stream_running(dev);
    if ((dev->link_control_2 & OPTO_SWITCH_0A) && !running) {
        if (civ_bus_state(dev) != 0)
            civ_pump(dev);
        else
            optoscan_set_switch_a(dev, engine, false);
        return hit;
    }
    if (!running) {
        optoscan_stream_start(dev);
        return hit;
    }
    optoscan_trunk_parse(dev, engine);
    return optoscan(dev).hit;
}

WORD optoscan_trunk_follow_step(device* dev, scan_engine* engine) {
    optoscan_area& area = optoscan(dev);
    const bool edacs = dev->current_vfo.id.system == 6;
    if (stream_running(dev)) {
        if (!edacs) {
            optoscan_stream_stop(dev, engine);
            return area.hit;
        }
        optoscan_sample_squelch(dev, engine);
        dev->link_control_2 &= ~DWORD(OPTO_SQUELCH_SEEN | OPTO_LEVEL_SEEN | OPTO_STATUS_SEEN);
        if (dev->squelch_open == 0) {
            optoscan_stream_stop(dev, engine);
            return area.hit;
        }
        scan_event_record event;
        while (device_event_pop(dev, &event) != 0) {
            if (engine != nullptr) engine->call_end = BYTE(engine->call_end | 0x2); // EDACS data seen
            optoscan_stream_stop(dev, engine);
        }
        return area.hit;
    }
    const WORD hit = optoscan_poll_step(dev, engine, SCAN_MODE_VOICE_HIT);
    if (edacs && engine != nullptr) {
        const DWORD status = dev->link_control_2;
        const bool switches = ((status & OPTO_SWITCH_03) != 0) == (area.switch_03_wanted != 0) &&
                              ((status & OPTO_SWITCH_0A) != 0) == (area.switch_0a_wanted != 0);
        const DWORD seen = OPTO_SQUELCH_SEEN | OPTO_LEVEL_SEEN | OPTO_STATUS_SEEN;
        const long since = TickDifference(engine_tick_now(), engine->hit_start_tick);
        if (switches && (status & seen) == seen && engine->signal_obs >= 3 && since >= 250)
            optoscan_stream_start(dev);
    }
    return hit;
}
