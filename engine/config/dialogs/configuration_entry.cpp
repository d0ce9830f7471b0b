/*
 * Offers plain functions through which the rest of the program opens the configuration dialogs.
 * scan_configuration picks a dialog by number, while scan_one_radio loads one radio's section, has
 * it edited and saves it. scan_device_edit does the editing for it on a copy of the record, so a
 * cancelled dialog changes nothing. The return values differ in sense: scan_one_radio gives 0 for
 * success, scan_device_edit gives 1.
 */
#include "mfc/precompiled.h"

#include "engine/configuration_entry.h"

#include "engine/alarm_config.h"
#include "engine/config_launcher.h"
#include "engine/device_config.h"
#include "engine/global_radio_config.h"
#include "engine/global_settings_config.h"
#include "engine/multi_config.h"
#include "engine/radio_config.h"
#include "engine/scan_config.h"
#include "engine/user_field_config.h"

#include "dravik/device_descriptor.h"
#include "dravik/scan_app.h"

#include <cstring>

namespace {

// Each dialog lives only for the call.
template <class Dialog, class... Arguments> int RunDialog(Arguments... arguments) {
    Dialog dialog(arguments...);
    return int(dialog.DoModal());
}

} // namespace

// The result depends on kind: mostly the dialog's own DoModal result, 1 for audio settings, 0 for
// an unknown number, and for 255 the ConfigCheck result, where 0 means the configuration is
// usable.
int scan_configuration(char* file, uint8_t kind) {
    switch (kind) {
    case 0:
        return RunDialog<CConfig>(file, nullptr);
    case 1:
        return RunDialog<CRadioConfig>(file, nullptr);
    case 2:
        return RunDialog<CAlarmConfig>(file, nullptr);
    case 3:
        return scan_config_special(file);
    case 4:
        return RunDialog<CUserFieldConfig>(file, nullptr);
    case 5:
        return RunDialog<CMultiConfig>(file, nullptr);
    case 6:
        return RunDialog<CGlobalRadioConfig>(file, nullptr, nullptr);
    case 7:
        CScanApp::GetScanApp()->GlobalAudioSettings();
        return 1;
    case 255: {
        CConfig launcher(file, nullptr);
        return launcher.ConfigCheck();
    }
    default:
        return 0;
    }
}

int scan_one_radio(char* file, char* section, uint8_t type, uint8_t flag) {
    Device descriptor(type);
    if (!descriptor.IsValid() || !file || !section) return 1;
    device record;
    DeviceLoad(0, section, &record, file);
    // With flag 255 a record that already has the requested type is accepted without showing the
    // editor.
    if (record.Type == type && flag == 255) return 0;
    // Settings of another model mean nothing for the new one, so they are replaced by its defaults
    // before editing.
    if (record.Type != type) {
        record.Type = type;
        descriptor.DeviceDefault(&record, 255);
    }
    if (scan_device_edit(&record, int(descriptor.DialogNumber()), file) == 0) return 1;
    DeviceSave(0, section, &record, &descriptor, file);
    return 0;
}

int scan_device_edit(device* record, int dialog, char* file) {
    if (!record) return 0;
    CDeviceConfig editor(UINT(dialog), file);
    // The record must be in place before DoModal, which reads its ConnectType to build the
    // template.
    std::memcpy(&editor.m_device, record, sizeof editor.m_device);
    if (editor.DoModal() != IDOK) return 0;
    std::memcpy(record, &editor.m_device, sizeof *record);
    return 1;
}
