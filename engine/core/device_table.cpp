// Device open and close, and the device lookups drivers use.
#include "core/device_table.h"

#include "core/config_hooks.h"
#include "core/device_queues.h"
#include "core/dispatcher.h"
#include "core/driver_table.h"
#include "core/engine_table.h"
#include "core/port_layer.h"
#include "core/port_thread.h"
#include "core/streams.h"

#include <cstring>

namespace {

device_slot slots[SCAN_MAX_DEVICES];

constexpr BYTE SLOT_IN_USE = 0xFF;
constexpr BYTE FLAG_ON = 0xFF;

int slot_number_of(const device* dev) {
    for (int number = 0; number < SCAN_MAX_DEVICES; ++number)
        if (&slots[number].record == dev) return number;
    return -1;
}

DWORD handle_of(const device* dev) {
    const int number = slot_number_of(dev);
    return number < 0 ? 0 : DWORD(number + 1);
}

bool is_network_address_kind(BYTE kind) {
    return kind == CONNECT_NETWORK || kind == CONNECT_NET_DIAL_UP;
}

bool is_dial_up_kind(BYTE kind) {
    return kind == CONNECT_DIAL_UP || kind == CONNECT_NET_DIAL_UP;
}

// USB computer receivers whose record may name the first receiver present instead of a port.
bool takes_usb_receiver(BYTE type) {
    return type == 102 || type == 108 || type == 130;
}

// Checks of the record that take nothing from the table (steps 1 to 7 of an open). Answers the
// binding, or a null entry with *status set.
driver_binding check_record(device* record, WORD* status) {
    const driver_binding none{DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE, nullptr};
    const BYTE type = record->Type;
    if (type < RADIO_TYPE_FIRST || type > SCAN_HIGHEST_RADIO_TYPE) {
        *status = ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
        return none;
    }
    driver_binding binding = driver_binding_of_type(type);
    if (binding.entry == nullptr) {
        *status = ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
        return none;
    }
    const BYTE kind = record->ConnectType;
    if (type == 41 && is_dial_up_kind(kind)) {
        // The OptoCom board behind a modem only works with these settings.
        record->Option1 = 0xFF;
        record->Option2 = 0xFF;
        record->Baud = 9600;
        record->Signal = 26;
    }
    if (is_network_address_kind(kind) && (record->IPPort == 0 || record->ipv4_address == 0)) {
        *status = ENGINE_ERROR(SCAN_E_NO_NETWORK_ADDRESS);
        return none;
    }
    if (kind == CONNECT_IEEE_488 && (record->Port == 0 || record->Port == 21 || record->Port > 30)) {
        *status = ENGINE_ERROR(SCAN_E_BAD_GPIB_ADDRESS);
        return none;
    }
    if (type == 1 || type == 2 || type == 132) record->Share = 0;
    const BYTE signal = record->Signal;
    if (signal >= 9 && signal <= 16) {
        *status = ENGINE_ERROR(SCAN_E_BAD_SIGNAL);
        return none;
    }
    if (signal == 25 && (is_network_address_kind(kind) ||
                         (kind == CONNECT_DIAL_UP && (record->Option1 == 0 || record->Option2 == 0)))) {
        *status = ENGINE_ERROR(SCAN_E_SIGNAL_NOT_ALLOWED);
        return none;
    }
    if (takes_usb_receiver(type) && record->Option1 != 0) {
        PCRLIST receivers;
        if (scan_enumerate_pcr_devices(&receivers) == 0) {
            *status = ENGINE_ERROR(SCAN_E_USB_RECEIVER_NOT_FOUND);
            return none;
        }
        engine_config().apply_pcr_receiver(&receivers, record);
        // The receiver may name another model, served by another family.
        binding = driver_binding_of_type(record->Type);
        if (binding.entry == nullptr) {
            *status = ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
            return none;
        }
    }
    *status = SCAN_OK;
    return binding;
}

// The run-time fields an open starts from, whatever the caller's record held.
void reset_run_fields(device* dev, WORD handle) {
    dev->device_number = handle;
    dev->driver_entry = 0;
    dev->port_slot = 0;
    dev->dependent_device = 0;
    dev->host_device = 0;
    dev->link_control_1 = 0;
    dev->link_control_2 = 0;
    dev->driver_word = 0;
    dev->reply_flag = 0;
    dev->squelch_open = 0;
    dev->driver_byte = 0;
    dev->receive_index = 0;
    dev->transmit_index = 0;
    dev->status_word = 0;
    dev->timer_node = 0;
    dev->capability_word = 1;
    dev->port_handle = -1;
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    std::memset(&dev->current_vfo, 0, sizeof dev->current_vfo);
    std::memset(&dev->saved_vfo, 0, sizeof dev->saved_vfo);
    std::memset(dev->driver_area, 0, sizeof dev->driver_area);
    std::memset(dev->driver_block_1, 0, sizeof dev->driver_block_1);
    std::memset(dev->driver_block_2, 0, sizeof dev->driver_block_2);
}

void clear_slot_heads(device_slot* slot) {
    slot->event_queue = 0;
    slot->event_pool = 0;
    slot->bearing_queue = 0;
    slot->bearing_pool = 0;
    std::memset(slot->span_blocks, 0, sizeof slot->span_blocks);
    slot->stream.free_list = 0;
    slot->stream.done_list = 0;
    slot->stream.event = -1;
    slot->stream.buffered_bytes = 0;
    slot->stream.stream_on = 0;
}

// The host a pass-through device may run through: an open device with a driver to call.
device* pass_through_host(const device* dev) {
    const WORD host = dev->host_handle;
    if (host < 1 || host > SCAN_MAX_DEVICES) return nullptr;
    device* found = device_open_from_handle(host);
    return found != nullptr && found != dev && driver_entry_of(found) != nullptr ? found : nullptr;
}

// A pseudo port for a pass-through device, from the top of the range down.
bool take_pseudo_port(device* dev) {
    for (WORD port = PASS_THROUGH_PORT_FIRST; port >= PASS_THROUGH_PORT_LAST; --port) {
        dev->Port = port;
        if (port_slot_alloc(dev) == 0) return true;
    }
    return false;
}

// Binds the device to a port slot (step 13); SCAN_OK or the refusal.
WORD bind_port(device* dev, int slot_number) {
    if (dev->PassThru) {
        device* host = pass_through_host(dev);
        if (host == nullptr) return ENGINE_ERROR(SCAN_E_NO_HOST_DEVICE);
        dev->host_device = dev->host_handle;
        host->dependent_device = DWORD(slot_number + 1);
        if (!take_pseudo_port(dev)) {
            host->dependent_device = 0;
            dev->host_device = 0;
            return ENGINE_ERROR(SCAN_E_NO_PORT_SLOT);
        }
        return SCAN_OK;
    }
    if (dev->Share) {
        if (port_slot_share(dev) != 0) return ENGINE_ERROR(SCAN_E_SHARE_FAILED);
        return SCAN_OK;
    }
    if (port_slot_alloc(dev) != 0) return ENGINE_ERROR(SCAN_E_NO_PORT_SLOT);
    return SCAN_OK;
}

void set_squelch_line(device* dev) {
    if (dev->Signal == 0) return;
    const squelch_line line = squelch_line_of_signal(dev->Signal);
    dev->squelch_line_mask = line.mask;
    dev->squelch_line_inverted = line.inverted ? FLAG_ON : 0;
}

bool anything_in_use() {
    if (engine_count() != 0 || port_slots_in_use()) return true;
    for (const device_slot& slot : slots)
        if (slot.in_use) return true;
    return false;
}

// The port thread serves open ports and engines only; it ends when none is left.
void stop_port_thread_when_idle() {
    if (engine_port_thread() != nullptr && !anything_in_use()) port_thread_stop();
}

// A refusal after the port thread was started for this open: the thread does not stay behind
// for nothing.
WORD refuse_after_start(WORD status) {
    stop_port_thread_when_idle();
    return status;
}

// Gives the device's port slot back (step 6 of a close).
void release_port(device* dev) {
    port_slot* port = device_port_slot(dev);
    if (dev->PassThru) {
        // The pseudo slot goes back as well: keeping it would use up the pseudo ports and the
        // port slots after a few opens.
        port_reset_rings(port);
        port_slot_release(dev);
    } else if (port == nullptr || port->user_count < 2) {
        if (port != nullptr) port_close(port, dev);
        port_slot_release(dev);
    } else {
        port_slot_release(dev); // a device still sharing the port takes it over
    }
    dev->port_slot = 0;
}

} // namespace

