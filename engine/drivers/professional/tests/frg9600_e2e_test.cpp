// The FRG-9600 driven through the exported interface against its emulator on the fake serial
// port (which the engine's own code serves, hence linked with the engine's internals): a scan
// whose squelch is the carrier-detect line, the converter switched by DTR, and a vanished port.
#include "engine/scan_api.h"

#include "testing/frg9600_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kFrg9600 = 16;
constexpr BYTE kSignalCarrierDetect = 1;

class Frg9600Radio : public RadioTest<Frg9600Emulator> {
protected:
    Frg9600Radio()
        : RadioTest({kFrg9600, 4800, "FRG-9600", "COM7", 2},
                    [] { return std::make_unique<Frg9600Emulator>(); }) {}
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = kSignalCarrierDetect;
        return record;
    }
};

TEST_F(Frg9600Radio, ScansWithTheSquelchOnTheCarrierLine) {
    ExpectScanHearsTwoOfTenChannels(Record(), 80);
}

TEST_F(Frg9600Radio, TuningSwitchesTheConverterOfAModifiedReceiver) {
    device record = Record();
    record.Option1 = 1;
    radio_->FitConverter();
    const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    ASSERT_EQ(handle, 1u);
    struct Step {
        std::uint32_t frequency;
        std::uint8_t mode;
        bool dtr;
        int mode_byte;
    } steps[] = {
        {145500000, MOD_FM, false, -1}, {50000000, MOD_AM, true, 0x15}, {70000000, MOD_AM, false, 0x15}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frequency);
        scan_vfo_record tune = Vfo(step.frequency, step.mode);
        ASSERT_EQ(scan_device_vfo_write(1, &tune), 0u);
        EXPECT_TRUE(WaitUntil(
            [&] { return radio_->Frequency() == step.frequency && radio_->Mode() == step.mode_byte; }, 2000));
        EXPECT_EQ(radio_->Dtr(), step.dtr);
        EXPECT_EQ(radio_->Mode(), step.mode_byte);
    }
    scan_vfo_record low = Vfo(50000);
    EXPECT_EQ(scan_api_call(API_CHECK_FREQ, 1, 0, &low), 1u);
    EXPECT_EQ(value_of(low.frequency), 400000000u);
    EXPECT_EQ(scan_device_vfo_read(1, &low), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    EXPECT_EQ(scan_close_device(1), 0u);
}

// The cable is pulled: a write that can no longer reach the radio is not reported done.
TEST_F(Frg9600Radio, AVanishedPortFailsTheWrite) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    scan_vfo_record tune = Vfo(146000000);
    EXPECT_EQ(scan_device_vfo_write(handle, &tune), std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The receiver answers nothing, so no command of its driver waits for an answer: a VFO write
// it ignores during a scan ends once its bytes have crossed the wire, and the scan goes on.
TEST_F(Frg9600Radio, AScanOutlivesAWriteTheRadioIgnores) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 80,
        [](std::uint16_t h) {
            scan_vfo_record tune = Vfo(145500000);
            return scan_device_vfo_write(h, &tune);
        },
        0u, "", 0, 460000000, 1.0);
}

} // namespace
