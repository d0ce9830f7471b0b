// The Trunk Tracker scanners of radio types 45 and 51 both ways against the emulator on a
// pseudo-terminal, through Engine's driver and a rig: banks with their menus and tags,
// channels, IDs, search ranges, FIPS codes and the global options.
#include "uniden_tt_transfer_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/id_record.h"

#include <algorithm>

namespace {

namespace layout = trunk_settings_layout;

// Tests fill one side, a Group or the emulated scanner, run Download or Upload with a prepared
// answer to the bank selection, and then compare the other side. Bank, channel and ID data live in
// the group's objects, while IR, priority, tags, FIPS codes and global options live in one
// settings blob reached through SettingsOf. The blob must therefore be filled before a Download
// and read after an Upload. PerBank steps through that blob by the field's own width, so the
// values of successive banks lie side by side. On the scanner side, results are read as stored
// banks and memories, as menu choices, or as the command lines it took.
BlobField PerBank(BlobField field, int bank) {
    return field.At(bank, field.width);
}

class UnidenTtTest : public UnidenTtTransferFixture {
protected:
    UnidenTtTest(const std::string& model, int type) : UnidenTtTransferFixture(model, 2, type) {}

    // Bank numbers are 0-based here. The selection helper clears twenty boxes before ticking these
    // ten, so boxes beyond the tenth stay clear.
    static std::vector<int> AllBanks() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }
    // Search ranges share the group's Banks() list with the banks, so the cast picks them out.
    // Ranges are added until `count` exist, and the list is collected anew after each addition to
    // keep the group's own order. With the default count of 0 nothing is added, so a range found
    // after an upload was put there by the upload.
    static std::vector<Range*> Ranges(Group& group, std::size_t count = 0) {
        std::vector<Range*> ranges;
        for (;;) {
            ranges.clear();
            for (Object* object : group.Banks())
                if (auto* range = dynamic_cast<Range*>(object)) ranges.push_back(range);
            if (ranges.size() >= count) return ranges;
            group.AddObject(new Range);
        }
    }
    // The reference points into the group's own blob, not at a copy: a value the transfer corrects
    // is visible through a reference taken before it ran.
    static Blob& SettingsOf(Group& group) {
        return *scan_fetch_blob(&group, layout::kKind, 255, layout::kSize);
    }
    // The lines the scanner took, in order.
    std::vector<std::string> Sent() { return scanner_.Commands(); }
    // A match counts only at position 0. The prefix "FP " with its blank counts lines that carry
    // an argument, while "FP" also catches a bare request.
    std::size_t CountStarting(const std::string& prefix) {
        const std::vector<std::string> sent = Sent();
        return std::size_t(std::count_if(
            sent.begin(), sent.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
};

class Type45Test : public UnidenTtTest {
protected:
    Type45Test() : UnidenTtTest("BC780XLT", 45) {}
};

class Type51Test : public UnidenTtTest {
protected:
    Type51Test() : UnidenTtTest("UBC780XLT", 51) {}
};

TEST_F(Type45Test, ADownloadWritesBanksChannelsIdsTagsRangesFipsAndOptions) {
    std::unique_ptr<Group> group = EmptyGroup(45);
    Bank* fire = BankAt(*group, 0);
    fire->m_name = "FIRE";
    fire->m_trunkType = 1;
    const BYTE map[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    std::copy(map, map + 8, fire->m_fleetMap);
    // Index 1 of the first bank is scanner memory 2, since the scanner's memories count from 1.
    Chan* dispatch = ChannelAt(*group, 0, 1); // the first stays empty
    dispatch->parm.frequency = 851012500;
    dispatch->parm.step = 12500;
    dispatch->m_name = "DISPATCH";
    dispatch->m_lockout = 255;
    Chan* wide = ChannelAt(*group, 0, 2);
    // The test sets no step for this channel, so the transfer has to pick one from the frequency:
    // 155550000 / 5000 is exactly 31110, and 5K is the step expected below.
    wide->parm.frequency = 155550000; // every step divides it
    wide->parm.modulation = MOD_AM;
    auto* chief = new User;
    chief->m_id.size_code = 1;
    chief->m_id.block = 2;
    chief->m_id.fleet = 130;
    chief->m_id.subfleet = 5;
    chief->m_id.valid = 1;
    chief->m_name = "CHIEF";
    fire->AddObject(chief);

    fire->m_option5Flag = 255;
    fire->m_bankDelay = -5;

    Bank* edacs = BankAt(*group, 1);
    edacs->m_trunkType = 8;    // narrow, its option clear
    edacs->m_bankDelay = 3000; // no choice of the menu: keyed as 2000

    Blob& blob = SettingsOf(*group);
    // Values of this setting count from 0 and menu choices from 1, so 2 is expected as choice '3'.
    // The CT option below follows the same rule.
    SetBlobNumber(blob, PerBank(layout::kIrSetting, 0), 2);
    SetBlobNumber(blob, PerBank(layout::kPriorityChannel, 1), 5); // not one of bank B's
    WriteUnterminatedText(blob, layout::IdTag(0, 0), "NORTH", ' ');
    // One code per line, each closed by CR LF. The second has five digits instead of six, which
    // must stop the list rather than be sent padded.
    WriteSlotText(blob, layout::kFipsCodes, "012345\r\n12345\r\n");
    SetBlobNumber(blob, layout::kLM, 255);
    SetBlobNumber(blob, layout::kCT, 2);
    Range* air = Ranges(*group, 1).at(0);
    air->m_name = "AIR";
    air->parm.low_limit = 118000000;
    air->parm.high_limit = 137000000;
    air->parm.modulation = MOD_AM;
    air->parm.step = 25000;

    // Everything above has to be in the group and its blob by now, because the transfer reads both
    // while it runs.
    Download(*group, Banks(AllBanks(), true));
    // Errors() leaves out the erase, group replacement and completion boxes, so an empty list
    // means that no other box came up.
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(scanner_.Clears(), 1);

    const UnidenTtEmulator::Memory written = scanner_.MemoryAt(2);
    EXPECT_EQ(written.frequency, 851012500u);
    EXPECT_EQ(written.name, "DISPATCH");
    EXPECT_TRUE(written.lockout);
    EXPECT_EQ(written.step, "12.5K");
    EXPECT_EQ(scanner_.MemoryAt(3).mode, "AM");
    // A step line applies to the memory programmed after it, so its place directly before the PM
    // line matters, not just its presence. PM takes the frequency in units of 100 Hz as eight
    // digits: 851012500 / 100 = 8510125, sent as 08510125.
    const std::vector<std::string> sent = Sent();
    const auto pm2 = std::find(sent.begin(), sent.end(), "PM002 08510125");
    ASSERT_NE(pm2, sent.end());
    EXPECT_EQ(*(pm2 - 1), "ST 12.5K");
    const auto pm3 = std::find(sent.begin(), sent.end(), "PM003 01555500");
    ASSERT_NE(pm3, sent.end());
    EXPECT_EQ(*(pm3 - 1), "ST 5K");
    EXPECT_EQ(CountStarting("PM001"), 0u) << "after the clear the empty channel is passed over";

    const UnidenTtEmulator::Bank a = scanner_.BankAt(0);
    EXPECT_EQ(a.name, "FIRE");
    EXPECT_EQ(a.trunk_code, 2) << "Type I";
    EXPECT_EQ(std::vector<int>(a.fleet, a.fleet + 8), (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
    ASSERT_EQ(a.ids.count("A1"), 1u);
    // Block 2 stays as it is, fleet 130 comes out as 002 and subfleet 5 as 1: values too large for
    // the size code are reduced to its range before the text is built.
    EXPECT_EQ(a.ids.at("A1").text, "2002-1");
    EXPECT_EQ(a.ids.at("A1").name, "CHIEF");
    EXPECT_EQ(scanner_.MenuChoice("3151K3143"), '2') << "the ID option is off";
    EXPECT_EQ(a.tags[0], "NORTH");
    // The second digit of these menu paths selects the bank: 317, 313 and 312 belong to the first
    // bank, 328, 323 and 322 to the second.
    EXPECT_EQ(scanner_.MenuChoice("317"), '3') << "IR 2";
    EXPECT_EQ(scanner_.MenuChoice("313"), '1') << "option 5 on";
    EXPECT_EQ(scanner_.MenuChoice("312"), '7') << "delay -5";

    const UnidenTtEmulator::Bank b = scanner_.BankAt(1);
    EXPECT_EQ(b.trunk_code, 7) << "EDACS narrow";
    EXPECT_EQ(scanner_.MenuChoice("328"), '1') << "the EDACS option cleared is keyed as 1";
    EXPECT_EQ(b.priority, 51) << "the priority channel is kept inside its bank";
    // The corrected number is written back to the blob too, so group and scanner agree after the
    // transfer.
    EXPECT_EQ(BlobNumber(blob, PerBank(layout::kPriorityChannel, 1)), 51u);
    EXPECT_EQ(scanner_.MenuChoice("323"), '2') << "option 5 off";
    EXPECT_EQ(scanner_.MenuChoice("322"), '3');

    const UnidenTtEmulator::SearchRange range = scanner_.SearchRangeAt(0);
    EXPECT_EQ(range.name, "AIR");
    EXPECT_EQ(range.lower, 118000000u);
    EXPECT_EQ(range.upper, 137000000u);
    EXPECT_EQ(scanner_.MenuChoice("4113"), '1') << "AM";
    EXPECT_EQ(scanner_.MenuChoice("4112"), '5') << "25 kHz";

    EXPECT_EQ(scanner_.FipsAt(1), "012345");
    EXPECT_EQ(scanner_.FipsAt(2), "") << "a five-digit entry ends the list";
    EXPECT_EQ(CountStarting("FP "), 1u);
    EXPECT_EQ(scanner_.MenuChoice("12"), '1') << "LM on";
    EXPECT_EQ(scanner_.MenuChoice("19"), '3') << "CT 2";
    // MUA has to stay the very last line, so a step added to the download must send its commands
    // before it.
    EXPECT_EQ(Sent().back(), "MUA");
}

TEST_F(Type45Test, AnIdSlotNotReadStopsTheUploadAndSaysSo) {
    ExpectARefusedIdSlotStopsTheUpload();
}

TEST_F(Type45Test, AnUploadReadsRangesFipsAndOptionsIntoTheBlob) {
    UnidenTtEmulator::SearchRange air;
    air.name = "AIR";
    air.lower = 118000000;
    air.upper = 137000000;
    scanner_.SetSearchRange(0, air);
    // The range's mode and step are set as menu choices, apart from its name and limits: '1' reads
    // back as AM and '5' as 25000 Hz.
    scanner_.SetMenuChoice("4113", '1');
    scanner_.SetMenuChoice("4112", '5');
    scanner_.SetFips(1, "012345");
    scanner_.SetFips(3, "054321"); // slot 2 reads "------"
    scanner_.SetMenuChoice("12", '1');
    scanner_.SetMenuChoice("19", '3');

    std::unique_ptr<Group> group = EmptyGroup(45);
    // No bank is ticked, so ranges, FIPS codes and options must arrive through the settings box
    // alone.
    Upload(*group, Banks({}, true));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(group->m_radioType, 45);
    Range* range = Ranges(*group).at(0);
    EXPECT_EQ(range->m_name, "AIR");
    EXPECT_EQ(range->parm.low_limit, 118000000u);
    EXPECT_EQ(range->parm.high_limit, 137000000u);
    EXPECT_EQ(range->parm.modulation, MOD_AM);
    EXPECT_EQ(range->parm.step, 25000u);
    Blob& blob = SettingsOf(*group);
    // An empty slot is passed over and does not end the reading: the codes of slots 1 and 3 become
    // neighbouring lines, and their slot numbers are not kept.
    EXPECT_EQ(ReadSlotText(blob, layout::kFipsCodes), "012345\r\n054321\r\n");
    EXPECT_EQ(BlobNumber(blob, layout::kLM), 255u);
    EXPECT_EQ(BlobNumber(blob, layout::kBP), 255u) << "the menu's first choice is on";
    EXPECT_EQ(BlobNumber(blob, layout::kCT), 2u);
}

TEST_F(Type45Test, ATypeTwoBandPlanGoesOutOnItsTrunkLineAndIsReadOffTheDisplay) {
    std::unique_ptr<Group> group = EmptyGroup(45);
    Bank* uhf = BankAt(*group, 0);
    uhf->m_trunkType = 2;
    // Within trunk type 2 this flag selects the band. Type 2 with 0x40 goes out as trunk code 4.
    uhf->m_bankFlags = 0x40;
    uhf->m_baseFrequency = 406125000;
    uhf->m_bandPlanStep = 12500;
    uhf->m_bandPlanOffset = 380;
    Download(*group, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(scanner_.BankAt(0).trunk_code, 4) << "UHF Type II";

    // The upload goes into a fresh group, so the values checked below can only have come back from
    // the scanner.
    std::unique_ptr<Group> back = EmptyGroup(45);
    Upload(*back, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Bank* read = BankAt(*back, 0);
    EXPECT_EQ(read->m_trunkType, 2);
    // The mask compares just the band bits, leaving other bank flags free to differ.
    EXPECT_EQ(read->m_bankFlags & 0x70, 0x40u);
    EXPECT_EQ(read->m_baseFrequency, 406125000u) << "base in MHz off the display";
    EXPECT_EQ(read->m_bandPlanStep, 12500u) << "step in kHz";
    EXPECT_EQ(read->m_bandPlanOffset, 380);
}

TEST_F(Type51Test, AnUploadOfTheUModelReadsBanksWithoutFipsTraffic) {
    UnidenTtEmulator::Bank police;
    police.name = "POLICE";
    police.trunk_code = 7; // EDACS narrow
    police.trunking = true;
    police.priority = 7;
    police.tags[0] = "NORTH";
    scanner_.SetBank(0, police);
    scanner_.SetMenuChoice("317", '2'); // IR 1
    scanner_.SetMenuChoice("318", '2'); // the EDACS option set
    scanner_.SetMenuChoice("313", '1'); // option 5 on
    scanner_.SetMenuChoice("312", '6'); // delay -2
    UnidenTtEmulator::Memory engine;
    engine.frequency = 154430000;
    engine.name = "ENGINE";
    engine.mode = "AM";
    engine.delay = "+4";
    engine.step = "12.5K";
    scanner_.SetMemory(1, engine);

    std::unique_ptr<Group> group = EmptyGroup(51);
    Upload(*group, Banks({0}, true));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(group->m_radioType, 51);
    // The upload also stores the radio type as the default. The fallback of 45 differs from the
    // expected 51, so a setting that was never written fails the check.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Settings", "DefaultRadioType", 45), 51);
    EXPECT_EQ(CountStarting("FP"), 0u);

    Bank* bank = BankAt(*group, 0);
    EXPECT_EQ(bank->m_name, "POLICE");
    // The scanner's trunk codes and the group's trunk types are numbered differently: code 7 is
    // read as type 8, the reverse of what the download does.
    EXPECT_EQ(bank->m_trunkType, 8);
    EXPECT_EQ(bank->m_bankFlags & 0x200, 0x200u);
    EXPECT_EQ(bank->m_option5Flag, 255);
    EXPECT_EQ(bank->m_bankDelay, -2);
    Chan* channel = ChannelAt(*group, 0, 0);
    EXPECT_EQ(channel->parm.frequency, 154430000u);
    EXPECT_EQ(channel->m_name, "ENGINE");
    EXPECT_EQ(channel->parm.modulation, MOD_AM);
    // The scanner's "+4" becomes 4000 in the channel, a thousand per unit, whereas the negative
    // bank delay above is kept as plain -2.
    EXPECT_EQ(channel->parm.hang, 4000);
    EXPECT_EQ(channel->parm.step, 12500u);
    Blob& blob = SettingsOf(*group);
    EXPECT_EQ(BlobNumber(blob, PerBank(layout::kIrSetting, 0)), 1u);
    EXPECT_EQ(BlobNumber(blob, PerBank(layout::kPriorityChannel, 0)), 7u);
    EXPECT_EQ(ReadSlotText(blob, layout::IdTag(0, 0)).substr(0, 5), "NORTH");
}

// The shared helper makes the port vanish as its last fault and does not bring it back, so each
// direction runs in a fixture of its own.
TEST_F(Type45Test, SilenceGarbageAndAVanishedPortEndTheUploadCleanly) {
    ExpectTroubleEndsTheTransferCleanly(true);
}

TEST_F(Type45Test, SilenceGarbageAndAVanishedPortEndTheDownloadCleanly) {
    ExpectTroubleEndsTheTransferCleanly(false);
}

} // namespace
