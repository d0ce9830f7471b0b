/*
 * Checks how a device's section becomes a device record and back. DeviceLoad and scan_setup_device
 * read the same section by different rules, and DeviceSave writes it; many tests write a file, run
 * one or both readers and compare fields. DeviceLoad and DeviceSave are handed the path, while the
 * engine calls take none and find the application's configuration file themselves. The dial-up
 * tests also depend on application profile settings and on a hook that answers for the user. The
 * last tests cover the lookups of radio sections, tone readers, queue limits and receiver types.
 */
#include "config/device_config.h"
#include "config_test_support.h"

#include "dravik/device_descriptor.h"
#include "dravik/protected_data.h"
#include "engine/scan_config.h"
#include "testing/file_contents.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace {

class DeviceSectionsTest : public ConfigFileTest {
protected:
    // The memset also clears any padding between the fields, which matters because whole records
    // are compared with memcmp.
    static device Zeroed() {
        device record;
        std::memset(&record, 0, sizeof record);
        return record;
    }
    // The 0xA5 fill makes a field that DeviceLoad forgets to set differ from both zero and the
    // expected value.
    device Load(const char* section) {
        device record;
        std::memset(&record, 0xA5, sizeof record); // the reader must clear it
        DeviceLoad(0, section, &record, File().c_str());
        return record;
    }
    // The descriptor is built from the record's own Type, so Type must be set before the call. The
    // record goes in by pointer because DeviceSave may change it.
    void Save(const char* section, device* record) {
        Device descriptor(record->Type);
        DeviceSave(0, section, record, &descriptor, File().c_str());
    }
};

// Looks at raw bytes, so it also covers fields that no test names, and any padding.
bool AllZeroFrom(const device& record, size_t offset) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = offset; i < sizeof record; ++i)
        if (bytes[i]) return false;
    return true;
}

TEST_F(DeviceSectionsTest, ASectionWithOnlyATypeLoadsThatTypesDefaults) {
    for (int type = 1; type <= kHighestRadioType; ++type) {
        Device descriptor(type);
        // Numbers without a description have no defaults to compare with; they are covered by the
        // test of the empty records.
        if (!descriptor.IsValid()) continue;
        SCOPED_TRACE(type);
        WriteFile("[Device]\nType=" + std::to_string(type) + "\n");
        device expected = Zeroed();
        descriptor.DeviceDefault(&expected, 255);
        // The loader sets these two on top of the model's defaults: the audio role becomes 1 and
        // the record takes the section's name.
        expected.AudioDSPRole = 1;
        std::strcpy(expected.radio_name, "Device");
        device loaded = Load("Device");
        EXPECT_EQ(std::memcmp(&loaded, &expected, sizeof expected), 0);
    }
}

TEST_F(DeviceSectionsTest, EverySettingRoundTripsForEachDeviceClass) {
    // One model of each class: radio, tone reader, decoding radio, list device,
    // positioning device, auxiliary device, audio switcher.
    for (int type : {28, 12, 41, 132, 24, 74, 65}) {
        SCOPED_TRACE(type);
        device record = Zeroed();
        record.Type = BYTE(type);
        // As a signed 32-bit number this is -2147483632, and reading it must restore the same
        // bits.
        record.Flags = 0x80000010u; // the top bit goes out as a negative number
        record.Port = 1023;
        record.IRQ = 7;
        std::strcpy(record.host_name, "192.168.4.20");
        // The record holds the address as text and in binary form, and both must agree with what
        // the loader produces or the memcmp fails.
        record.ipv4_address = inet_addr("192.168.4.20");
        record.IPPort = 4532;
        record.ConnectType = 2;
        // A shared port is 0xFF in memory but goes to the file as 1, so this value is converted in
        // both directions.
        record.Share = 0xFF;
        record.Baud = 0xFFFF;
        record.Dbits = 2;
        record.Sbits = 1;
        record.Parity = 4;
        record.Signal = 17;
        record.AudioDSPRole = 2;
        record.PassThru = 1;
        record.Address = 0xDF;
        record.MinLockup = 11;
        record.MaxLockup = 65535;
        record.AmAddLock = 13;
        record.CmdDelay = 14;
        record.MinDwell = 15;
        record.FalseAlarm = 16;
        record.ObsReqd = 17;
        record.ToneWait = 18;
        record.Option1 = 255;
        record.Option2 = 1;
        record.Option3 = 0; // keeps the models' scan-stop rules out of this case
        record.Option4 = 255;
        record.Locale = 2;
        record.AudioInput = 0x01000003;
        record.AudioOutput = -1;
        record.AudioMonitor = -4;
        record.VersionCode = 0x09010516;
        // The exponent sits in the high word and the factor in the low word, here 9 × 65536 + 7 =
        // 589831.
        record.Slew = (9u << 16) | 7u;
        std::strcpy(record.PortName, "COM12");
        // One byte less than the field, so the zero from Zeroed() remains as the terminator.
        std::memset(record.Location, 'L', sizeof record.Location - 1);
        record.ExternalTunePriority = 8;
        record.RemoteAddr = 0xC0A80001;
        record.RemotePort = 65535;
        // This name and the password below are exactly 16 characters long; the truncation test
        // further down shows that a user name is cut after 16.
        std::strcpy(record.UserName, "operator16chars!");
        std::strcpy(record.Password, "sixteen-chars-pw");
        Save("@ROOF-1", &record);
        // Set only after the save, because the loader fills radio_name from the section name and
        // the whole records are compared next.
        std::strcpy(record.radio_name, "@ROOF-1");
        device loaded = Load("@ROOF-1");
        EXPECT_EQ(std::memcmp(&loaded, &record, sizeof record), 0);
        EXPECT_STREQ(loaded.Password, "sixteen-chars-pw");
    }
}

