// The whole program's windows on large files, as the operator meets them:
//  - a radio window on the simulated VHF receiver whose scan list holds one group of 50,000
//    channels (500 banks of 100): opening it as Radio Control does (the list looked at, then
//    the window made, its list read, tagged, compiled and put into the program) and closing it
//    (the lock states copied back, the window and its engine gone);
//  - a group file of 16 MB opened in the group editor: the longest time the event loop did not
//    turn meanwhile, which is how long the program stood frozen.
// Each prints its time against its limit (radio window: open under 3 s, close under 1 s; the
// longest freeze under 1 s): "within" is 1 when the mean run keeps to it.
#include "program_instance.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/tests/ui_environment.h"
#include "mfc/view.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr UINT kGroupEditorTemplate = 30136;

// The program on the sample configuration in a home of its own.
struct Program {
    TemporaryVeltrimHome home;
    ProgramInstance instance;
    CVeltrimApp& app = instance.app;
    bool& started = instance.started;

    Program() { instance.Start(); }
    ~Program() { instance.Stop(); }
};

Program* program = nullptr;

Chan* NewChannel(uint32_t index) {
    auto* chan = new Chan;
    chan->parm.frequency = 30000000 + index * 12500;
    chan->parm.step = 12500;
    chan->parm.modulation = MOD_FM;
    chan->m_lockout = index % 10 == 0 ? 255 : 0;
    return chan;
}

// The rig's scan list (as Radio Control names it) with one entry: a group of 50,000 channels.
std::string LargeScanList(Rig& rig) {
    CScanApp* app = CScanApp::GetScanApp();
    Group group;
    group.m_name = "Large";
    group.m_radioType = rig.radio ? int(rig.radio->type) : 0;
    for (uint32_t b = 0; b < 500; ++b) {
        auto* bank = new Bank;
        for (uint32_t c = 0; c < 100; ++c)
            bank->AddObject(NewChannel(b * 100 + c));
        group.AddObject(bank);
    }
    const std::string groupPath = app->MakeDocPath("Large.qwg");
    if (WriteObjectFile(groupPath, group) != FILE_OK) return {};
    Roster roster;
    auto* slot = new Slot;
    slot->m_path = groupPath;
    slot->m_typeCode = OBJECT_TYPE_GROUP;
    slot->m_enabled = 255;
    roster.AddObject(slot);
    const std::string path = app->MakeDocPath(rig.FileStem() + ".qws");
    return WriteObjectFile(path, roster) == FILE_OK ? path : std::string();
}

void Report(benchmark::State& state, double seconds, double limit) {
    const double mean = state.iterations() ? seconds / double(state.iterations()) : 0;
    state.counters["seconds"] = mean;
    state.counters["limit_s"] = limit;
    state.counters["within"] = mean < limit ? 1 : 0;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Radio Control on the rig once it was chosen: the list looked at, then the window opened.
CFrameWnd* OpenRadioWindow(Rig& rig) {
    std::string path;
    if (rig.OpenScanList(int(IDR_RADIO_CONTROL), path) != 0) return nullptr;
    program->app.chosenRigs.fill(nullptr);
    program->app.chosenRigs[0] = &rig;
    CMultiDocTemplate* docTemplate = program->app.DocTemplate(IDR_RADIO_CONTROL);
    CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path.c_str(), TRUE) : nullptr;
    ProcessPendingEvents();
    return doc && !doc->GetViews().empty() ? doc->GetViews().front()->GetParentFrame() : nullptr;
}

bool CloseWindow(CFrameWnd* frame) {
    const auto life = frame->LifeToken();
    frame->SendMessage(WM_CLOSE);
    return RunUntil([&] { return !*life; }, 600000);
}

