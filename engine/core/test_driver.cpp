// The scriptable test driver family (engine/scan_test_driver.h). It follows the driver
// contract like any family: commands set the driver state byte, run on an engine timer and end
// with WM_SCAN_DEVICE_DONE; events and bearings go through the device queues. On a device with
// a port it also passes raw commands to the port and keeps the reply line, as a text driver
// does.
#include "engine/scan_test_driver.h"

#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/driver_step.h"
#include "core/driver_table.h"
#include "core/engine_mutex.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/port_thread.h"
#include "core/streams.h"
#include "core/timer_queue.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

struct op_script {
    WORD answer;
    DWORD busy_ms; // 0: no command
};

constexpr int SCRIPT_OPS = 256;
constexpr DWORD CALL_LOG_SIZE = 1024;
constexpr BYTE COMMAND_RUNNING = 1;

op_script script[SCRIPT_OPS];
scan_test_driver_call call_log[CALL_LOG_SIZE];
DWORD calls_received = 0;
BYTE bound_type = 0;

DWORD low_bits(const void* pointer) {
    return DWORD(reinterpret_cast<std::uintptr_t>(pointer));
}

void log_call(int op, const device* dev, void* engine, void* pointer) {
    if (calls_received < CALL_LOG_SIZE) {
        DWORD pointer_value = low_bits(pointer);
        if (op == DRV_HOST_ATTACH || op == DRV_HOST_DETACH)
            pointer_value = pointer != nullptr ? static_cast<const device*>(pointer)->device_number : 0;
        call_log[calls_received] = {op, dev->device_number, low_bits(engine), pointer_value};
    }
    ++calls_received;
}

void finish_command(device* dev) {
    device_step_cancel(dev);
    device_command_done(dev);
}

void command_timer_fired(timer_node*, void* user_data) {
    device* dev = static_cast<device*>(user_data);
    dev->timer_node = 0; // the node is back in the pool already
    finish_command(dev);
}

void start_command(device* dev, DWORD busy_ms) {
    device_step_cancel(dev);
    dev->driver_state = COMMAND_RUNNING;
    // Delays of 2^31 ms or more would count as due at once.
    if (busy_ms == SCAN_TEST_NEVER || busy_ms >= 0x80000000u) return;
    dev->timer_node = engine_timer_handle(engine_timer_schedule(busy_ms, dev, &command_timer_fired));
    port_thread_wake();
}

// ---- The port: raw commands out, reply lines in -----------------------------------------------

// The reply line: the first half of the driver line buffers, NUL-terminated, as text drivers
// keep it.
char* reply_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers);
}

void clear_reply_line(device* dev) {
    std::memset(dev->line_buffers, 0, SCAN_TEST_REPLY_SIZE);
    dev->receive_index = 0;
}

void test_driver_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return;
        const WORD at = dev->receive_index;
        // What does not fit before the NUL is dropped; the line never runs over.
        if (at + 1u < SCAN_TEST_REPLY_SIZE) {
            reply_line(dev)[at] = char(item & 0xFF);
            dev->receive_index = WORD(at + 1);
        }
        if (BYTE(item) == '\n' && dev->driver_state == COMMAND_RUNNING) finish_command(dev);
    }
}

// Received bytes all go to the byte callback; a read of no bytes is the port reporting its
// connection (the GPIB server connecting to the pipe), which ends the running command, so that
// an open scripted as a command lasts until the port is connected.
DWORD test_driver_block(void* user_data, device* dev, const BYTE*, DWORD length) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    if (length == 0 && dev->driver_state == COMMAND_RUNNING) finish_command(dev);
    return 0;
}

