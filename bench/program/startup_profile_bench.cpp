// Start-up to the main window, as `tovrin` starts on the sample configuration: on the profile a
// start on the sample leaves (the first start makes it), and on a profile at the bound the
// profile reader accepts (4 MB within its 65,536 keys, as windows keep them). Each run
// starts in a home of its own, so the profile is read as a new run reads it. Each prints its
// time against its limit: "within" is 1 when the mean run keeps to it, and the memory a start took
// at its peak beyond what was resident before it (peak_MB, the largest of the runs): the profile
// at the bound against the sample's gives what the profile costs in memory.
#include "program_instance.h"

#include "bench/peak_memory.h"

#include "dravik/scan_app.h"
#include "dravik/settings_text.h"
#include "mfc/tests/ui_environment.h"
#include "testing/profile_text.h"
#include "testing/temporary_home.h"
#include "win/file_kit.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr double kSampleLimitSeconds = 0.5;
constexpr double kBoundLimitSeconds = 0.5;

// One start on the sample configuration, timed from InitInstance to the main window shown; the
// profile (when given) is put in place before.
double TimedStart(benchmark::State& state, const std::string* profile) {
    TemporaryVeltrimHome home;
    ProgramInstance instance;
    // The path makes the profile's folder.
    if (profile && (home.ConfigPath("Brakken/Veltrim.conf") != instance.app.ProfileFileName() ||
                    !WriteFileAtomically(instance.app.ProfileFileName(), *profile, 0600))) {
        state.SkipWithError("the profile could not be written");
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    instance.Start();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool shown = instance.started && instance.app.GetMainWnd();
    instance.Stop();
    if (!shown) state.SkipWithError("the main window did not open");
    return seconds;
}

void MeasureStart(benchmark::State& state, const std::string* profile, double limit) {
    double seconds = 0, peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const double before = ResetPeakMemory();
        seconds += TimedStart(state, profile);
        peak = std::max(peak, ResidentMegabytes("VmHWM:") - before);
        if (state.error_occurred()) break;
        ++runs;
    }
    state.counters["peak_MB"] = peak;
    const double mean = runs ? seconds / runs : 0;
    state.counters["profile_bytes"] = profile ? double(profile->size()) : 0;
    state.counters["seconds"] = mean;
    state.counters["limit_s"] = limit;
    state.counters["within"] = runs && mean < limit ? 1 : 0;
}

void BM_StartOnTheSamplesProfile(benchmark::State& state) {
    MeasureStart(state, nullptr, kSampleLimitSeconds);
}
BENCHMARK(BM_StartOnTheSamplesProfile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_StartOnAProfileAtTheBound(benchmark::State& state) {
    // Room for the keys and bytes a start and its end add.
    static const std::string profile =
        ProfileTextOf(size_t(kSettingsFileLimit) - 16384, (kSettingsKeyLimit - 1000) / 25 * 25);
    MeasureStart(state, &profile, kBoundLimitSeconds);
}
BENCHMARK(BM_StartOnAProfileAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    std::printf("limit: start-up to the main window under %.1f s on the sample's profile, under %.1f s on a "
                "profile at the bound (%ld MB, %d keys)\n",
                kSampleLimitSeconds, kBoundLimitSeconds, kSettingsFileLimit / (1024 * 1024),
                kSettingsKeyLimit);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
