// The Configuration dialog and the configuration entry point: each launcher button opens its
// dialog on the configuration file (the alarm dialog on the whole path, however long), the
// first-run loop with its prompt and Engine's device settings, and the device settings alone.
#include "ui_environment.h"

#include "engine/alarm_config.h"
#include "engine/dial_config.h"
#include "engine/global_settings_config.h"
#include "engine/multi_config.h"
#include "engine/radio_config.h"
#include "engine/user_field_config.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/main_config.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Sends the command a click would send. SendMessage returns only when the handler has finished,
// and a modal dialog opened by the handler must end first, so its watch has to be armed before
// this call.
void Press(CWnd& dialog, UINT id) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// Arms a watch for dialog T: once up, `seen` is set, `check` runs on it, and it ends with Cancel.
template <class T> void EndsWithCancel(bool& seen, std::function<void(T&)> check = {}) {
    // `seen` is held by reference and must outlive the watch; `check` is copied because the
    // parameter is gone by the time the dialog comes up.
    WhenShown<T>([&seen, check](T& dialog) {
        seen = true;
        if (check) check(dialog);
        dialog.EndDialog(IDCANCEL);
    });
}

class MainConfigTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // Dialog templates are looked up in the resource module, so it is set before a test builds
        // a dialog.
        AfxSetResourceModule(&VeltrimResources());
        ini_ = app.ConfigurationFile(); // the sample: two simulated receivers
    }
    // The hook is static while the lambda put into it refers to a test's local counter, so it must
    // not outlast the test.
    void TearDown() override { CScanApp::s_globalAudioDialog = nullptr; }

    CVeltrimApp app;
    std::string ini_;
    DialogRecorder dialogs;
};

