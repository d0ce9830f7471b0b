/*
 * Passes each report to the installed hook, or to standard error when that is empty, with one
 * mutex guarding the hook's replacement and copying.
 */
#include "dravik/problem_report.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex hook_mutex;
ProblemReportHook& InstalledHook() {
    static ProblemReportHook hook;
    return hook;
}

} // namespace

ProblemReportHook SetProblemReportHook(ProblemReportHook hook) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    ProblemReportHook previous = std::move(InstalledHook());
    InstalledHook() = std::move(hook);
    return previous;
}

void ReportProblem(const std::string& text) {
    ProblemReportHook hook;
    {
        // Only the copy is made under the lock, so a hook may itself report or replace the hook
        // without deadlock.
        std::lock_guard<std::mutex> lock(hook_mutex);
        hook = InstalledHook();
    }
    if (hook) {
        hook(text);
        return;
    }
    std::fprintf(stderr, "veltrim: %s\n", text.c_str());
}
