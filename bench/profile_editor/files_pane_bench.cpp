// The Files pane over a documents folder of 2,000 system files: listing it whole (files per
// second), and a burst of 10,000 change notices drained by the pane's timer in the queue's
// portions of 1,000 (changes per second; each re-reads the file's label).
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/ui/busy_period_dialog.h"
#include "mfc/frame.h"
#include "mfc/win_app.h"
#include "profile_editor/file_tree_view.h"
#include "profile_editor/profile_editor_module.h"
#include "shell/shell_module.h"
#include "testing/temporary_home.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kFiles = 2000;
constexpr int kBurst = 10000;
// Divides kBurst evenly, so the last notice of a burst also triggers a drain: 10,000 / 1,000 gives
// ten timer messages a pass.
constexpr int kQueueLimit = 1000;

class PaneFrame : public CFrameWnd {
protected:
    // The frame is a member of Pane, so the base class's self-delete on destruction must not run.
    void PostNcDestroy() override {}
};

struct Pane {
    TemporaryVeltrimHome home;
    PaneFrame frame;
    CFileTreeView* view = nullptr;
    std::string folder;

    Pane() {
        folder = CFileTreeView::DocumentsFolder();
        mkdir(folder.c_str(), 0700);
        for (int i = 0; i < kFiles; ++i) {
            System system;
            system.m_name = "System " + std::to_string(i);
            system.m_info = "County " + std::to_string(i % 50);
            // Every third system gets kind 0, the others 12: 0, 3 and 6 get 0, while 1, 2, 4 and 5
            // get 12.
            system.m_systemKind = uint8_t(i % 3 ? 12 : 0);
            char name[32];
            std::snprintf(name, sizeof name, "/system%04d.qxs", i);
            WriteObjectFile(folder + name, system);
        }
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CFileTreeView);
        frame.Create(nullptr, "Files", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 600), nullptr, nullptr, 0,
                     &context);
        view = DYNAMIC_DOWNCAST(CFileTreeView, frame.GetDlgItem(int(AFX_IDW_PANE_FIRST)));
        // Creating the frame directly, without a document template, does not send this message, so
        // it is sent by hand.
        view->SendMessage(WM_INITIALUPDATE, 0, 0);
        // The benchmark tells the pane of the changes itself.
        view->m_watcher.Terminate();
        // Emptied only after the watcher has ended, so notices from the setup do not count in a
        // measured burst.
        CString path;
        int action = 0;
        while (view->m_watcher.Pop(path, action)) {
        }
    }
    ~Pane() { frame.DestroyWindow(); }
};

void BM_FilesPaneRebuild(benchmark::State& state) {
    Pane pane;
    for (auto _ : state)
        pane.view->RebuildTree();
    state.counters["lines"] = double(pane.view->m_itemsByName.size());
    // The rate is the constant times the passes over the measured time: 10 passes in 0.5 s give
    // 40,000 files/s.
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilesPaneRebuild)->Unit(benchmark::kMillisecond);

void BM_FilesPaneChangeBurst(benchmark::State& state) {
    Pane pane;
    // Built before the timed loop, so the burst meets a filled tree and its cost stays out of the
    // rate.
    pane.view->RebuildTree();
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) {
            char name[32];
            // The names wrap round, so a burst touches each file five times, yet no name repeats
            // within a portion: the first covers 0 to 999, the second 1000 to 1999.
            std::snprintf(name, sizeof name, "/system%04d.qxs", i % kFiles);
            pane.view->m_watcher.Push(DIRECTORY_FILE_MODIFIED, pane.folder + name);
            // SendMessage returns only after the handler has run, so the drain falls inside the
            // measured time and before the next push.
            if ((i + 1) % kQueueLimit == 0) pane.view->SendMessage(WM_TIMER, 1, 0);
        }
    }
    state.counters["lines"] = double(pane.view->m_itemsByName.size());
    state.counters["changes/s"] = benchmark::Counter(kBurst, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilesPaneChangeBurst)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    // The pane's pictures and the listing's busy note as in the program.
    InstallShellWindows();
    InstallProfileEditorWindows();
    InstallBusyPeriodDialog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
