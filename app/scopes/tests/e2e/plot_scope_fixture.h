// The sweep-statistics scopes (occupancy scope, interference correlator) opened as the program
// opens them, on the simulated receivers, and closed after each test.
#pragma once

#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "dravik/ui/object_doc.h"
#include "scopes/plot_frame.h"
#include "scopes/plot_view.h"
#include "shell/rig.h"

#include <cstdint>
#include <vector>

template <class View, UINT TemplateId> class PlotScopeTest : public RadioWindowTest {
protected:
    void TearDown() override {
        for (CFrameWnd* frame : windows)
            if (frame->GetSafeHwnd()) frame->DestroyWindow();
        windows.clear();
        ProcessPendingEvents();
        RadioWindowTest::TearDown();
    }

    // A new scope on `rig`, as its template opens it; null when none was made.
    View* OpenOn(Rig* rig) {
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app.DocTemplate(TemplateId);
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(nullptr) : nullptr;
        if (!doc) return nullptr;
        for (CView* view : doc->GetViews())
            if (auto* scope = dynamic_cast<View*>(view)) {
                windows.push_back(scope->GetParentFrame());
                return scope;
            }
        return nullptr;
    }

    // The radio's own sweep stopped and `start`..`stop` in `step` laid out anew, so that only
    // the test's events count.
    static void Quiet(View* view, uint32_t start, uint32_t stop, uint32_t step) {
        if (auto* frame = dynamic_cast<CPlotFrame*>(view->GetParentFrame())) frame->PauseScanning();
        if (view->m_pRig) view->m_pRig->SetDeviceWindow(nullptr);
        ProcessPendingEvents();
        view->Record().low_limit = start;
        view->Record().high_limit = stop;
        view->Record().step = step;
        view->LayoutPlot();
    }

    std::vector<CFrameWnd*> windows;
};
