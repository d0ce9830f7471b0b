// Ends the test program with a message when the scope is not left within a generous time: a
// call that would wait for good (a FIFO opened for reading, a read of /dev/zero) fails its test
// instead of holding the suite. It times nothing: a loaded machine takes seconds, not minutes.
//
//   {
//       HangGuard guard("converting a FIFO");
//       dialog.Convert();
//   }
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

class HangGuard {
public:
    explicit HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(120))
        : what_(std::move(what)), watcher_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (done_.wait_for(lock, limit, [this] { return left_; })) return;
              std::fprintf(stderr, "%s did not come back: it waits for good\n", what_.c_str());
              std::fflush(stderr);
              _exit(1);
          }) {}
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            left_ = true;
        }
        done_.notify_all();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool left_ = false;
    std::thread watcher_;
};
