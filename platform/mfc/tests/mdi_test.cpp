// MDI: children made by a document template, activation and the menu that follows it,
// cascade, tile, next, the tabbed arrangement and the Window menu's list of windows.
#include "testing/ui/mdi_frame_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/queued_input.h"
#include "ui_environment.h"

#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/dialog_template.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/file_dialog.h"
#include "mfc/mdi.h"
#include "mfc/menu.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "win/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMainId = 31000;
constexpr UINT kRadioTemplate = 31297;   // has its own menu
constexpr UINT kPlainTemplate = 31298;   // none: the main menu stays
constexpr UINT kStationTemplate = 31299; // a menu with a Window pop-up
constexpr UINT kMainOnlyItem = 31500;
constexpr UINT kRadioItem = 31501;
constexpr UINT kCloseItem = 31502;

void FillResources(CResourceModule& module) {
    module.AddString(kMainId, "Veltrim");
    module.AddString(kRadioTemplate, "\nRadio\nRadio\nRadio Files (*.qws)\n.qws\n");
    module.AddMenu(kMainId, MenuResource{{menu::Popup("&File", {menu::Item("&Main only", kMainOnlyItem)})}});
    module.AddMenu(kRadioTemplate, MenuResource{{menu::Popup("&Radio", {menu::Item("&Scan", kRadioItem),
                                                                        menu::Item("&Close", kCloseItem)})}});
    module.AddString(kStationTemplate, "\nStation\nStation\n\n\n");
    module.AddMenu(kStationTemplate,
                   MenuResource{{menu::Popup("&Window", {menu::Item("&Cascade", ID_WINDOW_CASCADE),
                                                         menu::Item("&Tile", ID_WINDOW_TILE_HORZ)})}});
    module.AddAccelerators(kMainId, {{FVIRTKEY | FCONTROL, 'S', kRadioItem}});
}
ResourceModuleRegistration resources("mdi test", &FillResources);

class PlainDoc : public CDocument {
    DECLARE_DYNCREATE(PlainDoc)
};
IMPLEMENT_DYNCREATE(PlainDoc, CDocument)

class PlainView : public CView {
    DECLARE_DYNCREATE(PlainView)
public:
    int initialUpdates = 0;
    int scans = 0;
    void OnInitialUpdate() override {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }

protected:
    void OnScan() { ++scans; }
    void OnCloseFrame() { GetParentFrame()->SendMessage(WM_CLOSE); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PlainView, CView)
BEGIN_MESSAGE_MAP(PlainView, CView)
ON_COMMAND(kRadioItem, OnScan)
ON_COMMAND(kCloseItem, OnCloseFrame)
END_MESSAGE_MAP()

// Readies itself for closing when the close asks it, and takes that back when told the close
// was called off.
// A view whose building runs something else first, as a modal choice made while the window is
// built lets the commands waiting in the queue run.
class BuildingView : public CView {
    DECLARE_DYNCREATE(BuildingView)
public:
    static inline std::function<void()> whileBuilding;
    void OnInitialUpdate() override {
        CView::OnInitialUpdate();
        if (auto run = std::exchange(whileBuilding, nullptr)) run();
    }
};
IMPLEMENT_DYNCREATE(BuildingView, CView)

class ReadyingDoc : public CDocument {
    DECLARE_DYNCREATE(ReadyingDoc)
public:
    BOOL SaveModified() override {
        readied = true;
        return CDocument::SaveModified();
    }
    void OnCloseCalledOff() override {
        if (readied) ++calledOff;
        readied = false;
    }
    bool readied = false;
    int calledOff = 0;
};
IMPLEMENT_DYNCREATE(ReadyingDoc, CDocument)

class MdiTest : public MdiFrameFixture<CMDIFrameWnd> {
protected:
    MdiTest() : MdiFrameFixture("MDI", kMainId) {}
    void SetUp() override {
        MdiFrameFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        main->ShowWindow(SW_SHOW);
        radio = new CMultiDocTemplate(kRadioTemplate, RUNTIME_CLASS(PlainDoc), RUNTIME_CLASS(CMDIChildWnd),
                                      RUNTIME_CLASS(PlainView));
        plain = new CMultiDocTemplate(kPlainTemplate, RUNTIME_CLASS(PlainDoc), RUNTIME_CLASS(CMDIChildWnd),
                                      RUNTIME_CLASS(PlainView));
        app->AddDocTemplate(radio);
        app->AddDocTemplate(plain);
        station = new CMultiDocTemplate(kStationTemplate, RUNTIME_CLASS(PlainDoc),
                                        RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(PlainView));
        app->AddDocTemplate(station);
    }
    std::vector<CMDIChildWnd*> OpenChildren(int count) {
        for (int i = 0; i < count; ++i)
            EXPECT_NE(radio->OpenDocumentFile(nullptr), nullptr);
        return main->MDIGetChildren();
    }
    QStringList MenuBarTitles() const {
        QStringList titles;
        for (QAction* action : main->GetWidget()->findChild<QMenuBar*>()->actions())
            titles << action->text();
        return titles;
    }
    static QRect Place(CWnd* child) { return child->GetWidget()->geometry(); }

