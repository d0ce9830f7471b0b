// The TCI 8173/8174 receivers and their pan display driven through the exported interface
// against their emulators on pseudo-terminals at 38,400 baud.
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/tci817x_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTci8173 = 120;
constexpr int kTci8174 = 126;
constexpr int kTci8174Pan = 127;

template <int Type> class TciRadio : public RadioTest<Tci817xEmulator> {
protected:
    TciRadio()
        : RadioTest({Type, 38400, "TCI 817x"}, [] {
              auto radio = std::make_unique<Tci817xEmulator>('A');
              radio->SetWireBaud(38400);
              return radio;
          }) {}
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Address = 1;
        return record;
    }
};
using Tci8174Radio = TciRadio<kTci8174>;
using Tci8173Radio = TciRadio<kTci8173>;

TEST_F(Tci8174Radio, OpensTunesReadsBackSweepsRunsItsSelfTestAndCloses) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    for (const char* command : {"g", "r0rRrR", "r1rRrR", "p112227b7f", "n1100", "o !02", "qp"})
        EXPECT_TRUE(WaitForCommand(command)) << command;
    const std::vector<std::string> opened = radio_->Commands();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "jP"), 0);

    // Tuning goes out one command at a time until the receiver matches.
    scan_vfo_record tune = Vfo(14200000, MOD_USB);
    tune.bandwidth = 4;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 14200000u; }, 2000));
    EXPECT_EQ(radio_->Vfo().mode, MOD_USB);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 14200000u);
    EXPECT_EQ(value_of(read.modulation), MOD_USB);
    EXPECT_EQ(value_of(read.bandwidth), 4);

    // Three sweep points, a signal on the middle one.
    radio_->SetSignal(14012500, 70);
    scan_vfo_record sweep = Vfo(14000000);
    sweep.low_limit = 14000000;
    sweep.high_limit = 14037500;
    sweep.step = 12500;
    sweep.dwell = 1;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(value_of(events[1].frequency), 14012500u);
    EXPECT_EQ(value_of(events[1].signal_sum), 70u);
    EXPECT_EQ(value_of(events[2].signal_sum), 0u);

    // The self test polls until the receiver has its result.
    radio_->SetBiteResult("012");
    ASSERT_EQ(scan_device_exec_bite(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    char bite[3] = {};
    EXPECT_EQ(scan_device_get_bite(handle, bite, sizeof bite), 3u);
    EXPECT_EQ(std::string(bite, 3), "012");

    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    // One step back toward what the open found: the mode group differs first.
    ASSERT_TRUE(radio_->WaitForCommands(before_epilog + 1, 2000));
    EXPECT_EQ(radio_->Commands()[before_epilog].substr(0, 2), "p1") << "AM, as the open found it";
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Tci8173Radio, OpensWithItsOwnNinthCommandAndScans) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(WaitForCommand("jP"));
    EXPECT_EQ(scan_close_device(handle), 0u);
    ExpectScanHearsTwoOfTenChannels(Record(), 80, 14000000);
}

// Silence, noise and half replies keep the open from finishing; the radio serves again later.
TEST_F(Tci8174Radio, ASilentRadioTimesTheOpenOut) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(Tci8174Radio, NoiseAndHalfRepliesAreNotTakenForAnswers) {
    for (RadioEmulator::Fault fault : {RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        device record = Record();
        EXPECT_EQ(
            CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); }, AfterCommands(3)),
            std::uint32_t(SCAN_E_OPEN_TIMEOUT));
        const std::vector<std::string> commands = radio_->Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "r0rRrR"), 0)
            << "never past the first command";
        radio_->SetFault(RadioEmulator::Fault::none);
        NewRadio();
    }
    EXPECT_EQ(Open(), 1);
}

// The cable is pulled: a VFO write, done once its commands are sent, fails instead.
TEST_F(Tci8174Radio, AVanishedPortFailsAWrite) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    EXPECT_EQ(CallOnALostPort([&] {
                  scan_vfo_record tune = Vfo(7000000, MOD_AM);
                  return scan_device_vfo_write(handle, &tune);
              }),
              std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Tci8174Radio, RepliesOfAnotherAddressAreNotTaken) {
    ReplaceRadio(std::make_unique<Tci817xEmulator>('B'));
    device record = Record();
    EXPECT_EQ(
        CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); }, AfterCommands(3)),
        std::uint32_t(SCAN_E_OPEN_TIMEOUT));
}

class TciPanDisplay : public RadioTest<Tci817xPanEmulator> {
protected:
    TciPanDisplay()
        : RadioTest({kTci8174Pan, 38400, "TCI 8174 pan"}, [] {
              auto radio = std::make_unique<Tci817xPanEmulator>();
              radio->SetWireBaud(38400);
              return radio;
          }) {}
};

// At 10 frames a second the polls are at least the pause apart; the store fills and reads out.
TEST_F(TciPanDisplay, FramesArriveAtTheSetRateIntoTheStore) {
    device record = Record();
    record.Option1 = 10;
    const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    ASSERT_EQ(handle, 1u);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return radio_->PollTimes().size() >= 8; }, 5000));
    const std::vector<std::uint64_t> times = radio_->PollTimes();
    for (std::size_t i = 2; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 72u) << "poll " << i;

    const std::uint32_t length = scan_device_get_pan_block(1, 0, nullptr);
    ASSERT_EQ(length, 12u + 144u * 20u);
    std::vector<std::uint8_t> block(length);
    EXPECT_EQ(scan_device_get_pan_block(1, 100, block.data()), std::uint32_t(SCAN_E_BAD_ARGUMENT));
    ASSERT_EQ(scan_device_get_pan_block(1, length, block.data()), length);
    const int held = block[6] | block[7] << 8;
    EXPECT_GE(held, 5);
    EXPECT_EQ(block[12], 0) << "the first frame's sequence number";
    EXPECT_EQ(block[12 + 16], 0) << "its first sample";
    EXPECT_EQ(scan_device_get_pan_block(1, length, block.data()), std::uint32_t(SCAN_E_ALREADY))
        << "no new frames yet";
    EXPECT_EQ(scan_close_device(1), 0u);
}

// Volume and squelch as the program sets them: the value itself, never its address.
TEST_F(Tci8174Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        14200000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the receiver never answers during a scan ends, as the receiver's read does, once
// its five queries have had their half second each: done without an answer, and the scan goes on.
TEST_F(Tci8173Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 80,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "", 0, 14000000, 4.0);
}

// The TCI 8174's read ends the same way.
TEST_F(Tci8174Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 80,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "", 0, 14000000, 4.0);
}

} // namespace
