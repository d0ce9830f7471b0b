// The R10's clone image: the channel and bank-name codecs on an image in memory, and whole
// transfers against the R10 station of the CI-V emulator on a pseudo-terminal, through
// Engine's driver and a rig.
#include "transfer_fixture.h"

#include "testing/civ_bus_emulator.h"

#include <cstring>
#include <vector>

namespace {

// The type number reaches the emulator, the rig's section and every empty group in these tests, so
// all three agree on the model.
constexpr int kType = 37;
// The areas do not overlap: 1000 frequencies of 4 bytes end at 4000, 1000 names of 8 bytes end at
// 12096, 18 bank-name slots of 16 bytes end at 13600, and 1000 flag bytes end at 14824.
constexpr std::size_t kImageSize = 16384;
constexpr std::size_t kNamesAt = 4096;
constexpr std::size_t kBankNamesAt = 13312;
constexpr std::size_t kFlagsAt = 13824;

std::vector<BYTE> BlankImage() {
    return std::vector<BYTE>(kImageSize, 0);
}

// Takes the four BCD bytes from the start of the image; the channel must be below 1000, as nothing
// checks it.
std::vector<BYTE> FrequencyBytes(const std::vector<BYTE>& image, int channel) {
    return {image.begin() + 4 * channel, image.begin() + 4 * channel + 4};
}

// A channel as the radio holds it: BCD frequency in 10 Hz units, name, flags.
void PutChannel(std::vector<BYTE>& image, int channel, std::vector<BYTE> bcd, const char* name, BYTE flags) {
    // Copies as many bytes as it is given, so callers pass exactly four; a fifth would land in the
    // next channel's frequency.
    std::copy(bcd.begin(), bcd.end(), image.begin() + 4 * channel);
    // The slot is cleared first, so a short name ends in NULs and nothing of an earlier name
    // remains.
    std::memset(image.data() + kNamesAt + 8 * std::size_t(channel), 0, 8);
    // A name of eight or more characters fills the slot and has no terminator.
    std::memcpy(image.data() + kNamesAt + 8 * std::size_t(channel), name,
                std::min<std::size_t>(8, strlen(name)));
    // The low four bits are the mode (0 FM, 2 AM, 4 USB), 0x20 is the attenuator, 0x40 the skip
    // and 0x80 marks the channel empty.
    image[kFlagsAt + std::size_t(channel)] = flags;
}

// Each case goes through the encoder into a fresh image and back through the decoder. For
// 145012345 the stored digits are 14501234, which times 10 Hz reads back as 145012340.
TEST(R10Codec, ChannelsEncodeByTheRestrictionAndDecodeBack) {
    struct Case {
        DWORD frequency;
        BYTE restriction;
        std::vector<BYTE> bcd;
        DWORD readBack;
    };
    const Case cases[] = {
        {145012345, 1, {0x14, 0x50, 0x12, 0x34}, 145012340}, // the 1 Hz digit is dropped
        {835000000, 0, {0, 0, 0, 0}, 0},                     // cellular, blocked by 0
        {880000000, 0, {0, 0, 0, 0}, 0},
        {835000000, 1, {0x83, 0x50, 0x00, 0x00}, 835000000},
        {100000000, 2, {0, 0, 0, 0}, 0}, // FM broadcast, blocked by 2
        {100000000, 0, {0x10, 0x00, 0x00, 0x00}, 100000000},
        {835000000, 2, {0x83, 0x50, 0x00, 0x00}, 835000000},
        {400000, 1, {0, 0, 0, 0}, 0}, // below the radio's coverage
        {1300000000, 1, {0, 0, 0, 0}, 0},
        {999999999, 1, {0x99, 0x99, 0x99, 0x99}, 999999990},
        {1200000000, 1, {0, 0, 0, 0}, 0}, // eight digits cannot hold it: not written as 200 MHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " restriction " + std::to_string(c.restriction));
        std::vector<BYTE> image = BlankImage();
        Chan channel;
        channel.parm.frequency = c.frequency;
        // AM has the nonzero mode code 2, so the flag byte shows whether the mode was written even
        // for a blanked channel.
        channel.parm.modulation = MOD_AM;
        // Channel 1007 must land in slot 7, that is in bytes 28 to 31 and in flag byte 13831.
        CMemoryLoader::EncodeR10Channel(image.data(), &channel, 1007, c.restriction);
        EXPECT_EQ(FrequencyBytes(image, 7), c.bcd) << "the index is taken modulo 1000";
        // A read-back of 0 in the table doubles as the sign that the channel is expected to be
        // blanked.
        const bool blanked = c.readBack == 0;
        // 0x82 is the empty bit together with AM's code: blanking a channel does not clear its
        // mode bits.
        EXPECT_EQ(image[kFlagsAt + 7], blanked ? 0x82 : 0x02)
            << "a frequency the radio cannot take leaves the channel marked empty";
        Chan back;
        CMemoryLoader::DecodeR10Channel(image.data(), &back, 7);
        EXPECT_EQ(back.parm.frequency, c.readBack);
        // The AM code is still in the image of a blanked channel, but the empty bit makes the
        // decoder answer FM.
        EXPECT_EQ(back.parm.modulation, blanked ? MOD_FM : MOD_AM);
    }
}

// One channel with everything set is encoded and decoded, then single flag bytes are tried that a
// normal channel would not give.
TEST(R10Codec, ModeAttenuatorSkipAndNamesMakeTheFlagsAndTheNameSlot) {
    std::vector<BYTE> image = BlankImage();
    Chan channel;
    channel.parm.frequency = 7100000;
    channel.parm.modulation = MOD_USB;
    channel.parm.attenuation = 255;
    channel.m_lockout = 255;
    channel.m_name = "ABCDEFGHIJ";
    CMemoryLoader::EncodeR10Channel(image.data(), &channel, 3, 1);
    EXPECT_EQ(image[kFlagsAt + 3], 0x04 | 0x20 | 0x40);
    // The encoder also writes to the channel it is given: the name is cut to eight characters and
    // padded with spaces to sixteen.
    EXPECT_EQ(std::string(channel.parm.info_text, 16), "ABCDEFGH        ")
        << "an empty info text is made from the name";
    // Slot 3 starts 3 * 8 = 24 bytes into the names.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data()) + kNamesAt + 24, 8), "ABCDEFGH");

    Chan back;
    CMemoryLoader::DecodeR10Channel(image.data(), &back, 3);
    EXPECT_EQ(back.parm.frequency, 7100000u);
    EXPECT_EQ(back.parm.modulation, MOD_USB);
    // Only nonzero is asked for, since the image keeps a single bit and not the value 255.
    EXPECT_NE(back.parm.attenuation, 0);
    EXPECT_EQ(back.m_lockout, 255);
    EXPECT_EQ(back.m_name, "ABCDEFGH");
    // The channel number comes from the index passed to the decoder, not from the image.
    EXPECT_EQ(back.parm.channel_number, 3);

    // A mode the radio lacks goes as its first; one the image holds out of range reads as FM.
    channel.parm.modulation = 99;
    CMemoryLoader::EncodeR10Channel(image.data(), &channel, 4, 1);
    // The mask is needed because the channel still has its attenuator and skip set, which fill the
    // upper bits.
    EXPECT_EQ(image[kFlagsAt + 4] & 0x0F, 0);
    image[kFlagsAt + 5] = 0x09;
    // The same object held USB from the decode before, so FM here is the decoder's own answer for
    // code 9.
    CMemoryLoader::DecodeR10Channel(image.data(), &back, 5);
    EXPECT_EQ(back.parm.modulation, MOD_FM);

    // The empty bit wins over the digits present.
    PutChannel(image, 6, {0x14, 0x60, 0x00, 0x00}, "OLD", 0x80 | 0x02);
    // Without the empty bit these digits would read as 146000000 Hz.
    CMemoryLoader::DecodeR10Channel(image.data(), &back, 6);
    EXPECT_EQ(back.parm.frequency, 0u);
    EXPECT_EQ(back.parm.modulation, 0);
}

TEST(R10Codec, BankNamesKeepTenCharacters) {
    std::vector<BYTE> image = BlankImage();
    Bank bank;
    bank.m_name = "AIRBAND CIVIL";
    // Bank 2's slot starts at 2 * 16 = 32, and only its first ten bytes belong to the name.
    CMemoryLoader::EncodeR10BankName(image.data(), &bank, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data()) + kBankNamesAt + 32, 10), "AIRBAND CI");
    EXPECT_EQ(image[kBankNamesAt + 42], 0) << "the slot's rest is left alone";
    bank.m_name = "FIRE";
    CMemoryLoader::EncodeR10BankName(image.data(), &bank, 3);
    // The length is given on both sides so that the padding is compared too: bank names are padded
    // with NULs, channel names with spaces.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data()) + kBankNamesAt + 48, 10),
              std::string("FIRE\0\0\0\0\0\0", 10));
    Bank back;
    CMemoryLoader::DecodeR10BankName(image.data(), &back, 2);
    EXPECT_EQ(back.m_name, "AIRBAND CI");
}

