// The spectrum analyzer's share of a sweep: points taken one per message over a 2,000-point
// sweep (the traces and the plot's batched update per point), and whole 4,000-point sweeps as
// a sweeping driver posts them in one message. Compare them with the simulated receiver's
// rate of about 30 points a second (1 + 10 + 1 + 10 + 10 + 1 ms per point).
#include "scope_bench.h"
#include "scopes/RFAnalyzer.h"

#include <vector>

namespace {

// The analyzer's form on a host window, set up for `points` points.
struct Analyzer : ScopeOnHost<CRFAnalyzerView> {
    explicit Analyzer(uint32_t points) : ScopeOnHost(points, 4) {
        view->m_traces.Reset(points);
        view->m_count = points;
        Sweep();
        ResetAxes();
    }
};

// Items: sweep points taken, one per message.
void BM_PointsOfA2000PointSweep(benchmark::State& state) {
    Analyzer analyzer(2000);
    scan_event_record point{};
    point.sample_count = 1;
    uint32_t index = 0;
    for (auto _ : state) {
        point.frequency = 145000000 + (index % 2000) * 12500;
        point.signal_sum = (index * 37) % 200;
        analyzer.view->OnSweepSample(point);
        ++index;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PointsOfA2000PointSweep)->Unit(benchmark::kMicrosecond);

// Items: whole 4,000-point sweeps, one message each.
void BM_Whole4000PointSweeps(benchmark::State& state) {
    Analyzer analyzer(4000);
    std::vector<uint8_t> levels(4000);
    uint8_t seed = 0;
    for (auto _ : state) {
        for (uint8_t& level : levels)
            level = seed += 13;
        analyzer.view->SendMessage(WM_SCAN_DEVICE_DATA, WPARAM(levels.size()), LPARAM(levels.data()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Whole4000PointSweeps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunScopeBenchmarks(argc, argv);
}
