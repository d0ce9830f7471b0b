#include "dravik/ui/select_radio_type.h"

#include "dravik/device_descriptor.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <string>

namespace {

const DialogTemplate& SelectRadioTypeTemplate() {
    static const DialogTemplate dialog = [] {
        DialogTemplate t{"Select Radio Type", 0, 0, 220, 186};
        t.Add(dlg::LText("Choose the type of radio:", IDC_STATIC, 7, 7, 206, 9))
            .Add(dlg::ListBox(IDC_RADIO_TYPE_LIST, 7, 18, 206, 142,
                              LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP))
            .Add(dlg::DefPushButton("OK", IDOK, 53, 166, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 117, 166, 50, 14));
        return t;
    }();
    return dialog;
}

std::vector<int> OfferedTypes() {
    std::vector<int> types;
    const CScanApp* app = CScanApp::GetScanApp();
    if (app)
        for (int type = 1; type < int(app->m_supportedRadioTypes.size()); ++type)
            if (app->m_supportedRadioTypes[type]) types.push_back(type);
    if (!types.empty()) return types;
    for (int type = 1; type < 256; ++type) {
        const Device descriptor(type);
        if (descriptor.IsValid() && (descriptor.DeviceClass() == DEVICE_CLASS_RADIO ||
                                     descriptor.DeviceClass() == DEVICE_CLASS_DECODING_RADIO))
            types.push_back(type);
    }
    return types;
}

} // namespace

BEGIN_MESSAGE_MAP(CSelectRadioType, CDialog)
ON_LBN_DBLCLK(IDC_RADIO_TYPE_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

CSelectRadioType::CSelectRadioType(CWnd* parent, int selectedType)
    : CDialog(&SelectRadioTypeTemplate(), parent), types_(OfferedTypes()), selectedType_(selectedType) {}

void CSelectRadioType::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RADIO_TYPE_LIST, list_);
}

BOOL CSelectRadioType::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!list_.m_hWnd) return TRUE;
    int highlighted = 0;
    for (int type : types_) {
        const Device descriptor(type);
        const char* name = descriptor.DisplayName() ? descriptor.DisplayName() : "";
        const int index = list_.AddString(*name ? name : ("Radio type " + std::to_string(type)).c_str());
        list_.SetItemData(index, static_cast<DWORD_PTR>(type));
        if (type == selectedType_) highlighted = index;
    }
    if (list_.GetCount() > 0) list_.SetCurSel(highlighted);
    return TRUE;
}

void CSelectRadioType::OnOK() {
    const int index = list_.m_hWnd ? list_.GetCurSel() : -1;
    if (index < 0) {
        MessageBeep(MB_ICONASTERISK);
        return;
    }
    selectedType_ = static_cast<int>(list_.GetItemData(index));
    EndDialog(IDOK);
}

void CSelectRadioType::OnListDoubleClick() {
    OnOK();
}

Radio* Radio::SelectRadio(CWnd* parent, int selectedType, DWORD flags) {
    (void)flags;
    CSelectRadioType chooser(parent, selectedType);
    if (chooser.DoModal() != IDOK || chooser.SelectedType() == 0) return nullptr;
    return Radio::CreateRadio(chooser.SelectedType());
}
