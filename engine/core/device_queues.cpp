// Device and engine queues, span blocks, the status copy and the port ring accessors.
#include "core/device_queues.h"

#include "core/modem_link.h"

#include "core/engine_time.h"
#include "core/notify.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A FIFO over a fixed pool of nodes linked by index. Nodes move between the queue and the
// free list; none is allocated after create().
template <typename Record> class record_queue {
public:
    bool create(unsigned nodes) {
        nodes_.reset(new (std::nothrow) node[nodes]);
        if (!nodes_) return false;
        for (unsigned i = 0; i < nodes; ++i)
            nodes_[i].next = i + 1 < nodes ? int(i + 1) : kNone;
        free_ = 0;
        head_ = tail_ = kNone;
        return true;
    }
    void destroy() {
        nodes_.reset();
        free_ = head_ = tail_ = kNone;
    }
    bool exists() const { return nodes_ != nullptr; }

    bool push(const Record& record) {
        if (free_ == kNone) return false;
        const int taken = free_;
        free_ = nodes_[taken].next;
        nodes_[taken].record = record;
        nodes_[taken].next = kNone;
        if (tail_ == kNone)
            head_ = taken;
        else
            nodes_[tail_].next = taken;
        tail_ = taken;
        return true;
    }
    bool pop(Record* out) {
        if (head_ == kNone) return false;
        const int taken = head_;
        head_ = nodes_[taken].next;
        if (head_ == kNone) tail_ = kNone;
        *out = nodes_[taken].record;
        nodes_[taken].next = free_;
        free_ = taken;
        return true;
    }

private:
    static constexpr int kNone = -1;
    struct node {
        Record record;
        int next;
    };
    std::unique_ptr<node[]> nodes_;
    int free_ = kNone, head_ = kNone, tail_ = kNone;
};

struct span_allocation {
    span_block* block = nullptr;
    DWORD allocated = 0; // bytes actually allocated: reads never go past them
};

struct device_queue_slot {
    device* record = nullptr; // null while the slot is free
    record_queue<scan_event_record> events;
    record_queue<scan_bearing_record> bearings;
    span_allocation spans[SCAN_SPAN_BLOCKS];
};

struct engine_queue_slot {
    const scan_engine* record = nullptr;
    record_queue<scan_history_record> history;
    record_queue<scan_dtmf_record> dtmf;
};

device_queue_slot device_slots[SCAN_MAX_DEVICES];
engine_queue_slot engine_slots[SCAN_MAX_ENGINES];

device_queue_slot* find_device(const device* dev) {
    if (dev == nullptr) return nullptr;
    for (auto& slot : device_slots)
        if (slot.record == dev) return &slot;
    return nullptr;
}

engine_queue_slot* find_engine(const scan_engine* engine) {
    if (engine == nullptr) return nullptr;
    for (auto& slot : engine_slots)
        if (slot.record == engine) return &slot;
    return nullptr;
}

void free_span(span_allocation& span) {
    ::operator delete(span.block, std::nothrow);
    span = span_allocation{};
}

span_allocation* find_span(const device* dev, DWORD span_number) {
    if (span_number >= SCAN_SPAN_BLOCKS) return nullptr;
    device_queue_slot* slot = find_device(dev);
    if (slot == nullptr || slot->spans[span_number].block == nullptr) return nullptr;
    return &slot->spans[span_number];
}

// The block's own length, never more than was allocated for it.
DWORD usable_length(const span_allocation& span) {
    return span.block->block_length < span.allocated ? span.block->block_length : span.allocated;
}

} // namespace

// ---- Binding ---------------------------------------------------------------------------------

WORD device_queues_attach(int slot_number, device_slot* slot, bool event_pool, bool bearing_pool) {
    if (slot_number < 0 || slot_number >= SCAN_MAX_DEVICES || slot == nullptr) return SCAN_E_BAD_ARGUMENT;
    device_queues_detach(slot_number);
    device_queue_slot& queues = device_slots[slot_number];
    if ((event_pool && !queues.events.create(EVENT_POOL_NODES)) ||
        (bearing_pool && !queues.bearings.create(BEARING_POOL_NODES))) {
        device_queues_detach(slot_number);
        return SCAN_E_FULL;
    }
    queues.record = &slot->record;
    return SCAN_OK;
}

void device_queues_detach(int slot_number) {
    if (slot_number < 0 || slot_number >= SCAN_MAX_DEVICES) return;
    device_queue_slot& queues = device_slots[slot_number];
    queues.record = nullptr;
    queues.events.destroy();
    queues.bearings.destroy();
    for (auto& span : queues.spans)
        free_span(span);
}

device* device_queues_device(DWORD device_handle) {
    if (device_handle < 1 || device_handle > SCAN_MAX_DEVICES) return nullptr;
    return device_slots[device_handle - 1].record;
}

