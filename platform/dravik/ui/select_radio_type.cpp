#include "mfc/precompiled.h"

#include "dravik/ui/select_radio_type.h"

#include "dravik/device_descriptor.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"

#include <string>

namespace {

const DialogTemplate& SelectRadioTypeTemplate() {
    static const DialogTemplate dialog =
        ListChooserTemplate("Select Radio Type", "Choose the type of radio:", IDC_RADIO_TYPE_LIST, 220, 186);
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

CSelectRadioType::CSelectRadioType(CWnd* parent, int selectedType)
    : CListChooser(&SelectRadioTypeTemplate(), parent, IDC_RADIO_TYPE_LIST), types_(OfferedTypes()),
      selectedType_(selectedType) {}

int CSelectRadioType::FillList() {
    int highlighted = 0;
    for (int type : types_) {
        const Device descriptor(type);
        const char* name = descriptor.DisplayName() ? descriptor.DisplayName() : "";
        const int index = AddLine(*name ? name : ("Radio type " + std::to_string(type)).c_str(), type);
        if (type == selectedType_) highlighted = index;
    }
    return highlighted;
}

Radio* Radio::SelectRadio(CWnd* parent, int selectedType, DWORD flags) {
    (void)flags;
    CSelectRadioType chooser(parent, selectedType);
    if (chooser.DoModal() != IDOK || chooser.SelectedType() == 0) return nullptr;
    return Radio::CreateRadio(chooser.SelectedType());
}
