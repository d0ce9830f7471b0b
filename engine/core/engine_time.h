// The engine's clocks: the millisecond engine tick every driver and engine step uses, the
// seconds clock clients stamp logs with, and the precise time (100 ns units) that event, DTMF
// and bearing records carry, which a GPS receiver can discipline. The process-wide GPS fix is
// kept here for clients.
//
// Every clock reads the replaceable clock source of platform/win, so tests run on a
// VirtualClock. Threads that wait for a tick (EngineClockWaiter below) follow a VirtualClock
// at once when the test adds engine_clock_changed as its listener:
//   clock_.Clock().AddListener(engine_clock_changed);
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The engine tick: an unsigned 32-bit millisecond count from the monotonic clock. It wraps
// after 49.7 days; compare ticks with TickBefore (win/clock.h), never with < or >.
DWORD engine_tick_now();
// The system tick count in milliseconds.
DWORD engine_tick_raw();

// Writes the precise time (100 ns units since 1601) to *out; answers 1 when it is
// GPS-corrected, else 0. A null out only answers.
int engine_precise_time(std::uint64_t* out);
// The PC clock in seconds since 1970, less the stored fix's clock offset while that fix is
// valid; also written to *out when out is not null (scan_get_time).
DWORD engine_time_seconds(DWORD* out);

// The process's GPS position, shared between clients' threads without engine_mutex: every
// read returns one whole fix. A null fix clears it to zeros (scan_gps_set_data).
void engine_gps_set_data(const gps_fix* fix);
// Copies the stored fix out; answers 0 (scan_gps_get_data). A null buffer only answers.
WORD engine_gps_get_data(gps_fix* buffer);

// The GPS time reference, kept by the GPS driver at each time fix: the time of the last GPS
// second mark (100 ns since 1601; 0 = no reference), the local clock's sub-second position at
// that mark, and a correction subtracted from every corrected time.
struct gps_reference {
    std::uint64_t time;
    std::uint64_t phase;
    std::uint64_t offset;
};
// Stores all three at once and notes when: the reference corrects times only while it is fresh.
void engine_gps_set_reference(const gps_reference& reference);
gps_reference engine_gps_get_reference();
// A reference not refreshed for longer than this stops correcting times. The GPS driver
// refreshes it once a second, and the correction only knows the time since the last second
// mark, so an older reference would stamp times a whole second (or more) out, or freeze them,
// while still calling them GPS-corrected.
inline constexpr std::uint64_t GPS_REFERENCE_MAX_AGE_MS = 1500;

// A thread that sleeps until an engine tick keeps one of these and waits on `changed` while
// holding `mutex`. engine_clock_changed wakes every such thread so that it re-reads the clock.
struct EngineClockWaiter {
    EngineClockWaiter();
    ~EngineClockWaiter();
    EngineClockWaiter(const EngineClockWaiter&) = delete;
    EngineClockWaiter& operator=(const EngineClockWaiter&) = delete;

    // With `lock` held on `mutex`: waits until `deadline` (an engine tick) has been reached or
    // `changed` is notified, whichever is first. Answers true once the tick reached the deadline.
    bool WaitUntilTick(std::unique_lock<std::mutex>& lock, DWORD deadline);

    std::mutex mutex;
    std::condition_variable changed;
};
// Wakes every EngineClockWaiter to re-read the clock (a VirtualClock listener in tests).
void engine_clock_changed();
