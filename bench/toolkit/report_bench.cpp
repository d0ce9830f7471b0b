// A report of 10,000 records (the recordings catalog's size class): populating it grouped by
// one column and sorted by two, then filtering it by a text.
#include "toolkit/report_control.h"

#include "mfc/win_app.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

namespace {

constexpr int kRecords = 10000;

class Record : public CXTPReportRecord {
public:
    explicit Record(int i) {
        char text[64];
        std::snprintf(text, sizeof text, "Station %04d", (i * 7919) % kRecords);
        AddItem(new CXTPReportRecordItem(text));
        std::snprintf(text, sizeof text, "%d.%03d MHz", 100 + i % 37, (i * 31) % 1000);
        AddItem(new CXTPReportRecordItem(text));
        std::snprintf(text, sizeof text, "Band %d", i % 12);
        AddItem(new CXTPReportRecordItem(text));
    }
};

struct Report {
    CWnd owner;
    CXTPReportControl control;
    Report() {
        owner.CreateEx(0, "Owner", "Report", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400), nullptr, 0);
        control.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &owner, 100);
        for (int i = 0; i < 3; ++i)
            control.AddColumn(new CXTPReportColumn(i, "Column", 150));
        CXTPReportColumns* columns = control.GetColumns();
        columns->GetGroupsOrder()->Add(columns->GetAt(2));
        columns->GetSortOrder()->Add(columns->GetAt(1));
        columns->GetSortOrder()->Add(columns->GetAt(0), FALSE);
        control.GetReportHeader()->ShowItemsInGroups(TRUE);
        for (int i = 0; i < kRecords; ++i)
            control.AddRecord(new Record(i));
    }
    ~Report() { owner.DestroyWindow(); }
};

void BM_ReportPopulateGroupedTwoKeySort(benchmark::State& state) {
    Report report;
    for (auto _ : state) {
        report.control.SetFilterText("");
        report.control.Populate();
    }
    state.counters["rows"] = report.control.GetRows()->GetCount();
}
BENCHMARK(BM_ReportPopulateGroupedTwoKeySort)->Unit(benchmark::kMillisecond);

void BM_ReportFilter(benchmark::State& state) {
    Report report;
    report.control.Populate();
    for (auto _ : state) {
        report.control.SetFilterText("station 12");
        report.control.Populate();
    }
    state.counters["rows"] = report.control.GetRows()->GetCount();
}
BENCHMARK(BM_ReportFilter)->Unit(benchmark::kMillisecond);

void BM_ReportAddRecords(benchmark::State& state) {
    for (auto _ : state) {
        Report report;
        report.control.Populate();
        benchmark::DoNotOptimize(report.control.GetRows()->GetCount());
    }
}
BENCHMARK(BM_ReportAddRecords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
