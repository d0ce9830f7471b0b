// The Ten-Tec RX400 driven through the exported interface against its emulator: on a
// pseudo-terminal reached as "COM7", and over UDP on loopback with its audio packets reaching
// a wave sink.
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/rx400_emulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kRx400 = 117;

class Rx400Radio : public RadioTest<Rx400Emulator> {
protected:
    Rx400Radio() : RadioTest({kRx400, 57600, "RX400"}, [] { return std::make_unique<Rx400Emulator>(); }) {}
};

TEST_F(Rx400Radio, OpensTunesReadsBackStoresRecallsAndSweeps) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opened = radio_->Commands();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front(), "*E0");
    for (const char* command : {"?I2", "*G1100", "*G2300", "*G3200", "*C311", "*F10162550000", "?A0", "*D2",
                                "*F3H", "*P4H", "?E2", "?E3", "?E4"})
        EXPECT_NE(std::count(opened.begin(), opened.end(), command), 0) << command;
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "*E7"), 0) << "a serial line only";
    EXPECT_EQ(radio_->Vfo().frequency, 162550000u);

    // The frequency is the last change to go out: done once it is queued.
    scan_vfo_record tune = Vfo(14200000, MOD_USB, 1);
    tune.bandwidth = 6;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 14200000u; }, 3000));
    EXPECT_EQ(radio_->Vfo().mode, MOD_USB);
    EXPECT_TRUE(radio_->Vfo().attenuator);
    EXPECT_EQ(radio_->Setting("C3"), "11");

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 14200000u);
    EXPECT_EQ(value_of(read.modulation), MOD_USB);
    EXPECT_EQ(value_of(read.attenuation), 1);
    EXPECT_EQ(value_of(read.bandwidth), 6);

    scan_vfo_record store = Vfo(10000000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return radio_->Memory(12).has_value(); }, 3000));
    EXPECT_EQ(radio_->Memory(12)->frequency, 10000000u);
    EXPECT_EQ(radio_->Memory(12)->mode, MOD_AM);

    scan_vfo_record recall = Vfo(0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 10000000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    const std::vector<std::string> recalled = radio_->Commands();
    EXPECT_NE(std::count(recalled.begin(), recalled.end(), "*C8012"), 0);

    scan_vfo_record far = Vfo(99, 0, 0, 100);
    EXPECT_EQ(scan_device_mem_to_vfo(handle, &far), std::uint32_t(SCAN_E_BAD_ARGUMENT));
    ExpectSweepOfThreePoints(handle, 80, 80);

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Rx400Radio, ScansTenChannelsAndHearsTheTwoActiveOnes) {
    ExpectScanHearsTwoOfTenChannels(Record(), 90);
}

TEST_F(Rx400Radio, ASilentRadioTimesTheOpenOut) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(Rx400Radio, GarbageAndShortRepliesAreNotTakenForAnswersAndTheReadIsGivenUp) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    for (RadioEmulator::Fault fault : {RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_stop(handle), 0u);
        Settle();
    }
    // Answering again, the radio is read as before.
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 162550000u);
}

TEST_F(Rx400Radio, AVanishedPortIsNoticed) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Over the network the receiver is reached by UDP; its audio goes to the client's wave sink.
class Rx400Network : public Rx400Radio {
protected:
    void SetUp() override {
        Rx400Radio::SetUp();
        port_ = radio_->ServeUdp();
    }
    device Record(std::uint8_t type = 0) const override {
        device record = Rx400Radio::Record(type);
        std::memset(record.PortName, 0, sizeof record.PortName);
        record.ConnectType = 2; // Network
        record.ipv4_address = htonl(Rx400Emulator::kUdpAddress);
        record.IPPort = port_;
        record.notify_window = sink_.Hwnd();
        return record;
    }

    struct Audio {
        std::mutex mutex;
        std::vector<std::uint32_t> sequence;
        std::vector<std::uint32_t> format;
        std::size_t bytes = 0;
    };
    static void Sink(void* context, const std::uint8_t* data, std::uint32_t length, std::uint32_t value,
                     std::uint32_t bits, std::uint32_t format) {
        auto* audio = static_cast<Audio*>(context);
        std::lock_guard lock(audio->mutex);
        audio->sequence.push_back(value);
        audio->format.push_back(format * 100 + bits);
        audio->bytes += length;
        if (length == 128 && data[0] != 16) audio->bytes += 1000000; // a packet cut wrong
    }
    std::size_t PacketsHeard(Audio& audio) {
        std::lock_guard lock(audio.mutex);
        return audio.sequence.size();
    }

    std::uint16_t port_ = 0;
};

TEST_F(Rx400Network, OpensTunesAndHandsItsAudioToTheWaveSink) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->Setting("E7"), "") << "set by \"*E7\" with no value";
    EXPECT_EQ(radio_->Vfo().frequency, 162550000u);

    scan_vfo_record tune = Vfo(14200000, MOD_USB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 14200000u; }, 3000));

    Audio audio;
    ASSERT_EQ(scan_device_wave_interface(handle, &Rx400Network::Sink, &audio), 0u);
    ASSERT_TRUE(WaitUntil([&] { return PacketsHeard(audio) >= 20; }, 5000));
    ASSERT_EQ(scan_device_wave_interface(handle, nullptr, nullptr), 0u);
    {
        std::lock_guard lock(audio.mutex);
        EXPECT_EQ(audio.bytes, audio.sequence.size() * 128) << "whole packets, audio bytes only";
        for (std::size_t i = 1; i < audio.sequence.size(); ++i)
            ASSERT_EQ(audio.sequence[i], audio.sequence[i - 1] + 1) << "in order, none lost on loopback";
        EXPECT_EQ(audio.format.front(), 316u);
    }
    // Audio never reaches the reply line: the radio still reads back.
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 14200000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The squelch (and the volume it has not) as the program sets them: the value itself, never its address.
TEST_F(Rx400Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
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
TEST_F(Rx400Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 90,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        2.0);
}

} // namespace
