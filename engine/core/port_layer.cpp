#include "core/port_layer.h"

#include <cstring>

namespace {

port_slot slots[SCAN_MAX_PORTS];

// The snapshot's callback fields show only whether a callback is installed.
constexpr DWORD kCallbackInstalled = 1;

} // namespace

port_slot* port_slot_at(int index) {
    return index >= 0 && index < SCAN_MAX_PORTS ? &slots[index] : nullptr;
}

DWORD port_slot_handle(const port_slot* slot) {
    if (slot < &slots[0] || slot >= &slots[SCAN_MAX_PORTS]) return 0;
    return DWORD(slot - &slots[0]) + 1;
}

port_slot* port_slot_from_handle(DWORD handle) {
    return handle >= 1 && handle <= SCAN_MAX_PORTS ? &slots[handle - 1] : nullptr;
}

port_slot* device_port_slot(const device* dev) {
    return dev ? port_slot_from_handle(dev->port_slot) : nullptr;
}

void port_set_receive_callbacks(port_slot* slot, port_byte_callback byte_callback,
                                port_block_callback block_callback, void* user_data) {
    if (!slot) return;
    slot->byte_callback = byte_callback;
    slot->block_callback = block_callback;
    slot->user_data = user_data;
    slot->snapshot.byte_receive_callback = byte_callback ? kCallbackInstalled : 0;
    slot->snapshot.block_receive_callback = block_callback ? kCallbackInstalled : 0;
    slot->snapshot.user_data = user_data ? kCallbackInstalled : 0;
}

void port_set_wave_callback(port_slot* slot, port_wave_callback callback, void* context) {
    if (!slot) return;
    slot->wave_callback = callback;
    slot->wave_context = callback ? context : nullptr;
    slot->snapshot.wave_callback = callback ? kCallbackInstalled : 0;
    slot->snapshot.wave_context = callback && context ? kCallbackInstalled : 0;
}

void port_reset_rings(port_slot* slot) {
    if (!slot) return;
    std::memset(&slot->snapshot, 0, sizeof slot->snapshot);
    slot->byte_callback = nullptr;
    slot->block_callback = nullptr;
    slot->wave_callback = nullptr;
    slot->user_data = nullptr;
    slot->wave_context = nullptr;
    slot->snapshot.reset_flag = 1;
    slot->snapshot.tx_size = PORT_RING_SIZE;
    slot->snapshot.rx_size = PORT_RING_SIZE;
}