    // The fixture's frame under the name these tests give the main frame.
    CMDIFrameWnd*& main = frame;
    CMultiDocTemplate* radio = nullptr;
    CMultiDocTemplate* plain = nullptr;
    CMultiDocTemplate* station = nullptr;
};

// A window's frame is the one it is in now: asked again after a move, it is the new one.
TEST_F(MdiTest, AWindowsFrameFollowsItWhenItMoves) {
    const std::vector<CMDIChildWnd*> children = OpenChildren(2);
    ASSERT_EQ(children.size(), 2u);
    CStatic label;
    ASSERT_TRUE(label.Create("Moved", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 10), children[0], 100));
    EXPECT_EQ(label.GetParentFrame(), children[0]);
    EXPECT_EQ(label.GetParentFrame(), children[0]);
    label.SetParent(children[1]);
    EXPECT_EQ(label.GetParentFrame(), children[1]);
    label.SetParent(main);
    EXPECT_EQ(label.GetParentFrame(), main);
    EXPECT_EQ(main->GetParentFrame(), nullptr);
    label.DestroyWindow();
}

TEST_F(MdiTest, ATemplateMakesAnActiveChildWithItsViewAndDocument) {
    CDocument* doc = radio->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Radio1");
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsWindowVisible());
    EXPECT_EQ(child->GetMDIFrame(), main);
    auto* view = dynamic_cast<PlainView*>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->GetParentFrame(), child);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(child->GetWindowText(), "Radio1");
    EXPECT_EQ(main->GetWindowText(), "Veltrim - Radio1");
    EXPECT_EQ(main->GetActiveFrame(), child);
    // The view fills the child's client area.
    CRect client, pane;
    child->GetClientRect(&client);
    view->GetWindowRect(&pane);
    EXPECT_EQ(pane.Size(), client.Size());
}

// A title's note (a calibration mark) shows in the captions but is no part of the document's
// name: the save prompt names the document without it.
TEST_F(MdiTest, ATitleNoteShowsInTheCaptionsButNotInTheSavePrompt) {
    CDocument* doc = radio->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->SetTitle("RF Spectrum Analyzer - SIMVHF-1");
    doc->SetTitleNote(" [Uncalibrated]");
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetWindowText(), "RF Spectrum Analyzer - SIMVHF-1 [Uncalibrated]");
    EXPECT_EQ(main->GetWindowText(), "Veltrim - RF Spectrum Analyzer - SIMVHF-1 [Uncalibrated]");
    DialogRecorder boxes;
    boxes.ScriptAnswer(IDNO);
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->SaveModified());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to RF Spectrum Analyzer - SIMVHF-1?");
    doc->SetModifiedFlag(FALSE);
}

// A document saved under its own name keeps the title it shows; saved under a new name it takes
// that file's name.
TEST_F(MdiTest, ASaveUnderItsOwnNameKeepsTheTitle) {
    constexpr const char* kFolder = "/nowhere"; // the plain document writes nothing
    CDocument* doc = radio->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->SetPathName((std::string(kFolder) + "/SIMVHF-1.qws").c_str());
    doc->SetTitle("SIMVHF-1");
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "SIMVHF-1");
    EXPECT_EQ(child->GetWindowText(), "SIMVHF-1");
    EXPECT_TRUE(doc->DoSave((std::string(kFolder) + "/Other.qws").c_str()));
    EXPECT_EQ(doc->GetTitle(), "Other.qws");
    EXPECT_EQ(doc->GetPathName(), std::string(kFolder) + "/Other.qws");
    // Saved by its command where it was, the window shows the same as before: the status bar
    // says it was written.
    auto* window = qobject_cast<QMainWindow*>(main->GetWidget());
    ASSERT_NE(window, nullptr);
    QStatusBar* status = window->statusBar();
    child->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_EQ(status->currentMessage().toStdString(), "Other.qws saved");
}

