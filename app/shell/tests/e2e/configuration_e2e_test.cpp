// The program started on the sample configuration (two simulated receivers): the menu's
// Configuration command opens the Configuration dialog, its Device Settings button Engine's
// device list on the same file.
#include "../ui_environment.h"

#include "engine/radio_config.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/main_config.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

namespace {

// Runs the whole program object through InitInstance, the menu command and ExitInstance on a
// temporary home. The command opens a modal dialog whose button opens a second one, so the script
// for each is registered before the message that opens it, the inner one from within the outer.
// TearDown closes the main window, if there is one, before ExitInstance.
class ConfigurationFromTheMenu : public TemporaryHomeTest {
protected:
    void TearDown() override {
        if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        app.ExitInstance();
    }

    CVeltrimApp app;
    DialogRecorder dialogs;
};

TEST_F(ConfigurationFromTheMenu, OpensTheDialogWhoseDeviceSettingsListTheSampleReceivers) {
    char name[] = "tovrin";
    char* argv[] = {name, nullptr};
    app.SetArguments(1, argv);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(RigList().size(), 2u);

    // -1 tells a device list that never opened from one with no radios.
    int radios = -1;
    bool launcher = false;
    WhenShown<CMainConfig>([&](CMainConfig& dialog) {
        launcher = true;
        EXPECT_EQ(dialog.m_path, app.ConfigurationFile());
        WhenShown<CRadioConfig>([&](CRadioConfig& devices) {
            radios = devices.m_radioCount;
            devices.EndDialog(IDCANCEL);
        });
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEVICE_SETTINGS, BN_CLICKED), 0);
        // Reached only after the device list has ended, since the click above runs it modally.
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_CONFIGURATION);
    EXPECT_TRUE(launcher);
    EXPECT_EQ(radios, 2);
    // Set although the device list was cancelled and no setting was edited.
    EXPECT_TRUE(app.m_configurationChanged);
    EXPECT_EQ(RigList().size(), 2u);
    EXPECT_TRUE(dialogs.Boxes().empty());
}

} // namespace
