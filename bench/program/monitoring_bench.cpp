// What leaving radios monitoring costs: the program on the sample configuration with the
// emulated radios of scripts/run (started as that script starts them, in a process of their
// own, so their work is not counted; each spends the wire time of its line's speed, so a
// driver that polls on every answer polls no faster than on a real line), 1, 3 and 6 radio
// windows open on the sample radios, each scanning, while the program's main loop runs as it
// does for the operator (idle processing included). Each run prints the program's CPU time per
// second of monitoring as a share of one core (cpu_percent; main_thread_percent is the UI
// thread's part), the share per window, and the limit it is measured against (limit_percent:
// 1 % of a core per window, so under 1 % for one window and under 6 % for six): "within" is 1
// when the run keeps to it. The share per window must not grow with the number of windows. The
// run without a radio window is the main window alone, measured against the limit of one
// window.
// Run: build/release/bin/monitoring_bench (builds sample_radios beside it).
#include "program_instance.h"

#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/tests/ui_environment.h"
#include "mfc/view.h"
#include "mfc/wnd_internal.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/checkout_paths.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Under callgrind (valgrind --tool=callgrind --instr-atstart=no), only the monitored span is
// counted: the macros do nothing on a plain run.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

// The sample radios, the emulated ones first: the PCR receiver, the DMA scanner, the trunk
// tracker and the OptoCom board, then the two simulated receivers.
const char* const kSampleRadios[] = {"PCR1000-3", "BCD996T-4", "BC785D-5",
                                     "OPTOCOM-6", "SIMVHF-1",  "SIMHF-2"};
constexpr double kLimitPercentPerWindow = 1.0;
constexpr int kSettleMs = 3000;
constexpr int kMonitorMs = 20000;

// The emulated radios as scripts/run starts them: they make the configuration in the home
// and map its ports, say "ready", and run until their standard input closes.
struct SampleRadios {
    QProcess process;
    bool ready = false;

    SampleRadios() {
        process.setProgram(QCoreApplication::applicationDirPath() + "/sample_radios");
        process.setArguments({QString::fromStdString(SamplesFolder() + "/Veltrim.ini")});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(10000)) return;
        RunUntil([this] { return process.canReadLine() || process.state() != QProcess::Running; }, 30000);
        ready = process.readLine().trimmed() == "ready";
    }
    ~SampleRadios() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000)) process.kill();
    }
};

// The program on that configuration.
struct Program {
    TemporaryVeltrimHome home;
    std::unique_ptr<SampleRadios> radios = std::make_unique<SampleRadios>();
    ProgramInstance instance;
    CVeltrimApp& app = instance.app;
    bool& started = instance.started;

    Program() {
        if (radios->ready) instance.Start();
    }
    ~Program() {
        instance.Stop();
        radios.reset();
    }
};

Program* program = nullptr;

// Radio Control on the rig, its first scan list made from the samples as the command makes it.
CRadioFrame* OpenRadioWindow(Rig& rig) {
    std::string path;
    if (rig.OpenScanList(int(IDR_RADIO_CONTROL), path) != 0) {
        if (rig.CreateEzSearchList(nullptr) != 0) return nullptr;
        path.clear();
        if (rig.OpenScanList(int(IDR_RADIO_CONTROL), path) != 0) return nullptr;
    }
    program->app.chosenRigs.fill(nullptr);
    program->app.chosenRigs[0] = &rig;
    rig.templateId = IDR_RADIO_CONTROL;
    CMultiDocTemplate* docTemplate = program->app.DocTemplate(IDR_RADIO_CONTROL);
    CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path.c_str(), TRUE) : nullptr;
    ProcessPendingEvents();
    return doc && !doc->GetViews().empty()
               ? dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame())
               : nullptr;
}

// The engine scans, as the window's Scan button asks it; false when it did not start.
bool Scan(Rig& rig, CRadioFrame& frame) {
    engine_command_block block{};
    block.op = ECMD_SET_MODE;
    block.arg = 1;
    if (rig.EngineCommand(&block) != 0) return false;
    CRadioView* view = frame.GetRadioView();
    return view && RunUntil([view] { return view->m_scanning != 0; }, 15000);
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The main loop as the program runs it (it idles), for `ms`.
void RunMainLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    mfc_internal::SetMainLoopRunning(true);
    loop.exec();
    mfc_internal::SetMainLoopRunning(false);
}

void BM_MonitoringCpu(benchmark::State& state) {
    const int windows = int(state.range(0));
    std::vector<std::pair<CRadioFrame*, std::shared_ptr<const bool>>> open;
    int scanning = 0;
    for (int i = 0; i < windows; ++i) {
        Rig* rig = FindRigByName(kSampleRadios[i]);
        if (!rig) return state.SkipWithError(("no rig " + std::string(kSampleRadios[i])).c_str());
        CRadioFrame* frame = OpenRadioWindow(*rig);
        if (!frame) return state.SkipWithError(("no radio window on " + rig->name).c_str());
        open.emplace_back(frame, frame->LifeToken());
        if (Scan(*rig, *frame))
            ++scanning;
        else
            std::fprintf(stderr, "monitoring_bench: %s does not scan\n", rig->name.c_str());
    }
    RunMainLoop(kSettleMs);
    double cpu = 0, mainThread = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double wallStart = CpuSeconds(CLOCK_MONOTONIC);
        CALLGRIND_START_INSTRUMENTATION;
        RunMainLoop(kMonitorMs);
        CALLGRIND_STOP_INSTRUMENTATION;
        cpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        mainThread += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        wall += CpuSeconds(CLOCK_MONOTONIC) - wallStart;
    }
    const double percent = wall > 0 ? 100.0 * cpu / wall : 0;
    const double limit = kLimitPercentPerWindow * std::max(windows, 1);
    state.counters["windows"] = windows;
    state.counters["scanning"] = scanning;
    state.counters["cpu_percent"] = percent;
    state.counters["main_thread_percent"] = wall > 0 ? 100.0 * mainThread / wall : 0;
    state.counters["per_window_percent"] = percent / std::max(windows, 1);
    state.counters["limit_percent"] = limit;
    state.counters["within"] = percent < limit ? 1 : 0;
    for (auto& [frame, alive] : open)
        if (*alive && frame->GetSafeHwnd()) frame->SendMessage(WM_CLOSE);
    RunUntil(
        [&] {
            for (auto& [frame, alive] : open)
                if (*alive) return false;
            return true;
        },
        60000);
    ProcessPendingEvents();
}
BENCHMARK(BM_MonitoringCpu)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    {
        Program started;
        if (!started.started) {
            std::fprintf(stderr, "monitoring_bench: the program or the emulated radios did not start\n");
            // What the program told the operator on its way out says why.
            for (const DialogRecorder::Box& box : started.instance.boxes.Boxes())
                std::fprintf(stderr, "monitoring_bench: %s: %s\n", box.caption.c_str(), box.text.c_str());
            return 1;
        }
        program = &started;
        benchmark::RunSpecifiedBenchmarks();
        program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
