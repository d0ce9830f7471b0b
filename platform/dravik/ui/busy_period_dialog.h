// The core library's busy note behind CScanApp::BusyPeriodStart: a small modeless window over
// the caller's window, titled by the caller, with one line of text that the work changes as
// it goes on. It repaints at once on every change, without running other events, since the
// work holds the UI thread while it shows.
#pragma once

#include "mfc/dialog.h"

inline constexpr UINT IDD_BUSY_PERIOD = 1687;
inline constexpr UINT IDC_BUSY_PERIOD_TEXT = 29802;

class CBusyPeriodDialog : public CDialog {
public:
    CBusyPeriodDialog() = default;
    // Shows the note built from `templateId` over `parent` (null: the main window).
    BOOL Open(UINT templateId, CWnd* parent, const std::string& title, const std::string& text);
    void SetTitle(const std::string& title);
    void SetText(const std::string& text);
    CString GetText() const;
};

// Makes CScanApp's busy periods show CBusyPeriodDialog.
void InstallBusyPeriodDialog();