TEST_F(MainConfigTest, EachButtonOpensItsDialogOnTheConfigurationFile) {
    int audioRuns = 0;
    // Stands in for the audio settings: it counts the run and answers TRUE without showing a
    // dialog.
    CScanApp::s_globalAudioDialog = [&](CScanApp&) {
        ++audioRuns;
        return TRUE;
    };
    struct Case {
        UINT button;
        std::function<void(bool&)> arm; // null: the audio settings, counted by their hook
    };
    auto onFile = [this](const char* file) { EXPECT_STREQ(file, ini_.c_str()); };
    // The special and dial-up rows check only that their dialog opens; the other armed rows also
    // compare the path the dialog was given.
    const Case cases[] = {
        {IDC_DEVICE_SETTINGS,
         [&](bool& seen) {
             EndsWithCancel<CRadioConfig>(seen, [&](CRadioConfig& d) { onFile(d.m_iniFile); });
         }},
        {IDC_ALARM_SETTINGS,
         [&](bool& seen) {
             EndsWithCancel<CAlarmConfig>(seen, [&](CAlarmConfig& d) { onFile(d.m_iniFile); });
         }},
        {IDC_USER_DEFINED_FIELDS,
         [&](bool& seen) {
             EndsWithCancel<CUserFieldConfig>(seen, [&](CUserFieldConfig& d) { onFile(d.m_iniFile); });
         }},
        {IDC_MULTI_RADIO,
         [&](bool& seen) {
             EndsWithCancel<CMultiConfig>(seen, [&](CMultiConfig& d) { onFile(d.m_iniFile); });
         }},
        {IDC_SPECIAL_SETTINGS, [&](bool& seen) { EndsWithCancel<CSpecialConfig>(seen); }},
        {IDC_DIAL_UP_SETTINGS, [&](bool& seen) { EndsWithCancel<CDialConfig>(seen); }},
        {IDC_GLOBAL_AUDIO_SETTINGS, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        audioRuns = 0;
        bool seen = false;
        CMainConfig launcher(ini_);
        WhenShown<CMainConfig>([&](CMainConfig& shown) {
            // Armed first, because Press does not come back until the dialog it opened has ended.
            if (c.arm) c.arm(seen);
            Press(shown, c.button);
            // With no dialog to watch, the audio row passes only if its hook ran exactly once for
            // this press.
            if (!c.arm) seen = audioRuns == 1;
            Press(shown, IDOK);
        });
        // Blocks until the watch above presses OK, so `seen` is settled when it returns.
        EXPECT_EQ(launcher.DoModal(), IDOK);
        EXPECT_TRUE(seen);
    }
}

TEST_F(MainConfigTest, SevenButtonsCarryTheIconOfTheirIdAndTheCaptionNamesTheProduct) {
    CMainConfig launcher(ini_);
    WhenShown<CMainConfig>([&](CMainConfig& shown) {
        for (std::size_t i = 0; i < std::size(kMainConfigButtonIds); ++i) {
            const UINT id = kMainConfigButtonIds[i];
            // An id the template lacks must leave its button without a window, and one it has must
            // give it a window; the size and icon are checked just for the latter.
            const bool inTemplate = shown.GetTemplate()->Find(id) != nullptr;
            EXPECT_EQ(shown.m_buttons[i].m_hWnd != HWND(0), inTemplate) << id;
            if (!inTemplate) continue;
            EXPECT_EQ(shown.m_buttons[i].GetIconSize(), CSize(32, 32)) << id;
            EXPECT_FALSE(shown.m_buttons[i].GetButtonIcon().isNull()) << id;
        }
        CString caption;
        shown.GetWindowText(caption);
        EXPECT_EQ(caption, "Veltrim Configuration");
        ExpectScreenshot(shown.GetWidget(), "main_config");
        for (const std::string& problem : LintDialogTemplate(*shown.GetTemplate()))
            ADD_FAILURE() << problem;
        shown.EndDialog(IDCANCEL);
    });
    launcher.DoModal();
}

TEST_F(MainConfigTest, TheAlarmDialogGetsTheWholePathHoweverLong) {
    std::string folder = home_.Root();
    // Many short folders rather than one long name, as file systems limit a single name. Each turn
    // adds 39 characters: a root of 60 grows to 333 after seven turns, and the file name brings it
    // to 345.
    while (folder.size() < 300)
        folder += "/long-folder-name-for-the-configuration";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/Veltrim.ini";
    std::filesystem::copy_file(ini_, file);
    // 260 is MAX_PATH, the usual size of a Windows path buffer; a shorter path would not show a
    // cut.
    ASSERT_GT(file.size(), 260u);
    bool seen = false;
    CMainConfig launcher(file);
    WhenShown<CMainConfig>([&](CMainConfig& shown) {
        EndsWithCancel<CAlarmConfig>(
            seen, [&](CAlarmConfig& alarms) { EXPECT_EQ(std::string(alarms.m_iniFile), file); });
        Press(shown, IDC_ALARM_SETTINGS);
        Press(shown, IDOK);
    });
    launcher.DoModal();
    EXPECT_TRUE(seen);
}

TEST_F(MainConfigTest, TheFirstRunLoopPromptsRunsTheDeviceSettingsAndChecksAgain) {
    std::ofstream(ini_, std::ios::trunc) << "";
    // Cancel at the first prompt: start-up ends, nothing else is shown.
    bool prompted = false, devices = false;
    // The watch is for a plain CDialog, so comparing the template is what tells that this is the
    // first-run prompt.
    WhenShown<CDialog>([&](CDialog& prompt) {
        prompted = true;
        EXPECT_EQ(prompt.GetTemplate(), AfxFindDialogTemplate(IDD_FIRST_RUN_PROMPT));
        prompt.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(app.RunConfiguration(ini_, 255), 1);
    EXPECT_TRUE(prompted);

    // OK: the device settings come up; a radio entered there makes the next check pass.
    int prompts = 0;
    WhenShown<CDialog>([&](CDialog& prompt) {
        ++prompts;
        // Armed before the prompt ends, since the device settings come up within the same
        // RunConfiguration call. They end with Cancel and the loop still passes: it goes by what
        // the file now holds, not by the dialog's answer.
        EndsWithCancel<CRadioConfig>(devices, [&](CRadioConfig&) {
            WritePrivateProfileStringA("Orvane", "RadiosInstalled", "1", ini_.c_str());
            WritePrivateProfileStringA("Radios", "Radio#1", "VHF", ini_.c_str());
            WritePrivateProfileStringA("VHF", "Type", "1", ini_.c_str());
        });
        prompt.EndDialog(IDOK);
    });
    EXPECT_EQ(app.RunConfiguration(ini_, 255), 0);
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(devices);
    char version[32] = {};
    // The fallback is an empty string, so any other text proves that the key is in the file.
    GetPrivateProfileStringA("Orvane", "Version", "", version, sizeof version, ini_.c_str());
    EXPECT_STRNE(version, "") << "the defaults were written";
    EXPECT_FALSE(app.m_configurationChanged) << "only the Configuration dialog counts as a change";
}

TEST_F(MainConfigTest, ModeOneIsTheDeviceSettingsAloneAndAnswersTheirResult) {
    bool seen = false;
    EndsWithCancel<CRadioConfig>(seen);
    // IDCANCEL is 2, which cannot be mistaken for the 0 and 1 the first-run loop answers.
    EXPECT_EQ(app.RunConfiguration(ini_, 1), IDCANCEL);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(app.m_configurationChanged);
}

} // namespace
