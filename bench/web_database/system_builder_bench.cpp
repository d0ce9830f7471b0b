// The System Builder showing a cached getStateInfo answer of 250 counties, 500 agencies and
// 200 trunked systems: from the cache file to the tree (decode, hand-over, 950 items made,
// sorted and marked). The loopback server makes the answer once; every timed run reads it
// back from the account's cache.
#include "dravik/protected_data.h"
#include "dravik/ui/window_bases.h"
#include "mfc/win_app.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "testing/radio_database/radio_database_server.h"
#include "testing/temporary_home.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_module.h"
#include "web_database/web_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

constexpr int kCounties = 250;
constexpr int kAgencies = 500;
constexpr int kSystems = 200;

bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_ShowCachedStateInfo(benchmark::State& state) {
    TemporaryVeltrimHome home;
    RadioDatabaseServer server;
    server.SetStateInfoSize(kCounties, kAgencies, kSystems);
    CVeltrimApp app;
    app.WriteProfileStringA(kSystemBuilderSection, "Endpoint", server.Endpoint().c_str());
    app.WriteProfileStringA(kSystemBuilderSection, "UserName", "bench");
    app.WriteProfileStringA(kSystemBuilderSection, "Password",
                            ProtectText("bench", SecretPlace(kSystemBuilderSection, "Password")).c_str());
    app.RegisterDocTemplates();
    auto* frame = new CMainFrame;
    frame->LoadFrame(IDR_MAINFRAME);
    app.m_pMainWnd = frame;
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_BUILDER);
    auto* view = dynamic_cast<CSystemBuilder*>(frame->systemBuilderFrame->GetActiveView());
    RunUntil([&] { return !view->Busy(); });
    HTREEITEM parent = view->SearchResultsItem();
    // The first run fills the cache.
    view->StartQuery(query::StateInfo, 6, parent, nullptr);
    RunUntil([&] { return !view->Busy(); });
    const size_t requests = server.RequestCount();

    for (auto _ : state) {
        state.PauseTiming();
        CTreeCtrl& tree = view->Tree();
        while (HTREEITEM child = tree.GetChildItem(parent))
            tree.DeleteItem(child);
        state.ResumeTiming();
        view->StartQuery(query::StateInfo, 6, parent, nullptr);
        RunUntil([&] { return !view->Busy(); });
    }
    state.counters["network requests"] = double(server.RequestCount() - requests);
    state.counters["items/s"] =
        benchmark::Counter(kCounties + kAgencies + kSystems, benchmark::Counter::kIsIterationInvariantRate);
    app.m_pMainWnd = nullptr;
    frame->SendMessage(WM_CLOSE);
    QApplication::processEvents();
}
BENCHMARK(BM_ShowCachedStateInfo)->Unit(benchmark::kMillisecond);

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
