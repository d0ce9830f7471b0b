// Frames: control bars docked at the edges with the view in the rest, the bars' commands and
// idle updates, static splitters with their panes, and a floating mini frame.
#include "ui_environment.h"

#include "mfc/cmd_ui.h"
#include "mfc/control_bar.h"
#include "mfc/controls.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/splitter.h"
#include "mfc/view.h"
#include "mfc/win_app.h"
#include "win/dialogs.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kTopBar = 27333, kBottomBar = 27334;
// BarFrame's message map has no entry for kUnhandled, which makes it the control that shows what
// an update pass does with a command nobody handles.
constexpr UINT kResume = 27038, kPause = 27037, kUnhandled = 27040, kMute = 26015;

// Filled by BarFrame's command handlers in the order they run. It outlives each test and nothing
// resets it, so a test clears it before its first click.
std::vector<std::string> commands;

// The top bar's template is used by BarFrame and by StatusWindow, so both carry the same button
// ids. The bottom bar has no controls and serves the layout test alone.
void FillResources(CResourceModule& module) {
    DialogTemplate top{"", 0, 0, 200, 20, WS_CHILD};
    top.Add(dlg::PushButton("Resume", kResume, 2, 2, 40, 14))
        .Add(dlg::PushButton("Pause", kPause, 44, 2, 40, 14))
        .Add(dlg::PushButton("Other", kUnhandled, 86, 2, 40, 14))
        .Add(dlg::CheckBox("Mute", kMute, 130, 2, 40, 14));
    module.AddDialog(kTopBar, top);
    module.AddDialog(kBottomBar, DialogTemplate{"", 0, 0, 200, 12, WS_CHILD});
}
// Constructed at namespace scope, hence before a test body opens a frame whose bars look these
// templates up by id.
ResourceModuleRegistration resources("frame test", &FillResources);

class BarDoc : public CDocument {
    DECLARE_DYNCREATE(BarDoc)
};
IMPLEMENT_DYNCREATE(BarDoc, CDocument)

class PaneView : public CView {
    DECLARE_DYNCREATE(PaneView)
};
IMPLEMENT_DYNCREATE(PaneView, CView)