void BM_RadioWindowOpen50000Channels(benchmark::State& state) {
    Rig* rig = FindRigByName("SIMVHF-1");
    if (!rig || LargeScanList(*rig).empty()) return state.SkipWithError("no scan list for SIMVHF-1");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CFrameWnd* frame = OpenRadioWindow(*rig);
        seconds += Since(start);
        if (!frame) return state.SkipWithError("the radio window did not open");
        state.PauseTiming();
        CloseWindow(frame);
        state.ResumeTiming();
    }
    Report(state, seconds, 3.0);
}
BENCHMARK(BM_RadioWindowOpen50000Channels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RadioWindowClose50000Channels(benchmark::State& state) {
    Rig* rig = FindRigByName("SIMVHF-1");
    if (!rig || LargeScanList(*rig).empty()) return state.SkipWithError("no scan list for SIMVHF-1");
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFrameWnd* frame = OpenRadioWindow(*rig);
        if (!frame) return state.SkipWithError("the radio window did not open");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool closed = CloseWindow(frame);
        seconds += Since(start);
        if (!closed) return state.SkipWithError("the radio window did not close");
    }
    Report(state, seconds, 1.0);
}
BENCHMARK(BM_RadioWindowClose50000Channels)->Unit(benchmark::kMillisecond)->Iterations(3);

// Calls `call` once from the event loop's posted events.
class PostedCall : public QObject {
public:
    explicit PostedCall(std::function<void()> call) : call_(std::move(call)) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        call_();
        return true;
    }

private:
    std::function<void()> call_;
};

// A group of at least 16 MB: named channels in banks of 100.
std::string LargeGroupFile(std::uintmax_t* size) {
    CScanApp* app = CScanApp::GetScanApp();
    const std::string path = app->MakeDocPath("Sixteen.qwg");
    Group group;
    group.m_name = "Sixteen";
    uint32_t index = 0;
    for (int round = 0; round < 8; ++round) {
        for (int b = 0; b < 100; ++b) {
            auto* bank = new Bank;
            for (int c = 0; c < 100; ++c, ++index) {
                Chan* chan = NewChannel(index);
                chan->m_name = "Channel " + std::to_string(index);
                chan->m_info = "Dispatch and tactical talk group " + std::to_string(index);
                bank->AddObject(chan);
            }
            group.AddObject(bank);
        }
        if (WriteObjectFile(path, group) != FILE_OK) return {};
        *size = std::filesystem::file_size(path);
        if (*size >= 16u * 1024 * 1024) return path;
    }
    return {};
}

void BM_GroupOpen16MBLongestFreeze(benchmark::State& state) {
    std::uintmax_t size = 0;
    const std::string path = LargeGroupFile(&size);
    if (path.empty()) return state.SkipWithError("no group file of 16 MB");
    CMultiDocTemplate* editor = program->app.DocTemplate(kGroupEditorTemplate);
    if (!editor) return state.SkipWithError("no group editor");
    double freezes = 0, opens = 0;
    for (auto _ : state) {
        // A timer that would fire every 5 ms: the longest gap between its turns is the freeze.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        turn.start(5);
        CDocument* doc = nullptr;
        bool opened = false;
        // Posted as the menu's command is: the timer turns in whatever loop runs meanwhile.
        PostedCall opener([&] {
            doc = editor->OpenDocumentFile(path.c_str(), TRUE);
            opened = true;
        });
        const auto start = std::chrono::steady_clock::now();
        RunUntil([&] { return opened; }, 600000);
        opens += Since(start);
        // Its first showing and whatever it posted meanwhile.
        const auto shown = std::chrono::steady_clock::now();
        RunUntil([&] { return Since(shown) > 0.5; }, 600000);
        turn.stop();
        freezes += double(longest) / 1e9;
        if (!doc) return state.SkipWithError("the group did not open");
        state.PauseTiming();
        doc->SetModifiedFlag(FALSE);
        if (CFrameWnd* frame = doc->GetViews().empty() ? nullptr : doc->GetViews().front()->GetParentFrame())
            CloseWindow(frame);
        state.ResumeTiming();
    }
    state.counters["file_mb"] = double(size) / (1024.0 * 1024.0);
    state.counters["open_s"] = state.iterations() ? opens / double(state.iterations()) : 0;
    Report(state, freezes, 1.0);
}
BENCHMARK(BM_GroupOpen16MBLongestFreeze)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    benchmark::Initialize(&argc, argv);
    {
        Program started;
        if (!started.started) return 1;
        program = &started;
        benchmark::RunSpecifiedBenchmarks();
        program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
