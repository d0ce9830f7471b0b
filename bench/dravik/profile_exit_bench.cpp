// File > Exit's cost on the profile: the few dozen settings the closing windows and rigs write,
// kept together and written in one replacement of the file (flushed to disk), then the end of
// the run. On a profile of a normal size (some 25 KB) and on one at the bound the profile reader
// accepts (4 MB within its 65,536 keys: a larger or fuller one is refused as it is read, and
// never written); each prints its time against its limit. Before writes were kept together,
// Exit rewrote and flushed the whole file for every setting: 29 times, 56 s on a 100 MB profile.
// A run that cannot measure (the profile not read, or not written) says so and ends the
// benchmark without a figure.
#include "dravik/scan_app.h"
#include "dravik/scan_app_write_batch.h"
#include "dravik/settings_text.h"
#include "testing/profile_text.h"
#include "testing/temporary_home.h"
#include "win/file_kit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr double kNormalLimitSeconds = 0.1;
constexpr double kBoundLimitSeconds = 1.0;
// What closing the main window, a radio window and the rigs writes.
constexpr int kExitWrites = 30;

int file_writes = 0;

void CountWrite(int) {
    ++file_writes;
}

void MeasureExit(benchmark::State& state, size_t bytes, int keys, double limit) {
    TemporaryVeltrimHome home;
    const std::string profile = home.ConfigPath("Brakken/Veltrim.conf");
    std::ofstream(profile, std::ios::binary) << ProfileTextOf(bytes, keys);
    CScanApp* app = CScanApp::GetScanApp();
    double seconds = 0;
    int run = 0;
    file_writes = 0;
    SetTemporaryFileObserver(&CountWrite);
    for (auto _ : state) {
        // The run read the profile as it started. A failure ends the loop at once: the library
        // takes a pause of the timing after it for a fault of the benchmark, and aborts.
        state.PauseTiming();
        const bool read = app->GetProfileStringA("Window0", ProfileTextKey(1).c_str()).substr(0, 1) == "b";
        ++run;
        state.ResumeTiming();
        if (!read) {
            state.SkipWithError("the profile was not read");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        {
            ScanAppWriteBatch exit;
            for (int key = 0; key < kExitWrites; ++key)
                app->WriteProfileInt("MainWindow", ("Closing" + std::to_string(key)).c_str(), run);
        }
        const bool written = app->SaveSettingsAtExit();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!written) {
            state.SkipWithError("the profile was not written");
            break;
        }
    }
    SetTemporaryFileObserver(nullptr);
    const double mean = run ? seconds / run : 0;
    state.counters["writes_per_exit"] = run ? double(file_writes) / run : 0;
    state.counters["profile_bytes"] = double(std::filesystem::file_size(profile));
    state.counters["profile_keys"] = keys;
    state.counters["seconds"] = mean;
    state.counters["limit_s"] = limit;
    state.counters["within"] = !state.error_occurred() && mean < limit ? 1 : 0;
}

void BM_ExitOnANormalProfile(benchmark::State& state) {
    MeasureExit(state, 25 * 1024, 1000, kNormalLimitSeconds);
}
BENCHMARK(BM_ExitOnANormalProfile)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ExitOnAProfileAtTheBound(benchmark::State& state) {
    // Room for what Exit adds, in bytes and in keys.
    MeasureExit(state, size_t(kSettingsFileLimit) - 4096, (kSettingsKeyLimit - kExitWrites) / 25 * 25,
                kBoundLimitSeconds);
}
BENCHMARK(BM_ExitOnAProfileAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    std::printf("limit: File > Exit's profile write under %.1f s on a normal profile, under %.1f s on one at "
                "the bound (%ld MB, %d keys); one write either way\n",
                kNormalLimitSeconds, kBoundLimitSeconds, kSettingsFileLimit / (1024 * 1024),
                kSettingsKeyLimit);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
