// The AR8000 driven through the exported interface against its emulator on a pseudo-terminal,
// reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar8000_emulator.h"
#include "testing/message_sink.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

constexpr int kAr8000 = 18;

scan_vfo_record Vfo(uint32_t frequency, uint8_t modulation = MOD_FM, uint8_t attenuation = 0,
                    uint16_t channel = 0) {
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.modulation = modulation;
    vfo.attenuation = attenuation;
    vfo.channel_number = channel;
    return vfo;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Ar8000Radio : public ::testing::Test {
protected:
    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
        radio_ = std::make_unique<Ar8000Emulator>();
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio_->PortPath() << "\n";
    }

    void TearDown() override {
        scan_system_reset();
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        MSG leftover;
        while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
        }
    }

    // Takes a done message a wait saw end but left queued, so it cannot end the next wait.
    void Settle() { sink_.Pump(); }

    uint16_t Open() {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = kAr8000;
        record.ConnectType = 0;
        // The line settings a configured section carries; the port is set up before the
        // driver's open could fill them in.
        record.Baud = 9600;
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        std::strncpy(record.radio_name, "AR8000", sizeof record.radio_name);
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<Ar8000Emulator> radio_;
};

TEST_F(Ar8000Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 2u);
    EXPECT_EQ(opening[0], "MD");
    EXPECT_EQ(opening[1], "VA");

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

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(12).has_value());
    EXPECT_EQ(radio_->Memory(12)->frequency, 162550000u);
    EXPECT_EQ(radio_->Memory(12)->mode, MOD_AM);

    scan_vfo_record recall = Vfo(0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(value_of(recall.channel_number), 12);

    scan_vfo_record empty = Vfo(0, 0, 0, 13);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.frequency), 0u) << "the radio reports an empty memory";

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
        EXPECT_EQ(value_of(events[i].flags) & 1, expected_level[i] != 0 ? 1 : 0);
    }

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// A radio that stops answering: the read ends within the wait's time-out as a failure, not as
// an empty channel, and the device serves again and closes cleanly once the radio answers.
TEST_F(Ar8000Radio, ASilentRadioFailsTheMemoryReadAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();

    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record recall = Vfo(0, 0, 0, 12);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan_device_mem_to_vfo(handle, &recall), uint32_t(SCAN_E_NOT_IDLE));
    Settle();
    EXPECT_LT(SecondsSince(start), 12.0);
    EXPECT_EQ(value_of(recall.frequency), 0u) << "nothing was read";

    radio_->SetFault(RadioEmulator::Fault::none);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

} // namespace
