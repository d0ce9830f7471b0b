/*
 * Tells the operator why a command did nothing, and keeps a count and the last reason for callers
 * that ask later. Each way of refusing goes through CountRefusal before any text is shown, so the
 * count rises even where there is no frame or status line to show it in. A notice shares the
 * frame's status bar but skips that step.
 */
#include "mfc/precompiled.h"

#include "mfc/refusal.h"

#include "mfc/frame.h"
#include "mfc/win_app.h"
#include "win/dialogs.h"

#include <QTimer>
#include <QWidget>

namespace {
// Widgets and their refusals live on the UI thread alone.
unsigned refusals_shown = 0;
std::string last_refusal;

void CountRefusal(const std::string& reason) {
    ++refusals_shown;
    last_refusal = reason;
}
} // namespace

unsigned RefusalsShown() {
    return refusals_shown;
}

std::string LastRefusal() {
    return last_refusal;
}

void ShowNotice(const std::string& text) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->ShowMessageFor(text.c_str(), kRefusalShownMs);
}

void ShowQuietRefusal(const std::string& reason) {
    CountRefusal(reason);
    ShowNotice(reason);
}

void ShowRefusal(const std::string& reason, UINT beep) {
    MessageBeep(beep);
    ShowQuietRefusal(reason);
}

void ShowRefusalBox(const std::string& reason, const std::string& caption) {
    // Counted first, because MessageBoxA returns only after the operator has answered.
    CountRefusal(reason);
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(HandleOf(CWnd::GetActiveWindow()), reason.c_str(), caption.c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void ShowRefusal(CWnd& statusLine, const std::string& reason, UINT beep) {
    CountRefusal(reason);
    MessageBeep(beep);
    QWidget* widget = statusLine.GetWidget();
    if (!statusLine.GetSafeHwnd() || !widget) return;
    const CString before = statusLine.GetWindowText();
    statusLine.SetWindowText(reason.c_str());
    const HWND line = statusLine.GetSafeHwnd();
    // The widget as the timer's context: a line destroyed meanwhile takes the timer with it.
    QTimer::singleShot(kRefusalShownMs, widget, [line, before, reason] {
        // Looked up again by handle, because the CWnd may have gone during the wait; a captured
        // reference would then dangle.
        CWnd* shown = CWnd::FromHandlePermanent(line);
        if (shown && shown->GetWindowText() == CString(reason.c_str())) shown->SetWindowText(before.c_str());
    });
}
