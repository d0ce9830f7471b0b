// The CI-V bus multiplexer: see civ_bus.h.
#include "core/civ_bus.h"

#include "core/device_queues.h"
#include "core/engine_time.h"
#include "core/port_thread.h"
#include "win/clock.h"

#include <cstdint>
#include <cstring>

namespace {

// One block per port slot, indexed by the slot's number; devices keep slot number + 1.
civ_bus_block blocks[SCAN_MAX_PORTS];

DWORD device_bus_handle(const device* dev) {
    return dev->civ_bus;
}

void set_device_bus_handle(device* dev, DWORD handle) {
    dev->civ_bus = handle;
}

int find_radio(const civ_bus_block* block, const device* dev) {
    if (!block || !dev) return -1;
    for (int r = 0; r < CIV_BUS_RADIOS; ++r)
        if (block->radios[r].dev == dev) return r;
    return -1;
}

void arm_bus_timer(civ_bus_block* block, DWORD delay_ms) {
    engine_timer_cancel(block->bus_timer);
    block->bus_timer = engine_timer_schedule(delay_ms, block, civ_bus_timer);
}

void cancel_bus_timer(civ_bus_block* block) {
    engine_timer_cancel(block->bus_timer);
    block->bus_timer = nullptr;
}

// Length through the first 0xFD and the ring items an output area becomes (a pause pair is one
// item). False when the area has no end within its bytes: sending it would run past the area.
bool measure_area(const BYTE* area, bool literal, BYTE* length, BYTE* items) {
    int position = 0;
    int count = 0;
    while (position < CIV_FRAME_MAX) {
        const BYTE byte = area[position];
        if (byte == CIV_AREA_PAUSE && !literal) {
            if (position + 1 >= CIV_FRAME_MAX) return false;
            position += 2; // the pause length may be any byte, 0xFD included
            ++count;
            continue;
        }
        ++position;
        ++count;
        if (byte == CIV_END) {
            *length = BYTE(position);
            *items = BYTE(count);
            return true;
        }
    }
    return false;
}

DWORD transmit_room(const port_snapshot& ring) {
    const DWORD size = ring.tx_size < PORT_RING_SIZE ? ring.tx_size : DWORD(PORT_RING_SIZE);
    return ring.tx_count >= size ? 0 : size - ring.tx_count;
}

// A radio's frames sent back to back while the first is still in the ring get a short gap
// (unless the frame brings its own leading pause).
bool leads_with_pause(const civ_bus_frame& frame) {
    return !frame.literal && frame.bytes[0] == CIV_AREA_PAUSE;
}

bool needs_gap(const civ_bus_block* block, int radio, const civ_bus_frame& frame) {
    return !leads_with_pause(frame) && radio == block->last_radio_sent && block->port->snapshot.tx_count > 0;
}

bool frame_fits(const civ_bus_block* block, int radio) {
    const civ_bus_radio& entry = block->radios[radio];
    const civ_bus_frame& frame = entry.queue[entry.queue_head];
    const DWORD needed = DWORD(frame.items) + (needs_gap(block, radio, frame) ? 1 : 0);
    return needed <= transmit_room(block->port->snapshot);
}

port_item pause_item(BYTE milliseconds) {
    return port_item((PORT_ITEM_KIND_PAUSE << 8) | milliseconds);
}
port_item data_item(BYTE byte) {
    return port_item((PORT_ITEM_KIND_DATA << 8) | byte);
}

// A complete frame: to the first radio it names, as destination or source. The frame is copied
// out first because the handler may queue, and the pump that runs then reuses the buffer.
void deliver_frame(civ_bus_block* block) {
    BYTE frame[CIV_FRAME_MAX];
    const int length = block->received_count;
    std::memcpy(frame, block->received, std::size_t(length));
    block->received_count = 0;

    for (int r = 0; r < CIV_BUS_RADIOS; ++r) {
        civ_bus_radio& radio = block->radios[r];
        // A free entry keeps no address, so a broadcast (destination 0) is not lost to it.
        if (!radio.dev) continue;
        if (radio.address != frame[0] && radio.address != frame[1]) continue;
        if (!radio.handler) return;
        // The echo of our own frame comes from the controller address: only the radio's
        // answer ends the wait.
        if (radio.expected != 0 && frame[2] == radio.expected && frame[1] != radio.controller_address &&
            block->in_flight && !block->suspended && block->in_flight_radio == r) {
            radio.expected = 0;
            block->in_flight = 0;
        }
        radio.handler(radio.dev, frame, length);
        return;
    }
}

} // namespace

