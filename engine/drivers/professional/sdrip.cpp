// The SDR-IP/NetSDR: entry, open, message framing both ways, the item table, the sample data
// endpoint and the one-item tuning. The command state machine is in sdrip_states.cpp.
#include "drivers/professional/sdrip.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/streams.h"
#include "core/trace.h"
#include "drivers/common/open_sequence.h"
#include "drivers/professional/command_line.h"
#include "drivers/professional/rx400.h"
#include "drivers/professional/wj_fields.h"
#include "win/clock.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr driver_model_defaults defaults_sdrip = {57600, 3, 0, 10, 10, 0, 0, 0, 0, 1, 10000000};
constexpr BYTE sdrip_line_signal_code = 26;
constexpr DWORD sdrip_default_reply_limit_ms = 2000;
constexpr DWORD reply_rerun_ms = 20;
constexpr DWORD sdrip_fallback_frequency = 21400000;
constexpr DWORD full_rate = 80000000;
constexpr DWORD least_rate = 32000;
constexpr DWORD most_rate = 2000000;

DWORD u32_at(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

std::int16_t s16_at(const BYTE* p) {
    return std::int16_t(WORD(p[0] | p[1] << 8));
}

void put_u32(BYTE* p, DWORD value) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(value >> (8 * i));
}

// The receiver's gain byte and the attenuation it stands for.
struct gain_step {
    BYTE attenuation;
    BYTE gain;
};
constexpr gain_step gain_steps[] = {{0, 0x00}, {10, 0xF6}, {20, 0xEC}, {30, 0xE2}};

// The nearest of the four steps the receiver has.
BYTE gain_for(BYTE attenuation) {
    const gain_step* best = &gain_steps[0];
    for (const gain_step& step : gain_steps)
        if (std::abs(int(step.attenuation) - int(attenuation)) <
            std::abs(int(best->attenuation) - int(attenuation)))
            best = &step;
    return best->gain;
}

void bad_item(device* dev, WORD code) {
    trace_write("SDR-IP RX BAD", "Bad Control Item", code);
    dev->link_control_1 = (dev->link_control_1 & ~DWORD(SDRIP_REPLY_ACCEPTED)) | SDRIP_REPLY_REJECTED;
}

// One item of a reply: false when it is unknown or its parameters do not fit.
bool sdrip_take_item(device* dev, WORD code, const BYTE* p, DWORD n) {
    sdrip_area& sdr = sdrip_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    switch (code) {
    case 0x0001: {
        const char* name = dev->Type == NETSDR_TYPE ? "NetSDR" : "SDR-IP";
        return n >= 6 && std::memcmp(p, name, 6) == 0;
    }
    case 0x0002:
    case 0x00B4:
    case 0x00B8:
    case 0x00C5:
        return true;
    case 0x0003:
        if (n < 2) return false;
        sdr.interface_version = s16_at(p);
        return true;
    case 0x0004: {
        if (n < 3 || p[0] > 2) return false;
        const std::int16_t version = s16_at(p + 1);
        std::memcpy(&sdr.versions[p[0]], &version, sizeof version);
        return true;
    }
    case 0x0005:
        if (n < 1) return false;
        sdr.status_code = p[0];
        if (p[0] == 11) sdr.run_state = 1;
        if (p[0] == 12) sdr.run_state = 2;
        return true;
    case 0x0009:
        return n >= 3 && p[0] == 'S' && p[1] == 'D' && p[2] == 'R';
    case 0x0018:
        if (n < 4) return false;
        std::memcpy(sdr.receiver_state, p, 4);
        sdr.run_state = p[1];
        return true;
    case 0x0020:
        if (n < 5 || p[0] > 1) return false;
        if (p[0] == 0)
            vfo.frequency = u32_at(p + 1);
        else
            wj_vfo_set(&vfo, SDRIP_VFO_SECOND_FREQUENCY, 4, std::int32_t(u32_at(p + 1)));
        return true;
    case 0x0038:
        if (n < 2) return false;
        for (const gain_step& step : gain_steps)
            if (step.gain == p[1]) {
                vfo.attenuation = step.attenuation;
                return true;
            }
        return false;
    case 0x0044:
    case 0x0048:
    case 0x008A:
    case 0x00B6:
    case 0x012A: {
        if (n < 2) return false;
        BYTE* field = code == 0x0044   ? &vfo.antenna
                      : code == 0x0048 ? &vfo.volume
                      : code == 0x008A ? &vfo.agc
                      : code == 0x00B6 ? &sdr.item_b6_value
                                       : &sdr.item_12a_value;
        *field = p[1];
        return true;
    }
    case 0x00B0:
        if (n < 5) return false;
        sdr.item_b0_value = u32_at(p + 1);
        return true;
    case 0x00C4:
        if (n < 1) return false;
        sdr.item_c4_value = p[0];
        return true;
    case 0x00D0:
        if (n < 2) return false;
        sdr.item_d0_value = s16_at(p);
        return true;
    default:
        return false;
    }
}

