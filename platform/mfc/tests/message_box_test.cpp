// The program's message boxes as the operator meets them: a box with a short text and a long
// title is wide enough for the title bar to show the whole title; several boxes up at once each
// answer their own button; the box about a minimised window shows over the main window.
#include "ui_environment.h"

#include "mfc/win_app.h"
#include "mfc/window_placement.h"
#include "testing/ui/queued_input.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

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

// Three boxes up at once, each shown while the one before waits (as radios lost together tell
// their failures), answered out of order by clicks queued as the window system queues them:
// every box closes at its own OK, whichever is the newest, and each call answers OK.
TEST_F(MessageBoxTest, EveryBoxUpAnswersItsOwnButtonInAnyOrder) {
    constexpr int kBoxes = 3;
    const std::vector<int> order = {1, 0, 2};
    const auto textOf = [](int n) { return "Radio " + std::to_string(n) + " is not answering."; };
    std::vector<QPointer<QMessageBox>> boxes(kBoxes);
    const auto up = [&](int n) { return boxes[n] && boxes[n]->isVisible(); };
    std::vector<std::vector<bool>> upAfterClicks;
    std::size_t clicked = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                for (int n = 0; n < kBoxes; ++n)
                    if (box->text().toStdString() == textOf(n)) boxes[n] = box;
        if (clock.elapsed() > 10000) {
            // A box that ignores its click would leave the test waiting: close them all.
            operatorHand.stop();
            for (const QPointer<QMessageBox>& box : boxes)
                if (box) box->done(QMessageBox::Cancel);
            return;
        }
        if (clicked == 0) {
            if (!up(0) || !up(1) || !up(2)) return;
        } else {
            if (up(order[clicked - 1])) return; // the last click has not closed its box yet
            std::vector<bool> state;
            for (int n = 0; n < kBoxes; ++n)
                state.push_back(up(n));
            upAfterClicks.push_back(state);
        }
        if (clicked == order.size()) {
            operatorHand.stop();
            return;
        }
        QueueClick(boxes[order[clicked]]->button(QMessageBox::Ok));
        ++clicked;
    });
    operatorHand.start(10);

    std::vector<int> answers(kBoxes, 0);
    std::function<void(int)> show = [&](int n) {
        if (n + 1 < kBoxes) QTimer::singleShot(0, [&, n] { show(n + 1); });
        answers[n] = MessageBoxA(0, textOf(n).c_str(), "Engine Open", MB_OK | MB_ICONEXCLAMATION);
    };
    show(0);
    RunUntil([&] { return !operatorHand.isActive(); });

    const std::vector<std::vector<bool>> expected = {
        {true, false, true}, {false, false, true}, {false, false, false}};
    EXPECT_EQ(upAfterClicks, expected);
    EXPECT_EQ(answers, std::vector<int>(kBoxes, IDOK));
}

// A box about a window inside the main window opens over that window; about one minimised to its
// icon (at the foot of the main window), over the main window.
TEST_F(MessageBoxTest, TheBoxOfAMinimisedWindowOpensOverTheMainWindow) {
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(100, 100, 900, 700);
    // As the framework's child frames are: the sub-window is the frame's own widget.
    QMdiSubWindow* child = area->addSubWindow(new QWidget);
    child->setGeometry(400, 300, 300, 200);
    main.show();
    child->show();
    ProcessPendingEvents();
    const QPoint mainCentre = main.mapToGlobal(main.rect().center());
    const QPoint childCentre = child->mapToGlobal(child->rect().center());
    ASSERT_GT((childCentre - mainCentre).manhattanLength(), 100);

    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "shown");
        if (minimised) child->showMinimized();
        ProcessPendingEvents();
        QWidget box;
        box.resize(200, 100);
        AfxPlaceOverWindow(&box, child);
        const QPoint centre = QRect(box.pos(), box.size()).center();
        const QPoint expected = minimised ? mainCentre : childCentre;
        EXPECT_LE((centre - expected).manhattanLength(), 4);
    }
}

} // namespace
