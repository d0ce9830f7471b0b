// The OptoScan scan hooks: the channel step (a lone frequency frame, or an RTS toggle onto a
// channel loaded in advance), the preload step, the poll, observe and measurement steps. They
// never wait: the sample time is worked out from the bytes on the line.
#include "drivers/icom_opto/optoscan.h"
#include "drivers/icom_opto/optoscan_decode.h"

#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/engine_time.h"
#include "core/port_io.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/scan_program.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/icom_opto/civ_hooks.h"
#include "win/clock.h"

#include <cstring>

namespace {

constexpr DWORD kPreloadLifeMs = 5000;
constexpr WORD kSaturated = 0x7FFF;

DWORD optoscan_hooks_get32(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
void optoscan_hooks_put32(BYTE* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}

bool optoscan_hooks_is_optocom(const device* dev) {
    return dev->Type == OPTOCOM_TYPE;
}
bool optoscan_hooks_old_456(const device* dev) {
    return dev->Type == OPTOSCAN456_TYPE && optoscan(dev).firmware_major < 18;
}
bool in_remote(const device* dev) {
    return optoscan_hooks_is_optocom(dev) || (dev->link_control_2 & OPTO_REMOTE) != 0;
}
void optoscan_hooks_set_status_bits(device* dev, DWORD bits, bool on) {
    if (on)
        dev->link_control_2 |= bits;
    else
        dev->link_control_2 &= ~bits;
}

WORD optoscan_hooks_count_up(WORD value) {
    return value < kSaturated ? WORD(value + 1) : value;
}

int optoscan_hooks_put_header(const device* dev, BYTE* area, int at) {
    area[at++] = CIV_PREAMBLE;
    area[at++] = CIV_PREAMBLE;
    area[at++] = dev->Address;
    area[at++] = CIV_CONTROLLER_ADDRESS;
    return at;
}

// A switch whose wanted state differs from the board's is set: true when a frame went.
bool set_switch_in_step(device* dev, scan_engine* engine) {
    const optoscan_area& area = optoscan(dev);
    const bool on_03 = (dev->link_control_2 & OPTO_SWITCH_03) != 0;
    if (on_03 != (area.switch_03_wanted != 0)) {
        optoscan_set_switch_b(dev, engine, area.switch_03_wanted != 0);
        return true;
    }
    const bool on_0a = (dev->link_control_2 & OPTO_SWITCH_0A) != 0;
    if (on_0a != (area.switch_0a_wanted != 0)) {
        optoscan_set_switch_a(dev, engine, area.switch_0a_wanted != 0);
        return true;
    }
    return false;
}

void optoscan_hooks_clear_decoded(device* dev) {
    std::memset(dev->driver_block_1, 0, 4);
}

BYTE decoder_mode_for(BYTE code_kind) {
    if (code_kind == 1 || code_kind == 2) return 5;
    if (code_kind == 3) return 4;
    return 0;
}

} // namespace

void optoscan_read_line_squelch(device* dev) {
    port_slot* slot = device_port_slot(dev);
    const BYTE lines = slot != nullptr ? serial_modem_status(slot) : 0;
    dev->squelch_open = (lines & dev->squelch_line_mask) != 0 ? 0xFF : 0;
}

bool optoscan_dcd_squelch(const device* dev) {
    return !optoscan_hooks_old_456(dev) && dev->Option1 == 0;
}

DWORD optoscan_sample_ms(WORD baud, int bytes, WORD cmd_delay, WORD min_lockup) {
    DWORD us = DWORD(bytes) * 1146;
    if (baud > 9600)
        us /= DWORD(baud / 9600);
    else if (baud != 0 && baud < 9600)
        us *= DWORD(9600 / baud);
    return (us + 1000u * cmd_delay + 1000u * min_lockup) / 1000 + 1;
}

WORD optoscan_channel_step(device* dev, scan_engine* engine, scan_vfo_record* channel, int scan_mode) {
    optoscan_area& area = optoscan(dev);
    scan_event_record dropped;
    while (device_event_pop(dev, &dropped) != 0) {
    }
    if (dev->Type == OPTOSCAN456_TYPE && engine != nullptr &&
        device_from_handle(engine->second_device) != dev)
        dev->Option1 = 0xFF;
    civ_pump(dev);
    if (dev->driver_state >= 120 && dev->driver_state <= 128) {
        // The scan takes over from a trunk watch at once.
        dev->stop_request = 0;
        dev->driver_state = 0;
    }
    if (dev->driver_state != 0) return 0xFFFF;
    if (engine != nullptr && engine->countdown < 2 &&
        (scan_mode == SCAN_MODE_SETTLE || scan_mode == SCAN_MODE_CC_RETURN_SETTLE ||
         scan_mode == SCAN_MODE_CC_SETTLE)) {
        civ_bus_abandon_wait(dev);
        civ_pump(dev);
    }
    if (civ_bus_state(dev) != 0) {
        civ_pump(dev);
        return 0xFFFF;
    }
    if (!in_remote(dev)) {
        optoscan_remote_on(dev, engine);
        area.preload_armed = 0;
        return 0xFFFF;
    }
    if (set_switch_in_step(dev, engine)) return 0xFFFF;
    const scan_channel* program =
        engine != nullptr ? program_channel(engine, engine->channel_index) : nullptr;
    if (optoscan_hooks_is_optocom(dev) && area.firmware_major >= 20 &&
        area.trunk_kind_sent != channel->id.system && program != nullptr &&
        (program->chan_flags & 0x4000) != 0 &&
        (scan_mode == SCAN_MODE_CC_RETURN || scan_mode == SCAN_MODE_CC_RETURN_SETTLE ||
         scan_mode == SCAN_MODE_CC_TUNE || scan_mode == SCAN_MODE_CC_SETTLE)) {
        optoscan_set_trunk_kind(dev, engine, *channel);
        return 0xFFFF;
    }

    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    optoscan_hooks_clear_decoded(dev);
    area.dtmf_digit = 0;
    area.byte_215 = 0;
    dev->squelch_open = 0;
    dev->link_control_1 = 0;
    optoscan_hooks_set_status_bits(dev, OPTO_CTCSS | OPTO_DCS | OPTO_DTMF_WAITS, false);
    dev->driver_byte = 0;
    if (program != nullptr) {
        dev->other_settings_2750[1] = program->required_system;
        std::memcpy(dev->other_settings_2750 + 2, program->reserved_57, sizeof program->reserved_57);
    }

    const DWORD now = engine_tick_now();
    if (!optoscan_hooks_is_optocom(dev)) {
        BYTE* clock = dev->driver_block_2 + OPTO_PRELOAD_CLOCK_AT;
        if (TickDifference(now, optoscan_hooks_get32(clock)) < 0) optoscan_hooks_put32(clock, now);
        if (DWORD(TickDifference(now, optoscan_hooks_get32(clock))) > kPreloadLifeMs) {
            area.preload_armed = 0;
            optoscan_hooks_put32(clock, now);
        }
    }

    if (area.preload_armed == 0xFF && area.preload_echo == 0xFF &&
        optoscan_hooks_get32(dev->driver_block_2 + OPTO_PRELOAD_FREQUENCY_AT) == channel->frequency &&
        area.preload_mode == channel->modulation) {
        if (port_slot* slot = device_port_slot(dev)) port_set_control_line(slot, PORT_RTS_TOGGLE);
        if (engine != nullptr) engine->next_sample_tick = now + dev->MaxLockup;
        area.preload_armed = 0;
        area.hit = 0;
        optoscan_hooks_set_status_bits(dev, OPTO_SWITCH_0A,
                                       (dev->link_control_2 & OPTO_PRELOAD_NO_TRUNK) != 0);
        std::memcpy(&dev->current_vfo, channel, sizeof dev->current_vfo);
        return 0;
    }

    if (dev->current_vfo.modulation != channel->modulation) {
        optoscan_set_mode(dev, engine, *channel);
        dev->current_vfo.modulation = channel->modulation;
        return 0xFFFF;
    }

    BYTE* out = civ_transmit_area(dev);
    int at = optoscan_hooks_put_header(dev, out, 0);
    out[at++] = 0x00;
    civ_encode_frequency(optoscan_raster(channel->frequency), out + at);
    at += 5;
    DWORD sample_ms;
    if (!optoscan_dcd_squelch(dev)) {
        // No squelch line: the status request goes out with the frequency.
        out[at++] = CIV_AREA_INNER_END;
        DWORD t = 7;
        if (dev->Baud > 9600)
            t = 7 / DWORD(dev->Baud / 9600);
        else if (dev->Baud != 0 && dev->Baud < 9600)
            t = DWORD(9600 / dev->Baud) * 7;
        if (t < dev->MinLockup) {
            out[at++] = CIV_AREA_PAUSE;
            out[at++] = BYTE(dev->MinLockup - t);
        }
        at = optoscan_hooks_put_header(dev, out, at);
        out[at++] = 0x7F;
        out[at++] = 0x05;
        out[at++] = CIV_END;
        if (icom_civ_send(dev, engine, 0x7F) != 0) return 0xFFFF;
        if (channel->lockup > dev->MaxLockup) channel->lockup = dev->MaxLockup;
        if (channel->lockup < dev->MinLockup) channel->lockup = dev->MinLockup;
        std::memcpy(&dev->current_vfo, channel, sizeof dev->current_vfo);
        sample_ms = 10 + (area.hit != 0 ? dev->MinDwell : 0);
    } else {
        out[at++] = CIV_END;
        int bytes = 11;
        const bool extended = dev->control_byte_0 != 0 && engine != nullptr &&
                              engine->kind != ENGINE_KIND_SLAVE && engine->kind != ENGINE_KIND_PEER &&
                              engine->kind != ENGINE_KIND_MEAS;
        if (extended) bytes += optoscan_hooks_is_optocom(dev) ? 18 : 16;
        if (icom_civ_send(dev, engine, 0) != 0) return 0xFFFF;
        sample_ms = optoscan_sample_ms(dev->Baud, bytes, dev->CmdDelay, dev->MinLockup);
        if (area.hit != 0) sample_ms += dev->MinDwell;
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS) sample_ms += dev->FalseAlarm;
        std::memcpy(&dev->current_vfo, channel, sizeof dev->current_vfo);
    }
    if (engine != nullptr) engine->next_sample_tick = now + sample_ms;
    area.hit = 0;
    return 0;
}

