// The Configuration dialog: each launcher button opens its dialog on the same file, and the
// first-time loop asks the simple-mode question after every pass through the radios.
#include "dialogs_test_support.h"

#include "engine/alarm_config.h"
#include "engine/config_launcher.h"
#include "engine/dial_config.h"
#include "engine/global_settings_config.h"
#include "engine/multi_config.h"
#include "engine/radio_config.h"
#include "engine/scan_config.h"
#include "engine/user_field_config.h"
#include "mfc/controls.h"

namespace {

// Opens the configuration launcher and its first-time loop on small files, and checks which
// windows appear, what is written and what is returned. For the child dialogs a watcher is armed,
// the button is pressed, and the launcher is closed once the child has been cancelled; the audio
// button is observed through an application hook instead. The first-time tests chain the welcome
// window, the radio dialog and the simple-mode question, with each step arming what the next one
// needs. Hooks installed here refer to local variables and so must be removed before those go out
// of scope.
constexpr UINT kRadio = 1629, kAlarm = 1628, kUserFields = 1633, kMulti = 1630, kSpecial = 1631,
               kDialUp = 1635, kAudio = 1685;
// Two radios, so that the radio pairs have something to pair.
constexpr const char* kUsable = "[Orvane]\nRadiosInstalled=2\nMinAirTime=1000\nVersion=9.15\n"
                                "[Radios]\nRadio#1=AR8200-1\nRadio#2=AR8200-2\n[Field1]\nWidth=120\n"
                                "[AR8200-1]\nType=24\n[AR8200-2]\nType=24\n";

class ConfigLauncherTest : public DialogsTest {
protected:
    void TearDown() override { CScanApp::s_globalAudioDialog = nullptr; }
};

TEST_F(ConfigLauncherTest, EachButtonOpensItsDialogAndDoneEndsWithOk) {
    int audioRuns = 0;
    // The hook sits in a static member but refers to the local audioRuns, so it must not be called
    // once this test has returned. TearDown empties it.
    CScanApp::s_globalAudioDialog = [&](CScanApp&) {
        ++audioRuns;
        return TRUE;
    };
    // The application-wide audio settings are the core library's: its hook stands for them.
    auto audio = [&](bool& seen) { seen = audioRuns == 1; };
    struct Case {
        UINT button;
        std::function<void(bool&)> watch; // armed before the press, or checked after it
        // Window watchers must be armed before the press, which blocks until the child closes. The
        // audio check reads a counter, so it makes sense only after the press.
        bool after;
    };
    const Case cases[] = {
        {kRadio, EndsWith<CRadioConfig>(IDCANCEL), false},
        {kAlarm, EndsWith<CAlarmConfig>(IDCANCEL), false},
        {kUserFields, EndsWith<CUserFieldConfig>(IDCANCEL), false},
        {kMulti, EndsWith<CMultiConfig>(IDCANCEL), false},
        {kDialUp, EndsWith<CDialConfig>(IDCANCEL), false},
        {kSpecial, EndsWith<CSpecialConfig>(IDCANCEL), false},
        {kAudio, audio, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each button starts from the same text, so the final comparison concerns that button's
        // run alone.
        WriteFile(kUsable);
        // Reset so that the audio check, which wants exactly 1, counts just this case's press.
        audioRuns = 0;
        bool seen = false;
        CConfig launcher(File());
        WhenShown<CConfig>([&](CConfig& shown) {
            if (!c.after) c.watch(seen);
            Press(shown, c.button);
            if (c.after) c.watch(seen);
            Press(shown, IDOK);
        });
        EXPECT_EQ(launcher.DoModal(), IDOK);
        EXPECT_TRUE(seen);
        EXPECT_EQ(ReadFile(), kUsable); // the launcher itself keeps and writes nothing
    }
}

TEST_F(ConfigLauncherTest, ButtonsCarryTheirIconsAndTheCaptionNamesTheProduct) {
    CConfig launcher(File());
    WhenShown<CConfig>([&](CConfig& shown) {
        for (CButton* button : {&shown.m_radio, &shown.m_alarm, &shown.m_userFields, &shown.m_multi,
                                &shown.m_special, &shown.m_dialUp, &shown.m_audio}) {
            // Checked first because GetIcon asks the control's window, which a button missing from
            // the template does not have.
            ASSERT_NE(button->m_hWnd, HWND(0));
            EXPECT_NE(button->GetIcon(), nullptr) << button->GetDlgCtrlID();
        }
        CString caption;
        shown.GetWindowText(caption);
        EXPECT_EQ(caption, "Veltrim Configuration");
        Photograph(shown, "config_launcher");
        Press(shown, IDOK);
    });
    launcher.DoModal();
}

TEST_F(ConfigLauncherTest, ATemplateWithoutTheOptionalButtonsStillRuns) {
    DialogTemplate reduced =
        dlg::Form("Configuration", {dlg::PushButton("Radios", kRadio), dlg::PushButton("Special", kSpecial),
                                    dlg::Buttons({dlg::DefPushButton("Done", IDOK)})});
    CConfig launcher(File());
    // Has to be set before DoModal, which builds the window from it. The launcher keeps a pointer,
    // so reduced must outlive the modal run.
    launcher.m_lpDialogTemplate = &reduced;
    WhenShown<CConfig>([&](CConfig& shown) {
        EXPECT_NE(shown.m_radio.GetIcon(), nullptr);
        EXPECT_NE(shown.m_special.GetIcon(), nullptr);
        // Controls missing from the template keep a null window handle, so the launcher's setup
        // has to get by without them.
        for (CButton* absent :
             {&shown.m_alarm, &shown.m_userFields, &shown.m_multi, &shown.m_dialUp, &shown.m_audio})
            EXPECT_EQ(absent->m_hWnd, HWND(0));
        Press(shown, IDOK);
    });
    EXPECT_EQ(launcher.DoModal(), IDOK);
}

TEST_F(ConfigLauncherTest, FirstTimeLoopOnAUsableFileShowsNothing) {
    WriteFile(kUsable);
    CConfig launcher(File());
    // Two results are checked at once: the inner one that the check returns 0, the outer one that
    // no modal window came up meanwhile.
    EXPECT_FALSE(ShowsAModalWindow([&] { EXPECT_EQ(launcher.ConfigCheck(), 0); }));
    EXPECT_TRUE(recorder_.Boxes().empty());
    EXPECT_EQ(ReadFile(), kUsable);
}

TEST_F(ConfigLauncherTest, FirstTimeLoopAsksAfterEveryPassAndWritesTheDefaults) {
    struct Case {
        const char* name;
        bool addRadio; // the radio configuration saves a radio on the first pass
        int answer;
        int result;
        int simpleMode;
        int welcomes;
    };
    // Without a radio, the first pass ends in Yes, simple mode becomes 1, and the second welcome
    // is cancelled: result 1 after two welcomes. With a radio, No sets simple mode to 0 and the
    // loop ends with result 0 after one.
    const Case cases[] = {
        // No radio added: the question, the defaults, then the welcome again (cancelled there).
        {"no radio", false, IDYES, 1, 1, 2},
        {"one radio", true, IDNO, 0, 0, 1},
    };
    CScanApp* app = CScanApp::GetScanApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("");
        recorder_.Clear();
        // Neither 0 nor 1, so the check below fails if the answer is not stored.
        app->m_simpleMode = 7;
        int welcomes = 0;
        bool radiosShown = false;
        // Held in a named function because it is called twice: once at the start and again from
        // the message box hook. It refers to the locals of this iteration.
        std::function<void()> armWelcome = [&] {
            WhenShown<CDialog>([&](CDialog& welcome) {
                CString caption;
                welcome.GetWindowText(caption);
                EXPECT_EQ(caption, "First-Time Configuration");
                // The count is raised after the comparison: the first welcome sees 0 and goes on,
                // the second sees 1 and cancels, which ends the loop.
                if (welcomes++ > 0) return Press(welcome, IDCANCEL);
                // Armed before OK is pressed below, because that press leads on to the radio
                // dialog.
                EndsWith<CRadioConfig>(IDCANCEL)(radiosShown);
                if (c.addRadio) {
                    // Stands in for the radio dialog saving a radio, since that dialog is itself
                    // cancelled. The keys must be in the file before the loop looks at it again.
                    WritePrivateProfileStringA("Orvane", "RadiosInstalled", "1", File());
                    WritePrivateProfileStringA("Radios", "Radio#1", "AR8200-1", File());
                }
                Press(welcome, IDOK);
            });
        };
        // The next welcome is armed once the question has come, when the first one is gone.
        recorder_.ScriptAnswer(c.answer);
        // Passing null is a way to get hold of the recorder's hook. The wrapper below calls it, so
        // boxes are still recorded and the scripted answer is still given.
        MessageBoxHook recorded = SetMessageBoxHook(nullptr);
        SetMessageBoxHook([&](HWND owner, const std::string& text, const std::string& caption, UINT type) {
            int answer = recorded(owner, text, caption, type);
            // Arms the second welcome before the answer goes back to the loop that will show it.
            // With a radio added no second welcome comes, so nothing is armed.
            if (!c.addRadio) armWelcome();
            return answer;
        });
        armWelcome();
        CConfig launcher(File());
        EXPECT_EQ(launcher.ConfigCheck(), c.result);
        // The wrapper refers to locals of this iteration, so the recorder's own hook goes back
        // before they end.
        SetMessageBoxHook(recorded);

        EXPECT_EQ(welcomes, c.welcomes);
        EXPECT_TRUE(radiosShown);
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        const DialogRecorder::Box box = recorder_.Boxes()[0];
        EXPECT_EQ(box.caption, "Use Simple Mode?");
        EXPECT_EQ(box.type, MB_ICONQUESTION | MB_YESNO);
        EXPECT_EQ(box.owner, HWND(0));
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_EQ(app->m_simpleMode, c.simpleMode);
        // The default -1 tells a missing key apart from a stored 0.
        EXPECT_EQ(app->GetProfileIntA("Settings", "UseSimpleMode", -1), c.simpleMode);
        EXPECT_EQ(Key("Field6", "Dbase"), "RADIO_SERV"); // scan_config_init ran
        // Accepting the defaults does not make a file usable: without a radio the check still
        // returns 1, with one it returns 0.
        EXPECT_EQ(scan_config_check(File()), c.addRadio ? 0 : 1);
    }
}

} // namespace
