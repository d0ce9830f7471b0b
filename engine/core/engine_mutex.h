// The engine mutex: one recursive lock that keeps API calls and the port thread's work
// (completions, receive callbacks, timer callbacks, engine steps) from overlapping. Every
// holder takes it with a 100 ms time-out; a caller that cannot take it must not touch the
// engine's state.
#pragma once

#include "win/sync.h"
#include "win/types.h"

#include <condition_variable>
#include <mutex>
#include <thread>

inline constexpr DWORD ENGINE_MUTEX_WAIT_MS = 100;

// The lock itself: recursive, taken with a time-out (INFINITE waits for ever).
class EngineMutex {
public:
    // True when the calling thread holds it now (once more, if it already did).
    bool Lock(DWORD timeoutMs);
    // Releases one hold of the calling thread.
    void Unlock();

private:
    std::mutex state_;
    std::condition_variable released_;
    std::thread::id owner_;
    unsigned depth_ = 0;
    unsigned waiters_ = 0; // threads waiting for it to be released
};

// Exists for the life of the process (never destroyed, so a thread still running at exit
// cannot find it gone).
EngineMutex& engine_mutex();

// True when the calling thread now holds the mutex (once more, if it already did).
bool engine_mutex_lock(DWORD timeoutMs = ENGINE_MUTEX_WAIT_MS);
// Releases one hold of the calling thread; only call after a successful lock.
void engine_mutex_unlock();

// Scoped hold: releases on destruction only what it took.
class EngineMutexLock {
public:
    explicit EngineMutexLock(DWORD timeoutMs = ENGINE_MUTEX_WAIT_MS) : owned_(engine_mutex_lock(timeoutMs)) {}
    ~EngineMutexLock() {
        if (owned_) engine_mutex_unlock();
    }
    EngineMutexLock(const EngineMutexLock&) = delete;
    EngineMutexLock& operator=(const EngineMutexLock&) = delete;

    bool owns_lock() const { return owned_; }
    // Gives the hold up early (for example before waiting for the port thread to end).
    void unlock() {
        if (owned_) {
            engine_mutex_unlock();
            owned_ = false;
        }
    }
    // Takes it again; true when held afterwards.
    bool relock(DWORD timeoutMs = ENGINE_MUTEX_WAIT_MS) {
        if (!owned_) owned_ = engine_mutex_lock(timeoutMs);
        return owned_;
    }

private:
    bool owned_;
};
