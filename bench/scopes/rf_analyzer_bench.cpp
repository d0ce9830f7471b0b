// The spectrum analyzer's share of a sweep: points taken one per message over a 2,000-point
// sweep (the traces and the plot's batched update per point), and whole 4,000-point sweeps as
// a sweeping driver posts them in one message. Compare them with the simulated receiver's
// rate of about 30 points a second (1 + 10 + 1 + 10 + 10 + 1 ms per point).
#include "scopes/RFAnalyzer.h"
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
#include <vector>

namespace {

// The analyzer's form on a host window, set up for `points` points from 145 MHz at 12.5 kHz.
struct Analyzer {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::unique_ptr<Rig> rig;
    Range range;
    CRFAnalyzerView* view = nullptr;

    explicit Analyzer(uint32_t points) {
        host.Open(1000, 600);
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(1));
        view = new CRFAnalyzerView;
        view->CFormView::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 980, 580), &host,
                                AFX_IDW_PANE_FIRST);
        view->CEnhancedFormView::OnInitialUpdate(); // binds the controls
        view->m_pRig = rig.get();
        view->m_pRange = &range;
        PlotWidget* plot = view->m_plot.GetPlot();
        while (plot->ChannelCount() < 4)
            plot->AddChannel();
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStart, 145000000);
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStep, 12500);
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStop, 145000000 + points * 12500);
        view->m_traces.Reset(points);
        view->m_count = points;
        view->m_initialised = 255;
        view->m_stopped = 0;
        view->ResetFrequencyAxis();
        view->ResetLevelAxis();
    }
    ~Analyzer() {
        view->m_pRig = nullptr;
        view->DestroyWindow();
        host.DestroyWindow();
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
