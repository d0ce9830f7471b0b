#include "drivers/professional/audio_stream.h"

#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "drivers/professional/rx400.h"
#include "win/clock.h"

#include <cstring>

namespace {

constexpr DWORD keepalive_period_ms = 15000;
constexpr DWORD pcm_rate = 16000;
constexpr char keepalive_message[] = {'@', 'p', '_', '1'};

bool is_tentec(DWORD type) {
    return type == 59 || type == 60;
}

bool is_pcm(DWORD type) {
    return type == 133 || type == 134;
}

// 16-bit PCM to the sink in whole samples. A block may end inside a sample: its odd byte is
// carried to the front of the next block, so later samples keep their byte order.
DWORD deliver_pcm(device* dev, const BYTE* block, DWORD length) {
    audio_stream_area& audio = audio_stream_fields(dev);
    port_slot* slot = device_port_slot(dev);
    BYTE joined[PORT_READ_BUFFER_SIZE + 1];
    DWORD count = 0;
    if (audio.carry_present) joined[count++] = audio.carry_byte;
    const DWORD take = length < PORT_READ_BUFFER_SIZE ? length : PORT_READ_BUFFER_SIZE;
    std::memcpy(joined + count, block, take);
    count += take;
    audio.carry_present = count & 1 ? 255 : 0;
    if (count & 1) audio.carry_byte = joined[count - 1];
    const DWORD even = count & ~DWORD(1);
    if (even != 0 && slot != nullptr && slot->wave_callback != nullptr)
        slot->wave_callback(slot->wave_context, joined, even, pcm_rate, 16, 1);
    return take;
}

} // namespace

void audio_stream_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    while (port_rx_get(&slot->snapshot) != PORT_RX_EMPTY) {
    }
}

DWORD audio_stream_block(void*, device* dev, const BYTE* block, DWORD length) {
    audio_stream_area& audio = audio_stream_fields(dev);
    const DWORD source = audio.source_type;
    if (is_tentec(source)) {
        DWORD packets = audio.audio_packets;
        if (!tentec_audio_packet(dev, block, length, &packets)) return 0;
        audio.audio_packets = packets;
        return RX400_AUDIO_PACKET_SIZE;
    }
    if (is_pcm(source) && block != nullptr) return deliver_pcm(dev, block, length);
    return length; // no source known to play: dropped
}

void audio_stream_keepalive(device* dev, const scan_engine* engine) {
    audio_stream_area& audio = audio_stream_fields(dev);
    if (audio.source_type == 0) {
        const device* source = device_find_slot(engine, dev);
        if (source == nullptr) return;
        audio.source_type = source->Type;
        audio.keepalive_ms = is_pcm(source->Type) ? keepalive_period_ms : 0;
    }
    if (audio.keepalive_ms == 0) return;
    DWORD now = engine_tick_now();
    if (TickBefore(now, audio.keepalive_tick)) now = audio.keepalive_tick;
    if (audio.keepalive_sent != 0 && now - audio.keepalive_tick < audio.keepalive_ms) return;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr || port_tx_room(&slot->snapshot) < sizeof keepalive_message) return;
    for (std::size_t i = 0; i < sizeof keepalive_message; ++i)
        port_tx_put(&slot->snapshot, WORD((i + 1 == sizeof keepalive_message ? PORT_ITEM_KIND_END << 8 : 0) |
                                          BYTE(keepalive_message[i])));
    audio.keepalive_tick = now;
    audio.keepalive_sent = 255;
}

void audio_stream_step(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    dev->timer_node = 0;
    if (dev->driver_state == 1) {
        device_command_done(dev);
        return;
    }
    dev->driver_state = 0;
}

WORD audio_stream_driver_proc(int op, device* dev, void* engine, void* pointer) {
    (void)pointer;
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    switch (op) {
    case DRV_OPEN: {
        port_slot* slot = device_port_slot(dev);
        if (slot == nullptr) return SCAN_E_NO_PORT;
        std::memset(&audio_stream_fields(dev), 0, sizeof(audio_stream_area));
        port_set_receive_callbacks(slot, audio_stream_receive, audio_stream_block, dev);
        device_step_cancel(dev);
        device_command_done(dev);
        return SCAN_OK;
    }
    case DRV_CLOSE:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        device_step_cancel(dev);
        device_command_done(dev);
        return SCAN_OK;
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_SCOPE_CONTROL:
        dev->driver_state = 1;
        dev->sample_counter = 0;
        device_step_arm(dev, 10, audio_stream_step);
        return dev->device_number;
    case DRV_ENGINE_STEP:
        audio_stream_keepalive(dev, static_cast<const scan_engine*>(engine));
        return SCAN_OK;
    case DRV_ENGINE_COMMAND:
        audio_stream_keepalive(dev, static_cast<const scan_engine*>(engine));
        return DRV_NOT_HANDLED;
    default:
        // Only the scan core's hooks carry an engine record; other ops put a number (a read
        // length, a control argument) or nothing there, so they never reach the keep-alive.
        if (op >= DRV_SCAN_MODE_BASE) {
            audio_stream_keepalive(dev, static_cast<const scan_engine*>(engine));
            return SCAN_OK;
        }
        return SCAN_E_NOT_SUPPORTED;
    }
}
