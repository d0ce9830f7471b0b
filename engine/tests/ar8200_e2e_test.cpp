// The AR8200 family driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/aor_radio_fixture.h"
#include "testing/ar8200_emulator.h"
#include "testing/scan_program_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kAr8200 = 36;
constexpr int kAr8600 = 47;

class Ar8200Radio : public AorRadioTest<Ar8200Emulator> {
protected:
    Ar8200Radio()
        : AorRadioTest({kAr8200, 9600, "AR8200"}, [] { return std::make_unique<Ar8200Emulator>(); }) {}
};

TEST_F(Ar8200Radio, OpensTunesReadsBackStoresReadsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    const std::vector<std::string> expected = {"VF",   "RX",  "LC0", "DA000", "DB000",
                                               "DP00", "MC0", "SI",  "LS",    "AF0"};
    EXPECT_EQ(opening, expected);

    scan_vfo_record tune = Vfo(145512530, MOD_USB, 1);
    tune.step = 12500;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    const RadioEmulator::Channel tuned = radio_->Vfo();
    EXPECT_EQ(tuned.frequency, 145512550u) << "the radio tunes in 50 Hz steps";
    EXPECT_EQ(tuned.mode, MOD_USB);
    EXPECT_TRUE(tuned.attenuator);

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145512550u);
    EXPECT_EQ(value_of(read.modulation), MOD_USB);
    EXPECT_EQ(value_of(read.attenuation), 1);
    EXPECT_EQ(value_of(read.step), 12500u);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 212);
    store.step = 25000;
    std::memcpy(store.info_text, "WEATHER CHANNEL", 16);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(212).has_value());
    EXPECT_EQ(radio_->Memory(212)->frequency, 162550000u);
    EXPECT_EQ(radio_->Memory(212)->mode, MOD_AM);
    EXPECT_EQ(radio_->MemoryText(212), "WEATHER CHAN") << "twelve characters";

    scan_vfo_record recall = Vfo(0, 0, 0, 212);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(value_of(recall.step), 25000u);
    EXPECT_EQ(value_of(recall.channel_number), 12) << "the radio reports the channel within its bank";

    scan_vfo_record empty = Vfo(0, 0, 0, 213);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.frequency), 0u) << "the radio reports an empty memory";

    radio_->SetSignal(145012500, 165); // the AR8200's scale: (165 - 110) x 100 / 110
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145037500; // exclusive: three points
    sweep.step = 12500;
    sweep.dwell = 1; // readings per event
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    std::vector<scan_event_record> events;
    scan_event_record event;
    while (span_get_data(handle, &event) == 0)
        events.push_back(event);
    ASSERT_EQ(events.size(), 3u);
    const uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
    const uint32_t expected_level[] = {0, 50, 0};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
        EXPECT_EQ(value_of(events[i].signal_sum), expected_level[i]);
        EXPECT_EQ(value_of(events[i].flags) & 1, expected_level[i] != 0 ? 1 : 0);
    }

    // A raw command goes out as it stands; one longer than the command buffer is refused.
    char raw[] = "MA212\r";
    ASSERT_EQ(scan_device_raw_command(handle, raw), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(radio_->Commands().back(), "MA212");
    EXPECT_EQ(value_of(Status(handle).current_vfo.frequency), 162550000u);
    std::string too_long(600, 'A');
    EXPECT_EQ(scan_device_raw_command(handle, too_long.data()), uint32_t(SCAN_E_BAD_ARGUMENT));

    // Closing puts the radio back as it was at open, then lets it go.
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_EQ(radio_->Vfo().frequency, 145000000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_FM);
    EXPECT_FALSE(radio_->Vfo().attenuator);
    EXPECT_EQ(radio_->Commands().back(), "EX");
}

// A radio that stops answering, answers noise or answers half a reply: each waiting call ends
// within the wait's time-out as a failure, nothing is taken for an answer, and the device
// serves again once the radio does. The driver asks again until it gets an answer: two
// unanswered rounds of a request and its re-prompt show it does not take the fault for one.
TEST_F(Ar8200Radio, FaultyRepliesFailTheCommandsWithinTheTimeOutAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    scan_vfo_record tune = Vfo(145500000, MOD_USB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();

    for (RadioEmulator::Fault fault :
         {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_read(handle, &read); }, AfterCommands(4)),
                  uint32_t(SCAN_E_NOT_IDLE));
        Settle();
        EXPECT_LT(SecondsSince(start), 12.0);
        EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";

        scan_vfo_record recall = Vfo(0, 0, 0, 12);
        EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_mem_to_vfo(handle, &recall); }, AfterCommands(4)),
                  uint32_t(SCAN_E_NOT_IDLE));
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 0u) << "no answer is not an empty channel";

        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
        EXPECT_EQ(value_of(read.modulation), MOD_USB);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 162550000u);
    }

    // A write the radio never hears is not done; once it hears again, the same write tunes it.
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record other = Vfo(146000000, MOD_FM);
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_write(handle, &other); }, AfterCommands(1)),
              uint32_t(SCAN_E_NOT_IDLE));
    Settle();
    radio_->SetFault(RadioEmulator::Fault::none);
    radio_->SetVfo({145500000, MOD_USB, false}); // it never took the write
    ASSERT_EQ(scan_device_vfo_write(handle, &other), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 146000000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_FM);
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Ar8200Radio, ASilentRadioTimesTheOpenOutAndOpensOnceItAnswers) {
    radio_->SetFault(RadioEmulator::Fault::silence);
    device record = Record();
    const auto start = std::chrono::steady_clock::now();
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

TEST_F(Ar8200Radio, AVanishedPortFailsTheWriteAndTheDeviceReopensOnANewPort) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();

    scan_vfo_record tune = Vfo(146000000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_write(handle, &tune); }, ConnectionLost(handle)),
              uint32_t(SCAN_E_NOT_IDLE))
        << "a write nobody confirmed";
    Settle();
    EXPECT_LT(SecondsSince(start), 12.0);
    EXPECT_NE(value_of(Status(handle).Flags) & kConnectionLost, 0u);

    ReplaceRadio(std::make_unique<Ar8200Emulator>());
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
    Settle();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 146000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A ten-channel program on an AR8600 whose squelch opens on two of the channels: both hits
// reach the engine's history.
TEST_F(Ar8200Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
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
        radio_->SetSignal(frequency, 100); // 71 on the AR8600's linear scale
    const ScanProgramImage image = builder.Build();

    device record = Record(kAr8600);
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
