// A WJ-860x family receiver on the GPIB bus through the exported interface: the engine's pipe
// to Halvex, and the WJ emulator as the command handler of an instrument on the simulated bus.
#include "engine/scan_api.h"

#include "gpib/simulated_bus.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"
#include "testing/temporary_home.h"
#include "testing/tuning_record.h"
#include "testing/wj_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr std::uint8_t kIeee488 = 4;
constexpr std::uint16_t kAddress = 9;

class Wj860xGpibTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
        bus_.Reset();
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
    }
    void TearDown() override {
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        bus_.Reset();
        unsetenv("VELTRIM_GPIB_BACKEND");
    }

    uint16_t Open(std::uint8_t type) {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = type;
        record.ConnectType = kIeee488;
        record.Port = kAddress;
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        sink_.Pump();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }

    bool Received(const std::string& text) {
        const auto messages = instrument_->Received();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& m) { return m.data.find(text) != std::string::npos; });
    }

    bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            sink_.WaitFor([](const PostedMessage&) { return false; }, 5);
        }
        return true;
    }

    gpib::SimulatedBus& bus_ = gpib::SimulatedBus::Instance();
    std::shared_ptr<gpib::SimulatedInstrument> instrument_;
    MessageSink sink_;
};

TEST_F(Wj860xGpibTest, AKz7393OpensTunesStoresAnswersAServiceRequestAndCloses) {
    WjEmulator radio("KZ7393");
    instrument_ = std::make_shared<gpib::SimulatedInstrument>(radio.Identity());
    instrument_->SetResponseHeaders(true);
    instrument_->SetCommandHandler(radio.CommandHandler());
    bus_.Attach(kAddress, instrument_);
    bus_.SetAutomaticPollingHonoured(false); // the server relays the status byte

    const uint16_t handle = Open(86);
    ASSERT_GE(handle, 1);
    EXPECT_EQ(instrument_->EventStatusEnable(), 56);
    EXPECT_EQ(instrument_->ServiceRequestEnable(), 49 & 0xBF);

    scan_vfo_record tune = Vfo(7100000, MOD_LSB);
    tune.bandwidth = 2;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    sink_.Pump();
    EXPECT_TRUE(WaitUntil([&] { return radio.Vfo().frequency == 7100000u; }, 2000));
    EXPECT_EQ(radio.Vfo().mode, MOD_LSB);
    EXPECT_EQ(radio.BandwidthIndex(), 3);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    sink_.Pump();
    EXPECT_EQ(value_of(read.frequency), 7100000u);
    EXPECT_EQ(value_of(read.modulation), MOD_LSB);

    scan_vfo_record store = Vfo(10000000, MOD_AM, 0, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    sink_.Pump();
    ASSERT_TRUE(WaitUntil([&] { return radio.Memory(12).has_value(); }, 2000));
    scan_vfo_record recall = Vfo(0, 0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    sink_.Pump();
    EXPECT_EQ(value_of(recall.frequency), 10000000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);

    // A device-dependent error: the driver reads the event register and the error registers.
    instrument_->RaiseEvent(0x08);
    EXPECT_TRUE(WaitUntil([&] { return Received("*ESR?"); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return Received("DER?;LOR?;DPR?;DVR?"); }, 10000));

    ASSERT_EQ(scan_device_epilog(handle), 0u);
    sink_.Pump();
    EXPECT_TRUE(WaitUntil([&] { return radio.Vfo().frequency == 162550000u; }, 2000));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(bus_.OpenDeviceCount(), 0);
}

// Over GPIB the KZ-7398 refuses the audio stream: its blocks would arrive split by the
// server's service requests.
TEST_F(Wj860xGpibTest, AKz7398RefusesTheAudioStream) {
    WjEmulator radio("KZ7398");
    instrument_ = std::make_shared<gpib::SimulatedInstrument>(radio.Identity());
    instrument_->SetResponseHeaders(true);
    instrument_->SetCommandHandler(radio.CommandHandler());
    bus_.Attach(kAddress, instrument_);
    const uint16_t handle = Open(114);
    ASSERT_GE(handle, 1);
    EXPECT_EQ(scan_device_control(handle, 23), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_FALSE(Received("AUS1"));
}

} // namespace
