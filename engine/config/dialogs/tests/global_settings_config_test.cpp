// The special options: what they load, the air-time range, what OK saves, and "Reset All",
// which closes Engine's devices and removes the configuration before the program ends.
#include "dialogs_test_support.h"

#include "engine/global_settings_config.h"
#include "engine/scan_api.h"
#include "engine/scan_test_driver.h"
#include "mfc/controls.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The tests reach the controls through these numbers, so they have to match the ids the dialog
// gives its own controls.
constexpr UINT kAirTime = 10109, kTimeZone = 10145, kMinimize = 10162, kSimple = 10168, kResetAll = 10111;
// The air time of 730 differs from the 1000 shown when the key is missing, so a dialog that
// ignored the file would fail the opening check.
constexpr const char* kConfiguration =
    "[Orvane]\nRadiosInstalled=1\nMinAirTime=730\n[Radios]\nRadio#1=AR8200-1\n";

// The cast is unchecked, so the id has to belong to a button. The answer is the check state the
// tests compare with 0 and 1.
int Checked(CDialog& dialog, UINT id) {
    return static_cast<CButton*>(dialog.GetDlgItem(id))->GetCheck();
}

// What the dialog shows when it opens.
void ExpectShown(CDialog& shown, const char* airTime, const char* timeZone, int minimize, int simple) {
    CString text;
    shown.GetDlgItemText(kAirTime, text);
    EXPECT_EQ(text, airTime);
    shown.GetDlgItemText(kTimeZone, text);
    EXPECT_EQ(text, timeZone);
    EXPECT_EQ(Checked(shown, kMinimize), minimize);
    EXPECT_EQ(Checked(shown, kSimple), simple);
}

// The settings under test live in separate places: the air time in the configuration file, the
// time zone in the suite profile, simple mode in the application's profile, and two flags on the
// application object. SetUp gives each a known start, so a test can tell which of them a button
// changed.
class SpecialConfigTest : public DialogsTest {
protected:
    // It only writes values, so a test may call it again halfway through to get back to the same
    // start. The flags sit on the application object, outside the fixture, and could otherwise
    // still hold what an earlier test left.
    void SetUp() override {
        WriteFile(kConfiguration);
        app_->WriteSuiteProfileString("Settings", "UTCTimeZoneName", "ZULU");
        app_->WriteProfileInt("Settings", "UseSimpleMode", 0);
        app_->m_simpleMode = FALSE;
        app_->m_minimizeStatusWindows = TRUE;
    }
    // The hooks capture locals of the test by reference. Taking the hook away here, which also
    // happens after a failed ASSERT, keeps a later reset from calling into variables that are
    // gone.
    void TearDown() override { SetConfigResetEndHook(nullptr); }

    CScanApp* app_ = CScanApp::GetScanApp();
};

