// The TCI 8173/8174 pan display: frames polled by '?', paced to the configured rate, collected
// in a block store that the device record keeps by handle.
#include "drivers/professional/tci817x.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "drivers/professional/command_line.h"
#include "win/clock.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr DWORD default_rate = 27;  // frames per second without a configured rate
constexpr DWORD frame_wire_ms = 28; // what a frame and its poll take on the wire at 38,400 baud
constexpr DWORD keep_alive_ms = 500;
constexpr std::size_t frame_bytes = 1 + TCI_PAN_SAMPLES; // the start byte and the samples

// The stores, by handle (index + 1); one per open pan display at most. Touched only under
// engine_mutex (the port thread's receive and the entry calls).
std::unique_ptr<std::vector<BYTE>> stores[SCAN_MAX_DEVICES];

std::vector<BYTE>* store_of(DWORD handle) {
    if (handle == 0 || handle > SCAN_MAX_DEVICES) return nullptr;
    return stores[handle - 1].get();
}

WORD tci817x_pan_get16(const std::vector<BYTE>& store, std::size_t at) {
    return WORD(store[at] | (store[at + 1] << 8));
}

void tci817x_pan_put16(std::vector<BYTE>& store, std::size_t at, WORD value) {
    store[at] = BYTE(value);
    store[at + 1] = BYTE(value >> 8);
}

void free_store(device* dev) {
    tci817x_pan_area& pan = tci817x_pan_fields(dev);
    if (pan.pan_store != 0 && pan.pan_store <= SCAN_MAX_DEVICES) stores[pan.pan_store - 1].reset();
    pan.pan_store = 0;
}

std::vector<BYTE>* allocate_store(device* dev) {
    tci817x_pan_area& pan = tci817x_pan_fields(dev);
    if (std::vector<BYTE>* store = store_of(pan.pan_store)) return store;
    for (DWORD i = 0; i < SCAN_MAX_DEVICES; ++i) {
        if (stores[i]) continue;
        const WORD capacity = WORD(2 * tci817x_pan_rate(dev->Option1));
        auto store =
            std::make_unique<std::vector<BYTE>>(TCI_PAN_HEADER_BYTES + TCI_PAN_FRAME_BYTES * capacity, 0);
        tci817x_pan_put16(*store, 4, capacity);
        tci817x_pan_put16(*store, 8, 1);
        tci817x_pan_put16(*store, 10, WORD(TCI_PAN_SAMPLES));
        stores[i] = std::move(store);
        pan.pan_store = i + 1;
        return stores[i].get();
    }
    return nullptr;
}

// The frame area of the device record's receive line: its length in receive_index.
BYTE* frame_buffer(device* dev) {
    return dev->line_buffers;
}

void store_frame(device* dev, const BYTE* samples) {
    tci817x_pan_area& pan = tci817x_pan_fields(dev);
    std::vector<BYTE>* store = allocate_store(dev);
    const DWORD sequence = pan.pan_sequence;
    pan.pan_sequence = sequence + 1;
    if (store == nullptr) return;
    const WORD capacity = tci817x_pan_get16(*store, 4);
    const WORD held = tci817x_pan_get16(*store, 6);
    if (held >= capacity) return; // full: the frame is dropped, the sequence still counts
    BYTE* at = store->data() + TCI_PAN_HEADER_BYTES + TCI_PAN_FRAME_BYTES * held;
    const DWORD frequency = dev->current_vfo.frequency;
    std::uint64_t now = 0;
    engine_precise_time(&now);
    std::memcpy(at, &sequence, 4);
    std::memcpy(at + 4, &frequency, 4);
    std::memcpy(at + 8, &now, 8);
    std::memcpy(at + 16, samples, TCI_PAN_SAMPLES);
    tci817x_pan_put16(*store, 6, WORD(held + 1));
    dev->status_word = WORD(dev->status_word | TCI_STATUS_NEW_PAN);
    if (held + 1 >= capacity / 4) device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
}

void queue_poll(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    port_tx_put(&slot->snapshot, port_item('?'));
    tci817x_pan_fields(dev).last_poll_tick = engine_tick_now();
}

void queue_paced_poll(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    const DWORD pause = tci817x_pan_pause_ms(dev->Option1);
    if (pause != 0) {
        const DWORD parts = pause <= 255 ? 1 : pause <= 511 ? 2 : 4;
        for (DWORD i = 0; i < parts; ++i)
            port_tx_put(&slot->snapshot, port_item(PORT_ITEM_PAUSE + pause / parts));
    }
    queue_poll(dev);
}

