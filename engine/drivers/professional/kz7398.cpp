// The KZ-7398: the WJ-860x design with a wake-up, a completion mask on its command sequences,
// its own status phases, and its audio stream, announced by "AUD" headers on the reply link
// and handed to the port slot's wave sink as 8-bit samples at 8000 a second.
#include "drivers/professional/wj860x.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/scpi_helpers.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr BYTE dc4 = 0x14;
constexpr BYTE kz7398_ack = 0x06;
constexpr BYTE nak = 0x15;
constexpr BYTE esc = 0x1B;
constexpr long reply_timeout_ms = 2000;
constexpr DWORD answer_wait_ms = 500; // a command waits this long for an unanswered query
constexpr DWORD scan_reply_ms = 1000; // a scan poll gives a query up after this
constexpr BYTE connection_ieee488 = 4;
constexpr std::size_t header_length = 11; // "AUD f,nnnn,"

void kz7398_send_text(device* dev, const char* text) {
    scpi_cmd_begin(dev, text);
    scpi_cmd_send(dev);
}

void send_full_status(device* dev) {
    kz7398_status_query(dev, 255);
    scpi_cmd_send(dev);
}

bool complete(const device* dev) {
    return (dev->link_control_1 & KZ7398_COMPLETE) == KZ7398_COMPLETE;
}

// A command arriving while a query is unanswered waits for it, at most answer_wait_ms.
bool waiting_for_answer(device* dev) {
    wj_area& wj = wj_fields(dev);
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.command_start_tick)) wj.command_start_tick = now;
    return wj.reply_pending != 0 && now - wj.command_start_tick < answer_wait_ms;
}

bool reply_missing(device* dev, BYTE& state, bool* again) {
    if (dev->reply_flag != 0) return false;
    dev->reply_flag = 255;
    state = BYTE(state - 1);
    *again = true;
    return true;
}

void hand_audio(port_slot* slot, const BYTE* data, DWORD length) {
    if (slot->wave_callback != nullptr)
        slot->wave_callback(slot->wave_context, data, length, KZ7398_AUDIO_RATE, KZ7398_AUDIO_BITS, 0);
}

// The last 11 characters of the line are an audio header: "AUD", blank, flag, ',', four
// characters, ','.
bool ends_in_audio_header(const char* line, WORD length) {
    if (length < header_length) return false;
    const char* h = line + length - header_length;
    return h[0] == 'A' && h[1] == 'U' && h[2] == 'D' && h[3] == ' ' && h[5] == ',' && h[10] == ',';
}

