// Long work on the UI thread: past a tenth of a second the wait cursor shows and the program's
// waiting work (timers, posted events, repaints) runs between its steps, its report first; the
// cursor goes when the work ends; code deep in a walk steps the innermost work of the thread.
#include "mfc/tests/ui_environment.h"

#include "dravik/ui/long_work.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LongWorkTest, WaitingWorkRunsDuringALongWalkUnderTheWaitCursor) {
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    std::vector<std::size_t> reports;
    {
        CLongWork work([&](std::size_t done) { reports.push_back(done); });
        QElapsedTimer clock;
        clock.start();
        while (!timerRan && clock.elapsed() < 20000)
            work.Step();
        EXPECT_TRUE(timerRan) << "the timer waited for the walk's end";
        EXPECT_TRUE(work.Shown());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ASSERT_FALSE(reports.empty());
        EXPECT_GT(reports.back(), 0u);
        EXPECT_LE(reports.back(), work.Done());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(LongWorkTest, AShortWalkShowsNothingAndStepsGoToTheInnermostWork) {
    CLongWork::StepCurrent(); // no work: nothing happens
    CLongWork outer;
    CLongWork::StepCurrent();
    {
        CLongWork inner;
        CLongWork::StepCurrent();
        CLongWork::StepCurrent();
        EXPECT_EQ(inner.Done(), 2u);
        EXPECT_FALSE(inner.Shown());
    }
    CLongWork::StepCurrent();
    EXPECT_EQ(outer.Done(), 2u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
