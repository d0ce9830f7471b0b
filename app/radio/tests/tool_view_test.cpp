// The tool pane: its four buttons bound to the form's controls with their large icons, and
// clicks that reach only a radio window's own handlers.
#include "../../shell/tests/ui_environment.h"

#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/gdi.h"
#include "mfc/resources.h"
#include "radio/ToolView.h"
#include "shell/resource.h"
#include "win/dialogs.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

extern ResourceModuleRegistration veltrimResources;

namespace {

class PaneDoc : public CDocument {
    DECLARE_DYNCREATE(PaneDoc)
};
IMPLEMENT_DYNCREATE(PaneDoc, CDocument)

// A frame that is not a radio window; it logs every command that reaches it.
class PlainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(PlainFrame)
public:
    static inline std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(wParam);
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(PlainFrame, CFrameWnd)

QImage ImageOf(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage();
}

class ToolViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceModule(&veltrimResources.Module());
        docTemplate = std::make_unique<CMultiDocTemplate>(
            34100, RUNTIME_CLASS(PaneDoc), RUNTIME_CLASS(PlainFrame), RUNTIME_CLASS(CToolView));
        CDocument* doc = docTemplate->OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<CToolView*>(doc->GetViews().front());
        ASSERT_NE(view, nullptr);
        frame = view->GetParentFrame();
    }
    void TearDown() override {
        if (frame && frame->m_hWnd) frame->DestroyWindow();
        docTemplate.reset();
        ProcessPendingEvents();
    }
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CToolView* view = nullptr;
    CFrameWnd* frame = nullptr;
};

TEST_F(ToolViewTest, EachButtonIsBoundToItsControlAndShowsItsLargeIcon) {
    struct Case {
        CXTPButton CToolView::*button;
        UINT id;
        UINT icon;
    };
    const Case cases[] = {
        {&CToolView::m_resume, 27038, IDI_TOOL_PANE_RESUME},
        {&CToolView::m_applyLockOuts, 27029, IDI_TOOL_PANE_APPLY_LOCK_OUTS},
        {&CToolView::m_pause, 27037, IDI_TOOL_PANE_PAUSE},
        {&CToolView::m_lockOut, 27034, IDI_TOOL_PANE_LOCK_OUT},
    };
    for (const Case& c : cases) {
        CXTPButton& button = view->*c.button;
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
    for (CXTPButton* button : {&view->m_resume, &view->m_applyLockOuts, &view->m_pause, &view->m_lockOut})
        button->Click();
    ProcessPendingEvents();
    EXPECT_TRUE(PlainFrame::commands.empty());
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_TRUE(recorder.Boxes().empty());
}

} // namespace
