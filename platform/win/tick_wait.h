// Waiting for a tick of the clock (clock.h) with a wait timed in finer units than milliseconds.
#pragma once

#include "win/types.h"

#include <cstdint>

// On the system clock, the nanoseconds until GetTickCount answers `tick` (0 once it has), so
// that a wait for a tick ends as the tick turns and not up to a millisecond after; -1 on any
// other source, whose time a wait cannot follow.
std::int64_t NanosecondsUntilTick(DWORD tick);