// Queues the text for the port. SCAN_E_BAD_ARGUMENT for a missing or over-long text, SCAN_E_FULL
// when the transmit ring cannot take all of it (nothing is queued then).
WORD send_raw_command(device* dev, const char* text) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    if (text == nullptr) return SCAN_E_BAD_ARGUMENT;
    const std::size_t length = strnlen(text, SCAN_TEST_REPLY_SIZE);
    if (length == 0 || length >= SCAN_TEST_REPLY_SIZE) return SCAN_E_BAD_ARGUMENT;
    port_snapshot& ring = slot->snapshot;
    if (port_tx_room(&ring) < length) return SCAN_E_FULL;
    while (port_rx_get(&ring) != PORT_RX_EMPTY) {
    }
    clear_reply_line(dev);
    for (std::size_t i = 0; i < length; ++i)
        port_tx_put(&ring, port_item((PORT_ITEM_KIND_DATA << 8) | BYTE(text[i])));
    port_thread_wake();
    return SCAN_OK;
}

WORD test_driver_entry(int op, device* dev, void* engine, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    log_call(op, dev, engine, pointer);
    if (op == DRV_CLOSE) device_step_cancel(dev);
    if (op < 0 || op >= SCRIPT_OPS) return SCAN_E_NOT_SUPPORTED;
    if (port_slot* slot = device_port_slot(dev); slot != nullptr && op == DRV_OPEN) {
        clear_reply_line(dev);
        port_set_receive_callbacks(slot, test_driver_receive, test_driver_block, dev);
    }
    if (op == DRV_RAW_COMMAND && device_port_slot(dev) != nullptr) {
        const WORD refused = send_raw_command(dev, static_cast<const char*>(pointer));
        if (refused != SCAN_OK) return refused;
    }
    const op_script& scripted = script[op];
    if (scripted.busy_ms != 0 && op != DRV_CLOSE) start_command(dev, scripted.busy_ms);
    return scripted.answer;
}

void reset_script() {
    for (op_script& entry : script)
        entry = {SCAN_OK, 0};
    calls_received = 0;
}

driver_pools pools_of(uint8_t pools) {
    switch (pools) {
    case SCAN_TEST_POOLS_EVENTS:
        return DRIVER_POOLS_EVENTS;
    case SCAN_TEST_POOLS_BEARINGS:
        return DRIVER_POOLS_BEARINGS;
    default:
        return DRIVER_POOLS_NONE;
    }
}

// Whole sweeps posted with WM_SCAN_DEVICE_DATA: the message carries the buffer's address in 32
// bits, so the buffer lies below 4 GB. One mapping, made on first use and kept.
constexpr std::size_t LEVEL_STORAGE = 65536;
BYTE* level_storage = nullptr;

BYTE* low_level_storage() {
    if (level_storage != nullptr) return level_storage;
    void* at = MAP_FAILED;
#ifdef MAP_32BIT
    at = mmap(nullptr, LEVEL_STORAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#endif
    if (at == MAP_FAILED) return nullptr;
    if (std::uintptr_t(at) + LEVEL_STORAGE > 0xFFFFFFFFu) {
        munmap(at, LEVEL_STORAGE);
        return nullptr;
    }
    level_storage = static_cast<BYTE*>(at);
    return level_storage;
}

} // namespace

// The seams serve tests only: each waits for the engine's lock as long as the port thread
// holds it. A busy answer after the usual 100 ms read, to a test on a loaded machine, as a
// driver that was never called or an event that was never queued.
extern "C" {

uint32_t scan_test_driver_bind(uint8_t type, uint8_t pools) {
    EngineMutexLock lock(INFINITE);
    if (!lock.owns_lock()) return SCAN_E_NOT_IDLE;
    reset_script();
    if (type == 0) {
        driver_table_bind_test_type(bound_type, nullptr, DRIVER_POOLS_NONE);
        bound_type = 0;
        return SCAN_OK;
    }
    const WORD status = driver_table_bind_test_type(type, &test_driver_entry, pools_of(pools));
    if (status == SCAN_OK) bound_type = type;
    return status;
}

uint32_t scan_test_driver_script(int32_t op, uint16_t answer, uint32_t busy_ms) {
    EngineMutexLock lock(INFINITE);
    if (!lock.owns_lock()) return SCAN_E_NOT_IDLE;
    if (op < 0 || op >= SCRIPT_OPS) return SCAN_E_BAD_ARGUMENT;
    script[op] = {answer, busy_ms};
    return SCAN_OK;
}

uint32_t scan_test_driver_calls(scan_test_driver_call* out, uint32_t max) {
    EngineMutexLock lock(INFINITE);
    if (!lock.owns_lock()) return 0;
    const DWORD kept = calls_received < CALL_LOG_SIZE ? calls_received : CALL_LOG_SIZE;
    for (DWORD i = 0; out != nullptr && i < kept && i < max; ++i)
        out[i] = call_log[i];
    return calls_received;
}

uint32_t scan_test_driver_finish(uint16_t device_handle) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    finish_command(dev);
    return SCAN_OK;
}