BYTE* civ_transmit_area(device* dev) {
    return dev ? reinterpret_cast<BYTE*>(dev) + CIV_DEVICE_TRANSMIT_OFFSET : nullptr;
}

civ_bus_block* civ_bus_of(const device* dev) {
    if (!dev) return nullptr;
    const DWORD handle = device_bus_handle(dev);
    if (handle < 1 || handle > SCAN_MAX_PORTS) return nullptr;
    civ_bus_block* block = &blocks[handle - 1];
    return find_radio(block, dev) >= 0 ? block : nullptr;
}

WORD civ_bus_attach(device* dev, civ_frame_handler handler) {
    port_slot* slot = device_port_slot(dev);
    if (!slot) return SCAN_E_CIV_NO_PORT;
    civ_bus_block* block = &blocks[port_slot_handle(slot) - 1];
    if (find_radio(block, dev) >= 0) return SCAN_E_CIV_ADDRESS_USED; // already on it

    if (block->radio_count > 0) {
        for (const civ_bus_radio& radio : block->radios)
            if (radio.dev && radio.address == dev->Address) return SCAN_E_CIV_ADDRESS_USED;
    } else {
        engine_timer_cancel(block->bus_timer);
        *block = civ_bus_block{};
        block->port = slot;
    }

    int free_entry = -1;
    for (int r = 0; r < CIV_BUS_RADIOS && free_entry < 0; ++r)
        if (!block->radios[r].dev) free_entry = r;
    if (free_entry < 0) return SCAN_E_CIV_BUS_FULL;

    civ_bus_radio& radio = block->radios[free_entry];
    radio = civ_bus_radio{};
    radio.dev = dev;
    radio.handler = handler;
    radio.address = dev->Address;
    radio.controller_address = CIV_CONTROLLER_ADDRESS;
    ++block->radio_count;
    set_device_bus_handle(dev, port_slot_handle(slot));

    // While a driver holds the port raw, the resume gives it back to the bus; taking it here
    // would steal that driver's bytes.
    if (!block->suspended) {
        port_set_receive_callbacks(slot, civ_bus_pump, nullptr, block);
        if (!block->bus_timer) arm_bus_timer(block, CIV_IDLE_PERIOD_MS);
    }
    return SCAN_OK;
}

int civ_bus_detach(device* dev) {
    civ_bus_block* block = civ_bus_of(dev);
    const int r = find_radio(block, dev);
    if (r < 0) return -1;
    // While suspended the in-flight flag belongs to the suspension; clearing it would leave a
    // bus that can never be resumed.
    if (block->in_flight && !block->suspended && block->in_flight_radio == r) block->in_flight = 0;
    block->radios[r] = civ_bus_radio{};
    --block->radio_count;
    if (block->radio_count == 0) cancel_bus_timer(block);
    set_device_bus_handle(dev, 0);
    return block->radio_count;
}