class BarFrame : public CFrameWnd {
    DECLARE_DYNCREATE(BarFrame)
public:
    CDialogBar top, bottom;
    // Read by OnUpdatePause alone: setting it changes nothing on the button until the next update
    // pass.
    BOOL pauseEnabled = FALSE;
    BOOL muted = TRUE;

protected:
    // The bars are made before the base class makes the view from the context. A bar that cannot
    // be created ends the frame's creation at once, and Open() then hands the test a null frame.
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override {
        if (!top.Create(this, kTopBar, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1)) return FALSE;
        if (!bottom.Create(this, kBottomBar, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 2)) return FALSE;
        return CFrameWnd::OnCreateClient(cs, context);
    }
    void OnResume() { commands.push_back("resume"); }
    void OnPause() { commands.push_back("pause"); }
    void OnUpdatePause(CCmdUI* ui) { ui->Enable(pauseEnabled); }
    void OnMute() { commands.push_back("mute"); }
    void OnUpdateMute(CCmdUI* ui) { ui->SetCheck(muted ? 1 : 0); }
    // Pause and Mute have both a command and an update entry, Resume has a command entry only.
    // That difference decides what a pass that disables controls without a handler does to each of
    // them.
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(BarFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
ON_COMMAND(kResume, OnResume)
ON_COMMAND(kPause, OnPause)
ON_UPDATE_COMMAND_UI(kPause, OnUpdatePause)
ON_COMMAND(kMute, OnMute)
ON_UPDATE_COMMAND_UI(kMute, OnUpdateMute)
END_MESSAGE_MAP()

class FrameTest : public ::testing::Test {
protected:
    // Builds document, frame and view through a template, as an application would, then reaches
    // the frame by way of the new document's first view. A null name asks for a new, empty
    // document. The fixed size and the explicit layout settle the geometry before a test reads it.
    // The result is null when opening fails or the frame is of another class, so tests assert on
    // it first.
    template <class Frame> Frame* Open() {
        docTemplate = std::make_unique<CMultiDocTemplate>(34000, RUNTIME_CLASS(BarDoc), RUNTIME_CLASS(Frame),
                                                          RUNTIME_CLASS(PaneView));
        if (!docTemplate->OpenDocumentFile(nullptr)) return nullptr;
        frame = docTemplate->GetDocuments().front()->GetViews().front()->GetParentFrame();
        frame->MoveWindow(0, 0, 500, 400);
        frame->RecalcLayout();
        return dynamic_cast<Frame*>(frame);
    }
    void TearDown() override {
        // The window goes before the template that holds its document. The handle is checked
        // because the frame may never have been opened, or its window may already be gone. Events
        // left over from the closing run here and not in the next test.
        if (frame && frame->m_hWnd) frame->DestroyWindow();
        docTemplate.reset();
        ProcessPendingEvents();
    }
    // A widget's geometry is relative to its parent, so the places of the bars and of the view can
    // be compared with each other and with the frame's client area.
    static QRect Place(CWnd* wnd) { return wnd->GetWidget()->geometry(); }
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CFrameWnd* frame = nullptr;
};

TEST_F(FrameTest, BarsTakeTheirEdgesAndTheViewTheRest) {
    BarFrame* bars = Open<BarFrame>();
    ASSERT_NE(bars, nullptr);
    CRect client;
    bars->GetClientRect(&client);
    const QRect top = Place(&bars->top), bottom = Place(&bars->bottom), view = Place(bars->GetActiveView());
    EXPECT_EQ(top.top(), 0);
    EXPECT_EQ(top.width(), client.Width());
    EXPECT_EQ(top.height(), bars->top.m_sizeDefault.cy);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A bar
    // at 0 with a height of 30 has its bottom at 29, and the view below it starts at 30; hence the
    // added ones here and in the next two checks.
    EXPECT_EQ(bottom.bottom() + 1, client.Height());
    EXPECT_EQ(view.top(), top.bottom() + 1);
    EXPECT_EQ(view.bottom() + 1, bottom.top());
    EXPECT_EQ(view.width(), client.Width());
}

TEST_F(FrameTest, ABarsControlsSendTheirCommandsToTheFrameAndFollowItsUpdateHandlers) {
    BarFrame* bars = Open<BarFrame>();
    ASSERT_NE(bars, nullptr);
    commands.clear();
    static_cast<CButton*>(bars->top.GetDlgItem(kResume))->Click();
    EXPECT_EQ(commands, std::vector<std::string>{"resume"});

    // Without disabling for want of a handler (as the radio window's bars ask), a control with
    // no handler stays as it is.
    bars->top.SendMessage(WM_IDLEUPDATECMDUI, FALSE);
    EXPECT_TRUE(bars->top.GetDlgItem(kUnhandled)->IsWindowEnabled());
    // The pass has called the update handlers with the frame's initial values: pauseEnabled is
    // FALSE and muted is TRUE.
    EXPECT_FALSE(bars->top.GetDlgItem(kPause)->IsWindowEnabled());
    EXPECT_EQ(bars->top.IsDlgButtonChecked(kMute), BST_CHECKED);

    bars->pauseEnabled = TRUE;
    bars->muted = FALSE;
    // TRUE asks for controls without a handler to be disabled. Resume stays enabled although it
    // has no update handler, because its command entry counts; the control with neither is
    // disabled.
    bars->top.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_TRUE(bars->top.GetDlgItem(kResume)->IsWindowEnabled());
    EXPECT_TRUE(bars->top.GetDlgItem(kPause)->IsWindowEnabled());
    EXPECT_FALSE(bars->top.GetDlgItem(kUnhandled)->IsWindowEnabled());
    EXPECT_EQ(bars->top.IsDlgButtonChecked(kMute), BST_UNCHECKED);
}

// The application's idle pass reaches the bars of the main window's shown windows, however
// deep; a hidden bar is passed over until it shows again.
TEST_F(FrameTest, TheIdlePassUpdatesTheBarsOfShownWindows) {
    BarFrame* bars = Open<BarFrame>();
    ASSERT_NE(bars, nullptr);
    CWinApp app("Idle");
    // The idle pass starts from the application's main window, so without this the frame's bars
    // would not be reached.
    app.m_pMainWnd = bars;
    CWnd* pause = bars->top.GetDlgItem(kPause);
    bars->pauseEnabled = TRUE;
    app.OnIdle(0);
    EXPECT_TRUE(pause->IsWindowEnabled());

    // The flag flips while the bar is hidden, so a button that is still enabled after the pass
    // proves that its update handler was not run. The pass after the bar shows again disables it.
    bars->top.ShowWindow(SW_HIDE);
    bars->pauseEnabled = FALSE;
    app.OnIdle(0);
    EXPECT_TRUE(pause->IsWindowEnabled()) << "a hidden bar was updated";
    bars->top.ShowWindow(SW_SHOW);
    app.OnIdle(0);
    EXPECT_FALSE(pause->IsWindowEnabled());

    // A bar made after a pass is reached by the next one, and one closed is passed over.
    auto later = std::make_unique<CDialogBar>();
    // The new bar uses the same template, so it has a second Pause button with the same id; each
    // is fetched through its own bar. It starts enabled, so only the coming pass can have disabled
    // it.
    ASSERT_TRUE(later->Create(bars, kTopBar, WS_CHILD | WS_VISIBLE | CBRS_TOP, 3));
    CWnd* laterPause = later->GetDlgItem(kPause);
    ASSERT_TRUE(laterPause->IsWindowEnabled());
    app.OnIdle(0);
    EXPECT_FALSE(laterPause->IsWindowEnabled());
    later->DestroyWindow();
    // The object goes as well as its window: a pass that still kept a pointer to this bar would
    // touch freed memory.
    later.reset();
    bars->pauseEnabled = TRUE;
    app.OnIdle(0);
    EXPECT_TRUE(pause->IsWindowEnabled());
    app.m_pMainWnd = nullptr;
}

TEST_F(FrameTest, AButtonTakesAnIconFromTheResourceChain) {
    ResourceModuleRegistration icons("icons", [](CResourceModule& m) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::green);
        m.AddIcon(kResume, QIcon(QPixmap::fromImage(image)));
    });
    BarFrame* bars = Open<BarFrame>();
    ASSERT_NE(bars, nullptr);
    CWnd* button = bars->top.GetDlgItem(kResume);
    // BM_SETIMAGE answers the image the button had before, here none. The check after it also
    // relies on AfxLoadIcon giving the same handle each time it is asked for the same id.
    EXPECT_EQ(button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(AfxLoadIcon(kResume))),
              0);
    EXPECT_EQ(button->SendMessage(BM_GETIMAGE, IMAGE_ICON), reinterpret_cast<LRESULT>(AfxLoadIcon(kResume)));
}

