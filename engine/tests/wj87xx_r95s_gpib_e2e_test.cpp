// The WJ 87xx and the 95S on the GPIB bus through the exported interface: the engine's pipe
// to Halvex (loaded from the engine's own folder), and the radio's emulator as the command
// handler of an instrument on the simulated bus.
#include "engine/scan_api.h"

#include "gpib/simulated_bus.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"
#include "testing/r95s_emulator.h"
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
#include <vector>

namespace {

constexpr std::uint8_t kIeee488 = 4;
constexpr std::uint16_t kAddress = 7;

class GpibRadioTest : public TemporaryHomeTest {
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

    void Attach(std::shared_ptr<gpib::SimulatedInstrument> instrument) {
        instrument_ = std::move(instrument);
        bus_.Attach(kAddress, instrument_);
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

    // Whether the instrument received a message holding `text`.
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

TEST_F(GpibRadioTest, AWj8711OpensTunesStoresAnswersAServiceRequestTestsItselfAndCloses) {
    WjEmulator radio("8711");
    auto instrument = std::make_shared<gpib::SimulatedInstrument>(radio.Identity());
    instrument->SetResponseHeaders(true);
    instrument->SetCommandHandler(radio.CommandHandler());
    Attach(instrument);
    // A board that leaves SRQ to the server: its notification relays the status byte.
    bus_.SetAutomaticPollingHonoured(false);

    const uint16_t handle = Open(67);
    ASSERT_GE(handle, 1);
    EXPECT_EQ(instrument->EventStatusEnable(), 56) << "the open enabled the events it wants";
    EXPECT_EQ(instrument->ServiceRequestEnable(), 97 & 0xBF);

    scan_vfo_record tune = Vfo(14200000, MOD_USB, 1);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    sink_.Pump();
    EXPECT_TRUE(WaitUntil([&] { return radio.Vfo().frequency == 14200000u; }, 2000));
    EXPECT_EQ(radio.Vfo().mode, MOD_USB);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    sink_.Pump();
    EXPECT_EQ(value_of(read.frequency), 14200000u);
    EXPECT_EQ(value_of(read.modulation), MOD_USB);
    EXPECT_EQ(value_of(read.attenuation), 1);

    scan_vfo_record store = Vfo(10000000, MOD_AM, 0, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    sink_.Pump();
    // Done once the store is queued; the receiver takes it a moment later.
    ASSERT_TRUE(WaitUntil([&] { return radio.Memory(12).has_value(); }, 2000));
    EXPECT_EQ(radio.Memory(12)->frequency, 10000000u);
    scan_vfo_record recall = Vfo(0, 0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    sink_.Pump();
    EXPECT_EQ(value_of(recall.frequency), 10000000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);

    // A device-dependent error raises a service request: the driver reads the event register,
    // and the error registers behind it.
    instrument->RaiseEvent(0x08);
    EXPECT_TRUE(WaitUntil([&] { return Received("*ESR?"); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return Received("DER?;LOR?;DPR?;DVR?"); }, 10000));

    ASSERT_EQ(scan_device_exec_bite(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    sink_.Pump();
    EXPECT_TRUE(Received("*TST?"));

    ASSERT_EQ(scan_device_epilog(handle), 0u);
    sink_.Pump();
    EXPECT_TRUE(
        WaitUntil([&] { return radio.Vfo().frequency == 10000000u && radio.Bandwidth() == 6000u; }, 2000));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(bus_.OpenDeviceCount(), 0) << "Halvex let go of the instrument";
}

TEST_F(GpibRadioTest, A95sOpensTunesAndItsHardwareSweepReachesTheClient) {
    R95sEmulator radio;
    auto instrument = std::make_shared<gpib::SimulatedInstrument>("95S");
    instrument->SetCommandHandler(radio.CommandHandler());
    Attach(instrument);

    const uint16_t handle = Open(76);
    ASSERT_GE(handle, 1);
    scan_vfo_record tune = Vfo(145500000, MOD_AM);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    sink_.Pump();
    EXPECT_TRUE(WaitUntil([&] { return radio.Vfo().frequency == 145500000u; }, 2000));
    EXPECT_EQ(radio.Vfo().mode, MOD_AM);

    radio.SetSignal(145012500, 80);
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145037500;
    sweep.step = 12500;
    sweep.dwell = 1;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    std::vector<scan_event_record> events;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_event_record event;
            while (span_get_data(handle, &event) == 0)
                events.push_back(event);
            return events.size() >= 3;
        },
        5000));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(value_of(events[1].frequency), 145012500u);
    EXPECT_EQ(value_of(events[1].signal_sum), 80u);
    EXPECT_EQ(scan_device_stop(handle), 0u);
    EXPECT_TRUE(WaitUntil([&] { return Received("SUS"); }, 2000));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(bus_.OpenDeviceCount(), 0);
}

} // namespace