WORD optoscan_preload_channel(device* dev, scan_engine* engine, const scan_vfo_record& channel) {
    civ_pump(dev);
    if (civ_bus_state(dev) != 0) return 0xFFFF;
    BYTE* out = civ_transmit_area(dev);
    int at = optoscan_hooks_put_header(dev, out, 0);
    out[at++] = 0x7F;
    out[at++] = 0x0E;
    civ_encode_frequency(optoscan_raster(channel.frequency), out + at);
    at += 5;
    out[at++] = optoscan_mode_byte(channel.modulation);
    if (optoscan_hooks_is_optocom(dev)) {
        const BYTE kind = channel.id.system;
        if (kind >= 1 && kind <= 6) {
            out[at++] = decoder_mode_for(kind);
            out[at++] = 0x03;
            optoscan_hooks_set_status_bits(dev, OPTO_PRELOAD_NO_TRUNK, false);
        } else {
            out[at++] = 0x00;
            out[at++] = 0x02;
            optoscan_hooks_set_status_bits(dev, OPTO_PRELOAD_NO_TRUNK, true);
        }
    }
    out[at++] = CIV_END;
    if (icom_civ_send(dev, engine, 0) != 0) return 1;
    if (engine != nullptr) {
        const DWORD due =
            engine_tick_now() + optoscan_sample_ms(dev->Baud, optoscan_hooks_is_optocom(dev) ? 18 : 16, 0, 0);
        if (TickDifference(due, engine->next_sample_tick) > 0) engine->next_sample_tick = due;
    }
    optoscan_area& area = optoscan(dev);
    optoscan_hooks_put32(dev->driver_block_2 + OPTO_PRELOAD_FREQUENCY_AT, channel.frequency);
    area.preload_mode = channel.modulation;
    area.preload_armed = 0xFF;
    area.preload_echo = 0;
    return 0;
}

