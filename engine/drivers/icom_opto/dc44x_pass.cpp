// The decoder boards' pass-through link: a device that runs through the board has its serial
// bytes carried in 7F A2/A3/A4 frames. Its driver queues bytes in its own (pseudo) port slot
// as on any port; the board takes them from that transmit ring and puts the answer's bytes in
// that receive ring, then calls the dependent's receive callback as the port thread would.
#include "drivers/icom_opto/dc44x.h"

#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/port_slot.h"
#include "core/trace.h"

namespace {

constexpr BYTE kDc44xPassCommand = 0x7F;
constexpr BYTE kSendMarked = 0xA4;
constexpr BYTE kSendFull = 0xA2;
constexpr BYTE kRead = 0xA3;
constexpr int kBytesPerFrame = 20;

DWORD dc44x_pass_ring_size(DWORD size) {
    return size == 0 || size > DWORD(PORT_RING_SIZE) ? DWORD(PORT_RING_SIZE) : size;
}

// The byte an item of the transmit ring puts on the line; -1 for the items that only pace
// the line (pauses, markers), which have no form in a pass-through frame and are skipped.
int item_byte(port_item item) {
    const BYTE kind = BYTE(item >> 8);
    if (kind == PORT_ITEM_KIND_DATA || kind == PORT_ITEM_KIND_CTS || kind == PORT_ITEM_KIND_END)
        return item & 0xFF;
    return -1;
}

// Bytes that no CI-V frame can carry: the end, the preamble and the collision mark.
bool unframeable(int byte) {
    return byte == CIV_END || byte == CIV_PREAMBLE || byte == CIV_COLLISION;
}

int sendable(port_item item) {
    const int byte = item_byte(item);
    return unframeable(byte) ? -1 : byte;
}

// How many bytes of the ring a frame can carry, counted without taking them.
DWORD sendable_count(const port_snapshot& ring) {
    const DWORD size = dc44x_pass_ring_size(ring.tx_size);
    DWORD count = 0;
    for (DWORD i = 0; i < ring.tx_count; ++i)
        if (sendable(ring.tx_ring[(ring.tx_read + i) % size]) >= 0) ++count;
    return count;
}

// Takes the ring's head item. A byte a frame cannot carry is dropped, counted and traced.
port_item take_item(port_snapshot& ring) {
    const DWORD size = dc44x_pass_ring_size(ring.tx_size);
    ring.tx_read %= size;
    const port_item item = ring.tx_ring[ring.tx_read];
    ring.tx_read = (ring.tx_read + 1) % size;
    --ring.tx_count;
    const int byte = item_byte(item);
    if (unframeable(byte)) {
        ++ring.rx_overflow_count;
        trace_write("DC44X", "pass-through byte dropped", byte);
    }
    return item;
}

// Drops the head items that would go into no frame, so that an empty ring means nothing waits.
void skip_unsendable(port_snapshot& ring) {
    while (ring.tx_count > 0 && sendable(ring.tx_ring[ring.tx_read % dc44x_pass_ring_size(ring.tx_size)]) < 0)
        take_item(ring);
}

} // namespace

device* dc44x_dependent(const device* board) {
    if (board == nullptr || board->dependent_device == 0) return nullptr;
    device* dependent = device_open_from_handle(board->dependent_device);
    return dependent != nullptr && dependent != board ? dependent : nullptr;
}

void dc44x_pass_note_waiting(device* board, const device* dependent) {
    const port_slot* slot = device_port_slot(dependent);
    if (slot != nullptr && slot->snapshot.tx_count > 0) dc44x(board).pass_pending = 0xFF;
}

int dc44x_pass_send(device* board, device* dependent, scan_engine* engine) {
    port_slot* slot = device_port_slot(dependent);
    if (slot == nullptr) {
        dc44x(board).pass_pending = 0;
        return -1;
    }
    port_snapshot& ring = slot->snapshot;
    skip_unsendable(ring);
    const DWORD waiting = sendable_count(ring);
    if (waiting == 0) {
        dc44x(board).pass_pending = 0;
        return -1;
    }
    BYTE* area = civ_transmit_area(board);
    int at = 0;
    area[at++] = CIV_PREAMBLE;
    area[at++] = CIV_PREAMBLE;
    area[at++] = board->Address;
    area[at++] = CIV_CONTROLLER_ADDRESS;
    area[at++] = kDc44xPassCommand;
    if (waiting > DWORD(kBytesPerFrame)) {
        area[at++] = kSendFull;
    } else {
        area[at++] = kSendMarked;
        area[at++] = dependent->driver_bytes[0];
    }
    const DWORD carried = waiting > DWORD(kBytesPerFrame) ? DWORD(kBytesPerFrame) : waiting;
    for (DWORD taken = 0; taken < carried && ring.tx_count > 0;) {
        const int byte = sendable(take_item(ring));
        if (byte < 0) continue;
        area[at++] = BYTE(byte);
        ++ring.tx_total;
        ++taken;
    }
    area[at++] = CIV_END;
    skip_unsendable(ring);
    if (ring.tx_count == 0) dc44x(board).pass_pending = 0;
    // The dependent's 0xF9 and 0xFF are its data: the bus must not read them as its own pause
    // and inner end.
    return civ_bus_queue_literal(board, engine, kDc44xPassCommand);
}

int dc44x_pass_read(device* board, scan_engine* engine) {
    board->link_control_2 &= ~DWORD(DC44X_PASS_DATA);
    const BYTE body[] = {kDc44xPassCommand, kRead};
    return dc44x_send(board, engine, body, 2, kDc44xPassCommand);
}

void dc44x_pass_take(device* board, device* dependent, const BYTE* data, int count) {
    port_slot* slot = device_port_slot(dependent);
    if (slot == nullptr || count <= 0) return;
    port_snapshot& ring = slot->snapshot;
    const DWORD size = dc44x_pass_ring_size(ring.rx_size);
    int taken = 0;
    for (; taken < count; ++taken) {
        if (ring.rx_count >= size) {
            ++ring.rx_overflow_count; // the rest of the answer is not taken either
            break;
        }
        ring.rx_write %= size;
        ring.rx_ring[ring.rx_write] = port_item(data[taken]);
        ring.rx_write = (ring.rx_write + 1) % size;
        ++ring.rx_count;
        ++ring.rx_total;
    }
    if (taken > 0 && data[taken - 1] != dependent->driver_bytes[0])
        board->link_control_2 |= DC44X_PASS_DATA; // more waits on the board
    // As the port thread: the callback again while it takes items.
    while (ring.rx_count > 0 && slot->byte_callback != nullptr) {
        const DWORD before = ring.rx_count;
        slot->byte_callback(slot->user_data, slot->owner != nullptr ? slot->owner : dependent);
        if (ring.rx_count >= before) break;
    }
}