// Runs the transfers against an emulated radio whose image the test sets beforehand or reads
// afterwards.
class R10TransferTest : public TransferFixture {
protected:
    // The base installs the transfer windows first; then COM7 is pointed at the emulator's
    // pseudo-terminal before the rig that names it is made.
    void SetUp() override {
        TransferFixture::SetUp();
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", radio_.PortPath().c_str(), ini.c_str());
        // The image crosses the line as hex text: the fastest rate keeps the exchange short.
        MakeRig("R10", kType, {{"PortName", "COM7"}, {"Baud", "38400"}});
    }
    // Leaves out the four routine captions and returns the rest, so a box with an unfamiliar
    // caption counts as an error.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& box : recorder_.Boxes())
            if (box.caption != "Erase Radio Memory?" && box.caption != "Group Replacement" &&
                box.caption != "Clone Mode" && box.caption != "Transfer Complete")
                out.push_back(box.caption + ": " + box.text);
        return out;
    }
    // An index past the last bank throws; an object that is not a Bank gives null.
    static Bank* BankAt(Group& group, std::size_t index) {
        return dynamic_cast<Bank*>(group.Banks().at(index));
    }

    // As a member it exists before SetUp asks for its port, and it outlives TearDown, where the
    // rig closes the device.
    CivBusEmulator radio_{kType};
};

