#include "mfc/precompiled.h"

#include "engine/device_wait_windows.h"

#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/device_wait_dialogs.h"

#include "mfc/gdi.h"
#include "mfc/resources.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

using namespace config_dialogs;

namespace {

constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT kFollowMs = 500;

// The owner the engine names, else the active window: a wait may outlive the window that
// asked for it.
CWnd* OwnerWindow(uint32_t owner) {
    if (owner != 0)
        if (CWnd* wnd = CWnd::FromHandle(HWND(owner))) return wnd;
    return CWnd::GetActiveWindow();
}

int RunDeviceDialUp(uint32_t owner, uint16_t device) {
    if (!OnUiThread()) return IDOK; // nobody could answer a window on another thread
    CDialUpConnection dialog(device, OwnerWindow(owner));
    return dialog.DoModal() == IDCANCEL ? IDCANCEL : IDOK;
}

void RunDiagnostics(uint32_t owner, uint16_t device) {
    if (!OnUiThread()) {
        // Headless, as without the windows: the operator still finds the values in the log.
        std::fprintf(stderr, "Device Diagnostics (device %u)\n", unsigned(device));
        for (const DeviceDiagnosticsLine& line : DeviceDiagnostics(device))
            std::fprintf(stderr, "  %s %s\n", line.label, line.value.c_str());
        return;
    }
    CDeviceDiagnostics dialog(device, OwnerWindow(owner));
    dialog.DoModal();
}

// The wait drops the operator's input anyway; the captured mouse and the cursor say so.
void ShowWaitCursor(uint32_t owner, bool waiting) {
    if (!OnUiThread()) return;
    if (waiting) {
        QCursor* cursor = CursorFromHandle(AfxLoadCursor(IDC_WAIT_CURSOR));
        QGuiApplication::setOverrideCursor(cursor ? *cursor : QCursor(Qt::WaitCursor));
        if (CWnd* wnd = OwnerWindow(owner)) wnd->SetCapture();
        return;
    }
    ReleaseCapture();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

// ---- "Device Diagnostics" ------------------------------------------------------------------

CDeviceDiagnostics::CDeviceDiagnostics(uint16_t deviceHandle, CWnd* parent)
    : CDialog(IDD_DEVICE_DIAGNOSTICS, parent), m_device(deviceHandle) {}

BOOL CDeviceDiagnostics::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const DeviceDiagnosticsLine& line : DeviceDiagnostics(m_device))
        SetDlgItemText(UINT(line.control), line.value.c_str());
    return TRUE;
}

// ---- "Dial Up Connection" ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialUpConnection, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CDialUpConnection::CDialUpConnection(uint16_t deviceHandle, CWnd* parent)
    : CDialog(IDD_DIAL_UP_CONNECTION, parent), m_device(deviceHandle) {}

BOOL CDialUpConnection::OnInitDialog() {
    CDialog::OnInitDialog();
    const DialUpDialogText text = DialUpDialogOpen(m_device);
    SetWindowText(text.title.c_str());
    SetDlgItemText(IDC_DIAL_UP_SITE, text.site.c_str());
    SetDlgItemText(IDC_DIAL_UP_NUMBER, text.number.c_str());
    SetTimer(kFollowTimer, kFollowMs);
    Follow();
    return TRUE;
}

void CDialUpConnection::OnTimer(UINT_PTR id) {
    if (id == kFollowTimer) Follow();
}

void CDialUpConnection::Follow() {
    std::string status;
    const int end = DialUpDialogTick(m_device, &status);
    if (end != 0) {
        KillTimer(kFollowTimer);
        EndDialog(end);
        return;
    }
    SetDlgItemText(IDC_DIAL_UP_STATUS, status.c_str());
}

// Button 1 is "Recycle": it starts the dialogue's step again and leaves the dialog open.
void CDialUpConnection::OnOK() {
    OnRecycle();
}

void CDialUpConnection::OnRecycle() {
    DialUpDialogRecycle(m_device);
}

void InstallDeviceWaitDialogs() {
    DeviceWaitHooks hooks;
    hooks.dial_up = &RunDeviceDialUp;
    hooks.diagnostics = &RunDiagnostics;
    hooks.wait_cursor = &ShowWaitCursor;
    SetDeviceWaitHooks(hooks);
}
