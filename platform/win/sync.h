// Events and the engine's recursive mutex taken with a time-out.
#pragma once

#include "win/types.h"

#include <condition_variable>
#include <mutex>

// Manual- or auto-reset event. Set wakes waiters; an auto-reset event releases one waiter
// and resets itself.
class Event {
public:
    explicit Event(bool manualReset = false, bool initialState = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // TRUE when signalled within timeoutMs (INFINITE waits for ever); FALSE on time-out.
    bool Wait(DWORD timeoutMs = INFINITE);
    bool IsSet() const;
    // A descriptor that polls readable while the event is set, for poll() loops.
    int PollDescriptor();

private:
    bool manual_reset_;
    bool signalled_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int event_fd_ = -1;
};

// Recursive mutex with a timed lock, as the engine's mutex is used.
class TimedRecursiveMutex {
public:
    // TRUE when taken within timeoutMs.
    bool Lock(DWORD timeoutMs);
    void Unlock();

private:
    std::recursive_timed_mutex mutex_;
};
