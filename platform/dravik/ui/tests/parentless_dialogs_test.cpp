// The core library's small choosers (the trunking ID format, a colour) are plain Qt dialogs.
// Closing one, however it closes, must leave the program running: only its main window's
// close or its own quit ends it. (Its own program: a quit ends Qt's loops for good.)
#include "mfc/tests/ui_environment.h"

#include "dravik/ui/scan_colors.h"
#include "mfc/frame.h"
#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Closes the chooser that comes up as the operator does: its first button (OK), or Escape.
void CloseWhenUp(bool escape, bool& closed) {
    auto look = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weak = look;
    *look = [escape, &closed, weak](int tries) {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            closed = true;
            if (escape)
                QApplication::postEvent(dialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
            else
                dialog->accept();
            return;
        }
        if (auto self = weak.lock(); self && tries > 0)
            QTimer::singleShot(10, [self, tries] { (*self)(tries - 1); });
    };
    QTimer::singleShot(0, [look] { (*look)(300); });
}

TEST(ParentlessDialogsTest, ClosingTheChoosersLeavesTheProgramRunning) {
    CWinApp app("Choosers");
    auto* frame = new CFrameWnd; // a frame deletes itself with its window
    ASSERT_TRUE(frame->Create(nullptr, "Main"));
    frame->ShowWindow(SW_SHOW);
    app.m_pMainWnd = frame;
    CScanColors colors;

    struct Step {
        const char* what;
        std::function<void()> open;
        bool escape;
    };
    int motorola = 0, edacs = 0;
    COLORREF color = 0x0000FF;
    const std::vector<Step> steps = {
        {"ID format, OK", [&] { scan_select_id_format_hook(motorola, edacs); }, false},
        {"ID format, Escape", [&] { scan_select_id_format_hook(motorola, edacs); }, true},
        {"colour, OK", [&] { colors.chooseColorHook(color, "Color"); }, false},
        {"colour, Escape", [&] { colors.chooseColorHook(color, "Color"); }, true},
    };
    std::vector<std::string> closed;
    std::function<void(std::size_t)> run = [&](std::size_t n) {
        if (n == steps.size()) {
            PostQuitMessage(3); // the program's own end, after every chooser closed
            return;
        }
        bool shown = false;
        CloseWhenUp(steps[n].escape, shown);
        steps[n].open();
        if (shown) closed.push_back(steps[n].what);
        QTimer::singleShot(0, [&run, n] { run(n + 1); });
    };
    QTimer::singleShot(0, [&run] { run(0); });
    QTimer::singleShot(20000, [] { PostQuitMessage(99); }); // fails the test instead of hanging

    EXPECT_EQ(app.Run(), 3) << "a chooser's close ended the main loop (0) or it hung (99)";
    EXPECT_EQ(closed, (std::vector<std::string>{"ID format, OK", "ID format, Escape", "colour, OK",
                                                "colour, Escape"}));
    app.m_pMainWnd = nullptr;
    if (CWnd::FromHandlePermanent(frame->m_hWnd) == frame) frame->DestroyWindow();
    mfc_internal::ClearQuit();
}

} // namespace