// The main window's close asks every document in turn. One that calls it off leaves every window
// open, and the documents asked before it, readied for a close that does not come, hear so.
TEST_F(MdiTest, AMainWindowCloseCalledOffIsToldToTheDocumentsAskedBefore) {
    constexpr UINT kReadyingTemplate = 31296, kAskingTemplate = 31295;
    auto* readyingTemplate = new CMultiDocTemplate(kReadyingTemplate, RUNTIME_CLASS(ReadyingDoc),
                                                   RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(PlainView));
    auto* askingTemplate = new CMultiDocTemplate(kAskingTemplate, RUNTIME_CLASS(PlainDoc),
                                                 RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(PlainView));
    app->AddDocTemplate(readyingTemplate);
    app->AddDocTemplate(askingTemplate);
    auto* readying = dynamic_cast<ReadyingDoc*>(readyingTemplate->OpenDocumentFile(nullptr));
    ASSERT_NE(readying, nullptr);
    CDocument* asking = askingTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(asking, nullptr);
    asking->SetModifiedFlag();
    DialogRecorder boxes;
    boxes.ScriptAnswer(IDCANCEL);
    main->SendMessage(WM_CLOSE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(main->GetSafeHwnd(), HWND(0)) << "the close was called off";
    EXPECT_EQ(main->MDIGetChildren().size(), 2u);
    EXPECT_EQ(readying->calledOff, 1);
    EXPECT_FALSE(readying->readied);
    asking->SetModifiedFlag(FALSE);
}

// A window opened while the focus is elsewhere (a command from a tool bar, whose buttons take
// no focus) takes the keyboard: its own keys, Ctrl+F4 among them, work before it is clicked.
TEST_F(MdiTest, ANewChildTakesTheKeyboardFocus) {
    auto* elsewhere = new QLineEdit(main->GetWidget());
    elsewhere->show();
    QApplication::setActiveWindow(main->GetWidget());
    elsewhere->setFocus();
    ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == elsewhere; }, 2000));
    ASSERT_NE(radio->OpenDocumentFile(nullptr), nullptr);
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(
        RunUntil([&] { return child->GetWidget()->isAncestorOf(QApplication::focusWidget()); }, 2000));
    delete elsewhere;
}

TEST_F(MdiTest, TheMenuFollowsTheActiveChildsTemplate) {
    EXPECT_EQ(MenuBarTitles(), QStringList{"&File"});
    ASSERT_NE(radio->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(MenuBarTitles(), QStringList{"&Radio"});
    ASSERT_NE(plain->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(MenuBarTitles(), QStringList{"&File"});
    main->MDINext();
    EXPECT_EQ(MenuBarTitles(), QStringList{"&Radio"});
    for (CMDIChildWnd* child : main->MDIGetChildren())
        child->SendMessage(WM_CLOSE);
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(MenuBarTitles(), QStringList{"&File"});
}

TEST_F(MdiTest, MenuItemsFollowTheirUpdateHandlersAndSendTheirCommandsAsDoAccelerators) {
    auto* bar = main->GetWidget()->findChild<QMenuBar*>();
    auto popupOf = [&](int index) { return bar->actions().at(index)->menu(); };
    // The main menu's item has no handler: greyed when its pop-up opens.
    emit popupOf(0)->aboutToShow();
    EXPECT_FALSE(main->GetMenu()->FindCommand(kMainOnlyItem)->isEnabled());

    ASSERT_NE(radio->OpenDocumentFile(nullptr), nullptr);
    auto* view = dynamic_cast<PlainView*>(main->MDIGetActive()->GetActiveView());
    QAction* scan = main->GetMenu()->FindCommand(kRadioItem);
    ASSERT_NE(scan, nullptr);
    scan->setEnabled(false);
    emit popupOf(0)->aboutToShow();
    EXPECT_TRUE(scan->isEnabled()); // the active view handles it
    emit bar->triggered(scan);
    EXPECT_EQ(view->scans, 0) << "a menu's command arrives once the menu has closed";
    ASSERT_TRUE(RunUntil([&] { return view->scans == 1; }));

    QShortcut* shortcut = nullptr;
    for (QShortcut* candidate : main->GetWidget()->findChildren<QShortcut*>())
        if (candidate->key() == QKeySequence(QStringLiteral("Ctrl+S"))) shortcut = candidate;
    ASSERT_NE(shortcut, nullptr);
    emit shortcut->activated();
    EXPECT_EQ(view->scans, 2);
}

TEST_F(MdiTest, NextActivatesTheChildrenInTurn) {
    const auto children = OpenChildren(3);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(main->MDIGetActive(), children[2]);
    main->GetMDIClient()->SendMessage(WM_MDINEXT);
    EXPECT_EQ(main->MDIGetActive(), children[0]);
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), children[1]);
    main->MDIPrev();
    EXPECT_EQ(main->MDIGetActive(), children[0]);
    main->MDIActivate(children[2]);
    EXPECT_EQ(main->MDIGetActive(), children[2]);
}

