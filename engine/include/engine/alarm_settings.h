// CAlarmSettings: the editor of one alarm's action: its kind and the wave file or command.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

#include <string>

class ENGINE_API CAlarmSettings : public CDialog {
public:
    // The longest path or command line the editor takes (a 230-byte slot with its terminator).
    static constexpr int kMaxText = 229;

    explicit CAlarmSettings(CWnd* parent = nullptr);
    ~CAlarmSettings() override;

    std::string m_action; // in and out
    int m_level = 0;      // the 0-based slot, shown as "Level %d" with m_level + 1
    CComboBox m_type;

    void OnFileButton();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
