#include "core/engine_mutex.h"

#include <chrono>

// A recursive lock with a time-out, built from a plain mutex and a condition variable: race
// checkers follow those, while the clock-based wait of a timed mutex is invisible to them and
// makes every hand-over look like a race.
bool EngineMutex::Lock(DWORD timeoutMs) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock hold(state_);
    if (depth_ != 0 && owner_ == me) {
        ++depth_;
        return true;
    }
    // A free mutex is taken at once: the port thread takes it on every wake-up, and a timed wait
    // reads the clock before it looks.
    if (depth_ != 0) {
        const auto free = [this] { return depth_ == 0; };
        ++waiters_;
        bool taken = true;
        if (timeoutMs == INFINITE)
            released_.wait(hold, free);
        else
            taken = released_.wait_for(hold, std::chrono::milliseconds(timeoutMs), free);
        --waiters_;
        if (!taken) return false;
    }
    owner_ = me;
    depth_ = 1;
    return true;
}

void EngineMutex::Unlock() {
    bool waited_for;
    {
        std::lock_guard hold(state_);
        if (depth_ == 0 || --depth_ != 0) return;
        owner_ = std::thread::id();
        waited_for = waiters_ != 0;
    }
    if (waited_for) released_.notify_one();
}

EngineMutex& engine_mutex() {
    // Deliberately never destroyed: the port and timer threads may still be ending when the
    // process runs its static destructors.
    static EngineMutex* const mutex = new EngineMutex;
    return *mutex;
}

bool engine_mutex_lock(DWORD timeoutMs) {
    return engine_mutex().Lock(timeoutMs);
}

void engine_mutex_unlock() {
    engine_mutex().Unlock();
}
