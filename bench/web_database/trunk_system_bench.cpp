// Trunked systems in the System Builder: 10,000 talkgroups of one category shown and sorted
// (from the account's cache, as in use), and a loaded system of 50 sites of 30 frequencies and
// 40 categories of 200 talkgroups built into a data-model System for a drag or export, and a
// category of 20,000 talkgroups dragged.
#include "dravik/object.h"
#include "dravik/profile_objects.h"
#include "dravik/protected_data.h"
#include "dravik/ui/window_bases.h"
#include "mfc/win_app.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "testing/radio_database/radio_database_server.h"
#include "testing/temporary_home.h"
#include "web_database/record_kinds.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_module.h"
#include "web_database/web_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace {

bool RunUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The System Builder of a fresh profile against `server`, its start queries done.
class OpenBuilder {
public:
    explicit OpenBuilder(RadioDatabaseServer& server) {
        app_.WriteProfileStringA(kSystemBuilderSection, "Endpoint", server.Endpoint().c_str());
        app_.WriteProfileStringA(kSystemBuilderSection, "UserName", "bench");
        app_.WriteProfileStringA(
            kSystemBuilderSection, "Password",
            ProtectText("bench", SecretPlace(kSystemBuilderSection, "Password")).c_str());
        app_.RegisterDocTemplates();
        frame_ = new CMainFrame;
        frame_->LoadFrame(IDR_MAINFRAME);
        app_.m_pMainWnd = frame_;
        frame_->SendMessage(WM_COMMAND, ID_SYSTEM_BUILDER);
        view = dynamic_cast<CSystemBuilder*>(frame_->systemBuilderFrame->GetActiveView());
        Wait();
    }
    ~OpenBuilder() {
        app_.m_pMainWnd = nullptr;
        frame_->SendMessage(WM_CLOSE);
        QApplication::processEvents();
    }
    void Wait() {
        RunUntil([&] { return !view->Busy(); });
    }
    // The system found by its ID, then selected: details, sites, categories and talkgroups.
    HTREEITEM LoadSystem() {
        view->StartQuery(query::TrsBySysid, "4A2C", view->SearchResultsItem(), nullptr);
        Wait();
        CTreeCtrl& tree = view->Tree();
        HTREEITEM system = tree.GetChildItem(tree.GetChildItem(view->SearchResultsItem()));
        tree.SelectItem(system);
        Wait();
        return system;
    }

    // The first talkgroup category of a loaded system.
    HTREEITEM Category(HTREEITEM system) {
        CTreeCtrl& tree = view->Tree();
        HTREEITEM category = tree.GetChildItem(system);
        while (category && view->ItemRecordKind(category) != record_kind::TalkgroupCat)
            category = tree.GetNextSiblingItem(category);
        return category;
    }

    CSystemBuilder* view = nullptr;

private:
    TemporaryVeltrimHome home_;
    CVeltrimApp app_;
    CMainFrame* frame_ = nullptr;
};

void BM_ShowTenThousandTalkgroups(benchmark::State& state) {
    constexpr int kTalkgroups = 10000;
    RadioDatabaseServer server;
    server.SetTrsSize(1, 1, 1, kTalkgroups);
    OpenBuilder builder(server);
    CTreeCtrl& tree = builder.view->Tree();
    HTREEITEM category = builder.Category(builder.LoadSystem());
    void* record = builder.view->ItemRecord(category);
    const size_t requests = server.RequestCount();
    for (auto _ : state) {
        state.PauseTiming();
        while (HTREEITEM child = tree.GetChildItem(category))
            tree.DeleteItem(child);
        state.ResumeTiming();
        builder.view->StartQuery(query::TrsTalkgroups, 500, 1000, category, record);
        builder.Wait();
    }
    state.counters["network requests"] = double(server.RequestCount() - requests);
    state.counters["talkgroups/s"] =
        benchmark::Counter(kTalkgroups, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShowTenThousandTalkgroups)->Unit(benchmark::kMillisecond);

// A category of 20,000 talkgroups (the most one answer's array holds, loaded with its system)
// dragged out of the tree: its talkgroups are walked item by item into a pool. Limit: the drag
// begins within 1 s.
void BM_DragACategoryOf20000Talkgroups(benchmark::State& state) {
    constexpr int kTalkgroups = 20000;
    constexpr double kLimitSeconds = 1.0;
    RadioDatabaseServer server;
    server.SetTrsSize(1, 1, 1, kTalkgroups);
    OpenBuilder builder(server);
    HTREEITEM category = builder.Category(builder.LoadSystem());
    size_t talkgroups = 0;
    for (auto _ : state) {
        bool beep = false;
        std::unique_ptr<Object> pool(builder.view->BuildDragObject(category, &beep));
        talkgroups = pool ? pool->List().size() : 0;
        benchmark::DoNotOptimize(pool.get());
    }
    state.counters["talkgroups"] = double(talkgroups);
    state.counters["limit_s"] = kLimitSeconds;
}
BENCHMARK(BM_DragACategoryOf20000Talkgroups)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildLargeTrunkedSystem(benchmark::State& state) {
    RadioDatabaseServer server;
    server.SetTrsSize(50, 30, 40, 200);
    OpenBuilder builder(server);
    HTREEITEM system = builder.LoadSystem();
    void* record = builder.view->ItemRecord(system);
    size_t objects = 0;
    for (auto _ : state) {
        std::unique_ptr<System> built(builder.view->BuildTrunkSystem(record, system));
        objects = built ? built->List().size() : 0;
        benchmark::DoNotOptimize(built.get());
    }
    state.counters["sites and pools"] = double(objects);
}
BENCHMARK(BM_BuildLargeTrunkedSystem)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallWebDatabaseWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
