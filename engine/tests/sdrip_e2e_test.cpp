// The SDR-IP driven through the exported interface against its emulator: control over TCP on
// a loopback listener, the sample stream over UDP into the wide-band stream.
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/sdrip_emulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kSdrIp = 125;

class SdripRadio : public RadioTest<SdripEmulator> {
protected:
    SdripRadio() : RadioTest({kSdrIp, 57600, "SDR-IP"}, [] { return std::make_unique<SdripEmulator>(); }) {}

    device Record(std::uint8_t type = 0) const override {
        device record = RadioTest::Record(type);
        std::memset(record.PortName, 0, sizeof record.PortName);
        record.ConnectType = 2; // Network
        record.ipv4_address = htonl(INADDR_LOOPBACK);
        record.IPPort = radio_->ControlPort();
        record.notify_window = sink_.Hwnd();
        return record;
    }
    // The second device of the type: the endpoint of the sample stream.
    device DataRecord() const {
        device record = Record();
        record.Flags |= 0x4000;
        record.ipv4_address = htonl(SdripEmulator::kDataAddress);
        record.IPPort = radio_->DataPort();
        return record;
    }
    std::vector<std::string> ItemsFrom(std::size_t from) {
        const std::vector<std::string> all = radio_->Items();
        return from < all.size() ? std::vector<std::string>(all.begin() + long(from), all.end())
                                 : std::vector<std::string>();
    }
};

TEST_F(SdripRadio, OpensIdentifiedAndSetUp) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> items = radio_->Items();
    ASSERT_GE(items.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 7),
              (std::vector<std::string>{"R 0001", "R 0002", "R 0003", "R 0004 00", "R 0004 01", "R 0004 02",
                                        "S 0018 01 01 01 10"}));
    // The stop's echo is the first reply of the measurement: ten probes make eleven replies.
    EXPECT_EQ(std::count(items.begin(), items.end(), "R 0005"), 10) << "the round-trip probes";
    EXPECT_EQ(items.back(), "S 0018 01 02 01 10");
    EXPECT_EQ(radio_->Frequency(), 21400000u);
    EXPECT_EQ(radio_->SampleRate(), 2000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(SdripRadio, TunesOneItemAtATimeEvenWhenTheRepliesComeInPieces) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetChunking(3);
    const std::size_t before = radio_->Items().size();
    scan_vfo_record tune = Vfo(14000000);
    const std::uint32_t rate = 48000;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&tune) + 58, &rate, sizeof rate);
    tune.attenuation = 20;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(ItemsFrom(before),
              (std::vector<std::string>{"S 0038 00 EC", "S 0044 00 00", "S 0018 00 01 00 00",
                                        "S 00B8 00 80 BB 00 00", "S 0020 00 80 9F D5 00 00",
                                        "S 0020 01 00 00 00 00 00", "S 0018 81 02 00 20"}));
    EXPECT_EQ(radio_->Frequency(), 14000000u);
    EXPECT_EQ(radio_->RunState(), 2);

    EXPECT_EQ(scan_api_call(API_VFO_WRITE, handle, 0, nullptr), std::uint32_t(SCAN_E_NULL_BUFFER))
        << "no record";
}

TEST_F(SdripRadio, StreamsSamplesAndRestartsTheBufferAfterAGap) {
    const uint16_t control = Open();
    ASSERT_EQ(control, 1);
    device data_record = DataRecord();
    const uint32_t data = scan_open_device_ex(&data_record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_FALSE(scan_status_is_error(data)) << std::hex << data;
    ASSERT_EQ(scan_wide_open(std::uint16_t(data), 4096, 4), 0u);

    // Packet 3 is lost: what packets 1 and 2 began is dropped, and 4..7 fill the buffer.
    radio_->SendData({1, 2, 4, 5, 6, 7});
    std::vector<std::uint8_t> samples(8192);
    std::uint32_t length = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            length = std::uint32_t(samples.size());
            return scan_wide_next(std::uint16_t(data), samples.data(), &length) == 0 && length != 0;
        },
        3000));
    ASSERT_EQ(length, 4096u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(samples[i * 1024], 4 + i) << "packet " << i;
    EXPECT_EQ(std::count(samples.begin(), samples.begin() + 4096, 1), 0);

    // Other sizes are ignored, and streaming stops with the stream.
    ASSERT_EQ(scan_wide_close(std::uint16_t(data)), 0u);
    EXPECT_EQ(scan_close_device(std::uint16_t(data)), 0u);
    EXPECT_EQ(scan_close_device(control), 0u);
}

TEST_F(SdripRadio, ASilentReceiverTimesTheOpenOut) {
    radio_->SetSilent(true);
    device record = Record();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                               [&] { return radio_->Items().size() >= 3; }),
              std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The receiver has no scan of its own to outlive a silence: a VFO write it never answers ends
// once each item has had its reply time (the measured round trip), not on the wait's time-out,
// and the next write after it answers again tunes it.
TEST_F(SdripRadio, AWriteTheReceiverNeverAnswersEndsWithinItsReplyTimes) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetSilent(true);
    scan_vfo_record tune = Vfo(14000000);
    tune.attenuation = 20;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    EXPECT_LT(SecondsSince(start), 2.0) << "ended by the driver, not by the wait's 10 s time-out";
    Settle();
    radio_->SetSilent(false);
    scan_vfo_record retune = Vfo(15000000);
    EXPECT_EQ(scan_device_vfo_write(handle, &retune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Frequency() == 15000000u; }, 2000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
