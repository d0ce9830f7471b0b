// Views: a message posted from another thread reaching a view's handler through Qt's loop,
// drawing with CDC in OnDraw, scrolling, and a form view built from its template.
#include "ui_environment.h"

#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/resources.h"
#include "mfc/view.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Lies between WM_USER (0x0400) and WM_APP (0x8000), the range Windows leaves to window classes
// for private messages, so no system message shares the number.
constexpr UINT WM_SCAN_MODE_CHANGED = 0x7F01;
constexpr UINT kForm = 32348;
constexpr UINT kFrequency = 28031;
constexpr UINT kFollow = 27790;

// Supplies the template that FrequencyForm's constructor asks for by kForm. The two control ids
// must match those in its DoDataExchange, or the exchange finds no control to bind.
void FillResources(CResourceModule& module) {
    DialogTemplate form{"", 0, 0, 200, 100, WS_CHILD};
    form.Add(dlg::EditText(kFrequency, 5, 5, 80, 12)).Add(dlg::CheckBox("Follow", kFollow, 5, 25, 60, 10));
    module.AddDialog(kForm, form);
}
ResourceModuleRegistration resources("view test", &FillResources);

class ViewDoc : public CDocument {
    DECLARE_DYNCREATE(ViewDoc)
};
IMPLEMENT_DYNCREATE(ViewDoc, CDocument)

// Draws a red square at (10, 10) in document coordinates.
class EngineView : public CScrollView {
    DECLARE_DYNCREATE(EngineView)
public:
    struct Notice {
        std::thread::id thread;
        WPARAM mode;
    };
    std::vector<Notice> notices;
    // Shows that a grab really reached OnDraw.
    int draws = 0;

    void OnInitialUpdate() override {
        CScrollView::OnInitialUpdate();
        // Larger than the 400 by 300 frame in both directions, so that there is room to scroll.
        SetScrollSizes(MM_TEXT, CSize(2000, 1500));
    }
    void OnDraw(CDC* dc) override {
        ++draws;
        CBrush red(RGB(255, 0, 0));
        // Right and bottom are exclusive: pixels 10 to 39 turn red on each axis.
        const CRect square(10, 10, 40, 40);
        dc->FillRect(&square, &red);
    }

protected:
    // Appends without a lock, because the handler is expected to run on the same thread that reads
    // notices. The recorded thread id lets the test check just that.
    LRESULT OnScanModeChanged(WPARAM mode, LPARAM) {
        notices.push_back({std::this_thread::get_id(), mode});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(EngineView, CScrollView)
BEGIN_MESSAGE_MAP(EngineView, CScrollView)
ON_MESSAGE(WM_SCAN_MODE_CHANGED, OnScanModeChanged)
END_MESSAGE_MAP()

class ViewTest : public ::testing::Test {
protected:
    // Opens a new, unnamed document with a view of the given class and returns that view. Returns
    // null if the document cannot be opened or the active view is of another class; in the first
    // case frame stays null and TearDown skips it.
    template <class View> View* OpenView() {
        docTemplate = std::make_unique<CMultiDocTemplate>(33000, RUNTIME_CLASS(ViewDoc),
                                                          RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(View));
        if (!docTemplate->OpenDocumentFile(nullptr)) return nullptr;
        frame = docTemplate->GetDocuments().front()->GetViews().front()->GetParentFrame();
        frame->MoveWindow(0, 0, 400, 300);
        return dynamic_cast<View*>(frame->GetActiveView());
    }
    void TearDown() override {
        // The frame goes while its template still exists, and events left over by both run last.
        if (frame && frame->m_hWnd) frame->DestroyWindow();
        docTemplate.reset();
        ProcessPendingEvents();
    }
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CFrameWnd* frame = nullptr;
};

TEST_F(ViewTest, AMessagePostedFromAnotherThreadReachesTheViewOnItsOwnThread) {
    EngineView* view = OpenView<EngineView>();
    ASSERT_NE(view, nullptr);
    const HWND hwnd = view->m_hWnd;
    // Takes the handle by value, so the other thread never touches the view object.
    std::thread engine([hwnd] {
        for (WPARAM mode : {1, 7, 3})
            ::PostMessage(hwnd, WM_SCAN_MODE_CHANGED, mode, 0);
    });
    // Joining before any event is served cannot block, since PostMessage returns without waiting
    // for the handler.
    engine.join();
    ASSERT_TRUE(RunUntil([&] { return view->notices.size() == 3; }));
    for (const auto& notice : view->notices)
        EXPECT_EQ(notice.thread, std::this_thread::get_id());
    EXPECT_EQ(view->notices[0].mode, 1u);
    EXPECT_EQ(view->notices[2].mode, 3u);
}

TEST_F(ViewTest, OnDrawPaintsThroughTheDeviceContextAtTheScrollPosition) {
    EngineView* view = OpenView<EngineView>();
    ASSERT_NE(view, nullptr);
    QWidget* client = view->GetClientWidget();
    // The grab paints at scroll position (0, 0), where (20, 20) falls inside the square and (50,
    // 50) outside.
    QImage shot = client->grab().toImage();
    EXPECT_GT(view->draws, 0);
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(50, 50), QColor(Qt::red));

    // Scrolled by 15, the square covers -5 to 24 in the client. Pixel (2, 2) is document point
    // (17, 17), red; pixel (30, 30) is (45, 45), beyond the edge.
    view->ScrollToPosition(CPoint(15, 15));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(15, 15));
    shot = client->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(30, 30), QColor(Qt::red));

    // Asked only whether it would scroll, the view stays; scrolling stops at the ends.
    EXPECT_TRUE(view->OnScrollBy(CSize(-100, -100), FALSE));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(15, 15));
    view->ScrollToPosition(CPoint(-50, -50));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    // Already at the origin, a move by -10 is cut to nothing, so the answer is FALSE.
    EXPECT_FALSE(view->OnScrollBy(CSize(-10, 0)));
}

