// A worker object that runs one piece of work on its own thread and hands the result to a
// window. The owner either ends it (Shutdown, which also frees it) or, when it cannot wait
// for the work to end, abandons it: the thread then frees itself when its work returns, and
// delivers nothing.
#pragma once

#include "win/types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CWorkThread {
public:
    CWorkThread() = default;
    virtual ~CWorkThread();
    CWorkThread(const CWorkThread&) = delete;
    CWorkThread& operator=(const CWorkThread&) = delete;

    // Starts Work() on a new thread; false when the thread cannot be made (or runs already).
    bool CreateThread();
    // Asks the work to stop, waits for it to end and frees the object.
    void Shutdown();
    // Asks the work to stop (Work reads StopRequested) without waiting.
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // Waits up to timeoutMs for Work() to return; true when it has (or never started).
    bool WaitForEnd(DWORD timeoutMs);
    // For an owner that goes away while the work runs. True: the thread is on its own now,
    // delivers nothing and frees the object when the work returns; the caller must forget it.
    // False: the result was delivered already (or the thread never ran), so the caller still
    // owns the object and ends it with Shutdown.
    bool Abandon();

protected:
    // The work; runs on the thread.
    virtual void Work() = 0;
    // Calls `deliver` (a post to the owner) unless the owner abandoned the thread; answers
    // its result. A delivery that fails (the owner is gone) abandons the thread.
    bool Deliver(const std::function<bool()>& deliver);

private:
    void Main();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    bool delivered_ = false;
    bool abandoned_ = false;
};
