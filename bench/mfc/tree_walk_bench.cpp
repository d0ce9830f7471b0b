// Walking the children of one tree item, as a drag or an export of a category does: the first
// child, then one sibling step after another, forward and back. A step must take the same time
// whatever the number of siblings: each run prints its time per step (s/step) beside the limit of
// 1 microsecond (limit_s/step), and the complexity line of the forward walk must read N, not N^2.
// Run: build/release/bin/tree_walk_bench
#include "mfc/tree_ctrl.h"
#include "mfc/win_app.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kStepLimitSeconds = 1e-6;

// A category of `children` items, as the System Builder fills one (each appended last).
struct Category {
    explicit Category(int children) {
        host.CreateEx(0, "Host", "", WS_POPUP, CRect(0, 0, 400, 600), nullptr, 0);
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 400, 600), &host, 1);
        item = tree.InsertItem("Category");
        for (int child = 0; child < children; ++child)
            last = tree.InsertItem(("Talkgroup " + std::to_string(child)).c_str(), item);
    }
    ~Category() { host.DestroyWindow(); }
    CWnd host;
    CTreeCtrl tree;
    HTREEITEM item = nullptr;
    HTREEITEM last = nullptr;
};

void ReportSteps(benchmark::State& state, int steps) {
    state.counters["s/step"] = benchmark::Counter(
        double(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["limit_s/step"] = kStepLimitSeconds;
    state.SetComplexityN(steps);
}

void BM_WalkChildrenForward(benchmark::State& state) {
    Category category(int(state.range(0)));
    int steps = 0;
    for (auto _ : state) {
        steps = 0;
        for (HTREEITEM child = category.tree.GetChildItem(category.item); child;
             child = category.tree.GetNextSiblingItem(child))
            ++steps;
        benchmark::DoNotOptimize(steps);
    }
    ReportSteps(state, steps);
}
BENCHMARK(BM_WalkChildrenForward)
    ->RangeMultiplier(2)
    ->Range(5000, 40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_WalkChildrenBackward(benchmark::State& state) {
    Category category(int(state.range(0)));
    int steps = 0;
    for (auto _ : state) {
        steps = 0;
        for (HTREEITEM child = category.last; child; child = category.tree.GetPrevSiblingItem(child))
            ++steps;
        benchmark::DoNotOptimize(steps);
    }
    ReportSteps(state, steps);
}
BENCHMARK(BM_WalkChildrenBackward)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    std::printf("Limit: one sibling step within %.0f microsecond(s), whatever the number of siblings.\n",
                kStepLimitSeconds * 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