TEST_F(MdiTest, CascadeStepsTheChildrenAndTileSharesTheAreaWithoutOverlap) {
    const auto children = OpenChildren(3);
    ASSERT_EQ(children.size(), 3u);
    main->MDICascade();
    for (std::size_t i = 1; i < children.size(); ++i) {
        EXPECT_GT(Place(children[i]).left(), Place(children[i - 1]).left());
        EXPECT_GT(Place(children[i]).top(), Place(children[i - 1]).top());
    }

    const QRect area = main->GetMDIClient()->GetClientWidget()->rect();
    struct Case {
        int how;
        bool stacked;
    } cases[] = {{MDITILE_HORIZONTAL, true}, {MDITILE_VERTICAL, false}};
    for (const auto& c : cases) {
        main->MDITile(c.how);
        int covered = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const QRect place = Place(children[i]);
            EXPECT_EQ(c.stacked ? place.width() : place.height(), c.stacked ? area.width() : area.height());
            covered += c.stacked ? place.height() : place.width();
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(place.intersects(Place(children[j]))) << c.how << " " << i << " " << j;
        }
        EXPECT_EQ(covered, c.stacked ? area.height() : area.width());
    }
}

// Cascading keeps each window's own size (a maximised one its size before), steps them so that
// every title bar shows, and leaves the active window in front.
TEST_F(MdiTest, CascadeKeepsEachChildsSizeWithTheActiveOneInFront) {
    const auto children = OpenChildren(3);
    ASSERT_EQ(children.size(), 3u);
    const QSize sizes[] = {{420, 260}, {380, 300}, {400, 240}};
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->GetWidget()->setGeometry(QRect(QPoint(30 * int(i), 10), sizes[i]));
    main->MDIActivate(children[0]);
    main->MDIMaximize(children[0]);
    ASSERT_TRUE(children[0]->IsZoomed());

    main->MDICascade();
    EXPECT_FALSE(children[0]->IsZoomed());
    for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(Place(children[i]).size(), sizes[i]) << i;
    // The active child is placed last: below and right of the others.
    EXPECT_EQ(Place(children[1]).topLeft(), QPoint(0, 0));
    EXPECT_GT(Place(children[2]).top(), Place(children[1]).top());
    EXPECT_GT(Place(children[0]).top(), Place(children[2]).top());
    EXPECT_GT(Place(children[0]).left(), Place(children[2]).left());
    EXPECT_EQ(main->MDIGetActive(), children[0]);
}

