// A receiver of the SR-2200 command set driven through the exported interface against its
// emulator on a pseudo-terminal.
#include "engine/tests/sr2200_e2e_fixture.h"

namespace {

constexpr uint8_t kSr2200 = 95;

class Sr2200Radio : public CommandSetRadio<Sr2200Emulator, kSr2200> {};

TEST_F(Sr2200Radio, OpensWithItsSequenceServesAndClosesWithExit) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    std::vector<std::string> expected = {
        "\x01"
        "00",
        "VJ", "LC0", "RX", "AU0", "ST000100", "LA", "LD", "LV", "SO", "PO", "DD", "SP", "LM", "SF",
        // the start-up tune toward 400 MHz with the device's volume 15 and squelch 10
        "VJ", "ST000100", "RF0400000000", "MD0", "AT3", "AM2", "AC1", "MG000", "AG015", "SQ0", "RQ010"};
    expected.insert(expected.end(), 9, "ID"); // ten replies time nine round trips
    expected.insert(expected.end(), {"SW", "LT", "LW"});
    EXPECT_EQ(radio_->Commands(), expected);
    device status;
    ASSERT_EQ(scan_device_status(handle, &status), 0u);
    EXPECT_EQ(value_of(status.CmdDelay), value_of(status.round_trip))
        << "the measured round trip paces commands";
    EXPECT_EQ(value_of(status.MinLockup), 18);
    EXPECT_EQ(value_of(status.Slew), 57000000u);

    TunesReadsStoresAndRecalls(handle, MOD_AM);
    SweepsThreePoints(handle);

    // A raw command's reply stays in the receive line for the caller.
    char raw[] = "AG\r";
    ASSERT_EQ(scan_device_raw_command(handle, raw), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    ASSERT_EQ(scan_device_status(handle, &status), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(status.line_buffers), "AG015");

    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(handle), 0u);
    // The emulator reads the closing command on its own thread, after the port is closed.
    EXPECT_TRUE(WaitForCommand("EX", before_close, 1, 2000));
    EXPECT_EQ(CommandsFrom(before_close), std::vector<std::string>{"EX"});
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Sr2200Radio, FaultyRepliesReadNothingAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    FaultyRepliesReadNothingAndTheDeviceRecovers(handle);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Sr2200Radio, AVanishedPortIsReportedAndTheDeviceReopens) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    AVanishedPortIsReportedAndTheDeviceReopens(handle);
}

TEST_F(Sr2200Radio, AScanFindsTheTwoActiveChannels) {
    AScanFindsTheTwoActiveChannels();
}

TEST_F(Sr2200Radio, AnUnansweredReadDuringAScanLetsTheScanGoOn) {
    AnUnansweredReadDuringAScanLetsTheScanGoOn();
}

// Volume and squelch as the program sets them: the value itself, never its address.
TEST_F(Sr2200Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, scan_device_get_volume, 40},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        145500000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
