// The settings-only device.
#include "drivers/professional/null_device.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD control_squelch_open = 32;
constexpr DWORD control_squelch_closed = 33;
constexpr std::size_t ext_signal_byte = 8;

} // namespace

WORD null_driver_proc(int op, device* dev, void*, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    const DWORD value = DWORD(reinterpret_cast<std::uintptr_t>(pointer));
    switch (op) {
    case DRV_VFO_WRITE: {
        if (pointer == nullptr) return SCAN_E_NULL_BUFFER;
        std::memcpy(&dev->current_vfo, pointer, sizeof dev->current_vfo);
        const BYTE* record = static_cast<const BYTE*>(pointer);
        dev->squelch_open = record[NULL_VFO_SQUELCH];
        dev->signal = record[NULL_VFO_SIGNAL];
        return SCAN_OK;
    }
    case DRV_CONTROL:
        if (value == control_squelch_open) dev->squelch_open = 255;
        if (value == control_squelch_closed) dev->squelch_open = 0;
        return SCAN_OK;
    case DRV_GET_SQUELCH:
        return dev->requested_vfo.squelch_level;
    case DRV_SET_SQUELCH:
        dev->requested_vfo.squelch_level = BYTE(value);
        return SCAN_OK;
    case DRV_EXT_COMMAND:
        if (pointer == nullptr) return SCAN_E_NULL_BUFFER;
        dev->signal = static_cast<const BYTE*>(pointer)[ext_signal_byte];
        return SCAN_OK;
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_CHECK_CHANNEL:
    case DRV_GET_VOLUME:
    case DRV_SET_VOLUME:
    case DRV_GET_VSC:
    case DRV_SET_VSC:
    case DRV_GET_DSP:
        return SCAN_E_NOT_SUPPORTED;
    default:
        return SCAN_OK;
    }
}
