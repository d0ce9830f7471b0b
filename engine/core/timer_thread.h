// CTimerThread: the engine's timer thread. It signals an event once a requested wait has
// elapsed in engine ticks. It never ticks idly: with no request pending it sleeps until
// RequestWake or Quit, and with one it sleeps exactly until the requested tick.
//
// The port thread starts it as its first act (engine_timer_thread_start) and stops it when it
// ends itself (engine_timer_thread_stop); there is never more than one. The port thread times
// its own waits to the next due timer, so it asks for no wake-ups here: each would cost this
// thread a wake-up and the port thread a second one.
#pragma once

#include "core/engine_time.h"
#include "win/sync.h"
#include "win/types.h"

#include <atomic>
#include <thread>

// The port thread's wake-up timing, six u32 (copied out by API instruction 18).
struct port_timing_stats {
    DWORD late_wakeups;
    DWORD late_ms_total;
    DWORD early_wakeups;
    DWORD early_ms_total;
    DWORD timeouts;
    DWORD timer_period; // resolution of the engine's timed waits in ms, 0 while no engine thread runs
};
static_assert(sizeof(port_timing_stats) == 24);

// The statistics block; touched by the port thread and under engine_mutex only.
port_timing_stats& engine_timing_stats();
// The port thread's start-up, before it starts the timer thread: when no engine thread runs
// yet, zeroes the statistics and notes the timer resolution in use; otherwise changes nothing.
void engine_threads_begin_period();
// The port thread's end: forgets the resolution, so the next start zeroes the statistics again.
void engine_threads_end_period();

class CTimerThread {
public:
    CTimerThread();
    // Quits and joins the thread if it still runs.
    ~CTimerThread();
    CTimerThread(const CTimerThread&) = delete;
    CTimerThread& operator=(const CTimerThread&) = delete;

    // Starts the thread; false when the system refused a new thread.
    bool CreateThread();

    // Signals `event` once, when `countdown` ms of engine ticks have passed from now. A new
    // request replaces the one pending; a countdown of 0 or a null event requests nothing.
    void RequestWake(DWORD countdown, Event* event);
    // Forgets any pending request.
    void CancelWake();
    // Ends the thread promptly; the destructor joins it.
    void Quit();

private:
    void Run();

    EngineClockWaiter waiter_; // its mutex guards the members below
    bool quit_ = false;
    Event* wake_event_ = nullptr;
    DWORD countdown_ = 0;
    DWORD request_tick_ = 0;
    std::thread thread_;
};

// The engine's timer thread, or null while none runs.
CTimerThread* engine_timer_thread();
// Creates and starts the timer thread unless one runs already; answers it (null when the
// thread could not start). Called by the port thread as its first act.
CTimerThread* engine_timer_thread_start();
// Quits the timer thread, waits for it to end and clears the engine's reference.
void engine_timer_thread_stop();