TEST_F(DeviceSectionsTest, MissingSectionOrTypeLoadsAnEmptyRecord) {
    // Both typed sections carry a Baud, so a reader that went on past an unusable type would leave
    // 9600 in the record.
    WriteFile("[Empty]\nType=0\nBaud=9600\n[Unknown]\nType=22\nBaud=9600\n");
    for (const char* section : {"Empty", "Absent"}) {
        device record = Load(section);
        EXPECT_TRUE(AllZeroFrom(record, 0)) << section;
    }
    // A number without a description: the type and nothing else.
    device record = Load("Unknown");
    EXPECT_EQ(ByValue(record.Type), 22);
    // With the type cleared, one byte scan can prove that nothing else was loaded, Baud included.
    record.Type = 0;
    EXPECT_TRUE(AllZeroFrom(record, 0));
    // Nothing is written without a descriptor.
    record.Type = 22;
    DeviceSave(0, "Unknown2", &record, nullptr, File().c_str());
    EXPECT_EQ(ReadFile().find("Unknown2"), std::string::npos);
}

TEST_F(DeviceSectionsTest, LoadAndEngineSetUpReadTheSameSectionTheirOwnWays) {
    // Most values here are out of range, too long or not a number, because that is where the two
    // readers part.
    WriteFile("[R1]\nType=28\nPort=1030\nShare=7\nSlewFactor=5\nSlewExponent=3\nBaud=abc\n"
              "PortName=COM123456789\nIPAddr=radio.example\nControlPort=3\nControlEnableSet=9\nNoFifo=1\n"
              "AudioDSPRole=0\nLocation=Roof\n");
    device loaded = Load("R1");
    // 1030 comes back as 6, that is 1030 - 1024, while the engine reader below keeps 1030.
    EXPECT_EQ(ByValue(loaded.Port), 6);
    // The file says 7: both readers turn it into 0xFF instead of keeping the number.
    EXPECT_EQ(ByValue(loaded.Share), 0xFF);
    EXPECT_EQ(ByValue(loaded.Slew), (3u << 16) | 5u);
    EXPECT_EQ(ByValue(loaded.Baud), Device(28).Defaults().baud) << "no digits: the model's default";
    // DeviceLoad keeps 8 characters of the port name and the engine reader 9, so the two records
    // differ in the last digit.
    EXPECT_STREQ(loaded.PortName, "COM12345");
    EXPECT_EQ(ByValue(loaded.ipv4_address), 0xFFFFFFFFu) << "a host name is resolved at open";
    // DeviceLoad leaves ControlPort at 0 although the section says 3; the engine reader below
    // takes the 3.
    EXPECT_EQ(ByValue(loaded.ControlPort), 0);
    EXPECT_EQ(ByValue(loaded.Flags), 0u);
    EXPECT_STREQ(loaded.Location, "Roof");

    device setup;
    ASSERT_EQ(scan_setup_device(&setup, "R1"), SCAN_OK);
    EXPECT_EQ(ByValue(setup.Port), 1030);
    EXPECT_EQ(ByValue(setup.Share), 0xFF);
    // The engine gets a finished number instead of a packed pair: 5 × 10^(3 - 1) = 500.
    EXPECT_EQ(ByValue(setup.Slew), 500u);
    EXPECT_EQ(ByValue(setup.Baud), 0) << "the engine reader's default is 0";
    EXPECT_STREQ(setup.PortName, "COM123456");
    EXPECT_EQ(ByValue(setup.ControlPort), 3);
    EXPECT_EQ(ByValue(setup.ControlEnableSet), 0xFF);
    EXPECT_EQ(ByValue(setup.Flags), 2u);
    // The section's explicit 0 is kept; a default of 1 applied to zero as well as to a missing key
    // would show here.
    EXPECT_EQ(ByValue(setup.AudioDSPRole), 0);
    EXPECT_STREQ(setup.Location, "") << "not an engine key";
    EXPECT_STREQ(setup.radio_name, "R1");

    // Saving the loaded record writes Share as 1.
    Save("R1", &loaded);
    // The file held Share=7, the load made it 0xFF and the save writes 1, so a load and save does
    // not preserve the original number.
    EXPECT_NE(ReadFile().find("Share=1\n"), std::string::npos);
}

