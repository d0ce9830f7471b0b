#include "testing/virtual_clock_fixture.h"

ScopedVirtualClock::ScopedVirtualClock(std::uint64_t startMilliseconds)
    : clock_(startMilliseconds), previous_(&CurrentClockSource()) {
    SetClockSource(&clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() {
    SetClockSource(previous_);
}
