// Shared by the configuration dialogs' tests: a private home whose configuration file the
// application object names, the box and beep recorder, and a way to act on a modal dialog
// once it is up.
#pragma once

#include "mfc/tests/ui_environment.h"
#include "testing/by_value.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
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
#include <memory>
#include <set>
#include <string>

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

// The dialog as it is up, and its template: what its initialisation filled in must fit too.
inline void Photograph(CDialog& dialog, const char* name) {
    ASSERT_NE(dialog.GetWidget(), nullptr);
    ExpectScreenshot(dialog.GetWidget(), name);
    std::set<std::string> problems;
    for (const std::string& problem : LintDialogTemplate(*dialog.GetTemplate()))
        problems.insert(problem);
    for (const std::string& problem : LintDialogWindow(dialog))
        problems.insert(problem);
    for (const std::string& problem : problems)
        ADD_FAILURE() << name << ": " << problem;
}

class DialogsTest : public TemporaryHomeTest {
protected:
    const char* File() const { return file_.c_str(); }
    void WriteFile(const std::string& text) const {
        std::ofstream out(file_, std::ios::trunc);
        out << text;
    }
    std::string ReadFile() const { return FileContents(file_); }
    std::string Key(const char* section, const char* key, const char* missing = "<absent>") const {
        char value[512];
        GetPrivateProfileStringA(section, key, missing, value, sizeof value, File());
        return value;
    }
    bool Has(const std::string& text) const { return ReadFile().find(text) != std::string::npos; }

    std::string file_ = CScanApp::GetScanApp()->ConfigurationFile();
    DialogRecorder recorder_;
};

// ---- Whether a call shows any modal window (CConfig's and the entry points' tests) ----
// A window that does come is noted and escaped, so the call returns either way.
inline bool ShowsAModalWindow(const std::function<void()>& call) {
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            QApplication::postEvent(modal, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        }
    });
    call();
    QCoreApplication::processEvents(); // a timer left by a call that showed nothing fires here
    return shown;
}

// Arms a watch for the modal dialog of type T: once up, it is noted in `seen` (which must
// outlive the dialog) and ended with `result`.
template <class T> std::function<void(bool&)> EndsWith(int result) {
    return [result](bool& seen) {
        WhenShown<T>([&seen, result](T& dialog) {
            seen = true;
            dialog.EndDialog(result);
        });
    };
}

// ---- Acting on a modal dialog (the global radio configuration's tests) ----
// Runs `dialog` modally with `act` on it once it is up; a dialog that `act` left open is
// cancelled. Answers the dialog's result. The closed window's controls go by deferred
// deletion, done here, so that the test program's end finds none of them waiting.
template <class T> INT_PTR RunActing(T& dialog, const std::function<void(T&)>& act) {
    WhenShown<T>([&act](T& shown) {
        act(shown);
        if (shown.GetSafeHwnd() && shown.IsWindowVisible()) Press(shown, IDCANCEL);
    });
    const INT_PTR result = dialog.DoModal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
