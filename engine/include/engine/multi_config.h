// CMultiConfig: two pairs of configured radios, A and B, each a primary and a secondary,
// kept in the [MultiRadio] section for high performance scanning. OK writes the section;
// with fewer than two radios the dialog tells so and cancels itself. C++ only; modal on the
// UI thread.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

class ENGINE_API CMultiConfig : public CDialog {
public:
    explicit CMultiConfig(const char* iniFile, CWnd* parent = nullptr);
    ~CMultiConfig() override;

    BYTE m_radioCount = 0;
    const char* m_iniFile;
    // Pair A primary and secondary, pair B primary and secondary.
    CComboBox m_pairA1;
    CComboBox m_pairA2;
    CComboBox m_pairB1;
    CComboBox m_pairB2;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
