// A BC785D family scanner's banks and channels both ways against its emulator on a
// pseudo-terminal, through Engine's Trunk Tracker driver and a rig.
#include "uniden_tt_transfer_fixture.h"

#include "dravik/blob_layouts.h"
#include "testing/sample_configuration.h"

namespace {

namespace layout = trunk_settings_layout;

// Exercises bank settings, channels, IDs, menu choices and search ranges by comparing a Group with
// the emulator after a transfer. Some settings sit in Bank, Chan and Range members, others in a
// blob fetched from the group, so most tests look in both places. Round trips upload into a fresh
// group, which means that what is read there came from the scanner. Changing the emulator's model
// text needs the rig's device closed before the next transfer, because the model is asked when the
// device opens.
class Bc785dTransferTest : public UnidenTtTransferFixture {
protected:
    static constexpr int kType = 63;
    Bc785dTransferTest() : UnidenTtTransferFixture("BC785D", 5, kType) {}
};

TEST_F(Bc785dTransferTest, ADownloadProgramsBankSettingsAndChannels) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* fire = BankAt(*group, 0);
    fire->m_name = "FIRE";
    Chan* dispatch = ChannelAt(*group, 0, 0);
    dispatch->parm.frequency = 154430000;
    dispatch->parm.modulation = MOD_FM;
    dispatch->parm.step = 12500;
    // The group holds a positive delay in milliseconds, so 4000 must arrive at the scanner as "+4"
    // seconds.
    dispatch->parm.hang = 4000;
    dispatch->parm.id.value = 1000; // 100.0 Hz
    dispatch->parm.id.system = 4;
    dispatch->parm.squelch_kind = 0x4;
    dispatch->m_name = "DISPATCH";
    dispatch->m_lockout = 255;
    Chan* tower = ChannelAt(*group, 0, 2);
    tower->parm.frequency = 460250000;
    tower->parm.modulation = MOD_FM_N;
    tower->parm.step = 25000;
    tower->parm.attenuation = 1;
    // The leading zero makes this an octal literal, the way DCS codes are written. A plain 23
    // would be octal 027, a different code.
    tower->parm.id.value = 023; // DCS 023, searched among the DCS entries
    tower->parm.id.system = 5;
    tower->m_name = "TOWER";
    // Bank tags, the IR setting and the priority channel are kept in this blob and not in Bank, so
    // the pointer must be valid before the writes below.
    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    ASSERT_NE(blob, nullptr);
    SetBlobNumber(*blob, layout::kIrSetting, 2);
    // A bank has 100 memories here, so the first bank spans 1 to 100 and 150 belongs to the
    // second. The download must replace it with 1, on the scanner and in the blob.
    SetBlobNumber(*blob, layout::kPriorityChannel, 150); // outside bank 1
    // The slot is 16 characters wide without a terminator, so the text is padded with spaces. The
    // scanner side must show "ENGINES" with the padding gone.
    WriteUnterminatedText(*blob, layout::IdTag(0, 1), "ENGINES         ", ' ');

    Download(*group, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());

    const UnidenTtEmulator::Memory first = scanner_.MemoryAt(1);
    EXPECT_EQ(first.frequency, 154430000u);
    EXPECT_EQ(first.name, "DISPATCH");
    EXPECT_EQ(first.mode, "FM");
    EXPECT_EQ(first.step, "12.5K");
    EXPECT_EQ(first.delay, "+4");
    // Tones and DCS codes share one index list: 100.0 Hz is entry 12, DCS 023 is entry 39, and the
    // upload test uses 40 for DCS 025.
    EXPECT_EQ(first.tone_index, 12);
    EXPECT_TRUE(first.lockout);
    EXPECT_TRUE(first.ba);
    EXPECT_FALSE(first.attenuator);
    const UnidenTtEmulator::Memory third = scanner_.MemoryAt(3);
    EXPECT_EQ(third.frequency, 460250000u);
    EXPECT_EQ(third.mode, "NFM");
    EXPECT_EQ(third.step, "25K");
    EXPECT_EQ(third.tone_index, 39);
    EXPECT_TRUE(third.attenuator);
    // The channel between the two programmed ones was never filled in, so the third channel
    // landing in memory 3 proves that a gap does not shift later channels.
    EXPECT_EQ(scanner_.MemoryAt(2).frequency, 0u);

