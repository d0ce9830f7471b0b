// The AR5000 driven through the exported interface against its emulator on a pseudo-terminal,
// reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar5000_emulator.h"
#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

constexpr int kAr5000 = 30;
constexpr DWORD kConnectionLost = 0x1000;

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

class Ar5000Radio : public ::testing::Test {
protected:
    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
        radio_ = std::make_unique<Ar5000Emulator>();
        MapPort(radio_->PortPath());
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

    void MapPort(const std::string& path) {
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << path << "\n";
    }

    static device Record() {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = kAr5000;
        record.Baud = 9600;
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        std::strncpy(record.radio_name, "AR5000", sizeof record.radio_name);
        return record;
    }

    uint16_t Open() {
        device record = Record();
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }

    device Status(uint16_t handle) {
        device status;
        EXPECT_EQ(scan_device_status(handle, &status), 0u);
        return status;
    }

    // Waits until the device's command state satisfies `done`, up to `timeout_ms`.
    template <typename Predicate> bool WaitForStatus(uint16_t handle, Predicate done, DWORD timeout_ms) {
        const auto start = std::chrono::steady_clock::now();
        while (SecondsSince(start) * 1000 < timeout_ms) {
            if (done(Status(handle))) return true;
            sink_.WaitFor(WM_SCAN_DEVICE_DONE, 20);
        }
        return false;
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<Ar5000Emulator> radio_;
};

TEST_F(Ar5000Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 8u);
    const std::vector<std::string> first(opening.begin(), opening.begin() + 8);
    EXPECT_EQ(first, (std::vector<std::string>{"VE", "VL", "RQ114", "EX", "VE", "AU0", "VR", "ST000001"}));
    std::size_t level_queries = 0;
    for (const std::string& command : opening)
        level_queries += command == "LM" ? 1 : 0;
    EXPECT_GE(level_queries, 11u) << "the open's own level query, the poll's and ten round trips";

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
    EXPECT_EQ(std::string(recall.info_text, 8), "MEMORY  ");

    scan_vfo_record empty = Vfo(0, 0, 0, 13);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.frequency), 0u) << "the radio reports an empty memory";
    EXPECT_EQ(value_of(empty.lockout_counter), 255);

    radio_->SetSignal(145012500, 0x80);
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145037500; // exclusive: three points
    sweep.step = 12500;
    sweep.dwell = 1;     // readings per event
    sweep.hit_limit = 1; // squelch-gated
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    std::vector<scan_event_record> events;
    scan_event_record event;
    while (span_get_data(handle, &event) == 0)
        events.push_back(event);
    ASSERT_EQ(events.size(), 3u);
    const uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
    for (std::size_t i = 0; i < events.size(); ++i) {
        const bool open = i == 1;
        EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
        EXPECT_EQ(value_of(events[i].signal_sum) != 0, open) << i;
        EXPECT_EQ(value_of(events[i].flags) & 1, open ? 1 : 0) << i;
    }

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(radio_->Commands().back(), "EX");
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Ar5000Radio, ARawCommandGoesOutWholeAndItsReplyStaysInTheStatus) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    char command[] = "BW\r";
    ASSERT_EQ(scan_device_raw_command(handle, command), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(radio_->Commands().back(), "BW");
    const device status = Status(handle);
    EXPECT_STREQ(reinterpret_cast<const char*>(status.line_buffers), "BW3");
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A silent radio: the read ends as a failure when the wait times out, nothing is taken for an
// answer, and the device serves again once the radio answers.
TEST_F(Ar5000Radio, ASilentRadioFailsTheReadWithinTheTimeOutAndTheDeviceRecovers) {
    radio_->SetVfo({145500000, MOD_FM, false});
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record read = Vfo(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan_device_vfo_read(handle, &read), uint32_t(SCAN_E_NOT_IDLE));
    Settle();
    EXPECT_LT(SecondsSince(start), 12.0);
    EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";

    radio_->SetFault(RadioEmulator::Fault::none);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Noise, half replies and a silent memory: the driver keeps asking (a lone CR, then the command
// again) and never reports the command done; a stop ends it cleanly and the device serves on.
TEST_F(Ar5000Radio, GarbageAndShortRepliesAreNeverTakenForAnAnswer) {
    radio_->SetMemory(12, {162550000, MOD_AM, false});
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    struct Case {
        RadioEmulator::Fault fault;
        int instruction;
    } cases[] = {
        {RadioEmulator::Fault::garbage, API_VFO_READ},
        {RadioEmulator::Fault::short_reply, API_VFO_READ},
        {RadioEmulator::Fault::silence, API_MEM_TO_VFO},
        {RadioEmulator::Fault::garbage, API_MEM_TO_VFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.fault)) + " " + std::to_string(c.instruction));
        radio_->SetFault(c.fault);
        scan_vfo_record record = Vfo(0, 0, 0, 12);
        const std::size_t before = radio_->Commands().size();
        ASSERT_EQ(scan_api_call(c.instruction, handle, 0, &record), 0u);
        EXPECT_TRUE(radio_->WaitForCommands(before + 3, 2000)) << "it asks again";
        EXPECT_NE(value_of(Status(handle).driver_state), 0) << "no reply, no done";
        EXPECT_EQ(scan_device_stop(handle), 0u);
        EXPECT_EQ(value_of(Status(handle).driver_state), 0);
        Settle();

        radio_->SetFault(RadioEmulator::Fault::none);
        scan_vfo_record read = Vfo(0);
        const uint32_t answer = scan_device_vfo_read(handle, &read);
        ASSERT_EQ(answer, 0u);
        Settle();
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Ar5000Radio, AVanishedPortIsReportedAndTheDeviceReopensOnANewPort) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_api_call(API_VFO_READ, handle, 0, &read), 0u);
    EXPECT_TRUE(WaitForStatus(
        handle, [](const device& status) { return (value_of(status.Flags) & kConnectionLost) != 0; }, 3000));
    EXPECT_EQ(scan_device_stop(handle), 0u);
    Settle();

    radio_ = std::make_unique<Ar5000Emulator>();
    MapPort(radio_->PortPath());
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
    Settle();
    scan_vfo_record tune = Vfo(146000000);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 146000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A ten-channel program on the radio whose squelch opens on two of them: both hits reach the
// engine's history.
TEST_F(Ar5000Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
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
        radio_->SetSignal(frequency, 0xA0);
    const ScanProgramImage image = builder.Build();

    device record = Record();
    const uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    std::set<uint32_t> heard;
    const auto start = std::chrono::steady_clock::now();
    while (heard.size() < active.size() && SecondsSince(start) < 10.0) {
        sink_.WaitFor(WM_SCAN_HISTORY, 100);
        scan_history_record hit;
        while (scan_get_history(uint16_t(engine), &hit) == 0)
            heard.insert(value_of(hit.frequency));
    }
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    EXPECT_EQ(heard, active) << "mode " << int(value_of(status.mode)) << ", channel "
                             << value_of(status.channel_index) << ", tunes " << radio_->Tunes().size();
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

} // namespace