// Holds the bytes of a control message until its header's length has arrived; the reply line
// is the buffer and the receive index what it holds.
void reassemble(device* dev, const BYTE* block, DWORD length) {
    BYTE* held = reinterpret_cast<BYTE*>(device_reply_line(dev));
    for (DWORD i = 0; i < length; ++i) {
        WORD count = dev->receive_index;
        if (count >= DEVICE_LINE_SIZE) count = 0;
        held[count++] = block[i];
        dev->receive_index = count;
        if (count < 2) continue;
        const WORD size = WORD((held[0] | held[1] << 8) & 0x1FFF);
        if (size < 2 || size > DEVICE_LINE_SIZE) {
            // No message is that long or short: drop what is held and look afresh.
            dev->receive_index = 0;
            continue;
        }
        if (count < size) continue;
        dev->receive_index = 0;
        sdrip_control_reply(dev, held, size);
    }
}

WORD sdrip_start(device* dev, BYTE state) {
    return driver_command_start(dev, state, sdrip_step);
}

void sdrip_empty_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    while (port_rx_get(&slot->snapshot) != PORT_RX_EMPTY) {
    }
}

} // namespace

// ---- Messages ------------------------------------------------------------------------------

WORD sdrip_send_item(device* dev, BYTE type, WORD code, const BYTE* parameters, DWORD count) {
    if (parameters == nullptr) count = 0;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    const DWORD total = count + 4;
    if (port_tx_room(&slot->snapshot) < total) return SCAN_E_FULL;
    sdrip_area& sdr = sdrip_fields(dev);
    dev->reply_flag = 0;
    sdr.awaiting_reply = 0;
    BYTE message[4 + 16];
    const WORD header = WORD(total | (type & 7) << 13);
    message[0] = BYTE(header), message[1] = BYTE(header >> 8);
    message[2] = BYTE(code), message[3] = BYTE(code >> 8);
    const DWORD copied = std::min<DWORD>(count, sizeof message - 4);
    if (copied != 0) std::memcpy(message + 4, parameters, copied);
    for (DWORD i = 0; i < 4 + copied; ++i)
        port_tx_put(&slot->snapshot, WORD((i + 1 == 4 + copied ? PORT_ITEM_KIND_END << 8 : 0) | message[i]));
    sdr.awaiting_reply = 255;
    dev->link_control_1 &= ~DWORD(SDRIP_REPLY_ACCEPTED);
    sdr.sent_tick = engine_tick_now();
    return SCAN_OK;
}

int sdrip_reply_overdue(device* dev) {
    sdrip_area& sdr = sdrip_fields(dev);
    const DWORD now = engine_tick_now();
    if (TickBefore(now, sdr.sent_tick)) sdr.sent_tick = now;
    if (now - sdr.sent_tick < sdr.reply_limit_ms) return 0;
    trace_write("SDR-IP", "Too Long!", 1311);
    sdr.sent_tick = now;
    sdr.awaiting_reply = 0;
    return 1;
}

