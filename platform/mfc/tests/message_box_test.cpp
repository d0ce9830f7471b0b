// The program's message boxes as the operator meets them: a box with a short text and a long
// title is wide enough for the title bar to show the whole title.
#include "ui_environment.h"

#include "mfc/win_app.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetMessageBoxHook(nullptr);
        AfxInstallQtDialogHooks();
    }
    void TearDown() override { SetMessageBoxHook(previous_); }

    // Shows the box through the program's hook and answers the widths of the box and of its
    // title in the bold font title bars use, read while the box is up.
    struct Widths {
        int box = 0;
        int title = 0;
    };
    Widths Show(const char* text, const char* caption) {
        Widths widths;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            QFont bold = box->font();
            bold.setBold(true);
            widths.box = box->width();
            widths.title = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            box->accept();
        });
        poll.start(10);
        EXPECT_EQ(MessageBoxA(0, text, caption, MB_OK | MB_ICONEXCLAMATION), IDOK);
        return widths;
    }

private:
    MessageBoxHook previous_;
};

TEST_F(MessageBoxTest, AShortTextUnderALongTitleLeavesRoomForTheTitleAndTheBarsButtons) {
    const Widths shown = Show("Bad file.", "Unable to Open the Selected Source File for Reading");
    ASSERT_GT(shown.title, 0) << "the box never showed";
    // The title, with the picture and the three buttons of the bar beside it.
    EXPECT_GE(shown.box, shown.title + 100);
}

} // namespace