WORD optoscan_poll_step(device* dev, scan_engine* engine, int scan_mode) {
    optoscan_area& area = optoscan(dev);
    civ_pump(dev);
    const bool dcd = optoscan_dcd_squelch(dev);
    if (dcd) {
        optoscan_read_line_squelch(dev);
        dev->sample_counter = optoscan_hooks_count_up(dev->sample_counter);
        if (dev->squelch_open != 0) {
            dev->squelch_sample_counter = optoscan_hooks_count_up(dev->squelch_sample_counter);
            if (area.hit == 0) area.hit = 1;
        } else {
            area.hit = 0;
        }
        if (scan_mode == 3 || scan_mode == 4 || scan_mode == 6 || scan_mode == 25 || scan_mode == 27 ||
            scan_mode == 36)
            return area.hit;
    }
    if (civ_has_reply(dev, OPTO_REPLY_LEVEL)) {
        civ_clear_reply_bits(dev, OPTO_REPLY_LEVEL);
        if (dev->squelch_open != 0) {
            area.hit = dev->signal;
            if (engine != nullptr) aor_add_reading(engine, dev->signal);
        } else {
            area.hit = 0;
        }
    }
    if (civ_has_reply(dev, OPTO_REPLY_SQUELCH)) {
        civ_clear_reply_bits(dev, OPTO_REPLY_SQUELCH);
        dev->sample_counter = optoscan_hooks_count_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            area.hit = 0;
            optoscan_hooks_clear_decoded(dev);
            ++dev->sample_counter; // a closed report counts twice
            return 0;
        }
        dev->squelch_sample_counter = optoscan_hooks_count_up(dev->squelch_sample_counter);
        if (area.hit == 0) area.hit = 1;
    }
    if (civ_bus_state(dev) != 0) return area.hit;
    if (!in_remote(dev)) {
        optoscan_remote_on(dev, engine);
        civ_clear_reply_bits(dev, OPTO_REPLY_STATUS);
        return area.hit;
    }
    if (dcd && area.hit == 0) return 0;
    if (scan_mode <= 4 || !civ_has_reply(dev, OPTO_REPLY_STATUS)) {
        optoscan_read_status(dev, engine);
        return area.hit;
    }
    if (optoscan_hooks_is_optocom(dev)) {
        const BYTE wanted = decoder_mode_for(dev->current_vfo.id.system);
        if (area.decoder_mode != wanted) {
            const BYTE body[] = {0x7F, 0x11, wanted};
            area.decoder_mode = wanted;
            dev->link_control_2 = (dev->link_control_2 & ~DWORD(OPTO_DECODER_MASK)) | DWORD(wanted) << 28;
            civ_send_body(dev, engine, body, 3, 0xFB);
            return area.hit;
        }
    }
    if ((scan_mode == 5 || scan_mode == 7 || scan_mode == 26) && (dev->link_control_2 & OPTO_DTMF_WAITS)) {
        civ_clear_reply_bits(dev, OPTO_REPLY_DTMF);
        const BYTE body[] = {0x7F, 0x08};
        civ_send_body(dev, engine, body, 2, 0x7F);
        civ_clear_reply_bits(dev, OPTO_REPLY_STATUS);
        return area.hit;
    }
    if (scan_mode == 7 && area.switch_0a_wanted == 0) area.switch_0a_wanted = 0xFF;
    if (set_switch_in_step(dev, engine)) return area.hit;
    const DWORD gap = scan_mode == 14                                         ? 10
                      : engine != nullptr && engine->kind == ENGINE_KIND_MEAS ? DWORD(2 * dev->CmdDelay)
                                                                              : 25;
    const DWORD now = engine_tick_now();
    if (TickDifference(now, dev->last_frame_time) < 0) dev->last_frame_time = now;
    if (DWORD(TickDifference(now, dev->last_frame_time)) < gap) return area.hit;
    const BYTE phase = area.poll_phase;
    area.poll_phase = BYTE(phase >= 3 ? 1 : phase + 1);
    if (phase == 1 && (dev->link_control_2 & (OPTO_CTCSS | OPTO_DCS)) &&
        (scan_mode == 5 || scan_mode == 7 || scan_mode == 11 || scan_mode == 12 || scan_mode == 26)) {
        civ_clear_reply_bits(dev, OPTO_REPLY_CODE);
        const BYTE body[] = {0x7F, BYTE((dev->link_control_2 & OPTO_DCS) ? 0x07 : 0x06)};
        civ_send_body(dev, engine, body, 2, 0x7F);
    } else if (phase == 1 || phase == 2) {
        if (optoscan_hooks_old_456(dev)) {
            optoscan_read_status(dev, engine);
            civ_clear_reply_bits(dev, OPTO_REPLY_SQUELCH);
        } else {
            optoscan_read_level(dev, engine);
        }
    } else if (phase == 3) {
        optoscan_read_frequency(dev, engine);
    } else {
        optoscan_read_status(dev, engine);
        civ_clear_reply_bits(dev, OPTO_REPLY_SQUELCH);
    }
    return area.hit;
}

