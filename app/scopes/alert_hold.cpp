/*
 * Times a hold from two stored ticks, its start and its last activity, and snaps a frequency to a
 * step.
 */
#include "mfc/precompiled.h"

#include "scopes/alert_hold.h"

void AlertHold::Begin(uint32_t now) {
    start_ = last_ = now ? now : 1;
}

AlertHold::Step AlertHold::Tick(uint32_t now, bool active, uint32_t delay, uint32_t timeOut) {
    if (!last_) return Idle;
    // Tested before the activity, so a signal that stays cannot outlast the time-out.
    if (timeOut && now > start_ && now - start_ > timeOut) {
        last_ = 0;
        return Resume;
    }
    if (active) {
        last_ = now ? now : 1;
        return Active;
    }
    if (now - last_ > delay) {
        last_ = 0;
        return Resume;
    }
    return Delay;
}

uint32_t RoundToStep(uint32_t hz, uint32_t step) {
    if (!step) return hz;
    const uint32_t rest = hz % step;
    return rest >= step / 2 ? hz - rest + step : hz - rest;
}
