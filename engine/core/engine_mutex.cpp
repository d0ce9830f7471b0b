#include "core/engine_mutex.h"

TimedRecursiveMutex& engine_mutex() {
    // Deliberately never destroyed: the port and timer threads may still be ending when the
    // process runs its static destructors.
    static TimedRecursiveMutex* const mutex = new TimedRecursiveMutex;
    return *mutex;
}

bool engine_mutex_lock(DWORD timeoutMs) {
    return engine_mutex().Lock(timeoutMs);
}

void engine_mutex_unlock() {
    engine_mutex().Unlock();
}
