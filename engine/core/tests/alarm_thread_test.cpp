#include "core/alarm_thread.h"
#include "win/dialogs.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Tones = std::vector<std::pair<DWORD, DWORD>>;

// Patterns run without real time: every silence or idle pause is recorded and ends at once,
// and the script acts at chosen pauses (on the alarm thread, between two pairs) as a caller
// would. A pattern that never stops ends after 200 pauses instead of running for ever.
class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        alarm_set_wait_function([this](CAlarmThread& thread, DWORD ms) {
            std::size_t index;
            {
                std::lock_guard lock(mutex_);
                index = waits_.size();
                waits_.push_back(ms);
            }
            if (index < script_.size() && script_[index]) script_[index]();
            if (index >= 200) done_.Set();
            return index >= 200 || thread.QuitRequested();
        });
    }
    void TearDown() override {
        alarm_release();
        alarm_set_wait_function({});
    }

    // The script's last act: stop the alarm and let the test look.
    std::function<void()> Stop() {
        return [this] {
            EXPECT_EQ(alarm_set_level(0), 0);
            done_.Set();
        };
    }
    // Waits for the script to stop the alarm and every alarm thread to end, then answers the
    // tones sounded.
    Tones Finish(bool scripted = true) {
        if (scripted) {
            EXPECT_TRUE(done_.Wait(5000));
        }
        alarm_release();
        Tones tones;
        for (const auto& tone : recorder_.Beeps())
            tones.emplace_back(tone.frequencyHz, tone.durationMs);
        return tones;
    }
    std::vector<DWORD> Waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }

    DialogRecorder recorder_;
    Event done_{true};
    std::vector<std::function<void()>> script_;
    std::mutex mutex_;
    std::vector<DWORD> waits_;
};

TEST_F(AlarmTest, HigherLevelReplacesThePatternAfterThePauseInProgress) {
    script_ = {
        [] { EXPECT_EQ(alarm_set_level(5), 5); }, // during the 990 Hz pattern's silence
        nullptr,                                  // level 5 repeats
        Stop(),
    };
    EXPECT_EQ(alarm_set_level(3), 0);
    EXPECT_EQ(Finish(),
              (Tones{{990, 300}, {350, 200}, {440, 200}, {620, 200}, {350, 200}, {440, 200}, {620, 200}}));
    EXPECT_EQ(Waits(), (std::vector<DWORD>{300, 1, 1}));
}

TEST_F(AlarmTest, EqualLowerAndUnknownLevelsChangeNothing) {
    script_ = {
        [] {
            EXPECT_EQ(alarm_set_level(3), 3);
            EXPECT_EQ(alarm_set_level(1), 1);
            EXPECT_EQ(alarm_set_level(2), 2);
            EXPECT_EQ(alarm_set_level(6), 6);
            EXPECT_EQ(alarm_set_level(255), 255);
        },
        nullptr,
        Stop(),
    };
    EXPECT_EQ(alarm_set_level(3), 0);
    // Had any request restarted the pattern, the repeat's 1 ms pause would be missing.
    EXPECT_EQ(Finish(), (Tones{{990, 300}, {990, 300}}));
    EXPECT_EQ(Waits(), (std::vector<DWORD>{300, 1, 300}));
}

TEST_F(AlarmTest, LevelOneSoundsTwiceThenIdlesUntilAskedAgain) {
    script_ = {
        nullptr,                                  // 100 ms between the beeps
        [] { EXPECT_EQ(alarm_set_level(1), 1); }, // idle: the pattern had ended
        nullptr,
        Stop(),
    };
    EXPECT_EQ(alarm_set_level(1), 0);
    EXPECT_EQ(Finish(), (Tones{{744, 100}, {744, 100}, {744, 100}, {744, 100}}));
    EXPECT_EQ(Waits(), (std::vector<DWORD>{100, 250, 100, 250}));
}

TEST_F(AlarmTest, LevelTwoRepeatsUntilLevelZero) {
    script_ = {nullptr, nullptr, nullptr, Stop()};
    alarm_set_level(2);
    EXPECT_EQ(Finish(), (Tones{{850, 100}, {850, 100}}));
    EXPECT_EQ(Waits(), (std::vector<DWORD>{1450, 1, 1450, 1}));
}

TEST_F(AlarmTest, LevelZeroWithoutAlarmDoesNothing) {
    EXPECT_EQ(alarm_set_level(0), 0);
    EXPECT_EQ(alarm_set_level(9), 9); // ignored: no thread is started
    EXPECT_TRUE(Finish(false).empty());
    EXPECT_TRUE(Waits().empty());
}

TEST_F(AlarmTest, RequestAfterLevelZeroStartsAFreshThread) {
    script_ = {
        [] {
            EXPECT_EQ(alarm_set_level(0), 0);
            // The stopping thread is still inside its pause: the request is neither lost nor
            // given to it.
            EXPECT_EQ(alarm_set_level(4), 0);
        },
        Stop(),
    };
    alarm_set_level(2);
    EXPECT_EQ(Finish(), (Tones{{850, 100}, {350, 200}, {440, 200}}));
    EXPECT_EQ(Waits(), (std::vector<DWORD>{1450, 1}));
}

// The real wait: stopping ends a long silence at once instead of sitting it out.
TEST(AlarmStop, EndsALongSilencePromptly) {
    DialogRecorder recorder;
    Event beeped(true);
    BeepHook recording = SetBeepHook(nullptr);
    SetBeepHook([&](DWORD frequency, DWORD duration) {
        recording(frequency, duration);
        beeped.Set();
    });

    ASSERT_EQ(alarm_set_level(2), 0); // 850 Hz, then 1450 ms of silence
    ASSERT_TRUE(beeped.Wait(5000));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(alarm_set_level(0), 0);
    alarm_release();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    SetBeepHook(std::move(recording));
    ASSERT_EQ(recorder.Beeps().size(), 1u);
}

} // namespace
