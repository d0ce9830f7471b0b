#include "core/timer_thread.h"

#include "win/clock.h"

#include <system_error>

namespace {

// Timed waits here resolve to the millisecond tick of the monotonic clock.
constexpr DWORD kTimerPeriodMs = 1;

port_timing_stats timing_stats{};
std::atomic<CTimerThread*> running_timer_thread{nullptr};

} // namespace

port_timing_stats& engine_timing_stats() {
    return timing_stats;
}

void engine_threads_begin_period() {
    if (timing_stats.timer_period != 0) return;
    timing_stats = port_timing_stats{};
    timing_stats.timer_period = kTimerPeriodMs;
}

void engine_threads_end_period() {
    timing_stats.timer_period = 0;
}

CTimerThread::CTimerThread() = default;

CTimerThread::~CTimerThread() {
    Quit();
    if (thread_.joinable()) thread_.join();
}

bool CTimerThread::CreateThread() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread(&CTimerThread::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CTimerThread::RequestWake(DWORD countdown, Event* event) {
    {
        std::lock_guard lock(waiter_.mutex);
        countdown_ = countdown;
        wake_event_ = event;
        request_tick_ = engine_tick_now();
    }
    waiter_.changed.notify_all();
}

void CTimerThread::CancelWake() {
    std::lock_guard lock(waiter_.mutex);
    countdown_ = 0;
    wake_event_ = nullptr;
}

void CTimerThread::Quit() {
    {
        std::lock_guard lock(waiter_.mutex);
        quit_ = true;
    }
    waiter_.changed.notify_all();
}

void CTimerThread::Run() {
    std::unique_lock lock(waiter_.mutex);
    while (!quit_) {
        if (!wake_event_ || countdown_ == 0) {
            // Nothing requested: sleep until a request or the quit, never on a periodic tick.
            waiter_.changed.wait(lock);
            continue;
        }
        // Re-read after every wake-up: a new request may have replaced the one waited for.
        if (TickDifference(request_tick_ + countdown_, engine_tick_now()) <= 0) {
            // Each request signals once; the countdown stays 0 until the next request.
            countdown_ = 0;
            wake_event_->Set();
            continue;
        }
        waiter_.WaitUntilTick(lock, request_tick_ + countdown_);
    }
}

CTimerThread* engine_timer_thread() {
    return running_timer_thread.load();
}

CTimerThread* engine_timer_thread_start() {
    if (CTimerThread* running = running_timer_thread.load()) return running;
    auto* thread = new CTimerThread;
    if (!thread->CreateThread()) {
        delete thread;
        return nullptr;
    }
    running_timer_thread.store(thread);
    return thread;
}

void engine_timer_thread_stop() {
    CTimerThread* thread = running_timer_thread.exchange(nullptr);
    delete thread; // quits and joins
}
