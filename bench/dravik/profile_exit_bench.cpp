// File > Exit's cost on the profile: the few dozen settings the closing windows and rigs write,
// kept together and written in one replacement of the file (flushed to disk), then the end of
// the run. On a profile of a normal size (some 25 KB) and on one at the bound a settings file may
// reach; each prints its time against its limit. Before writes were kept together, Exit
// rewrote and flushed the whole file for every setting: 29 times, 56 s on a 100 MB profile.
#include "dravik/scan_app.h"
#include "dravik/scan_app_write_batch.h"
#include "dravik/settings_text.h"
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

// Sections of 25 keys, each a short value, as the windows keep them, up to `bytes`.
std::string ProfileOf(size_t bytes) {
    std::string text;
    for (int section = 0;; ++section) {
        std::string lines = "[Window" + std::to_string(section) + "]\n";
        for (int key = 0; key < 25; ++key)
            lines += "Setting" + std::to_string(key) + "=" + std::to_string(section * 1000 + key) + "\n";
        if (text.size() + lines.size() + 1 > bytes) return text;
        text += (section ? "\n" : "") + lines;
    }
}

void MeasureExit(benchmark::State& state, size_t bytes, double limit) {
    TemporaryVeltrimHome home;
    const std::string profile = home.ConfigPath("Brakken/Veltrim.conf");
    std::ofstream(profile, std::ios::binary) << ProfileOf(bytes);
    CScanApp* app = CScanApp::GetScanApp();
    double seconds = 0;
    int run = 0;
    file_writes = 0;
    SetTemporaryFileObserver(&CountWrite);
    for (auto _ : state) {
        // The run read the profile as it started.
        state.PauseTiming();
        if (app->GetProfileIntA("Window0", "Setting1", -1) != 1)
            state.SkipWithError("the profile was not read");
        ++run;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            ScanAppWriteBatch exit;
            for (int key = 0; key < kExitWrites; ++key)
                app->WriteProfileInt("MainWindow", ("Closing" + std::to_string(key)).c_str(), run);
        }
        if (!app->SaveSettingsAtExit()) state.SkipWithError("the profile was not written");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetTemporaryFileObserver(nullptr);
    const double mean = run ? seconds / run : 0;
    state.counters["writes_per_exit"] = run ? double(file_writes) / run : 0;
    state.counters["profile_bytes"] = double(std::filesystem::file_size(profile));
    state.counters["seconds"] = mean;
    state.counters["limit_s"] = limit;
    state.counters["within"] = mean < limit ? 1 : 0;
}

void BM_ExitOnANormalProfile(benchmark::State& state) {
    MeasureExit(state, 25 * 1024, kNormalLimitSeconds);
}
BENCHMARK(BM_ExitOnANormalProfile)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ExitOnAProfileAtTheBound(benchmark::State& state) {
    // Room for what Exit adds.
    MeasureExit(state, size_t(kSettingsFileLimit) - 4096, kBoundLimitSeconds);
}
BENCHMARK(BM_ExitOnAProfileAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    std::printf("limit: File > Exit's profile write under %.1f s on a normal profile, under %.1f s on one at "
                "the bound (%ld MB); one write either way\n",
                kNormalLimitSeconds, kBoundLimitSeconds, kSettingsFileLimit / (1024 * 1024));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
