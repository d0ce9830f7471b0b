// A configuration dialog whose save cannot be written (a full disk, here a file size limit)
// says so, naming the file and the reason, and stays open with the operator's entries; once
// the file can be written again the same OK saves and closes.
#include "dialogs_test_support.h"

#include "engine/alarm_config.h"
#include "engine/global_radio_config.h"

#include <csignal>
#include <cstring>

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

} // namespace
