// The AR5001D driven through the exported interface against its emulator on a pseudo-terminal,
// reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar5000_family_fixture.h"
#include "testing/ar5001d_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Ar5001dRadio : public Ar5000FamilyRadio<Ar5001dEmulator> {
protected:
    Ar5001dRadio() : Ar5000FamilyRadio({133, 9600, "AR5001D"}) {}
};

TEST_F(Ar5001dRadio, OpensTunesReadsBackStoresAboveChannel999RecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(opening.begin(), opening.begin() + 4),
              (std::vector<std::string>{"RF", "VL", "DB114", "LT0000"}));
    for (const char* expected : {"LMX", "DC000", "WV128"})
        EXPECT_NE(std::ranges::count(opening, expected), 0) << expected;
    for (const std::string& command : opening)
        EXPECT_FALSE(command.size() > 1 && command[1] >= 'a' && command[1] <= 'z')
            << command << ": no stream set-up without the network server";

    // The radio's memory reply names the channel by its last three digits.
    ExpectTuningAndMemoriesGoBothWays(handle, 1234);

    ExpectSweepHearsTheMiddlePoint(handle, 128);

    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(handle), 0u);
    // The emulator reads the closing command on its own thread, after the port is closed.
    EXPECT_TRUE(WaitForCommand("EX", before_close, 1, 2000));
    EXPECT_EQ(radio_->Commands().back(), "EX");
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Ar5001dRadio, GarbageAndShortRepliesAreNeverTakenForAnAnswer) {
    ExpectFaultsAreNeverTakenForAnAnswer();
}

TEST_F(Ar5001dRadio, AVanishedPortIsReportedAndTheDeviceReopensOnANewPort) {
    ExpectAVanishedPortIsReportedAndTheDeviceReopens();
}

TEST_F(Ar5001dRadio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTheTwoActiveChannels();
}

TEST_F(Ar5001dRadio, AnIgnoredReadDuringAScanLetsTheScanGoOn) {
    ExpectAnIgnoredReadDuringAScanToLetTheScanGoOn();
}

} // namespace
