// The band scope's share of a sweep: points through OnSweepSample on a 4,000-bin range with
// its five traces, and what one tick of the 333 ms alert timer costs (the running tick, and
// the fast mode's decay of stale bins over the whole range). Each figure is printed beside its
// limit: the simulated receiver's rate of about 30 points a second, and the timer's period.
#include "scope_bench.h"
#include "scopes/RFBandScope.h"

namespace {

constexpr uint32_t kBins = 4000;
constexpr double kSimulatedPointsPerSecond = 30;
constexpr double kAlertTimerPeriodMs = 333;

// The band scope's form on a host window, running over kBins bins.
struct BandScope : ScopeOnHost<CRFBandScopeView> {
    BandScope() : ScopeOnHost(kBins, 5) {
        view->m_bins.Reset(kBins);
        Sweep();
        view->ApplyDisplayMode();
        ResetAxes();
    }
};

// Items: sweep points, one at a time, round and round the range.
void BM_BandScopePointsOver4000Bins(benchmark::State& state) {
    BandScope scope;
    scan_event_record point{};
    point.sample_count = 1;
    uint32_t index = 0;
    for (auto _ : state) {
        point.frequency = 145000000 + (index % kBins) * 12500;
        point.signal_sum = (index * 37) % 200;
        point.time_stamp = index;
        scope.view->OnSweepSample(point);
        ++index;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["limit_points_per_s"] = kSimulatedPointsPerSecond;
}
BENCHMARK(BM_BandScopePointsOver4000Bins)->Unit(benchmark::kMicrosecond);

// One alert timer tick while sweeping (the alert log's timer work; a rig without an open
// device ends the tick there).
void BM_AlertTimerTick(benchmark::State& state) {
    BandScope scope;
    for (auto _ : state)
        scope.view->OnAlertTimer();
    state.counters["limit_ms"] = kAlertTimerPeriodMs;
}
BENCHMARK(BM_AlertTimerTick)->Unit(benchmark::kMicrosecond);

// The fast mode's part of a tick: every one of 4,000 shown bins gone stale and sent to the
// floor (the worst case).
void BM_StaleDecayOf4000Bins(benchmark::State& state) {
    BandScope scope;
    scan_event_record point{};
    point.sample_count = 1;
    point.signal_sum = 200;
    for (uint32_t i = 0; i < kBins; ++i) {
        point.frequency = 145000000 + i * 12500;
        scope.view->OnSweepSample(point);
    }
    scope.view->m_staleTime = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < kBins; ++i)
            scope.view->m_bins.current[i] = 0;
        state.ResumeTiming();
        scope.view->DecayStaleBins();
    }
    state.counters["limit_ms"] = kAlertTimerPeriodMs;
}
BENCHMARK(BM_StaleDecayOf4000Bins)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunScopeBenchmarks(argc, argv);
}