// ---- Splitters ----

class SplitFrame : public CFrameWnd {
    DECLARE_DYNCREATE(SplitFrame)
public:
    CSplitterWnd splitter;
    CWnd* tabs = nullptr;

protected:
    // The splitter must exist first, since both panes are its children. The base class is not
    // called, so the template's view is not made beside them; the context passed to each pane is
    // what ties it to the document.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
        if (!splitter.CreateStatic(this, 2, 1)) return FALSE;
        if (!splitter.CreateView(0, 0, RUNTIME_CLASS(PaneView), CSize(100, 100), context)) return FALSE;
        // A window made as the splitter's child with a pane's id goes into that pane.
        tabs = new PaneView;
        return tabs->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &splitter,
                            UINT(splitter.IdFromRowCol(1, 0)), context);
    }
};
IMPLEMENT_DYNCREATE(SplitFrame, CFrameWnd)

TEST_F(FrameTest, AStaticSplitterHoldsItsPanesWithTheFirstRowAtItsIdealHeight) {
    SplitFrame* split = Open<SplitFrame>();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetDlgItem(int(AFX_IDW_PANE_FIRST)), &split->splitter);
    CWnd* first = split->splitter.GetPane(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsKindOf(RUNTIME_CLASS(PaneView)));
    EXPECT_EQ(split->splitter.GetPane(1, 0), split->tabs);
    // The splitter has two rows and one column, so column 1 lies outside it and the answer is
    // null.
    EXPECT_EQ(split->splitter.GetPane(0, 1), nullptr);
    EXPECT_EQ(first->GetParent(), &split->splitter);
    EXPECT_EQ(first->GetParentFrame(), split);
    int row = -1, column = -1;
    EXPECT_TRUE(split->splitter.IsChildPane(split->tabs, &row, &column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    // Both views belong to the document.
    EXPECT_EQ(docTemplate->GetDocuments().front()->GetViews().size(), 2u);

    // The arguments are the row, its ideal height and its least height. The new values are laid
    // out by RecalcLayout, and the 400 high frame has room for 120 and a second row below.
    split->splitter.SetRowInfo(0, 120, 100);
    split->splitter.RecalcLayout();
    int current = 0, minimum = 0;
    split->splitter.GetRowInfo(0, current, minimum);
    EXPECT_EQ(current, 120);
    EXPECT_EQ(minimum, 100);
    EXPECT_GT(Place(split->tabs).height(), 0);
}

// ---- Mini frames ----

class StatusWindow : public CMiniFrameWnd {
public:
    CDialogBar bar;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override {
        if (!bar.Create(this, kTopBar, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1)) return FALSE;
        return CMiniFrameWnd::OnCreateClient(cs, context);
    }
    // The base version deletes the object once its window is destroyed, which would be wrong for
    // one that lives on the stack.
    void PostNcDestroy() override {} // a member of the test
};

TEST_F(FrameTest, AMiniFrameFloatsAboveItsOwnerWithItsBar) {
    BarFrame* owner = Open<BarFrame>();
    ASSERT_NE(owner, nullptr);
    StatusWindow status;
    ASSERT_TRUE(status.Create(nullptr, "Veltrim", WS_CAPTION | WS_SYSMENU | MFS_THICKFRAME | MFS_SYNCACTIVE,
                              CRect(10, 10, 20, 20), owner));
    EXPECT_TRUE(status.GetWidget()->windowFlags() & Qt::Tool);
    EXPECT_EQ(status.GetOwner(), owner);
    const CSize size = status.bar.m_sizeDefault;
    // The frame was created only 10 by 10, and here takes the bar's own default size. Passing
    // wndTopMost as the window to follow is what sets the stay-on-top flag checked below.
    status.SetWindowPos(&CWnd::wndTopMost, 100, 100, size.cx, size.cy, SWP_SHOWWINDOW);
    EXPECT_TRUE(status.IsWindowVisible());
    EXPECT_TRUE(status.GetWidget()->windowFlags() & Qt::WindowStaysOnTopHint);
    commands.clear();
    static_cast<CButton*>(status.bar.GetDlgItem(kResume))->Click();
    // The owner does handle kResume, so the empty list also shows that the click was not passed on
    // to it.
    EXPECT_TRUE(commands.empty()); // the mini frame has no such command
    status.DestroyWindow();
}

// A refusal beeps and says why: in the main frame's status bar, or in a window's own status
// line, for a few seconds; then the line shows again what it had, unless something newer
// replaced the reason meanwhile.
TEST_F(FrameTest, ARefusalBeepsAndShowsItsReasonForAFewSeconds) {
    BarFrame* shown = Open<BarFrame>();
    ASSERT_NE(shown, nullptr);
    CWinApp app("Refusing");
    app.m_pMainWnd = shown;
    auto* window = qobject_cast<QMainWindow*>(shown->GetWidget());
    ASSERT_NE(window, nullptr);
    // The main window takes ownership of the status bar, so the test does not delete it.
    auto* bar = new QStatusBar;
    window->setStatusBar(bar);
    CStatic restored, replaced;
    ASSERT_TRUE(restored.Create("Connected", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), shown, 1234));
    ASSERT_TRUE(replaced.Create("Connected", WS_CHILD | WS_VISIBLE, CRect(0, 20, 200, 40), shown, 1235));
    // Must exist before the first refusal, since the beeps are counted from here on.
    DialogRecorder sounds;

    // Without a style of its own a refusal beeps with MB_ICONINFORMATION, as the first and third
    // entries of the list below show.
    ShowRefusal("SIMVHF-1 is in use by its radio window");
    ShowRefusal(restored, "The database needs a user name and password.", MB_ICONEXCLAMATION);
    ShowRefusal(replaced, "Not now.");
    EXPECT_EQ(bar->currentMessage().toStdString(), "SIMVHF-1 is in use by its radio window");
    EXPECT_EQ(restored.GetWindowText(), "The database needs a user name and password.");
    EXPECT_EQ(sounds.MessageBeeps(),
              (std::vector<UINT>{MB_ICONINFORMATION, MB_ICONEXCLAMATION, MB_ICONINFORMATION}));
    // New text arrives while the reason is still on show, so the end of its time must not bring
    // "Connected" back.
    replaced.SetWindowText("Querying");

    // The refusals were shown together, so after this long wait the static's own text needs only a
    // short one. Both waits end as soon as their condition holds.
    EXPECT_TRUE(RunUntil([&] { return bar->currentMessage().isEmpty(); }, kRefusalShownMs + 2000));
    EXPECT_TRUE(RunUntil([&] { return restored.GetWindowText() == "Connected"; }, 2000));
    EXPECT_EQ(replaced.GetWindowText(), "Querying");
    // What was last refused is still known once its time on the screen is over.
    EXPECT_EQ(LastRefusal(), "Not now.");

    // Without a main frame the beep still sounds.
    app.m_pMainWnd = nullptr;
    ShowRefusal("Nobody looks");
    // Three beeps from the refusals above and one from this.
    EXPECT_EQ(sounds.MessageBeeps().size(), 4u);
}

} // namespace
