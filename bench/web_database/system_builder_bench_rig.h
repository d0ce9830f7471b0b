// What the System Builder benchmarks share: the window opened as the program opens it (the main
// frame's command) in a temporary home, against the loopback server, with an account whose
// password is kept as the program keeps it for that service; waits that fail the benchmark when
// the queue does not empty, a query is refused or a box is shown; and the counts of the items
// the tree holds, by record kind, that prove a run did its work.
#pragma once

#include "bench_failure.h"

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
#include "win/dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Generous: CI runs the benchmarks on two loaded cores.
inline constexpr int kBuilderWaitMs = 120000;

inline bool RunBuilderUntil(const std::function<bool()>& done, int timeoutMs = kBuilderWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The System Builder of a fresh profile against `server`, its start queries done.
class SystemBuilderBenchRig {
public:
    SystemBuilderBenchRig(benchmark::State& state, RadioDatabaseServer& server) : state_(state) {
        app_.WriteProfileStringA(kSystemBuilderSection, "Endpoint", server.Endpoint().c_str());
        app_.WriteProfileStringA(kSystemBuilderSection, "UserName", "bench");
        app_.WriteProfileStringA(kSystemBuilderSection, "Password",
                                 ProtectText("bench", PasswordPlace(server.Endpoint())).c_str());
        app_.RegisterDocTemplates();
        frame_ = new CMainFrame;
        frame_->LoadFrame(IDR_MAINFRAME);
        app_.m_pMainWnd = frame_;
        frame_->SendMessage(WM_COMMAND, ID_SYSTEM_BUILDER);
        view = frame_->systemBuilderFrame
                   ? dynamic_cast<CSystemBuilder*>(frame_->systemBuilderFrame->GetActiveView())
                   : nullptr;
        if (view == nullptr) {
            FailBench(state_, "the System Builder did not open");
            return;
        }
        Wait();
    }
    ~SystemBuilderBenchRig() {
        app_.m_pMainWnd = nullptr;
        frame_->SendMessage(WM_CLOSE);
        QApplication::processEvents();
    }
    SystemBuilderBenchRig(const SystemBuilderBenchRig&) = delete;
    SystemBuilderBenchRig& operator=(const SystemBuilderBenchRig&) = delete;

    // Whether the window is there and nothing failed so far.
    bool Ready() const { return view != nullptr && !state_.error_occurred(); }

    // Waits until the queue is empty; false (the benchmark failed) when it does not empty, a
    // query was refused or a box was shown.
    bool Wait() {
        if (view == nullptr) return false;
        if (!RunBuilderUntil([&] { return !view->Busy(); })) {
            FailBench(state_,
                      "the query queue did not empty within " + std::to_string(kBuilderWaitMs / 1000) + " s");
            return false;
        }
        if (std::string(view->AccountText()) == CSystemBuilder::kNeedsAccount) {
            FailBench(state_, std::string("a query was refused: ") + CSystemBuilder::kNeedsAccount);
            return false;
        }
        const std::vector<DialogRecorder::Box> boxes = dialogs_.Boxes();
        if (!boxes.empty()) {
            FailBench(state_, "a box was shown: " + boxes.front().caption + ": " + boxes.front().text);
            return false;
        }
        return true;
    }

    // Starts a query (StartQuery's arguments) and waits for it; false when it failed.
    template <class... Arguments> bool Query(Arguments&&... arguments) {
        if (view == nullptr) return false;
        if (view->StartQuery(std::forward<Arguments>(arguments)...) == nullptr) {
            FailBench(state_, "a query was not queued: " + std::string(view->AccountText()));
            return false;
        }
        return Wait();
    }

    // The system found by its ID, then selected: details, sites, categories and talkgroups.
    // Null when that failed.
    HTREEITEM LoadSystem() {
        if (!Query(query::TrsBySysid, "4A2C", view->SearchResultsItem(), nullptr)) return nullptr;
        CTreeCtrl& tree = view->Tree();
        HTREEITEM system = tree.GetChildItem(tree.GetChildItem(view->SearchResultsItem()));
        if (system == nullptr) {
            FailBench(state_, "the search for the system found none");
            return nullptr;
        }
        tree.SelectItem(system);
        return Wait() ? system : nullptr;
    }

    // The first talkgroup category of a loaded system; null (the benchmark failed) for none.
    HTREEITEM Category(HTREEITEM system) {
        if (system == nullptr) return nullptr;
        CTreeCtrl& tree = view->Tree();
        HTREEITEM category = tree.GetChildItem(system);
        while (category && view->ItemRecordKind(category) != record_kind::TalkgroupCat)
            category = tree.GetNextSiblingItem(category);
        if (category == nullptr) FailBench(state_, "the system shows no talkgroup category");
        return category;
    }

    // The items below `item` (at any depth) whose record is of `kind`.
    size_t CountBelow(HTREEITEM item, int kind) {
        CTreeCtrl& tree = view->Tree();
        size_t count = 0;
        std::vector<HTREEITEM> pending{item};
        while (!pending.empty()) {
            HTREEITEM next = pending.back();
            pending.pop_back();
            for (HTREEITEM child = tree.GetChildItem(next); child; child = tree.GetNextSiblingItem(child)) {
                if (view->ItemRecordKind(child) == kind) ++count;
                pending.push_back(child);
            }
        }
        return count;
    }

    // Deletes the items below `item`.
    void Clear(HTREEITEM item) {
        CTreeCtrl& tree = view->Tree();
        while (HTREEITEM child = tree.GetChildItem(item))
            tree.DeleteItem(child);
    }

    CSystemBuilder* view = nullptr;

private:
    benchmark::State& state_;
    TemporaryVeltrimHome home_;
    CVeltrimApp app_;
    DialogRecorder dialogs_;
    CMainFrame* frame_ = nullptr;
};

// The main function of a System Builder benchmark program: `limits` is printed first.
inline int RunSystemBuilderBenchmarks(int argc, char** argv, const std::string& limits) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallWebDatabaseWindows();
    benchmark::Initialize(&argc, argv);
    std::printf("%s\n", limits.c_str());
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return WebDatabaseBenchExitStatus();
}
