/*
 * Answers every time query from one replaceable source. Readers first check whether the built-in
 * clock is installed and read it without a lock; otherwise they hold source_reads shared while
 * they call the substitute. A swap takes that mutex alone, so it waits for those reads. The
 * virtual clock guards its two times with its own mutex and runs its listeners after each change,
 * once that mutex is free.
 */
#include "win/clock.h"
#include "win/tick_wait.h"

#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <time.h>

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifferenceSeconds = 11'644'473'600ull;

class SystemClock final : public ClockSource {
public:
    std::uint64_t MonotonicMilliseconds() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1'000'000u;
    }
    std::uint64_t RealTime100ns() override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return (std::uint64_t(now.tv_sec) + kEpochDifferenceSeconds) * 10'000'000u +
               std::uint64_t(now.tv_nsec) / 100u;
    }
};

SystemClock system_clock;
std::atomic<ClockSource*> current_source{&system_clock};
// Held shared by every read of a test's source and alone by a swap: a thread that had fetched a
// test's virtual clock went on reading it after the test had destroyed it. The system clock is
// never destroyed and keeps no state, so its reads take no hold: the engine's port thread and
// every message dispatch read the time hundreds of times a second.
std::shared_mutex source_reads;

bool OnSystemClock() {
    return current_source.load(std::memory_order_acquire) == &system_clock;
}

} // namespace

// Must not be called from inside a source's own read: the exclusive lock would wait for the shared
// hold of that same read.
void SetClockSource(ClockSource* source) {
    std::unique_lock swap(source_reads);
    current_source.store(source ? source : &system_clock);
}

ClockSource& CurrentClockSource() {
    return *current_source.load();
}

namespace {
std::atomic<ClockChangedHook> clock_changed_hook{nullptr};
} // namespace

void SetClockChangedHook(ClockChangedHook hook) {
    clock_changed_hook.store(hook);
}

void NotifyClockChanged() {
    // Loaded once, so a hook cleared by another thread between the test and the call cannot turn
    // into a null call.
    if (ClockChangedHook hook = clock_changed_hook.load()) hook();
}

std::uint64_t MonotonicMillisecondsNow() {
    if (OnSystemClock()) return system_clock.MonotonicMilliseconds();
    std::shared_lock read(source_reads);
    // Loaded again under the hold, because a swap may have come between the check above and the
    // lock.
    return current_source.load()->MonotonicMilliseconds();
}

DWORD GetTickCount() {
    return DWORD(MonotonicMillisecondsNow());
}

// Gives -1 when a substitute source is installed, since its ticks say nothing about real waiting
// time, and 0 when the tick is reached or past.
std::int64_t NanosecondsUntilTick(DWORD tick) {
    if (!OnSystemClock()) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t milliseconds =
        std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1'000'000u;
    const std::int32_t left = TickDifference(tick, DWORD(milliseconds));
    if (left <= 0) return 0;
    // The current millisecond is already partly spent, so that part comes off: 3 ticks left at
    // 400,000 ns into a millisecond give 2,600,000 ns.
    return std::int64_t(left) * 1'000'000 - std::int64_t(now.tv_nsec % 1'000'000);
}

std::uint64_t GetLongTimeNow() {
    if (OnSystemClock()) return system_clock.RealTime100ns();
    std::shared_lock read(source_reads);
    return current_source.load()->RealTime100ns();
}

VirtualClock::VirtualClock(std::uint64_t startMilliseconds, std::uint64_t startRealTime100ns)
    : milliseconds_(startMilliseconds), real_time_100ns_(startRealTime100ns) {}

std::uint64_t VirtualClock::MonotonicMilliseconds() {
    std::lock_guard lock(mutex_);
    return milliseconds_;
}

std::uint64_t VirtualClock::RealTime100ns() {
    std::lock_guard lock(mutex_);
    return real_time_100ns_;
}

void VirtualClock::Advance(std::uint64_t milliseconds) {
    {
        std::lock_guard lock(mutex_);
        milliseconds_ += milliseconds;
        real_time_100ns_ += milliseconds * 10'000u;
    }
    Notify();
}

void VirtualClock::SetTick(DWORD tick) {
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t high = milliseconds_ & ~std::uint64_t(0xFFFFFFFFu);
        // Keeps the upper half and replaces the low 32 bits. From 0x100000005, tick 3 gives
        // 0x100000003, which is earlier, so one full wrap is added: 0x200000003.
        std::uint64_t next = high | tick;
        if (next < milliseconds_) next += std::uint64_t(1) << 32; // never run backwards
        real_time_100ns_ += (next - milliseconds_) * 10'000u;
        milliseconds_ = next;
    }
    Notify();
}

void VirtualClock::SetRealTime100ns(std::uint64_t value) {
    {
        std::lock_guard lock(mutex_);
        real_time_100ns_ = value;
    }
    Notify();
}

void VirtualClock::AddListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void VirtualClock::Notify() {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(mutex_);
        // Listeners run from a copy without the mutex, so they may read this clock or add a
        // listener; one added now first runs at the next change.
        listeners = listeners_;
    }
    for (auto& listener : listeners)
        listener();
}
