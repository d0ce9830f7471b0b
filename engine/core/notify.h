// How the engine talks back to its clients: a device or an engine posts a window message to
// its notify window, or sets its notify event instead when the client registered one. The
// last notification is kept in the record either way, so a client woken by an event reads
// what happened from the status copy. Notifying only posts or sets: it never blocks.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// Device messages carry the device number in wParam (WM_SCAN_DEVICE_DONE and the others).
// An event handle that no longer names an event is forgotten, and this and later
// notifications go to the window. Answers 0.
int device_notify(device* dev, UINT message, DWORD wParam, DWORD lParam);
// Whether a WM_SCAN_DEVICE_DONE lParam, as posted, tells that the driver gave up: only 16-bit
// error statuses count, other values are markers.
bool device_done_is_failure(LPARAM lParam);
// The WM_SCAN_DEVICE_DONE notifications device `number` has posted so far. A wait notes the
// count before it looks at its queue: a message pump it runs may dispatch the "done" to its
// window before the wait could take it.
DWORD device_done_count(WORD number);
// The failure the last giving-up "done" of device `number` carried, when one was posted after
// the count was `since`; else 0.
WORD device_failure_since(WORD number, DWORD since);
// The same for an engine's own messages (wParam = the engine handle).
void engine_notify(scan_engine* engine, UINT message, DWORD wParam, DWORD lParam);
// Posts to a client window; a window that is gone drops the message. Answers 0.
int post_client_message(HWND window, UINT message, DWORD wParam, DWORD lParam);

// Answer the previous window (event). Event handles come from engine/event_handles.h;
// 0 means none.
DWORD device_set_notify_window(device* dev, DWORD window);
DWORD device_set_notify_event(device* dev, DWORD event);
// Set the window (event) of the engine's main device, second device and each auxiliary
// device it has; the engine's own are set when it is created.
void engine_set_notify_window(const scan_engine* engine, DWORD window);
void engine_set_notify_event(const scan_engine* engine, DWORD event);
