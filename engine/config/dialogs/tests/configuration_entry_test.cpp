// The configuration entry points: every kind of scan_configuration, the editing of one device
// section, and the device dialog on a caller's record.
#include "dialogs_test_support.h"

#include "dravik/device_descriptor.h"
#include "engine/alarm_config.h"
#include "engine/config_launcher.h"
#include "engine/configuration_entry.h"
#include "engine/device_config.h"
#include "engine/global_radio_config.h"
#include "engine/global_settings_config.h"
#include "engine/multi_config.h"
#include "engine/radio_config.h"
#include "engine/scan_config.h"
#include "engine/user_field_config.h"

#include <cstring>
#include <vector>

namespace {

constexpr UINT kDescription = 10014;
constexpr int kAr8200 = 36;
constexpr const char* kUsable = "[Orvane]\nRadiosInstalled=2\nMinAirTime=1000\nVersion=9.15\n"
                                "[Radios]\nRadio#1=AR8200-1\nRadio#2=AR8200-2\n[Field1]\nWidth=120\n"
                                "[AR8200-1]\nType=36\nLocation=ROOF\n[AR8200-2]\nType=36\n";

class ConfigurationEntryTest : public DialogsTest {
protected:
    void SetUp() override { WriteFile(kUsable); }
    void TearDown() override { CScanApp::s_globalAudioDialog = nullptr; }
    char* Path() { return file_.data(); }
};

TEST_F(ConfigurationEntryTest, EachKindRunsItsDialogAndAnswersItsResult) {
    int audioRuns = 0;
    CScanApp::s_globalAudioDialog = [&](CScanApp&) {
        ++audioRuns;
        return TRUE;
    };
    struct Case {
        uint8_t kind;
        std::function<void(bool&)> watch; // null: nothing modal may show
        int result;
    };
    const Case cases[] = {
        {0, EndsWith<CConfig>(IDOK), IDOK},
        {1, EndsWith<CRadioConfig>(IDCANCEL), IDCANCEL},
        {2, EndsWith<CAlarmConfig>(IDOK), IDOK},
        {3, EndsWith<CSpecialConfig>(IDCANCEL), IDCANCEL},
        {4, EndsWith<CUserFieldConfig>(IDOK), IDOK},
        {5, EndsWith<CMultiConfig>(IDCANCEL), IDCANCEL},
        {6, EndsWith<CGlobalRadioConfig>(IDCANCEL), IDCANCEL},
        {7, nullptr, 1},   // the application-wide audio settings, through the core library's hook
        {255, nullptr, 0}, // the first-time loop on a usable file
        {8, nullptr, 0},
        {254, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        audioRuns = 0;
        bool seen = false;
        int result = -1;
        if (c.watch) {
            c.watch(seen);
            result = scan_configuration(Path(), c.kind);
            EXPECT_TRUE(seen);
        } else {
            EXPECT_FALSE(ShowsAModalWindow([&] { result = scan_configuration(Path(), c.kind); }));
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(audioRuns, c.kind == 7 ? 1 : 0);
        EXPECT_EQ(ReadFile(), kUsable);
    }
}

TEST_F(ConfigurationEntryTest, OneRadioOpensTheDialogUnlessTheSectionHoldsTheTypeAndTheFlagIs255) {
    struct Case {
        const char* name;
        const char* section;
        int type;
        uint8_t flag;
        bool dialog;
        int answer;           // how the dialog ends
        const char* location; // what the dialog shows
        bool defaults;        // ... with the type's defaults
        int result;
        bool written;
    };
    const Case cases[] = {
        {"same type, 255", "AR8200-1", kAr8200, 255, false, 0, "", false, 0, false},
        {"same type, other flag", "AR8200-1", kAr8200, 0, true, IDCANCEL, "ROOF", false, 1, false},
        {"empty section", "NEW-1", kAr8200, 255, true, IDOK, "", true, 0, true},
        {"no descriptor", "AR8200-1", 0, 0, false, 0, "", false, 1, false},
        {"another type's section", "AR8200-1", 7, 255, true, IDCANCEL, "ROOF", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kUsable);
        bool seen = false;
        device shown;
        auto run = [&] {
            return scan_one_radio(Path(), const_cast<char*>(c.section), uint8_t(c.type), c.flag);
        };
        int result = -1;
        if (c.dialog) {
            WhenShown<CDeviceConfig>([&](CDeviceConfig& dialog) {
                seen = true;
                std::memcpy(&shown, &dialog.m_device, sizeof shown);
                Press(dialog, UINT(c.answer));
            });
            result = run();
            ASSERT_TRUE(seen);
            EXPECT_EQ(ByValue(shown.Type), c.type);
            EXPECT_STREQ(shown.Location, c.location);
            if (c.defaults) {
                device expected;
                std::memset(&expected, 0, sizeof expected);
                Device(c.type).DeviceDefault(&expected, 255);
                EXPECT_EQ(ByValue(shown.Port), ByValue(expected.Port));
                EXPECT_EQ(ByValue(shown.Address), ByValue(expected.Address));
                EXPECT_EQ(ByValue(shown.Baud), ByValue(expected.Baud));
            }
        } else {
            EXPECT_FALSE(ShowsAModalWindow([&] { result = run(); }));
        }
        EXPECT_EQ(result, c.result);
        if (c.written)
            EXPECT_EQ(Key(c.section, "Type"), std::to_string(c.type));
        else
            EXPECT_EQ(ReadFile(), kUsable);
    }
}

TEST_F(ConfigurationEntryTest, DeviceEditLeavesTheRecordByteForByteOnCancelAndTakesTheEditOnOk) {
    device record;
    DeviceLoad(0, "AR8200-1", &record, File());
    // Run-time bytes the dialog has no business with.
    std::memset(reinterpret_cast<char*>(&record) + sizeof record - 256, 0x5A, 256);
    const device before = record;
    const int dialog = int(Device(kAr8200).DialogNumber());

    WhenShown<CDeviceConfig>([&](CDeviceConfig& shown) {
        TypeAndLeave(shown, kDescription, "MAST");
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(scan_device_edit(&record, dialog, Path()), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    WhenShown<CDeviceConfig>([&](CDeviceConfig& shown) {
        TypeAndLeave(shown, kDescription, "MAST");
        Press(shown, IDOK);
    });
    EXPECT_EQ(scan_device_edit(&record, dialog, Path()), 1);
    EXPECT_STREQ(record.Location, "MAST");
    EXPECT_EQ(ReadFile(), kUsable); // the caller saves the record
}

} // namespace
