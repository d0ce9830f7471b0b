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
    const auto free = [this] { return depth_ == 0; };
    if (timeoutMs == INFINITE)
        released_.wait(hold, free);
    else if (!released_.wait_for(hold, std::chrono::milliseconds(timeoutMs), free))
        return false;
    owner_ = me;
    depth_ = 1;
    return true;
}

void EngineMutex::Unlock() {
    {
        std::lock_guard hold(state_);
        if (depth_ == 0 || --depth_ != 0) return;
        owner_ = std::thread::id();
    }
    released_.notify_one();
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
