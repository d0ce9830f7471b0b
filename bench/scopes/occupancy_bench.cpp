// The occupancy scope's intake: span events counted into a 1,000-bin study, each repainting
// only its own bar and the caption strip. Compare with the simulated receiver's rate of about
// 30 steps a second.
#include "scope_bench.h"
#include "scopes/AirTimeFrame.h"

namespace {

constexpr uint32_t kBins = 1000;

// A bar and a plot on a host window, laid out over 1,000 steps of 12.5 kHz from 145 MHz.
struct Study {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::unique_ptr<Rig> rig;
    CAirTimeBar* bar = nullptr;
    CAirTimeView* view = nullptr;

    Study() {
        host.Open(1000, 600);
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(1));
        bar = new CAirTimeBar;
        bar->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 980, 90), &host, AFX_IDW_PANE_FIRST);
        view = new CAirTimeView;
        view->CScrollView::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 90, 980, 580), &host,
                                  AFX_IDW_PANE_FIRST + 1);
        view->m_pRig = rig.get();
        view->m_pBar = bar;
        bar->m_pView = view;
        bar->m_pPlotView = view;
        view->Record().low_limit = 145000000;
        view->Record().step = 12500;
        view->Record().high_limit = 145000000 + kBins * 12500;
        view->LayoutPlot();
    }
    ~Study() {
        view->m_pRig = nullptr;
        view->DestroyWindow();
        bar->DestroyWindow();
        host.DestroyWindow();
    }
};

// Items: span events.
void BM_SpanEventsOfA1000BinStudy(benchmark::State& state) {
    Study study;
    scan_event_record event{};
    event.sample_count = 1;
    uint32_t index = 0;
    for (auto _ : state) {
        event.frequency = 145000000 + (index % kBins) * 12500;
        event.signal_sum = (index * 37) % 3 == 0 ? 1 : 0;
        study.view->AddSample(event);
        ++index;
    }
    if (study.view->m_sweepCount == 0) state.SkipWithError("no events were counted");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SpanEventsOfA1000BinStudy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunScopeBenchmarks(argc, argv);
}
