// A configuration dialog whose save cannot be written (a full disk, here a file size limit)
// says so, naming the file and the reason, and stays open with the operator's entries; once
// the file can be written again the same OK saves and closes.
#include "dialogs_test_support.h"

#include "engine/alarm_config.h"
#include "engine/global_radio_config.h"
#include "engine/global_settings_config.h"
#include "engine/modem_config.h"
#include "engine/user_field_config.h"
#include "engine/user_field_edit.h"

#include <csignal>
#include <cstring>
#include <optional>

#include <sys/resource.h>

namespace {

// Every write of a regular file past `bytes` fails with EFBIG, as a full disk fails it, even
// for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }

private:
    rlimit previous_{};
    void (*previous_signal_)(int) = nullptr;
};

class ConfigurationSaveTest : public DialogsTest {
protected:
    // Presses OK with writes failing, then again with them working.
    template <class T> void SaveFailsThenSucceeds(T& dialog, const std::function<void(T&)>& enter) {
        const std::string before = ReadFile();
        bool stayedOpen = false;
        const INT_PTR result = RunActing<T>(dialog, [&](T& shown) {
            enter(shown);
            {
                FileSizeLimit full(8);
                Press(shown, IDOK);
            }
            stayedOpen = shown.GetSafeHwnd() && shown.IsWindowVisible();
            ASSERT_EQ(recorder_.Boxes().size(), 1u);
            const auto box = recorder_.Boxes()[0];
            EXPECT_EQ(box.caption, "Configuration");
            EXPECT_NE(box.text.find("\"" + file_ + "\""), std::string::npos) << box.text;
            EXPECT_NE(box.text.find(std::strerror(EFBIG)), std::string::npos) << box.text;
            EXPECT_EQ(ReadFile(), before) << "nothing half written";
            if (stayedOpen) Press(shown, IDOK);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(recorder_.Boxes().size(), 1u) << "the second OK saved without a word";
    }
};

TEST_F(ConfigurationSaveTest, TheAlarmsKeepTheirEntriesUntilTheyAreSaved) {
    WriteFile("[Alarms]\nLevel1=S0\n");
    CAlarmConfig dialog(File());
    SaveFailsThenSucceeds<CAlarmConfig>(dialog, [](CAlarmConfig& shown) { shown.m_alarms[1] = "S2"; });
    EXPECT_EQ(Key("Alarms", "Level2"), "S2");
}

TEST_F(ConfigurationSaveTest, TheRadioConfigurationKeepsItsEntriesUntilTheyAreSaved) {
    WriteFile("[Orvane]\nPortMask=1\n");
    CGlobalRadioConfig dialog(File());
    SaveFailsThenSucceeds<CGlobalRadioConfig>(dialog, [](CGlobalRadioConfig&) {});
    EXPECT_EQ(Key("Orvane", "RadiosInstalled"), "0");
}

// The dialogs that close before they write come back with the entries instead.
TEST_F(ConfigurationSaveTest, TheSettingsAndAUserFieldComeBackWithTheirEntries) {
    WriteFile("[Orvane]\nMinAirTime=730\n");
    // The dialog writes once it has closed: the limit lasts until it comes back.
    std::optional<FileSizeLimit> full;
    int shown = 0;
    const std::function<void(CSpecialConfig&)> typeAndSave = [&](CSpecialConfig& dialog) {
        ++shown;
        if (shown == 1) {
            dialog.SetDlgItemText(10109, "250");
            WhenShown<CSpecialConfig>(typeAndSave);
            full.emplace(8);
            Press(dialog, IDOK);
            return;
        }
        full.reset();
        CString airTime;
        dialog.GetDlgItemText(10109, airTime);
        EXPECT_EQ(std::string(airTime), "250") << "the entry came back";
        Press(dialog, IDOK);
    };
    WhenShown<CSpecialConfig>(typeAndSave);
    EXPECT_EQ(scan_config_special(File()), IDOK);
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_NE(recorder_.Boxes()[0].text.find("\"" + file_ + "\""), std::string::npos);
    EXPECT_EQ(Key("Orvane", "MinAirTime"), "250");

    recorder_.Clear();
    WriteFile("[Field3]\nWidth=100\nColumn=13\nTitle=Zone\n");
    int edited = 0;
    CUserFieldConfig fields(File());
    WhenShown<CUserFieldConfig>([&](CUserFieldConfig& list) {
        const std::function<void(CUserFieldEdit&)> edit = [&](CUserFieldEdit& editor) {
            ++edited;
            if (edited == 1) {
                editor.SetDlgItemText(10025, "Sign");
                WhenShown<CUserFieldEdit>(edit);
                full.emplace(8);
                Press(editor, IDOK);
                return;
            }
            full.reset();
            CString title;
            editor.GetDlgItemText(10025, title);
            EXPECT_EQ(std::string(title), "Sign");
            Press(editor, IDOK);
        };
        WhenShown<CUserFieldEdit>(edit);
        Press(list, 10110); // field 3
        Press(list, IDOK);
    });
    fields.DoModal();
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_EQ(Key("Field3", "Title"), "Sign");
}

TEST_F(ConfigurationSaveTest, AModemEntryThatCannotBeWrittenSaysSoAndKeepsTheFocus) {
    WriteFile("[MODEM-1]\nType=28\nModemInit=ATZ\nModemReset=AT&F0\nModemRetry=10\nModemDelay=20\n");
    CModemConfig dialog(File());
    std::strcpy(dialog.m_device.radio_name, "MODEM-1");
    WhenShown<CModemConfig>([&](CModemConfig& shown) {
        {
            FileSizeLimit full(8);
            TypeAndLeave(shown, 10136, "AT&D2");
        }
        EXPECT_EQ(Key("MODEM-1", "ModemInit"), "ATZ");
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_NE(recorder_.Boxes()[0].text.find(std::strerror(EFBIG)), std::string::npos);
        EXPECT_TRUE(RunUntil([&] { return CWnd::GetFocus() == shown.GetDlgItem(10136); }, 1000));
        TypeAndLeave(shown, 10136, "AT&D2");
        EXPECT_EQ(Key("MODEM-1", "ModemInit"), "AT&D2");
        shown.EndDialog(IDOK);
    });
    dialog.DoModal();
}

} // namespace
