// The band scope's share of a sweep: points through OnSweepSample on a 4,000-bin range with
// its five traces, and what one tick of the 333 ms alert timer costs (the running tick, and
// the fast mode's decay of stale bins over the whole range). Each figure is printed beside its
// limit: the simulated receiver's rate of about 30 points a second, and the timer's period.
#include "scopes/RFBandScope.h"
#include "scopes/scopes_module.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "shell/shell_module.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr uint32_t kBins = 4000;
constexpr double kSimulatedPointsPerSecond = 30;
constexpr double kAlertTimerPeriodMs = 333;

// The band scope's form on a host window, running over kBins bins from 145 MHz at 12.5 kHz.
struct BandScope {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::unique_ptr<Rig> rig;
    Range range;
    CRFBandScopeView* view = nullptr;

    BandScope() {
        host.Open(1000, 600);
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(1));
        view = new CRFBandScopeView;
        view->CFormView::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 980, 580), &host,
                                AFX_IDW_PANE_FIRST);
        view->CEnhancedFormView::OnInitialUpdate(); // binds the controls
        view->m_pRig = rig.get();
        view->m_pRange = &range;
        PlotWidget* plot = view->m_plot.GetPlot();
        while (plot->ChannelCount() < 5)
            plot->AddChannel();
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStart, 145000000);
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStep, 12500);
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStop, 145000000 + kBins * 12500);
        view->m_bins.Reset(kBins);
        view->m_initialised = 255;
        view->m_stopped = 0;
        view->ApplyDisplayMode();
        view->ResetFrequencyAxis();
        view->ResetLevelAxis();
    }
    ~BandScope() {
        view->m_pRig = nullptr;
        view->DestroyWindow();
        host.DestroyWindow();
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallScopesWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
