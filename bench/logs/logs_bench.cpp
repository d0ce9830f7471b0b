// The history log and the KML export at volume: entries per second through CHistLog::LogEntry
// with all four forms on (text, comma-delimited, binary and a dBASE table stored to disk at every
// entry), and rows per second of a KML conversion of a 100,000-line log with 50 frequencies
// (read once to collect and once per frequency to write).
#include "logs/hist_log.h"
#include "logs/kml_convert.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "shell/rig.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>

namespace {

void LogEntriesWithFourForms(benchmark::State& state) {
    TemporaryVeltrimHome home;
    CScanApp* app = CScanApp::GetScanApp();
    for (const char* form : {"LogASCII", "LogComma", "LogBinary", "LogDatabase"})
        app->WriteProfileInt("BENCH", form, 1);
    Rig rig("BENCH", 1, Radio::CreateRadio(1));
    CHistLog log;
    log.Start("BENCH");
    scan_history_record record{};
    record.frequency = 145500000;
    record.start_time = 1735787045;
    record.air_ms = 2500;
    record.obs_count = 10;
    record.obs_sum = 1000;
    record.flags = 0x10 | 0x4;
    record.id.value = 1234;
    record.id.system = 4;
    for (auto _ : state) {
        ++record.frequency;
        log.LogEntry("Veltrim", &rig, record, "Tower");
    }
    log.Stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LogEntriesWithFourForms)->Unit(benchmark::kMicrosecond);

void KmlRowsOfALargeLog(benchmark::State& state) {
    TemporaryVeltrimHome home;
    CScanApp* app = CScanApp::GetScanApp();
    constexpr int kLines = 100000, kFrequencies = 50;
    {
        std::ofstream log(app->MakeDocPath("big.csv"), std::ios::binary);
        char line[256];
        for (int i = 0; i < kLines; ++i) {
            std::snprintf(
                line, sizeof line,
                "\"Veltrim\",\"R1\",%u,%d,-110,-60,\"Unit %d\",12/15/2026,04:00:00,    3.000,\"\",%.6f,"
                "%.6f,12.3,45.0,90.0\n",
                150000000u + 25000u * unsigned(i % kFrequencies), -100 + i % 60, i % 7,
                38.0 + (i % 1000) * 0.01, -77.0 - (i / 1000) * 0.01);
            log << line;
        }
    }
    DialogRecorder quiet;
    for (auto _ : state) {
        CKMLConvert convert;
        convert.m_source = "big.csv";
        convert.m_destination = "big.kml";
        convert.m_minDistance = 0;
        if (!convert.Convert()) state.SkipWithError("the conversion failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(KmlRowsOfALargeLog)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
