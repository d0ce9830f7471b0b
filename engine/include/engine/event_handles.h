// 32-bit event handles.
//
// Records that cross the engine's interface keep a 4-byte field where a client's event handle
// goes (a device's or an engine's notify event, a pipe's data event). This table turns a
// platform Event into such a handle and back. The table does not own the events: whoever
// registers an event releases its handle before destroying the event. A released handle is
// not handed out again for a long time, so a stale handle fails instead of reaching a
// stranger's event.
#pragma once

#include "engine/engine_api.h"
#include "win/sync.h"
#include "win/types.h"

// Never 0 (no event) and never EVENT_HANDLE_NONE; EVENT_HANDLE_NONE when the table is full or
// `event` is null.
ENGINE_API DWORD event_handle_register(Event* event);
// Forgets the handle; unknown handles are ignored. No signal through it is in progress once
// this returns.
ENGINE_API void event_handle_release(DWORD handle);
// Sets the event; false when the handle is not (or no longer) registered.
ENGINE_API bool event_handle_signal(DWORD handle);
// The registered event, or null. The pointer stays valid only as long as its owner keeps the
// event registered.
ENGINE_API Event* event_handle_lookup(DWORD handle);

inline constexpr DWORD EVENT_HANDLE_NONE = 0xFFFFFFFFu;
