// Wave sinks and wide-band streams.
#include "core/streams.h"

#include "core/device_table.h"
#include "core/driver_table.h"
#include "engine/event_handles.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// One buffer: its header, then `capacity` bytes of data and one spare byte.
struct stream_buffer {
    stream_buffer* next;
    // Fixed when the stream is opened; a buffer moves to the done list once filled reaches it.
    DWORD capacity;
    DWORD filled;      // bytes in it
    DWORD read_offset; // bytes already taken out of a done buffer
    BYTE* data() { return reinterpret_cast<BYTE*>(this + 1); }
};

// A first-in, first-out chain that owns its buffers. Head and tail are null together, and a buffer
// belongs to one list at a time because it has a single link.
struct buffer_list {
    stream_buffer* head = nullptr;
    stream_buffer* tail = nullptr;

    stream_buffer* take_first() {
        stream_buffer* first = head;
        if (first == nullptr) return nullptr;
        head = first->next;
        if (head == nullptr) tail = nullptr;
        first->next = nullptr;
        return first;
    }
    void append(stream_buffer* buffer) {
        buffer->next = nullptr;
        if (tail == nullptr)
            head = buffer;
        else
            tail->next = buffer;
        tail = buffer;
    }
    // The buffers came from the raw nothrow operator new, so they go back through its matching
    // delete; the header needs no destructor.
    void free_all() {
        while (stream_buffer* buffer = take_first())
            ::operator delete(buffer, std::nothrow);
    }
};

// The buffers of each slot's stream; the slot's wide_stream record mirrors the rest.
struct stream_lists {
    buffer_list free_buffers;
    buffer_list done_buffers;
};

// Indexed by device number less one, since device numbers start at 1.
stream_lists lists[SCAN_MAX_DEVICES];

constexpr BYTE STREAM_ON = 0xFF;
constexpr std::int32_t STREAM_NO_EVENT = -1;

void* streams_as_pointer(std::uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

// Does nothing when the device has no driver entry.
void send_control(device* dev, int control, DWORD engine_argument = 0) {
    if (driver_entry_proc entry = driver_entry_of(dev))
        entry(DRV_CONTROL, dev, streams_as_pointer(engine_argument),
              streams_as_pointer(std::uintptr_t(control)));
}

// The open device's slot and its lists, or null.
device_slot* open_slot(const device* dev, stream_lists** stream) {
    // This test comes first because the device number is used as an index below, and only an open
    // device is taken to have a valid one.
    if (!device_is_open(dev)) return nullptr;
    device_slot* slot = device_slot_of(dev);
    *stream = &lists[dev->device_number - 1];
    return slot;
}

stream_buffer* new_buffer(DWORD length) {
    void* memory = ::operator new(sizeof(stream_buffer) + std::size_t(length) + 1, std::nothrow);
    if (memory == nullptr) return nullptr;
    return new (memory) stream_buffer{nullptr, length, 0, 0};
}

// Also forgets the event, so a caller has to set it again after each open. It does not tell the
// driver; that is left to the callers.
void release_stream(device_slot* slot, stream_lists* stream) {
    stream->free_buffers.free_all();
    stream->done_buffers.free_all();
    slot->stream.free_list = 0;
    slot->stream.done_list = 0;
    slot->stream.event = STREAM_NO_EVENT;
    slot->stream.buffered_bytes = 0;
    slot->stream.stream_on = 0;
}

// The packed record shows the lists as "has buffers" markers only.
void mirror_lists(device_slot* slot, const stream_lists* stream) {
    slot->stream.free_list = stream->free_buffers.head != nullptr;
    slot->stream.done_list = stream->done_buffers.head != nullptr;
}

} // namespace

WORD device_wave_interface(device* dev, port_wave_callback callback, void* context) {
    if (!device_is_open(dev)) return SCAN_E_BAD_HANDLE;
    port_slot* port = device_port_slot(dev);
    if (port == nullptr) return SCAN_E_NO_PORT;
    if (callback != nullptr) {
        // The callback is in place before the driver hears of the attach, so data delivered during
        // that call already has a receiver.
        port_set_wave_callback(port, callback, context);
        send_control(dev, CONTROL_WAVE_ATTACH);
    } else {
        port_set_wave_callback(port, nullptr, nullptr);
        send_control(dev, CONTROL_WAVE_DETACH);
    }
    return SCAN_OK;
}

WORD wide_open(device* dev, DWORD length, DWORD count) {
    stream_lists* stream = nullptr;
    device_slot* slot = open_slot(dev, &stream);
    if (slot == nullptr) return SCAN_E_BAD_HANDLE;
    // Opening a running stream restarts it: the driver is stopped and unread data is dropped.
    if (slot->stream.stream_on == STREAM_ON) wide_close(dev);
    release_stream(slot, stream);
    for (DWORD made = 0; made < count; ++made) {
        stream_buffer* buffer = new_buffer(length);
        // Running out of memory is not reported; the result is still SCAN_OK, with fewer buffers.
        if (buffer == nullptr) break; // the stream works with what it has
        stream->free_buffers.append(buffer);
    }
    mirror_lists(slot, stream);
    // Buffers and flag are set before the start control, because device_stream_write discards
    // whatever arrives while the flag is off.
    slot->stream.stream_on = STREAM_ON;
    send_control(dev, CONTROL_STREAM_START);
    return SCAN_OK;
}

