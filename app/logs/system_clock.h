// Setting the PC clock. A desktop user may not set it directly: the request goes to the system's
// time service (timedated, on the system bus), which asks polkit whether this user may and lets
// an authentication agent ask the operator. Only where that service is missing is the clock set
// directly, which needs CAP_SYS_TIME. The answer comes later, on the UI thread.
#pragma once

#include <ctime>
#include <functional>
#include <string>

struct ClockSetResult {
    bool set = false;
    // Why the clock was not set, in words for the operator.
    std::string reason;
};
using ClockSetDone = std::function<void(const ClockSetResult&)>;

// Sets the system clock to `when` (seconds since 1970, UTC) and calls `done` with the outcome.
void SetSystemClock(std::time_t when, ClockSetDone done);
