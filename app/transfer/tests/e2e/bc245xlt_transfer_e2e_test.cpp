// A BC245XLT's channels, trunking and IDs both ways against its emulator on a pseudo-terminal,
// through Engine's Trunk Tracker driver and a rig.
#include "uniden_tt_transfer_fixture.h"

#include "dravik/id_record.h"

namespace {

// Checks bank transfers by filling one side and reading the other. A test fills either a Group or
// the emulator scanner_, runs one Download or Upload with the ticked banks, then compares the side
// that was written. Errors() is looked at before the values, so a failed transfer shows its own
// message first. Banks and channels count from 0 in the group, while scanner memories count from
// 1.
class Bc245xltTransferTest : public UnidenTtTransferFixture {
protected:
    static constexpr int kType = 35;
    Bc245xltTransferTest() : UnidenTtTransferFixture("BC245XLT", 1, kType) {}
};

TEST_F(Bc245xltTransferTest, ADownloadWritesChannelsTrunkTypeFleetMapAndIds) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* bank = BankAt(*group, 0);
    bank->m_trunkType = 1;
    const BYTE map[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    std::copy(map, map + 8, bank->m_fleetMap);
    Chan* first = ChannelAt(*group, 0, 0);
    first->parm.frequency = 851012500;
    first->parm.modulation = MOD_FM;
    first->m_lockout = 255;
    auto* id = new User;
    id->m_id.value = 123;
    id->m_id.valid = 2;
    bank->AddObject(id);
    // A default User stands for an unused slot. It sits second in the bank, so it is the A2 that
    // must not turn up in the emulator's ID list.
    bank->AddObject(new User);

    Bank* uhf = BankAt(*group, 1);
    uhf->m_trunkType = 2;
    uhf->m_bankFlags = 0x40; // Type II UHF without a band plan

    Download(*group, Banks({0, 1}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(scanner_.MemoryAt(1).frequency, 851012500u);
    EXPECT_TRUE(scanner_.MemoryAt(1).lockout);
    const UnidenTtEmulator::Bank programmed = scanner_.BankAt(0);
    EXPECT_EQ(programmed.trunk_code, 1) << "Type I";
    EXPECT_EQ(std::vector<int>(programmed.fleet, programmed.fleet + 8),
              (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
    EXPECT_EQ(programmed.ids.count("A2"), 0u) << "an empty slot goes as 000000";
    EXPECT_EQ(scanner_.BankAt(1).trunk_code, 4);
    EXPECT_EQ(uhf->m_baseFrequency, 406000000u) << "the band plan's defaults are kept in the bank";
    EXPECT_EQ(uhf->m_bandPlanStep, 25000u);
    EXPECT_EQ(uhf->m_bandPlanOffset, 380);
}

TEST_F(Bc245xltTransferTest, AnUploadReadsChannelsTrunkTypeAndIds) {
    UnidenTtEmulator::Memory fire;
    fire.frequency = 154430000;
    fire.mode = "AM";
    // Memory 31 is the first channel of the second bank: 1 * 30 + 0 + 1 = 31, read back as
    // ChannelAt(1, 0).
    scanner_.SetMemory(31, fire);
    UnidenTtEmulator::Bank second;
    // The code depends on direction: a download of trunk type 1 leaves code 1 here, yet an
    // uploaded code 1 must become trunk type 2.
    second.trunk_code = 1; // E2-800: Type II
    second.trunking = true;
    second.ids["A1"] = {"004567", "", false};
    scanner_.SetBank(1, second);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, Banks({1}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Bank* bank = BankAt(*group, 1);
    EXPECT_EQ(bank->m_trunkType, 2);
    Chan* first = ChannelAt(*group, 1, 0);
    EXPECT_EQ(first->parm.frequency, 154430000u);
    EXPECT_EQ(first->parm.modulation, MOD_AM);
    // Both of the first two slots are indexed below, so a shorter list has to stop the test here.
    ASSERT_GE(bank->Users().size(), 2u);
    EXPECT_EQ(dynamic_cast<User*>(bank->Users()[0])->m_id.value, 4567u);
    EXPECT_EQ(dynamic_cast<User*>(bank->Users()[1])->m_id.value, 0u);
}

TEST_F(Bc245xltTransferTest, AnIdSlotNotReadStopsTheUploadAndSaysSo) {
    ExpectARefusedIdSlotStopsTheUpload();
}

} // namespace
