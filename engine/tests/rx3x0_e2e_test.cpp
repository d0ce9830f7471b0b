// The Ten-Tec RX340 (and the RX331's open) driven through the exported interface against its
// emulator on a pseudo-terminal reached as "COM7", at bus address 1.
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/rx3x0_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kRx331 = 59;
constexpr std::uint8_t kRx340 = 60;

class Rx340Radio : public RadioTest<Rx3x0Emulator> {
protected:
    Rx340Radio() : RadioTest({kRx340, 38400, "RX340"}, [] { return std::make_unique<Rx3x0Emulator>(1); }) {}
    device Record(std::uint8_t type = 0) const override {
        device record = RadioTest::Record(type);
        record.Address = 1;
        return record;
    }
    std::size_t Count(const std::string& command) {
        const std::vector<std::string> commands = radio_->Commands();
        return std::size_t(std::count(commands.begin(), commands.end(), command));
    }
};

TEST_F(Rx340Radio, OpensTunesReadsStoresRecallsSweepsAndGivesTheReceiverBack) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->Commands(), (std::vector<std::string>{"$1H0U5V", "$1JTM", "$1X"}));

    scan_vfo_record tune = Vfo(14200000, MOD_LSB, 1);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 14200000u; }, 3000));
    EXPECT_EQ(radio_->Vfo().mode, MOD_LSB);
    EXPECT_TRUE(radio_->Vfo().attenuator);

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 14200000u);
    EXPECT_EQ(value_of(read.modulation), MOD_LSB);
    EXPECT_EQ(value_of(read.attenuation), 1);

    scan_vfo_record store = Vfo(7100000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return radio_->Memory(12).has_value(); }, 3000));
    EXPECT_EQ(radio_->Memory(12)->frequency, 7100000u);
    EXPECT_EQ(radio_->Memory(12)->mode, MOD_AM);
    scan_vfo_record tune_away = Vfo(5000000, MOD_USB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune_away), 0u);
    Settle();
    scan_vfo_record recall = Vfo(0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 7100000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);

    ExpectSweepOfThreePoints(handle, 80, 80);

    // The monitor polls until it is broken off.
    const std::size_t before_monitor = radio_->Commands().size();
    scan_vfo_record monitor = Vfo(7100000, MOD_AM);
    ASSERT_EQ(scan_device_monitor(handle, &monitor), 0u);
    EXPECT_TRUE(WaitForCommand("$1JTMX", before_monitor, 3));
    ASSERT_EQ(scan_device_break(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();

    // Closing gives the receiver back as it was found: 10 MHz USB, remote off.
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(radio_->Vfo().frequency, 10000000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_USB);
    EXPECT_EQ(radio_->Commands().back(), "$1Q0EB*R0");
}

TEST_F(Rx340Radio, AReceiverLeftInLocalControlIsAskedBackAfterTwoMinutes) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetLocal(true);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(Status(handle).live_byte_7), 255) << "shown as LOCAL";
    EXPECT_EQ(radio_->RemoteRequests(), 0);
    clock_.Skip(121000);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->RemoteRequests() == 1; }, 3000));
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(Status(handle).live_byte_7), 0) << "remote again";
}

TEST_F(Rx340Radio, ScansTenChannelsAndHearsTheTwoActiveOnes) {
    ExpectScanHearsTwoOfTenChannels(Record(), 90, 10100000);
}

TEST_F(Rx340Radio, ASilentRadioTimesTheOpenOut) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(Rx340Radio, GarbageAndShortRepliesAreNotTakenForAnswersAndAVanishedPortIsNoticed) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // Garbage never ends a line; a short reply ends one without the items asked for, which the
    // read takes as the reply it is (it carries no frequency, so nothing changes).
    radio_->SetFault(RadioEmulator::Fault::garbage);
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    ASSERT_EQ(scan_device_stop(handle), 0u);
    Settle();
    radio_->SetFault(RadioEmulator::Fault::short_reply);
    read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 10000000u) << "what the open read, untouched";
    radio_->SetFault(RadioEmulator::Fault::none);

    radio_->Vanish();
    EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

class Rx331Radio : public Rx340Radio {
protected:
    void SetUp() override {
        model_.type = kRx331;
        Rx340Radio::SetUp();
    }
};

TEST_F(Rx331Radio, OpensWithItsOwnSetUp) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->Commands(), (std::vector<std::string>{"$1H0V", "$1JTM", "$1X"}));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The squelch (and the volume it has not) as the program sets them: the value itself, never its address.
TEST_F(Rx340Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, std::uint32_t(SCAN_E_NOT_SUPPORTED), nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        14200000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the receiver never answers during a scan is given up after its tries and the scan goes on.
TEST_F(Rx340Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 90,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        3.5, 10100000);
}

// So does the RX331, on its own address.
TEST_F(Rx331Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 90,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        3.5, 10100000);
}

} // namespace
