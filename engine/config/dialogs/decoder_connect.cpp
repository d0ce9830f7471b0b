/*
 * Asks which installed radio a decoder is attached to and returns its index in m_radios. The list
 * shows the names of valid records whose device class is a radio or a decoding radio. OnOK turns
 * the chosen name back into an array index, stores it in m_radio and closes. The caller supplies
 * m_radios before the dialog opens, and both passes over it are limited by InstalledRadios.
 */
#include "mfc/precompiled.h"

#include "engine/decoder_connect.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"

#include "dravik/device_descriptor.h"
#include "engine/scan_records.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <algorithm>

using namespace config_dialogs;

BEGIN_MESSAGE_MAP(CDecoderConnect, CDialog)
// A double-click confirms the choice, as in the other two choosers.
ON_LBN_DBLCLK(IDC_DEVICE_LIST, OnDblclkList)
END_MESSAGE_MAP()

CDecoderConnect::CDecoderConnect(const char* iniFile, CWnd* parent)
    : CDialog(IDD_DEVICE_SELECTION, parent), m_iniFile(iniFile) {}

void CDecoderConnect::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DEVICE_LIST, m_list);
}

// The file's count, kept within the caller's array.
int CDecoderConnect::InstalledRadios() const {
    // A null m_radios counts as no radios, which keeps both loops from touching it. A negative or
    // oversized number in the file is clamped to 0 or kMaxRadios.
    int n = config::ReadInt(m_iniFile, "Orvane", "RadiosInstalled", 0);
    return m_radios ? std::clamp(n, 0, kMaxRadios) : 0;
}

BOOL CDecoderConnect::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    SetWindowText("Radio Connection");
    SetDlgItemText(IDC_PROMPT, "Select the radio this decoder is connected to:");
    int n = InstalledRadios();
    for (int i = 0; i < n; ++i) {
        const device& record = m_radios[i];
        if (record.Type == 0) continue;
        Device descriptor(record.Type);
        BYTE deviceClass = descriptor.DeviceClass();
        if (descriptor.IsValid() &&
            (deviceClass == DEVICE_CLASS_RADIO || deviceClass == DEVICE_CLASS_DECODING_RADIO))
            m_list.AddString(config::FieldText(record.radio_name, sizeof record.radio_name).c_str());
    }
    return TRUE;
}

void CDecoderConnect::OnOK() {
    int selected = m_list.GetCurSel();
    if (selected < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // List positions do not match array positions because some records are left out, so the record
    // is found by its name. When names are equal, the lowest index wins.
    CString text = m_list.GetText(selected);
    int n = InstalledRadios();
    for (int i = 0; i < n; ++i) {
        if (text == config::FieldText(m_radios[i].radio_name, sizeof m_radios[i].radio_name)) {
            m_radio = BYTE(i);
            EndDialog(IDOK);
            return;
        }
    }
    // Reached when no record bears the chosen name; the dialog stays open and m_radio is
    // untouched.
    MessageBeep(MB_ICONINFORMATION);
}

void CDecoderConnect::OnDblclkList() {
    OnOK();
}