long kz7398_run(device* dev, bool* again) {
    BYTE& state = dev->driver_state;
    wj_area& wj = wj_fields(dev);
    switch (state) {
    case 1: {
        trace_write("WJ", "Open", state);
        dev->link_control_1 = 0;
        // The receiver wakes on DC4 and a line end a moment later.
        if (port_slot* slot = device_port_slot(dev)) {
            port_tx_put(&slot->snapshot, dc4);
            port_tx_put(&slot->snapshot, WORD(PORT_ITEM_KIND_PAUSE << 8 | 10));
            port_tx_put(&slot->snapshot, WORD(PORT_ITEM_KIND_END << 8 | '\n'));
        }
        kz7398_send_text(dev, "*IDN?");
        state = 2;
        return reply_timeout_ms;
    }
    case 2:
        if (!(dev->link_control_1 & 0x10)) {
            dev->reply_flag = 255;
            state = 1;
            *again = true;
            return 0;
        }
        dev->link_control_1 = 0;
        kz7398_send_text(dev, "*RST;*CLS;*ESE0;OPR1;AUS0,8,8;FRG?");
        wj.audio_route_on = 0;
        state = 3;
        return reply_timeout_ms;
    case 15:
        std::memset(&wj.esr_value, 0, 6);
        if (reply_missing(dev, state, again)) return 0;
        kz7398_send_text(dev, "*ESE56;*SRE49;SGV?");
        state = 16;
        return reply_timeout_ms;
    case 16:
        if (reply_missing(dev, state, again)) return 0;
        trace_write("WJ", "Init done", state);
        wj_remote_enabled(dev) = 255;
        device_command_done(dev);
        return -1;
    case 20:
    case 40:
    case 60:
    case 80:
        if (waiting_for_answer(dev)) return 100;
        if (state == 80) break; // applies the request as the family does
        dev->link_control_1 = 0;
        if (state == 20) {
            scpi_cmd_int(dev, "RCE", dev->current_vfo.channel_number);
            scpi_cmd_begin(dev, "*OPC?");
            scpi_cmd_send(dev);
            state = 23;
            return reply_timeout_ms;
        }
        if (state == 60) {
            send_full_status(dev);
            state = 61;
            return reply_timeout_ms;
        }
        break; // 40: applies and stores as the family does
    case 24:
    case 61:
    case 82:
        if (complete(dev)) {
            device_command_done(dev);
            return -1;
        }
        return device_ask_again(dev, BYTE(state - 1), DEVICE_ASK_TRIES, 0, again);
    case 42:
        if (!complete(dev)) return device_ask_again(dev, 41, DEVICE_ASK_TRIES, 0, again);
        scpi_cmd_int(dev, "STO", dev->requested_vfo.channel_number);
        scpi_cmd_send(dev);
        state = 43;
        return 100;
    case 81:
        dev->link_control_1 &= ~KZ7398_COMPLETE;
        send_full_status(dev);
        state = 82;
        return reply_timeout_ms;
    case 190:
        trace_write("WJ", "Cleanup", state);
        kz7398_send_text(dev, "*RST;*CLS;*ESE0;OPR1;FRQ162.550;DET2;BWS0;AUS0,8,8;SGV?");
        wj.audio_route_on = 0;
        state = 191;
        return 500;
    case 191:
        trace_write("WJ", "Cleanup", state);
        device_command_done(dev);
        return -1;
    default:
        break;
    }
    return wj860x_run(dev, again);
}

} // namespace

WORD kz7398_open(device* dev) {
    return wj860x_open(dev);
}

void kz7398_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), kz7398_step, kz7398_run);
}

void kz7398_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    wj_area& wj = wj_fields(dev);
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        if ((received & PORT_ITEM_LINE_ERROR_BITS) != 0) {
            dev->receive_index = 0;
            continue;
        }
        const BYTE byte = BYTE(received);
        if (wj.audio_bytes != 0) {
            hand_audio(slot, &byte, 1);
            --wj.audio_bytes;
            continue;
        }
        if (wj.esc_pending != 0) {
            wj.esc_pending = 0;
            wj860x_service_request(dev, byte);
            continue;
        }
        if (byte == esc) {
            wj.esc_pending = 255;
            continue;
        }
        if (byte == kz7398_ack || byte == nak || byte == '\r') continue;
        const WORD index = dev->receive_index; // a copy: the field is packed
        WORD length = index < DEVICE_LINE_LIMIT ? index : 0;
        if (byte == '\n') {
            dev->receive_index = 0;
            if (length == 0) continue;
            line[length] = 0;
            wj860x_parse_reply(dev, line);
            continue;
        }
        if (byte < 32 || byte >= 0x80) continue;
        line[length++] = char(byte);
        // Binary audio follows the header's second comma: parse it now, not at a line end.
        if (length > 10 && ends_in_audio_header(line, length)) {
            line[length] = 0;
            dev->receive_index = 0;
            wj860x_parse_reply(dev, line);
            continue;
        }
        dev->receive_index = length;
    }
}

DWORD kz7398_stream_block(void*, device* dev, const BYTE* data, DWORD length) {
    wj_area& wj = wj_fields(dev);
    port_slot* slot = device_port_slot(dev);
    if (wj.audio_bytes == 0 || slot == nullptr || slot->wave_callback == nullptr || data == nullptr) return 0;
    const DWORD taken = length < wj.audio_bytes ? length : wj.audio_bytes;
    hand_audio(slot, data, taken);
    wj.audio_bytes -= taken;
    return taken;
}

