// CAlarmActivation: the modeless window that announces an alarm that keeps sounding, until
// "Silence". It owns itself once created; the current window is remembered here, and is the
// only one: a new alarm's window replaces it.
#include "mfc/precompiled.h"

#include "config/dialogs/alarm_actions.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/alarms.h"

#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog.h"
#include "mfc/win_app.h"
#include "mfc/wnd_messages.h"

#include <cstdio>
#include <string>

using namespace config_dialogs;

namespace {

class CAlarmActivation : public CDialog {
public:
    explicit CAlarmActivation(CWnd* parent) : CDialog(IDD_ALARM_ACTIVATION, parent) {}
    ~CAlarmActivation() override = default;

    std::string m_lines[4];
    std::string m_heading;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

CAlarmActivation* current_window = nullptr;

BEGIN_MESSAGE_MAP(CAlarmActivation, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CAlarmActivation::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (int line = 0; line < 4; ++line)
        DDX_Text(dx, int(IDC_ALARM_LINE1) + line, m_lines[line]);
    DDX_Text(dx, IDC_ALARM_HEADING, m_heading);
}

void CAlarmActivation::PostNcDestroy() {
    if (current_window == this) current_window = nullptr;
    delete this;
}

BOOL CAlarmActivation::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_heading.c_str());
    CenterWindow();
    return TRUE;
}

// "Silence": the silence destroys this window with every other trace of the alarm.
void CAlarmActivation::OnOK() {
    EndDialog(IDOK);
    scan_alarm_register(0);
}

BOOL CAlarmActivation::OnEraseBkgnd(CDC* dc) {
    CRect area;
    GetClientRect(&area);
    CBrush hatch;
    hatch.CreateHatchBrush(HS_BDIAGONAL, RGB(255, 255, 0));
    const COLORREF previous = dc->SetBkColor(RGB(255, 0, 0));
    // A hatch brush leaves its gaps to the background colour.
    dc->FillSolidRect(&area, RGB(255, 0, 0));
    dc->FillRect(&area, &hatch);
    dc->SetBkColor(previous);
    return TRUE;
}

} // namespace

namespace alarms {

void CloseActivationWindow() {
    CAlarmActivation* window = current_window;
    if (!window) return;
    window->DestroyWindow();
    // PostNcDestroy deleted it and cleared the pointer; one that never had a window is still here.
    if (current_window == window) {
        current_window = nullptr;
        delete window;
    }
}

void OpenActivationWindow(int level, const char* const lines[4]) {
    CloseActivationWindow();
    auto* window = new CAlarmActivation(AfxGetMainWnd());
    for (int line = 0; line < 4; ++line)
        window->m_lines[line] = lines[line] ? lines[line] : "";
    char heading[64];
    std::snprintf(heading, sizeof heading, "Alarm Level %d Activated!", level);
    window->m_heading = heading;
    current_window = window;
    if (!window->Create(IDD_ALARM_ACTIVATION, AfxGetMainWnd())) CloseActivationWindow();
}

} // namespace alarms
