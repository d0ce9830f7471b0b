// The sound-card decoder devices: decoded IDs in from the client, out to the engine, and the
// client told which tone the engine's new channel expects.
#include "drivers/professional/null_device.h"

#include "core/notify.h"
#include "core/scan_program.h"
#include "drivers/aor_uniden/uniden_gss.h"
#include "win/messages.h"

#include <cstring>

namespace {

constexpr DWORD decoder_features = 0x3C;
constexpr WORD decoder_tone_wait_ms = 1000;
constexpr std::size_t vfo_id_at = 32;
constexpr std::size_t vfo_system_at = 42;
constexpr std::size_t channel_system_at = 56;
constexpr std::size_t channel_fleet_map_at = 57;
constexpr std::size_t fleet_map_bytes = 8;

BYTE* bytes(device* dev) {
    return reinterpret_cast<BYTE*>(dev);
}

HWND decode_window(device* dev) {
    HWND window = 0;
    std::memcpy(&window, bytes(dev) + DECODER_WINDOW_AT, sizeof window);
    return window;
}

void decoded_id_in(device* dev, const scan_vfo_record* record) {
    const BYTE* r = reinterpret_cast<const BYTE*>(record);
    std::memcpy(&dev->current_id, r + vfo_id_at, sizeof dev->current_id);
    std::memcpy(bytes(dev) + DECODER_WINDOW_AT, r + DECODER_VFO_WINDOW, sizeof(HWND));
    dev->status_word = 2;
}

void channel_change(device* dev, scan_engine* engine, const scan_vfo_record* channel) {
    std::memcpy(&dev->current_vfo, channel, sizeof dev->current_vfo);
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    dev->link_control_1 = 0;
    if (engine != nullptr) {
        if (const scan_channel* current = program_channel(engine, engine->channel_index)) {
            const BYTE* c = reinterpret_cast<const BYTE*>(current);
            bytes(dev)[CHANNEL_SYSTEM_TYPE_AT] = c[channel_system_at];
            std::memcpy(bytes(dev) + CHANNEL_FLEET_MAP_AT, c + channel_fleet_map_at, fleet_map_bytes);
        }
    }
    BYTE& pending = bytes(dev)[DECODER_PENDING_AT];
    const HWND window = decode_window(dev);
    // Only a window that still lives gets the message; otherwise it waits for one that does.
    if (pending == 0 || window == 0 || !IsWindow(window)) return;
    const BYTE* c = reinterpret_cast<const BYTE*>(channel);
    DWORD id = 0;
    std::memcpy(&id, c + vfo_id_at, sizeof id);
    post_client_message(window, WM_SCAN_DECODE, DWORD(dev->device_number) << 16 | c[vfo_system_at], id);
    pending = 0;
}

} // namespace

WORD decoder_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    const scan_vfo_record* record = static_cast<const scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        std::memset(&dev->current_id, 0, sizeof dev->current_id);
        dev->capability_word |= decoder_features;
        dev->status_word = 1;
        dev->ToneWait = decoder_tone_wait_ms;
        return SCAN_OK;
    case DRV_CLOSE:
        return driver_op_none(dev);
    case DRV_MEM_READ:
    case DRV_MEM_WRITE:
    case DRV_VFO_READ:
        if (pointer == nullptr) return SCAN_E_NULL_BUFFER;
        std::memcpy(pointer, &dev->current_vfo, sizeof dev->current_vfo);
        std::memcpy(static_cast<BYTE*>(pointer) + vfo_id_at, &dev->current_id, sizeof dev->current_id);
        return SCAN_OK;
    case DRV_VFO_WRITE:
        if (record == nullptr) return SCAN_E_NULL_BUFFER;
        decoded_id_in(dev, record);
        return SCAN_OK;
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    default:
        break;
    }
    if (op < DRV_SECOND_MODE_BASE) return SCAN_OK;
    const int mode = op - DRV_SECOND_MODE_BASE;
    if (mode == SCAN_MODE_NEXT || mode == SCAN_MODE_SETTLE) {
        if (record != nullptr) channel_change(dev, engine, record);
        return SCAN_OK;
    }
    if (mode != SCAN_MODE_LOOKAHEAD) bytes(dev)[DECODER_PENDING_AT] = 255;
    return WORD(dev->current_id.value);
}