TEST_F(R10TransferTest, AnUploadDecodesTheRadiosImageIntoTheGroup) {
    std::vector<BYTE> image = BlankImage();
    // A zero flag byte would mean an FM channel in use, so all channels are marked empty before a
    // few are filled.
    for (std::size_t c = 0; c < 1000; ++c)
        image[kFlagsAt + c] = 0x80;
    PutChannel(image, 0, {0x14, 0x50, 0x12, 0x34}, "TOWER", 0x02 | 0x20);
    // Banks below 16 hold fifty channels each, so image channel 51 is bank 1, channel 1.
    PutChannel(image, 51, {0x44, 0x60, 0x00, 0x00}, "FIRE", 0x40);
    PutChannel(image, 52, {0x15, 0x00, 0x00, 0x00}, "GONE", 0x80); // digits, but empty
    // Bank 16 starts at 16 * 50 = 800, which makes this its channel 5; the digits 01620000 stand
    // for 16200000 Hz.
    PutChannel(image, 805, {0x01, 0x62, 0x00, 0x00}, "BC", 0x02);
    std::memcpy(image.data() + kBankNamesAt, "AIR", 3);
    std::memcpy(image.data() + kBankNamesAt + 16 * 16, "BROADCAST", 9);
    radio_.SetCloneImage(image);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, nullptr);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    ASSERT_EQ(group->Banks().size(), 18u);
    EXPECT_EQ(BankAt(*group, 0)->m_name, "AIR");
    // The upload appends a fixed suffix to the names of banks 16 and 17; bank 17 has no name in
    // the image, so only its suffix shows.
    EXPECT_EQ(BankAt(*group, 16)->m_name, "BROADCAST - AMWS");
    EXPECT_EQ(BankAt(*group, 17)->m_name, " - Skip");

    Chan* tower = ChannelAt(*group, 0, 0);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->parm.frequency, 145012340u);
    EXPECT_EQ(tower->parm.modulation, MOD_AM);
    EXPECT_NE(tower->parm.attenuation, 0);
    EXPECT_EQ(tower->m_name, "TOWER");
    Chan* fire = ChannelAt(*group, 1, 1);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->parm.frequency, 446000000u);
    EXPECT_EQ(fire->m_lockout, 255);
    EXPECT_EQ(fire->parm.channel_number, 51);
    EXPECT_EQ(ChannelAt(*group, 1, 2)->parm.frequency, 0u);
    Chan* broadcast = ChannelAt(*group, 16, 5);
    ASSERT_NE(broadcast, nullptr);
    EXPECT_EQ(broadcast->parm.frequency, 16200000u);
    EXPECT_EQ(broadcast->parm.channel_number, 805);
    EXPECT_EQ(group->m_flags & 1, 1u);
}

