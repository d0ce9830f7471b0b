// The inversion presets in the recorder's profile section, the spin control's wrap and the
// live role's refusal of mode 1.
#include "audio/invert_presets.h"

#include "dravik/scan_app.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

namespace {

using invert_presets::Load;
using invert_presets::Save;

// Checks how inversion presets are saved to and loaded from a profile section, and, without any
// profile, the stepping and mode rules that go with them.
class InvertPresetsTest : public TemporaryHomeTest {
protected:
    CScanApp* app = CScanApp::GetScanApp();
};

// The saved form is a count plus keys numbered from 0, so the last of 14 values is under
// InvertPreset13.
TEST_F(InvertPresetsTest, TheDefaultsAreSavedAsFourteenKeys) {
    const std::vector<int> defaults = Load("R_AudioRecorder");
    ASSERT_EQ(defaults.size(), 14u);
    EXPECT_EQ(defaults.front(), 2632);
    EXPECT_EQ(defaults.back(), 3750);
    Save("R_AudioRecorder", defaults);
    EXPECT_EQ(app->GetProfileIntA("R_AudioRecorder", "InvertPresetCount", 0), 14);
    EXPECT_EQ(app->GetProfileIntA("R_AudioRecorder", "InvertPreset13", 0), 3750);
    EXPECT_EQ(Load("R_AudioRecorder"), defaults);
}

TEST_F(InvertPresetsTest, ZeroIsDroppedAndAnAddedValueIsSortedIn) {
    // Duplicates survive here; it is the recorder's add command that turns down a frequency
    // already listed.
    Save("R_AudioRecorder", {3000, 0, 2500, 3000});
    EXPECT_EQ(app->GetProfileIntA("R_AudioRecorder", "InvertPresetCount", 0), 3) << "0 Hz is not kept";
    EXPECT_EQ(Load("R_AudioRecorder"), (std::vector<int>{2500, 3000, 3000})) << "both copies stay, in order";
    EXPECT_EQ(invert_presets::Caption(875), "0875 Hz");
}

TEST_F(InvertPresetsTest, AnOversizedCountReadsAtMost256Keys) {
    // Only the count is written. The limit cuts 100000 to 256, and keys that are absent still
    // yield entries.
    app->WriteProfileInt("R_AudioRecorder", "InvertPresetCount", 100000);
    EXPECT_EQ(Load("R_AudioRecorder").size(), 256u);
}

TEST(InvertControlsTest, SpinWrapsAndTheLiveRoleRefusesModeOne) {
    // A positive delta moves towards the start of the list: 5 goes to 4, and 0 wraps to 13. An
    // empty list gives -1.
    const struct {
        int index, count, delta, next;
    } steps[] = {{0, 14, 1, 13}, {13, 14, -1, 0}, {5, 14, -1, 6}, {5, 14, 1, 4}, {0, 0, 1, -1}};
    for (const auto& s : steps)
        EXPECT_EQ(invert_presets::Step(s.index, s.count, s.delta), s.next) << s.index << " " << s.delta;
    // The flag is written on both outcomes, so the true left by the first call must turn false in
    // the second.
    bool refused = false;
    EXPECT_EQ(invert_presets::ModeFor(2, 1, &refused), 2);
    EXPECT_TRUE(refused);
    EXPECT_EQ(invert_presets::ModeFor(1, 1, &refused), 1);
    EXPECT_FALSE(refused);
    EXPECT_EQ(invert_presets::ModeFor(2, 0, &refused), 0);
}

} // namespace
