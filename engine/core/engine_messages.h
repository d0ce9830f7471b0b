// The engine's own user messages: a table of numbered message boxes (box style, title, text)
// compiled into the library, shown through platform/win's message-box hook, and the client's
// quiet-mode setting that keeps the engine from showing anything at all.
#pragma once

#include "win/types.h"

struct engine_message {
    int number;
    UINT box_flags; // message-box style bits (MB_*)
    const char* title;
    const char* text;
};

// The entry of a message number, or null when the table has none.
const engine_message* engine_message_find(int number);
// Entries in the table.
int engine_message_count();

inline constexpr const char* ENGINE_MESSAGE_INVALID_TEXT = "Invalid message number or out of memory.";
inline constexpr const char* ENGINE_MESSAGE_INVALID_TITLE = "Orvane Internal Error";

// Shows message `number` in a box owned by `window` (0: the active window) and answers the
// button pressed; an entry with a stop, question or exclamation icon sounds the information
// beep first. A number without an entry shows the internal-error box and answers -1. In
// quiet mode nothing is shown or sounded: the box's default button is answered (still -1 for
// a number without an entry).
int engine_show_message(HWND window, int number);

// The client's quiet mode (scan_set_product_info): nonzero suppresses every box and dialog
// the engine would show on its own.
void engine_set_quiet_mode(DWORD quiet);
bool engine_quiet_mode();
