// The PCR-1500 and the two receivers of the PCR-2500 driven through the exported interface
// against their emulator on a pseudo-terminal at 38400 baud.
#include "engine/scan_api.h"

#include "pcr_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kPcr1500 = 102;
constexpr std::uint8_t kPcr1500Basic = 105;
constexpr std::uint8_t kPcr2500 = 108;

class PcrUsbRadio : public PcrRadio {
protected:
    PcrUsbRadio() : PcrRadio(kPcr1500, 38400, "PCR1500", 38400) {}

    // One receiver of the PCR-2500 on the shared port.
    device Receiver(bool sub) const {
        device record = Record(kPcr2500);
        record.Share = 1;
        record.Option3 = sub ? 1 : 0;
        return record;
    }
};

TEST_F(PcrUsbRadio, APcr1500StartsWithItsSetUpAndPowersOffOnClose) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(WaitForCommand("J540140")) << "the set-up ends with it";
    EXPECT_TRUE(CameInOrder({"H101",
                             "H1?",
                             "G300",
                             "GD?",
                             "J4140",
                             "J5100",
                             "J4200",
                             "J5000",
                             "GE?",
                             "JA201",
                             "J4501",
                             "J530000",
                             "J4600",
                             "J4700",
                             "J4380",
                             "J4040",
                             "ME0000100000000000000",
                             "J8001",
                             "J8100",
                             "J8200",
                             "J8300",
                             "G300",
                             "H1?",
                             "G301",
                             "J540140"}));
    EXPECT_EQ(value_of(Status(handle).Baud), 38400u);

    scan_vfo_record tune = Vfo(145500000, MOD_AM);
    tune.bandwidth = 2;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("K00145500000020100")) << "AM does not take filter 2: 4";

    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(handle), 0u);
    // The radio may take the last commands some time after the port has sent them.
    EXPECT_TRUE(WaitForCommand("H100", before_close));
    EXPECT_TRUE(CameInOrder({"J540240", "G300", "H100"}, before_close));
    EXPECT_FALSE(radio_->PowerOn());
}

TEST_F(PcrUsbRadio, TheBasicPcr1500GetsNoModelCommandsAndNoScope) {
    const std::uint32_t handle = OpenRecord(Record(kPcr1500Basic));
    ASSERT_EQ(handle, 1u);
    const std::size_t mark = radio_->Commands().size();
    scan_vfo_record tune = Vfo(145500000);
    tune.flags = 0x0001;
    tune.agc = 1;
    tune.model_fields_70[16] = 5; // +86
    tune.attenuation = 1;
    ASSERT_EQ(scan_device_vfo_write(1, &tune), 0u);
    Settle();
    ASSERT_TRUE(WaitForCommand("K00145500000050200", mark));
    EXPECT_EQ(Count("J4701", mark), 1u);
    for (const char* absent : {"J5001", "J4500", "J4385"})
        EXPECT_EQ(Count(absent, mark), 0u) << absent;
    scan_vfo_record scope = Vfo(145000000);
    EXPECT_EQ(scan_scope_control(1, &scope), uint32_t(SCAN_E_NULL_BUFFER));
}

TEST_F(PcrUsbRadio, APcr1500SweepTunesEachPointWithTheShortCommand) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ExpectSweepOfThreePoints(handle, 90, 90);
    EXPECT_GE(Count("K208A4B714"), 1u) << "145.0125 MHz in hex";
}

