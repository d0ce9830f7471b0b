// The trunking data analyzer's words per second: control words through CTDAView::OnTrunkData
// (decoding, the sorted lists and the recorder with all four forms on: text, comma-delimited,
// binary and a dBASE table stored to disk at every word), for a Motorola and an EDACS channel.
// The words are handed to the pane directly: an emulated line spends the wire time of its
// bytes, so through an emulator the rate would be the line's. A control channel carries 42.9
// Motorola or 66.7 EDACS words per second; the pane must keep well ahead of that.
#include "radio/radio_module.h"
#include "scan_lists/scan_lists_module.h"
#include "shell/shell_module.h"
#include "trunking/tda_view.h"
#include "trunking/trunking_module.h"

#include "dravik/scan_app.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr double kMotorolaWordsPerSecond = 42.85714;
constexpr double kEdacsWordsPerSecond = 66.66666;

struct Analyzer {
    TemporaryVeltrimHome home;
    HostFrame host;
    CTDAView* view = nullptr;

    explicit Analyzer(BYTE systemType) {
        for (const char* form : {"LogASCII", "LogComma", "LogBinary", "LogDatabase"})
            CScanApp::GetScanApp()->WriteProfileInt("TDA_", form, 1);
        host.Open(900, 640);
        view = new CTDAView;
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 620), &host, AFX_IDW_PANE_FIRST);
        view->OnInitialUpdate();
        view->channel.frequency = 851012500;
        view->bank.m_trunkType = systemType;
        view->state = TDA_ANALYSING;
    }
    ~Analyzer() {
        view->DestroyWindow();
        host.DestroyWindow();
    }
};

scan_event_record Record(uint32_t word1, uint32_t word2) {
    scan_event_record record{};
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    const uint64_t stamp = 116444736000000000ull + 1735787045ull * 10000000ull;
    const uint16_t counter = 1;
    std::memcpy(bytes, &stamp, 8);
    std::memcpy(bytes + 8, &word1, 4);
    std::memcpy(bytes + 12, &word2, 4);
    std::memcpy(bytes + 16, &counter, 2);
    return record;
}

void Report(benchmark::State& state, uint64_t words, double limit) {
    state.counters["words_per_second"] = benchmark::Counter(double(words), benchmark::Counter::kIsRate);
    state.counters["channel_limit"] = limit;
}

void MotorolaWords(benchmark::State& state) {
    Analyzer analyzer(2);
    // Channel grants to rotating talk groups, idle words and a dual system-ID word.
    const uint16_t commands[] = {0x0400 | 100, 0x0400 | 300, 760, 776, 779, 811, 959};
    uint64_t words = 0;
    for (auto _ : state) {
        const uint16_t address = uint16_t(0x2000 + (words * 16) % 0x1000);
        analyzer.view->OnTrunkData(Record(address, commands[words % 7]));
        ++words;
    }
    Report(state, words, kMotorolaWordsPerSecond);
}
BENCHMARK(MotorolaWords)->Unit(benchmark::kMicrosecond);

void EdacsWords(benchmark::State& state) {
    Analyzer analyzer(6);
    // Group channel assignments and channel updates, two words a record.
    uint64_t words = 0;
    for (auto _ : state) {
        const uint32_t id = uint32_t(words % 2048);
        analyzer.view->OnTrunkData(Record(0x84000000u | (3u << 12) | id, 0x8E000000u | (3u << 22) | id));
        words += 2;
    }
    Report(state, words, kEdacsWordsPerSecond);
}
BENCHMARK(EdacsWords)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    InstallScanListsWindows();
    InstallTrunkingWindows();
    std::printf("Limit: a control channel carries %.1f Motorola or %.1f EDACS words per second\n",
                kMotorolaWordsPerSecond, kEdacsWordsPerSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
