// The traffic analyzer's per-record work at volume: history records per second folded into a
// channel's statistics and written to both dBASE tables (one index seek and one record update
// each), with 10,000 detail records already in the detail table. 50 channels take turns, one
// record a second, so hours and detail records keep coming.
#include "logs/traffic_dbf.h"
#include "logs/traffic_stats.h"

#include "dravik/scan_app.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <array>
#include <filesystem>

namespace {

constexpr uint32_t kStart = 1773151200;
constexpr int kChannels = 50;

scan_history_record Record(int channel, uint32_t start) {
    scan_history_record record{};
    record.frequency = 150'000'000 + uint32_t(channel) * 12'500;
    record.tag = channel;
    record.start_time = start;
    record.air_ms = 2500;
    record.span_ms = 600'000;
    record.count = 40;
    record.obs_count = 10;
    record.obs_sum = 1000;
    record.min = 80;
    record.max = 120;
    return record;
}

void RecordsThroughStatisticsAndBothTables(benchmark::State& state) {
    TemporaryVeltrimHome home;
    DialogRecorder quiet;
    CScanApp* app = CScanApp::GetScanApp();
    std::filesystem::create_directories(std::filesystem::path(app->MakeDocPath("x")).parent_path());
    std::string detailPath = app->MakeDocPath("TRAFFIC.DBF"), summaryPath = app->MakeDocPath("SUMMARY.DBF");
    const TrafficSignalScale scale{
        [](uint32_t sum, uint32_t count) { return int(count ? sum / count : sum) - 127; }, -127, 128};
    TrafficDbfFile detail(TrafficTableKind::Detail), summary(TrafficTableKind::Summary);
    // 10,000 earlier hours of records: 200 hours of the 50 channels.
    uint32_t start = kStart - 200 * 3600;
    for (int hour = 0; hour < 200; ++hour, start += 3600)
        for (int channel = 0; channel < kChannels; ++channel)
            detail.WriteDetail(detailPath, "BENCH", "Channel", Record(channel, start), scale);
    if (detailPath.empty()) state.SkipWithError("the detail table could not be filled");

    std::array<TrafficChannelStats, kChannels> stats{};
    int channel = 0;
    start = kStart;
    for (auto _ : state) {
        const scan_history_record record = Record(channel, start);
        detail.WriteDetail(detailPath, "BENCH", "Channel", record, scale);
        FoldTrafficRecord(stats[size_t(channel)], record);
        summary.WriteSummary(summaryPath, "BENCH", "Channel", record.frequency, stats[size_t(channel)],
                             scale);
        channel = (channel + 1) % kChannels;
        ++start;
    }
    if (detailPath.empty() || summaryPath.empty()) state.SkipWithError("a table was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordsThroughStatisticsAndBothTables)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
