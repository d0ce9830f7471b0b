// The System Builder opened as the program opens it (command 29217 of the main frame) in a
// temporary home, against the loopback server, with the boxes and beeps recorded; and the
// operator's reading of the result tree.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "dravik/protected_data.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "testing/radio_database/radio_database_server.h"
#include "testing/temporary_home.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_module.h"
#include "web_database/web_service.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline constexpr int kWaitMs = 20000;

class SystemBuilderTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        InstallWebDatabaseWindows();
        Write("Endpoint", server_.Endpoint());
        Write("UserName", "alice");
        Write("Password", ProtectText("secret", PasswordPlace(server_.Endpoint())));
        // Every test asks the server; the cache has its own tests.
        app.WriteProfileInt(kSystemBuilderSection, "Cache_limit", 0);
    }
    void TearDown() override {
        if (frame) {
            app.m_pMainWnd = nullptr;
            if (frame->m_hWnd) frame->SendMessage(WM_CLOSE);
            frame = nullptr;
        }
        ProcessPendingEvents();
    }

    void Write(const char* key, const std::string& value) {
        app.WriteProfileStringA(kSystemBuilderSection, key, value.c_str());
    }
    void WriteInt(const char* key, int value) { app.WriteProfileInt(kSystemBuilderSection, key, value); }

    // Opens the main frame and the System Builder from its command, and waits for the queue.
    CSystemBuilder* Open() {
        if (!frame) {
            app.RegisterDocTemplates();
            frame = new CMainFrame;
            EXPECT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
            app.m_pMainWnd = frame;
        }
        frame->SendMessage(WM_COMMAND, ID_SYSTEM_BUILDER);
        view = frame->systemBuilderFrame
                   ? dynamic_cast<CSystemBuilder*>(frame->systemBuilderFrame->GetActiveView())
                   : nullptr;
        EXPECT_NE(view, nullptr);
        WaitIdle();
        return view;
    }
    // The operator types the password (the field loses the focus) and double-clicks the tree,
    // which opens the countries selected.
    void TypePasswordAndOpenCountries(const char* text) {
        CWnd* password = view->GetDlgItem(IDC_SB_PASSWORD);
        ASSERT_NE(password, nullptr);
        password->SetWindowText(text);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SB_PASSWORD, EN_KILLFOCUS), LPARAM(password->m_hWnd));
        NMHDR doubleClick{view->Tree().m_hWnd, IDC_SB_TREE, NM_DBLCLK};
        view->SendMessage(WM_NOTIFY, IDC_SB_TREE, reinterpret_cast<LPARAM>(&doubleClick));
    }
    void WaitIdle() {
        if (view) {
            EXPECT_TRUE(RunUntil([&] { return !view->Busy(); }, kWaitMs));
        }
        ProcessPendingEvents();
    }

    std::vector<std::string> Operations() const {
        std::vector<std::string> names;
        for (const auto& request : server_.Requests())
            names.push_back(request.operation);
        return names;
    }
    std::vector<std::string> Children(HTREEITEM item) {
        std::vector<std::string> texts;
        CTreeCtrl& tree = view->Tree();
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            texts.push_back(std::string(tree.GetItemText(child)));
        return texts;
    }
    HTREEITEM Child(HTREEITEM item, const std::string& text) {
        CTreeCtrl& tree = view->Tree();
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            if (std::string(tree.GetItemText(child)) == text) return child;
        return nullptr;
    }

    RadioDatabaseServer server_;
    CVeltrimApp app;
    CMainFrame* frame = nullptr;
    CSystemBuilder* view = nullptr;
    DialogRecorder dialogs;
};
