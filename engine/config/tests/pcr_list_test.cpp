/*
 * Checks the search for a USB receiver against a made-up device tree. Tests plug devices into
 * tree_, call pcr_enumerate_devices with places_ pointing there, and read the one entry left in
 * list_; the answer is 1 or 0. A port without a COM name gets one in the Ports section, so later
 * calls in a test see what earlier ones wrote. The last test uses scan_enumerate_pcr_devices,
 * whose places pcr_set_system_places swaps.
 */
#include "config/device_config.h"
#include "config_test_support.h"

#include "testing/fake_usb_tree.h"
#include "win/ini.h"

#include <cstring>

namespace {

// A fake system: sysfs USB devices and the /dev entries of their serial ports.
class PcrListTest : public ConfigFileTest {
protected:
    PcrListTest() : tree_(home_.Root()) {
        places_.sysfs = tree_.Sysfs();
        places_.dev = tree_.Dev();
        places_.configurationFile = File();
    }

    std::string Ports(const char* key) const {
        char buffer[512];
        GetPrivateProfileStringA("Ports", key, "", buffer, sizeof buffer, File().c_str());
        return buffer;
    }

    FakeUsbTree tree_;
    PcrLookupPlaces places_;
    PCRLIST list_;
};

TEST_F(PcrListTest, TheCompositeReceiverIsFoundFirstEvenAfterAPlainBridge) {
    tree_.AddUsbDevice("1-1", "10c4", "ea60", "0001", 1);
    tree_.AddInterface("1-1", 0, "ttyUSB0");
    // Two interfaces make this device composite, hence MI_00 in its instance id. It wins although
    // 1-1 comes first in bus order, and upper-case EA60 matches too.
    tree_.AddUsbDevice("1-2", "10c4", "EA60", "IC-PCR2500 0042", 2);
    tree_.AddInterface("1-2", 0, "ttyUSB1");
    tree_.AddInterface("1-2", 1, "");
    ASSERT_TRUE(tree_.LinkById("usb-Icom_PCR2500-if00-port0", "ttyUSB1"));

    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(ByValue(list_.radio_type), 108u);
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
    tree_.AddUsbDevice("3-1", "10c4", "ea60", "CP2102 bridge", 1);
    tree_.AddInterface("3-1", 0, "ttyUSB3");
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(ByValue(list_.radio_type), 0u);
    EXPECT_STREQ(list_.port_name, "COM5") << "the port's existing name";
    EXPECT_STREQ(list_.instance_id, "USB\\VID_10C4&PID_EA60\\CP2102 bridge");
}

TEST_F(PcrListTest, ModelNamesGiveTheRadioType) {
    // The model is looked for anywhere in the serial text, and case counts: ic-r1500 gives 0. When
    // both families appear the 2500 one wins, so the fifth row gives 108, not 102.
    const struct {
        const char* serial;
        uint32_t type;
    } cases[] = {
        {"IC-R1500 11", 102},   {"IC-PCR1500 12", 102},       {"IC-R2500 13", 108},
        {"IC-PCR2500 14", 108}, {"IC-R1500 IC-PCR2500", 108}, {"ic-r1500", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        tree_.AddUsbDevice("1-4", "10c4", "ea60", c.serial, 1);
        tree_.AddInterface("1-4", 0, "ttyUSB4");
        ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
        EXPECT_EQ(ByValue(list_.radio_type), c.type);
    }
}

TEST_F(PcrListTest, AReceiverWhosePortNameIsTooLongIsSkipped) {
    // COM12345, eight characters, is more than port_name takes. The type and instance id stay
    // filled in although the answer is 0, so a caller must go by the returned count and not by the
    // fields.
    WritePrivateProfileStringA("Ports", "COM12345", (places_.dev + "/ttyUSB0").c_str(), File().c_str());
    tree_.AddUsbDevice("1-1", "10c4", "ea60", "IC-R2500 first", 1);
    tree_.AddInterface("1-1", 0, "ttyUSB0");
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);
    // What the skipped device left stays.
    EXPECT_EQ(ByValue(list_.radio_type), 108u);
    EXPECT_STREQ(list_.instance_id, "USB\\VID_10C4&PID_EA60\\IC-R2500 first");
    EXPECT_STREQ(list_.port_name, "");

    tree_.AddUsbDevice("1-2", "10c4", "ea60", "IC-R1500 second", 1);
    tree_.AddInterface("1-2", 0, "ttyUSB1");
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(ByValue(list_.radio_type), 102u);
    EXPECT_STREQ(list_.port_name, "COM1");
}

TEST_F(PcrListTest, OnlyTheFirstReceiverInBusOrderIsReported) {
    // Bus order compares port numbers as numbers: 1-2 comes before 1-10, although text order and
    // the order of adding would both put 1-10 first.
    tree_.AddUsbDevice("1-10", "10c4", "ea60", "IC-R2500 later", 1);
    tree_.AddInterface("1-10", 0, "ttyUSB1");
    tree_.AddUsbDevice("1-2", "10c4", "ea60", "IC-R1500 earlier", 1);
    tree_.AddInterface("1-2", 0, "ttyUSB0");
    ASSERT_EQ(pcr_enumerate_devices(&list_, places_), 1u);
    EXPECT_EQ(ByValue(list_.radio_type), 102u);
}

TEST_F(PcrListTest, NothingFoundLeavesACleanList) {
    // Garbage in every byte shows that the call itself zeroes the whole list, even when there is
    // nothing to find.
    std::memset(&list_, 0x5A, sizeof list_);
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);
    PCRLIST zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&list_, &zero, sizeof zero), 0);

    // A bridge without a serial port is no receiver either.
    tree_.AddUsbDevice("1-1", "10c4", "ea60", "IC-R1500 no port", 1);
    tree_.AddInterface("1-1", 0, "");
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);

    places_.sysfs = home_.Root() + "/nowhere";
    EXPECT_EQ(pcr_enumerate_devices(&list_, places_), 0u);
    EXPECT_EQ(pcr_enumerate_devices(nullptr, places_), 0u);
    // The fake places are not installed for this call; a null list answers 0 whatever is plugged
    // into the machine.
    EXPECT_EQ(scan_enumerate_pcr_devices(nullptr), 0u);
}

TEST_F(PcrListTest, TheEnginesLookupReadsTheSystemPlacesWithTheApplicationsPortMap) {
    tree_.AddUsbDevice("1-1", "10c4", "ea60", "IC-R2500 9", 1);
    tree_.AddInterface("1-1", 0, "ttyUSB0");
    PcrLookupPlaces fake = places_;
    // This path must have no effect: the mapping is expected in File() below, so only sysfs and
    // dev count in the places passed in.
    fake.configurationFile = home_.Root() + "/not-taken.ini";
    const PcrLookupPlaces system = pcr_set_system_places(fake);
    EXPECT_EQ(system.sysfs, "/sys");
    EXPECT_EQ(system.dev, "/dev");
    ASSERT_EQ(scan_enumerate_pcr_devices(&list_), 1u);
    EXPECT_EQ(ByValue(list_.radio_type), 108u);
    EXPECT_EQ(Ports("COM1"), places_.dev + "/ttyUSB0");
    // Puts the real places back for whatever runs next in the process; the value returned shows
    // the fake ones were in force until now.
    EXPECT_EQ(pcr_set_system_places(system).sysfs, places_.sysfs);
}

} // namespace
