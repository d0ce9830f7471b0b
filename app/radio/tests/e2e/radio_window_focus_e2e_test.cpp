// Two radio windows on the simulated receivers: the keyboard-idle timer of the window the
// operator left gives its frequency box the focus only while that window is the active one,
// so it never takes the activation from the window the operator works in.
#include "radio_window_fixture.h"

#include "mfc/mdi.h"

#include <QApplication>
#include <QPushButton>

namespace {

constexpr UINT_PTR kKeyboardIdleTimer = 29933; // the radio view's, ten seconds after the last input

TEST_F(RadioWindowTest, TheIdleFrequencyBoxTakesTheFocusOnlyInTheActiveWindow) {
    CRadioFrame* left = Open(vhf);
    CRadioFrame* working = Open(hf);
    ASSERT_TRUE(left && working);
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    main->SetActiveWindow();
    ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == main->GetWidget(); }));
    main->MDIActivate(working);
    ProcessPendingEvents();
    ASSERT_EQ(main->MDIGetActive(), working);
    // The operator works on a button of the active window.
    auto* button = working->GetRadioView()->GetWidget()->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->setFocus();
    ProcessPendingEvents();

    // The window left behind reaches its idle time: it stays where it is.
    left->GetRadioView()->SendMessage(WM_TIMER, kKeyboardIdleTimer);
    ProcessPendingEvents();
    EXPECT_EQ(main->MDIGetActive(), working);
    EXPECT_EQ(QApplication::focusWidget(), button);

    // In the active window the box takes the focus back, as before.
    working->GetRadioView()->SendMessage(WM_TIMER, kKeyboardIdleTimer);
    ProcessPendingEvents();
    EXPECT_EQ(main->MDIGetActive(), working);
    EXPECT_EQ(CWnd::GetFocus(), &working->GetRadioView()->m_frequencyEntry);
}

} // namespace