void sdrip_control_reply(device* dev, const BYTE* message, DWORD length) {
    sdrip_area& sdr = sdrip_fields(dev);
    dev->reply_flag = 255;
    sdr.awaiting_reply = 0;
    device_step_cancel(dev);
    if (dev->driver_state != 0) device_step_arm(dev, reply_rerun_ms, sdrip_step);
    if (length == 2) {
        dev->link_control_1 |= SDRIP_REPLY_REJECTED;
        return;
    }
    if (length == 3) {
        dev->link_control_1 = (dev->link_control_1 & ~0xE0000000u) | SDRIP_REPLY_ACK | SDRIP_REPLY_ACCEPTED;
        return;
    }
    if (length < 4) return;
    const BYTE type = BYTE(message[1] >> 5);
    if (type > 1) {
        trace_write("SDR-IP RX BAD", "Bad Message Type", type);
        dev->link_control_1 = (dev->link_control_1 & ~DWORD(SDRIP_REPLY_ACCEPTED)) | SDRIP_REPLY_REJECTED;
        return;
    }
    const WORD code = WORD(message[2] | message[3] << 8);
    if (!sdrip_take_item(dev, code, message + 4, length - 4)) {
        bad_item(dev, code);
        return;
    }
    dev->link_control_1 |= SDRIP_REPLY_ACCEPTED;
}

void sdrip_data_block(device* dev, const BYTE* block, DWORD length) {
    if (block == nullptr || length < 4) return;
    const WORD header = WORD(block[0] | block[1] << 8);
    WORD step = 0;
    if (header == 0x8204 && length == SDRIP_SMALL_PACKET) step = 256;
    if (header == 0x8404 && length == SDRIP_LARGE_PACKET) step = 128;
    if (step == 0) return;
    sdrip_area& sdr = sdrip_fields(dev);
    sdr.sequence_step = step;
    sdr.data_packets = sdr.data_packets + 1;
    const WORD sequence = WORD(block[2] | block[3] << 8);
    // The receiver numbers its packets from 1 and skips 0 when the number wraps.
    WORD expected = WORD(sdr.last_sequence + 1);
    if (expected == 0) expected = 1;
    const WORD gap = sequence != 0 ? WORD(sequence - expected) : 0;
    sdr.last_sequence = sequence;
    WORD counter = WORD(sdr.sequence_counter + gap);
    if (counter < gap) counter = WORD(counter + 1);
    // A new stream (0) or a lost packet: what the current buffer holds no longer joins on.
    const bool restart = sequence == 0 || gap != 0;
    if (dev->Flags & 0x200) device_stream_write(dev, length - 4, block + 4, restart ? 1 : 0);
    counter = WORD(counter + step);
    sdr.sequence_counter = counter == 0 ? 1 : counter;
}

DWORD sdrip_receive(void*, device* dev, const BYTE* block, DWORD length) {
    if (block == nullptr) return length;
    if (dev->Flags & 0x4000)
        sdrip_data_block(dev, block, length);
    else
        reassemble(dev, block, length);
    return length;
}

// ---- Tuning --------------------------------------------------------------------------------

namespace {

void send_state(device* dev, const BYTE (&state)[4]) {
    sdrip_send_item(dev, SDRIP_SET_ITEM, 0x0018, state, 4);
}

void trace_label(const char* label, DWORD number) {
    trace_write("SDR", label, int(number));
}

} // namespace

