// Device and engine notification.
#include "core/notify.h"

#include "core/device_queues.h"
#include "engine/event_handles.h"
#include "win/messages.h"

#include <cstdint>
#include <iterator>
#include <mutex>

namespace {

// Per device number: how many "done" messages it posted, and the count and status of the last
// one that carried a failure. Written under engine_mutex by the drivers, read by waits that
// hold no engine lock, hence a lock of its own.
struct done_record {
    DWORD dones = 0;
    DWORD failed_at = 0;
    WORD failure = 0;
};
std::mutex done_records_mutex;
done_record done_records[SCAN_MAX_DEVICES + 1];

// lParam travels as a signed 32-bit value (channel tags may be negative).
LPARAM posted_lparam(DWORD lParam) {
    return LPARAM(std::int32_t(lParam));
}

done_record* done_record_of(WORD number) {
    return number < std::size(done_records) ? &done_records[number] : nullptr;
}

void note_done(WORD number, DWORD lParam) {
    std::lock_guard hold(done_records_mutex);
    done_record* record = done_record_of(number);
    if (record == nullptr) return;
    ++record->dones;
    if (device_done_is_failure(posted_lparam(lParam))) {
        record->failed_at = record->dones;
        record->failure = WORD(lParam);
    }
}

// Sets the record's notify event when it has one. False when it has none or the event is
// gone, in which case the caller posts the message instead; a gone event is cleared so that
// later notifications go straight to the window. (Records are packed: fields are read and
// written by value, never bound to references.)
template <typename Record> bool signal_notify_event(Record& record) {
    if (record.notify_event == 0) return false;
    if (event_handle_signal(record.notify_event)) return true;
    record.notify_event = 0;
    return false;
}

template <typename Apply> void for_each_engine_device(const scan_engine* engine, Apply apply) {
    if (engine == nullptr) return;
    auto visit = [&](std::uint32_t handle) {
        if (device* dev = device_queues_device(handle)) apply(*dev);
    };
    visit(engine->main_device);
    visit(engine->second_device);
    for (int i = 0; i < SCAN_AUX_DEVICES; ++i)
        visit(engine->aux_devices[i]);
}

} // namespace

int post_client_message(HWND window, UINT message, DWORD wParam, DWORD lParam) {
    PostMessage(window, message, WPARAM(wParam), posted_lparam(lParam));
    return 0;
}

int device_notify(device* dev, UINT message, DWORD wParam, DWORD lParam) {
    if (dev == nullptr) return 0;
    dev->last_message = message;
    dev->last_wparam = wParam;
    dev->last_lparam = lParam;
    // Counted before it is posted: a wait that finds no "done" in its queue then still learns
    // of one a pump dispatched meanwhile.
    if (message == UINT(WM_SCAN_DEVICE_DONE)) note_done(dev->device_number, lParam);
    if (!signal_notify_event(*dev)) post_client_message(dev->notify_window, message, wParam, lParam);
    return 0;
}

bool device_done_is_failure(LPARAM lParam) {
    return lParam <= 0xFFFF && scan_status_is_error(WORD(lParam));
}

DWORD device_done_count(WORD number) {
    std::lock_guard hold(done_records_mutex);
    const done_record* record = done_record_of(number);
    return record != nullptr ? record->dones : 0;
}

WORD device_failure_since(WORD number, DWORD since) {
    std::lock_guard hold(done_records_mutex);
    const done_record* record = done_record_of(number);
    if (record == nullptr || record->failure == 0) return 0;
    // Counts only grow; the difference keeps its sign across the counter's wrap.
    return std::int32_t(record->failed_at - since) > 0 ? record->failure : 0;
}

void engine_notify(scan_engine* engine, UINT message, DWORD wParam, DWORD lParam) {
    if (engine == nullptr) return;
    engine->last_message = message;
    engine->last_wparam = wParam;
    engine->last_lparam = lParam;
    if (!signal_notify_event(*engine)) post_client_message(engine->notify_window, message, wParam, lParam);
}

DWORD device_set_notify_window(device* dev, DWORD window) {
    if (dev == nullptr) return 0;
    const DWORD previous = dev->notify_window;
    dev->notify_window = window;
    return previous;
}

DWORD device_set_notify_event(device* dev, DWORD event) {
    if (dev == nullptr) return 0;
    const DWORD previous = dev->notify_event;
    dev->notify_event = event;
    return previous;
}

void engine_set_notify_window(const scan_engine* engine, DWORD window) {
    for_each_engine_device(engine, [&](device& dev) { dev.notify_window = window; });
}

void engine_set_notify_event(const scan_engine* engine, DWORD event) {
    for_each_engine_device(engine, [&](device& dev) { dev.notify_event = event; });
}
