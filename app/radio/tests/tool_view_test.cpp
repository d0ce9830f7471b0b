// The tool pane: its four buttons bound to the form's controls with their large icons, and
// clicks that reach only a radio window's own handlers.
#include "mfc/tests/ui_environment.h"

#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/gdi.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "radio/RadioFrame.h"
#include "radio/tool_view.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class PaneDoc : public CDocument {
    DECLARE_DYNCREATE(PaneDoc)
};
IMPLEMENT_DYNCREATE(PaneDoc, CDocument)

// A frame that is not a radio window; it logs every command that reaches it.
class PlainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(PlainFrame)
public:
    // Static because the template creates the frame from its runtime class and the test reads the
    // log without a pointer to it. It outlives each frame, so a test must clear it first.
    static inline std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(wParam);
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(PlainFrame, CFrameWnd)

// A radio window without a rig, holding only the tool column: its own handlers answer the
// clicks as they answer any caller while no engine runs.
class BareRadioFrame : public CRadioFrame {
    DECLARE_DYNCREATE(BareRadioFrame)
protected:
    // Bypasses CRadioFrame's own version, so only the view named by the creation context is made.
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override {
        return CFrameWnd::OnCreateClient(cs, context);
    }
};
IMPLEMENT_DYNCREATE(BareRadioFrame, CRadioFrame)

QImage ImageOf(const QIcon& icon) {
    // Rendered to pixels, because two QIcon objects cannot be compared directly.
    return icon.pixmap(32, 32).toImage();
}

class ToolViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // Has to come before the template opens the view, whose form and icons are loaded from
        // these resources.
        AfxSetResourceModule(&VeltrimResources());
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        Open(RUNTIME_CLASS(PlainFrame));
    }
    void TearDown() override {
        Close();
        // Cleared before the window is destroyed, because MFC ends the message loop when the
        // application's main window goes away.
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    void Open(const CRuntimeClass* frameClass) {
        // SetUp has already opened a PlainFrame, so a test that asks for another frame class first
        // gets rid of that one.
        Close();
        docTemplate = std::make_unique<CMultiDocTemplate>(34100, RUNTIME_CLASS(PaneDoc), frameClass,
                                                          RUNTIME_CLASS(CToolView));
        CDocument* doc = docTemplate->OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<CToolView*>(doc->GetViews().front());
        ASSERT_NE(view, nullptr);
        // Kept as a handle, not a pointer, so that Close can find out whether the window still
        // exists.
        frame = view->GetParentFrame()->GetSafeHwnd();
    }
    void Close() {
        // Gives null for a zero handle or a window already gone, so Close may be called
        // repeatedly. The frame goes before the template, which its document still refers to.
        if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        frame = 0;
        docTemplate.reset();
        ProcessPendingEvents();
    }
    void ClickAll() {
        for (CXTPButton* button : {&view->m_resume, &view->m_applyLockOuts, &view->m_pause, &view->m_lockOut})
            button->Click();
        ProcessPendingEvents();
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CToolView* view = nullptr;
    HWND frame = 0;
};

TEST_F(ToolViewTest, EachButtonIsBoundToItsControlAndShowsItsLargeIcon) {
    struct Case {
        CXTPButton CToolView::*button;
        UINT id;
        UINT icon;
    };
    // The ids are written as numbers, so changing one of the view's constants without the form
    // makes this test fail.
    const Case cases[] = {
        {&CToolView::m_resume, 27038, IDI_TOOL_PANE_RESUME},
        {&CToolView::m_applyLockOuts, 27029, IDI_TOOL_PANE_APPLY_LOCK_OUTS},
        {&CToolView::m_pause, 27037, IDI_TOOL_PANE_PAUSE},
        {&CToolView::m_lockOut, 27034, IDI_TOOL_PANE_LOCK_OUT},
    };
    for (const Case& c : cases) {
        CXTPButton& button = view->*c.button;
        // The same address shows that the member itself is attached to the control, not a
        // temporary wrapper.
        ASSERT_EQ(view->GetDlgItem(int(c.id)), &button) << c.id;
        EXPECT_EQ(button.GetIconSize(), CSize(32, 32)) << c.id;
        const QIcon* expected = IconFromHandle(AfxLoadIcon(c.icon));
        ASSERT_NE(expected, nullptr) << c.icon;
        EXPECT_EQ(ImageOf(button.GetButtonIcon()), ImageOf(*expected)) << c.id;
    }
}

TEST_F(ToolViewTest, InAFrameThatIsNotARadioWindowTheButtonsDoNothing) {
    DialogRecorder recorder;
    PlainFrame::commands.clear();
    // GetRadioFrame finds no CRadioFrame above the view and returns null, so each handler ends
    // without a call.
    ClickAll();
    EXPECT_TRUE(PlainFrame::commands.empty());
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_TRUE(recorder.Boxes().empty());
}

TEST_F(ToolViewTest, InARadioWindowWithoutAnEngineTheFrameGivesItsOwnAnswers) {
    Open(RUNTIME_CLASS(BareRadioFrame));
    ASSERT_TRUE(DYNAMIC_DOWNCAST(CRadioFrame, view->GetParentFrame()));
    // Created after the window is open, so that it records only what the clicks cause.
    DialogRecorder recorder;
    ClickAll();
    // Pause and lock-out beep for want of an engine; resume without a rig does nothing.
    EXPECT_EQ(recorder.MessageBeeps(), (std::vector<UINT>{MB_ICONASTERISK, MB_ICONASTERISK}));
    EXPECT_TRUE(recorder.Boxes().empty());
}

} // namespace
