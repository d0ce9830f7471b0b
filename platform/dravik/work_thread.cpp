#include "dravik/work_thread.h"

#include <chrono>

CWorkThread::~CWorkThread() {
    // Only Shutdown or the thread itself (abandoned, detached) frees a started object.
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool CWorkThread::CreateThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable() || running_) {
        return false;
    }
    try {
        running_ = true;
        thread_ = std::thread(&CWorkThread::Main, this);
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void CWorkThread::Main() {
    Work();
    bool freeSelf = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        freeSelf = abandoned_;
    }
    ended_changed_.notify_all();
    if (freeSelf) {
        delete this;
    }
}

void CWorkThread::Shutdown() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    delete this;
}

bool CWorkThread::WaitForEnd(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running_; });
}

bool CWorkThread::Abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || delivered_) {
        return false;
    }
    stop_ = true;
    abandoned_ = true;
    thread_.detach();
    return true;
}

bool CWorkThread::Deliver(const std::function<bool()>& deliver) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (abandoned_) {
        return false;
    }
    delivered_ = deliver();
    if (!delivered_) {
        // Nobody will receive the result, so nobody will free the object: the thread does.
        abandoned_ = true;
        if (thread_.joinable()) {
            thread_.detach();
        }
    }
    return delivered_;
}
