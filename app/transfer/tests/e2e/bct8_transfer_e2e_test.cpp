// A BCT8's banks, channels and ID lists both ways against its emulator on a pseudo-terminal,
// through Engine's Trunk Tracker driver and a rig.
#include "uniden_tt_transfer_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/id_record.h"

#include <algorithm>

namespace {

namespace layout = trunk_settings_layout;

// Covers trunk lines, band plans, ID lists and the memory clear, which decides how channels are
// written. After a clear, empty channels can be skipped; without one they have to be sent to wipe
// what was there. The tests therefore look at the emulator's state and also at its command log,
// since a skipped line and a written zero leave the same empty memory. Band plans and priority
// channels travel through the group's blob, the rest through Bank, Chan and User.
class Bct8TransferTest : public UnidenTtTransferFixture {
protected:
    static constexpr int kType = 99;
    Bct8TransferTest() : UnidenTtTransferFixture("BCT8", 10, kType) {}

    std::vector<std::string> Sent() { return scanner_.Commands(); }
    bool WasSent(const std::string& line) {
        // One copy of the log is searched, so the begin and end iterators come from the same
        // vector.
        const std::vector<std::string> sent = Sent();
        return std::find(sent.begin(), sent.end(), line) != sent.end();
    }
};

TEST_F(Bct8TransferTest, ADownloadAfterTheMemoryClearWritesTrunkingChannelsAndIds) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* a = BankAt(*group, 0);
    a->m_trunkType = 1;
    const BYTE map[8] = {12, 12, 2, 2, 3, 3, 4, 4};
    std::copy(map, map + 8, a->m_fleetMap);
    ChannelAt(*group, 0, 1)->parm.frequency = 851012500; // the first stays empty
    auto* id = new User;
    // Size code 12 has its own ID form, six characters with a dash in fourth place, which the
    // checks below look for.
    id->m_id.size_code = 12;
    id->m_id.block = 0;
    id->m_id.fleet = 5;
    id->m_id.subfleet = 3;
    id->m_id.valid = 1;
    a->AddObject(id);
    auto* unit = new User;
    unit->m_id.value = 1234;
    // Flag bit 0 marks the ID that is written with a leading i: value 1234 goes out as i01234. The
    // upload test takes the same text back to value and flag.
    unit->m_id.flags = 1;
    unit->m_id.valid = 1;
    a->AddObject(unit);

    Bank* b = BankAt(*group, 1);
    b->m_trunkType = 2;
    b->m_bankFlags = 0x40;
    Blob& blob = *scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    // PlanField takes the plan first and the bank second, both from 0. The trunk line counts plans
    // from 1 and uses units of 100 Hz: 406000000 becomes 04060000 and 25000 becomes 0250.
    SetBlobNumber(blob, layout::PlanField(layout::kPlanBase, 0, 1), 406000000);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanStep, 0, 1), 25000);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanOffset, 0, 1), 380);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanBase, 1, 1), 0);
    // Banks hold 50 channels, so 7 lies in the first bank while this entry belongs to the second.
    // The download must move it to 51, that bank's first channel.
    SetBlobNumber(blob, layout::kPriorityChannel.At(1, 2), 7);

    Bank* c = BankAt(*group, 2);
    c->m_trunkType = 6;
    c->m_bankFlags = 0x200;

    // The clear needs both parts of this selection, all five banks and the flag. The next test
    // ticks a single bank and expects no clear.
    Download(*group, Banks({0, 1, 2, 3, 4}, true));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(scanner_.Clears(), 1) << "the scanner's five banks and the settings are all of it";
    EXPECT_EQ(scanner_.MemoryAt(2).frequency, 851012500u);
    EXPECT_FALSE(WasSent("PM001 00000000")) << "the empty channel is passed over after the clear";

    const UnidenTtEmulator::Bank first = scanner_.BankAt(0);
    EXPECT_EQ(first.trunk_code, 2);
    EXPECT_TRUE(first.trunking);
    EXPECT_EQ(std::vector<int>(first.fleet, first.fleet + 8), (std::vector<int>{12, 12, 2, 2, 3, 3, 4, 4}));
    ASSERT_EQ(first.ids.count("A1"), 1u);
    // The expected text comes from the program's own formatter, so the size and dash checks below
    // are there to pin the form independently. A copy is passed because the formatter takes a
    // non-const pointer.
    IdRecord shown = id->m_id;
    CMemoryLoader formatter;
    const std::string text = first.ids.at("A1").text;
    EXPECT_EQ(text, formatter.FormatFleetMapId(&shown, nullptr));
    EXPECT_EQ(text.size(), 6u) << "the size code 12 form: " << text;
    EXPECT_EQ(text[3], '-');
    ASSERT_EQ(first.ids.count("A2"), 1u);
    EXPECT_EQ(first.ids.at("A2").text, "i01234");

    EXPECT_TRUE(WasSent("TR B 4 04060000 0250 380 1"));
    EXPECT_TRUE(WasSent("TR B 4 00000000 0500 380 2"));
    EXPECT_EQ(scanner_.BankAt(1).trunk_code, 4);
    EXPECT_EQ(scanner_.BankAt(1).priority, 51) << "the priority channel is kept inside its bank";
    EXPECT_TRUE(scanner_.BankAt(2).af);
    // HPN has to be the last line sent. The upload test holds the other direction to the same
    // ending.
    EXPECT_EQ(Sent().back(), "HPN");
}

