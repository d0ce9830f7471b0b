// The AR-One driven through the exported interface against its emulator on a pseudo-terminal.
#include "engine/tests/sr2200_e2e_fixture.h"
#include "testing/arone_emulator.h"

namespace {

constexpr uint8_t kArOne = 78;

class ArOneRadio : public CommandSetRadio<ArOneEmulator, kArOne> {};

TEST_F(ArOneRadio, OpensWithItsSequenceServesAndPowersOffWhenAsked) {
    device record = Record();
    record.Option4 = 1; // "Power off after use?"
    const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_EQ(handle, 1u);
    std::vector<std::string> expected = {
        "\x01"
        "00",
        "LC0", "VJ", "AU0", "ST000001", "LA", "LD", "LV", "ID", "SO", "PO", "DD", "SP", "LM", "SF",
        // the start-up tune toward 400 MHz; volume and squelch already hold the device's values
        "VJ", "SQ0", "ST000000", "RF0400000000", "MD0", "AT3", "AM2", "BW4", "LPF", "HPF", "EN5", "AC1",
        "MG000"};
    expected.insert(expected.end(), 9, "ID"); // ten replies time nine round trips
    EXPECT_EQ(radio_->Commands(), expected);
    device status;
    ASSERT_EQ(scan_device_status(1, &status), 0u);
    EXPECT_EQ(value_of(status.CmdDelay), 1) << "the round trip is only traced";
    EXPECT_EQ(radio_->CurrentSettings().squelch, 0) << "the device squelch 64 was never sent";

    // Sideband with a beat offset, a filter and a bandwidth: each goes out once.
    scan_vfo_record tune = Vfo(7100000, MOD_USB);
    tune.bandwidth = 2;
    std::int16_t offset = -1200;
    std::memcpy(reinterpret_cast<uint8_t*>(&tune) + 84, &offset, sizeof offset);
    const std::size_t before_tune = radio_->Commands().size();
    ASSERT_EQ(scan_device_vfo_write(1, &tune), 0u);
    Settle();
    EXPECT_EQ(CommandsFrom(before_tune), (std::vector<std::string>{"RF0007100000", "MD3", "BW6", "BF-1200"}));
    EXPECT_EQ(radio_->CurrentSettings().bfo, -1200);

    TunesReadsStoresAndRecalls(1, MOD_CW);
    SweepsThreePoints(1);

    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(1), 0u);
    // The emulator reads the closing command on its own thread, after the port is closed.
    EXPECT_TRUE(WaitForCommand("QP", before_close, 1, 2000));
    EXPECT_EQ(CommandsFrom(before_close), std::vector<std::string>{"QP"});
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(ArOneRadio, FaultyRepliesReadNothingAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    FaultyRepliesReadNothingAndTheDeviceRecovers(handle);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(ArOneRadio, AVanishedPortIsReportedAndTheDeviceReopens) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    AVanishedPortIsReportedAndTheDeviceReopens(handle);
}

TEST_F(ArOneRadio, AScanFindsTheTwoActiveChannels) {
    AScanFindsTheTwoActiveChannels();
}

TEST_F(ArOneRadio, AnUnansweredReadDuringAScanLetsTheScanGoOn) {
    AnUnansweredReadDuringAScanLetsTheScanGoOn();
}

} // namespace
