// The band scope's alert hold on plain engine ticks, and the tuning of a hit to the step.
#include "scopes/alert_hold.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TickCase {
    uint32_t now;
    bool active;
    uint32_t timeOut;
    AlertHold::Step step;
};

// Runs the ticks of one hold that began at tick 1000 with a 500 ms delay.
void RunHold(const char* name, const std::vector<TickCase>& ticks) {
    SCOPED_TRACE(name);
    AlertHold hold;
    hold.Begin(1000);
    for (const TickCase& t : ticks) {
        SCOPED_TRACE(t.now);
        EXPECT_EQ(hold.Tick(t.now, t.active, 500, t.timeOut), t.step);
    }
}

TEST(AlertHoldTest, TheHoldFollowsTheSignalTheDelayAndTheTimeOut) {
    using S = AlertHold;
    // The signal stays, goes, comes back within the delay, goes for longer than the delay.
    RunHold("active, delay, resume", {{1333, true, 0, S::Active},
                                      {1666, false, 0, S::Delay},
                                      {1999, true, 0, S::Active},
                                      {2332, false, 0, S::Delay},
                                      {2499, false, 0, S::Delay},
                                      {2500, false, 0, S::Resume},
                                      {2833, true, 0, S::Idle}});
    // A time-out ends the hold that long after the first hit, even while the signal stays.
    RunHold("time-out during a signal",
            {{1333, true, 1000, S::Active}, {2000, true, 1000, S::Active}, {2001, true, 1000, S::Resume}});
    // The time-out is whatever it is at the tick: set during the hold, it counts from the hit.
    RunHold("time-out changed mid-hold",
            {{1333, true, 0, S::Active}, {3000, true, 0, S::Active}, {3333, true, 2000, S::Resume}});
    // Ticks wrap: a hold that began just before the wrap still measures its delay.
    AlertHold hold;
    hold.Begin(0xFFFFFF00u);
    EXPECT_EQ(hold.Tick(0xF0, false, 500, 0), S::Delay);
    EXPECT_EQ(hold.Tick(0x100, false, 500, 0), S::Resume);
    // A hit at tick 0 still holds.
    hold.Begin(0);
    EXPECT_TRUE(hold.IsOn());
}

TEST(AlertHoldTest, AHitTunesToTheNearestMultipleOfTheStepFromZeroHertz) {
    const struct {
        uint32_t hz, step, tuned;
    } cases[] = {
        {145006250, 12500, 145012500}, // half a step above a multiple rounds up
        {145006240, 12500, 145000000}, // 10 Hz below that stays at the multiple
        {145012500, 12500, 145012500}, // on a multiple
        {25003333, 10000, 25000000},   // counted from 0 Hz, not from the start of the range
        {25003333, 0, 25003333},       // no step: as it came
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(RoundToStep(c.hz, c.step), c.tuned);
    }
}

} // namespace
