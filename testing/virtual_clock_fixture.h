// Virtual time for tests. While a ScopedVirtualClock lives, GetTickCount and GetLongTimeNow
// read its VirtualClock; the clock source in use before is restored when it goes.
//
//   class TimerTest : public VirtualClockTest {};
//   TEST_F(TimerTest, FiresAfterItsPeriod) {
//       ...
//       clock_.Advance(250);            // GetTickCount() is now 250 ms later
//       clock_.SetTick(0xFFFFFFF0u);    // or jump just before the 32-bit wrap
//   }
//
// Or hold a ScopedVirtualClock as a member of any fixture. Only one should live at a time.
#pragma once

#include "win/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(std::uint64_t startMilliseconds = 0);
    ~ScopedVirtualClock();
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

    VirtualClock& Clock() { return clock_; }
    // Moves both the tick and the wall clock forward.
    void Advance(std::uint64_t milliseconds) { clock_.Advance(milliseconds); }
    // Moves forward until GetTickCount() answers `tick` (never backwards).
    void SetTick(DWORD tick) { clock_.SetTick(tick); }
    DWORD Tick() { return DWORD(clock_.MonotonicMilliseconds()); }

private:
    VirtualClock clock_;
    ClockSource* previous_;
};

// Fixture base: every test of the fixture runs on a fresh virtual clock starting at tick 0.
class VirtualClockTest : public ::testing::Test {
protected:
    ScopedVirtualClock clock_;
};
