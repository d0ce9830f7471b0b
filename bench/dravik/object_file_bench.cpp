// Reading and writing object files: a group of 1,000 channels, a profile of 200 systems, and
// 10,000 journal appends (each opens the journal, appends one entry and lets it go, as the
// journal view does). The counters give objects per second.
#include "dravik/object_file.h"
#include "platform/dravik/tests/object_samples.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

std::string TempPath(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("object_file_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

int CountObjects(const Object& object) {
    int count = 1;
    for (int list = 0; list < 2; ++list)
        for (const Object* child : object.List(list))
            count += CountObjects(*child);
    return count;
}

void WriteAndRead(benchmark::State& state, const Object& object, const std::string& path) {
    const int objects = CountObjects(object);
    for (auto _ : state) {
        if (WriteObjectFile(path, object) != FILE_OK) state.SkipWithError("write failed");
        File in(path, FILE_MODE_READ);
        if (!in.GetObject()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(in.GetObject());
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(objects) * 2, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove(path);
}

void BM_Group1000Channels(benchmark::State& state) {
    auto group = samples::Group(10, 100);
    WriteAndRead(state, *group, TempPath("group.qwg"));
}
BENCHMARK(BM_Group1000Channels)->Unit(benchmark::kMillisecond);

void BM_Profile200Systems(benchmark::State& state) {
    auto profile = samples::Profile(200);
    WriteAndRead(state, *profile, TempPath("profile.qxr"));
}
BENCHMARK(BM_Profile200Systems)->Unit(benchmark::kMillisecond);

std::string NewJournal() {
    const std::string path = TempPath("journal.qwj");
    fs::remove(path);
    File journal(path, FILE_MODE_CREATE);
    journal.SetObject(samples::Journal(0).release());
    journal.Save();
    return path;
}

// One journal record kept open, as a logging session does.
void BM_Journal10000Appends(benchmark::State& state) {
    std::unique_ptr<Log> entry(samples::NewLog(1));
    for (auto _ : state) {
        File journal(NewJournal(), FILE_MODE_LABEL);
        for (int i = 0; i < 10000; ++i)
            if (journal.Append(*entry) != FILE_OK) state.SkipWithError("append failed");
    }
    state.counters["appends/s"] = benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Journal10000Appends)->Unit(benchmark::kMillisecond)->Iterations(1);

// The journal view's way: each entry opens the journal (its label only) and appends, so
// every append finds the end of the file itself.
void BM_Journal1000OpenAppends(benchmark::State& state) {
    std::unique_ptr<Log> entry(samples::NewLog(1));
    for (auto _ : state) {
        const std::string path = NewJournal();
        for (int i = 0; i < 1000; ++i) {
            File journal(path, FILE_MODE_LABEL);
            if (journal.Append(*entry) != FILE_OK) state.SkipWithError("append failed");
        }
    }
    state.counters["appends/s"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(fs::path(TempPath("x")).parent_path());
}
BENCHMARK(BM_Journal1000OpenAppends)->Unit(benchmark::kMillisecond)->Iterations(1);

// The journal view's way on a day already long: an append costs about what it costs on a
// short day, as only the first append of the run walks the file. Arg: entries already there.
void BM_JournalOpenAppendsOnADayOf(benchmark::State& state) {
    std::unique_ptr<Log> entry(samples::NewLog(1));
    const std::string path = NewJournal();
    {
        File journal(path, FILE_MODE_LABEL);
        for (int64_t i = 0; i < state.range(0); ++i)
            if (journal.Append(*entry) != FILE_OK) state.SkipWithError("append failed");
    }
    for (auto _ : state) {
        File journal(path, FILE_MODE_LABEL);
        if (journal.Append(*entry) != FILE_OK) state.SkipWithError("append failed");
    }
    state.counters["appends/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove(path);
}
BENCHMARK(BM_JournalOpenAppendsOnADayOf)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("limit: an append on a day of 10000 entries costs at most twice one on a day of 10 "
                "(BM_JournalOpenAppendsOnADayOf/10000 against /10)\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
