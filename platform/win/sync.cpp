#include "win/sync.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The eventfd counter is non-zero exactly while the event is set.
void RaiseDescriptor(int fd) {
    if (fd < 0) return;
    const std::uint64_t one = 1;
    ssize_t written;
    do
        written = write(fd, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

void DrainDescriptor(int fd) {
    if (fd < 0) return;
    std::uint64_t count;
    ssize_t got;
    do
        got = read(fd, &count, sizeof count);
    while (got < 0 && errno == EINTR);
}

} // namespace

Event::Event(bool manualReset, bool initialState) : manual_reset_(manualReset), signalled_(initialState) {}

Event::~Event() {
    if (event_fd_ >= 0) close(event_fd_);
}

void Event::Set() {
    std::lock_guard lock(mutex_);
    if (signalled_) return;
    signalled_ = true;
    RaiseDescriptor(event_fd_);
    if (manual_reset_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    if (!signalled_) return;
    signalled_ = false;
    DrainDescriptor(event_fd_);
}

bool Event::Wait(DWORD timeoutMs) {
    std::unique_lock lock(mutex_);
    auto isSet = [this] { return signalled_; };
    if (timeoutMs == INFINITE)
        changed_.wait(lock, isSet);
    else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return false;
    if (!manual_reset_) {
        signalled_ = false;
        DrainDescriptor(event_fd_);
    }
    return true;
}

bool Event::IsSet() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

int Event::PollDescriptor() {
    std::lock_guard lock(mutex_);
    // Made on first use: most events are only waited on, and descriptors are a limited resource.
    if (event_fd_ < 0) event_fd_ = eventfd(signalled_ ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    return event_fd_;
}

bool TimedRecursiveMutex::Lock(DWORD timeoutMs) {
    if (timeoutMs == INFINITE) {
        mutex_.lock();
        return true;
    }
    // Uncontended first: the usual case, and one that thread checkers follow (they do not see
    // the clock-based lock that try_lock_for uses).
    if (mutex_.try_lock()) return true;
    return timeoutMs != 0 && mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

void TimedRecursiveMutex::Unlock() {
    mutex_.unlock();
}
