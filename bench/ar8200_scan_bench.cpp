// A memory scan of 1000 channels through the exported interface on the AR8200 emulator, whose
// pseudo-terminal spends the wire time of every byte both ways, the squelch closed throughout.
// Each channel costs the radio:
//   "RF0460025000" CR LF -> CR LF, then, 25 ms after the tune (the sample hook's floor),
//   "LM" CR LF -> "LM%000" CR LF
// and every eighth poll is the status request "RX" CR LF, whose 35-byte answer carries no
// level, so the channel that meets it polls once more: one in seven channels pays for it.
// Counters:
//   channels_per_s, and fraction: that rate over the limit the wire time of those bytes plus
//   the 25 ms floor allow;
//   wakeups_per_s and cpu_percent while scanning, counted over the engine's own threads (every
//   thread but the emulator's and the benchmark's, which only sleeps meanwhile);
//   idle_wakeups_per_s: the same with one open device and no engine.
#include "engine/scan_api.h"

#include "ar8200_bench_rig.h"
#include "testing/scan_program_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kChannels = 1000;
constexpr double kSampleFloorMs = 25;
// Bytes both ways per channel: the tune and its acknowledgement, the level poll and its
// reading, and a seventh of the status request and its answer.
constexpr double kBytesPerChannel = 14 + 2 + 4 + 8 + (4 + 35) / 7.0;
constexpr auto kScanWindow = std::chrono::seconds(8);
constexpr auto kIdleWindow = std::chrono::seconds(5);

std::set<long> Threads() {
    std::set<long> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') tids.insert(std::stol(entry->d_name));
        closedir(dir);
    }
    return tids;
}

// Context switches and CPU nanoseconds of the threads not in `excluded`, summed.
struct ThreadCosts {
    double switches = 0;
    double cpu_ns = 0;
};

ThreadCosts CostsExcept(const std::set<long>& excluded) {
    ThreadCosts costs;
    for (long tid : Threads()) {
        if (excluded.count(tid) != 0) continue;
        const std::string base = "/proc/self/task/" + std::to_string(tid);
        std::ifstream status(base + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                costs.switches += std::stod(line.substr(line.find(':') + 1));
        }
        std::ifstream schedstat(base + "/schedstat");
        double on_cpu = 0;
        if (schedstat >> on_cpu) costs.cpu_ns += on_cpu;
    }
    return costs;
}

// The rig, and the costs of the engine's threads (all but the emulator's and this one) over
// `window` while this thread sleeps.
struct Rig : Ar8200BenchRig {
    explicit Rig(unsigned baud) : Ar8200BenchRig(baud), outside(Threads()) {}
    ThreadCosts Measure(std::chrono::seconds window, double* seconds) {
        const ThreadCosts start = CostsExcept(outside);
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(window);
        const ThreadCosts end = CostsExcept(outside);
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return {end.switches - start.switches, end.cpu_ns - start.cpu_ns};
    }
    std::set<long> outside; // the benchmark's and the emulator's threads
};

void BM_Ar8200MemoryScan(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    Rig rig(baud);
    ScanProgramBuilder builder;
    for (int i = 0; i < kChannels; ++i) {
        const int channel = builder.AddSingle(460000000u + std::uint32_t(i) * 12500u);
        scan_vfo_record& tuning = builder.Channel(channel).template_record;
        tuning.step = 12500;
        tuning.hit_limit = 1;
        tuning.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    device record = rig.Record();

    double channels_per_s = 0, wakeups = 0, cpu = 0;
    for (auto _ : state) {
        const std::uint32_t engine =
            scan_create_single_engine_ex(&record, image.Program(), rig.Sink().Hwnd(), 0);
        if (scan_status_is_error(engine)) {
            state.SkipWithError("the engine did not start");
            return;
        }
        // Past the start-up countdown and the first channels.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        const std::size_t tunes_before = rig.Radio().Tunes().size();
        double seconds = 0;
        const ThreadCosts costs = rig.Measure(kScanWindow, &seconds);
        const std::size_t tunes = rig.Radio().Tunes().size() - tunes_before;
        channels_per_s = double(tunes) / seconds;
        wakeups = costs.switches / seconds;
        cpu = costs.cpu_ns / 1e9 / seconds * 100.0;
        scan_destroy_engine(std::uint16_t(engine));
        rig.Sink().Pump();
    }
    const double limit = 1000.0 / (kBytesPerChannel * 10.0 * 1000.0 / baud + kSampleFloorMs);
    state.counters["channels_per_s"] = channels_per_s;
    state.counters["limit"] = limit;
    state.counters["fraction"] = channels_per_s / limit;
    state.counters["wakeups_per_s"] = wakeups;
    state.counters["cpu_percent"] = cpu;
}

void BM_Ar8200IdleDevice(benchmark::State& state) {
    const unsigned baud = 9600;
    Rig rig(baud);
    device record = rig.Record();
    double wakeups = 0, cpu = 0;
    for (auto _ : state) {
        const std::uint32_t opened = scan_open_device_ex(&record, rig.Sink().Hwnd(), 0);
        rig.Sink().Pump();
        if (scan_status_is_error(opened)) {
            state.SkipWithError("the device did not open");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the open's last replies
        double seconds = 0;
        const ThreadCosts costs = rig.Measure(kIdleWindow, &seconds);
        wakeups = costs.switches / seconds;
        cpu = costs.cpu_ns / 1e9 / seconds * 100.0;
        scan_close_device(std::uint16_t(opened));
        rig.Sink().Pump();
    }
    state.counters["idle_wakeups_per_s"] = wakeups;
    state.counters["idle_cpu_percent"] = cpu;
}

BENCHMARK(BM_Ar8200MemoryScan)->Arg(9600)->Arg(19200)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Ar8200IdleDevice)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