namespace {

int queue_area(device* dev, void* reply_buffer, BYTE expected, bool literal) {
    civ_bus_block* block = civ_bus_of(dev);
    const int r = find_radio(block, dev);
    if (r < 0 || block->suspended) return -1;
    civ_bus_radio& radio = block->radios[r];
    // A full queue refuses rather than replace a frame that has not left yet.
    if (radio.queue_count >= CIV_QUEUE_DEPTH) return -1;
    const BYTE* area = civ_transmit_area(dev);
    BYTE length = 0;
    BYTE items = 0;
    if (!measure_area(area, literal, &length, &items)) return -1;

    dev->awaited_reply = expected;
    radio.reply_wait = expected ? WORD(dev->CmdDelay) : WORD(1);
    if (reply_buffer) radio.reply_buffer = reply_buffer;

    civ_bus_frame& frame = radio.queue[(radio.queue_head + radio.queue_count) % CIV_QUEUE_DEPTH];
    std::memcpy(frame.bytes, area, length);
    frame.length = length;
    frame.items = items;
    frame.expected = expected;
    frame.literal = literal ? 0xFF : 0;
    ++radio.queue_count;

    civ_bus_pump(block, dev);
    return 0;
}

} // namespace

int civ_bus_queue(device* dev, void* reply_buffer, BYTE expected) {
    return queue_area(dev, reply_buffer, expected, false);
}

int civ_bus_queue_literal(device* dev, void* reply_buffer, BYTE expected) {
    return queue_area(dev, reply_buffer, expected, true);
}

int civ_bus_state(const device* dev) {
    const civ_bus_block* block = civ_bus_of(dev);
    const int r = find_radio(block, dev);
    if (r < 0) return -1;
    if (block->suspended || block->in_flight) return 1;
    return block->radios[r].queue_count > 0 ? 2 : 0;
}

int civ_bus_set_addressing(device* dev, int special) {
    civ_bus_block* block = civ_bus_of(dev);
    const int r = find_radio(block, dev);
    if (r < 0 || block->suspended) return -1;
    civ_bus_radio& radio = block->radios[r];
    radio.address = special ? CIV_SPECIAL_RADIO_ADDRESS : dev->Address;
    radio.controller_address = special ? CIV_SPECIAL_CONTROLLER_ADDRESS : CIV_CONTROLLER_ADDRESS;
    return 0;
}

int civ_bus_suspend(device* dev) {
    civ_bus_block* block = civ_bus_of(dev);
    if (!block || !device_port_slot(dev) || !block->port) return -1;
    if (block->in_flight || block->suspended || block->radio_count == 0) return -1;
    port_set_receive_callbacks(block->port, nullptr, nullptr, nullptr);
    cancel_bus_timer(block);
    block->in_flight = 0xFF;
    block->suspended = 0xFF;
    return 0;
}

int civ_bus_resume(device* dev) {
    civ_bus_block* block = civ_bus_of(dev);
    if (!block || !device_port_slot(dev) || !block->port) return -1;
    if (block->in_flight != 0xFF || block->suspended != 0xFF) return -1;
    port_set_receive_callbacks(block->port, civ_bus_pump, nullptr, block);
    arm_bus_timer(block, CIV_IDLE_PERIOD_MS);
    block->in_flight = 0;
    block->suspended = 0;
    civ_bus_pump(block, dev);
    return 0;
}

int civ_bus_abandon_wait(device* dev) {
    civ_bus_block* block = civ_bus_of(dev);
    if (!block || block->suspended) return -1;
    if (block->in_flight) {
        block->radios[block->in_flight_radio].expected = 0;
        block->in_flight = 0;
    }
    civ_bus_pump(block, dev);
    return 0;
}