uint32_t scan_test_driver_event(uint16_t device_handle, const scan_event_record* event) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr || event == nullptr) return SCAN_E_BAD_HANDLE;
    if (device_event_push(dev, event) != 0) return SCAN_E_FULL;
    device_notify(dev, WM_SCAN_DEVICE_EVENT, dev->device_number, 0);
    return SCAN_OK;
}

uint32_t scan_test_driver_bearing(uint16_t device_handle, const scan_bearing_record* bearing) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr || bearing == nullptr) return SCAN_E_BAD_HANDLE;
    if (device_bearing_push(dev, bearing) != 0) return SCAN_E_FULL;
    device_notify(dev, WM_SCAN_BEARING, dev->device_number, 0);
    return SCAN_OK;
}

uint32_t scan_test_driver_stream(uint16_t device_handle, const void* bytes, uint32_t count, uint8_t restart) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    device_stream_write(dev, count, bytes, restart);
    return SCAN_OK;
}

uint32_t scan_test_driver_wave(uint16_t device_handle, const void* bytes, uint32_t count) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    const port_slot* port = device_port_slot(dev);
    if (port == nullptr || port->wave_callback == nullptr) return SCAN_E_EMPTY;
    port->wave_callback(port->wave_context, static_cast<const BYTE*>(bytes), count, 8000, 16, 1);
    return SCAN_OK;
}

uint32_t scan_test_driver_span_block(uint16_t device_handle, uint32_t span, uint32_t first_position,
                                     uint32_t position_step, const uint8_t* levels, uint32_t count,
                                     uint32_t length) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    if (span >= SCAN_SPAN_BLOCKS || position_step == 0 || (count != 0 && levels == nullptr))
        return SCAN_E_BAD_ARGUMENT;
    const std::uint64_t needed = std::uint64_t(SPAN_BLOCK_HEADER_SIZE) + count;
    if (length == 0) length = DWORD((needed + 255) / 256 * 256);
    if (needed > length) return SCAN_E_BAD_ARGUMENT;
    span_block* block = device_span_alloc(dev, span, length);
    if (block == nullptr) return SCAN_E_FULL;
    block->first_position = first_position;
    block->position_step = position_step;
    block->end_position = DWORD(first_position + std::uint64_t(position_step) * count);
    block->expected_samples = count;
    block->sweep_samples = count;
    block->last_position = count ? block->end_position - position_step : 0;
    block->sweep_counter = 1;
    block->new_data_counter = 1;
    if (count) std::memcpy(reinterpret_cast<BYTE*>(block) + SPAN_BLOCK_HEADER_SIZE, levels, count);
    device_notify(dev, WM_SCAN_FILTER_STATS, dev->device_number, 0);
    return SCAN_OK;
}

uint32_t scan_test_driver_levels(uint16_t device_handle, const uint8_t* levels, uint32_t count,
                                 uint32_t posted) {
    EngineMutexLock lock(INFINITE);
    device* dev = lock.owns_lock() ? device_open_from_handle(device_handle) : nullptr;
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    if (count > LEVEL_STORAGE || (count != 0 && levels == nullptr)) return SCAN_E_BAD_ARGUMENT;
    BYTE* storage = low_level_storage();
    if (storage == nullptr) return SCAN_E_FULL;
    if (count) std::memcpy(storage, levels, count);
    device_notify(dev, WM_SCAN_DEVICE_DATA, posted, DWORD(std::uintptr_t(storage)));
    return SCAN_OK;
}

} // extern "C"
