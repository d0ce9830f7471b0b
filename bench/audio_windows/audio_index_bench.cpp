// The "Audio Index" tab on a recording of 10,000 segments:
//   - the whole file loaded into the grid (rows per second), as when the radio window opens;
//   - one live segment appended, as the recorder reports each new header while recording.
// The limit measured against: the index must take a day of busy scanning (10,000 hits) in
// under 2 s, and a live row in under 10 ms, one tick of the recorder's 100 ms timer.
// Run: QT_QPA_PLATFORM=offscreen build/release/bin/audio_index_bench
#include "audio/audio_module.h"
#include "audio/dal_view.h"
#include "radio/radio_module.h"
#include "shell/audio_rec.h"
#include "shell/shell_module.h"

#include "dravik/audio_log.h"
#include "dravik/scan_app.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kSegments = 10000;

// A recorder whose file holds kSegments short segments, and an index bound to it.
struct Recording {
    TemporaryVeltrimHome home;
    HostFrame host;
    CAudioRec recorder{"B_AudioRecorder", "B"};
    CDALView* view = nullptr;

    Recording() {
        CAudioFile& file = *recorder.File();
        file.Open(CScanApp::GetScanApp()->MakeDocPath("bench.qwq"), PcmFormat(8000, 8));
        const std::vector<BYTE> audio(800, 0x55);
        for (DWORD number = 1; number <= kSegments; ++number) {
            dal record{};
            const DWORD hz = 150000000 + (number % 200) * 12500;
            std::memcpy(record.bytes + 4, &hz, 4);
            std::strcpy(reinterpret_cast<char*>(record.bytes + 53), "County Fire");
            file.SegmentStart(record, number);
            file.SegmentAppend(audio.data(), DWORD(audio.size()));
            file.SegmentEnd();
        }
        host.Open(900, 500);
        view = new CDALView;
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 480), &host, 1, nullptr);
    }
    ~Recording() { host.DestroyWindow(); }
};

void BM_LoadTenThousandSegments(benchmark::State& state) {
    Recording recording;
    recording.view->Bind(&recording.recorder, nullptr);
    for (auto _ : state)
        recording.view->LoadFile(recording.recorder.File());
    state.counters["rows"] = double(recording.view->m_grid.GetNumberRows());
    state.counters["rows/s"] =
        benchmark::Counter(double(kSegments), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadTenThousandSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppendOneLiveRow(benchmark::State& state) {
    Recording recording;
    recording.view->Bind(&recording.recorder, nullptr);
    recording.recorder.m_mode = AUDIO_MODE_RECORD; // the grid follows the new row
    wlseg header{};
    recording.recorder.File()->ReadHeader(recording.recorder.File()->SegmentPositions().back(), &header);
    CDALGrid& grid = recording.view->m_grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetNumberRows(long(kSegments - 1), FALSE);
        state.ResumeTiming();
        grid.AddSegmentRow(&header);
    }
    state.counters["rows"] = double(grid.GetNumberRows());
}
BENCHMARK(BM_AppendOneLiveRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    InstallAudioWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
