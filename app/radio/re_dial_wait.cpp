#include "mfc/precompiled.h"

#include "radio/re_dial_wait.h"

#include "mfc/range_controls.h"
#include "mfc/window_placement.h"
#include "mfc/wnd_messages.h"

BEGIN_MESSAGE_MAP(CReDialWait, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CReDialWait::CReDialWait(std::string name, CWnd* parent)
    : CDialog(IDD_REDIAL_WAIT, parent), m_name(std::move(name)) {}

BOOL CReDialWait::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_REDIAL_NAME, m_name.c_str());
    // Over the radio window it is about (its owner is the window's frame, which would otherwise
    // centre it over the main window, where every radio's wait went), clear of another's wait.
    AfxPlaceOverWindow(GetWidget(), m_pParentWnd ? m_pParentWnd->GetWidget() : nullptr);
    m_counter = 0;
    SetTimer(kReDialTimer, kReDialTickMs, nullptr);
    return TRUE;
}

void CReDialWait::OnTimer(UINT_PTR id) {
    if (id != kReDialTimer) return;
    ++m_counter;
    SendDlgItemMessage(IDC_REDIAL_PROGRESS, PBM_SETPOS, WPARAM(m_counter), 0);
    if (m_counter >= kReDialTicks) {
        KillTimer(kReDialTimer);
        EndDialog(IDOK);
        if (m_pParentWnd) ::PostMessage(m_pParentWnd->GetSafeHwnd(), WM_REDIAL_WAIT_OVER, 0, 0);
    }
}
