/*
 * Counts the steps of long work on one thread and, at most once in a tenth of a second, reports
 * and runs waiting work; nested objects restore the outer one, so they must end in reverse order.
 */
#include "mfc/precompiled.h"

#include "dravik/ui/long_work.h"

#include "dravik/scan_app.h"

namespace {

thread_local CLongWork* current_long_work = nullptr;

constexpr auto kLongWorkTurn = std::chrono::milliseconds(100);

} // namespace

CLongWork::CLongWork(std::function<void(std::size_t)> report) : report_(std::move(report)) {
    outer_ = current_long_work;
    current_long_work = this;
}

CLongWork::~CLongWork() {
    current_long_work = outer_;
    if (shown_) cursor_.EndWaitCursor();
}

void CLongWork::Turn() {
    const auto now = std::chrono::steady_clock::now();
    // last_ starts at construction, so work shorter than 100 ms shows no cursor.
    if (now - last_ < kLongWorkTurn) return;
    if (!shown_) {
        shown_ = true;
        cursor_.BeginWaitCursor();
    }
    if (report_) report_(done_);
    if (CScanApp* app = CScanApp::GetScanApp()) app->Suspend(0);
    // The time the waiting work took is not the walk's.
    last_ = std::chrono::steady_clock::now();
}

void CLongWork::StepCurrent() {
    if (current_long_work) current_long_work->Step();
}
