// The grid under load:
//   - 2,000 rows by 17 columns filled cell by cell through SetCell, then the grid repainted;
//   - a bank of 1,000 channels loaded into the object grid (then repainted).
// Run: QT_QPA_PLATFORM=offscreen build/release/bin/grid_fill_bench
#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "grid/object_grid.h"
#include "mfc/win_app.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr long kRows = 2000;
constexpr int kCols = 17;

void BM_Fill2000x17ThroughSetCellAndRepaint(benchmark::State& state) {
    CWnd host;
    host.CreateEx(0, "Host", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 700), nullptr, 0);
    CGrid grid;
    grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 700), &host, 1234);
    QApplication::processEvents();
    for (auto _ : state) {
        grid.SetNumberRows(0);
        grid.SetNumberCols(kCols);
        grid.SetNumberRows(kRows);
        CUGCell cell;
        for (long row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                cell.SetText(std::to_string(row * kCols + col).c_str());
                grid.SetBackgroundCellColor(row, &cell);
                grid.SetCell(col, row, &cell);
            }
        grid.GetWidget()->repaint();
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(kRows * kCols), benchmark::Counter::kIsIterationInvariantRate);
    grid.DestroyWindow();
    host.DestroyWindow();
}
BENCHMARK(BM_Fill2000x17ThroughSetCellAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadBankOf1000Channels(benchmark::State& state) {
    Bank bank;
    for (int i = 0; i < 1000; ++i) {
        auto* chan = new Chan;
        chan->m_name = "Channel " + std::to_string(i);
        chan->parm.frequency = 118000000 + DWORD(i) * 25000;
        bank.AddObject(chan);
    }
    std::unique_ptr<Radio> radio(Radio::CreateRadio(14));
    CWnd host;
    host.CreateEx(0, "Host", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 700), nullptr, 0);
    CObjectGrid grid;
    grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 700), &host, 1234);
    QApplication::processEvents();
    for (auto _ : state) {
        grid.LoadObject(&bank, radio.get(), nullptr);
        grid.GetWidget()->repaint();
    }
    state.counters["channels/s"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
    grid.DestroyWindow();
    host.DestroyWindow();
}
BENCHMARK(BM_LoadBankOf1000Channels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
