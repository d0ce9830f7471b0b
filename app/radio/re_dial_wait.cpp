#include "mfc/precompiled.h"

#include "radio/re_dial_wait.h"

#include "mfc/range_controls.h"
#include "mfc/wnd_messages.h"

BEGIN_MESSAGE_MAP(CReDialWait, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CReDialWait::CReDialWait(std::string name, CWnd* parent)
    : CDialog(IDD_REDIAL_WAIT, parent), m_name(std::move(name)) {}

BOOL CReDialWait::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_REDIAL_NAME, m_name.c_str());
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
    }
}
