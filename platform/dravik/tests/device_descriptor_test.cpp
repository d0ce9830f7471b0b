#include "dravik/device_descriptor.h"

#include "dravik/sub_string.h"
#include "engine/scan_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

// Packed record fields are read by value: gtest binds references.
template <typename T> T Value(T field) {
    return field;
}

namespace {

// The types the engine binds to a driver, and the single devices of the configuration.
const int kDrivenTypes[] = {1,   2,   3,   4,   5,   6,   7,   8,   10,  12,  13,  14,  15,  16,  17,  18,
                            19,  20,  21,  24,  25,  28,  29,  30,  33,  35,  36,  37,  38,  39,  40,  41,
                            43,  44,  45,  47,  50,  51,  53,  54,  55,  59,  60,  63,  64,  65,  66,  67,
                            68,  69,  70,  71,  72,  73,  74,  76,  77,  78,  79,  80,  81,  82,  83,  84,
                            85,  86,  87,  88,  89,  91,  92,  93,  94,  95,  97,  98,  99,  101, 102, 104,
                            105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 120, 121, 122,
                            125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 136, 137, 138};

TEST(DeviceDescriptorTest, EveryNumberDescribesItselfOrNothing) {
    std::set<std::string> short_names;
    for (int type = -1; type <= 141; ++type) {
        Device descriptor(type);
        SCOPED_TRACE(type);
        if (!descriptor.IsValid()) {
            EXPECT_EQ(descriptor.Type(), 0);
            EXPECT_STREQ(descriptor.ShortName(), "");
            continue;
        }
        EXPECT_EQ(descriptor.Type(), type);
        EXPECT_LE(descriptor.DeviceClass(), DEVICE_CLASS_AUDIO_SWITCHER);
        EXPECT_GE(descriptor.DialogNumber(), 1u);
        EXPECT_LE(descriptor.DialogNumber(), 139u);
        EXPECT_LE(std::strlen(descriptor.ShortName()), 20u);
        EXPECT_GT(std::strlen(descriptor.DisplayName()), 0u);
        EXPECT_TRUE(short_names.insert(descriptor.ShortName()).second) << "short names name sections";
        // Only rates the dialog can offer, and 115200 in the field's own form.
        EXPECT_EQ(descriptor.BaudMask() & 0xFC00, 0);
        WORD baud = descriptor.Defaults().baud;
        EXPECT_TRUE(baud == 0 || baud == 0xFFFF || baud <= 57600) << baud;
        if (descriptor.DeviceClass() == DEVICE_CLASS_AUDIO_SWITCHER) {
            EXPECT_GT(descriptor.SwitcherChannels(), 0);
            EXPECT_EQ(descriptor.Defaults().option1, descriptor.SwitcherChannels());
            EXPECT_EQ(descriptor.Defaults().option2, descriptor.SwitcherFirstChannel());
        }
    }
    for (int type : kDrivenTypes)
        EXPECT_TRUE(Device(type).IsValid()) << type;
    for (int type : {0, 22, 26, 27, 31, 34, 48, 49, 61, 100, 103, 118, 119, 123, 124, 135, 140})
        EXPECT_FALSE(Device(type).IsValid()) << type;
}

TEST(DeviceDescriptorTest, TheHighestRadioTypeIsTheLastDescribed) {
    EXPECT_EQ(kHighestRadioType, SCAN_HIGHEST_RADIO_TYPE) << "the engine's record holds the same types";
    ASSERT_NE(FindDeviceType(kHighestRadioType), nullptr);
    EXPECT_EQ(Device(kHighestRadioType).Type(), kHighestRadioType);
    EXPECT_EQ(FindDeviceType(kHighestRadioType + 1), nullptr);
    EXPECT_FALSE(Device(kHighestRadioType + 1).IsValid());
}

TEST(DeviceDescriptorTest, ModelFactsAreTheDriversAndDialogs) {
    struct Case {
        int type;
        const char* shortName;
        BYTE deviceClass;
        BYTE address;
        WORD baud;
        WORD minLockup, maxLockup;
        UINT dialog;
    };
    const Case cases[] = {
        {5, "R7000", DEVICE_CLASS_RADIO, 0x08, 9600, 10, 50, 5},
        {8, "R9000", DEVICE_CLASS_RADIO, 0x2A, 9600, 100, 200, 8},
        {28, "R8500", DEVICE_CLASS_RADIO, 0x4A, 9600, 10, 50, 28},
        {98, "R75", DEVICE_CLASS_RADIO, 0x5A, 9600, 10, 50, 98},
        {116, "R9500", DEVICE_CLASS_RADIO, 0x72, 9600, 10, 50, 116},
        {4, "OS456", DEVICE_CLASS_DECODING_RADIO, 0x80, 9600, 20, 20, 4},
        {13, "DC440", DEVICE_CLASS_TONE_READER, 0xA0, 9600, 10, 50, 13},
        {14, "AR3000", DEVICE_CLASS_RADIO, 0, 4800, 10, 50, 14},
        {15, "AR3000A", DEVICE_CLASS_RADIO, 0, 4800, 50, 300, 15},
        {36, "AR8200", DEVICE_CLASS_RADIO, 0, 9600, 1, 1, 36},
        {24, "GPSNMEA", DEVICE_CLASS_POSITIONING, 0, 9600, 20, 100, 24},
        {110, "COMPASSNMEA", DEVICE_CLASS_POSITIONING, 0, 4800, 20, 100, 24},
        {122, "GPSAHRS", DEVICE_CLASS_POSITIONING, 0, 9600, 20, 100, 24},
        {65, "MATRIX", DEVICE_CLASS_AUDIO_SWITCHER, 0, 9600, 0, 0, 65},
        {72, "PLDECODER", DEVICE_CLASS_TONE_READER, 0, 0, 10, 20, 72},
        {60, "RX340", DEVICE_CLASS_RADIO, 1, 38400, 10, 10, 60},
        {108, "PCR2500", DEVICE_CLASS_DECODING_RADIO, 0, 38400, 10, 30, 108},
        {133, "AR5001D", DEVICE_CLASS_RADIO, 0, 0xFFFF, 5, 5, 133},
        {94, "BC246T", DEVICE_CLASS_RADIO, 0, 57600, 40, 60, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Device descriptor(c.type);
        EXPECT_STREQ(descriptor.ShortName(), c.shortName);
        EXPECT_EQ(descriptor.DeviceClass(), c.deviceClass);
        EXPECT_EQ(descriptor.Defaults().address, c.address);
        EXPECT_EQ(descriptor.Defaults().baud, c.baud);
        EXPECT_EQ(descriptor.Defaults().minLockup, c.minLockup);
        EXPECT_EQ(descriptor.Defaults().maxLockup, c.maxLockup);
        EXPECT_EQ(descriptor.DialogNumber(), c.dialog);
    }
    EXPECT_EQ(SubStringCount(Device(28).Versions()), 3);
    EXPECT_EQ(SubStringCount(Device(5).Versions()), 0);
    EXPECT_TRUE(Device(125).Capabilities() & DEVICE_CAP_DIGITAL_AUDIO);
    EXPECT_FALSE(Device(28).Capabilities() & DEVICE_CAP_DIGITAL_AUDIO);
    EXPECT_TRUE(Device(101).Capabilities() & DEVICE_CAP_TAPE_OUT_NOTICE);
    // The drivers' own slew rate: 1 × 10^7.
    EXPECT_EQ(Device(5).DefaultSlewWord(), (8u << 16) | 1u);
}

TEST(DeviceDescriptorTest, DeviceDefaultFillsANewRecordOrResetsTheTiming) {
    device record;
    std::memset(&record, 0, sizeof record);
    record.Location[0] = 'X';
    Device(65).DeviceDefault(&record, 255);
    EXPECT_EQ(Value(record.Type), 65);
    EXPECT_EQ(Value(record.Baud), 9600);
    EXPECT_EQ(Value(record.Option1), 16) << "switchers: channel count";
    EXPECT_EQ(Value(record.Option2), 1) << "switchers: first channel";
    EXPECT_EQ(record.Location[0], 'X') << "nothing but the defaulted settings changes";

    std::memset(&record, 0, sizeof record);
    Device(5).DeviceDefault(&record, 255);
    EXPECT_EQ(Value(record.Type), 5);
    EXPECT_EQ(Value(record.Address), 0x08);
    EXPECT_EQ(Value(record.Signal), 1);
    EXPECT_EQ(Value(record.Slew), (8u << 16) | 1u);

    record.Baud = 1200;
    record.MinLockup = 999;
    record.ObsReqd = 77;
    record.Slew = 5;
    Device(5).DeviceDefault(&record, 0);
    EXPECT_EQ(Value(record.MinLockup), 10);
    EXPECT_EQ(Value(record.ObsReqd), 1);
    EXPECT_EQ(Value(record.Slew), (8u << 16) | 1u);
    EXPECT_EQ(Value(record.Baud), 1200) << "flag 0 leaves the port settings";

    device untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    device copy = untouched;
    Device(22).DeviceDefault(&copy, 255);
    EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
    Device(5).DeviceDefault(nullptr, 255);
}

// The families and traits the transfers and the windows go by, each with the types it names.
TEST(DeviceDescriptorTest, ModelFamiliesAndTraitsNameTheirTypes) {
    const auto family = [](ModelFamily f) { return [f](int type) { return FamilyOfType(type) == f; }; };
    const auto trait = [](DWORD bits) { return [bits](int type) { return TypeHasTraits(type, bits); }; };
    struct Case {
        const char* what;
        std::function<bool(int)> has;
        std::set<int> types;
    };
    const Case cases[] = {
        {"memory moved through the keypad commands",
         trait(MODEL_KEYPAD_TRANSFER),
         {17, 35, 43, 45, 51, 63, 64, 70, 71, 89, 90, 91, 92, 99}},
        {"the AOR transfer options", trait(MODEL_AOR_TRANSFER), {18, 36, 47, 50, 82, 83, 131}},
        {"one AR8200 command set", family(ModelFamily::AR8200), {36, 47, 50, 82, 83, 131}},
        {"one BC785D command set", family(ModelFamily::BC785D), {63, 64, 70, 71, 89, 90, 91, 92}},
        {"the description moves the memory", family(ModelFamily::SelfTransferring), {42, 46, 62, 75}},
        {"programmed through DMA profiles",
         family(ModelFamily::TrunkTrackerIV),
         {94, 101, 104, 106, 107, 128, 129, 138}},
        {"trunked systems hold sites", trait(MODEL_HOLDS_SITES), {104, 106, 128, 129, 138}},
        {"the XT command set", trait(MODEL_XT), {128, 129, 138}},
        {"hand-held: no second display option", trait(MODEL_HANDHELD), {94, 101, 107, 129}},
        {"location-alert buttons and the memory report",
         [](int type) {
             return FamilyOfType(type) == ModelFamily::TrunkTrackerIV && !TypeHasTraits(type, MODEL_HANDHELD);
         },
         {104, 106, 128, 138}},
        {"USB computer receivers", trait(MODEL_USB_RECEIVER), {102, 108, 130}},
        {"dual receivers, main and sub", trait(MODEL_DUAL_RECEIVER), {108, 130}},
        {"a closed squelch keeps the decoded ID", trait(MODEL_REPORTS_DECODED_ID), {38, 105}},
        {"a band scope pane", trait(MODEL_BAND_SCOPE), {38, 102, 105}},
        {"the trunking data analyzer", trait(MODEL_TRUNK_ANALYZER), {41}},
        {"the first TrunkTracker IV command set", trait(MODEL_FIRST_COMMAND_SET), {94}},
        {"the second TrunkTracker IV command set", trait(MODEL_SECOND_COMMAND_SET), {101, 107}},
        {"digital TrunkTracker IV", trait(MODEL_DIGITAL), {101, 104, 128, 129}},
        {"a backlight of any colour", trait(MODEL_COLOR_BACKLIGHT), {128}},
        {"a tone reader without DTMF text", trait(MODEL_NO_DTMF_TEXT), {25, 72, 73}},
        {"the whole memory, confirmed only", trait(MODEL_WHOLE_MEMORY_TRANSFER), {37, 42}},
        {"a FIPS code list", trait(MODEL_FIPS_CODES), {45}},
        {"one BC780XLT command set", family(ModelFamily::BC780XLT), {45, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int type = -1; type <= kHighestRadioType + 2; ++type)
            EXPECT_EQ(c.has(type), c.types.count(type) == 1) << "type " << type;
    }
}

} // namespace
