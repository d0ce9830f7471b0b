// Modem-line changes without polling. A serial port whose driver waits for a line (squelch on
// carrier detect, a PPS pulse on ring) gets a watcher thread that sleeps in the kernel's wait
// for a line change (TIOCMIWAIT) and wakes the port thread through a descriptor it polls; an
// idle port costs the watcher a recount of the changes ten times a second, and the port thread
// nothing. Where the port cannot wait so (a pseudo-terminal,
// an adapter whose driver lacks the call), the watcher ends and the port thread samples the
// lines instead. The fake serial port offers the same wait, or refuses it, for the tests.
#pragma once

#include "core/port_slot.h"

// Under engine_mutex, once the slot's events are armed: starts watching the lines among them.
// Does nothing for other ports or when no line is armed.
void line_watch_start(port_slot* slot);
// Under engine_mutex, before the slot's descriptor closes: ends the watcher and waits for it.
void line_watch_stop(port_slot* slot);
// The watcher reports the slot's line changes (it runs and its wait is supported).
bool line_watch_active(const port_slot* slot);
// The descriptor that becomes readable when the watcher saw a change, or -1.
int line_watch_fd(const port_slot* slot);
// Takes the readiness of that descriptor back.
void line_watch_clear(port_slot* slot);
