// Opening and closing a radio window's scan list of 50,000 channels (one group of 500 banks
// of 100), as far as the scan list goes: opening reads the entry's file, tags and compiles it
// and puts the lock states into the program; closing copies the lock states back into the
// objects and lets the file go. Each prints its time against the window's limit (open under
// 3 s, close under 1 s): "within" is 1 when the mean run keeps to it.
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kBanks = 500;
constexpr int kChannelsPerBank = 100;

struct ScanListFile {
    fs::path dir = fs::temp_directory_path() / ("roster_maps_bench_" + std::to_string(::getpid()));
    std::string path = (dir / "large.qwg").string();

    ScanListFile() {
        fs::create_directories(dir);
        Group group;
        for (int b = 0; b < kBanks; ++b) {
            auto* bank = new Bank;
            for (int c = 0; c < kChannelsPerBank; ++c) {
                auto* chan = new Chan;
                chan->parm.frequency = 30000000 + uint32_t(b * kChannelsPerBank + c) * 12500;
                chan->parm.step = 12500;
                chan->parm.modulation = MOD_FM;
                chan->m_lockout = c % 10 == 0 ? 255 : 0;
                bank->AddObject(chan);
            }
            group.AddObject(bank);
        }
        ok = WriteObjectFile(path, group) == FILE_OK;
    }
    ~ScanListFile() { fs::remove_all(dir); }
    bool ok = false;
};

struct OpenList {
    Roster roster;
    scan_program* program = nullptr;

    explicit OpenList(const std::string& path) {
        auto* slot = new Slot;
        slot->m_path = path;
        slot->m_typeCode = OBJECT_TYPE_GROUP;
        slot->m_enabled = 255;
        roster.AddObject(slot);
        roster.Load(0);
        roster.AssignTag(nullptr, nullptr);
        program = roster.Compile(0, nullptr, nullptr, "bench", 0);
        if (program) roster.LoadMaps(program);
    }
    void Close() {
        roster.UnloadMaps(program);
        roster.Unload();
    }
    ~OpenList() { Roster::FreeProgram(program); }
};

void Report(benchmark::State& state, double seconds, double limit) {
    const double mean = state.iterations() ? seconds / double(state.iterations()) : 0;
    state.counters["seconds"] = mean;
    state.counters["limit_s"] = limit;
    state.counters["within"] = mean < limit ? 1 : 0;
}

void BM_Open50000Channels(benchmark::State& state) {
    ScanListFile file;
    if (!file.ok) state.SkipWithError("the scan list's file could not be written");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* list = new OpenList(file.path);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!list->program) state.SkipWithError(list->roster.CompileError().c_str());
        state.PauseTiming();
        list->Close();
        delete list;
        state.ResumeTiming();
    }
    Report(state, seconds, 3.0);
}
BENCHMARK(BM_Open50000Channels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Close50000Channels(benchmark::State& state) {
    ScanListFile file;
    if (!file.ok) state.SkipWithError("the scan list's file could not be written");
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = new OpenList(file.path);
        if (!list->program) state.SkipWithError(list->roster.CompileError().c_str());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        list->Close();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    Report(state, seconds, 1.0);
}
BENCHMARK(BM_Close50000Channels)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();