squelch_line squelch_line_of_signal(BYTE signal) {
    switch (signal) {
    case 1:
    case 19:
    case 20:
    case 25:
        return {0x80, false};
    case 2:
    case 17:
    case 18:
        return {0x40, false};
    case 3:
        return {0x20, false};
    case 4:
        return {0x10, false};
    case 5:
        return {0x80, true};
    case 6:
        return {0x40, true};
    case 7:
        return {0x20, true};
    case 8:
        return {0x10, true};
    default:
        return {0, false};
    }
}

WORD device_open(device* record) {
    if (record == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
    driver_table_install();

    WORD status = SCAN_OK;
    const driver_binding binding = check_record(record, &status);
    if (binding.entry == nullptr) return status;

    int slot_number = -1;
    for (int number = 0; number < SCAN_MAX_DEVICES && slot_number < 0; ++number)
        if (slots[number].in_use == 0) slot_number = number;
    if (slot_number < 0) return ENGINE_ERROR(SCAN_E_EMPTY);
    device_slot* slot = &slots[slot_number];
    clear_slot_heads(slot);

    if (engine_port_thread() == nullptr) port_thread_start();

    // The name is checked on a copy, so that a refused record leaves the slot as it was.
    static device staged;
    staged = *record;
    status = port_parse_name(&staged);
    if (status != SCAN_OK) return refuse_after_start(status);

    device* dev = &slot->record;
    *dev = staged;
    const WORD handle = WORD(slot_number + 1);
    reset_run_fields(dev, handle);

    status = device_queues_attach(slot_number, slot, binding.pools == DRIVER_POOLS_EVENTS,
                                  binding.pools == DRIVER_POOLS_BEARINGS);
    if (status != SCAN_OK) return refuse_after_start(ENGINE_ERROR(status));

    status = bind_port(dev, slot_number);
    if (status != SCAN_OK) {
        device_queues_detach(slot_number);
        return refuse_after_start(status);
    }

    slot->in_use = SLOT_IN_USE;
    dev->active = FLAG_ON;
    dev->driver_entry = binding.family;
    const driver_entry_proc entry = driver_entry_of(dev);
    if (entry == nullptr) {
        dev->bound = FLAG_ON; // so that the close undoes what the open took
        device_close(dev);
        return ENGINE_ERROR(SCAN_E_NO_DRIVER);
    }
    dev->bound = FLAG_ON;

    if (dev->PassThru) {
        if (port_slot* port = device_port_slot(dev)) port->snapshot.port_flags |= PORT_FLAG_PASS_THROUGH;
        device* host = device_from_handle(dev->host_device);
        status = driver_entry_of(host)(DRV_HOST_ATTACH, host, nullptr, dev);
        if (status != SCAN_OK) {
            device_close(dev);
            return status;
        }
    }

    set_squelch_line(dev);
    *record = *dev;

    if (dev->PassThru || device_shared_port_users(dev) != 1)
        status = entry(DRV_OPEN, dev, nullptr, nullptr);
    else
        status = port_connect(device_port_slot(dev), dev);
    if (status != SCAN_OK) {
        device_close(dev);
        return status;
    }

    *record = *dev;
    return handle;
}

void device_close(device* dev) {
    const int slot_number = slot_number_of(dev);
    if (slot_number < 0) return;
    device_slot* slot = &slots[slot_number];
    if (slot->in_use != SLOT_IN_USE || dev->bound != FLAG_ON) return;

    // The stream stops while the driver can still hear about it.
    wide_close(dev);
    if (driver_entry_proc entry = driver_entry_of(dev)) entry(DRV_CLOSE, dev, nullptr, nullptr);

    if (dev->PassThru) {
        if (device* host = pass_through_host(dev)) {
            driver_entry_of(host)(DRV_HOST_DETACH, host, nullptr, dev);
            if (host->dependent_device == DWORD(slot_number + 1)) host->dependent_device = 0;
        }
    }

    device_queues_detach(slot_number);
    clear_slot_heads(slot);

    dev->bound = 0;
    dev->active = 0;
    slot->in_use = 0;

    release_port(dev);
    dev->driver_entry = 0;
    stop_port_thread_when_idle();
}

void device_close_all() {
    for (device_slot& slot : slots)
        if (slot.in_use == SLOT_IN_USE) device_close(&slot.record);
    stop_port_thread_when_idle();
}

WORD device_reopen(device* dev) {
    port_slot* port = device_port_slot(dev);
    if (port == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    port_close(port, dev);
    return port_connect(port, dev);
}

device* device_from_handle(DWORD handle) {
    device_slot* slot = device_slot_from_handle(handle);
    return slot != nullptr ? &slot->record : nullptr;
}

device_slot* device_slot_from_handle(DWORD handle) {
    return handle >= 1 && handle <= SCAN_MAX_DEVICES ? &slots[handle - 1] : nullptr;
}

device_slot* device_slot_of(const device* dev) {
    const int number = slot_number_of(dev);
    return number < 0 ? nullptr : &slots[number];
}

bool device_is_open(const device* dev) {
    const device_slot* slot = device_slot_of(dev);
    return slot != nullptr && slot->in_use == SLOT_IN_USE && dev->bound == FLAG_ON && dev->driver_entry != 0;
}

device* device_open_from_handle(DWORD handle) {
    device* dev = device_from_handle(handle);
    return device_is_open(dev) ? dev : nullptr;
}

int device_count() {
    int open = 0;
    for (const device_slot& slot : slots)
        open += slot.in_use == SLOT_IN_USE;
    return open;
}

device* device_find_nth_of_type(int n, BYTE type, const device* skip) {
    for (device_slot& slot : slots) {
        device* dev = &slot.record;
        if (slot.in_use != SLOT_IN_USE || dev->Type != type || dev == skip) continue;
        if (n-- == 0) return dev;
    }
    return nullptr;
}

device* engine_member_main_device(const scan_engine* engine, const device* dev) {
    if (engine == nullptr) return nullptr;
    const DWORD handle = handle_of(dev);
    if (handle == 0) return nullptr;
    bool member = engine->main_device == handle || engine->second_device == handle;
    for (int i = 0; i < SCAN_AUX_DEVICES && !member; ++i)
        member = engine->aux_devices[i] == handle;
    return member ? device_from_handle(engine->main_device) : nullptr;
}

device* device_find_slot(const scan_engine* engine, const device* dev) {
    return engine_member_main_device(engine, dev);
}
