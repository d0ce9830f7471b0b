// A radio of the AR5000 family driven through Engine's exported interface against its
// emulator on a pseudo-terminal, reached through the configuration's [Ports] map as "COM7".
//
//   using Ar5000Radio = Ar5000FamilyRadio<Ar5000Emulator>; // its kRadioType and kRadioName
//   TEST_F(Ar5000Radio, Tunes) {
//       const uint16_t handle = Open();
//       scan_vfo_record tune = Vfo(145500000);
//       ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
//   }
//
// A command that must fail ends only when the device wait times out (10 s on a local port).
// Once the test has seen the driver wait for an answer that will not come, CallPastTheTimeOut
// moves the clock past that time-out instead of sitting it out.
#pragma once

#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/radio_emulator.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/clock.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline scan_vfo_record Vfo(std::uint32_t frequency, std::uint8_t modulation = MOD_FM,
                           std::uint8_t attenuation = 0, std::uint16_t channel = 0) {
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.modulation = modulation;
    vfo.attenuation = attenuation;
    vfo.channel_number = channel;
    return vfo;
}

// The system clock, moved forward by what the tests skip. It stays installed for the whole
// run, so that the engine's time never goes back between tests.
class SkippingClock : public ClockSource {
public:
    static SkippingClock& Installed() {
        static SkippingClock* clock = [] {
            static SkippingClock instance;
            SetClockSource(&instance);
            return &instance;
        }();
        return *clock;
    }
    std::uint64_t MonotonicMilliseconds() override {
        return system_.MonotonicMilliseconds() + skipped_ms_.load();
    }
    std::uint64_t RealTime100ns() override { return system_.RealTime100ns() + skipped_ms_.load() * 10000; }
    void Skip(std::uint64_t milliseconds) { skipped_ms_ += milliseconds; }

private:
    SkippingClock() : system_(CurrentClockSource()) {}
    ClockSource& system_;
    std::atomic<std::uint64_t> skipped_ms_{0};
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines)
        if (line == wanted) return true;
    return false;
}

