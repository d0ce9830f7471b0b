// The radio window's menu as the operator reaches it: while the window is active its menu
// (Action, View, Settings, with the program's File, Window and Help) replaces the main one, its
// items run the window's commands, Ctrl+D adds the diagnostics tab and Ctrl+F4 closes it.
#include "radio_window_fixture.h"

#include "mfc/mdi.h"
#include "mfc/menu.h"
#include "radio/engine_view.h"
#include "radio/mini_status.h"
#include "radio/tests/radio_frame_tabs.h"
#include "testing/ui/modal_dialog.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Reduces a caption to the words the tests compare: the shortcut after the tab goes, then every
// ampersand, so "&Diagnostics\tCtrl+D" becomes "Diagnostics".
QString Plain(QString text) {
    text = text.section('\t', 0, 0);
    return text.remove('&');
}

class RadioMenuTest : public RadioWindowTest {
protected:
    // Null when the main window is not an MDI frame; the helpers below use the result unchecked.
    CMDIFrameWnd* Main() { return dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd()); }
    // Looked up afresh on each call, so no pointer to the bar is kept while menus are swapped.
    QMenuBar* Bar() { return Main()->GetWidget()->window()->findChild<QMenuBar*>(); }

    // Brings the frame up as the operator's click does: active, with the focus in it.
    void Activate(CRadioFrame* frame) {
        Main()->MDIActivate(frame);
        QWidget* window = Main()->GetWidget()->window();
        window->show();
        ProcessPendingEvents();
        // Qt gives a widget the keyboard focus only in an active window, so activation comes
        // before setFocus.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        frame->GetRadioView()->GetWidget()->setFocus();
        ProcessPendingEvents();
    }

    // Keeps the bar's order, so comparing two results also compares the sequence of the menus.
    std::vector<std::string> MenuBar() {
        std::vector<std::string> titles;
        for (QAction* action : Bar()->actions())
            titles.push_back(Plain(action->text()).toStdString());
        return titles;
    }

    // Opens `popup` in the menu bar and chooses `item`, as a click does; false when either is
    // missing or the item is disabled.
    bool Choose(const char* popup, const char* item) {
        // The first item with a matching caption decides. True means that the command was sent,
        // not that it had an effect, so callers check the effect themselves.
        for (QAction* title : Bar()->actions()) {
            if (Plain(title->text()) != popup || !title->menu()) continue;
            // Must come before isEnabled is read below, or the item would be judged by its state
            // from before the menu opened.
            emit title->menu()->aboutToShow(); // the update handlers run as the menu opens
            for (QAction* action : title->menu()->actions())
                if (Plain(action->text()) == item) {
                    if (!action->isEnabled()) return false;
                    // What the menu bar sends the main frame for a click on the item.
                    Main()->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(CMenu::CommandOf(action)), 0), 0);
                    ProcessPendingEvents();
                    return true;
                }
        }
        return false;
    }

    // Control is added to whatever key is given, and the key goes straight to the view's widget.
    void PressKey(CRadioFrame* frame, int key) {
        Activate(frame); // a dialog that closed may have left no window active
        QTest::keyClick(frame->GetRadioView()->GetWidget(), Qt::Key(key), Qt::ControlModifier);
        ProcessPendingEvents();
    }
};

