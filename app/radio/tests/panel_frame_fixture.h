// A radio frame holding only its radio view, opened in a main window from a template, for the
// tests of the windows that hang off a radio frame (mini status, side panes, frame commands).
// Include it in one test file per executable: it defines the frame's runtime class.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/mdi.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The frame logs the commands it is sent (but the mini status toggle).
class PanelFrame : public CRadioFrame {
    DECLARE_DYNCREATE(PanelFrame)
public:
    static inline Rig* nextRig = nullptr;
    static inline Rig* nextRig2 = nullptr;
    static inline bool withTabs = false;
    std::vector<std::pair<WPARAM, LPARAM>> commands;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override {
        m_pRig = nextRig;
        m_pRig2 = nextRig2;
        if (!CFrameWnd::OnCreateClient(cs, context)) return FALSE;
        m_pRadioView = dynamic_cast<CRadioView*>(GetDlgItem(AFX_IDW_PANE_FIRST));
        if (m_pRadioView) m_pRadioView->rig = m_pRig;
        // The row of tabs, empty (the panes belong to other windows' code), when a test asks.
        if (withTabs)
            m_pTabContainer->Create(nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST + 1,
                                    context);
        return m_pRadioView != nullptr;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) != 27169) commands.emplace_back(wParam, lParam);
        return CRadioFrame::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(PanelFrame, CRadioFrame)

// An instrument control's event as the operator's action raises it.
inline void Fire(CWnd& holder, UINT control, int number) {
    EventArgs args;
    holder.OnControlEvent(control, number, args);
}

class PanelFrameTest : public TemporaryHomeTest {
protected:
    static constexpr UINT kTestTemplate = 31100;

    explicit PanelFrameTest(const CRuntimeClass* viewClass = RUNTIME_CLASS(CRadioView))
        : viewClass_(viewClass) {}

    void SetUp() override {
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        docTemplate = std::make_unique<CMultiDocTemplate>(kTestTemplate, RUNTIME_CLASS(CRosterDoc),
                                                          RUNTIME_CLASS(PanelFrame), viewClass_);
    }
    void TearDown() override {
        for (HWND frame : frames)
            if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        ProcessPendingEvents();
        rigs.clear();
        scan_shutdown();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }

    Rig* MakeRig(DWORD capabilities, DWORD systemTypes = 0, int16_t lowest = -127, int16_t highest = 0,
                 const char* name = "SIM") {
        Radio* radio = Radio::CreateRadio(1);
        radio->capabilities = capabilities;
        radio->systemTypes = systemTypes;
        radio->signalMinimum = lowest;
        radio->signalMaximum = highest;
        rigs.push_back(std::make_unique<Rig>(name, int(rigs.size()) + 1, radio));
        return rigs.back().get();
    }
    PanelFrame* OpenFrame(Rig* rig, Rig* second = nullptr) {
        PanelFrame::nextRig = rig;
        PanelFrame::nextRig2 = second;
        CDocument* doc = docTemplate->OpenDocumentFile(nullptr);
        if (!doc) return nullptr;
        auto* frame = dynamic_cast<PanelFrame*>(doc->GetViews().front()->GetParentFrame());
        if (frame) frames.push_back(frame->GetSafeHwnd());
        return frame;
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    std::vector<HWND> frames;
    std::vector<std::unique_ptr<Rig>> rigs;

private:
    const CRuntimeClass* viewClass_;
};
