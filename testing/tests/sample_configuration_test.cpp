#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/sample_configuration.h"
#include "testing/temporary_home.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string Key(const std::string& file, const char* section, const char* key) {
    char value[512] = {};
    GetPrivateProfileStringA(section, key, "<absent>", value, sizeof value, file.c_str());
    return value;
}

const std::string kSample = SamplesFolder() + "/Veltrim.ini";

class SampleConfigurationTest : public ::testing::Test {
protected:
    TemporaryVeltrimHome home_;
    const std::string ini_ = home_.ConfigPath("Veltrim.ini");
};

// A fresh configuration is the shipped sample with the emulated radios as radios 3 to 6 and
// the GPS receiver as its "GPS" section, each on its own port, private to the user; an
// existing one is never replaced.
TEST_F(SampleConfigurationTest, AFreshConfigurationIsTheSampleWithTheEmulatedRadios) {
    ASSERT_TRUE(CreateSampleConfiguration(ini_, kSample, SampleEmulatedRadios()));
    EXPECT_EQ(Key(ini_, "Orvane", "RadiosInstalled"), "6");
    EXPECT_EQ(Key(ini_, "Radios", "Radio#1"), "SIMVHF-1");
    EXPECT_EQ(Key(ini_, "Radios", "Radio#2"), "SIMHF-2");
    EXPECT_EQ(Key(ini_, "Radios", "Radio#6"), "OPTOCOM-6") << "the trunking data analyzer's kind";
    EXPECT_EQ(Key(ini_, "Radios", "Radio#7"), "<absent>") << "the GPS receiver is no radio";
    EXPECT_EQ(Key(ini_, "GPS", "Type"), "24") << "the GPS pane opens a GPS section of type 24";
    int number = 3;
    for (const AddedRadio& radio : SampleEmulatedRadios()) {
        SCOPED_TRACE(radio.name);
        if (radio.name != kGpsSection) {
            EXPECT_EQ(Key(ini_, "Radios", ("Radio#" + std::to_string(number++)).c_str()), radio.name);
        }
        EXPECT_EQ(Key(ini_, radio.name.c_str(), "Type"), std::to_string(radio.type));
        EXPECT_EQ(Key(ini_, radio.name.c_str(), "PortName"), radio.port);
        EXPECT_EQ(Key(ini_, radio.name.c_str(), "Baud"), radio.baud);
        EXPECT_EQ(Key(ini_, radio.name.c_str(), "SetupWizard"), "0");
        EXPECT_EQ(Key(ini_, "Ports", radio.port.c_str()), "");
    }
    EXPECT_EQ(Key(ini_, "SIMVHF-1", "Type"), "1") << "the simulated receivers stay as they were";
    struct stat info {};
    ASSERT_EQ(::stat(ini_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::ofstream(ini_) << "[Radios]\nRadio#1=MINE\n";
    EXPECT_FALSE(CreateSampleConfiguration(ini_, kSample, SampleEmulatedRadios()));
    EXPECT_EQ(FileContents(ini_), "[Radios]\nRadio#1=MINE\n");
}

TEST_F(SampleConfigurationTest, ASampleWithoutTheExpectedPartsMakesNothing) {
    std::string missing;
    EXPECT_EQ(SampleConfigurationText("[Radios]\nRadio#1=X\n", SampleEmulatedRadios(), &missing), "");
    EXPECT_EQ(missing, "[SIMVHF-1]");
    const std::string odd = home_.ConfigPath("odd.ini");
    std::ofstream(odd) << "[SIMVHF-1]\nType=1\n\n";
    EXPECT_FALSE(CreateSampleConfiguration(ini_, odd, SampleEmulatedRadios()));
    EXPECT_FALSE(CreateSampleConfiguration(ini_, home_.ConfigPath("none.ini"), SampleEmulatedRadios()));
    struct stat info {};
    EXPECT_NE(::stat(ini_.c_str(), &info), 0) << "no half configuration is left behind";
}

// Only a port still free or left on a pseudo-terminal is pointed at the emulator, and only for
// a radio the operator kept; at the end only the ports still naming the emulators are freed.
TEST_F(SampleConfigurationTest, PortsFollowTheEmulatorsOnlyWhereNothingElseWasChosen) {
    ASSERT_TRUE(CreateSampleConfiguration(ini_, kSample, SampleEmulatedRadios()));
    std::vector<AddedRadio> radios = SampleEmulatedRadios();
    radios.resize(3); // three radios show every case
    radios[0].devicePath = "/dev/pts/40";
    radios[1].devicePath = "/dev/pts/41";
    radios[2].devicePath = "/dev/pts/42";
    struct Case {
        const char* what;
        std::string mapped; // [Ports] value before, "<absent>" for no key
        std::string type;   // the section's Type, "" to leave the sample's
        bool connected;
    };
    const Case cases[] = {
        {"a free port", "", "", true},
        {"no key for the port", "<absent>", "", true},
        {"an earlier run's emulator", "/dev/pts/3", "", true},
        {"the operator's serial device", "/dev/ttyUSB0", "", false},
        {"a radio changed to another type", "", "30", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AddedRadio& radio = radios[1];
        WritePrivateProfileStringA("Ports", radio.port.c_str(),
                                   c.mapped == "<absent>" ? nullptr : c.mapped.c_str(), ini_.c_str());
        WritePrivateProfileStringA(radio.name.c_str(), "Type",
                                   c.type.empty() ? std::to_string(radio.type).c_str() : c.type.c_str(),
                                   ini_.c_str());
        const std::vector<AddedRadio> connected = ConnectSampleRadios(ini_, {radio});
        EXPECT_EQ(connected.size(), c.connected ? 1u : 0u);
        EXPECT_EQ(Key(ini_, "Ports", radio.port.c_str()), c.connected ? radio.devicePath : c.mapped);
    }

    // A radio the operator moved to another port is connected on that port.
    WritePrivateProfileStringA(radios[1].name.c_str(), "Type", std::to_string(radios[1].type).c_str(),
                               ini_.c_str());
    WritePrivateProfileStringA("Ports", radios[1].port.c_str(), "", ini_.c_str());
    WritePrivateProfileStringA(radios[0].name.c_str(), "PortName", "COM9", ini_.c_str());
    // And one the operator removed is not.
    WritePrivateProfileStringA(radios[2].name.c_str(), nullptr, nullptr, ini_.c_str());
    const std::vector<AddedRadio> connected = ConnectSampleRadios(ini_, radios);
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(Key(ini_, "Ports", "COM9"), "/dev/pts/40");
    EXPECT_EQ(Key(ini_, "Ports", radios[1].port.c_str()), "/dev/pts/41");
    EXPECT_EQ(Key(ini_, "Ports", radios[2].port.c_str()), "");

    WritePrivateProfileStringA("Ports", "COM9", "/dev/ttyS0", ini_.c_str()); // chosen meanwhile
    DisconnectSampleRadios(ini_, connected);
    EXPECT_EQ(Key(ini_, "Ports", "COM9"), "/dev/ttyS0");
    EXPECT_EQ(Key(ini_, "Ports", radios[1].port.c_str()), "");
}

} // namespace
