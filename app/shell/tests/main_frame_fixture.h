// The main-frame tests' fixture: an application over a private home, and its main frame made
// from IDR_MAINFRAME as the operator gets it. Open makes a new frame (closing the one before);
// Close closes it as the operator does, so WM_CLOSE saves the layout and the command bars; the
// fixture closes what is still open when a test ends.
#pragma once

#include "ui_environment.h"

#include "mfc/cmd_ui.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// An update-UI element that remembers what the handler set.
class RecordingCmdUI : public CCmdUI {
public:
    std::optional<int> check;
    std::optional<BOOL> enabled;
    std::optional<std::string> text;
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int value) override { check = value; }
    void SetText(LPCSTR value) override { text = value ? value : ""; }
};

class MainFrameFixture : public TemporaryHomeTest {
protected:
    void TearDown() override {
        Close();
        ProcessPendingEvents();
    }
    CMainFrame* Open() {
        Close();
        frame = new CMainFrame;
        EXPECT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        app.mainFrame = frame;
        return frame;
    }
    void Close() {
        if (!frame) return;
        app.m_pMainWnd = nullptr;
        app.mainFrame = nullptr;
        if (frame->m_hWnd) frame->SendMessage(WM_CLOSE);
        frame = nullptr;
        ProcessPendingEvents();
    }
    // What the frame's update handler sets for command `id`.
    RecordingCmdUI Update(UINT id) {
        RecordingCmdUI ui;
        ui.m_nID = id;
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }

    CVeltrimApp app;
    CMainFrame* frame = nullptr;
};