WORD engine_queues_attach(int slot_number, scan_engine* engine) {
    if (slot_number < 0 || slot_number >= SCAN_MAX_ENGINES || engine == nullptr) return SCAN_E_BAD_ARGUMENT;
    engine_queues_detach(slot_number);
    engine_queue_slot& queues = engine_slots[slot_number];
    if (!queues.history.create(HISTORY_POOL_NODES) || !queues.dtmf.create(DTMF_POOL_NODES)) {
        engine_queues_detach(slot_number);
        return SCAN_E_FULL;
    }
    queues.record = engine;
    return SCAN_OK;
}

void engine_queues_rebind(int slot_number, scan_engine* engine) {
    if (slot_number < 0 || slot_number >= SCAN_MAX_ENGINES) return;
    if (engine_slots[slot_number].history.exists()) engine_slots[slot_number].record = engine;
}

void engine_queues_detach(int slot_number) {
    if (slot_number < 0 || slot_number >= SCAN_MAX_ENGINES) return;
    engine_queue_slot& queues = engine_slots[slot_number];
    queues.record = nullptr;
    queues.history.destroy();
    queues.dtmf.destroy();
}

// ---- Queues ----------------------------------------------------------------------------------

int engine_history_push(const scan_engine* engine, const scan_history_record* record) {
    engine_queue_slot* slot = find_engine(engine);
    return slot && record && slot->history.push(*record) ? 0 : -1;
}

int engine_dtmf_push(const scan_engine* engine, const scan_dtmf_record* record) {
    engine_queue_slot* slot = find_engine(engine);
    return slot && record && slot->dtmf.push(*record) ? 0 : -1;
}

int device_event_push(const device* dev, const scan_event_record* record, int) {
    device_queue_slot* slot = find_device(dev);
    return slot && record && slot->events.push(*record) ? 0 : -1;
}

int device_bearing_push(const device* dev, const scan_bearing_record* record) {
    device_queue_slot* slot = find_device(dev);
    return slot && record && slot->bearings.push(*record) ? 0 : -1;
}

int engine_history_pop(const scan_engine* engine, scan_history_record* buffer) {
    engine_queue_slot* slot = find_engine(engine);
    return slot && buffer && slot->history.pop(buffer) ? 1 : 0;
}

int engine_dtmf_pop(const scan_engine* engine, scan_dtmf_record* buffer) {
    engine_queue_slot* slot = find_engine(engine);
    return slot && buffer && slot->dtmf.pop(buffer) ? 1 : 0;
}

int device_event_pop(const device* dev, scan_event_record* buffer) {
    device_queue_slot* slot = find_device(dev);
    return slot && buffer && slot->events.pop(buffer) ? 1 : 0;
}

int device_bearing_pop(const device* dev, scan_bearing_record* buffer) {
    device_queue_slot* slot = find_device(dev);
    return slot && buffer && slot->bearings.pop(buffer) ? 1 : 0;
}

// ---- Span blocks -----------------------------------------------------------------------------

span_block* device_span_alloc(const device* dev, DWORD span_number, DWORD length) {
    if (span_number >= SCAN_SPAN_BLOCKS || length < SPAN_BLOCK_HEADER_SIZE) return nullptr;
    device_queue_slot* slot = find_device(dev);
    if (slot == nullptr) return nullptr;
    span_allocation& span = slot->spans[span_number];
    free_span(span);
    void* memory = ::operator new(length, std::nothrow);
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, length);
    span.block = static_cast<span_block*>(memory);
    span.allocated = length;
    span.block->block_length = length;
    span.block->samples = SPAN_BLOCK_HEADER_SIZE;
    return span.block;
}

span_block* device_span_get(const device* dev, DWORD span_number) {
    span_allocation* span = find_span(dev, span_number);
    return span ? span->block : nullptr;
}

WORD span_block_read(const device* dev, DWORD span_number, span_block* buffer) {
    if (span_number >= SCAN_SPAN_BLOCKS) return SCAN_E_BAD_ARGUMENT;
    span_allocation* span = find_span(dev, span_number);
    if (span == nullptr) return SCAN_E_BAD_HANDLE;
    if (span->block->new_data_counter == 0) return 1;
    const DWORD length = usable_length(*span);
    if (buffer == nullptr || buffer->block_length < length) return SCAN_E_FULL;
    std::memcpy(buffer, span->block, length);
    span->block->new_data_counter = 0;
    return SCAN_OK;
}

WORD span_block_size(const device* dev, DWORD span_number) {
    span_allocation* span = find_span(dev, span_number);
    return span ? WORD(usable_length(*span) / 256) : 0;
}

int device_span_clear(const device* dev, DWORD span_number) {
    span_allocation* span = find_span(dev, span_number);
    if (span == nullptr) return -1;
    const DWORD length = span->block->block_length;
    std::memset(span->block, 0, span->allocated);
    span->block->block_length = length;
    return 0;
}

