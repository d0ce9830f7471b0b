#include "mfc/precompiled.h"

#include "dravik/ui/busy_period_dialog.h"

#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"

#include <QWidget>

namespace {

void FillBusyPeriodResources(CResourceModule& module) {
    DialogTemplate note{"", 0, 0, 220, 34, WS_POPUP | WS_CAPTION | DS_MODALFRAME};
    note.Add(dlg::LText("", IDC_BUSY_PERIOD_TEXT, 7, 12, 206, 10));
    module.AddDialog(IDD_BUSY_PERIOD, std::move(note));
}
ResourceModuleRegistration busyPeriodResources("Dravik busy note", &FillBusyPeriodResources);

// The repaint is synchronous so the note is current although the UI thread is busy.
void Repaint(CWnd* window) {
    if (QWidget* widget = window ? window->GetWidget() : nullptr) widget->repaint();
}

class BusyNote : public CScanApp::BusyPeriodNote {
public:
    ~BusyNote() override {
        if (dialog_.m_hWnd) dialog_.DestroyWindow();
    }
    BOOL Open(HWND window, UINT templateId, const std::string& title, const std::string& text) {
        CWnd* parent = window ? CWnd::FromHandlePermanent(window) : nullptr;
        return dialog_.Open(templateId, parent, title, text);
    }
    void SetTitle(const std::string& title) override { dialog_.SetTitle(title); }
    void SetText(const std::string& text) override { dialog_.SetText(text); }

private:
    CBusyPeriodDialog dialog_;
};

} // namespace

BOOL CBusyPeriodDialog::Open(UINT templateId, CWnd* parent, const std::string& title,
                             const std::string& text) {
    if (!parent) parent = AfxGetMainWnd();
    if (!Create(templateId, parent)) return FALSE;
    SetWindowText(title.c_str());
    if (CWnd* line = GetDlgItem(int(IDC_BUSY_PERIOD_TEXT))) line->SetWindowText(text.c_str());
    CenterWindow(parent);
    ShowWindow(SW_SHOWNOACTIVATE);
    Repaint(this);
    return TRUE;
}

void CBusyPeriodDialog::SetTitle(const std::string& title) {
    if (!m_hWnd) return;
    SetWindowText(title.c_str());
}

void CBusyPeriodDialog::SetText(const std::string& text) {
    CWnd* line = m_hWnd ? GetDlgItem(int(IDC_BUSY_PERIOD_TEXT)) : nullptr;
    if (!line) return;
    line->SetWindowText(text.c_str());
    Repaint(line);
}

CString CBusyPeriodDialog::GetText() const {
    CString text;
    if (CWnd* line = m_hWnd ? GetDlgItem(int(IDC_BUSY_PERIOD_TEXT)) : nullptr) line->GetWindowText(text);
    return text;
}

void InstallBusyPeriodDialog() {
    CScanApp::s_busyPeriodDialog = [](HWND window, UINT templateId, const std::string& title,
                                      const std::string& text) -> std::unique_ptr<CScanApp::BusyPeriodNote> {
        auto note = std::make_unique<BusyNote>();
        if (!note->Open(window, templateId, title, text)) return nullptr;
        return note;
    };
}
