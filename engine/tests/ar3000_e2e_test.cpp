// The AR-3000A driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/aor_radio_fixture.h"
#include "testing/ar3000_emulator.h"
#include "testing/scan_program_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kAr3000 = 14;
constexpr int kAr3000A = 15;
// The driver's state for a command it gave up on without a done message.
constexpr uint8_t kDriverFailed = 250;

class Ar3000Radio : public AorRadioTest<Ar3000Emulator> {
protected:
    Ar3000Radio()
        : AorRadioTest({kAr3000A, 4800, "AR3000A"},
                       [] { return std::make_unique<Ar3000Emulator>(kAr3000A); }) {}
};

TEST_F(Ar3000Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 3u);
    EXPECT_EQ(opening[0], "Y");
    EXPECT_EQ(opening[1], "D");
    EXPECT_EQ(opening[2], "G");

    scan_vfo_record tune = Vfo(145500000, MOD_USB, 1);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    const RadioEmulator::Channel tuned = radio_->Vfo();
    EXPECT_EQ(tuned.frequency, 145500000u);
    EXPECT_EQ(tuned.mode, MOD_USB);
    EXPECT_TRUE(tuned.attenuator);

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);
    EXPECT_EQ(value_of(read.modulation), MOD_USB);
    EXPECT_EQ(value_of(read.attenuation), 1);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 205);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(205).has_value());
    EXPECT_EQ(radio_->Memory(205)->frequency, 162550000u);
    EXPECT_EQ(radio_->Memory(205)->mode, MOD_AM);

    scan_vfo_record recall = Vfo(0, 0, 0, 205);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(value_of(recall.channel_number), 5) << "the radio reports the two-digit number";

    scan_vfo_record empty = Vfo(0, 0, 0, 206);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.frequency), 0u) << "an empty memory reads as an all-zero record";

    radio_->SetSignal(145012500, 100);
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145037500; // exclusive: three points
    sweep.step = 12500;
    sweep.dwell = 1; // readings per event
    sweep.hang = 40;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    std::vector<scan_event_record> events;
    scan_event_record event;
    while (span_get_data(handle, &event) == 0)
        events.push_back(event);
    ASSERT_EQ(events.size(), 3u);
    const uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
    const uint32_t expected_level[] = {0, 100, 0};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
        EXPECT_EQ(value_of(events[i].signal_sum), expected_level[i]);
        EXPECT_EQ(value_of(events[i].sample_count), 1);
        EXPECT_EQ(value_of(events[i].flags) & 1, expected_level[i] != 0 ? 1 : 0);
    }
    EXPECT_GE(sink_.Count(WM_SCAN_DEVICE_EVENT), 3u);

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The AR-3000 takes commands without terminators and reports by itself.
TEST_F(Ar3000Radio, TheAr3000TunesReadsBackStoresAndRecalls) {
    ReplaceRadio(std::make_unique<Ar3000Emulator>(kAr3000));
    const uint16_t handle = Open(kAr3000);
    ASSERT_EQ(handle, 1);

    scan_vfo_record tune = Vfo(145500000, MOD_LSB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    // A report the radio sent unprompted may confirm the write before the radio has read it.
    ASSERT_TRUE(radio_->WaitForCommands(1, 2000));
    EXPECT_EQ(radio_->Vfo().frequency, 145500000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_LSB);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);
    EXPECT_EQ(value_of(read.modulation), MOD_LSB);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 5);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(5).has_value());
    EXPECT_EQ(radio_->Memory(5)->frequency, 162550000u);
    scan_vfo_record recall = Vfo(0, 0, 0, 5);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A radio that stops answering, answers noise or answers half a reply: the waiting call ends
// within the wait's time-out as a failure, nothing is taken for an answer, and the device
// serves again once the radio does.
TEST_F(Ar3000Radio, FaultyRepliesEndInAFailureWithinTheTimeOutAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record tune = Vfo(145500000);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();

    for (RadioEmulator::Fault fault :
         {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_read(handle, &read); },
                                   DriverStateIs(handle, kDriverFailed)),
                  uint32_t(SCAN_E_NOT_IDLE));
        Settle();
        EXPECT_LT(SecondsSince(start), 12.0);
        EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";

        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
    }

    // A memory read that gets no answer fails rather than reporting an empty channel.
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record recall = Vfo(0, 0, 0, 105);
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_mem_to_vfo(handle, &recall); },
                               DriverStateIs(handle, kDriverFailed)),
              uint32_t(SCAN_E_NOT_IDLE));
    Settle();
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Ar3000Radio, ASilentRadioTimesTheOpenOutAndOpensOnceItAnswers) {
    radio_->SetFault(RadioEmulator::Fault::silence);
    device record = Record();
    const auto start = std::chrono::steady_clock::now();
    // The open sequence asks again and again; three unanswered rounds show it keeps waiting.
    EXPECT_EQ(
        CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); }, AfterCommands(3)),
        uint32_t(SCAN_E_OPEN_TIMEOUT));
    Settle();
    EXPECT_LT(SecondsSince(start), 12.0);
    EXPECT_EQ(scan_device_count(), 0x0A00u);

    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(scan_close_device(1), 0u);
}

TEST_F(Ar3000Radio, AVanishedPortFailsTheCommandAndTheDeviceReopensOnANewPort) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();

    scan_vfo_record tune = Vfo(146000000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_write(handle, &tune); },
                               DriverStateIs(handle, kDriverFailed)),
              uint32_t(SCAN_E_NOT_IDLE))
        << "a write nobody confirmed";
    Settle();
    EXPECT_LT(SecondsSince(start), 12.0);
    device status;
    ASSERT_EQ(scan_device_status(handle, &status), 0u);
    EXPECT_NE(value_of(status.Flags) & kConnectionLost, 0u);

    ReplaceRadio(std::make_unique<Ar3000Emulator>(kAr3000A));
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
    Settle();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 146000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A ten-channel program on the radio whose squelch opens on two of them: both hits reach the
// engine's history.
TEST_F(Ar3000Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ScanProgramBuilder builder;
    std::vector<uint32_t> channels;
    for (uint32_t i = 0; i < 10; ++i) {
        channels.push_back(460000000 + i * 25000);
        const int channel = builder.AddSingle(channels.back());
        scan_vfo_record& tuning = builder.Channel(channel).template_record;
        tuning.hit_limit = 1;              // a one-second hit limit keeps the scan moving
        tuning.id = ScanId(0xFFFFFFFF, 0); // no tone to wait for
    }
    const std::set<uint32_t> active = {channels[3], channels[7]};
    for (uint32_t frequency : active)
        radio_->SetSignal(frequency, 120);
    const ScanProgramImage image = builder.Build();

    device record = Record();
    const uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    std::set<uint32_t> heard;
    const auto start = std::chrono::steady_clock::now();
    while (heard.size() < active.size() && SecondsSince(start) < 30.0) {
        sink_.WaitFor(WM_SCAN_HISTORY, 100);
        scan_history_record hit;
        while (scan_get_history(uint16_t(engine), &hit) == 0)
            heard.insert(value_of(hit.frequency));
    }
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    const std::vector<uint32_t> tunes = radio_->Tunes();
    const std::set<uint32_t> tuned(tunes.begin(), tunes.end());
    for (std::size_t i = 0; i <= 7; ++i)
        EXPECT_EQ(tuned.count(channels[i]), 1u) << "channels in order up to the last hit";
    EXPECT_EQ(heard, active) << "mode " << int(value_of(status.mode)) << ", channel "
                             << value_of(status.channel_index) << ", tunes " << radio_->Tunes().size();
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

} // namespace
