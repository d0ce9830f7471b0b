// What the AR5000 family's end-to-end tests share beyond the radios' fixture
// (radio_e2e_fixture.h): the tuning and memory round trip every model of the family answers,
// and the fault table its line protocol meets.
//
//   class Ar5000Radio : public Ar5000FamilyRadio<Ar5000Emulator> {
//   protected:
//       Ar5000Radio() : Ar5000FamilyRadio({30, 9600, "AR5000"}) {}
//   };
#pragma once

#include "engine/scan_api.h"

#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

template <typename Emulator> class Ar5000FamilyRadio : public RadioTest<Emulator> {
protected:
    explicit Ar5000FamilyRadio(const RadioModel& model)
        : RadioTest<Emulator>(model, [] { return std::make_unique<Emulator>(); }) {}

    using RadioTest<Emulator>::radio_;
    using RadioTest<Emulator>::Settle;
    using RadioTest<Emulator>::Vfo;

    // Tunes 145.5 MHz USB with the attenuator, reads that back, stores 162.55 MHz AM in memory
    // `channel` and recalls it.
    void ExpectTuningAndMemoriesGoBothWays(uint16_t handle, uint16_t channel) {
        scan_vfo_record read;
        scan_vfo_record recall;
        this->ExpectTuningAndMemoryRoundTrip(handle, Vfo(145500000, MOD_USB, 1), 145500000,
                                             Vfo(162550000, MOD_AM, 0, channel), channel % 1000, &read,
                                             &recall, "the reply's three digits");
        if (this->HasFatalFailure()) return;
        EXPECT_EQ(std::string(recall.info_text, 8), "MEMORY  ");
    }

    // Noise, half replies and a silent memory: the driver keeps asking (a lone CR, then the
    // command again after the check's 500 ms) and never reports the command done; a stop ends
    // it cleanly and the device serves on. Memory 12 is recalled.
    void ExpectFaultsAreNeverTakenForAnAnswer() {
        radio_->SetMemory(12, {162550000, MOD_AM, false});
        const uint16_t handle = this->Open();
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
            // The lone carriage return is the driver's own sign that it took nothing for an
            // answer.
            ASSERT_TRUE(radio_->WaitForCommands(before + 2, 2000)) << "it asks again";
            EXPECT_EQ(radio_->Commands()[before + 1], "") << "the prompt for the lost reply";
            EXPECT_NE(value_of(this->Status(handle).driver_state), 0) << "no reply, no done";
            EXPECT_EQ(scan_device_stop(handle), 0u);
            EXPECT_EQ(value_of(this->Status(handle).driver_state), 0);
            Settle();

            radio_->SetFault(RadioEmulator::Fault::none);
            scan_vfo_record read = Vfo(0);
            ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
            Settle();
        }
    }

    // The port vanishes: a read fails at once once the port thread has seen the loss, and the
    // device reopens on the port of a new radio and serves there.
    void ExpectAVanishedPortIsReportedAndTheDeviceReopens() {
        this->ExpectAVanishedPortToFailAndTheDeviceToReopen(
            [this](std::uint16_t handle) {
                scan_vfo_record read = Vfo(0);
                return scan_device_vfo_read(handle, &read);
            },
            std::uint32_t(SCAN_E_NOT_IDLE));
    }

    // Sweeps three points of which the radio hears the middle one, squelch-gated; `level` is
    // what the model's level line for 0x80 comes to.
    void ExpectSweepHearsTheMiddlePoint(uint16_t handle, std::uint32_t level) {
        this->ExpectSweepOfThreePoints(handle, 0x80, level, 1);
    }

    // A ten-channel program on which the radio opens its squelch on the fourth and the eighth:
    // both hits reach the engine's history.
    void ExpectScanHearsTheTwoActiveChannels() {
        this->ExpectScanHearsTwoOfTenChannels(this->Record(), 0xA0);
    }
    // A VFO read the radio ignores during a scan: the driver asks again until the radio answers,
    // and the scan goes on.
    void ExpectAnIgnoredReadDuringAScanToLetTheScanGoOn() {
        this->ExpectAScanToOutliveACommandTheRadioIgnores(
            this->Record(), 0xA0,
            [](std::uint16_t h) {
                scan_vfo_record read = Vfo(0);
                return scan_device_vfo_read(h, &read);
            },
            0u, "RX", 1);
    }
};
