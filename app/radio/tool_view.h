// CToolView: the column of four large scanning buttons that Compact View shows at the radio
// window's left edge in place of its "Scan" bar.
#pragma once

#include "dravik/ui/window_bases.h"
#include "toolkit/button.h"

class CRadioFrame;

class CToolView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CToolView)
public:
    enum { IDD = 29383 };
    // The buttons' ids are the commands they give the radio window.
    static constexpr UINT IDC_RESUME = 27038;
    static constexpr UINT IDC_APPLY_LOCK_OUTS = 27029;
    static constexpr UINT IDC_PAUSE = 27037;
    static constexpr UINT IDC_LOCK_OUT = 27034;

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

private:
    // The parent frame when it is a radio window, else null.
    CRadioFrame* GetRadioFrame() const;

public:
    CXTPButton m_resume;
    CXTPButton m_applyLockOuts;
    CXTPButton m_pause;
    CXTPButton m_lockOut;
};