DWORD sdrip_apply_vfo(device* dev, scan_vfo_record* request) {
    sdrip_area& sdr = sdrip_fields(dev);
    scan_vfo_record& current = dev->current_vfo;
    request->flags = WORD(request->flags & ~1u);
    if (request->attenuation != current.attenuation) {
        const BYTE parameters[2] = {0, gain_for(request->attenuation)};
        sdrip_send_item(dev, SDRIP_SET_ITEM, 0x0038, parameters, 2);
        current.attenuation = request->attenuation;
        return sdr.reply_limit_ms;
    }
    if (request->antenna != current.antenna) {
        const BYTE parameters[2] = {0, request->antenna};
        sdrip_send_item(dev, SDRIP_SET_ITEM, 0x0044, parameters, 2);
        current.antenna = request->antenna;
        return sdr.reply_limit_ms;
    }
    DWORD rate = DWORD(wj_vfo_get(*request, SDRIP_VFO_SAMPLE_RATE, 4));
    if (rate >= 1 && rate <= most_rate) {
        request->reserved_90 = 1;
        rate = std::clamp(rate, least_rate, most_rate);
    } else {
        request->reserved_90 = 0;
        rate = full_rate;
    }
    wj_vfo_set(request, SDRIP_VFO_SAMPLE_RATE, 4, std::int32_t(rate));
    const DWORD current_rate = DWORD(wj_vfo_get(current, SDRIP_VFO_SAMPLE_RATE, 4));
    const DWORD second = DWORD(wj_vfo_get(*request, SDRIP_VFO_SECOND_FREQUENCY, 4));
    const DWORD current_second = DWORD(wj_vfo_get(current, SDRIP_VFO_SECOND_FREQUENCY, 4));
    const BYTE mode = request->reserved_90;
    const bool differs = rate != current_rate || request->frequency != current.frequency ||
                         second != current_second || mode != current.reserved_90;
    if (sdr.run_state != 1 && differs) {
        sdrip_send_run_state(dev, 0, mode);
        sdr.run_state = 1;
        trace_label("STOP", mode);
    } else if (rate != current_rate) {
        BYTE parameters[5] = {0};
        put_u32(parameters + 1, rate);
        sdrip_send_item(dev, SDRIP_SET_ITEM, 0x00B8, parameters, 5);
        wj_vfo_set(&current, SDRIP_VFO_SAMPLE_RATE, 4, std::int32_t(rate));
        trace_label("SAMP RATE", rate);
    } else if (request->frequency != current.frequency) {
        BYTE parameters[6] = {0};
        put_u32(parameters + 1, request->frequency);
        sdrip_send_item(dev, SDRIP_SET_ITEM, 0x0020, parameters, 6);
        current.frequency = request->frequency;
        trace_label("NCO FREQ", request->frequency);
    } else if (second == current_second) {
        if (sdr.run_state == 2 && mode == current.reserved_90) return 0;
        sdrip_send_run_state(dev, 1, mode);
        sdr.run_state = 2;
        current.reserved_90 = mode;
        trace_label("START", mode);
    } else {
        if (dev->Type == SDRIP_TYPE) {
            BYTE parameters[6] = {1};
            put_u32(parameters + 1, second);
            sdrip_send_item(dev, SDRIP_SET_ITEM, 0x0020, parameters, 6);
        }
        wj_vfo_set(&current, SDRIP_VFO_SECOND_FREQUENCY, 4, std::int32_t(second));
        trace_label("IND FREQ", second);
        // The NetSDR has no second channel: nothing went out, so nothing is awaited.
        if (dev->Type != SDRIP_TYPE) return sdrip_apply_vfo(dev, request);
    }
    return sdr.reply_limit_ms;
}

void sdrip_send_run_state(device* dev, BYTE which, BYTE sample_mode) {
    static constexpr BYTE stop[4] = {0, 1, 0, 0};
    static constexpr BYTE start_full[4] = {1, 2, 1, 16};
    static constexpr BYTE start_decimated[4] = {0x81, 2, 0, 32};
    static constexpr BYTE idle[4] = {1, 1, 1, 16};
    if (which == 0) send_state(dev, stop);
    if (which == 1) send_state(dev, sample_mode == 1 ? start_decimated : start_full);
    if (which == 2) send_state(dev, idle);
}

