// CLongWork: long work on the UI thread (a grid or a tree of tens of thousands of rows) that
// keeps the program alive. From a tenth of a second on it shows the wait cursor, and every tenth
// of a second it tells its report how far the work came and lets waiting work other than the
// user's input run (repaints, timers, posted messages: CScanApp::Suspend).
//
// The innermost one of the thread is its current work: code deep in a walk steps it with
// CLongWork::StepCurrent without being handed it.
#pragma once

#include "mfc/cmd_target.h"

#include <chrono>
#include <cstddef>
#include <functional>

class CLongWork {
public:
    // `report` gets the steps done so far; it runs before each turn of waiting work.
    explicit CLongWork(std::function<void(std::size_t done)> report = {});
    ~CLongWork();
    CLongWork(const CLongWork&) = delete;
    CLongWork& operator=(const CLongWork&) = delete;

    // One more step; the clock is read every 256 steps, so it is cheap for every row.
    void Step() {
        if ((++done_ & 0xFF) == 0) Turn();
    }
    // Reports and lets waiting work run when a tenth of a second passed since the last turn.
    void Turn();
    std::size_t Done() const { return done_; }
    // Whether the wait cursor shows (the work took a tenth of a second so far).
    bool Shown() const { return shown_; }

    // A step of the thread's current long work; nothing without one.
    static void StepCurrent();

private:
    std::function<void(std::size_t)> report_;
    std::size_t done_ = 0;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    CLongWork* outer_ = nullptr;
    CCmdTarget cursor_; // holds the wait cursor while shown
};
