#include "config/device_config.h"
#include "config_test_support.h"

#include "win/ini.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fake system: sysfs USB devices and the /dev entries of their serial ports.
class PcrListTest : public ConfigFileTest {
protected:
    PcrListTest() {
        places_.sysfs = home_.Root() + "/sys";
        places_.dev = home_.Root() + "/dev";
        places_.configurationFile = File();
        MakeFolders(places_.sysfs + "/bus/usb/devices");
        MakeFolders(places_.dev + "/serial/by-id");
        AddUsbDevice("usb1", "1d6b", "0002", "", 1);
    }

    static void MakeFolders(const std::string& path) {
        for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), 0700);
            if (slash == std::string::npos) break;
        }
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream out(path);
        out << text << "\n";
    }
    std::string Device(const std::string& name) const { return places_.sysfs + "/bus/usb/devices/" + name; }

    void AddUsbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                      const std::string& serial, int interfaces) {
        const std::string folder = Device(name);
        MakeFolders(folder);
        Put(folder + "/idVendor", vendor);
        Put(folder + "/idProduct", product);
        Put(folder + "/bNumInterfaces", std::to_string(interfaces));
        if (!serial.empty()) Put(folder + "/serial", serial);
    }
    // Interface n of the device, with a serial port when tty is given.
    void AddInterface(const std::string& name, int n, const std::string& tty) {
        std::string interface = Device(name) + "/" + name + ":1." + std::to_string(n);
        MakeFolders(interface);
        char number[8];
        std::snprintf(number, sizeof number, "%02d", n);
        Put(interface + "/bInterfaceNumber", number);
        if (!tty.empty()) {
            MakeFolders(interface + "/" + tty);
            Put(places_.dev + "/" + tty, "");
        }
    }
    std::string Ports(const char* key) const {
        char buffer[512];
        GetPrivateProfileStringA("Ports", key, "", buffer, sizeof buffer, File().c_str());
        return buffer;
    }

    PcrLookupPlaces places_;
    PCRLIST list_;
};

TEST_F(PcrListTest, TheCompositeReceiverIsFoundFirstEvenAfterAPlainBridge) {
    AddUsbDevice("1-1", "10c4", "ea60", "0001", 1);
    AddInterface("1-1", 0, "ttyUSB0");
    AddUsbDevice("1-2", "10c4", "EA60", "IC-PCR2500 0042", 2);
    AddInterface("1-2", 0, "ttyUSB1");
    AddInterface("1-2", 1, "");
    ASSERT_EQ(symlink("../../ttyUSB1", (places_.dev + "/serial/by-id/usb-Icom_PCR2500-if00-port0").c_str()),
              0);

    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(Value(list_.radio_type), 108u);
    EXPECT_STREQ(list_.port_name, "COM1");
    EXPECT_STREQ(list_.audio_name, "USB AUDIO CODEC");
    EXPECT_STREQ(list_.instance_id, "USB\\VID_10C4&PID_EA60&MI_00\\IC-PCR2500 0042");
    // The new COM name is mapped to the port's stable name.
    EXPECT_EQ(Ports("COM1"), places_.dev + "/serial/by-id/usb-Icom_PCR2500-if00-port0");

    // Asked again, the same name.
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_STREQ(list_.port_name, "COM1");
}

TEST_F(PcrListTest, APlainBridgeIsReportedWithoutAModel) {
    WritePrivateProfileStringA("Ports", "COM5", (places_.dev + "/ttyUSB3").c_str(), File().c_str());
    AddUsbDevice("3-1", "10c4", "ea60", "CP2102 bridge", 1);
    AddInterface("3-1", 0, "ttyUSB3");
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(Value(list_.radio_type), 0u);
    EXPECT_STREQ(list_.port_name, "COM5") << "the port's existing name";
    EXPECT_STREQ(list_.instance_id, "USB\\VID_10C4&PID_EA60\\CP2102 bridge");
}

TEST_F(PcrListTest, ModelNamesGiveTheRadioType) {
    const struct {
        const char* serial;
        uint32_t type;
    } cases[] = {
        {"IC-R1500 11", 102},   {"IC-PCR1500 12", 102},       {"IC-R2500 13", 108},
        {"IC-PCR2500 14", 108}, {"IC-R1500 IC-PCR2500", 108}, {"ic-r1500", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        AddUsbDevice("1-4", "10c4", "ea60", c.serial, 1);
        AddInterface("1-4", 0, "ttyUSB4");
        ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
        EXPECT_EQ(Value(list_.radio_type), c.type);
    }
}

TEST_F(PcrListTest, AReceiverWhosePortNameIsTooLongIsSkipped) {
    WritePrivateProfileStringA("Ports", "COM12345", (places_.dev + "/ttyUSB0").c_str(), File().c_str());
    AddUsbDevice("1-1", "10c4", "ea60", "IC-R2500 first", 1);
    AddInterface("1-1", 0, "ttyUSB0");
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);
    // What the skipped device left stays.
    EXPECT_EQ(Value(list_.radio_type), 108u);
    EXPECT_STREQ(list_.instance_id, "USB\\VID_10C4&PID_EA60\\IC-R2500 first");
    EXPECT_STREQ(list_.port_name, "");

    AddUsbDevice("1-2", "10c4", "ea60", "IC-R1500 second", 1);
    AddInterface("1-2", 0, "ttyUSB1");
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(Value(list_.radio_type), 102u);
    EXPECT_STREQ(list_.port_name, "COM1");
}

TEST_F(PcrListTest, OnlyTheFirstReceiverInBusOrderIsReported) {
    AddUsbDevice("1-10", "10c4", "ea60", "IC-R2500 later", 1);
    AddInterface("1-10", 0, "ttyUSB1");
    AddUsbDevice("1-2", "10c4", "ea60", "IC-R1500 earlier", 1);
    AddInterface("1-2", 0, "ttyUSB0");
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(Value(list_.radio_type), 102u);
}

TEST_F(PcrListTest, NothingFoundLeavesACleanList) {
    std::memset(&list_, 0x5A, sizeof list_);
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);
    PCRLIST zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&list_, &zero, sizeof zero), 0);

    // A bridge without a serial port is no receiver either.
    AddUsbDevice("1-1", "10c4", "ea60", "IC-R1500 no port", 1);
    AddInterface("1-1", 0, "");
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);

    places_.sysfs = home_.Root() + "/nowhere";
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);
    EXPECT_EQ(pcr_enumerate_devices(nullptr, places_), 0u);
    EXPECT_EQ(scan_enumerate_pcr_devices(nullptr), 0u);
}

} // namespace
