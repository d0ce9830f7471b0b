/*
 * Runs the usability check and the writing of defaults against a real file in a private home, and
 * reads the results back through the profile functions instead of the code under test. A check
 * result of 0 means usable, 1 means not. Getting to 0 takes two steps on an empty file: write the
 * defaults, then save one radio.
 */
#include "config_test_support.h"

#include "engine/scan_config.h"
#include "win/ini.h"

namespace {

class ConfigCheckTest : public ConfigFileTest {
protected:
    // The fallback text keeps an absent key apart from a key stored with an empty value, which
    // would come back as "".
    std::string ByValue(const char* section, const char* key) {
        char buffer[256];
        GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, File().c_str());
        return buffer;
    }
    // What the radio configuration writes when it saves one radio.
    void SaveOneRadio() {
        // The check needs both entries, a count above zero and a name under Radio#1. No [SIMVHF-1]
        // section is written, so a result of 0 does not depend on the radio's own section.
        WritePrivateProfileStringA("Orvane", "RadiosInstalled", "1", File().c_str());
        WritePrivateProfileStringA("Radios", "Radio#1", "SIMVHF-1", File().c_str());
    }
};

TEST_F(ConfigCheckTest, AFileIsUsableOnceARadioIsSavedAndTheDefaultsWritten) {
    EXPECT_EQ(scan_config_check(File().c_str()), 1) << "no file";
    WriteFile("");
    EXPECT_EQ(scan_config_check(File().c_str()), 1) << "empty file";
    scan_config_init(File().c_str());
    EXPECT_EQ(scan_config_check(File().c_str()), 1) << "defaults alone name no radio";
    SaveOneRadio();
    EXPECT_EQ(scan_config_check(File().c_str()), 0);
    // Asked while File() is usable, so a fallback from a null or empty path to that file would
    // show up as 0.
    EXPECT_EQ(scan_config_check(nullptr), 1);
    EXPECT_EQ(scan_config_check(""), 1);
}

TEST_F(ConfigCheckTest, EachRequiredEntryIsChecked) {
    const struct {
        const char* section;
        const char* key;
        const char* unusable;
    } cases[] = {
        {"Orvane", "RadiosInstalled", "0"},
        {"Orvane", "MinAirTime", "0"},
        {"Radios", "Radio#1", ""},
        {"Orvane", "Version", ""},
        {"Field1", "Width", ""},
        {"Orvane", "RadiosInstalled", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        WriteFile("");
        scan_config_init(File().c_str());
        SaveOneRadio();
        // Proves the starting state is usable, so the 1 that follows can only come from the one
        // entry changed next.
        ASSERT_EQ(scan_config_check(File().c_str()), 0);
        WritePrivateProfileStringA(c.section, c.key, c.unusable, File().c_str());
        EXPECT_EQ(scan_config_check(File().c_str()), 1);
        // A null value deletes the key, so each entry is tried both with an unusable value and
        // absent.
        WritePrivateProfileStringA(c.section, c.key, nullptr, File().c_str());
        EXPECT_EQ(scan_config_check(File().c_str()), 1);
    }
}

// The defaults also reach outside the field sections: MinAirTime goes from 250 to 1000 and Version
// is added, while RadiosInstalled and Workgroup keep their values. Inside [Field1] the known keys
// are overwritten and the unknown key Extra stays.
TEST_F(ConfigCheckTest, DefaultsReplaceTheFieldsAndKeepEverythingElse) {
    WriteFile("; kept\n[Orvane]\nMinAirTime=250\nRadiosInstalled=4\nWorkgroup=7\n"
              "[Field1]\nWidth=999\nTitle=Mine\nExtra=kept\n[Field7]\nWidth=80\n");
    scan_config_init(File().c_str());
    EXPECT_EQ(ByValue("Orvane", "Version"), "9.15");
    EXPECT_EQ(ByValue("Orvane", "MinAirTime"), "1000");
    EXPECT_EQ(ByValue("Orvane", "RadiosInstalled"), "4");
    EXPECT_EQ(ByValue("Orvane", "Workgroup"), "7");
    EXPECT_EQ(ByValue("Field1", "Width"), "120");
    EXPECT_EQ(ByValue("Field1", "Title"), "Call Sign");
    EXPECT_EQ(ByValue("Field1", "Extra"), "kept");
    // The defaults define Field1 to Field6, so a seventh section is left as it was.
    EXPECT_EQ(ByValue("Field7", "Width"), "80");
    EXPECT_NE(ReadFile().find("; kept"), std::string::npos);

    const struct {
        const char* section;
        const char* width;
        const char* column;
        const char* title;
        const char* descr;
        const char* upper;
        const char* format;
        const char* scan;
        const char* dbase;
    } fields[] = {
        {"Field1", "120", "11", "Call Sign", "Call Sign", "1", "2", "1", "CALLSIGN"},
        {"Field2", "150", "12", "Location", "Transmitter Location", "0", "0", "0", "XMIT_ADDR"},
        {"Field3", "100", "13", "Zone", "Zone or Country", "0", "0", "0", "XMIT_COUNT"},
        {"Field4", "100", "14", "RST", "Reception Report", "0", "0", "0", "RST"},
        {"Field5", "300", "15", "NOTES", "Notes", "0", "0", "0", "NOTES"},
        {"Field6", "50", "16", "SERVICE", "Radio Service", "0", "0", "0", "RADIO_SERV"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.section);
        EXPECT_EQ(ByValue(f.section, "Width"), f.width);
        EXPECT_EQ(ByValue(f.section, "Column"), f.column);
        EXPECT_EQ(ByValue(f.section, "Title"), f.title);
        EXPECT_EQ(ByValue(f.section, "Descr"), f.descr);
        // Enabled and Assist are "1" for all six fields, which is why the table has no column for
        // them.
        EXPECT_EQ(ByValue(f.section, "Enabled"), "1");
        EXPECT_EQ(ByValue(f.section, "Upper"), f.upper);
        EXPECT_EQ(ByValue(f.section, "Format"), f.format);
        EXPECT_EQ(ByValue(f.section, "Scan"), f.scan);
        EXPECT_EQ(ByValue(f.section, "Dbase"), f.dbase);
        EXPECT_EQ(ByValue(f.section, "Assist"), "1");
    }
    // The keys of a new section go in the documented order.
    std::string text = ReadFile();
    // [Field2] was absent from the starting file, so its key order is purely the writer's;
    // [Field1] already had keys of its own.
    size_t field2 = text.find("[Field2]");
    ASSERT_NE(field2, std::string::npos);
    // The 21 characters are 9 for the header line, 10 for the Width line and the first two letters
    // of Column, which is enough to fix the second key.
    EXPECT_EQ(text.compare(field2, 21, "[Field2]\nWidth=150\nCo"), 0);
}

} // namespace