TEST_F(PcrUsbRadio, ThePcr2500ReceiversShareThePortAndTheirLines) {
    ASSERT_EQ(OpenRecord(Receiver(false)), 1u);
    ASSERT_EQ(OpenRecord(Receiver(true)), 2u);
    EXPECT_EQ(Count("H101"), 1u) << "only the first receiver sets the radio up";
    EXPECT_EQ(value_of(Status(2).driver_state), 0);

    // The sub receiver takes FM, AM and wide FM only, up to 1.3 GHz.
    scan_vfo_record tune = Vfo(1300000001, MOD_USB);
    ASSERT_EQ(scan_device_vfo_write(2, &tune), 0u);
    Settle();
    ASSERT_TRUE(WaitForCommand("K10144000000050200"));
    EXPECT_TRUE(WaitUntil([&] { return radio_->SubVfo().frequency == 144000000u; }, 2000));

    // The sub receiver's signal reaches the sub receiver, though the port's lines reach the
    // receiver that opened last.
    radio_->SetSubSignal(144000000, 77);
    scan_vfo_record listen = Vfo(144000000);
    const std::size_t mark = radio_->Commands().size();
    ASSERT_EQ(scan_device_monitor(2, &listen), 0u);
    ASSERT_TRUE(WaitForCommand("I5?", mark, 2));
    EXPECT_TRUE(WaitUntil([&] { return value_of(Status(2).signal) == 77; }, 2000));
    EXPECT_EQ(value_of(Status(1).signal), 0);
    EXPECT_EQ(Count("I1?", mark), 0u);
    EXPECT_EQ(scan_device_break(2), 0u);
    EXPECT_EQ(scan_device_wait(2), 0u);

    // A P25 report goes to the main receiver's code block.
    radio_->SendLine("JB6060102030405");
    ASSERT_TRUE(WaitUntil([&] { return value_of(Status(1).current_id.system) == 12; }, 2000));
    const device main = Status(1);
    EXPECT_EQ(value_of(main.current_id.value), 0x0102u);
    EXPECT_EQ(value_of(main.current_id.id_flags), 0x8001);
    EXPECT_EQ(value_of(main.current_id.part1), 3);
    EXPECT_EQ(value_of(main.current_id.part3), 5);
    EXPECT_NE(value_of(main.status_word) & 2, 0);
    EXPECT_EQ(value_of(Status(2).current_id.system), 0);

    // The first receiver to close leaves the radio alone; the last switches its receiver off.
    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(1), 0u);
    EXPECT_TRUE(CommandsFrom(before_close).empty());
    EXPECT_EQ(scan_close_device(2), 0u);
    EXPECT_TRUE(WaitForCommand("J740240", before_close));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(PcrUsbRadio, ClosingTheReceiverThatHoldsThePortHandsItsLinesToTheOther) {
    ASSERT_EQ(OpenRecord(Receiver(true)), 1u);
    ASSERT_EQ(OpenRecord(Receiver(false)), 2u);
    EXPECT_EQ(scan_close_device(2), 0u); // it opened last and holds the port's lines
    radio_->SetSubSignal(145000000, 66);
    scan_vfo_record listen = Vfo(145000000);
    ASSERT_EQ(scan_device_monitor(1, &listen), 0u);
    EXPECT_TRUE(WaitUntil([&] { return value_of(Status(1).signal) == 66; }, 3000));
    EXPECT_EQ(scan_device_break(1), 0u);
    EXPECT_EQ(scan_device_wait(1), 0u);
}

// Two PCR-2500 radios open: a receiver's lines go to the other receiver of its own radio.
TEST_F(PcrUsbRadio, WithTwoRadiosOpenLinesStayWithTheirRadio) {
    PcrEmulator other_radio(38400);
    std::ofstream(home_.ConfigPath("Veltrim.ini"))
        << "[Ports]\nCOM7=" << radio_->PortPath() << "\nCOM8=" << other_radio.PortPath() << "\n";
    device other_main = Receiver(false);
    std::strncpy(other_main.PortName, "COM8", sizeof other_main.PortName);
    ASSERT_EQ(OpenRecord(other_main), 1u);
    ASSERT_EQ(OpenRecord(Receiver(true)), 2u);
    ASSERT_EQ(OpenRecord(Receiver(false)), 3u); // now holds this radio's lines

    radio_->SetSubSignal(145000000, 55);
    scan_vfo_record listen = Vfo(145000000);
    ASSERT_EQ(scan_device_monitor(2, &listen), 0u);
    EXPECT_TRUE(WaitUntil([&] { return value_of(Status(2).signal) == 55; }, 3000));
    EXPECT_EQ(value_of(Status(1).signal), 0) << "the other radio's main receiver";
    EXPECT_EQ(scan_device_break(2), 0u);
    EXPECT_EQ(scan_device_wait(2), 0u);
    for (std::uint16_t handle : {3, 2, 1})
        EXPECT_EQ(scan_close_device(handle), 0u);
}

// As on the PCR-1000, a VFO read answers from the driver's own record at once while the radio
// is silent, on the PCR-1500 and on a receiver of the PCR-2500, and the scan goes on.
TEST_F(PcrUsbRadio, AScanOutlivesAReadTheRadioNeverAnswers) {
    for (const device& record : {Record(), Receiver(false)}) {
        SCOPED_TRACE(int(record.Type));
        ExpectAScanToOutliveACommandTheRadioIgnores(
            record, 100,
            [](std::uint16_t h) {
                scan_vfo_record read = Vfo(0);
                return scan_device_vfo_read(h, &read);
            },
            0u, "", 0, 460000000, 1.0);
    }
}

} // namespace
