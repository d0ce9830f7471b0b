// CFreqFormat: how HF frequencies are shown, kHz (index 0) or MHz (index 1), as a pair of
// radio buttons.
#pragma once

#include "mfc/dialog.h"

class CFreqFormat : public CDialog {
public:
    explicit CFreqFormat(CWnd* parent = nullptr);

    // The checked button of the group; -1 none.
    int m_index = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    DECLARE_MESSAGE_MAP()
};
