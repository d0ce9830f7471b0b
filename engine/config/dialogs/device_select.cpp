#include "mfc/precompiled.h"

#include "engine/device_select.h"

#include "config/dialogs/dialog_ids.h"

#include "dravik/device_descriptor.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <cstring>

namespace {

using namespace config_dialogs;

struct ModeText {
    const char* title; // null: the template's own
    const char* prompt;
};

ModeText TextOf(BYTE mode) {
    switch (mode) {
    case 0:
    case 2:
        return {"Radio Selection", "The following radios are supported:"};
    case 1:
        return {"Decoder Selection", "The following decoders are supported:"};
    case 4:
        return {"Navigation Device Selection", "The following navigation devices are supported:"};
    case 6:
        return {"Audio Switch Selection", "The following audio switchers are supported:"};
    case 7:
        return {"Device Selection", "The following devices are supported:"};
    default:
        return {nullptr, nullptr};
    }
}

bool Offered(BYTE mode, BYTE deviceClass) {
    switch (mode) {
    case 0:
    case 2:
        return deviceClass == DEVICE_CLASS_RADIO || deviceClass == DEVICE_CLASS_DECODING_RADIO;
    case 1:
        return deviceClass == DEVICE_CLASS_TONE_READER || deviceClass == DEVICE_CLASS_POSITIONING ||
               deviceClass == DEVICE_CLASS_AUXILIARY;
    case 4:
        return deviceClass == DEVICE_CLASS_POSITIONING;
    case 5:
        return deviceClass == DEVICE_CLASS_AUXILIARY;
    case 6:
        return deviceClass == DEVICE_CLASS_AUDIO_SWITCHER;
    default:
        return true;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CDeviceSelect, CDialog)
ON_LBN_DBLCLK(IDC_DEVICE_LIST, OnDblclkList)
END_MESSAGE_MAP()

CDeviceSelect::CDeviceSelect(CWnd* parent) : CDialog(IDD_DEVICE_SELECTION, parent) {}

void CDeviceSelect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DEVICE_LIST, m_list);
}

BOOL CDeviceSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    ModeText text = TextOf(m_mode);
    if (text.title) {
        SetWindowText(text.title);
        SetDlgItemText(IDC_PROMPT, text.prompt);
    }
    for (int t = 1; t <= kHighestRadioType; ++t) {
        Device descriptor(t);
        if (descriptor.Type() != t || !Offered(m_mode, descriptor.DeviceClass())) continue;
        m_list.AddString(descriptor.DisplayName());
    }
    if (m_type <= kHighestRadioType) {
        Device wanted(m_type);
        // Exact text: a name the mode filtered out preselects nothing.
        if (wanted.IsValid()) m_list.SetCurSel(m_list.FindStringExact(-1, wanted.DisplayName()));
    }
    return TRUE;
}

void CDeviceSelect::OnOK() {
    int selected = m_list.GetCurSel();
    if (selected < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    CString text = m_list.GetText(selected);
    int t = 0;
    for (; t <= kHighestRadioType; ++t)
        if (Device(t).IsValid() && text == Device(t).DisplayName()) break;
    // A name no description carries is no choice.
    if (t > kHighestRadioType) return OnCancel();
    m_type = BYTE(t);
    EndDialog(IDOK);
}

void CDeviceSelect::OnCancel() {
    m_type = 255;
    EndDialog(IDCANCEL);
}

void CDeviceSelect::OnDblclkList() {
    OnOK();
}