WORD sdrip_check_frequency(scan_vfo_record* record) {
    if (record == nullptr) return 0;
    if (record->frequency >= 10000 && record->frequency < 34000000) return 0;
    record->frequency = sdrip_fallback_frequency;
    return 1;
}

// ---- Entry ---------------------------------------------------------------------------------

namespace {

WORD sdrip_tune_channel(device* dev, scan_engine* engine, scan_vfo_record* record) {
    if (dev->driver_state != 0 || record == nullptr) return 0xFFFF;
    const DWORD wait = sdrip_apply_vfo(dev, record);
    if (wait != 0) {
        if (engine != nullptr) {
            if (engine->countdown < wait) engine->countdown = WORD(std::min<DWORD>(wait, 0xFFFF));
            engine->next_delay = wait;
        }
        return 0xFFFF;
    }
    dev->squelch_open = 0;
    dev->signal = 0;
    dev->link_control_1 = 0;
    if (engine != nullptr) engine->next_sample_tick = engine_tick_now() + round_trip_settle_ms(dev);
    dev->sample_counter = 0;
    return 0;
}

} // namespace

WORD sdrip_open(device* dev) {
    driver_fill_defaults(dev, defaults_sdrip);
    dev->Sbits = 0;
    dev->Parity = 0;
    dev->Signal = sdrip_line_signal_code;
    sdrip_area& sdr = sdrip_fields(dev);
    std::memset(&sdr, 0, sizeof sdr);
    sdr.reply_limit_ms = sdrip_default_reply_limit_ms;
    return driver_open_sequence_start(dev, sdrip_empty_receive, sdrip_receive,
                                      (dev->Flags & 0x4000) ? 200 : 1, sdrip_step);
}

WORD sdrip_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    switch (op) {
    case DRV_OPEN:
        return sdrip_open(dev);
    case DRV_CLOSE:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        return sdrip_start(dev, (dev->Flags & 0x4000) ? 210 : 190);
    case DRV_VFO_WRITE: {
        // The forced re-send needs the record it compares against.
        if (record == nullptr) return SCAN_E_NULL_BUFFER;
        driver_copy_record(&dev->requested_vfo, record);
        scan_vfo_record& current = dev->current_vfo;
        const scan_vfo_record& request = dev->requested_vfo;
        current.attenuation = BYTE(~request.attenuation);
        current.antenna = BYTE(~request.antenna);
        current.frequency = ~request.frequency;
        wj_vfo_set(&current, SDRIP_VFO_SECOND_FREQUENCY, 4,
                   ~wj_vfo_get(request, SDRIP_VFO_SECOND_FREQUENCY, 4));
        current.reserved_90 = BYTE(~request.reserved_90);
        wj_vfo_set(&current, SDRIP_VFO_SAMPLE_RATE, 4, ~wj_vfo_get(request, SDRIP_VFO_SAMPLE_RATE, 4));
        return sdrip_start(dev, 80);
    }
    case DRV_SPECTRUM:
        dev->Flags |= 0x200;
        return SCAN_OK;
    case DRV_MONITOR:
        driver_copy_record(&dev->requested_vfo, pointer);
        return sdrip_start(dev, 150);
    case DRV_CHECK_FREQ:
        return sdrip_check_frequency(record);
    case DRV_STOP:
        dev->Flags &= ~DWORD(0x200);
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_BREAK:
        dev->Flags &= ~DWORD(0x200);
        sdrip_send_run_state(dev, 2, 0);
        sdrip_fields(dev).run_state = 1;
        return SCAN_OK;
    case DRV_CONTROL:
        if (value == CONTROL_STREAM_START) dev->Flags |= 0x200;
        if (value == CONTROL_STREAM_STOP) dev->Flags &= ~DWORD(0x200);
        return SCAN_OK;
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VOLUME:
    case DRV_SET_VOLUME:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        return sdrip_tune_channel(dev, engine, record);
    default:
        return SCAN_OK;
    }
}
