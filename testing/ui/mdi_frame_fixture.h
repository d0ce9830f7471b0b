// An application and its MDI main frame, for the framework's and the toolkit's tests. Open loads
// a frame of class `Frame` from resource `frameId` as the application's main window (900 x 700
// unless told); Close destroys it; the fixture closes what is open and ends the application when
// a test ends.
#pragma once

#include "mfc/tests/ui_environment.h"
#include "mfc/win_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class Frame> class MdiFrameFixture : public ::testing::Test {
protected:
    MdiFrameFixture(std::string appName, UINT frameId) : appName_(std::move(appName)), frameId_(frameId) {}
    void SetUp() override { app = std::make_unique<CWinApp>(appName_.c_str()); }
    void TearDown() override {
        Close();
        app.reset();
        ProcessPendingEvents();
    }
    Frame* Open(int width = 900, int height = 700) {
        Close();
        frame = new Frame;
        EXPECT_TRUE(frame->LoadFrame(frameId_));
        app->m_pMainWnd = frame;
        frame->MoveWindow(0, 0, width, height);
        return frame;
    }
    void Close() {
        if (!frame) return;
        app->m_pMainWnd = nullptr;
        if (frame->m_hWnd) frame->DestroyWindow();
        frame = nullptr;
        ProcessPendingEvents();
    }

    std::unique_ptr<CWinApp> app;
    Frame* frame = nullptr;

private:
    std::string appName_;
    UINT frameId_;
};
