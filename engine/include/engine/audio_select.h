// CAudioSelect: where one receiver's audio comes in, which output monitors it and how the
// digital audio path filters it. The caller sets the four values from the record (and a
// title), runs the dialog and copies them back on IDOK; m_audioOutput follows each change of
// the input. C++ only; modal on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

class Device;

class ENGINE_API CAudioSelect : public CDialog {
public:
    // `descriptor` (the model's, or null) decides the extra input entries.
    CAudioSelect(const char* iniFile, const Device* descriptor, CWnd* parent = nullptr);

    CString m_title;
    const Device* m_descriptor;
    int m_audioInput = -1;
    int m_audioOutput = -4;
    int m_audioMonitor = -4;
    int m_dspRole = 1;
    const char* m_iniFile;

    CComboBox m_inputList;
    CComboBox m_monitorList;
    CComboBox m_roleList;

    void OnSelchangeAudioSelect();
    void OnSelchangeAudioOutput();
    void OnSelchangeDSPRole();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
