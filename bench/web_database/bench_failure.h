// A radio database benchmark that did not do the work it claims fails loudly: the run stops with
// its reason, the reason is written to stderr and the program ends non-zero, so that a figure of
// nothing done is never taken for a time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// Whether a benchmark of this program failed.
inline bool& WebDatabaseBenchFailed() {
    static bool failed = false;
    return failed;
}

// Marks `state`'s runs failed with `why` (the report shows it beside the benchmark's name) and
// the program with them; the caller leaves its loop.
inline void FailBench(benchmark::State& state, const std::string& why) {
    WebDatabaseBenchFailed() = true;
    if (state.error_occurred()) return;
    std::fprintf(stderr, "FAILED: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

// Fails `state` unless `count` is `expected`; true when it is.
inline bool ExpectCount(benchmark::State& state, const char* what, size_t count, size_t expected) {
    if (count == expected) return true;
    FailBench(state,
              std::string(what) + ": " + std::to_string(count) + ", expected " + std::to_string(expected));
    return false;
}

// The program's exit status once every benchmark ran.
inline int WebDatabaseBenchExitStatus() {
    if (!WebDatabaseBenchFailed()) return 0;
    std::fprintf(stderr, "A benchmark did not do the work it claims: its figures measure nothing.\n");
    return 1;
}
