// The process's resident memory for the benchmarks that give what a reading or a start took at
// its peak (Linux: /proc/self/status and clear_refs).
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

// The process's resident memory, current or at its peak since the last ResetPeakMemory, in MB.
inline double ResidentMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
    }
    return 0;
}

// Starts a new peak at the current resident memory, with what the allocator keeps freed given
// back first; answers that memory.
inline double ResetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return ResidentMegabytes("VmRSS:");
}

// The memory taken at its peak beyond what was resident when it began, as the counter peak_MB.
inline void CountPeakMemory(benchmark::State& state, double before) {
    state.counters["peak_MB"] = ResidentMegabytes("VmHWM:") - before;
}