TEST_F(R10TransferTest, ADownloadPatchesTheRadiosImageWithTheGroup) {
    std::vector<BYTE> original = BlankImage();
    // A pattern that changes from byte to byte makes it visible which bytes the download replaced
    // and which it kept.
    for (std::size_t i = 0; i < 0x3F00; ++i)
        original[i] = BYTE(i * 7 + 3);
    radio_.SetCloneImage(original);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* first = BankAt(*group, 0);
    first->m_name = "LOCAL";
    // Sixty channel objects below bank 16: only fifty have room.
    while (first->Channels().size() < 60)
        first->AddObject(new Chan);
    // Channel 49 gets 150000000 + 49 * 12500 = 150612500 Hz, the digits 15 06 12 50 expected
    // below.
    for (std::size_t j = 0; j < 60; ++j) {
        auto* channel = dynamic_cast<Chan*>(first->Channels()[j]);
        channel->parm.frequency = DWORD(150000000 + 12500 * j);
        channel->parm.modulation = MOD_FM;
        channel->m_name = "CH" + std::to_string(j);
    }
    dynamic_cast<Chan*>(first->Channels()[2])->parm.frequency = 835000000; // blocked by restriction 0
    Chan* amws = ChannelAt(*group, 16, 0);
    amws->parm.frequency = 1000000;
    amws->parm.modulation = MOD_AM;
    amws->m_name = "MW";
    // The other banks' channels are empty, and written as such.

    Download(*group, nullptr);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    // The image is read only once the emulator has taken a complete one; a partial transfer would
    // make the later checks misleading.
    ASSERT_TRUE(radio_.CloneInDone());
    const std::vector<std::uint8_t> image = radio_.CloneImage();
    EXPECT_EQ(FrequencyBytes(image, 0), (std::vector<BYTE>{0x15, 0x00, 0x00, 0x00}));
    EXPECT_EQ(FrequencyBytes(image, 49), (std::vector<BYTE>{0x15, 0x06, 0x12, 0x50}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + kNamesAt, 8), "CH0     ");
    EXPECT_EQ(FrequencyBytes(image, 2), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(image[kFlagsAt + 2], 0x80) << "a blocked frequency leaves the channel empty";
    // The whole flag byte is replaced: FM without attenuator or skip is 0, with nothing left of
    // the old pattern.
    EXPECT_EQ(image[kFlagsAt + 0], 0x00);
    // If the surplus of bank 0 ran on, its 51st channel at 150625000 Hz would stand here with the
    // empty bit clear.
    EXPECT_EQ(image[kFlagsAt + 50], 0x80)
        << "bank 1's first channel is the group's (empty), not bank 0's 51st";
    EXPECT_EQ(FrequencyBytes(image, 800), (std::vector<BYTE>{0x00, 0x10, 0x00, 0x00}));
    EXPECT_EQ(image[kFlagsAt + 800], 0x02);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + kBankNamesAt, 10),
              std::string("LOCAL\0\0\0\0\0", 10));
    // What the image holds past the channels keeps the radio's own contents.
    EXPECT_EQ(image[0x3EFF], original[0x3EFF]);
}

TEST_F(R10TransferTest, AnImageThatArrivedSpoiledIsReportedOnceAndTheGroupKeepsItsChannels) {
    std::vector<BYTE> image = BlankImage();
    PutChannel(image, 0, {0x14, 0x50, 0x00, 0x00}, "TOWER", 0x02);
    radio_.SetCloneImage(image);
    radio_.SetBadChecksumBlock(3);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    // The value differs from TOWER's 145000000 Hz, so a spoiled image that was decoded after all
    // would show.
    ChannelAt(*group, 0, 0)->parm.frequency = 462000000;
    Upload(*group, nullptr);
    const std::vector<std::string> errors = Errors();
    // Stops the test here if there is no error, because the next line reads the first one.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("Read Image"), std::string::npos) << errors[0];
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 462000000u);
}

// A group of the R10 on a rig of another Icom model: its driver refuses the clone image, each
// transfer says so once and ends, and the group keeps its channels.
TEST_F(R10TransferTest, AnotherModelsRigRefusesTheCloneImageOnceEachWay) {
    constexpr int kR8500 = 28;
    CivBusEmulator other(kR8500);
    // The R10's port is closed before MakeRig replaces the rig with the other model's.
    rig_->CloseDevice();
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("Ports", "COM8", other.PortPath().c_str(), ini.c_str());
    MakeRig("R8500", kR8500, {{"PortName", "COM8"}, {"Baud", "9600"}});

    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload);
        // Boxes from the previous direction are dropped, so the count of one holds for each
        // direction by itself.
        recorder_.Clear();
        std::unique_ptr<Group> group = EmptyGroup(kType);
        ChannelAt(*group, 0, 0)->parm.frequency = 462000000;
        if (upload)
            Upload(*group, nullptr);
        else
            Download(*group, nullptr);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        // The download fails with the same words as the upload because it must first read the
        // image it is going to patch.
        EXPECT_NE(errors[0].find("Read Image"), std::string::npos) << errors[0];
        EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 462000000u);
        // A refused transfer must also give the parent window back to the operator.
        EXPECT_TRUE(parent_.IsWindowEnabled());
    }
    // The second emulator is a local and goes at the end of this test, before TearDown, so the
    // device using its port is closed first.
    rig_->CloseDevice();
}

} // namespace
