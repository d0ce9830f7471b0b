// The AR5000 driven through the exported interface against its emulator on a pseudo-terminal,
// reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar5000_emulator.h"
#include "testing/ar5000_family_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Ar5000Radio : public Ar5000FamilyRadio<Ar5000Emulator> {
protected:
    Ar5000Radio() : Ar5000FamilyRadio({30, 9600, "AR5000"}) {}
};

TEST_F(Ar5000Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 8u);
    const std::vector<std::string> first(opening.begin(), opening.begin() + 8);
    EXPECT_EQ(first, (std::vector<std::string>{"VE", "VL", "RQ114", "EX", "VE", "AU0", "VR", "ST000001"}));
    std::size_t level_queries = 0;
    for (const std::string& command : opening)
        level_queries += command == "LM" ? 1 : 0;
    EXPECT_GE(level_queries, 11u) << "the open's own level query, the poll's and ten round trips";

    ExpectTuningAndMemoriesGoBothWays(handle, 12);

    scan_vfo_record empty = Vfo(0, 0, 0, 13);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.frequency), 0u) << "the radio reports an empty memory";
    EXPECT_EQ(value_of(empty.lockout_counter), 255);
    // The radio now shows that empty memory: a VFO read ends, and reports it empty.
    scan_vfo_record shown = Vfo(145500000);
    ASSERT_EQ(scan_device_vfo_read(handle, &shown), 0u);
    Settle();
    EXPECT_EQ(value_of(shown.frequency), 0u);
    EXPECT_EQ(value_of(shown.channel_number), 13);

    // "LM 80" on the first level curve: -80 dBm, 94 on the engine's scale.
    ExpectSweepHearsTheMiddlePoint(handle, 94);

    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(handle), 0u);
    // The emulator reads the closing command on its own thread, after the port is closed.
    EXPECT_TRUE(WaitForCommand("EX", before_close, 1, 2000));
    EXPECT_EQ(radio_->Commands().back(), "EX");
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Ar5000Radio, ARawCommandGoesOutWholeAndItsReplyStaysInTheStatus) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    char command[] = "BW\r";
    ASSERT_EQ(scan_device_raw_command(handle, command), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(radio_->Commands().back(), "BW");
    const device status = Status(handle);
    EXPECT_STREQ(reinterpret_cast<const char*>(status.line_buffers), "BW3");
}

// A silent radio: the read ends as a failure when the wait times out, nothing is taken for an
// answer, and the device serves again once the radio answers.
TEST_F(Ar5000Radio, ASilentRadioFailsTheReadWithinTheTimeOutAndTheDeviceRecovers) {
    radio_->SetVfo({145500000, MOD_FM, false});
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record read = Vfo(0);
    // The query, then the prompt for its lost reply: the driver is still asking.
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_read(handle, &read); }, AfterCommands(2)),
              uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";

    radio_->SetFault(RadioEmulator::Fault::none);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);
}

TEST_F(Ar5000Radio, GarbageAndShortRepliesAreNeverTakenForAnAnswer) {
    ExpectFaultsAreNeverTakenForAnAnswer();
}

TEST_F(Ar5000Radio, AVanishedPortIsReportedAndTheDeviceReopensOnANewPort) {
    ExpectAVanishedPortIsReportedAndTheDeviceReopens();
}

// A ten-channel program on the radio whose squelch opens on two of them: both hits reach the
// engine's history.
TEST_F(Ar5000Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTheTwoActiveChannels();
}

TEST_F(Ar5000Radio, AnIgnoredReadDuringAScanLetsTheScanGoOn) {
    ExpectAnIgnoredReadDuringAScanToLetTheScanGoOn();
}

// Volume, squelch and VSC as the program sets them: the value itself, never its address.
TEST_F(Ar5000Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30},
         {"vsc", scan_device_set_vsc, 3, 0, nullptr, 0}},
        145500000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
