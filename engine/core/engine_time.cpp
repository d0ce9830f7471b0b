#include "core/engine_time.h"

#include "core/port_thread.h"

#include "win/clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kUnitsPerSecond = 10'000'000u;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kSecondsFrom1601To1970 = 11'644'473'600u;

std::mutex fix_mutex;
gps_fix stored_fix{};

std::mutex reference_mutex;
gps_reference stored_reference{};
std::uint64_t reference_set_ms = 0; // monotonic ms (64-bit: no wrap) when the reference was stored

std::mutex waiters_mutex;
std::vector<EngineClockWaiter*>& waiters() {
    static auto* list = new std::vector<EngineClockWaiter*>; // outlives threads ending at exit
    return *list;
}

} // namespace

DWORD engine_tick_now() {
    return GetTickCount();
}

DWORD engine_tick_raw() {
    return GetTickCount();
}

int engine_precise_time(std::uint64_t* out) {
    const std::uint64_t now = GetLongTimeNow();
    gps_reference reference;
    std::uint64_t age_ms;
    {
        std::lock_guard lock(reference_mutex);
        reference = stored_reference;
        age_ms = MonotonicMillisecondsNow() - reference_set_ms;
    }
    std::uint64_t answer = now;
    int corrected = 0;
    if (reference.time != 0 && age_ms <= GPS_REFERENCE_MAX_AGE_MS) {
        // Time since the last GPS second mark, wrapped into one second.
        const std::uint64_t sub_second = now % kUnitsPerSecond;
        const std::uint64_t since_mark = sub_second > reference.phase
                                             ? sub_second - reference.phase
                                             : sub_second + kUnitsPerSecond - reference.phase;
        if (since_mark <= kUnitsPerSecond + 9'999) {
            answer = reference.time + since_mark - reference.offset;
            corrected = 1;
        }
    }
    if (out) *out = answer;
    return corrected;
}

DWORD engine_time_seconds(DWORD* out) {
    DWORD seconds = DWORD(GetLongTimeNow() / kUnitsPerSecond - kSecondsFrom1601To1970);
    {
        std::lock_guard lock(fix_mutex);
        if (stored_fix.valid != 0) seconds -= DWORD(stored_fix.clock_offset);
    }
    if (out) *out = seconds;
    return seconds;
}

void engine_gps_set_data(const gps_fix* fix) {
    std::lock_guard lock(fix_mutex);
    if (fix)
        std::memcpy(&stored_fix, fix, sizeof stored_fix);
    else
        stored_fix = gps_fix{};
}

WORD engine_gps_get_data(gps_fix* buffer) {
    if (!buffer) return SCAN_OK;
    std::lock_guard lock(fix_mutex);
    std::memcpy(buffer, &stored_fix, sizeof stored_fix);
    return SCAN_OK;
}

void engine_gps_set_reference(const gps_reference& reference) {
    std::lock_guard lock(reference_mutex);
    stored_reference = reference;
    reference_set_ms = MonotonicMillisecondsNow();
}

gps_reference engine_gps_get_reference() {
    std::lock_guard lock(reference_mutex);
    return stored_reference;
}

EngineClockWaiter::EngineClockWaiter() {
    std::lock_guard lock(waiters_mutex);
    waiters().push_back(this);
}

EngineClockWaiter::~EngineClockWaiter() {
    std::lock_guard lock(waiters_mutex);
    auto& list = waiters();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool EngineClockWaiter::WaitUntilTick(std::unique_lock<std::mutex>& lock, DWORD deadline) {
    const std::int32_t left = TickDifference(deadline, engine_tick_now());
    if (left <= 0) return true;
    // On the system clock this sleeps exactly the time left; on a virtual clock it is a
    // fallback, engine_clock_changed wakes the thread as soon as the clock moves.
    changed.wait_for(lock, std::chrono::milliseconds(left));
    return TickDifference(deadline, engine_tick_now()) <= 0;
}

namespace {
// A jumping clock source tells the engine through platform/win's hook.
const bool clock_hook_installed = (SetClockChangedHook(engine_clock_changed), true);
} // namespace

void engine_clock_changed() {
    {
        std::lock_guard list_lock(waiters_mutex);
        for (EngineClockWaiter* waiter : waiters()) {
            // Taking the waiter's mutex orders this wake-up after its last look at the clock,
            // so the notification cannot fall between that look and its wait.
            { std::lock_guard lock(waiter->mutex); }
            waiter->changed.notify_all();
        }
    }
    // The port thread times its waits on the monotonic clock: it looks at its timers again.
    port_thread_wake();
}
