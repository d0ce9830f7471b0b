// The X-Sweeper driven through the exported interface against its emulator on a
// pseudo-terminal reached as "COM7".
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/xsweeper_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kXsweeper = 84;
// Where the driver keeps the latitude degrees of the last "LC" reply in its driver area.
constexpr std::size_t kLatitudeDegreesAt = 14;

class XsweeperRadio : public RadioTest<XsweeperEmulator> {
protected:
    XsweeperRadio()
        : RadioTest({kXsweeper, 19200, "X-Sweeper", "COM7", 1},
                    [] { return std::make_unique<XsweeperEmulator>(); }) {}
};

TEST_F(XsweeperRadio, OpensTunesAndReadsEmptyAndFullMemories) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->Commands(),
              (std::vector<std::string>{"ID?", "AH1", "FD1", "FS?", "CF?", "DP?", "DB?", "DC?", "FD?"}));

    scan_vfo_record tune = Vfo(145500000);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 145500000u; }, 2000));
    EXPECT_TRUE(WaitForCommand("VF0145.500000"));

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);

    // An empty memory ends after its frequency query.
    const std::size_t before_empty = radio_->Commands().size();
    scan_vfo_record empty = Vfo(0, 0, 0, 7);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.frequency), 0u);
    EXPECT_EQ(CommandsFrom(before_empty), (std::vector<std::string>{"LF00007?"}));

    // A stored one is read whole: frequency, signal, time and place.
    scan_vfo_record store = Vfo(145500000, 0, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("JTMW00012"));
    const std::size_t before_full = radio_->Commands().size();
    scan_vfo_record full = Vfo(0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &full), 0u);
    Settle();
    EXPECT_EQ(value_of(full.frequency), 145500000u);
    EXPECT_EQ(CommandsFrom(before_full),
              (std::vector<std::string>{"LF00012?", "LS00012?", "LT00012?", "LC00012?"}));
    const device status = Status(handle);
    EXPECT_EQ(value_of(status.driver_area[kLatitudeDegreesAt]), 51) << "the place of the measurement";

    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(XsweeperRadio, SpectrumSetUpThenTheSampleLoopPostsEvents) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetSignal(145000000, 80);
    const std::size_t before = radio_->Commands().size();
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 144000000;
    sweep.high_limit = 146000000;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_TRUE(WaitUntil([&] { return sink_.Count(WM_SCAN_DEVICE_EVENT) >= 2; }, 5000));
    ASSERT_EQ(scan_device_break(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<std::string> commands = CommandsFrom(before);
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 6),
              (std::vector<std::string>{"CF0145.000", "FS0", "MD0", "SQ?", "AF?", "SG?"}));
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(value_of(events[0].frequency), 145000000u);
    EXPECT_EQ(value_of(events[0].signal_sum), 80u);
    EXPECT_EQ(value_of(events[0].flags) & 1, 1);
}

TEST_F(XsweeperRadio, ScansTenChannelsAndHearsTheTwoActiveOnes) {
    ExpectScanHearsTwoOfTenChannels(Record(), 90);
}

TEST_F(XsweeperRadio, ASilentRadioTimesTheOpenOut) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(XsweeperRadio, GarbageIsNoAnswerAndAVanishedPortIsNoticed) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetFault(RadioEmulator::Fault::garbage);
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    ASSERT_EQ(scan_device_stop(handle), 0u);
    Settle();
    radio_->SetFault(RadioEmulator::Fault::none);
    radio_->Vanish();
    EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the receiver never answers during a scan is given up after its tries and the scan goes on.
TEST_F(XsweeperRadio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 90,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        3.5);
}

} // namespace
