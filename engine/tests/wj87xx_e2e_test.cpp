// The WJ 87xx and WJ 8611 receivers driven through the exported interface against their
// emulator on a pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/wj_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWj8711 = 67;
constexpr int kWj8611 = 79;

// The model fields of a tuning record the tests set.
void SetBandwidth(scan_vfo_record* vfo, std::uint32_t hz) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(vfo) + 58, &hz, sizeof hz);
}

bool Sent(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

bool HasCommandContaining(const std::vector<std::string>& commands, const std::string& part) {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& c) { return c.find(part) != std::string::npos; });
}

class Wj87xxRadio : public RadioTest<WjEmulator> {
protected:
    Wj87xxRadio()
        : RadioTest({kWj8711, 9600, "WJ 8711"}, [] { return std::make_unique<WjEmulator>("8711"); }) {}
};

class Wj8611Radio : public RadioTest<WjEmulator> {
protected:
    Wj8611Radio()
        : RadioTest({kWj8611, 9600, "WJ 8611"}, [] { return std::make_unique<WjEmulator>("8611"); }) {}
};

TEST_F(Wj87xxRadio, OpensTunesReadsBackStoresRecallsSweepsTestsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opened = radio_->Commands();
    for (const char* command :
         {"*CLS;OPR0", "CTL?", "*IDN?", "*OPT?", "REF?", "RSE0;*ESE56;*SRE97", "SGV?", "#CSN?"})
        EXPECT_TRUE(Sent(opened, command)) << command;
    EXPECT_NE(value_of(Status(handle).round_trip), 0xFFFFFFFFu);

    // A USB record asking 6000 Hz gets the sideband's widest filter, 3200 Hz.
    scan_vfo_record tune = Vfo(14200000, MOD_USB, 1);
    SetBandwidth(&tune, 6000);
    scan_vfo_record store = Vfo(10000000, MOD_AM, 0, 12);
    scan_vfo_record read;
    scan_vfo_record recall;
    const std::size_t before_tuning = radio_->Commands().size();
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 14200000, store, 12, &read, &recall));
    EXPECT_TRUE(HasCommandContaining(CommandsFrom(before_tuning), "BWC3200"));

    ExpectSweepOfThreePoints(handle, 80, 80);

    // The self test reports the receiver's answer.
    const std::size_t before_bite = radio_->Commands().size();
    ASSERT_EQ(scan_device_exec_bite(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("*TST?", before_bite));
    std::uint16_t bite = 0xFFFF;
    EXPECT_EQ(scan_device_get_bite(handle, &bite, sizeof bite), 2u);
    EXPECT_EQ(bite, 0);

    // A raw command goes out as one line and is done at once.
    char raw[] = "FRQ5.5";
    ASSERT_EQ(scan_device_raw_command(handle, raw), 0u);
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 5500000u; }, 2000));
    std::string too_long(600, 'A');
    EXPECT_EQ(scan_device_raw_command(handle, too_long.data()), uint32_t(SCAN_E_BAD_ARGUMENT));

    // The window's Local/Remote switch.
    EXPECT_EQ(scan_device_control(handle, 9), 0u);
    EXPECT_TRUE(WaitUntil([&] { return radio_->ControlMode() == 2; }, 2000));

    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("*CLS;FRQ10.0;DET1;BWC6000", before_epilog));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The monitor polls the reading until broken off.
