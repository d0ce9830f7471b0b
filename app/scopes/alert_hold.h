// The band scope's alert hold apart from any window: a hit that tuned the radio holds it while
// the signal stays and for a delay after it has gone, cut short by an optional time-out; and
// the frequency a hit tunes to, rounded to the step.
#pragma once

#include <cstdint>

class AlertHold {
public:
    enum Step {
        Idle,   // no hold
        Active, // the signal is there
        Delay,  // gone, the delay still runs
        Resume, // the hold is over: the sweep goes on
    };
    // A hold from `now` (engine ticks). A tick of 0 counts as 1: a last activity of 0 means
    // no hold.
    void Begin(uint32_t now);
    void End() { last_ = 0; }
    bool IsOn() const { return last_ != 0; }
    uint32_t Start() const { return start_; }
    uint32_t LastActivity() const { return last_; }
    // One timer tick. The time-out (0: none) counts from the first hit, the delay from the
    // last tick the signal was there; unsigned 32-bit arithmetic.
    Step Tick(uint32_t now, bool active, uint32_t delay, uint32_t timeOut);

private:
    uint32_t start_ = 0, last_ = 0;
};

// `hz` at the nearest multiple of `step` counted from 0 Hz (half a step rounds up); `hz`
// itself for a step of 0.
uint32_t RoundToStep(uint32_t hz, uint32_t step);