// A window asked for while another is still being built is the one the operator wants: the
// earlier one finishing later comes up behind it rather than covering it.
TEST_F(MdiTest, AWindowOpenedWhileAnotherIsBuiltStaysActiveAndInFront) {
    auto* building = new CMultiDocTemplate(kPlainTemplate, RUNTIME_CLASS(PlainDoc),
                                           RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(BuildingView));
    app->AddDocTemplate(building);
    CDocument* later = nullptr;
    QApplication::setActiveWindow(main->GetWidget());
    BuildingView::whileBuilding = [&] { later = radio->OpenDocumentFile(nullptr); };
    CDocument* earlier = building->OpenDocumentFile(nullptr);
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(later, nullptr);
    CMDIChildWnd* active = main->MDIGetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetActiveDocument(), later);
    const auto stacked = main->GetWidget()->findChild<QMdiArea*>()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 2);
    EXPECT_EQ(stacked.back(), active->GetWidget());
    // The keyboard stays with it too, and with it the activation.
    EXPECT_TRUE(
        RunUntil([&] { return active->GetWidget()->isAncestorOf(QApplication::focusWidget()); }, 2000));
    EXPECT_EQ(main->MDIGetActive(), active);
    // Both are shown; the earlier one is reached as any other.
    for (CMDIChildWnd* child : main->MDIGetChildren())
        EXPECT_TRUE(child->IsWindowVisible());
}

TEST_F(MdiTest, TheWindowCommandsArrangeTheChildren) {
    const auto children = OpenChildren(2);
    main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    EXPECT_EQ(Place(children[0]).top(), Place(children[1]).top());
    EXPECT_LT(Place(children[0]).left(), Place(children[1]).left());
    main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    EXPECT_EQ(Place(children[0]).left(), Place(children[1]).left());
    EXPECT_LT(Place(children[0]).top(), Place(children[1]).top());
}

TEST_F(MdiTest, TheTabbedArrangementKeepsActivationAndCommands) {
    const auto children = OpenChildren(2);
    main->MDISetTabbed(TRUE);
    EXPECT_TRUE(main->MDIIsTabbed());
    EXPECT_EQ(main->GetMDIClient()->Area()->viewMode(), QMdiArea::TabbedView);
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), children[0]);
    main->MDISetTabbed(FALSE);
    EXPECT_FALSE(main->MDIIsTabbed());
}

TEST_F(MdiTest, AChildOpenedWhileAnotherIsMaximisedOpensMaximised) {
    const auto first = OpenChildren(1);
    main->MDIMaximize(first[0]);
    EXPECT_TRUE(first[0]->IsZoomed());
    ASSERT_NE(radio->OpenDocumentFile(nullptr), nullptr);
    EXPECT_TRUE(main->MDIGetActive()->IsZoomed());
}

TEST_F(MdiTest, ClosingAChildFreesItsDocumentAndActivatesAnother) {
    const auto children = OpenChildren(2);
    ASSERT_EQ(radio->GetDocuments().size(), 2u);
    children[1]->SendMessage(WM_CLOSE);
    EXPECT_EQ(radio->GetDocuments().size(), 1u);
    EXPECT_TRUE(RunUntil([&] { return main->MDIGetActive() == children[0]; }));
    EXPECT_EQ(main->MDIGetChildren().size(), 1u);
}

// A window opened from another (a scope from its radio's window) gives the operator that window
// back when it closes, whatever the order the windows were made in; when its opener went first,
// the opener's own opener comes back.
TEST_F(MdiTest, ClosingAWindowBringsBackTheWindowThatOpenedIt) {
    const auto radios = OpenChildren(3);
    ASSERT_EQ(radios.size(), 3u);
    main->MDIActivate(radios[1]);
    ASSERT_EQ(main->MDIGetActive(), radios[1]);
    auto* scope =
        dynamic_cast<CMDIChildWnd*>(plain->OpenDocumentFile(nullptr)->GetViews().front()->GetParentFrame());
    ASSERT_NE(scope, nullptr);
    ASSERT_EQ(main->MDIGetActive(), scope);
    scope->SendMessage(WM_CLOSE);
    EXPECT_TRUE(RunUntil([&] { return main->MDIGetChildren().size() == 3u; }));
    EXPECT_EQ(main->MDIGetActive(), radios[1]) << "the scope's radio, not the first window";

    // Radio 2 opens a scope, the scope a second one; radio 2 closes, then both scopes.
    main->MDIActivate(radios[2]);
    auto* first =
        dynamic_cast<CMDIChildWnd*>(plain->OpenDocumentFile(nullptr)->GetViews().front()->GetParentFrame());
    auto* second =
        dynamic_cast<CMDIChildWnd*>(plain->OpenDocumentFile(nullptr)->GetViews().front()->GetParentFrame());
    ASSERT_TRUE(first && second);
    main->MDIActivate(radios[0]);
    main->MDIActivate(second);
    radios[2]->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_EQ(main->MDIGetActive(), second);
    second->SendMessage(WM_CLOSE);
    EXPECT_TRUE(RunUntil([&] { return main->MDIGetActive() == first; }));
    first->SendMessage(WM_CLOSE);
    EXPECT_TRUE(RunUntil([&] { return main->MDIGetChildren().size() == 2u; }));
    EXPECT_EQ(main->MDIGetActive(), radios[1]) << "the opener of the closed radio window";
}

