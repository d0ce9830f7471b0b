// The Volume pane full: one sound card and nine radio recorders, ten strips.
//   - one tick of its 333 ms timer (every strip's level, mute and knob follow its recorder);
//   - a rebuild (the cards' mixers closed and opened again, every strip laid out and the pane
//     sized), as a monitor line change or a radio window opening asks.
// The limits measured against, printed with each result: a tick must stay under 2 ms, so the
// pane takes well under 1% of the user interface thread and never delays a frame (16 ms); a
// rebuild under 50 ms, a pause the operator does not see when a radio window opens.
// Run: QT_QPA_PLATFORM=offscreen build/release/bin/mixer_pane_bench
#include "audio/audio_module.h"
#include "audio/mixer_view.h"
#include "radio/radio_module.h"
#include "shell/MainFrm.h"
#include "shell/shell_module.h"

#include "dravik/audio_device.h"
#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLoggers = 9;
constexpr double kTickLimitMs = 2.0;
constexpr double kRebuildLimitMs = 50.0;

struct FullPane {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::vector<std::unique_ptr<CAudioLog>> loggers;
    CMixerView* view = nullptr;

    FullPane() {
        auto cards = std::make_unique<NullAudioBackEnd>();
        cards->SetDevices({{0, 0, "Card 0", "Out", true, true}});
        SetAudioBackEnd(std::move(cards));
        CMixer::BuildAudioDeviceList(1);
        for (int i = 0; i < kLoggers; ++i)
            loggers.push_back(
                std::make_unique<CAudioLog>("B" + std::to_string(i), "Radio " + std::to_string(i)));
        host.Open(900, 300);
        host.ShowWindow(SW_SHOW); // the strips follow their recorders while the pane shows
        view = new CMixerView;
        view->Create(nullptr, "Volume", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 280), &host, ID_PANE_VOLUME,
                     nullptr);
        QCoreApplication::processEvents(); // its first update
        Tick();
    }
    ~FullPane() {
        host.DestroyWindow();
        loggers.clear();
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
        g_mixerRebuild = false;
    }
    void Tick() { view->SendMessage(WM_TIMER, 1, 0); }
};

void Limit(benchmark::State& state, double ms) {
    state.counters["limit_ms"] = ms;
    state.SetLabel("limit " + std::to_string(ms).substr(0, 4) + " ms");
}

void BM_TickOfTenStrips(benchmark::State& state) {
    FullPane pane;
    int level = 0;
    for (auto _ : state) {
        // Levels and volumes move as they do while the radios are heard.
        for (auto& logger : pane.loggers) {
            logger->m_inputLevel = float(level % 100) / 100.0f;
            logger->m_volume = double((level + 50) % 100) / 100.0;
        }
        ++level;
        pane.Tick();
    }
    state.counters["strips"] = double(pane.view->m_cardStrips + pane.view->m_recorderCount);
    Limit(state, kTickLimitMs);
}
BENCHMARK(BM_TickOfTenStrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RebuildOfTenStrips(benchmark::State& state) {
    FullPane pane;
    for (auto _ : state) {
        g_mixerRebuild = true;
        pane.Tick(); // the cards again
        pane.Tick(); // the recorders' strips after them
    }
    state.counters["strips"] = double(pane.view->m_cardStrips + pane.view->m_recorderCount);
    Limit(state, kRebuildLimitMs);
}
BENCHMARK(BM_RebuildOfTenStrips)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    InstallAudioWindows();
    std::printf("Limits: a tick of the Volume pane under %.0f ms, a rebuild under %.0f ms\n", kTickLimitMs,
                kRebuildLimitMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