int filter_diagnostics(device* dev, const scan_event_record* sample, DWORD span_number) {
    span_allocation* span = find_span(dev, span_number);
    if (span == nullptr || sample == nullptr || sample->sample_count != 1) return -1;
    span_block& block = *span->block;
    const DWORD position = sample->frequency;
    if (block.position_step == 0 || position < block.first_position || position >= block.end_position ||
        (position - block.first_position) % block.position_step != 0)
        return -1;
    const DWORD n = (position - block.first_position) / block.position_step;
    // The sample bytes follow the header; a sweep longer than the block is refused rather
    // than written past its end.
    if (std::uint64_t(SPAN_BLOCK_HEADER_SIZE) + n >= usable_length(*span)) return -1;

    if (n == 0) {
        std::uint64_t now = 0;
        if (engine_precise_time(&now))
            block.flags |= 0x2;
        else
            block.flags &= ~DWORD(0x2);
        if (block.last_position != 0) {
            // A new sweep began: the previous one is complete.
            const std::uint64_t delta = now - block.start_time;
            if (delta != 0)
                block.filtered_period = block.filtered_period == 0
                                            ? delta
                                            : block.filtered_period - block.filtered_period / 10 + delta / 10;
            ++block.sweep_counter;
            if (block.sweep_samples > block.expected_samples)
                block.flags |= 0x8;
            else
                block.flags &= ~DWORD(0x8);
            if (block.sweep_samples < block.expected_samples)
                block.flags |= 0x10;
            else
                block.flags &= ~DWORD(0x10);
            block.sweep_samples = 0;
            ++block.new_data_counter;
            device_notify(dev, WM_SCAN_FILTER_STATS, dev->device_number, 0);
        }
        block.start_time = now;
    }
    reinterpret_cast<BYTE*>(&block)[SPAN_BLOCK_HEADER_SIZE + n] = BYTE(sample->signal_sum);
    ++block.sweep_samples;
    block.last_position = position;
    const std::uint64_t period_ms = block.filtered_period / 10000;
    return period_ms > 0x7FFFFFFF ? 0x7FFFFFFF : int(period_ms);
}

// ---- Status copy -----------------------------------------------------------------------------

WORD device_status_copy(device* dev, const port_snapshot* port, device* buffer) {
    if (dev == nullptr || buffer == nullptr) return SCAN_E_NULL_BUFFER;
    if (port != nullptr)
        std::memcpy(&dev->snapshot, port, sizeof(port_snapshot));
    else
        std::memset(&dev->snapshot, 0, sizeof(port_snapshot));
    modem_scrub_status_copy(dev, &dev->snapshot);
    if (buffer != dev) {
        std::memcpy(buffer, dev, sizeof(device));
        // The login secret is for the driver only; a client reads it from the configuration.
        std::memset(buffer->Password, 0, sizeof buffer->Password);
    }
    return SCAN_OK;
}

// ---- Port rings ------------------------------------------------------------------------------
// A ring's size field is never trusted beyond the ring's storage.

void port_tx_scrub_sent(port_snapshot* port) {
    const DWORD size =
        port->tx_size == 0 || port->tx_size > DWORD(PORT_RING_SIZE) ? DWORD(PORT_RING_SIZE) : port->tx_size;
    // Entries from the write position on, up to the read position, are no longer queued.
    const DWORD live = port->tx_count < size ? port->tx_count : size;
    DWORD at = port->tx_write % size;
    for (DWORD n = live; n < size; ++n, at = (at + 1) % size)
        port->tx_ring[at] = 0;
}

WORD port_rx_get(port_snapshot* port) {
    const DWORD size = port->rx_size < PORT_RING_SIZE ? port->rx_size : DWORD(PORT_RING_SIZE);
    if (port->rx_count == 0 || port->rx_read >= size) return 0xFFFF;
    const WORD item = port->rx_ring[port->rx_read];
    port->rx_read = port->rx_read + 1 >= size ? 0 : port->rx_read + 1;
    --port->rx_count;
    return item;
}

int port_tx_put(port_snapshot* port, WORD item) {
    const DWORD size = port->tx_size < PORT_RING_SIZE ? port->tx_size : DWORD(PORT_RING_SIZE);
    if (port->tx_count >= size || port->tx_write >= size) return 1;
    port->tx_ring[port->tx_write] = item;
    port->tx_write = port->tx_write + 1 >= size ? 0 : port->tx_write + 1;
    ++port->tx_count;
    return 0;
}

DWORD port_tx_room(const port_snapshot* port) {
    const DWORD size = port->tx_size < PORT_RING_SIZE ? port->tx_size : DWORD(PORT_RING_SIZE);
    return port->tx_count >= size || port->tx_write >= size ? 0 : size - port->tx_count;
}