void civ_bus_pump(void* user_data, device*) {
    auto* block = static_cast<civ_bus_block*>(user_data);
    if (!block || !block->port || block->suspended) return;
    for (;;) {
        // A handler may suspend the bus: its driver then reads the rest itself.
        while (!block->suspended && civ_bus_receive(block)) {
        }
        if (block->suspended || block->radio_count == 0) return;

        if (!block->in_flight) {
            bool pending = false;
            int chosen = -1;
            for (int r = 0; r < CIV_BUS_RADIOS && chosen < 0; ++r) {
                const civ_bus_radio& radio = block->radios[r];
                if (!radio.dev || radio.queue_count == 0) continue;
                pending = true;
                if (frame_fits(block, r)) chosen = r;
            }
            if (chosen >= 0) {
                civ_bus_transmit(block, chosen);
                continue;
            }
            if (!pending) {
                arm_bus_timer(block, CIV_IDLE_PERIOD_MS);
            } else if (!block->bus_timer) {
                // Run from the bus timer, nothing else might come to try again: a line that
                // does not echo brings no byte.
                arm_bus_timer(block, CIV_WAIT_PERIOD_MS);
            }
            return;
        }

        // The frame time includes the frame's pauses, so a wait ends 200 ms after the frame
        // has actually gone out; before that (pauses still running) it has not timed out.
        const std::int32_t waited = TickDifference(engine_tick_now(), block->frame_time);
        if (waited > std::int32_t(CIV_REPLY_TIMEOUT_MS)) {
            block->radios[block->in_flight_radio].expected = 0;
            block->in_flight = 0;
            continue;
        }
        arm_bus_timer(block, CIV_WAIT_PERIOD_MS);
        return;
    }
}

void civ_bus_transmit(civ_bus_block* block, int radio_index) {
    civ_bus_radio& radio = block->radios[radio_index];
    const civ_bus_frame& frame = radio.queue[radio.queue_head];
    port_snapshot* ring = &block->port->snapshot;

    block->in_flight = 0xFF;
    block->in_flight_radio = BYTE(radio_index);
    radio.expected = frame.expected;

    int position = 0;
    DWORD frame_time = 0;
    if (leads_with_pause(frame)) {
        port_tx_put(ring, pause_item(frame.bytes[1]));
        frame_time = frame.bytes[1];
        position = 2;
    } else if (needs_gap(block, radio_index, frame)) {
        port_tx_put(ring, pause_item(BYTE(CIV_SAME_RADIO_GAP_MS)));
        frame_time = CIV_SAME_RADIO_GAP_MS;
    }
    block->last_radio_sent = BYTE(radio_index);

    while (position < frame.length) {
        const BYTE byte = frame.bytes[position++];
        if (frame.literal) {
            port_tx_put(ring, data_item(byte));
            if (byte == CIV_END) break;
        } else if (byte == CIV_AREA_PAUSE) {
            const BYTE milliseconds = frame.bytes[position++];
            port_tx_put(ring, pause_item(milliseconds));
            frame_time += milliseconds;
        } else if (byte == CIV_AREA_INNER_END) {
            port_tx_put(ring, data_item(CIV_END));
        } else {
            port_tx_put(ring, data_item(byte));
            if (byte == CIV_END) break;
        }
    }

    const BYTE expected = frame.expected;
    radio.queue_head = BYTE((radio.queue_head + 1) % CIV_QUEUE_DEPTH);
    --radio.queue_count;

    block->frame_time = frame_time + engine_tick_now();
    radio.dev->last_frame_time = block->frame_time;
    if (expected == 0) block->in_flight = 0;
    port_thread_wake(); // a queue call from a client's thread: the bytes go out now
}

bool civ_bus_receive(civ_bus_block* block) {
    if (!block || !block->port) return false;
    const WORD item = port_rx_get(&block->port->snapshot);
    if (item == PORT_RX_EMPTY) return false;
    const BYTE byte = BYTE(item & 0xFF);
    if ((item & PORT_ITEM_LINE_ERROR_BITS) || byte == CIV_PREAMBLE || byte == CIV_COLLISION) {
        block->received_count = 0;
        return true;
    }
    block->received[block->received_count++] = byte;
    if (byte == CIV_END && block->received_count >= 4)
        deliver_frame(block);
    else if (block->received_count >= CIV_FRAME_MAX)
        block->received_count = 0;
    return true;
}

void civ_bus_timer(timer_node* node, void* user_data) {
    auto* block = static_cast<civ_bus_block*>(user_data);
    if (block->bus_timer == node) block->bus_timer = nullptr;
    civ_bus_pump(block, nullptr);
}