TEST_F(DeviceSectionsTest, SlewRatesOfBothReaders) {
    struct Case {
        const char* keys;
        DWORD loaded; // DeviceLoad: exponent << 16 | factor, or the model's
        DWORD engine; // scan_setup_device: factor × 10^(exponent − 1)
    };
    const DWORD model = Device(5).DefaultSlewWord();
    // DeviceLoad takes the pair only when both numbers are above zero, and otherwise the model's
    // word. The engine reader counts a missing or zero factor as 1, so exponent 3 alone gives 1 ×
    // 10^2 = 100. It leaves the factor unscaled for exponents 0, -2 and 11, and 65535 × 10^9 does
    // not fit 32 bits, so it stops at 0xFFFFFFFF.
    const Case cases[] = {
        {"SlewFactor=5\nSlewExponent=3\n", (3u << 16) | 5u, 500},
        {"SlewFactor=5\nSlewExponent=0\n", model, 5},
        {"SlewExponent=3\n", model, 100},
        {"SlewFactor=5\nSlewExponent=-2\n", model, 5},
        {"SlewFactor=0\nSlewExponent=2\n", model, 10},
        {"SlewFactor=7\nSlewExponent=11\n", (11u << 16) | 7u, 7},
        {"SlewFactor=65535\nSlewExponent=10\n", (10u << 16) | 65535u, 0xFFFFFFFFu},
        {"", model, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteFile(std::string("[R]\nType=5\n") + c.keys);
        EXPECT_EQ(ByValue(Load("R").Slew), c.loaded);
        device setup;
        ASSERT_EQ(scan_setup_device(&setup, "R"), SCAN_OK);
        EXPECT_EQ(ByValue(setup.Slew), c.engine);
    }
}

TEST_F(DeviceSectionsTest, SavingAppliesTheAudioAndScanStopRulesToTheCallersRecord) {
    // The first seven members go into the record before the save; the last two are what must be in
    // it afterwards.
    struct Case {
        BYTE type, connect, switchInput, option1, option3, signal;
        int audioInput;
        int savedAudioInput;
        BYTE savedSignal;
    };
    // Connection kinds 3 and 6 give -2 and win over a switch input, which otherwise gives -3; a -2
    // without such a link falls back to -1. For type 18, Option1 values 0 to 3 select the signal
    // and 4 leaves it at 5. An Option3 of 255 forces signal 20 on types 28, 6 and 8 but not on
    // type 5.
    const Case cases[] = {
        {5, 0, 4, 0, 0, 1, 7, -3, 1}, // an audio matrix input
        {5, 3, 4, 0, 0, 1, 7, -2, 1}, // a remote agent carries the audio
        {5, 6, 0, 0, 0, 1, 7, -2, 1},
        {5, 0, 0, 0, 0, 1, -2, -1, 1}, // network audio without a network link
        {18, 0, 0, 0, 0, 5, 0, 0, 3},  // AR8000 interfaces
        {18, 0, 0, 1, 0, 5, 0, 0, 0},
        {18, 0, 0, 2, 0, 5, 0, 0, 19},
        {18, 0, 0, 3, 0, 5, 0, 0, 20},
        {18, 0, 0, 4, 0, 5, 0, 0, 5},
        {28, 0, 0, 0, 255, 1, 0, 0, 20}, // OptoLinx on the R8500, R7100 and
                                         // R9000
        {6, 0, 0, 0, 255, 1, 0, 0, 20},
        {8, 0, 0, 0, 255, 1, 0, 0, 20},
        {28, 0, 0, 0, 1, 1, 0, 0, 1},
        {5, 0, 0, 0, 255, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " kind " << int(c.connect) << " option1 "
                                        << int(c.option1));
        device record = Zeroed();
        record.Type = c.type;
        record.ConnectType = c.connect;
        record.SwitchInput = c.switchInput;
        record.Option1 = c.option1;
        record.Option3 = c.option3;
        record.Signal = c.signal;
        record.AudioInput = c.audioInput;
        Save("R", &record);
        // The record passed in is checked before the file is read back: the caller must see the
        // adjusted values, and the file must hold the same ones.
        EXPECT_EQ(ByValue(record.AudioInput), c.savedAudioInput);
        EXPECT_EQ(ByValue(record.Signal), c.savedSignal);
        device loaded = Load("R");
        EXPECT_EQ(ByValue(loaded.AudioInput), c.savedAudioInput);
        EXPECT_EQ(ByValue(loaded.Signal), c.savedSignal);
    }
}

TEST_F(DeviceSectionsTest, SavingNotesThePortNameUnderTheModelsShortName) {
    device record = Zeroed();
    record.Type = 36;
    std::strcpy(record.PortName, "COM4");
    Save("AR8200-1", &record);
    // The key is made from the model's name, not from the section AR8200-1, and it lives in the
    // application's settings instead of the device's section.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileStringA("Settings", "AR8200ComPort", "none"), "COM4");
}

TEST_F(DeviceSectionsTest, PasswordsAreStoredProtectedAndNeverInClear) {
    device record = Zeroed();
    record.Type = 133;
    std::strcpy(record.Password, "hunter2secret");
    Save("AR5001D-1", &record);
    std::string text = ReadFile();
    EXPECT_EQ(text.find("hunter2secret"), std::string::npos);
    // The marker in front of the value tells the readers how it was stored; a save writes version
    // 2.
    EXPECT_NE(text.find("Password={protected:2}"), std::string::npos);

    EXPECT_STREQ(Load("AR5001D-1").Password, "hunter2secret");
    device setup;
    ASSERT_EQ(scan_setup_device(&setup, "AR5001D-1"), SCAN_OK);
    EXPECT_STREQ(setup.Password, "hunter2secret");
    // Both readers recovered the password, so neither may have reported a problem.
    EXPECT_TRUE(problems_.empty());
}

TEST_F(DeviceSectionsTest, APasswordWrittenByHandIsReadAndProtectedOnTheNextSave) {
    // A value without the {protected: marker is taken as clear text, so a password can be typed
    // straight into the file.
    WriteFile("[NET-1]\nType=133\nPassword=typed by hand\n");
    device record = Load("NET-1");
    EXPECT_STREQ(record.Password, "typed by hand");
    Save("NET-1", &record);
    // Loading alone does not change the file; the clear text goes when the record is saved.
    EXPECT_EQ(ReadFile().find("typed by hand"), std::string::npos);
    EXPECT_STREQ(Load("NET-1").Password, "typed by hand");
}

TEST_F(DeviceSectionsTest, ADamagedPasswordReadsEmptyAndIsReportedWithoutTheValue) {
    WriteFile("[NET-1]\nType=133\nPassword={protected:1}QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n");
    EXPECT_STREQ(Load("NET-1").Password, "");
    device setup;
    // An unreadable password does not stop the set-up: the status stays SCAN_OK and the password
    // is empty.
    EXPECT_EQ(scan_setup_device(&setup, "NET-1"), SCAN_OK);
    EXPECT_STREQ(setup.Password, "");
    // One report comes from each reader. The checks below want the section named in it and the
    // start of the stored value kept out.
    ASSERT_EQ(problems_.size(), 2u);
    EXPECT_NE(problems_[0].find("[NET-1]"), std::string::npos);
    EXPECT_EQ(problems_[0].find("QUJD"), std::string::npos);
}

// A stored secret this machine cannot read may still be good where it was written: a save that
// did not get a new secret keeps it as it stands.
TEST_F(DeviceSectionsTest, AnUnreadablePasswordSurvivesASave) {
    const std::string stored = "{protected:1}QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";
    WriteFile("[NET-1]\nType=133\nPassword=" + stored + "\n");
    device record = Load("NET-1");
    EXPECT_STREQ(record.Password, "");
    // The record's password is empty here because the stored one could not be read, so writing it
    // out would destroy the stored value.
    Save("NET-1", &record);
    EXPECT_NE(ReadFile().find("Password=" + stored), std::string::npos) << ReadFile();
    ASSERT_FALSE(problems_.empty());
    // The first report dates from the load, before the save had anything to keep.
    EXPECT_NE(problems_[0].find("kept as stored"), std::string::npos);

    // A non-empty password counts as a new secret, and then the old stored value must go.
    std::strcpy(record.Password, "new one");
    Save("NET-1", &record);
    EXPECT_EQ(ReadFile().find(stored), std::string::npos) << "a new secret replaces it";
    EXPECT_STREQ(Load("NET-1").Password, "new one");
}

// A protected value is bound to its section and key: copied elsewhere it does not decrypt, and a
// version this program does not know is never taken as clear text.
TEST_F(DeviceSectionsTest, MovedOrUnknownProtectedValuesAreRefused) {
    // Both values are properly protected, but for another section or key than [NET-1] Password.
    // The other two cases carry an unknown version and one that is not a number.
    const std::string card = ProtectText("99887766", SecretPlace("DialUpLocations", "CallingProfileCard1"));
    const std::string other_device = ProtectText("hunter2", SecretPlace("NET-2", "Password"));
    const std::string cases[] = {card, other_device, "{protected:3}c2VjcmV0", "{protected:x}secret"};
    for (const std::string& stored : cases) {
        SCOPED_TRACE(stored);
        // Cleared for each case, so that the count of one below belongs to this value alone.
        problems_.clear();
        WriteFile("[NET-1]\nType=133\nPassword=" + stored + "\n");
        EXPECT_STREQ(Load("NET-1").Password, "");
        EXPECT_EQ(problems_.size(), 1u);
    }
    // The counterpart to the loop: the value refused under [NET-1] decrypts under [NET-2], so the
    // refusal came from the place and not from a bad value.
    WriteFile("[NET-2]\nType=133\nPassword=" + other_device + "\n");
    EXPECT_STREQ(Load("net-2").Password, "hunter2") << "in its own place, whatever the case of the name";
}

TEST_F(DeviceSectionsTest, EngineSetUpRefusesEmptyAndOutOfRangeTypes) {
    // 139 is the highest type accepted and 140 the first refused. 256 would turn into 0 if it were
    // cut to a byte, and x1 has no leading digits to read.
    WriteFile("[Zero]\nType=0\nPort=5\n[Big]\nType=140\n[Wrapped]\nType=256\n[Garbage]\nType=x1\n"
              "[Undescribed]\nType=22\n[Last]\nType=139\n");
    for (const char* section : {"Zero", "Big", "Wrapped", "Garbage", "Absent"}) {
        device record;
        EXPECT_EQ(scan_setup_device(&record, section), SCAN_E_BAD_ARGUMENT) << section;
        // The name is filled in even when the type is refused, so the caller can still tell which
        // section failed.
        EXPECT_STREQ(record.radio_name, section);
    }
    device record;
    EXPECT_EQ(scan_setup_device(&record, "Zero"), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(ByValue(record.Port), 5) << "what was read before the type stays";
    // Device open, not the reader, refuses numbers without a driver.
    EXPECT_EQ(scan_setup_device(&record, "Undescribed"), SCAN_OK);
    EXPECT_EQ(scan_setup_device(&record, "Last"), SCAN_OK);
    // A null record and a null section name have different error codes.
    EXPECT_EQ(scan_setup_device(nullptr, "Last"), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(scan_setup_device(&record, nullptr), SCAN_E_BAD_ARGUMENT);
}

TEST_F(DeviceSectionsTest, LongNamesAndTextsAreCutToTheirFields) {
    WriteFile("[ABCDEFGHIJKLMNOPQRSTUVWXYZ]\nType=1\nUserName=12345678901234567890\n"
              "Location=" +
              std::string(100, 'x') + "\nIPAddr=" + std::string(200, 'h') + "\n");
    device record;
    ASSERT_EQ(scan_setup_device(&record, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), SCAN_OK);
    // The length is given explicitly because a full 20-character name leaves no room for a
    // terminator; reading it as a C string would run into the next field.
    EXPECT_EQ(std::string(record.radio_name, 20), "ABCDEFGHIJKLMNOPQRST") << "20 characters, no terminator";
    EXPECT_STREQ(record.UserName, "1234567890123456");
    EXPECT_EQ(std::strlen(record.host_name), 126u);
    // Location is checked through DeviceLoad because the engine reader does not read that key.
    device loaded = Load("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(std::strlen(loaded.Location), sizeof loaded.Location - 1) << "stays terminated";
}

TEST_F(DeviceSectionsTest, SamplesConfigurationSetsUpTheSimulatedReceivers) {
    const std::string sample = FileContents(SamplesFolder() + "/Veltrim.ini");
    // Stops at once if the sample cannot be read, instead of letting every later check fail for
    // that reason.
    ASSERT_FALSE(sample.empty()) << SamplesFolder();
    WriteFile(sample);
    EXPECT_EQ(scan_config_check(File().c_str()), 0);

    // Room for a 19-character section name and its terminator.
    char section[20];
    ASSERT_EQ(config_find_radio_section("Radio#1", section), SCAN_OK);
    EXPECT_STREQ(section, "SIMVHF-1");
    device record;
    ASSERT_EQ(scan_setup_device(&record, section), SCAN_OK);
    EXPECT_EQ(ByValue(record.Type), 1);
    EXPECT_STREQ(record.radio_name, "SIMVHF-1");
    EXPECT_EQ(ByValue(record.ConnectType), 0);
    EXPECT_EQ(ByValue(record.MinLockup), 10);
    EXPECT_EQ(ByValue(record.ObsReqd), 1);
    EXPECT_EQ(ByValue(record.Slew), 10000000u);
    EXPECT_EQ(ByValue(record.ipv4_address), 0u);

    ASSERT_EQ(config_find_radio_section("Radio#2", section), SCAN_OK);
    // The record is reused without clearing, so the type 2 below must have replaced the 1 from the
    // first radio.
    ASSERT_EQ(scan_setup_device(&record, section), SCAN_OK);
    EXPECT_EQ(ByValue(record.Type), 2);
    // The dialogs read what the engine reads.
    EXPECT_EQ(ByValue(Load("SIMHF-2").Type), 2);
}

// ---- Dial-up devices ----

class DialUpTest : public DeviceSectionsTest {
protected:
    // The hook notes each question and returns answer_ at the time of the call, so a test can
    // change the answer after construction. ConnectType=1 is what makes MODEM-1 a dial-up device.
    DialUpTest() {
        previous_ = SetDialSelectHook([this](const char*, const char* section, uint8_t type) {
            asked_.push_back(std::string(section) + "/" + std::to_string(type));
            return answer_;
        });
        WriteFile("[MODEM-1]\nType=28\nConnectType=1\nModemRetry=3\nModemInit=ATZ\n"
                  "[DialUpLocations]\nModemDial2=555 0100\nModemLocation2=Hill\n"
                  "ModemDial3=555 0123\nModemLocation3=Tower\n"
                  "CallingProfilePrefix1=9,\n");
    }
    // The hook captures this object, so it must be put back before the fixture is gone.
    ~DialUpTest() override { SetDialSelectHook(previous_); }

    // The number of the site to dial: 2 picks ModemDial2 and ModemLocation2, and -1 means the user
    // cancelled.
    int answer_ = 2;
    std::vector<std::string> asked_;
    DialSelectHook previous_;
};

TEST_F(DialUpTest, TheChosenSiteIsDialledAndRemembered) {
    device record;
    ASSERT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_OK);
    EXPECT_EQ(asked_, std::vector<std::string>{"MODEM-1/28"});
    EXPECT_STREQ(record.ModemDial, "555 0100");
    EXPECT_STREQ(record.ModemLocation, "Hill");
    EXPECT_EQ(ByValue(record.ModemRetry), 3);
    // The section sets only ModemRetry and ModemInit; the delay, redial, limit and reset values
    // checked here are defaults.
    EXPECT_EQ(ByValue(record.ModemDelay), 20);
    EXPECT_EQ(ByValue(record.ModemAutoRedial), 1);
    EXPECT_EQ(ByValue(record.ModemConnectLimit), 60);
    EXPECT_STREQ(record.ModemInit, "ATZ");
    EXPECT_STREQ(record.ModemReset, "AT&F0E0");
    CScanApp* app = CScanApp::GetScanApp();
    // The choice is kept in the application's profile settings; the next test sets the same two
    // entries to show how they are used.
    EXPECT_EQ(app->GetProfileIntA("MODEM-1", "ModemRedialArmed", 0), 1);
    EXPECT_EQ(app->GetProfileIntA("MODEM-1", "ModemLastDialed", 0), 2);
}

TEST_F(DialUpTest, AnArmedRedialCallsTheLastSiteWithoutAsking) {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("MODEM-1", "ModemRedialArmed", 1);
    // Site 3 differs from the hook's answer of 2, so the number dialled shows which source was
    // used.
    app->WriteProfileInt("MODEM-1", "ModemLastDialed", 3);
    device record;
    ASSERT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_OK);
    EXPECT_TRUE(asked_.empty());
    EXPECT_STREQ(record.ModemDial, "555 0123");
    EXPECT_STREQ(record.ModemLocation, "Tower");
    EXPECT_STREQ(record.ModemInit, "ATZ");
}

TEST_F(DialUpTest, TheSelectedCallingProfileCompletesTheNumber) {
    CScanApp::GetScanApp()->WriteProfileInt("MODEM-1", "ProfileSelected", 1);
    device record;
    ASSERT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_OK);
    // The prefix "9," goes in front and the space in "555 0100" is dropped; without a profile the
    // first test gets the number with its space.
    EXPECT_STREQ(record.ModemDial, "9,5550100");
}

TEST_F(DialUpTest, AModemCommandHoldingAControlCharacterIsReplacedByTheDefault) {
    // Each command holds one control character, \x1B in the first and \x07 in the second. The
    // whole command is replaced, not just stripped of that character.
    WriteFile("[MODEM-1]\nType=28\nConnectType=1\nModemInit=ATZ\x1B+++ATH\nModemReset=AT&F0\x07\n"
              "[DialUpLocations]\nModemDial2=555 0100\n");
    device record;
    ASSERT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_OK);
    EXPECT_STREQ(record.ModemInit, "AT&D2S11=50X4E0");
    EXPECT_STREQ(record.ModemReset, "AT&F0E0");
    ASSERT_EQ(problems_.size(), 2u);
    EXPECT_NE(problems_[0].find("ModemInit"), std::string::npos) << problems_[0];
    EXPECT_NE(problems_[1].find("ModemReset"), std::string::npos) << problems_[1];
}

