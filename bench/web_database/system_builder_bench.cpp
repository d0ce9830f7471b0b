// The System Builder showing a cached getStateInfo answer of 250 counties, 500 agencies and
// 200 trunked systems: from the cache file to the tree (decode, hand-over, 950 items made,
// sorted and marked). The loopback server makes the answer once; every timed run reads it
// back from the account's cache. Each run must show every county, agency and system, and
// none may ask the server. Limit: the state shows within 1 s.
#include "system_builder_bench_rig.h"

namespace {

constexpr int kCounties = 250;
constexpr int kAgencies = 500;
constexpr int kSystems = 200;
constexpr int kShowLimitSeconds = 1;

// Whether the state's answer shows whole below `parent`.
bool StateShown(benchmark::State& state, SystemBuilderBenchRig& builder, HTREEITEM parent) {
    return ExpectCount(state, "counties shown", builder.CountBelow(parent, record_kind::County), kCounties) &&
           ExpectCount(state, "agencies shown", builder.CountBelow(parent, record_kind::Agency), kAgencies) &&
           ExpectCount(state, "trunked systems shown", builder.CountBelow(parent, record_kind::TrsListDef),
                       kSystems);
}

void BM_ShowCachedStateInfo(benchmark::State& state) {
    RadioDatabaseServer server;
    server.SetStateInfoSize(kCounties, kAgencies, kSystems);
    SystemBuilderBenchRig builder(state, server);
    if (!builder.Ready()) return;
    HTREEITEM parent = builder.view->SearchResultsItem();
    // The first run fills the cache from the server's answer.
    const size_t before = server.RequestCount();
    if (!builder.Query(query::StateInfo, 6, parent, nullptr) || !StateShown(state, builder, parent)) return;
    if (server.RequestCount() == before) {
        FailBench(state, "the server was never asked for the state: nothing was cached");
        return;
    }
    const size_t requests = server.RequestCount();

    for (auto _ : state) {
        state.PauseTiming();
        builder.Clear(parent);
        state.ResumeTiming();
        if (!builder.Query(query::StateInfo, 6, parent, nullptr)) break;
        state.PauseTiming();
        const bool shown = StateShown(state, builder, parent);
        if (!shown) break;
        state.ResumeTiming();
    }
    if (server.RequestCount() != requests)
        FailBench(state, std::to_string(server.RequestCount() - requests) +
                             " network requests: the runs did not read the cache");
    state.counters["items/s"] =
        benchmark::Counter(kCounties + kAgencies + kSystems, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["items"] = double(kCounties + kAgencies + kSystems);
    state.counters["limit_s"] = kShowLimitSeconds;
}
BENCHMARK(BM_ShowCachedStateInfo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunSystemBuilderBenchmarks(argc, argv,
                                      "Limit: a cached state of " +
                                          std::to_string(kCounties + kAgencies + kSystems) +
                                          " items shows within " + std::to_string(kShowLimitSeconds) +
                                          " s (the operator waits on the opened branch).");
}
