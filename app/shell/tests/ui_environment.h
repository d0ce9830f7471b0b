// One offscreen QApplication per test program with the framework's message pump, and a wait
// that runs Qt's loop until a condition holds or a time-out passes.
#pragma once

#include "mfc/win_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class ShellUiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "app_shell_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        AfxInstallMessagePump();
    }
    void TearDown() override {
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
};

inline ::testing::Environment* const shell_ui_environment =
    ::testing::AddGlobalTestEnvironment(new ShellUiEnvironment);

inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
