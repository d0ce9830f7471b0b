// CToolView: the column of four large scanning buttons that Compact View shows at the radio
// window's left edge in place of its "Scan" bar.
#pragma once

#include "dravik/ui/window_bases.h"
#include "toolkit/button.h"

class CToolView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CToolView)
public:
    enum { IDD = 29383 };
    CToolView();
    ~CToolView() override;

    void OnInitialUpdate() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnLockOut();
    void OnPauseScanning();
    void OnApplyLockOuts();
    void OnResumeScanning();
    DECLARE_MESSAGE_MAP()

    CXTPButton m_resume;
    CXTPButton m_applyLockOuts;
    CXTPButton m_pause;
    CXTPButton m_lockOut;
};
