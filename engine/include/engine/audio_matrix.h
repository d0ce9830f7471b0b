// CAudioMatrix: the external audio matrix switcher, its model, which radio feeds each switch
// input and which sound card input of which workstation each switch output feeds. OK writes
// the [AudioSwitcher] section and every radio's SwitchInput; Cancel writes nothing. C++ only;
// modal on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "engine/scan_records.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/list_ctrl.h"

class ENGINE_API CAudioMatrix : public CDialog {
public:
    // `caption` (null: the product's default) is kept; the window shows its template caption.
    CAudioMatrix(const char* iniFile, const char* caption, CWnd* parent = nullptr);

    device m_device; // the switcher: Type the model, Option1 the channels, Option2 the first
    const char* m_iniFile;
    CString m_caption;
    CListCtrl m_inputMap;
    CListCtrl m_outputMap;
    CComboBox m_typeList;

    void OnSelchangeAudioDevice();
    void OnInputConnect();
    void OnInputClear();
    void OnOutputConnect();
    void OnOutputClear();
    void OnDblclkInputMap(NMHDR* header, LRESULT* result);
    void OnDblclkOutputMap(NMHDR* header, LRESULT* result);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