TEST_F(SpecialConfigTest, AirTimeOutsideTheRangeKeepsTheDialogOpenAndOkSavesTheRest) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // Both edges are tried from each side: 49 and 10001 are refused, 50 and 10000 are accepted.
    const Case cases[] = {{"49", false}, {"10001", false}, {"50", true}, {"10000", true}, {"250", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An accepted row leaves its own air time, GMT and changed switches behind. Without a new
        // start the next row would not open with 730, ZULU, 1 and 0.
        SetUp();
        recorder_.Clear();
        bool stayedOpen = false;
        // The callback is registered first because scan_config_special returns only once the
        // dialog has closed. That also keeps the captured locals alive while it runs.
        WhenShown<CSpecialConfig>([&](CSpecialConfig& shown) {
            ExpectShown(shown, "730", "ZULU", 1, 0);
            shown.SetDlgItemText(kAirTime, c.typed);
            shown.SetDlgItemText(kTimeZone, "GMT");
            static_cast<CButton*>(shown.GetDlgItem(kMinimize))->SetCheck(0);
            static_cast<CButton*>(shown.GetDlgItem(kSimple))->SetCheck(1);
            Press(shown, IDOK);
            // A refused value leaves the dialog up after OK. Cancel then has to end it, which is
            // why a refused row expects IDCANCEL as its result.
            stayedOpen = shown.GetWidget()->isVisible();
            if (stayedOpen) Press(shown, IDCANCEL);
        });
        const int result = scan_config_special(File());
        EXPECT_EQ(stayedOpen, !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(recorder_.Boxes().size(), 1u);
            EXPECT_EQ(recorder_.Boxes()[0].text, "Please enter an integer between 50 and 10000.");
            // The other three fields held acceptable changes, yet none may reach its store: the
            // air time has to be checked before anything is saved.
            EXPECT_EQ(ReadFile(), kConfiguration);
            EXPECT_EQ(app_->GetSuiteProfileString("Settings", "UTCTimeZoneName", ""), "ZULU");
            EXPECT_EQ(app_->GetProfileIntA("Settings", "UseSimpleMode", -1), 0);
            EXPECT_TRUE(app_->m_minimizeStatusWindows);
            continue;
        }
        EXPECT_EQ(result, IDOK);
        // The newline after the number makes the match exact; without it, 50 would also be found
        // in 500.
        EXPECT_TRUE(Has(std::string("MinAirTime=") + c.typed + "\n"));
        EXPECT_EQ(app_->GetSuiteProfileString("Settings", "UTCTimeZoneName", ""), "GMT");
        // The fallback of -1 tells a missing key from a stored 0, so the check proves that the
        // setting was written.
        EXPECT_EQ(app_->GetSuiteProfileInt("Settings", "MinimizeMiniWindows", -1), 0);
        EXPECT_EQ(app_->GetProfileIntA("Settings", "UseSimpleMode", -1), 1);
        EXPECT_TRUE(app_->m_simpleMode) << "the program's switch is the same setting";
        EXPECT_FALSE(app_->m_minimizeStatusWindows);
    }
}