bool kz7398_audio_route(device* dev) {
    wj_area& wj = wj_fields(dev);
    if (dev->Type != KZ7398_TYPE) return false;
    const bool wanted = (dev->Flags & KZ7398_FLAG_AUDIO) != 0;
    if (wanted && wj.audio_route_on == 0) {
        scpi_cmd_begin(dev, "AUS1,8,8");
        wj.audio_route_on = 255;
        return true;
    }
    if (!wanted && wj.audio_route_on != 0) {
        scpi_cmd_begin(dev, "AUS0,8,8");
        wj.audio_route_on = 0;
        return true;
    }
    if (!wanted) return false;
    scpi_cmd_begin(dev, "AUD?");
    return true;
}

BYTE kz7398_status_query(device* dev, BYTE phase) {
    if (phase != 255 && (phase & 1) != 0 && kz7398_audio_route(dev)) return BYTE(phase + 1);
    switch (phase / 2) {
    case 0:
    case 2:
    case 4:
        scpi_cmd_begin(dev, "SGV?");
        return BYTE(phase + 1);
    case 1:
        scpi_cmd_begin(dev, "FRQ?;DET?;AFC?;AGC?;SQL?");
        return BYTE(phase + 1);
    case 3:
        scpi_cmd_begin(dev, "ATN?;BFO?;BWA?;ANL?;RFS?");
        return BYTE(phase + 1);
    case 5:
        scpi_cmd_begin(dev, "BWC?;FLT?;FSM?;DEC?;SQL?");
        return 0;
    case 127:
        scpi_cmd_begin(dev, "FRQ?;DET?;AFC?;AGC?;ATN?;BFO?;BWS?;ANL?;FLT?;FSM?;DEC?;RFS?;SQL?;VOL?");
        return phase;
    default:
        return phase;
    }
}

WORD kz7398_control(device* dev, scan_engine*, DWORD value) {
    switch (value) {
    case 9:
        kz7398_send_text(dev, "CTL2");
        break;
    case 10:
        kz7398_send_text(dev, "CTL1");
        break;
    case 11:
        kz7398_send_text(dev, "REF0");
        break;
    case 12:
        kz7398_send_text(dev, "REF2");
        break;
    case 23:
        // Over GPIB an audio block longer than one reply arrives in pieces with the server's
        // service requests between them, which would be taken for audio: no stream there.
        if (dev->ConnectType == connection_ieee488) return SCAN_E_NOT_SUPPORTED;
        dev->Flags |= KZ7398_FLAG_AUDIO;
        break;
    case 24:
        dev->Flags &= ~KZ7398_FLAG_AUDIO;
        break;
    default:
        wj_remote_switch(dev, value);
        break;
    }
    return 0;
}

BYTE kz7398_scan_poll(device* dev, scan_engine* engine) {
    wj_area& wj = wj_fields(dev);
    if ((dev->link_control_1 & 0x8) != 0 && !wj860x_take_reading(dev, engine)) return 0;
    if (dev->driver_state != 0) return wj.open_signal;
    const DWORD now = engine_tick_now();
    if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
    if (wj.reply_pending != 0 && now - wj.last_poll_tick > scan_reply_ms) {
        trace_write("WJ", "SCAN SIGNAL TIMEOUT", wj.reply_pending);
        wj.reply_pending = 0;
    }
    if (wj.reply_pending == 0) wj860x_idle_poll(dev, engine, 50);
    return wj.open_signal;
}

WORD kz7398_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return kz7398_open(dev);
    case DRV_CHECK_FREQ:
        return wj860x_check_frequency(dev, engine, static_cast<DWORD*>(pointer));
    case DRV_CONTROL:
        return kz7398_control(dev, engine, DWORD(reinterpret_cast<std::uintptr_t>(pointer)));
    case DRV_MEM_READ:
    case DRV_MEM_TO_VFO:
    case DRV_MEM_WRITE:
    case DRV_VFO_TO_MEM:
    case DRV_VFO_READ:
    case DRV_VFO_WRITE:
        wj_fields(dev).command_start_tick = engine_tick_now();
        break;
    default:
        break;
    }
    return wj860x_common_op(op, dev, engine, pointer);
}