// A command chosen in a menu may close the window whose menu is still handling the choice:
// it runs only after the menu's event is over.
TEST_F(MdiTest, AMenuCommandThatClosesItsWindowRunsAfterTheMenuHasClosed) {
    const auto children = OpenChildren(1);
    QAction* close = main->GetMenu()->FindCommand(kCloseItem);
    ASSERT_NE(close, nullptr);
    emit main->GetWidget()->findChild<QMenuBar*>()->triggered(close);
    EXPECT_EQ(main->MDIGetChildren().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetChildren().empty(); }));
}

class WindowListTest : public MdiTest {
protected:
    std::vector<CMDIChildWnd*> OpenStations(int count) {
        for (int i = 0; i < count; ++i)
            EXPECT_NE(station->OpenDocumentFile(nullptr), nullptr);
        return main->MDIGetChildren();
    }
    QMenu* WindowMenu() const { return main->GetWidget()->findChild<QMenuBar*>()->actions().at(0)->menu(); }
    // Opens the Window menu and answers its items: "-" for a separator, a checked one marked "*".
    QStringList OpenWindowMenu() const {
        QMenu* menu = WindowMenu();
        emit menu->aboutToShow();
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + (action->isChecked() ? "*" : ""));
        return items;
    }
    void Choose(const QString& text) {
        for (QAction* action : WindowMenu()->actions())
            if (action->text() == text) {
                emit main->GetWidget()->findChild<QMenuBar*>()->triggered(action);
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
};

TEST_F(WindowListTest, TheWindowMenuListsTheChildrenAndActivatesTheOneChosen) {
    const auto children = OpenStations(2);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(OpenWindowMenu(), (QStringList{"&Cascade", "&Tile", "-", "&1 Station1", "&2 Station2*"}));

    Choose("&1 Station1");
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetActive() == children[0]; }));
    // Opened again, the list is rebuilt, not added to; a title's '&' is shown as itself.
    children[1]->SetWindowText("Scan & Search");
    EXPECT_EQ(OpenWindowMenu(), (QStringList{"&Cascade", "&Tile", "-", "&1 Station1*", "&2 Scan && Search"}));

    // A minimised window chosen from the list comes back.
    children[1]->ShowWindow(SW_MINIMIZE);
    main->MDIActivate(children[0]);
    ASSERT_EQ(main->MDIGetActive(), children[0]);
    Choose("&2 Scan && Search");
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetActive() == children[1] && !children[1]->IsIconic(); }));

    children[0]->SendMessage(WM_CLOSE);
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetChildren().size() == 1u; }));
    EXPECT_EQ(OpenWindowMenu(), (QStringList{"&Cascade", "&Tile", "-", "&1 Scan && Search*"}));
}

TEST_F(WindowListTest, PastNineWindowsTheActiveOneTakesTheLastPlace) {
    const auto children = OpenStations(11);
    ASSERT_EQ(children.size(), 11u);
    QStringList items = OpenWindowMenu();
    ASSERT_EQ(items.size(), 3 + 9 + 1);
    EXPECT_EQ(items.at(3), "&1 Station1");
    EXPECT_EQ(items.at(10), "&8 Station8");
    EXPECT_EQ(items.at(11), "&9 Station11*");
    main->MDIActivate(children[4]);
    items = OpenWindowMenu();
    EXPECT_EQ(items.at(7), "&5 Station5*");
    EXPECT_EQ(items.at(11), "&9 Station9");
}

