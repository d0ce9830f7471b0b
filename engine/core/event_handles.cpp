// The event handle table: a fixed array, the low byte of a handle picks the entry and the
// upper 24 bits carry the entry's generation, which moves on at every release.
#include "engine/event_handles.h"

#include <mutex>

namespace {

constexpr unsigned kEntries = 254; // low bytes 1..254: a handle is never 0 or all ones

struct EventEntry {
    Event* event = nullptr;
    DWORD generation = 0; // 24 bits
};

std::mutex table_mutex;
EventEntry table[kEntries];

EventEntry* find_entry(DWORD handle) {
    DWORD low = handle & 0xFF;
    if (low == 0 || low > kEntries) return nullptr;
    EventEntry& entry = table[low - 1];
    if (entry.event == nullptr || entry.generation != (handle >> 8)) return nullptr;
    return &entry;
}

} // namespace

DWORD event_handle_register(Event* event) {
    if (event == nullptr) return EVENT_HANDLE_NONE;
    std::lock_guard<std::mutex> hold(table_mutex);
    for (unsigned i = 0; i < kEntries; ++i) {
        if (table[i].event != nullptr) continue;
        table[i].event = event;
        return (table[i].generation << 8) | (i + 1);
    }
    return EVENT_HANDLE_NONE;
}

void event_handle_release(DWORD handle) {
    std::lock_guard<std::mutex> hold(table_mutex);
    EventEntry* entry = find_entry(handle);
    if (entry == nullptr) return;
    entry->event = nullptr;
    entry->generation = (entry->generation + 1) & 0xFFFFFF;
}

bool event_handle_signal(DWORD handle) {
    // Set under the table lock so a release that returns has no signal still running.
    std::lock_guard<std::mutex> hold(table_mutex);
    EventEntry* entry = find_entry(handle);
    if (entry == nullptr) return false;
    entry->event->Set();
    return true;
}

Event* event_handle_lookup(DWORD handle) {
    std::lock_guard<std::mutex> hold(table_mutex);
    EventEntry* entry = find_entry(handle);
    return entry ? entry->event : nullptr;
}
