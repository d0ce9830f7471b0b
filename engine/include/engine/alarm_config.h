// CAlarmConfig: the alarms of [Alarms], level 1 to 25, with Change, Add, Remove and Test.
// Every change is stored at once; there is no Cancel.
#pragma once

#include "engine/engine_api.h"
#include "mfc/dialog.h"
#include "mfc/list_ctrl.h"

#include <string>

class ENGINE_API CAlarmConfig : public CDialog {
public:
    static constexpr int kLevels = 25;

    CAlarmConfig(const char* iniFile, CWnd* parent = nullptr);
    // Silences any alarm still sounding (a test).
    ~CAlarmConfig() override;

    // Slot i holds level i + 1; an empty slot ends the list. Held whole: a hand-edited entry
    // longer than the editor takes is kept as it stands.
    std::string m_alarms[kLevels];
    CListCtrl m_list;
    const char* m_iniFile;

    // false when the file could not be written (the operator has been told).
    bool Save();
    void Summarize();

    void OnChange();
    void OnNew();
    void OnDelete();
    void OnTest();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    // The slot of the first selected row, or -1 after telling the operator.
    int SelectedSlot();
};
