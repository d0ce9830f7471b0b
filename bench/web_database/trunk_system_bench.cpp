// Trunked systems in the System Builder: 10,000 talkgroups of one category shown and sorted
// (from the account's cache, as in use), and a loaded system of 50 sites of 30 frequencies and
// 40 categories of 200 talkgroups built into a data-model System for a drag or export, and a
// category of 20,000 talkgroups dragged. Each run must show or build every talkgroup, site and
// frequency it names. Limit: each within 1 s (a branch opened, a drag begun).
#include "system_builder_bench_rig.h"

#include "dravik/object.h"
#include "dravik/profile_objects.h"

#include <memory>

namespace {

constexpr int kTrunkLimitSeconds = 1;

void BM_ShowTenThousandTalkgroups(benchmark::State& state) {
    constexpr int kTalkgroups = 10000;
    RadioDatabaseServer server;
    server.SetTrsSize(1, 1, 1, kTalkgroups);
    SystemBuilderBenchRig builder(state, server);
    HTREEITEM category = builder.Ready() ? builder.Category(builder.LoadSystem()) : nullptr;
    if (category == nullptr ||
        !ExpectCount(state, "talkgroups loaded", builder.CountBelow(category, record_kind::Talkgroup),
                     kTalkgroups))
        return;
    void* record = builder.view->ItemRecord(category);
    const size_t requests = server.RequestCount();
    for (auto _ : state) {
        state.PauseTiming();
        builder.Clear(category);
        state.ResumeTiming();
        if (!builder.Query(query::TrsTalkgroups, 500, 1000, category, record)) break;
        state.PauseTiming();
        const bool shown = ExpectCount(state, "talkgroups shown",
                                       builder.CountBelow(category, record_kind::Talkgroup), kTalkgroups);
        if (!shown) break;
        state.ResumeTiming();
    }
    if (server.RequestCount() != requests)
        FailBench(state, std::to_string(server.RequestCount() - requests) +
                             " network requests: the runs did not read the cache");
    state.counters["talkgroups"] = double(kTalkgroups);
    state.counters["talkgroups/s"] =
        benchmark::Counter(kTalkgroups, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["limit_s"] = kTrunkLimitSeconds;
}
BENCHMARK(BM_ShowTenThousandTalkgroups)->Unit(benchmark::kMillisecond);

// A category of 20,000 talkgroups (the most one answer's array holds, loaded with its system)
// dragged out of the tree: its talkgroups are walked item by item into a pool.
void BM_DragACategoryOf20000Talkgroups(benchmark::State& state) {
    constexpr int kTalkgroups = 20000;
    RadioDatabaseServer server;
    server.SetTrsSize(1, 1, 1, kTalkgroups);
    SystemBuilderBenchRig builder(state, server);
    HTREEITEM category = builder.Ready() ? builder.Category(builder.LoadSystem()) : nullptr;
    if (category == nullptr) return;
    for (auto _ : state) {
        bool beep = false;
        std::unique_ptr<Object> pool(builder.view->BuildDragObject(category, &beep));
        benchmark::DoNotOptimize(pool.get());
        state.PauseTiming();
        const bool whole =
            ExpectCount(state, "talkgroups dragged", pool ? pool->List().size() : 0, kTalkgroups);
        if (!whole) break;
        state.ResumeTiming();
    }
    state.counters["talkgroups"] = double(kTalkgroups);
    state.counters["limit_s"] = kTrunkLimitSeconds;
}
BENCHMARK(BM_DragACategoryOf20000Talkgroups)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sites with their frequencies and the pools with their talkgroups that `system` holds.
struct SystemContents {
    size_t sites = 0;
    size_t frequencies = 0;
    size_t pools = 0;
    size_t talkgroups = 0;
};

SystemContents ContentsOf(const System* system) {
    SystemContents contents;
    if (system == nullptr) return contents;
    for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND}) {
        for (const Object* child : system->List(list)) {
            if (dynamic_cast<const Site*>(child)) {
                ++contents.sites;
                contents.frequencies += child->List().size();
            } else if (dynamic_cast<const Pool*>(child)) {
                ++contents.pools;
                contents.talkgroups += child->List().size();
            }
        }
    }
    return contents;
}

void BM_BuildLargeTrunkedSystem(benchmark::State& state) {
    constexpr int kSites = 50;
    constexpr int kFrequencies = 30;
    constexpr int kCategories = 40;
    constexpr int kTalkgroups = 200;
    RadioDatabaseServer server;
    server.SetTrsSize(kSites, kFrequencies, kCategories, kTalkgroups);
    SystemBuilderBenchRig builder(state, server);
    HTREEITEM system = builder.Ready() ? builder.LoadSystem() : nullptr;
    if (system == nullptr) return;
    void* record = builder.view->ItemRecord(system);
    for (auto _ : state) {
        std::unique_ptr<System> built(builder.view->BuildTrunkSystem(record, system));
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        const SystemContents contents = ContentsOf(built.get());
        const bool whole =
            ExpectCount(state, "sites built", contents.sites, kSites) &&
            ExpectCount(state, "site frequencies built", contents.frequencies,
                        size_t(kSites) * kFrequencies) &&
            ExpectCount(state, "pools built", contents.pools, kCategories) &&
            ExpectCount(state, "talkgroups built", contents.talkgroups, size_t(kCategories) * kTalkgroups);
        if (!whole) break;
        state.ResumeTiming();
    }
    state.counters["sites"] = kSites;
    state.counters["pools"] = kCategories;
    state.counters["limit_s"] = kTrunkLimitSeconds;
}
BENCHMARK(BM_BuildLargeTrunkedSystem)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunSystemBuilderBenchmarks(argc, argv,
                                      "Limit: each within " + std::to_string(kTrunkLimitSeconds) +
                                          " s (10,000 talkgroups shown, a drag or an export begun).");
}
