// Device and engine notification.
#include "core/notify.h"

#include "core/device_queues.h"
#include "engine/event_handles.h"
#include "win/messages.h"

#include <cstdint>

namespace {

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
    // lParam travels as a signed 32-bit value (channel tags may be negative).
    PostMessage(window, message, WPARAM(wParam), LPARAM(std::int32_t(lParam)));
    return 0;
}

int device_notify(device* dev, UINT message, DWORD wParam, DWORD lParam) {
    if (dev == nullptr) return 0;
    dev->last_message = message;
    dev->last_wparam = wParam;
    dev->last_lparam = lParam;
    if (!signal_notify_event(*dev)) post_client_message(dev->notify_window, message, wParam, lParam);
    return 0;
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