WORD optoscan_observe_step(device* dev, scan_engine* engine, int scan_mode) {
    optoscan_poll_step(dev, engine, scan_mode);
    return dev->sample_counter < dev->ObsReqd ? 1 : 0;
}

WORD optoscan_measure_step(device* dev, scan_engine* engine, int scan_mode) {
    optoscan_area& area = optoscan(dev);
    civ_pump(dev);
    area.preload_armed = 0;
    if (scan_mode == SCAN_MODE_HIT && optoscan_dcd_squelch(dev) && dev->sample_counter == 0) {
        dev->last_frame_time = engine_tick_now();
        optoscan_read_line_squelch(dev);
        dev->sample_counter = 1;
        if (dev->squelch_open == 0) {
            area.hit = 0;
            if (engine != nullptr) aor_measure_closed(dev, engine);
            return 0;
        }
    }
    if (civ_has_reply(dev, OPTO_REPLY_LEVEL)) {
        civ_clear_reply_bits(dev, OPTO_REPLY_LEVEL);
        area.hit = dev->squelch_open != 0 ? BYTE(dev->signal != 0 ? dev->signal : 1) : 0;
        if (engine != nullptr) {
            aor_measure_reading(engine, area.hit);
        }
    }
    if (civ_has_reply(dev, OPTO_REPLY_SQUELCH)) {
        civ_clear_reply_bits(dev, OPTO_REPLY_SQUELCH);
        dev->sample_counter = optoscan_hooks_count_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            area.hit = 0;
            optoscan_hooks_clear_decoded(dev);
            dev->sample_counter = 1;
            if (engine != nullptr) aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = optoscan_hooks_count_up(dev->squelch_sample_counter);
        if (area.hit == 0) area.hit = 1;
    }
    if (civ_bus_state(dev) == 0) {
        if (dev->sample_counter == 0) {
            optoscan_read_status(dev, engine);
            civ_clear_reply_bits(dev, OPTO_REPLY_SQUELCH);
            area.poll_phase = 0;
        } else if (engine != nullptr && engine->signal_obs < dev->ObsReqd) {
            const DWORD now = engine_tick_now();
            if (TickDifference(now, dev->last_frame_time) < 0) dev->last_frame_time = now;
            if (DWORD(TickDifference(now, dev->last_frame_time)) >= dev->FalseAlarm)
                optoscan_read_level(dev, engine);
        }
    }
    return area.hit;
}

