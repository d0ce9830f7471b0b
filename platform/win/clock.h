// Clocks. Everything that reads the time goes through the replaceable clock source, so
// tests run on virtual time and never sleep.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Monotonic time in milliseconds from an arbitrary origin.
    virtual std::uint64_t MonotonicMilliseconds() = 0;
    // Wall-clock time in 100 ns units since 1 January 1601 (UTC).
    virtual std::uint64_t RealTime100ns() = 0;
};

// nullptr restores the system clock. Returns once every read of the source it replaces has
// ended, so a test may destroy its clock while threads still read the time.
void SetClockSource(ClockSource* source);

// A clock source that jumps ahead (a test's skipping clock) calls NotifyClockChanged, so that
// threads timing their waits on it look at it again; the engine installs its wake-up here.
using ClockChangedHook = void (*)();
void SetClockChangedHook(ClockChangedHook hook);
void NotifyClockChanged();
// The source itself, to compare or to keep: read the time through the functions below, which
// a swap of the source waits for.
ClockSource& CurrentClockSource();

// Monotonic milliseconds of the current source.
std::uint64_t MonotonicMillisecondsNow();
// 32-bit millisecond tick; wraps after 49.7 days.
DWORD GetTickCount();
// 100 ns units since 1601 from the real-time clock.
std::uint64_t GetLongTimeNow();

// Wrap-safe ordering of 32-bit ticks: a is earlier than b.
constexpr bool TickBefore(DWORD a, DWORD b) {
    return std::int32_t(a - b) < 0;
}
constexpr bool TickAtOrAfter(DWORD a, DWORD b) {
    return !TickBefore(a, b);
}
// Milliseconds from `from` to `to`, negative when `to` is earlier.
constexpr std::int32_t TickDifference(DWORD to, DWORD from) {
    return std::int32_t(to - from);
}

// A clock that moves only when told to. Listeners run after each change (so a thread
// waiting on virtual time can wake).
class VirtualClock : public ClockSource {
public:
    explicit VirtualClock(std::uint64_t startMilliseconds = 0,
                          std::uint64_t startRealTime100ns = 133'000'000'000'000'000ull);
    std::uint64_t MonotonicMilliseconds() override;
    std::uint64_t RealTime100ns() override;

    void Advance(std::uint64_t milliseconds);
    // Moves forward until GetTickCount answers `tick` (the wall clock moves by the same amount).
    void SetTick(DWORD tick);
    void SetRealTime100ns(std::uint64_t value);
    void AddListener(std::function<void()> listener);

private:
    void Notify();
    std::mutex mutex_;
    std::uint64_t milliseconds_;
    std::uint64_t real_time_100ns_;
    std::vector<std::function<void()>> listeners_;
};
