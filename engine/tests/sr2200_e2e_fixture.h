// The set-up the SR-2200 and AR-One end-to-end tests share: an emulated radio on a
// pseudo-terminal, reached through the configuration's port map as "COM7", and a device opened
// on it through the exported interface.
#pragma once

#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/sr2200_emulator.h"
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

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

inline constexpr DWORD kConnectionLost = 0x1000;

inline scan_vfo_record Vfo(uint32_t frequency, uint8_t modulation = MOD_FM, uint16_t channel = 0) {
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.modulation = modulation;
    vfo.channel_number = channel;
    return vfo;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `Emulator` is Sr2200Emulator or ArOneEmulator, `kType` the radio type.
template <typename Emulator, uint8_t kType> class CommandSetRadio : public ::testing::Test {
protected:
    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
        radio_ = std::make_unique<Emulator>();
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

    // A wait can end on the device's idle state just before it takes the done message posted
    // with it; that message, left queued, would end the next wait at once. Taken here.
    void Settle() { sink_.Pump(); }

    void MapPort(const std::string& path) {
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << path << "\n";
    }

    static device Record() {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = kType;
        record.ConnectType = 0;
        // The line settings a configured section carries; the port is set up before the
        // driver's open could fill them in.
        record.Baud = 9600;
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        std::strncpy(record.radio_name, "Receiver", sizeof record.radio_name);
        return record;
    }

    uint16_t Open() {
        device record = Record();
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }

    // The commands the radio received from `from` on.
    std::vector<std::string> CommandsFrom(std::size_t from) {
        const std::vector<std::string> all = radio_->Commands();
        return from < all.size() ? std::vector<std::string>(all.begin() + long(from), all.end())
                                 : std::vector<std::string>();
    }

    std::vector<scan_event_record> DrainEvents(uint16_t handle) {
        std::vector<scan_event_record> events;
        scan_event_record event;
        while (span_get_data(handle, &event) == 0)
            events.push_back(event);
        return events;
    }

    // A three-point sweep over 145.0 to 145.025 MHz whose middle point carries level 100.
    void SweepsThreePoints(uint16_t handle) {
        radio_->SetSignal(145012500, 100);
        scan_vfo_record sweep = Vfo(145000000);
        sweep.low_limit = 145000000;
        sweep.high_limit = 145037500; // exclusive: three points
        sweep.step = 12500;
        sweep.dwell = 1;     // readings per event
        sweep.hang = 40;     // ms between readings
        sweep.hit_limit = 1; // squelch-gated: a closed squelch reads 0
        ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
        ASSERT_EQ(scan_device_wait(handle), 0u);
        Settle();
        const std::vector<scan_event_record> events = DrainEvents(handle);
        ASSERT_EQ(events.size(), 3u);
        const uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
        const uint32_t expected_level[] = {0, 100, 0};
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
            EXPECT_EQ(value_of(events[i].signal_sum), expected_level[i]);
            EXPECT_EQ(value_of(events[i].sample_count), 1);
            EXPECT_EQ(value_of(events[i].flags) & 1, expected_level[i] != 0 ? 1 : 0);
        }
    }

    // Tunes, reads back, stores a memory with its text, recalls it and an empty one.
    void TunesReadsStoresAndRecalls(uint16_t handle, uint8_t modulation) {
        scan_vfo_record tune = Vfo(145500000, modulation);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        EXPECT_EQ(radio_->Vfo().frequency, 145500000u);
        EXPECT_EQ(radio_->Vfo().mode, modulation);

        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
        EXPECT_EQ(value_of(read.modulation), modulation);

        scan_vfo_record store = Vfo(162550000, MOD_FM_W, 12);
        store.step = 25000;
        std::strncpy(store.info_text, "NOAA WX", sizeof store.info_text);
        ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
        Settle();
        ASSERT_TRUE(radio_->Memory(12).has_value());
        EXPECT_EQ(radio_->Memory(12)->frequency, 162550000u);
        EXPECT_EQ(radio_->Memory(12)->mode, MOD_FM_W);
        EXPECT_EQ(radio_->MemoryText(12), "NOAA WX");

        scan_vfo_record recall = Vfo(0, MOD_FM, 12);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 162550000u);
        EXPECT_EQ(value_of(recall.modulation), MOD_FM_W);
        EXPECT_EQ(value_of(recall.step), 25000u);
        EXPECT_EQ(value_of(recall.channel_number), 12);
        EXPECT_STREQ(recall.info_text, "NOAA WX");

        scan_vfo_record empty = Vfo(0, MOD_FM, 13);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
        Settle();
        EXPECT_EQ(value_of(empty.frequency), 0u) << "an empty memory";
        scan_vfo_record beyond = Vfo(0, MOD_FM, 1000);
        EXPECT_EQ(scan_device_mem_to_vfo(handle, &beyond), uint32_t(SCAN_E_BAD_ARGUMENT))
            << "three digits carry memories 0 to 999";
    }

    // A silent, noisy or half-answering radio: a read ends at once with nothing taken for an
    // answer, and the device serves again once the radio answers.
    void FaultyRepliesReadNothingAndTheDeviceRecovers(uint16_t handle) {
        for (RadioEmulator::Fault fault : {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage,
                                           RadioEmulator::Fault::short_reply}) {
            SCOPED_TRACE(int(fault));
            radio_->SetFault(fault);
            scan_vfo_record read = Vfo(0);
            ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
            Settle();
            EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";
            if (fault == RadioEmulator::Fault::silence) {
                scan_vfo_record recall = Vfo(0, MOD_FM, 12);
                ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
                Settle();
                EXPECT_EQ(value_of(recall.frequency), 0u) << "nothing was recalled";
            }

            // The radio may have heard the recall that went unanswered: the next tune selects
            // the VFO again.
            radio_->SetFault(RadioEmulator::Fault::none);
            scan_vfo_record tune = Vfo(145500000);
            ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
            Settle();
            ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
            Settle();
            EXPECT_EQ(value_of(read.frequency), 145500000u);
        }
    }

    // The cable is pulled: the command ends within the wait's time-out, the record reports the
    // lost port, and the device opens again on a new port and serves.
    void AVanishedPortIsReportedAndTheDeviceReopens(uint16_t handle) {
        radio_->Vanish();
        scan_vfo_record read = Vfo(0);
        const uint32_t status = scan_device_vfo_read(handle, &read);
        Settle();
        EXPECT_TRUE(status == 0 || status == uint32_t(SCAN_E_NOT_IDLE)) << std::hex << status;
        EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";
        device record;
        ASSERT_EQ(scan_device_status(handle, &record), 0u);
        EXPECT_NE(value_of(record.Flags) & kConnectionLost, 0u);

        radio_ = std::make_unique<Emulator>();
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

    // A ten-channel program on the radio whose squelch opens on two of them: both hits reach
    // the engine's history.
    void AScanFindsTheTwoActiveChannels() {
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
        const std::vector<uint32_t> tunes = radio_->Tunes();
        const std::set<uint32_t> tuned(tunes.begin(), tunes.end());
        for (std::size_t i = 0; i <= 7; ++i)
            EXPECT_EQ(tuned.count(channels[i]), 1u) << "channels in order up to the last hit";
        EXPECT_EQ(heard, active);
        EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
        EXPECT_EQ(scan_device_count(), 0x0A00u);
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<Emulator> radio_;
};