TEST_F(Bct8TransferTest, WithoutAnAnsweredClearEveryChannelIsWritten) {
    // Two ways to end up without a clear: one ticked bank, where none is asked for, and all banks
    // ticked with a scanner that refuses it. Both must fall back to writing empty channels.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "clear refused" : "no clear asked");
        scanner_.RefuseClear(refused);
        UnidenTtEmulator::Memory old;
        old.frequency = 460000000;
        // The old frequency is put back on each pass, because the pass before has overwritten it.
        // If empty channels were skipped, 460 MHz would still be there afterwards.
        scanner_.SetMemory(1, old);
        std::unique_ptr<Group> group = EmptyGroup(kType);
        ChannelAt(*group, 0, 1)->parm.frequency = 851012500;
        Download(*group, refused ? Banks({0, 1, 2, 3, 4}, true) : Banks({0}, false));
        EXPECT_EQ(scanner_.Clears(), 0);
        EXPECT_EQ(scanner_.MemoryAt(1).frequency, 0u) << "the empty channel is written over the old one";
        EXPECT_EQ(scanner_.MemoryAt(2).frequency, 851012500u);
        EXPECT_TRUE(WasSent("TBF A")) << "a conventional bank";
    }
}

TEST_F(Bct8TransferTest, AnUploadReadsTrunkTypeFleetMapChannelsAndIds) {
    UnidenTtEmulator::Bank typeOne;
    typeOne.trunk_code = 2;
    typeOne.trunking = true;
    // The blocks 1, 1 and 3 are read first, then the 14 in fourth place fills the whole map, so
    // these values and the zeros behind it must not survive.
    const int fleet[8] = {1, 1, 3, 14, 0, 0, 0, 0};
    std::copy(fleet, fleet + 8, typeOne.fleet);
    typeOne.ids["A1"] = {"i01234", "", false};
    scanner_.SetBank(1, typeOne);
    UnidenTtEmulator::Memory fire;
    fire.frequency = 154430000;
    fire.mode = "AM";
    fire.delay = "+2";
    // Memory 51 is the first channel of the second bank: 1 * 50 + 1.
    scanner_.SetMemory(51, fire);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, Banks({1}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Bank* bank = BankAt(*group, 1);
    EXPECT_EQ(bank->m_trunkType, 1);
    EXPECT_EQ(std::vector<int>(bank->m_fleetMap, bank->m_fleetMap + 8), std::vector<int>(8, 14))
        << "a 14 takes every block and ends the walk";
    Chan* channel = ChannelAt(*group, 1, 0);
    EXPECT_EQ(channel->parm.frequency, 154430000u);
    EXPECT_EQ(channel->parm.modulation, MOD_AM);
    EXPECT_NE(channel->parm.hang, 0);
    ASSERT_GE(bank->Users().size(), 1u);
    const IdRecord& id = dynamic_cast<User*>(bank->Users()[0])->m_id;
    EXPECT_EQ(id.value, 1234u);
    EXPECT_EQ(id.flags & 1, 1);
    EXPECT_EQ(Sent().back(), "HPN");
}

TEST_F(Bct8TransferTest, AnIdSlotNotReadStopsTheUploadAndSaysSo) {
    ExpectARefusedIdSlotStopsTheUpload();
}

TEST_F(Bct8TransferTest, BandPlansGoOutWithTheirTrunkLinesAndComeBackByBc) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* uhf = BankAt(*group, 0);
    uhf->m_trunkType = 2;
    uhf->m_bankFlags = 0x40;
    Blob& blob = *scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanBase, 0, 0), 406125000);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanStep, 0, 0), 12500);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanOffset, 0, 0), 380);
    // The empty plan sits between two used ones, so the test shows that a gap does not end the
    // list: the third plan must still be sent and read.
    SetBlobNumber(blob, layout::PlanField(layout::kPlanBase, 1, 0), 0);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanBase, 2, 0), 451000000);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanStep, 2, 0), 25000);
    SetBlobNumber(blob, layout::PlanField(layout::kPlanOffset, 2, 0), 400);
    Download(*group, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    const UnidenTtEmulator::Bank a = scanner_.BankAt(0);
    // Base and step are both in units of 100 Hz: 406125000 gives 04061250 and 12500 gives 0125.
    EXPECT_EQ(a.plans[0], "04061250 0125 380");
    EXPECT_EQ(a.plans[1], "00000000 0500 380") << "an empty plan goes as the scanner's own";
    EXPECT_EQ(a.plans[2], "04510000 0250 400");

    std::unique_ptr<Group> back = EmptyGroup(kType);
    Upload(*back, Banks({0}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Bank* read = BankAt(*back, 0);
    EXPECT_EQ(read->m_trunkType, 2);
    // The mask keeps the comparison to the band bits; other bits of m_bankFlags may differ without
    // failing the test.
    EXPECT_EQ(read->m_bankFlags & 0x70, 0x40u);
    EXPECT_EQ(read->m_baseFrequency, 406125000u) << "the bank takes plan 1";
    EXPECT_EQ(read->m_bandPlanStep, 12500u);
    EXPECT_EQ(read->m_bandPlanOffset, 380);
    Blob* readBlob = scan_fetch_blob(back.get(), layout::kKind, 0, 0);
    ASSERT_NE(readBlob, nullptr);
    // The empty plan went out with a step and an offset filled in, yet its base must come back as
    // 0, so it still counts as empty in the group.
    EXPECT_EQ(BlobNumber(*readBlob, layout::PlanField(layout::kPlanBase, 1, 0)), 0u);
    EXPECT_EQ(BlobNumber(*readBlob, layout::PlanField(layout::kPlanBase, 2, 0)), 451000000u);
    EXPECT_EQ(BlobNumber(*readBlob, layout::PlanField(layout::kPlanStep, 2, 0)), 25000u);
    EXPECT_EQ(BlobNumber(*readBlob, layout::PlanField(layout::kPlanOffset, 2, 0)), 400u);
}

TEST_F(Bct8TransferTest, SilenceGarbageAndAVanishedPortEndTheUploadCleanly) {
    ExpectTroubleEndsTheTransferCleanly(true);
}

// The same trouble cases as for the upload, with false choosing the download, where the program is
// sending when the line fails.
TEST_F(Bct8TransferTest, SilenceGarbageAndAVanishedPortEndTheDownloadCleanly) {
    ExpectTroubleEndsTheTransferCleanly(false);
}

} // namespace