    const UnidenTtEmulator::Bank bank = scanner_.BankAt(0);
    EXPECT_EQ(bank.name, "FIRE");
    EXPECT_FALSE(bank.trunking);
    EXPECT_EQ(bank.ir, 'Y');
    EXPECT_EQ(bank.priority, 1) << "a priority channel outside its bank goes as the bank's first";
    EXPECT_EQ(BlobNumber(*blob, layout::kPriorityChannel), 1u) << "and the group keeps the correction";
    EXPECT_EQ(bank.tags[1], "ENGINES");
    EXPECT_EQ(scanner_.Clears(), 0) << "not every bank was ticked: no memory clear";
}

TEST_F(Bc785dTransferTest, AnUploadReadsBankSettingsChannelsAndTags) {
    UnidenTtEmulator::Memory police;
    police.frequency = 155475000;
    police.name = "POLICE";
    police.mode = "AM";
    police.step = "7.5K";
    police.delay = "-5";
    police.tone_index = 40; // DCS 025
    police.lockout = true;
    police.ar = true;
    // The second bank starts at memory 101. Memory 102 is left unset on purpose, to see how an
    // empty channel between two used ones is read.
    scanner_.SetMemory(101, police);
    UnidenTtEmulator::Memory control;
    control.frequency = 851012500;
    control.trunked = true;
    control.name = "CONTROL";
    scanner_.SetMemory(103, control);
    UnidenTtEmulator::Bank metro;
    metro.name = "METRO";
    metro.trunk_code = 9; // LTR
    metro.trunking = true;
    // Memory 103 lies within the second bank's 101 to 200, so this number must come back
    // unchanged, unlike the 150 in the download test.
    metro.priority = 103;
    metro.tags[9] = "LAST TAG";
    metro.ids["A1"] = {"102007", "CITY", true};
    scanner_.SetBank(1, metro);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, Banks({1}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());

    Bank* bank = BankAt(*group, 1);
    EXPECT_EQ(bank->m_name, "METRO");
    EXPECT_EQ(bank->m_trunkType, 3);
    Chan* first = ChannelAt(*group, 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parm.frequency, 155475000u);
    EXPECT_EQ(first->parm.channel_number, 101);
    EXPECT_EQ(first->m_name, "POLICE");
    EXPECT_EQ(first->parm.modulation, MOD_AM);
    EXPECT_EQ(first->parm.step, 7500u);
    // A negative delay keeps its plain number: "-5" becomes -5, not -5000. The cast reads the
    // field as a signed 16-bit value, without which the comparison could see a large positive
    // number.
    EXPECT_EQ(short(first->parm.hang), -5);
    // The mask drops the top bit, so the test compares the code alone and does not depend on what
    // that bit holds. The expected 025 is octal again.
    EXPECT_EQ(first->parm.id.value & 0x7FFF, 025u);
    EXPECT_EQ(first->m_lockout, 255);
    EXPECT_NE(first->parm.output2_on, 0);
    Chan* empty = ChannelAt(*group, 1, 1);
    EXPECT_EQ(empty->parm.frequency, 0u);
    EXPECT_EQ(empty->parm.channel_number, 102) << "an empty channel keeps its number";
    Chan* trunk = ChannelAt(*group, 1, 2);
    EXPECT_EQ(trunk->parm.frequency, 851012500u);
    EXPECT_NE(trunk->parm.flags & 0x80, 0);
    EXPECT_EQ(trunk->Kind(), 3) << "a trunk frequency takes its bank's trunk type";
    EXPECT_EQ(trunk->m_name, "CONTROL");

    auto* city = dynamic_cast<User*>(bank->Users().at(0));
    ASSERT_NE(city, nullptr);
    // This asks only that the text "102007" was parsed into something. The packed form of an LTR
    // ID is not pinned down here.
    EXPECT_NE(city->m_id.value, 0u);
    EXPECT_EQ(city->m_name, "CITY");
    EXPECT_NE(city->m_baFlags & 0x4, 0);
    EXPECT_EQ(city->m_idOption, 255) << "the ID option menu's highlighted choice 1";
    EXPECT_EQ(dynamic_cast<User*>(bank->Users().at(1))->m_id.value, 0u);

    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 0, 0);
    ASSERT_NE(blob, nullptr);
    // The bare field belongs to the first bank, and At(1, 2) moves it on to the second bank's
    // entry.
    EXPECT_EQ(BlobNumber(*blob, layout::kPriorityChannel.At(1, 2)), 103u);
    // The slot is wider than the tag, so only the eight characters that were set are compared and
    // the padding after them is left out.
    EXPECT_EQ(ReadSlotText(*blob, layout::IdTag(1, 9)).substr(0, 8), "LAST TAG");
    EXPECT_EQ(ReadSlotText(*blob, layout::IdTag(0, 0)), std::string(16, '\xFF'))
        << "a bank not ticked keeps its tags";
    EXPECT_EQ(group->m_radioType, kType);
}

