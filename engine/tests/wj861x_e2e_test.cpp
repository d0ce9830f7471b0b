// The WJ-8618 and WJ-8615 driven through the exported interface against the WJ emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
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

constexpr int kWj8618 = 68;
constexpr int kWj8615 = 93;

template <typename T> T packed_at(const void* record, std::size_t at) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + at, sizeof value);
    return value;
}

bool Sent(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class Wj8618Radio : public RadioTest<WjEmulator> {
protected:
    Wj8618Radio()
        : RadioTest({kWj8618, 9600, "WJ-8618"}, [] { return std::make_unique<WjEmulator>("8618"); }) {}
};

class Wj8615Radio : public RadioTest<WjEmulator> {
protected:
    Wj8615Radio()
        : RadioTest({kWj8615, 9600, "WJ-8615"}, [] { return std::make_unique<WjEmulator>("8615"); }) {}
};

// Opens (learning five bandwidths), tunes, reads back, stores, recalls, sweeps and resets.
TEST_F(Wj8618Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opened = radio_->Commands();
    for (const char* command : {"RMT;MAN;NRT/;STS1;DET?", "FRQ162.475;FM;BW1;RFG255;AGC", "ANT?", "BW5;BW?",
                                "BW1;USB;DET?", "BW1;ISB;DET?", "FM;BW1"})
        EXPECT_TRUE(Sent(opened, command)) << command;
    const device status = Status(handle);
    EXPECT_EQ(packed_at<std::uint8_t>(&status, 4057), 5) << "bandwidths learnt";
    EXPECT_EQ(packed_at<std::uint32_t>(&status, 3545), 3200u) << "3.000 kHz reads as 3.2 kHz";
    EXPECT_EQ(packed_at<std::uint8_t>(&status, 4188), 255);

    scan_vfo_record tune = Vfo(145500000, MOD_FM);
    tune.bandwidth = 7; // 7 modulo 5: the third filter
    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    scan_vfo_record read;
    scan_vfo_record recall;
    const std::size_t before_tuning = radio_->Commands().size();
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 145500000, store, 12, &read, &recall));
    const std::vector<std::string> tuning = CommandsFrom(before_tuning);
    EXPECT_TRUE(std::any_of(tuning.begin(), tuning.end(), [](const std::string& c) {
        return c.find("BW3;FRQ145.5") != std::string::npos;
    }));

    radio_->SetSignal(100025000, 60);
    scan_vfo_record sweep = Vfo(100000000);
    sweep.low_limit = 100000000;
    sweep.high_limit = 100100000;
    sweep.step = 25000;
    sweep.dwell = 1;
    sweep.hang = 20;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(value_of(events[i].frequency), 100000000u + 25000u * i);
        EXPECT_EQ(value_of(events[i].signal_sum), i == 1 ? 60u : 0u);
    }

    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("FRQ162.475;FM;BW2;RFG255;AGC", before_epilog));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Wj8618Radio, TheMonitorPollsUntilBrokenOff) {
    const uint16_t handle = Open();
    radio_->SetSignal(145500000, 50);
    scan_vfo_record watch = Vfo(145500000, MOD_AM);
    const std::size_t before = radio_->Commands().size();
    ASSERT_EQ(scan_device_monitor(handle, &watch), 0u);
    EXPECT_TRUE(WaitForCommand("SS?", before, 2));
    EXPECT_TRUE(WaitForCommand("CST?", before));
    EXPECT_TRUE(WaitForCommand("FMO?", before));
    EXPECT_EQ(scan_device_break(handle), 0u);
    EXPECT_TRUE(WaitUntil(DriverStateIs(handle, 0), 2000));
    EXPECT_EQ(value_of(Status(handle).signal), 50);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Wj8618Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 70);
}

TEST_F(Wj8618Radio, ASilentRadioNeverOpensAndAVanishedPortFailsTheRead) {
    ExpectASilentRadioToTimeTheOpenOut();
    NewRadio();
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Garbage never reads as a frequency: the read asks again until the wait gives up.
TEST_F(Wj8618Radio, GarbageRepliesEndOnTheWaitsTimeOut) {
    const uint16_t handle = Open();
    radio_->SetFault(RadioEmulator::Fault::garbage);
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(value_of(read.frequency), 0u);
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The WJ-8615 reads its options, takes three bandwidth numbers only, tunes with its sideband
// commands, and has no memories.
TEST_F(Wj8615Radio, OpensWithItsOptionsAndTunesSidebands) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(Sent(radio_->Commands(), "RMT;MAN;CFG1;VER?;OPT?"));
    const device status = Status(handle);
    EXPECT_EQ(packed_at<std::uint8_t>(&status, 4057), 3) << "the fourth number was refused";
    EXPECT_EQ(packed_at<std::uint32_t>(&status, 3545), 3000u);
    EXPECT_NE(packed_at<std::uint32_t>(&status, 4123) & (1u << MOD_USB), 0u) << "sidebands accepted";

    scan_vfo_record tune = Vfo(14200000, MOD_USB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 20000000u; }, 2000))
        << "below the range without the low-frequency option";
    EXPECT_EQ(radio_->Vfo().mode, MOD_USB);
    scan_vfo_record store = Vfo(145000000, MOD_AM, 0, 3);
    const std::size_t before = radio_->Commands().size();
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    EXPECT_FALSE(radio_->Memory(3).has_value());
    const std::vector<std::string> after = CommandsFrom(before);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(),
                             [](const std::string& c) { return c.find("STO") != std::string::npos; }));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Volume and squelch as the program sets them: the value itself, never its address.
TEST_F(Wj8618Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        145500000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the receiver never answers during a scan is given up after its tries and the scan goes on.
TEST_F(Wj8618Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        4.5);
}

// So does the WJ-8615, which shares the driver's reads but scans without memories.
TEST_F(Wj8615Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        4.5);
}

// A VFO write whose queries the receiver never answers is given up once three of them in a row
// went unanswered (not after three full passes of them, longer than the client waits), and the
// scan goes on.
TEST_F(Wj8618Radio, AScanOutlivesAWriteTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record tune = Vfo(145500000);
            return scan_device_vfo_write(h, &tune);
        },
        4.5);
}

} // namespace
