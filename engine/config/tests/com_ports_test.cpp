// The serial devices present enter the [Ports] map: by-id names first, a device keeps its COM
// name, a new one takes the lowest free number; the mask names COM1..COM32 present. A fake
// /dev and sysfs tree stands for the system.
#include "config/com_ports.h"
#include "config_test_support.h"

#include "win/ini.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ComPortsTest : public ConfigFileTest {
protected:
    ComPortsTest() {
        places_.sysfs = home_.Root() + "/sys";
        places_.dev = home_.Root() + "/dev";
        places_.configurationFile = File();
        for (const std::string& folder : {places_.sysfs, places_.sysfs + "/class", places_.sysfs + "/class/tty",
                                          places_.dev, places_.dev + "/serial", ById()})
            mkdir(folder.c_str(), 0700);
    }

    std::string ById() const { return places_.dev + "/serial/by-id"; }
    void Put(const std::string& path, const std::string& text = "") const { std::ofstream(path) << text; }
    void AddTty(const std::string& name) const { Put(places_.dev + "/" + name); }
    // A legacy UART node; type 0 means no chip behind it.
    void AddUart(const std::string& name, int type) const {
        AddTty(name);
        mkdir((places_.sysfs + "/class/tty/" + name).c_str(), 0700);
        Put(places_.sysfs + "/class/tty/" + name + "/type", std::to_string(type) + "\n");
    }
    void Link(const std::string& link, const std::string& tty) const {
        unlink((ById() + "/" + link).c_str());
        ASSERT_EQ(symlink(("../../" + tty).c_str(), (ById() + "/" + link).c_str()), 0);
    }
    std::string Port(const char* name) const {
        char path[512];
        GetPrivateProfileStringA("Ports", name, "<absent>", path, sizeof path, File().c_str());
        return path;
    }

    PcrLookupPlaces places_;
};

TEST_F(ComPortsTest, DevicesPresentEnterTheMapAndKeepTheirNames) {
    AddTty("ttyUSB0");
    AddTty("ttyUSB1");
    AddUart("ttyS0", 4);
    AddUart("ttyS1", 0);
    AddTty("ttyS");     // not a port
    AddTty("ttyprintk"); // not a serial port
    Link("usb-Maker_Radio_A1-if00-port0", "ttyUSB1");
    const std::string usb0 = places_.dev + "/ttyUSB0";
    WritePrivateProfileStringA("Ports", "COM2", usb0.c_str(), File().c_str());

    // The by-id device first takes the lowest free number; ttyUSB0 keeps COM2.
    EXPECT_EQ(config::EnumerateComPorts(places_), 0b111u);
    EXPECT_EQ(Port("COM1"), ById() + "/usb-Maker_Radio_A1-if00-port0");
    EXPECT_EQ(Port("COM2"), usb0);
    EXPECT_EQ(Port("COM3"), places_.dev + "/ttyS0");
    EXPECT_EQ(Port("COM4"), "<absent>");

    // The kernel numbers the receiver's tty differently next time: its stable name keeps COM1.
    ASSERT_EQ(rename((places_.dev + "/ttyUSB1").c_str(), (places_.dev + "/ttyUSB7").c_str()), 0);
    Link("usb-Maker_Radio_A1-if00-port0", "ttyUSB7");
    const std::string before = ReadFile();
    EXPECT_EQ(config::EnumerateComPorts(places_), 0b111u);
    EXPECT_EQ(ReadFile(), before);

    // A device that went leaves its entry but not its bit; a new one takes the next number.
    ASSERT_EQ(unlink(usb0.c_str()), 0);
    AddTty("ttyACM0");
    EXPECT_EQ(config::EnumerateComPorts(places_), 0b1101u);
    EXPECT_EQ(Port("COM2"), usb0);
    EXPECT_EQ(Port("COM4"), places_.dev + "/ttyACM0");
}

TEST_F(ComPortsTest, ComNamesBeyondThirtyTwoAndForeignKeysGiveNoBit) {
    for (int n = 1; n <= 33; ++n)
        if (n != 20) WritePrivateProfileStringA("Ports", ("COM" + std::to_string(n)).c_str(), "/nonexistent", File().c_str());
    WritePrivateProfileStringA("Ports", "Printer", "/dev/null", File().c_str());
    AddTty("ttyUSB0");
    AddTty("ttyUSB1");
    // COM20 is the only number free below 34; the second device gets COM34, beyond the mask.
    EXPECT_EQ(config::EnumerateComPorts(places_), 1u << 19);
    EXPECT_EQ(Port("COM20"), places_.dev + "/ttyUSB0");
    EXPECT_EQ(Port("COM34"), places_.dev + "/ttyUSB1");
}

TEST_F(ComPortsTest, NoDeviceFolderGivesAnEmptyMask) {
    places_.dev = home_.Root() + "/missing";
    EXPECT_EQ(config::EnumerateComPorts(places_), 0u);
    EXPECT_EQ(ReadFile().find("[Ports]"), std::string::npos);
}

} // namespace