template <typename Emulator> class Ar5000FamilyRadio : public ::testing::Test {
protected:
    static constexpr DWORD kConnectionLost = 0x1000;

    void SetUp() override {
        SkippingClock::Installed();
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
        radio_ = std::make_unique<Emulator>();
        MapPort(radio_->PortPath());
    }

    void TearDown() override {
        scan_system_reset();
        // The raw close: no release sequence to wait for.
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        MSG leftover;
        while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
        }
    }

    // A wait can end on the device's idle state just before it takes the done message posted
    // with it; that message, left queued, would end the next wait at once. Taken here.
    void Settle() { sink_.Pump(); }

    void MapPort(const std::string& path) {
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << path << "\n";
    }

    // The model's record on "COM7", with the line settings a configured section carries.
    device Record() const {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = Emulator::kRadioType;
        record.Baud = 9600;
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        std::strncpy(record.radio_name, Emulator::kRadioName, sizeof record.radio_name - 1);
        return record;
    }

    uint16_t Open(device record) {
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }
    uint16_t Open() { return Open(Record()); }

    device Status(uint16_t handle) {
        device status;
        EXPECT_EQ(scan_device_status(handle, &status), 0u);
        return status;
    }

    // Runs `call`, a command that waits for the device. Once `waiting` has seen the driver wait
    // for an answer that will not come, the clock moves past the wait's time-out; when it does
    // not see that, the wait is sat out.
    template <typename Call, typename Waiting> uint32_t CallPastTheTimeOut(Call call, Waiting waiting) {
        constexpr std::uint64_t kLocalWaitMs = 10000;
        std::thread skipper([&] {
            if (waiting()) SkippingClock::Installed().Skip(kLocalWaitMs);
        });
        const uint32_t answer = call();
        skipper.join();
        return answer;
    }

    // Waits until `done` holds, up to `timeout_ms`, taking the device's messages meanwhile.
    template <typename Predicate> bool WaitFor(Predicate done, DWORD timeout_ms) {
        const auto start = std::chrono::steady_clock::now();
        while (SecondsSince(start) * 1000 < timeout_ms) {
            if (done()) return true;
            sink_.WaitFor(WM_SCAN_DEVICE_DONE, 20);
        }
        return false;
    }

    // Tunes 145.5 MHz USB with the attenuator, reads that back, stores 162.55 MHz AM in memory
    // `channel` and recalls it.
    void ExpectTuningAndMemoriesGoBothWays(uint16_t handle, uint16_t channel) {
        scan_vfo_record tune = Vfo(145500000, MOD_USB, 1);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        // Done once the last command is queued; the radio may take it a moment later.
        EXPECT_TRUE(WaitFor([&] { return radio_->Vfo().attenuator; }, 2000));
        const RadioEmulator::Channel tuned = radio_->Vfo();
        EXPECT_EQ(tuned.frequency, 145500000u);
        EXPECT_EQ(tuned.mode, MOD_USB);

        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
        EXPECT_EQ(value_of(read.modulation), MOD_USB);
        EXPECT_EQ(value_of(read.attenuation), 1);

        scan_vfo_record store = Vfo(162550000, MOD_AM, 0, channel);
        ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
        Settle();
        ASSERT_TRUE(radio_->Memory(channel).has_value());
        EXPECT_EQ(radio_->Memory(channel)->frequency, 162550000u);
        EXPECT_EQ(radio_->Memory(channel)->mode, MOD_AM);

        scan_vfo_record recall = Vfo(0, 0, 0, channel);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 162550000u);
        EXPECT_EQ(value_of(recall.modulation), MOD_AM);
        EXPECT_EQ(value_of(recall.channel_number), channel % 1000) << "the reply's three digits";
        EXPECT_EQ(std::string(recall.info_text, 8), "MEMORY  ");
    }

    // Noise, half replies and a silent memory: the driver keeps asking (a lone CR, then the
    // command again after the check's 500 ms) and never reports the command done; a stop ends it cleanly and
    // the device serves on. Memory 12 is recalled.
    void ExpectFaultsAreNeverTakenForAnAnswer() {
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
            // The lone carriage return is the driver's own sign that it took nothing for an answer.
            ASSERT_TRUE(radio_->WaitForCommands(before + 2, 2000)) << "it asks again";
            EXPECT_EQ(radio_->Commands()[before + 1], "") << "the prompt for the lost reply";
            EXPECT_NE(value_of(Status(handle).driver_state), 0) << "no reply, no done";
            EXPECT_EQ(scan_device_stop(handle), 0u);
            EXPECT_EQ(value_of(Status(handle).driver_state), 0);
            Settle();

            radio_->SetFault(RadioEmulator::Fault::none);
            scan_vfo_record read = Vfo(0);
            ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
            Settle();
        }
    }

    // The port vanishes under a read: the loss shows in the status, and the device reopens on
    // the port of a new radio and serves there.
    void ExpectAVanishedPortIsReportedAndTheDeviceReopens() {
        const uint16_t handle = Open();
        ASSERT_EQ(handle, 1);
        radio_->Vanish();
        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_api_call(API_VFO_READ, handle, 0, &read), 0u);
        EXPECT_TRUE(WaitFor([&] { return (value_of(Status(handle).Flags) & kConnectionLost) != 0; }, 3000));
        EXPECT_EQ(scan_device_stop(handle), 0u);
        Settle();

        radio_ = std::make_unique<Emulator>();
        MapPort(radio_->PortPath());
        EXPECT_EQ(scan_reopen_device(handle), 0u);
        ASSERT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
        Settle();
        scan_vfo_record tune = Vfo(146000000);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        EXPECT_TRUE(WaitFor([&] { return radio_->Vfo().frequency == 146000000u; }, 2000));
    }

    // Sweeps three points of which the radio hears the middle one; checks the events.
    void ExpectSweepHearsTheMiddlePoint(uint16_t handle) {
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
    }

    // Scans a program of ten channels on which the radio opens its squelch on the fourth and
    // the eighth, until both hits reached the engine's history; then destroys the engine.
    void ExpectScanHearsTheTwoActiveChannels() {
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

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<Emulator> radio_;
};