TEST_F(Bc785dTransferTest, ATypeOneBankGoesBothWaysWithItsFleetMapAndMenuSettings) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* county = BankAt(*group, 0);
    county->m_name = "COUNTY";
    county->m_trunkType = 1;
    // The values are uneven, so a reversed or shifted map cannot match by chance. The 12s and
    // zeros must also return exactly as they were sent.
    const BYTE map[8] = {7, 0, 4, 12, 12, 0, 0, 1};
    std::copy(map, map + 8, county->m_fleetMap);
    // Option 5 and the bank delay are checked twice: first as the choices left in menus 2215 and
    // 2214, then as 255 and -10 again after the upload.
    county->m_option5Flag = 255;
    county->m_bankDelay = -10;
    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    ASSERT_NE(blob, nullptr);
    // The end code has no check on the emulator after the download; it is proved by the upload,
    // which must read the same 1 back.
    SetBlobNumber(*blob, layout::kEndCode, 1);
    SetBlobNumber(*blob, layout::kTcSetting, 3);
    SetBlobNumber(*blob, layout::kIrSetting, 1);
    SetBlobNumber(*blob, layout::kPriorityChannel, 0);

    Download(*group, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    const UnidenTtEmulator::Bank programmed = scanner_.BankAt(0);
    EXPECT_EQ(programmed.trunk_code, 2);
    EXPECT_TRUE(programmed.trunking);
    EXPECT_EQ(std::vector<int>(programmed.fleet, programmed.fleet + 8),
              (std::vector<int>{7, 0, 4, 12, 12, 0, 0, 1}));
    EXPECT_EQ(programmed.tc, 3);
    EXPECT_EQ(programmed.ir, 'N');
    EXPECT_EQ(scanner_.MenuChoice("2215"), '1') << "option 5 on";
    EXPECT_EQ(scanner_.MenuChoice("2214"), '8') << "delay -10";

    // The emulator keeps what the download wrote, and this second group starts empty, so a setting
    // that was never sent cannot pass as one that was read.
    std::unique_ptr<Group> back = EmptyGroup(kType);
    Upload(*back, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Bank* read = BankAt(*back, 0);
    EXPECT_EQ(read->m_name, "COUNTY");
    EXPECT_EQ(read->m_trunkType, 1);
    EXPECT_EQ(std::vector<int>(read->m_fleetMap, read->m_fleetMap + 8),
              (std::vector<int>{7, 0, 4, 12, 12, 0, 0, 1}));
    Blob* readBlob = scan_fetch_blob(back.get(), layout::kKind, 0, 0);
    ASSERT_NE(readBlob, nullptr);
    EXPECT_EQ(BlobNumber(*readBlob, layout::kEndCode), 1u) << "the end code menu found by its title";
    EXPECT_EQ(BlobNumber(*readBlob, layout::kTcSetting), 3u);
    EXPECT_EQ(BlobNumber(*readBlob, layout::kIrSetting), 1u);
    EXPECT_EQ(read->m_option5Flag, 255);
    EXPECT_EQ(read->m_bankDelay, -10);
}

TEST_F(Bc785dTransferTest, AMenuTitleThatNeverShowsStopsTheBankWithTheTransferError) {
    scanner_.HideMenuTitles(true);
    std::unique_ptr<Group> group = EmptyGroup(kType);
    BankAt(*group, 0)->m_trunkType = 1;
    // The name gives the last check its meaning: had the bank no name, an empty one on the scanner
    // would not show that the transfer stopped early.
    BankAt(*group, 0)->m_name = "FIRST";
    Download(*group, Banks({0}, false));
    const std::vector<std::string> errors = Errors();
    // The size must be settled before errors[0] is read. It also rules out a second message for
    // the same failure.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: 0 on a match, npos otherwise.
    EXPECT_EQ(errors[0].rfind("Data Transfer Error", 0), 0u);
    EXPECT_EQ(scanner_.BankAt(0).name, "") << "the bank stopped before its name";
}

TEST_F(Bc785dTransferTest, SearchRangesGoBothWaysWithTheirChainSearchModeAndStep) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    auto* air = new Range;
    air->m_name = "AIR";
    air->parm.low_limit = 137000000; // swapped before it is written
    air->parm.high_limit = 118000000;
    air->parm.modulation = MOD_AM;
    air->parm.step = 12500;
    group->AddObject(air);
    // Both limits stay 0, which makes this the case where the name is sent and the limits are not.
    auto* unset = new Range;
    unset->m_name = "NAME ONLY";
    group->AddObject(unset);

    // With no bank ticked, the true flag alone brings the search ranges into the transfer.
    Download(*group, Banks({}, true));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    // The download changes the group it is given: 137 MHz and 118 MHz went in the wrong way round,
    // and the lower one must now be low_limit.
    EXPECT_EQ(air->parm.low_limit, 118000000u) << "the group keeps the swap";
    const UnidenTtEmulator::SearchRange a = scanner_.SearchRangeAt(0);
    EXPECT_EQ(a.name, "AIR");
    EXPECT_EQ(a.lower, 118000000u);
    EXPECT_EQ(a.upper, 137000000u);
    EXPECT_EQ(scanner_.SearchRangeAt(1).name, "NAME ONLY");
    EXPECT_EQ(scanner_.SearchRangeAt(1).lower, 0u) << "a range with a zero limit gets its name only";

    std::unique_ptr<Group> back = EmptyGroup(kType);
    Upload(*back, Banks({}, true));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    std::vector<Range*> ranges;
    // Search ranges sit in the same object list as the banks, so the cast picks them out and
    // passes over the other objects.
    for (Object* object : back->Banks())
        if (auto* range = dynamic_cast<Range*>(object)) ranges.push_back(range);
    // An upload yields ten ranges even though the download sent two, so unused ones are present as
    // well. The check also protects the indexing of ranges[0].
    ASSERT_EQ(ranges.size(), 10u);
    EXPECT_EQ(ranges[0]->m_name, "AIR");
    EXPECT_EQ(ranges[0]->parm.low_limit, 118000000u);
    EXPECT_EQ(ranges[0]->parm.high_limit, 137000000u);
    EXPECT_EQ(ranges[0]->parm.modulation, MOD_AM) << "read from the chain-search menu";
    EXPECT_EQ(ranges[0]->parm.step, 12500u);
}

