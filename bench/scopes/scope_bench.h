// What the scope benches share: an RF scope's form on a host window with a simulated rig,
// sweeping a range from 145 MHz at 12.5 kHz, and the program's start before the benchmarks.
#pragma once

#include "scopes/rf_scope_view.h"
#include "scopes/scopes_module.h"
#include "scopes/sweep_record.h"
#include "shell/rig.h"
#include "shell/shell_module.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

inline constexpr uint32_t kBenchStartHz = 145000000;
inline constexpr uint32_t kBenchStepHz = 12500;

// The form of `View` (the analyzer's or the band scope's) with `traces` plot traces over
// `points` points; the bench then sets up its own bins and calls Sweep and ResetAxes.
template <class View> struct ScopeOnHost {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::unique_ptr<Rig> rig;
    Range range;
    View* view = nullptr;

    ScopeOnHost(uint32_t points, int traces) {
        host.Open(1000, 600);
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(1));
        view = new View;
        view->CFormView::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 980, 580), &host,
                                AFX_IDW_PANE_FIRST);
        view->CEnhancedFormView::OnInitialUpdate(); // binds the controls
        view->m_pRig = rig.get();
        view->m_pRange = &range;
        PlotWidget* plot = view->m_plot.GetPlot();
        while (plot->ChannelCount() < traces)
            plot->AddChannel();
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStart, kBenchStartHz);
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStep, kBenchStepHz);
        sweep_field::Write<uint32_t>(range.parm, sweep_field::kStop, kBenchStartHz + points * kBenchStepHz);
    }
    ~ScopeOnHost() {
        view->m_pRig = nullptr;
        view->DestroyWindow();
        host.DestroyWindow();
    }
    ScopeOnHost(const ScopeOnHost&) = delete;
    ScopeOnHost& operator=(const ScopeOnHost&) = delete;

    void Sweep() {
        view->m_initialised = 255;
        view->m_stopped = 0;
    }
    void ResetAxes() {
        view->ResetFrequencyAxis();
        view->ResetLevelAxis();
    }
};

// The bench program's main: the program's modules installed on an offscreen display.
inline int RunScopeBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallScopesWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
