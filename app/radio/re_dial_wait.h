// CReDialWait: the modal wait after a remote radio's link was lost. It counts 100 ticks of
// 200 ms on a progress bar and then ends with IDOK, posting WM_REDIAL_WAIT_OVER to its parent
// (the radio window resumes scanning at once, even while a box of another radio's holds the
// wait's loop from returning); Cancel ends it without resuming. It opens over its own radio
// window, clear of another radio's wait, so that radios lost at once each show theirs.
#pragma once

#include "mfc/dialog.h"

#include <string>

inline constexpr UINT IDD_REDIAL_WAIT = 28545;
inline constexpr UINT IDC_REDIAL_NAME = 27587;
inline constexpr UINT IDC_REDIAL_PROGRESS = 100;
inline constexpr UINT_PTR kReDialTimer = 1;
inline constexpr UINT kReDialTickMs = 200;
inline constexpr int kReDialTicks = 100;
inline constexpr UINT WM_REDIAL_WAIT_OVER = 0x7E40;

class CReDialWait : public CDialog {
public:
    explicit CReDialWait(std::string name, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    int Counter() const { return m_counter; }

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
    int m_counter = 0;
};