TEST_F(DialUpTest, CancellingTheSiteChoiceRefusesTheDevice) {
    answer_ = -1;
    device record;
    EXPECT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_E_CANCELLED);
    // A cancelled choice must not arm the redial, or the next set-up would dial without asking.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("MODEM-1", "ModemRedialArmed", 0), 0);
    // Headless, nobody chooses: the same.
    SetDialSelectHook(nullptr);
    EXPECT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_E_CANCELLED);
}

// ---- The small readers ----

TEST_F(DeviceSectionsTest, RadioSectionsAreFoundByNameOrByRadiosKey) {
    WriteFile("[Radios]\nRadio#1=AR8200-1\nRadio#2=ABCDEFGHIJKLMNOPQRS\nAR8200-1=Radio#1\n"
              "[AR8200-1]\nType=36\n[ABCDEFGHIJKLMNOPQRS]\nType=1\n[BadType]\nType=140\n"
              "[Radio#3]\nType=0\n[Last]\nType=" +
              std::to_string(kHighestRadioType) + "\n[Past]\nType=" + std::to_string(kHighestRadioType + 1) +
              "\n");
    struct Case {
        const char* name;
        uint16_t status;
        const char* section;
    };
    // A section of that name with a usable type wins; otherwise the name is looked up in [Radios].
    // Radio#3 has a section with type 0 and no key, so both ways fail.
    const Case cases[] = {
        {"AR8200-1", SCAN_OK, "AR8200-1"}, // both a key of [Radios] and a section: the section
        {"Radio#1", SCAN_OK, "AR8200-1"},
        {"Radio#2", SCAN_OK, "ABCDEFGHIJKLMNOPQRS"}, // a 19-character tag read whole
        {"Radio#3", SCAN_E_NO_DEVICE_SECTION, ""},
        {"BadType", SCAN_E_NO_DEVICE_SECTION, ""},
        {"Last", SCAN_OK, "Last"}, // the highest radio type
        {"Past", SCAN_E_NO_DEVICE_SECTION, ""},
        {"", SCAN_E_NO_DEVICE_SECTION, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char section[20];
        // Filled with x and no terminator, so a failed lookup must itself write the empty string
        // expected below.
        std::memset(section, 'x', sizeof section);
        EXPECT_EQ(config_find_radio_section(c.name, section), c.status);
        EXPECT_STREQ(section, c.section);
    }
}

TEST_F(DeviceSectionsTest, ToneReadersAreFoundThroughTheirConnections) {
    // R8500-1 is Radio#1, which Reader#2 and Reader#3 both point to. Reader#2 has an empty name,
    // so the search ends at Reader#3 with DC442-3.
    WriteFile("[Orvane]\nToneReadersInstalled=3\n"
              "[Radios]\nRadio#1=R8500-1\nRadio#2=AR8200-2\n"
              "[Connections]\nReader#1=Radio#2\nReader#2=Radio#1\nReader#3=Radio#1\n"
              "[ToneReaders]\nReader#1=DC440-1\nReader#2=\nReader#3=DC442-3\n");
    char reader[20];
    EXPECT_EQ(config_read_tone_readers("r8500-1", reader), SCAN_OK) << "letter case ignored";
    EXPECT_STREQ(reader, "DC442-3") << "an empty reader name goes on to the next";
    EXPECT_EQ(config_read_tone_readers("AR8200-2", reader), SCAN_OK);
    EXPECT_STREQ(reader, "DC440-1");
    EXPECT_EQ(config_read_tone_readers("OTHER-1", reader), SCAN_E_NO_TONE_READER);
    EXPECT_STREQ(reader, "");

    // The connection is complete here, so the zero count alone makes the search find nothing.
    WriteFile("[Orvane]\nToneReadersInstalled=0\n[Radios]\nRadio#1=R8500-1\n[Connections]\nReader#1=Radio#1\n"
              "[ToneReaders]\nReader#1=DC440-1\n");
    EXPECT_EQ(config_read_tone_readers("R8500-1", reader), SCAN_E_NO_TONE_READER);
    // No readers stand behind this count, and a search that did a file lookup for each of two
    // billion would hardly finish.
    WriteFile("[Orvane]\nToneReadersInstalled=2000000000\n");
    EXPECT_EQ(config_read_tone_readers("R8500-1", reader), SCAN_E_NO_TONE_READER);
}

TEST_F(DeviceSectionsTest, QueueLimitsComeFromTheFileWithZeroForMissingKeys) {
    WriteFile("[Orvane]\nHistQueueLimit=250\nMinAirTime=1000\n");
    scan_engine engine;
    // With 0xFF in every byte, the zero for the missing limit proves that the reader wrote it.
    std::memset(&engine, 0xFF, sizeof engine);
    EXPECT_EQ(config_read_queue_limits(&engine), SCAN_OK);
    EXPECT_EQ(ByValue(engine.history_limit), 250);
    EXPECT_EQ(ByValue(engine.dtmf_limit), 0);
    EXPECT_EQ(ByValue(engine.min_hit_ms), 1000);
}

TEST(PcrReceiverTest, AReceiverThatNamesNoModelKeepsTheConfiguredType) {
    PCRLIST list;
    std::memset(&list, 0, sizeof list);
    std::strcpy(list.port_name, "COM5");
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = 108;
    config_apply_pcr_receiver(&list, &record);
    EXPECT_EQ(ByValue(record.Type), 108);
    EXPECT_STREQ(record.PortName, "COM5");
    // A radio type of 0 kept the configured 108 while the port name was still taken over; a
    // non-zero type now replaces it.
    list.radio_type = 102;
    config_apply_pcr_receiver(&list, &record);
    EXPECT_EQ(ByValue(record.Type), 102);
}

} // namespace
