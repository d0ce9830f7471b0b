// Shared by the configuration dialogs' tests: a private home whose configuration file the
// application object names, the box and beep recorder, and a way to act on a modal dialog
// once it is up.
#pragma once

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/scan_app.h"
#include "mfc/dialog.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

// Runs `act` on the modal dialog of type T once it is up; a dialog that never comes ends the
// run through the time-out instead of hanging the test.
template <class T> void WhenShown(std::function<void(T&)> act) {
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [act, poll](int tries) {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = modal ? dynamic_cast<T*>(CWnd::FromWidget(modal)) : nullptr) {
            act(*dialog);
            return;
        }
        if (tries > 0)
            QTimer::singleShot(10, [poll, tries] { (*poll)(tries - 1); });
        else if (modal)
            QApplication::postEvent(modal, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    };
    QTimer::singleShot(0, [poll] { (*poll)(500); });
}

inline void Press(CWnd& dialog, UINT id) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// A control's notification, as the control sends it.
inline void Notify(CWnd& dialog, UINT id, UINT code) {
    CWnd* control = dialog.GetDlgItem(id);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), control ? LPARAM(control->m_hWnd) : 0);
}

// Types into an edit and lets the focus leave it, as the operator does.
inline void TypeAndLeave(CWnd& dialog, UINT id, const char* text, UINT notify = EN_KILLFOCUS) {
    dialog.SetDlgItemText(id, text);
    Notify(dialog, id, notify);
}

inline void Photograph(CDialog& dialog, const char* name) {
    ASSERT_NE(dialog.GetWidget(), nullptr);
    ExpectScreenshot(dialog.GetWidget(), name);
    for (const std::string& problem : LintDialogTemplate(*dialog.GetTemplate()))
        ADD_FAILURE() << name << ": " << problem;
}

class DialogsTest : public TemporaryHomeTest {
protected:
    const char* File() const { return file_.c_str(); }
    void WriteFile(const std::string& text) const {
        std::ofstream out(file_, std::ios::trunc);
        out << text;
    }
    std::string ReadFile() const {
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string Key(const char* section, const char* key, const char* missing = "<absent>") const {
        char value[512];
        GetPrivateProfileStringA(section, key, missing, value, sizeof value, File());
        return value;
    }
    bool Has(const std::string& text) const { return ReadFile().find(text) != std::string::npos; }

    std::string file_ = CScanApp::GetScanApp()->ConfigurationFile();
    DialogRecorder recorder_;
};
