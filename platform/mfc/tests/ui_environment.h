// One QApplication per test program (offscreen), with the framework's message pump, and a
// wait that runs Qt's loop until a condition holds or a time-out passes. Every widget layer's
// tests include it; each test program is one source file.
#pragma once

#include "mfc/appearance.h"
#include "mfc/win_app.h"
#include "sanitizer_options.h"
#include "testing/ui/offscreen_screens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The pinned platform: screenshots and layouts come out the same on every machine.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_FONT_DPI", "96");
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
        static int argc = 1;
        static char name[] = "veltrim_ui_test";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
        AfxPinPlatform();
        AfxInstallMessagePump();
    }
    void TearDown() override {
        RemoveScreensBeforeExit();
        delete application_;
        application_ = nullptr;
    }

private:
    QApplication* application_ = nullptr;
};

inline ::testing::Environment* const ui_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// Runs Qt's event loop until `done` answers true; false when `timeoutMs` passes first.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then so the condition is looked at even when nothing happens.
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets Qt deliver what is already queued (deferred deletions included).
inline void ProcessPendingEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
