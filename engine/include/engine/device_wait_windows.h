// The windows of the device wait: "Device Diagnostics" after a wait that timed out, "Dial Up
// Connection" while a modem link dials, and the wait cursor "KQCursor". The program installs
// them when it starts its engine; until then the wait runs headless.
#pragma once

#include "engine/engine_api.h"
#include "mfc/dialog.h"

#include <cstdint>

// Dialog 0x652: what the engine knows of a device it could not get an answer from.
class ENGINE_API CDeviceDiagnostics : public CDialog {
public:
    explicit CDeviceDiagnostics(uint16_t deviceHandle, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    uint16_t m_device;
};

// Dialog 0x659: follows a modem link's dialogue every 500 ms. Ends with IDOK once the link no
// longer dials, IDCANCEL when it failed or the operator cancelled; "Recycle" breaks the
// dialogue's current step.
class ENGINE_API CDialUpConnection : public CDialog {
public:
    explicit CDialUpConnection(uint16_t deviceHandle, CWnd* parent = nullptr);

    void OnTimer(UINT_PTR id);
    void OnRecycle();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    void Follow();
    uint16_t m_device;
};

// Hands the two dialogs and the wait cursor to the engine's device wait (SetDeviceWaitHooks).
// Waits on other threads than the UI thread stay headless.
ENGINE_API void InstallDeviceWaitDialogs();