WORD optoscan_scan_hook(device* dev, scan_engine* engine, int scan_mode, void* pointer) {
    auto* channel = static_cast<scan_vfo_record*>(pointer);
    switch (scan_mode) {
    case 23:
    case 24:
    case 34:
    case 35:
        optoscan(dev).preload_armed = 0;
        [[fallthrough]];
    case 1:
    case 9:
    case 28:
    case 29:
        if (channel == nullptr) return 0;
        return optoscan_channel_step(dev, engine, channel, scan_mode);
    case 2:
        if (channel == nullptr) return 1;
        return optoscan_preload_channel(dev, engine, *channel);
    case 3:
    case 4:
    case 25:
    case 30:
    case 36:
        return optoscan_observe_step(dev, engine, scan_mode);
    case 5:
    case 6:
    case 7:
    case 11:
    case 12:
    case 13:
    case 14:
        optoscan(dev).preload_armed = 0;
        if (engine != nullptr && engine->kind == ENGINE_KIND_MEAS)
            return optoscan_measure_step(dev, engine, scan_mode);
        return optoscan_poll_step(dev, engine, scan_mode);
    case 27:
        return optoscan_poll_step(dev, engine, scan_mode);
    case 20:
        optoscan(dev).preload_armed = 0;
        [[fallthrough]];
    case 31:
        return optoscan_trunk_step(dev, engine);
    case 21:
    case 32:
        return optoscan_trunk_parse(dev, engine);
    case 22:
    case 33:
        return optoscan_sample_squelch(dev, engine);
    case 26:
        return optoscan_trunk_follow_step(dev, engine);
    default:
        return 0;
    }
}
