// The set-up the SR-2200 and AR-One end-to-end tests share: an emulated radio on a
// pseudo-terminal, reached through the configuration's port map as "COM7", and a device opened
// on it through the exported interface.
#pragma once

#include "testing/radio_e2e_fixture.h"
#include "testing/sr2200_emulator.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// `Emulator` is Sr2200Emulator or ArOneEmulator, `kType` the radio type.
template <typename Emulator, uint8_t kType> class CommandSetRadio : public RadioTest<Emulator> {
protected:
    using Base = RadioTest<Emulator>;
    using Base::radio_;
    using Base::Record;
    using Base::Settle;
    using Base::Vfo;

    CommandSetRadio() : Base({kType, 9600, "Receiver"}, [] { return std::make_unique<Emulator>(); }) {}

    // A three-point sweep over 145.0 to 145.025 MHz whose middle point carries level 100.
    void SweepsThreePoints(uint16_t handle) {
        this->ExpectSweepOfThreePoints(handle, 100, 100, 1); // squelch-gated: a closed squelch reads 0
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

        scan_vfo_record store = Vfo(162550000, MOD_FM_W, 0, 12);
        store.step = 25000;
        std::strncpy(store.info_text, "NOAA WX", sizeof store.info_text);
        ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
        Settle();
        ASSERT_TRUE(radio_->Memory(12).has_value());
        EXPECT_EQ(radio_->Memory(12)->frequency, 162550000u);
        EXPECT_EQ(radio_->Memory(12)->mode, MOD_FM_W);
        EXPECT_EQ(radio_->MemoryText(12), "NOAA WX");

        scan_vfo_record recall = Vfo(0, MOD_FM, 0, 12);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 162550000u);
        EXPECT_EQ(value_of(recall.modulation), MOD_FM_W);
        EXPECT_EQ(value_of(recall.step), 25000u);
        EXPECT_EQ(value_of(recall.channel_number), 12);
        EXPECT_STREQ(recall.info_text, "NOAA WX");

        scan_vfo_record empty = Vfo(0, MOD_FM, 0, 13);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
        Settle();
        EXPECT_EQ(value_of(empty.frequency), 0u) << "an empty memory";
        scan_vfo_record beyond = Vfo(0, MOD_FM, 0, 1000);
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
                scan_vfo_record recall = Vfo(0, MOD_FM, 0, 12);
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
        EXPECT_NE(value_of(record.Flags) & Base::kConnectionLost, 0u);

        this->NewRadio();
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
    void AScanFindsTheTwoActiveChannels() { this->ExpectScanHearsTwoOfTenChannels(Record(), 120); }
    // A VFO read the radio does not answer during a scan reads nothing (the driver takes the
    // silence as the end of the read), and the scan goes on.
    void AnUnansweredReadDuringAScanLetsTheScanGoOn() {
        this->ExpectAScanToOutliveACommandTheRadioIgnores(
            Record(), 120,
            [](std::uint16_t h) {
                scan_vfo_record read = Vfo(0);
                return scan_device_vfo_read(h, &read);
            },
            0u, "RX", 1);
    }
};