// The windows the list leaves out are chosen from all of them.
TEST_F(WindowListTest, PastNineWindowsMoreWindowsOffersEveryWindow) {
    const auto children = OpenStations(11);
    QStringList items = OpenWindowMenu();
    ASSERT_EQ(items.size(), 3 + 9 + 1);
    EXPECT_EQ(items.back(), "&More Windows...");

    QStringList listed;
    QString selected;
    WhenShown<CDialog>([&](CDialog& dialog) {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(100) ? dialog.GetDlgItem(100)->GetWidget()
                                                                       : nullptr);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        if (list->currentItem()) selected = list->currentItem()->text();
        QueueClick(list->viewport(), list->visualItemRect(list->item(9)).center());
        QueueClick(dialog.GetDlgItem(IDOK)->GetWidget());
    });
    Choose("&More Windows...");
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetActive() == children[9]; }));
    EXPECT_EQ(listed.size(), 11);
    EXPECT_EQ(listed.value(9), "Station10");
    EXPECT_EQ(selected, "Station11");

    // With nine windows or fewer every one is in the menu, and there is nothing more.
    children[0]->SendMessage(WM_CLOSE);
    children[1]->SendMessage(WM_CLOSE);
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetChildren().size() == 9u; }));
    EXPECT_FALSE(OpenWindowMenu().contains("&More Windows..."));
}

} // namespace

namespace {

// Two radio windows, each with a control the keyboard can be in; the second is the one the
// operator works in and opens a box, a dialog or a file chooser from.
class ModalFocusTest : public MdiTest {
protected:
    void SetUp() override {
        MdiTest::SetUp();
        previousBox_ = SetMessageBoxHook(nullptr);
        AfxInstallQtDialogHooks();
        windows = OpenChildren(2);
        ASSERT_EQ(windows.size(), 2u);
        for (CMDIChildWnd* window : windows) {
            auto* entry = new QLineEdit(window->GetActiveView()->GetWidget());
            entry->show();
            entries.emplace_back(entry);
        }
    }
    void TearDown() override {
        SetMessageBoxHook(previousBox_);
        MdiTest::TearDown();
    }
    void WorkInTheSecond() {
        main->MDIActivate(windows[1]);
        QApplication::setActiveWindow(main->GetWidget());
        entries[1]->setFocus();
        ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == entries[1]; }, 2000));
    }
    // The second window's control back as it was, and the keyboard in it.
    void WorkInTheSecondAgain() {
        if (!entries[1]) entries[1] = new QLineEdit(windows[1]->GetActiveView()->GetWidget());
        entries[1]->show();
        WorkInTheSecond();
    }
    void ExpectTheSecondWithTheKeyboard() {
        EXPECT_EQ(main->MDIGetActive(), windows[1]);
        EXPECT_TRUE(windows[1]->GetWidget()->isAncestorOf(QApplication::focusWidget()));
        if (entries[1] && entries[1]->isVisible()) {
            EXPECT_EQ(QApplication::focusWidget(), entries[1]) << "the control it was in";
        }
    }
    // What the window manager does once a window in front of the main window has gone.
    void MainWindowActivatedAgain() {
        QApplication::setActiveWindow(main->GetWidget());
        ProcessPendingEvents();
    }

    std::vector<CMDIChildWnd*> windows;
    std::vector<QPointer<QLineEdit>> entries;

private:
    MessageBoxHook previousBox_ = nullptr;
};

using WhileUp = std::function<void()>;

// Each modal the program shows, opened from `opener`, running `whileUp` once it is up and then
// answered.
struct ModalKind {
    const char* name;
    std::function<void(CMDIChildWnd* opener, WhileUp whileUp)> show;
};
const ModalKind kModalKinds[] = {
    {"message box",
     [](CMDIChildWnd* opener, WhileUp whileUp) {
         QTimer poll;
         QObject::connect(&poll, &QTimer::timeout, [&] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             if (!box || !box->isVisible()) return;
             poll.stop();
             whileUp();
             box->accept();
         });
         poll.start(10);
         EXPECT_EQ(MessageBoxA(opener->m_hWnd, "Nothing to lock out", "Radio", MB_OK), IDOK);
     }},
    {"dialog",
     [](CMDIChildWnd* opener, WhileUp whileUp) {
         const DialogTemplate form{"Settings", 0, 0, 120, 40};
         CDialog dialog(&form, opener);
         WhenShown<CDialog>([whileUp](CDialog& shown) {
             whileUp();
             shown.EndDialog(IDOK);
         });
         EXPECT_EQ(dialog.DoModal(), IDOK);
     }},
    {"file chooser cancelled",
     [](CMDIChildWnd* opener, WhileUp whileUp) {
         CFileDialog chooser(TRUE, "lst", nullptr, OFN_FILEMUSTEXIST, "Scan lists (*.lst)|*.lst||", opener);
         QTimer poll;
         QObject::connect(&poll, &QTimer::timeout, [&] {
             auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
             if (!shown || !shown->isVisible()) return;
             poll.stop();
             whileUp();
             shown->reject();
         });
         poll.start(10);
         EXPECT_EQ(chooser.DoModal(), IDCANCEL);
     }},
};