long run_pan(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    switch (state) {
    case 1:
        dev->sample_counter = 0;
        dev->link_control_1 = 0;
        dev->reply_flag = 0;
        queue_poll(dev);
        state = 2;
        return 1000;
    case 2:
        if (dev->reply_flag != 0) {
            device_command_done(dev);
            return -1;
        }
        state = 1;
        return 500;
    default:
        state = 0;
        return -1;
    }
}

} // namespace

tci817x_pan_area& tci817x_pan_fields(device* dev) {
    return *reinterpret_cast<tci817x_pan_area*>(dev->driver_area);
}

DWORD tci817x_pan_rate(BYTE option1) {
    return option1 >= 1 && option1 <= 26 ? option1 : default_rate;
}

DWORD tci817x_pan_pause_ms(BYTE option1) {
    if (option1 < 1 || option1 > 26) return 0;
    const DWORD per_frame = 1000 / DWORD(option1);
    return per_frame > frame_wire_ms ? per_frame - frame_wire_ms : 0;
}

DWORD tci817x_pan_store_size(device* dev) {
    const std::vector<BYTE>* store = store_of(tci817x_pan_fields(dev).pan_store);
    return store != nullptr ? DWORD(store->size()) : 0;
}

void tci817x_pan_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    BYTE* frame = frame_buffer(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        const BYTE byte = BYTE(received & 0xFF);
        // A line error or a byte no frame carries breaks the frame; the next starts at a 252.
        if ((received & PORT_ITEM_LINE_ERROR_BITS) != 0 || byte > TCI_PAN_START || byte == 251) {
            dev->receive_index = 0;
            continue;
        }
        WORD held = dev->receive_index;
        if (held >= frame_bytes) held = 0;
        if (held == 0 && byte != TCI_PAN_START) continue;
        frame[held] = byte;
        dev->receive_index = WORD(held + 1);
        if (std::size_t(held) + 1 < frame_bytes) continue;
        store_frame(dev, frame + 1);
        dev->receive_index = 0;
        dev->reply_flag = 255;
        if (dev->driver_state != 0) {
            device_step_cancel(dev);
            device_step_arm(dev, 1, tci817x_pan_step);
        }
        queue_paced_poll(dev);
    }
}

void tci817x_pan_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), tci817x_pan_step, run_pan);
}

WORD tci817x_pan_driver_proc(int op, device* dev, void* size_pointer, void* buffer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    tci817x_pan_area& pan = tci817x_pan_fields(dev);
    switch (op) {
    case DRV_OPEN: {
        dev->Baud = 38400;
        dev->Dbits = 3;
        dev->Sbits = 0;
        dev->Parity = 0;
        port_slot* slot = device_port_slot(dev);
        if (slot == nullptr) return SCAN_E_NO_PORT;
        free_store(dev);
        std::memset(&pan, 0, sizeof pan);
        port_set_receive_callbacks(slot, tci817x_pan_receive, nullptr, dev);
        dev->receive_index = 0;
        dev->driver_state = 1;
        dev->sample_counter = 0;
        device_step_arm(dev, 10, tci817x_pan_step);
        return SCAN_OK;
    }
    case DRV_CLOSE:
        device_step_stop(dev);
        free_store(dev);
        return SCAN_OK;
    case DRV_EPILOG:
        device_step_stop(dev);
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
        return SCAN_OK;
    case DRV_STOP:
        device_step_stop(dev);
        return SCAN_OK;
    case DRV_SCOPE_CONTROL:
        dev->driver_state = 1;
        dev->sample_counter = 0;
        device_step_arm(dev, 10, tci817x_pan_step);
        return dev->device_number;
    case DRV_GET_PAN_BLOCK: {
        std::vector<BYTE>* store = store_of(pan.pan_store);
        if (store == nullptr || !(dev->status_word & TCI_STATUS_NEW_PAN)) return SCAN_E_ALREADY;
        const DWORD length = DWORD(store->size());
        if (buffer == nullptr) return WORD(length);
        const DWORD size = DWORD(reinterpret_cast<std::uintptr_t>(size_pointer));
        if (size < length) return SCAN_E_BAD_ARGUMENT;
        std::memcpy(buffer, store->data(), length);
        tci817x_pan_put16(*store, 6, 0);
        dev->status_word = WORD(dev->status_word & ~TCI_STATUS_NEW_PAN);
        return WORD(length);
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 25:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 40:
        return SCAN_OK;
    default: {
        // Any other call keeps the display talking while nobody polls it.
        const DWORD now = engine_tick_now();
        if (TickBefore(now, pan.last_poll_tick)) pan.last_poll_tick = now;
        if (now - pan.last_poll_tick >= keep_alive_ms) queue_poll(dev);
        return SCAN_OK;
    }
    }
}