class FrequencyForm : public CFormView {
    DECLARE_DYNCREATE(FrequencyForm)
public:
    FrequencyForm() : CFormView(kForm) {}
    CString frequency = "162.550";
    int follow = BST_CHECKED;
    CEdit frequencyEdit;

protected:
    // Serves both directions: the initial update writes the members to the controls, and
    // UpdateData(TRUE) reads them back.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, kFrequency, frequencyEdit);
        DDX_Text(dx, kFrequency, frequency);
        DDX_Check(dx, kFollow, follow);
    }
};
IMPLEMENT_DYNCREATE(FrequencyForm, CFormView)

TEST_F(ViewTest, AFormViewShowsItsTemplatesControlsFilledAtTheInitialUpdate) {
    FrequencyForm* form = OpenView<FrequencyForm>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->frequencyEdit.m_hWnd, 0u);
    EXPECT_EQ(form->frequencyEdit.GetWindowText(), "162.550");
    EXPECT_EQ(form->IsDlgButtonChecked(kFollow), BST_CHECKED);
    EXPECT_EQ(form->frequencyEdit.GetParent(), form);
    form->frequencyEdit.SetWindowText("10.000");
    ASSERT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->frequency, "10.000");
    EXPECT_EQ(form->GetTotalSize(), MapDialogUnits(0, 0, 200, 100).Size());
}

class MissingForm : public CFormView {
    DECLARE_DYNCREATE(MissingForm)
public:
    // An id that FillResources does not register, so there is no template to build the form from.
    MissingForm() : CFormView(65001u) {}
};
IMPLEMENT_DYNCREATE(MissingForm, CFormView)

TEST_F(ViewTest, AFormWithoutItsTemplateFailsTheFrameAndFreesTheDocument) {
    // Keeps whatever the failure writes out of the test's output; the text itself is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenView<MissingForm>(), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(docTemplate->GetDocuments().empty());
}

} // namespace
