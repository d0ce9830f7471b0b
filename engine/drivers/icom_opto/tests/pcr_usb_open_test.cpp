// A USB receiver opened through the engine's interface with "find the receiver" ticked: the
// engine looks it up in a fake system tree whose serial port leads to the emulated radio, and
// takes its port name and model from there, whatever the record said.
#include "config/device_config.h"

#include "testing/fake_usb_tree.h"
#include "testing/pcr_emulator.h"
#include "testing/radio_e2e_fixture.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uint8_t kPcr1500 = 102;
constexpr std::uint8_t kPcr2500 = 108;

class PcrUsbLookup : public RadioTest<PcrEmulator> {
protected:
    PcrUsbLookup()
        : RadioTest({kPcr1500, 38400, "PCR1500", "COM7"},
                    [] { return std::make_unique<PcrEmulator>(38400); }),
          tree_(home_.Root()) {}

    void SetUp() override {
        RadioTest::SetUp();
        PcrLookupPlaces fake;
        fake.sysfs = tree_.Sysfs();
        fake.dev = tree_.Dev();
        system_ = pcr_set_system_places(fake);
    }
    void TearDown() override {
        // Linked statically: calling the reset here also brings in the engine exports that the
        // fixture's own clean-up calls.
        scan_system_reset();
        pcr_set_system_places(system_);
        RadioTest::TearDown();
    }

    // A record that names no port the configuration knows: only the lookup can find the radio.
    device LookupRecord() const {
        device record = Record();
        record.Option1 = 1;
        std::memset(record.PortName, 0, sizeof record.PortName);
        std::strncpy(record.PortName, "COM9", sizeof record.PortName - 1);
        return record;
    }

    std::string Ports(const char* key) const {
        char buffer[512];
        GetPrivateProfileStringA("Ports", key, "", buffer, sizeof buffer,
                                 home_.ConfigPath("Veltrim.ini").c_str());
        return buffer;
    }

    FakeUsbTree tree_;
    PcrLookupPlaces system_;
};

TEST_F(PcrUsbLookup, TheReceiverFoundInTheSystemIsOpenedOnItsPortAsItsModel) {
    const struct {
        const char* serial;
        bool mapped;       // the port already has a COM name
        const char* port;  // the name the device opens on
        std::uint8_t type; // the model the device runs as
    } cases[] = {
        {"IC-PCR2500 0042", true, "COM7", kPcr2500},
        {"IC-R1500 0007", false, "COM1", kPcr1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        NewRadio();
        if (!c.mapped) std::ofstream(home_.ConfigPath("Veltrim.ini"), std::ios::trunc) << "[Ports]\n";
        const std::string folder = std::string("1-") + (c.mapped ? "2" : "3");
        tree_.AddUsbDevice(folder, "10c4", "ea60", c.serial, 2);
        const std::string tty = std::string("ttyUSB") + (c.mapped ? "1" : "2");
        ASSERT_TRUE(tree_.AddInterface(folder, 0, tty, radio_->PortPath()));
        tree_.AddInterface(folder, 1, "");
        const std::string by_id = std::string("usb-Icom-") + folder + "-if00-port0";
        ASSERT_TRUE(tree_.LinkById(by_id, tty));

        device record = LookupRecord();
        const std::uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        ASSERT_EQ(handle, 1u) << std::hex << handle;
        EXPECT_TRUE(WaitForCommand("H101")) << "the radio is switched on";
        const device status = Status(1);
        EXPECT_STREQ(status.PortName, c.port);
        EXPECT_EQ(value_of(status.Type), c.type);
        if (!c.mapped) {
            EXPECT_EQ(Ports("COM1"), tree_.ById() + "/" + by_id) << "the new name is kept";
        }

        scan_vfo_record tune = Vfo(145500000);
        ASSERT_EQ(scan_device_vfo_write(1, &tune), 0u);
        Settle();
        EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 145500000u; }, 2000));
        EXPECT_EQ(scan_close_device(1), 0u);
        Settle();
        // The next case's receiver comes first on the bus.
        std::filesystem::remove_all(tree_.Device(folder));
    }
}

TEST_F(PcrUsbLookup, WithoutAReceiverInTheSystemTheOpenFailsAndTheRadioHearsNothing) {
    // A bridge whose interface has no serial port is no receiver.
    tree_.AddUsbDevice("1-1", "10c4", "ea60", "IC-R1500 0001", 1);
    tree_.AddInterface("1-1", 0, "");
    device record = LookupRecord();
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), std::uint32_t(SCAN_E_USB_RECEIVER_NOT_FOUND));
    Settle();
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_TRUE(radio_->Commands().empty());
}

} // namespace
