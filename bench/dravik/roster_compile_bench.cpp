// Compiling a scan list of 10,000 channels (a group of 100 banks of 100 channels, a tenth of
// them locked out, every fifth on another modulation) into a scan program. The counter gives
// programs per second.
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

void BM_Compile10000Channels(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("roster_compile_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "group.qwg").string();
    {
        Group group;
        for (int b = 0; b < 100; ++b) {
            auto* bank = new Bank;
            for (int c = 0; c < 100; ++c) {
                auto* chan = new Chan;
                chan->parm.frequency = 150000000 + uint32_t(b * 100 + c) * 12500;
                chan->parm.step = 12500;
                chan->parm.modulation = c % 5 == 0 ? MOD_AM : MOD_FM;
                chan->m_lockout = c % 10 == 0 ? 255 : 0;
                bank->AddObject(chan);
            }
            group.AddObject(bank);
        }
        if (WriteObjectFile(path, group) != FILE_OK) state.SkipWithError("write failed");
    }
    Roster roster;
    auto* slot = new Slot;
    slot->m_path = path;
    slot->m_typeCode = OBJECT_TYPE_GROUP;
    slot->m_enabled = 255;
    roster.AddObject(slot);
    roster.Load(0);
    roster.AssignTag(nullptr, nullptr);
    for (auto _ : state) {
        scan_program* program = roster.Compile(0, nullptr, nullptr, "bench", 0);
        if (!program) state.SkipWithError(roster.CompileError().c_str());
        benchmark::DoNotOptimize(program);
        Roster::FreeProgram(program);
    }
    state.counters["programs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    roster.Unload();
    fs::remove_all(dir);
}
BENCHMARK(BM_Compile10000Channels)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
