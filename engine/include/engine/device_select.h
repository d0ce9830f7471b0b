// CDeviceSelect: picks a device type from the models the core library describes, filtered by
// the kind of list (m_mode). On IDOK m_type holds the chosen type; Cancel leaves it at 255.
// C++ only; the dialog runs modally on the UI thread.
#pragma once

#include "engine/engine_api.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

class ENGINE_API CDeviceSelect : public CDialog {
public:
    explicit CDeviceSelect(CWnd* parent = nullptr);

    BYTE m_type = 255; // in: the type to preselect; out: the chosen type
    BYTE m_mode = 0;   // 0/2 radios, 1 decoders, 4 navigation, 5 auxiliary, 6 audio switchers, 7 all
    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDblclkList();
    DECLARE_MESSAGE_MAP()
};
