// A radio's reset forgets its own window settings and nobody else's.
#include "config_test_support.h"

#include "config/device_settings_reset.h"

#include <algorithm>

using config::ResetDeviceSettings;
using config::SubkeyNamesDevice;

// After the head a subkey may end or go on with an underscore or a space, but not with a letter or
// digit, so AR8200-1 does not claim AR8200-10. Case is ignored, and an empty head matches nothing.
TEST(SubkeyNamesDeviceTest, HeadMustEndAtANameBoundary) {
    struct Case {
        const char* subkey;
        const char* head;
        bool names;
    } cases[] = {
        {"AR8200-1", "AR8200-1", true},       {"ar8200-1_Scope", "AR8200-1", true},
        {"AR8200-10", "AR8200-1", false},     {"AR8200-1B", "AR8200-1", false},
        {"AR8200-", "AR8200-1", false},       {"HOST_ROOF Panel", "host_roof", true},
        {"HOST_ROOFTOP", "HOST_ROOF", false}, {"anything", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubkeyNamesDevice(c.subkey, c.head), c.names) << c.subkey << " / " << c.head;
}

class DeviceSettingsResetTest : public ConfigFileTest {
protected:
    // Writing any value creates the section; the key and number mean nothing to these tests.
    void Section(const std::string& name) {
        CScanApp::GetScanApp()->WriteProfileStringA(name.c_str(), "Left", "10");
    }
    std::vector<std::string> Left() { return CScanApp::GetScanApp()->GetAppRegistryKey().SubKeyNames(); }
};

TEST_F(DeviceSettingsResetTest, DeletesByLocationPrefixAndTagOnly) {
    const std::string host = CScanApp::GetScanApp()->WorkstationName();
    for (const std::string& name :
         {host + "_Roof", host + "_Roof_Scope", host + "_Rooftop", std::string("AR8200-1"),
          std::string("AR8200-1_List"), std::string("AR8200-10"), std::string("Other")})
        Section(name);
    // The four are the workstation's _Roof and _Roof_Scope, AR8200-1 and AR8200-1_List.
    EXPECT_EQ(ResetDeviceSettings("Roof", "AR8200-1"), 4);
    std::vector<std::string> left = Left();
    // Both lists are sorted so that the order in which the subkeys are listed does not matter.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {host + "_Rooftop", "AR8200-10", "Other"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(DeviceSettingsResetTest, EmptyLocationLeavesTheWorkstationsSectionsAlone) {
    const std::string host = CScanApp::GetScanApp()->WorkstationName();
    Section(host + "_Roof");
    // This is the name an empty location would produce, so it would be the first to go if the
    // location were not skipped.
    Section(host + "_");
    Section("R7000-2");
    EXPECT_EQ(ResetDeviceSettings("", "R7000-2"), 1);
    EXPECT_EQ(Left().size(), 2u);
}