TEST_F(Wj87xxRadio, TheMonitorPollsUntilBrokenOff) {
    const uint16_t handle = Open();
    radio_->SetSignal(7100000, 50);
    scan_vfo_record watch = Vfo(7100000, MOD_AM);
    const std::size_t before = radio_->Commands().size();
    ASSERT_EQ(scan_device_monitor(handle, &watch), 0u);
    EXPECT_TRUE(WaitForCommand("SGV?", before, 4));
    EXPECT_TRUE(WaitForCommand("CTL?;AGT?;STS?", before)) << "the fifth poll asks for the status";
    EXPECT_EQ(scan_device_break(handle), 0u);
    Settle();
    EXPECT_EQ(value_of(Status(handle).signal), 50);
    EXPECT_EQ(value_of(Status(handle).driver_state), 0);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A radio that stops answering or answers noise: a read retries once a second and ends on the
// wait's time-out, nothing taken for an answer. Half a status line still carries the
// frequency, which the read takes. The device serves again afterwards.
TEST_F(Wj87xxRadio, FaultyRepliesFailTheCommandsWithinTheTimeOutAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ASSERT_NO_FATAL_FAILURE(StoreAndTune(handle, 12));
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        if (fault == RadioEmulator::Fault::short_reply) {
            ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
            Settle();
            EXPECT_EQ(value_of(read.frequency), 145500000u);
        } else {
            EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                      std::uint32_t(SCAN_E_NOT_IDLE));
        }
        radio_->SetFault(RadioEmulator::Fault::none);
        read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
        EXPECT_EQ(value_of(read.modulation), MOD_USB);
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Readings of asterisks (nothing measured) leave the signal at the floor.
TEST_F(Wj87xxRadio, AsteriskReadingsCountAsNoSignal) {
    const uint16_t handle = Open();
    radio_->SetSignal(10000000, 60);
    radio_->SetAsterisks(true);
    char raw[] = "SGV?";
    ASSERT_EQ(scan_device_raw_command(handle, raw), 0u);
    EXPECT_TRUE(WaitUntil([&] { return (value_of(Status(handle).link_control_1) & 0x8000000u) != 0; }, 2000));
    const device status = Status(handle);
    EXPECT_EQ(value_of(status.signal), 0);
    EXPECT_EQ(value_of(status.link_control_1) & 0x08u, 0u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Wj87xxRadio, AReceiverOfAnotherModelNeverOpensAndOneThatAnswersDoes) {
    radio_->SetWrongModel(true);
    device record = Record();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                               [this] { return radio_->WaitForCommand("*IDN?", 0, 0, 3); }),
              std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    radio_->SetWrongModel(false);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(scan_close_device(1), 0u);
}

TEST_F(Wj87xxRadio, AVanishedPortFailsTheReadAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Wj87xxRadio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 70, 7000000);
}

// A read the radio ignores once is asked again a second later, and the scan goes on.
TEST_F(Wj87xxRadio, AScanOutlivesAReadTheRadioIgnoresOnce) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "CTL?;AGT?;STS?", 1, 7000000);
}

// The 8611 opens once the receiver reports remote control, tunes in MHz and kHz, and scans.
TEST_F(Wj8611Radio, OpensInRemoteControlTunesReadsBackStoresAndRecalls) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->ControlMode(), 1) << "the open puts the receiver in remote control";
    EXPECT_TRUE(Sent(radio_->Commands(), "FRQ162.550;DET2;BWC0.015"));

    // Bandwidth index 20 picks entry 3 of the 17-entry table: 3200 Hz, sent in MHz.
    scan_vfo_record tune = Vfo(145500000, MOD_FM); // the status sweep reads no attenuator
    tune.bandwidth = 20;
    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    scan_vfo_record read;
    scan_vfo_record recall;
    const std::size_t before = radio_->Commands().size();
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 145500000, store, 12, &read, &recall));
    EXPECT_TRUE(HasCommandContaining(CommandsFrom(before), "BWC0.0032"));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Wj8611Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 70);
}

// The squelch (and the volume it has not) as the program sets them: the value itself, never its address.
TEST_F(Wj87xxRadio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, std::uint32_t(SCAN_E_NOT_SUPPORTED), nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        14200000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the receiver never answers during a scan is given up after its tries (a second each way) and the
// scan goes on.
TEST_F(Wj87xxRadio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        6.5, 7000000);
}

// The 8611 gives up a VFO read the receiver never answers the same way.
TEST_F(Wj8611Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        4.5);
}

} // namespace
