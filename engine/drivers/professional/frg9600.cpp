// The FRG-9600 entry, tuning and squelch sampling.
#include "drivers/professional/frg9600.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"

#include <cstring>

namespace {

constexpr driver_model_defaults frg9600_defaults = {4800, 3, 1, 20, 100, 25, 5, 20, 100, 2, 10000000};
constexpr BYTE default_signal_code = 2;
constexpr BYTE set_frequency = 0x0A;
// Mode byte per modulation code.
constexpr BYTE mode_bytes[16] = {0x16, 0x15, 0x17, 0x11, 0x10, 0x11, 0x11, 0x11,
                                 0x11, 0x10, 0x11, 0x16, 0x14, 0x16, 0x16, 0x16};
constexpr DWORD top_hz = 905000000;
constexpr DWORD substitute_hz = 400000000;
constexpr DWORD converter_offset_hz = 100000000;
constexpr WORD crossing_lockup_ms = 30;

void put(port_slot* slot, WORD item) {
    port_tx_put(&slot->snapshot, port_item(item));
}

// The edge below which a modified receiver tunes through its up-converter; 0 for none.
DWORD converter_edge(BYTE modification) {
    return modification == 1 ? 60000000 : modification == 2 ? 30000000 : 0;
}

} // namespace

void frg9600_bcd(DWORD f, BYTE out[4]) {
    DWORD d = 100000000;
    for (int i = 0; i < 4; ++i, d /= 100) {
        out[i] = BYTE(((f / d) * 16 + (f % d) / (d / 10)) & 0xFF);
        f = (f % d) % (d / 10);
    }
}

WORD frg9600_check_frequency(const device* dev, scan_vfo_record* record) {
    if (record == nullptr) return SCAN_OK;
    DWORD low = 60000000;
    if (dev->Option1 == 1 || dev->Option1 == 2) low = 100000;
    if (dev->Option1 == 3) low = 30000000;
    const DWORD f = record->frequency;
    if (f >= low && f < top_hz) return 0;
    record->frequency = substitute_hz;
    return 1;
}

void frg9600_tune(device* dev, scan_engine* engine, scan_vfo_record* record) {
    scan_vfo_record& r = *record;
    scan_vfo_record& current = dev->current_vfo;
    r.flags = WORD(r.flags & ~1u);
    const DWORD previous = current.frequency;
    if (dev->Slew != 0) {
        const DWORD jump = r.frequency > previous ? r.frequency - previous : previous - r.frequency;
        r.lockup = WORD(r.lockup + jump / dev->Slew);
    }
    port_slot* slot = device_port_slot(dev);
    if (slot != nullptr) put(slot, set_frequency);
    DWORD f = r.frequency;
    if (const DWORD edge = converter_edge(dev->Option1)) {
        const bool below = f < edge;
        if (below) f += converter_offset_hz;
        if (slot != nullptr) port_set_control_line(slot, below ? PORT_DTR_ON : PORT_DTR_OFF);
        if (below != (previous < edge)) r.lockup = WORD(r.lockup + crossing_lockup_ms);
    }
    BYTE bcd[4];
    frg9600_bcd(f, bcd);
    if (slot != nullptr)
        for (BYTE b : bcd)
            put(slot, b);
    DWORD settle_ms = 10;
    if (r.modulation != current.modulation) {
        const BYTE mode = mode_bytes[r.modulation & 15];
        if (slot != nullptr) {
            put(slot, WORD(PORT_ITEM_PAUSE + (dev->CmdDelay > 255 ? 255 : dev->CmdDelay)));
            put(slot, mode);
            for (int i = 0; i < 4; ++i)
                put(slot, 0);
        }
        if (mode > 0x15) r.lockup = WORD(r.lockup + dev->AmAddLock);
        settle_ms = DWORD(dev->CmdDelay) + 20;
    }
    std::memcpy(&current, &r, sizeof current);
    WORD lockup = current.lockup;
    if (lockup > dev->MaxLockup) lockup = dev->MaxLockup;
    if (lockup < dev->MinLockup) lockup = dev->MinLockup;
    current.lockup = lockup;
    if (engine != nullptr) engine->next_sample_tick = engine_tick_now() + settle_ms + lockup;
}

void frg9600_squelch_sample(device* dev) {
    const port_slot* slot = device_port_slot(dev);
    const BYTE lines = slot != nullptr ? slot->snapshot.line_bits : 0;
    bool open = (lines & dev->squelch_line_mask) != 0;
    if (dev->squelch_line_inverted != 0 && dev->squelch_line_mask != 0) open = !open;
    dev->squelch_open = open ? 255 : 0;
    dev->sample_counter = aor_counted_up(dev->sample_counter);
    if (open) dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
}

WORD frg9600_open(device* dev) {
    driver_fill_defaults(dev, frg9600_defaults);
    if (dev->Signal == 0) dev->Signal = default_signal_code;
    if (dev->PassThru != 0 && dev->Option1 != 0) return FRG9600_E_NEEDS_OWN_PORT;
    if (device_port_slot(dev) == nullptr) return SCAN_E_NO_PORT;
    return SCAN_OK;
}

WORD frg9600_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    scan_vfo_record* record = static_cast<scan_vfo_record*>(pointer);
    switch (op) {
    case DRV_OPEN:
        return frg9600_open(dev);
    case DRV_MEM_READ:
    case DRV_MEM_WRITE:
    case DRV_VFO_READ:
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_MONITOR:
    case DRV_RAW_COMMAND:
    case DRV_CHECK_CHANNEL:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_VFO_WRITE:
        // Done once queued: with the port gone nothing would reach the receiver.
        if (device_port_lost(dev)) return SCAN_E_NO_PORT;
        if (record != nullptr) frg9600_tune(dev, nullptr, record);
        return SCAN_OK;
    case DRV_CHECK_FREQ:
        return frg9600_check_frequency(dev, record);
    case DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE:
        if (record != nullptr) frg9600_tune(dev, engine, record);
        return SCAN_OK;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_CONFIRM:
        frg9600_squelch_sample(dev);
        return engine != nullptr && engine->countdown != 0 ? 1 : 0;
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_HANG:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_TONE_RECHECK:
    case DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW:
        frg9600_squelch_sample(dev);
        return dev->squelch_open != 0 ? 0xFFFF : 0;
    default:
        return SCAN_OK;
    }
}
