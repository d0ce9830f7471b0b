// A main frame with a status bar, where refusals show their reason: made for a test and gone
// with it.
//
//   RefusalFrame main;
//   ... the operator's action ...
//   EXPECT_EQ(MainStatusMessage(), "Play refused: no recording file is open");
#pragma once

#include "mfc/frame.h"
#include "mfc/win_app.h"
#include "testing/ui/status_message.h"

#include <QMainWindow>
#include <QStatusBar>

#include <gtest/gtest.h>

class RefusalFrame {
public:
    RefusalFrame() {
        frame_ = new CFrameWnd; // deletes itself with its window
        EXPECT_TRUE(frame_->Create(nullptr, "Main"));
        if (auto* window = qobject_cast<QMainWindow*>(frame_->GetWidget()))
            window->setStatusBar(new QStatusBar);
        app_.m_pMainWnd = frame_;
    }
    ~RefusalFrame() {
        app_.m_pMainWnd = nullptr;
        if (frame_->m_hWnd) frame_->DestroyWindow();
    }
    RefusalFrame(const RefusalFrame&) = delete;
    RefusalFrame& operator=(const RefusalFrame&) = delete;

private:
    CWinApp app_{"Refusals"};
    CFrameWnd* frame_ = nullptr;
};