WORD wide_close(device* dev) {
    stream_lists* stream = nullptr;
    device_slot* slot = open_slot(dev, &stream);
    if (slot == nullptr || slot->stream.stream_on != STREAM_ON) return SCAN_E_BAD_HANDLE;
    // The stop goes out while the lists are still intact, so a write made during that call finds
    // valid buffers.
    send_control(dev, CONTROL_STREAM_STOP);
    release_stream(slot, stream);
    return SCAN_OK;
}

WORD wide_event(device* dev, DWORD event) {
    stream_lists* stream = nullptr;
    device_slot* slot = open_slot(dev, &stream);
    if (slot == nullptr || slot->stream.stream_on != STREAM_ON) return SCAN_E_BAD_HANDLE;
    // Passing 0xFFFFFFFF becomes -1, the no-event mark, and turns signalling off.
    slot->stream.event = std::int32_t(event);
    return SCAN_OK;
}

// On entry the length is the number of bytes wanted, on return the number copied, which may be
// less or 0. Only full buffers are read; the one still being filled stays with the writer.
WORD wide_next(device* dev, void* destination, DWORD* length) {
    stream_lists* stream = nullptr;
    device_slot* slot = open_slot(dev, &stream);
    if (slot == nullptr || slot->stream.stream_on != STREAM_ON) return SCAN_E_BAD_HANDLE;
    if (length == nullptr || (destination == nullptr && *length != 0)) return SCAN_E_NULL_BUFFER;
    DWORD wanted = *length;
    // Sent before the done list is looked at, so buffers completed during this call are read at
    // once.
    send_control(dev, CONTROL_STREAM_READ, wanted);
    BYTE* out = static_cast<BYTE*>(destination);
    DWORD copied = 0;
    while (wanted > 0 && stream->done_buffers.head != nullptr) {
        stream_buffer* buffer = stream->done_buffers.head;
        // With two done buffers of 100 bytes and 150 wanted, the first is emptied and recycled,
        // and the second is left with filled 50 and read_offset 50.
        const DWORD take = buffer->filled < wanted ? buffer->filled : wanted;
        std::memcpy(out + copied, buffer->data() + buffer->read_offset, take);
        copied += take;
        wanted -= take;
        buffer->filled -= take;
        buffer->read_offset += take;
        slot->stream.buffered_bytes -= take;
        if (buffer->filled == 0) {
            stream->done_buffers.take_first();
            buffer->read_offset = 0;
            // Added at the tail, so a partly filled buffer at the head of the free list stays the
            // next one to write.
            stream->free_buffers.append(buffer);
        }
    }
    mirror_lists(slot, stream);
    *length = copied;
    return SCAN_OK;
}

// Fills the head of the free list and passes it to the done list when full. With 80 of 100 bytes
// already in the head, a write of 50 completes it with 20 and puts 30 in the next. Bytes left over
// when no free buffer remains are dropped without notice to the caller.
void device_stream_write(device* dev, DWORD count, const void* bytes, BYTE restart) {
    stream_lists* stream = nullptr;
    device_slot* slot = open_slot(dev, &stream);
    if (slot == nullptr || slot->stream.stream_on != STREAM_ON || bytes == nullptr) return;
    const BYTE* in = static_cast<const BYTE*>(bytes);
    while (count > 0 && stream->free_buffers.head != nullptr) {
        stream_buffer* buffer = stream->free_buffers.head;
        // A restart throws away only the partly filled head; buffers already done stay readable.
        if (restart) {
            slot->stream.buffered_bytes -= buffer->filled;
            buffer->filled = 0;
        }
        const DWORD room = buffer->capacity - buffer->filled;
        const DWORD take = room < count ? room : count;
        std::memcpy(buffer->data() + buffer->filled, in, take);
        buffer->filled += take;
        slot->stream.buffered_bytes += take;
        in += take;
        count -= take;
        if (buffer->filled == buffer->capacity) {
            stream->free_buffers.take_first();
            buffer->read_offset = 0;
            stream->done_buffers.append(buffer);
            // Signalled once for each buffer completed, so a write that completes none raises no
            // event.
            if (slot->stream.event != STREAM_NO_EVENT) event_handle_signal(DWORD(slot->stream.event));
        }
        restart = 0;
    }
    mirror_lists(slot, stream);
}

// Counts the partly filled buffer too, so it can exceed what wide_next will give: after 250 bytes
// into 100-byte buffers it answers 250, while 200 can be read.
std::uint64_t wide_buffered_bytes(const device* dev) {
    stream_lists* stream = nullptr;
    const device_slot* slot = open_slot(dev, &stream);
    if (slot == nullptr || slot->stream.stream_on != STREAM_ON) return 0;
    return slot->stream.buffered_bytes;
}