TEST_F(Bc785dTransferTest, AScannerWithThePrefixMakesTheGroupItsOwnType) {
    scanner_.SetModelText("UBC785XLT");
    // The driver asks the model when the device opens; a fresh rig sees the new text.
    rig_->CloseDevice();
    // The group starts as type 63, so finding 70 afterwards shows that the upload replaced the
    // type from the model the scanner reported.
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, Banks({}, false));
    EXPECT_EQ(group->m_radioType, 70);
    // The detected type is also stored as the default radio type. Reading with a fallback of 0
    // makes a missing entry fail the comparison.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Settings", "DefaultRadioType", 0), 70);
}

} // namespace

namespace {

TEST_F(Bc785dTransferTest, AnIdSlotNotReadStopsTheUploadAndSaysSo) {
    ExpectARefusedIdSlotStopsTheUpload();
}

TEST_F(Bc785dTransferTest, SilenceGarbageAndAVanishedPortEndTheUploadCleanly) {
    // The argument picks the direction: true puts the upload through the trouble cases, false the
    // download.
    ExpectTroubleEndsTheTransferCleanly(true);
}

// The sample's trunk tracker uploads a group of its window's own radio type, the type New Scan
// List gives a list made there: opening the upload later asks no conversion.
TEST_F(Bc785dTransferTest, TheSampleTrackerUploadsAGroupOfItsWindowsType) {
    int sampleType = 0;
    for (const AddedRadio& radio : SampleEmulatedRadios())
        if (radio.name == "BC785D-5") sampleType = radio.type;
    // The value stays 0 when no sample radio carries that name, so a renamed sample fails here
    // instead of in the comparison at the end.
    ASSERT_NE(sampleType, 0);
    scanner_.SetModelText(kSampleTrunkTrackerModel);
    rig_->CloseDevice();
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, Banks({}, false));
    EXPECT_EQ(group->m_radioType, sampleType);
}

} // namespace