// What may become of the main window's keyboard focus while another window is in front of it.
struct Meanwhile {
    const char* name;
    std::function<void(std::vector<QPointer<QLineEdit>>&)> act;
};
const Meanwhile kMeanwhile[] = {
    {"nothing", [](std::vector<QPointer<QLineEdit>>&) {}},
    {"the focused control closes",
     [](std::vector<QPointer<QLineEdit>>& controls) { delete controls[1].data(); }},
    {"the focused control is hidden",
     [](std::vector<QPointer<QLineEdit>>& controls) { controls[1]->hide(); }},
    {"another window's control is focused",
     [](std::vector<QPointer<QLineEdit>>& controls) { controls[0]->setFocus(); }},
};

// A modal opened in one window gives the operator that window back when it goes, whatever
// became of the main window's keyboard focus meanwhile: while the main window is inactive its
// focused control may close or be hidden (a panel rebuilt) or another window's control may be
// focused (a window refreshing itself). Activated again, the main window gives the keyboard to
// the control it holds as focused, or to the first it finds, and that control's window came
// forward.
TEST_F(ModalFocusTest, AModalGivesBackTheWindowItWasOpenedIn) {
    for (const ModalKind& modal : kModalKinds)
        for (const Meanwhile& event : kMeanwhile) {
            SCOPED_TRACE(std::string(modal.name) + ", " + event.name);
            WorkInTheSecondAgain();
            modal.show(windows[1], [&] { event.act(entries); });
            MainWindowActivatedAgain();
            ExpectTheSecondWithTheKeyboard();
        }
}

// The same when the window in front of the main window was a tool window of its own (the mini
// status window, a floating pane) that the operator closes.
TEST_F(ModalFocusTest, AToolWindowClosingGivesBackTheWindowTheOperatorWasIn) {
    for (const Meanwhile& event : kMeanwhile) {
        SCOPED_TRACE(event.name);
        WorkInTheSecondAgain();
        auto* tool = new QWidget(main->GetWidget(), Qt::Tool);
        tool->show();
        QApplication::setActiveWindow(tool);
        ProcessPendingEvents();
        event.act(entries);
        delete tool;
        MainWindowActivatedAgain();
        ExpectTheSecondWithTheKeyboard();
    }
}

// What the answer did to the windows stands: a window it opened stays in front, and when it
// closed the window it was opened in, the window that opened that one comes back.
TEST_F(ModalFocusTest, AWindowTheModalOpenedOrClosedIsLeftAsItMadeIt) {
    for (const ModalKind& modal : kModalKinds) {
        SCOPED_TRACE(modal.name);
        WorkInTheSecond();
        CMDIChildWnd* opened = nullptr;
        modal.show(windows[1], [&] {
            ASSERT_NE(radio->OpenDocumentFile(nullptr), nullptr);
            opened = main->MDIGetActive();
        });
        MainWindowActivatedAgain();
        ASSERT_NE(opened, nullptr);
        EXPECT_NE(opened, windows[1]);
        EXPECT_EQ(main->MDIGetActive(), opened);
        opened->SendMessage(WM_CLOSE);
        ASSERT_TRUE(RunUntil([&] { return main->MDIGetChildren().size() == 2u; }));
    }
    WorkInTheSecond();
    kModalKinds[0].show(windows[1], [&] { windows[1]->SendMessage(WM_CLOSE); });
    MainWindowActivatedAgain();
    ASSERT_TRUE(RunUntil([&] { return main->MDIGetChildren().size() == 1u; }));
    EXPECT_EQ(main->MDIGetActive(), windows[0]);
}

} // namespace