TEST_F(RadioMenuTest, TheWindowsMenuReachesItsCommandsAndItsKeysWork) {
    // Taken before the radio window opens, as the reference for the last check.
    const std::vector<std::string> mainMenu = MenuBar();
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    Activate(frame);
    EXPECT_EQ(MenuBar(), (std::vector<std::string>{"File", "Action", "View", "Settings", "Window", "Help"}));

    // Captions are compared exactly, capitals included. The first choice opens the window and the
    // second closes it.
    ASSERT_TRUE(Choose("View", "Mini Status DIsplay"));
    EXPECT_NE(frame->MiniStatusRole(), nullptr) << "the mini status window";
    ASSERT_TRUE(Choose("View", "Mini Status DIsplay"));
    EXPECT_EQ(frame->MiniStatusRole(), nullptr);

    PressKey(frame, Qt::Key_D);
    EXPECT_EQ(TabsOf<CEngineView>(*frame).size(), 1u) << "Ctrl+D adds the diagnostics tab";
    // The tab from Ctrl+D is still open, so the menu command must leave the count at one.
    ASSERT_TRUE(Choose("View", "Diagnostics"));
    EXPECT_EQ(TabsOf<CEngineView>(*frame).size(), 1u) << "once";

    bool steps = false;
    // Set up before the command, since a modal dialog holds up Choose until something ends it.
    WhenShown<CArrowKeySteps>([&steps](CArrowKeySteps& dialog) {
        steps = true;
        dialog.EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(Choose("Settings", "Arrow Key Tuning Steps"));
    EXPECT_TRUE(steps);

    ASSERT_TRUE(Choose("View", "Easy Search View"));
    // Calling back() on an empty list is undefined, so this has to stop the test.
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes().back().caption, "View Type Changed to Easy Search");
    ASSERT_TRUE(Choose("View", "Browsing View"));
    EXPECT_EQ(dialogs.Boxes().back().caption, "View Type Changed to Browse");
    ASSERT_TRUE(Choose("View", "Scanning View"));

    // Only a change from the starting value is checked, whatever that value is; the second choice
    // switches it again.
    const BYTE locked = frame->m_toolBarLock;
    ASSERT_TRUE(Choose("View", "Lock Toolbar"));
    EXPECT_NE(frame->m_toolBarLock, locked);
    ASSERT_TRUE(Choose("View", "Lock Toolbar"));

    // Earlier commands have left boxes in the list, so the test compares counts: exactly one more
    // must appear.
    const std::size_t boxes = dialogs.Boxes().size();
    ASSERT_TRUE(Choose("Settings", "Log Settings"));
    EXPECT_EQ(dialogs.Boxes().size(), boxes + 1) << "never nothing";
    EXPECT_TRUE(Choose("Action", "Clear History List"));

    PressKey(frame, Qt::Key_F4);
    // From here the frame may be gone, so its pointer is only handed to Alive and not followed.
    EXPECT_TRUE(RunUntil([&] { return !Alive(frame); }, 5000)) << "Ctrl+F4";
    EXPECT_EQ(MenuBar(), mainMenu) << "the main menu is back";
}

TEST_F(RadioMenuTest, ArrowKeysTuneWithTheFocusWhereTheWindowOpens) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    Activate(frame);
    CRadioView* view = frame->GetRadioView();
    ASSERT_NE(view, nullptr);
    // Without the focus in the entry the key presses below would land elsewhere, so the test is
    // skipped rather than failed.
    if (!RunUntil([&] { return CWnd::GetFocus() == &view->m_frequencyEntry; }, 2000))
        GTEST_SKIP() << "this display gives no window the focus";
    ASSERT_TRUE(view->EnterManualMode());
    // Different steps for the two axes show which one each key used.
    view->m_arrowLRStep = 100;
    view->m_arrowUDStep = 1000;
    const DWORD from = 146000000;
    view->m_vfo[view->m_activeVfo].frequency = from;

    struct Press {
        Qt::Key key;
        int64_t moved;
    };
    // Offsets from the start add up over the presses: +1000 gives 1000, +100 gives 1100, -1000
    // gives 100 and -100 gives 0.
    const Press presses[] = {
        {Qt::Key_Up, 1000}, {Qt::Key_Right, 1100}, {Qt::Key_Down, 100}, {Qt::Key_Left, 0}};
    for (const Press& press : presses) {
        // The focused widget is asked for again at each press, so a key that moved the focus would
        // misdirect the next one.
        QTest::keyClick(QApplication::focusWidget(), press.key);
        ProcessPendingEvents();
        // Widened to signed 64 bits first, because a DWORD difference below the start would wrap
        // to a huge positive number.
        EXPECT_EQ(int64_t(view->m_vfo[view->m_activeVfo].frequency) - int64_t(from), press.moved)
            << press.key;
        EXPECT_EQ(CWnd::GetFocus(), &view->m_frequencyEntry) << "the focus stays in the entry";
    }
}

TEST_F(RadioMenuTest, TheScanBarsToolTipsSayWhatEachCommandDoes) {
    const std::pair<UINT, const char*> tips[] = {
        {28033, "Log the current hit now"},
        {27033, "Store the active ID"},
        {27031, "Store the active ID and lock it out"},
        {27036, "Refresh the display with every hit (refresh flag)"},
        {28442, "Send the current hit to the audio recorder"},
        {26010, "Record to an automatically named file"},
    };
    for (const auto& [id, tip] : tips) {
        CString text;
        // A missing string ends the test here, while a wrong text below lets the remaining ids be
        // checked.
        ASSERT_TRUE(AfxLoadString(id, text)) << id;
        // In MFC command strings the status bar prompt stands before the line break and the
        // tooltip after it; here both halves must be the same text.
        EXPECT_EQ(text, std::string(tip) + "\n" + tip) << id;
    }
}

} // namespace