TEST_F(SpecialConfigTest, MissingSettingsLoadTheirDefaults) {
    WriteFile("");
    // A null value deletes the key, which is different from storing an empty text.
    app_->WriteSuiteProfileString("Settings", "UTCTimeZoneName", nullptr);
    app_->WriteProfileStringA("Settings", "UseSimpleMode", nullptr);
    app_->m_simpleMode = TRUE; // what View > Simple Mode shows, whatever the profile lacks
    // Both flags are now the reverse of what SetUp sets, so the 0 and 1 expected in the dialog
    // cannot be left over from it.
    app_->m_minimizeStatusWindows = FALSE;
    WhenShown<CSpecialConfig>([&](CSpecialConfig& shown) {
        ExpectShown(shown, "1000", "UTC", 0, 1);
        Photograph(shown, "global_settings_config");
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(scan_config_special(File()), IDCANCEL);
    // Showing the defaults must not write them into the file.
    EXPECT_EQ(ReadFile(), "");
}

TEST_F(SpecialConfigTest, ACancelledResetChangesNothingAndSavesNothingTyped) {
    bool ended = false;
    SetConfigResetEndHook([&](int) { ended = true; });
    const std::string before = ReadFile();
    // The answer is queued before the button is pressed, since the confirmation is asked and
    // answered inside that press.
    recorder_.ScriptAnswer(IDCANCEL);
    WhenShown<CSpecialConfig>([&](CSpecialConfig& shown) {
        shown.SetDlgItemText(kAirTime, "300");
        shown.SetDlgItemText(kTimeZone, "GMT");
        Press(shown, kResetAll);
    });
    // The callback presses nothing after Reset All, and the call is still expected to come back
    // with IDCANCEL. The 300 and GMT typed before it must be dropped.
    EXPECT_EQ(scan_config_special(File()), IDCANCEL);
    EXPECT_FALSE(ended);
    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(app_->GetSuiteProfileString("Settings", "UTCTimeZoneName", ""), "ZULU");
    EXPECT_EQ(app_->GetProfileIntA("Settings", "UseSimpleMode", -1), 0);

    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    const DialogRecorder::Box box = recorder_.Boxes()[0];
    EXPECT_EQ(box.caption, "Confirm Configuration Reset");
    EXPECT_EQ(box.type, MB_ICONERROR | MB_OKCANCEL);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this sentence.
    EXPECT_EQ(
        box.text.rfind("Please confirm that you want to completely reset the Veltrim configuration.", 0), 0u);
    EXPECT_NE(box.text.find("\tRadios and decoders\n\tAlarms\n\tUser fields\n\tApplication settings\n"),
              std::string::npos);
    EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
}

// Type 3 opens without a port; the scriptable driver stands in for a radio in remote mode.
TEST_F(SpecialConfigTest, AConfirmedResetClosesTheDevicesRemovesEverythingAndEndsWithZero) {
    ASSERT_EQ(scan_test_driver_bind(3, SCAN_TEST_POOLS_NONE), 0u);
    scan_test_driver_script(DRV_EPILOG, 0, 20); // the close-down is a command the device finishes
    device record;
    // Only Type is filled in afterwards. Zeroing the record first keeps the open from reading
    // indeterminate fields.
    std::memset(&record, 0, sizeof record);
    record.Type = 3;
    const uint32_t handle = scan_open_device_ex(&record, 0, 0);
    // A value from 0x8000 up counts here as a failed open, and without an open device the rest of
    // the test would prove nothing.
    ASSERT_LT(handle, 0x8000u);
    app_->WriteProfileInt("Window", "Left", 40);

    // The starting values are ones the checks below reject, so the test fails if the hook is never
    // called.
    struct End {
        int code = -1;
        uint32_t openDevices = 99;
        std::vector<int> ops; // after the open
        bool fileGone = false;
    } end;
    // The state is noted inside the hook because the order matters: devices closed and file
    // removed before the end is announced, not some time after.
    SetConfigResetEndHook([&](int code) {
        end.code = code;
        // The count is reported on top of a base, so a result equal to SCAN_COUNT_BASE means that
        // no device is open.
        end.openDevices = scan_device_count() - SCAN_COUNT_BASE;
        scan_test_driver_call calls[64];
        const uint32_t count = scan_test_driver_calls(calls, 64);
        // The index is held to the array as well as to the reported count, in case the driver
        // reports more calls than the 64 there is room for.
        for (uint32_t i = 0; i < count && i < 64; ++i)
            if (calls[i].op != DRV_OPEN) end.ops.push_back(calls[i].op);
        end.fileGone = !std::filesystem::exists(File());
    });
    recorder_.ScriptAnswer(IDOK);
    WhenShown<CSpecialConfig>([&](CSpecialConfig& shown) { Press(shown, kResetAll); });
    scan_config_special(File());

    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.openDevices, 0u);
    // The order is part of the check: the close-down command has to come before the close. The
    // open itself was left out when the calls were gathered.
    EXPECT_EQ(end.ops, (std::vector<int>{DRV_EPILOG, DRV_CLOSE}));
    EXPECT_TRUE(end.fileGone);
    // SetUp stored 0 here and this test stored 40 for the window, so reading the fallback of -1
    // shows that both keys are gone.
    EXPECT_EQ(app_->GetProfileIntA("Settings", "UseSimpleMode", -1), -1);
    EXPECT_EQ(app_->GetProfileIntA("Window", "Left", -1), -1);
    // What the maker's other products share is not this application's to reset.
    EXPECT_EQ(app_->GetSuiteProfileString("Settings", "UTCTimeZoneName", ""), "ZULU");
    scan_test_driver_bind(0, SCAN_TEST_POOLS_NONE);
}

} // namespace
