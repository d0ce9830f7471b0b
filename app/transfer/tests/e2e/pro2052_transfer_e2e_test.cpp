// A PRO-2052's banks (trunk type, fleet map, channels, IDs) and search ranges both ways against
// its emulator on a pseudo-terminal, through Engine's Trunk Tracker driver and a rig.
#include "uniden_tt_transfer_fixture.h"

#include "dravik/id_record.h"

#include <QApplication>
#include <QTimer>

namespace {

// Tests twenty banks of fifty channels together with search ranges, whose limits, mode and step
// are reached through the scanner's limit command and menus. The static helpers build sparse ID
// lists, collect or add ranges, and stop a running transfer from a timer. A download can also
// change its group, by swapping limits or filling in a band plan, so tests keep pointers into the
// group and check it again afterwards.
class Pro2052TransferTest : public UnidenTtTransferFixture {
protected:
    static constexpr int kType = 43;
    Pro2052TransferTest() : UnidenTtTransferFixture("PRO-2052", 3, kType) {}

    // The list of all twenty banks, together with the settings flag, is what makes the download
    // clear the memory first.
    static std::vector<int> AllBanks() {
        std::vector<int> banks;
        for (int i = 0; i < 20; ++i)
            banks.push_back(i);
        return banks;
    }
    static User* AddId(Bank& bank, std::size_t slot, const IdRecord& id) {
        // Empty Users are added until the slot exists, so asking for slot 19 leaves the slots
        // before it unused. A slot that already exists is simply overwritten.
        while (bank.Users().size() <= slot)
            bank.AddObject(new User);
        auto* user = dynamic_cast<User*>(bank.Users()[slot]);
        user->m_id = id;
        return user;
    }
    // The group's search ranges, `count` of them at least.
    static std::vector<Range*> Ranges(Group& group, std::size_t count = 0) {
        std::vector<Range*> ranges;
        // The list is collected afresh after each added Range, so the result follows the group's
        // own order. With a count of 0 nothing is added and the existing ranges are returned.
        for (;;) {
            ranges.clear();
            for (Object* object : group.Banks())
                if (auto* range = dynamic_cast<Range*>(object)) ranges.push_back(range);
            if (ranges.size() >= count) return ranges;
            group.AddObject(new Range);
        }
    }
    bool WarningShown() const {
        for (const auto& box : recorder_.Boxes())
            if (box.caption == "Warning - VHF/UHF Trunking") return true;
        return false;
    }
    // Presses Stop on the progress dialog as soon as it shows.
    static void StopWhenProgressShows() {
        // The timer is on the heap because it has to outlive this function: it fires later, while
        // the transfer is handling events.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = dynamic_cast<CTransfer*>(CWnd::FromWidget(widget));
                    progress != nullptr && widget->isVisible()) {
                    // Setting the flag directly marks the transfer as cancelled without going
                    // through the button. The timer then stops, and deleteLater is used because
                    // the timer is still inside its own signal.
                    progress->m_cancel = 1;
                    timer->stop();
                    timer->deleteLater();
                }
        });
        timer->start(5);
    }
};

TEST_F(Pro2052TransferTest, ADownloadAfterTheMemoryClearWritesBanksIdsAndRanges) {
    UnidenTtEmulator::Memory old;
    old.frequency = 460000000;
    // Memory 1 starts with an old frequency, and the group leaves that channel empty, so finding 0
    // there afterwards shows the old entry is gone.
    scanner_.SetMemory(1, old);
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Bank* first = BankAt(*group, 0);
    first->m_trunkType = 1;
    const BYTE map[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    std::copy(map, map + 8, first->m_fleetMap);
    // The first channel stays empty; the second keeps its own number.
    ChannelAt(*group, 0, 1)->parm.frequency = 851012500;
    IdRecord typeOne{};
    typeOne.size_code = 1;
    typeOne.block = 2;
    // Fleet and subfleet are beyond their ranges on purpose: 130 modulo 128 is 2 and 5 modulo 4 is
    // 1, which with block 2 gives the text 2002-1.
    typeOne.fleet = 130;
    typeOne.subfleet = 5;
    typeOne.valid = 1;
    AddId(*first, 0, typeOne);
    IdRecord plain{};
    plain.value = 4567;
    plain.valid = 1;
    // Slots run ten to a letter, with digit 0 last: slot 0 is A1, slot 19 is B0 and slot 20 is C1.
    // These two test the step from one letter to the next.
    AddId(*first, 19, plain);
    AddId(*first, 20, plain);

    Bank* uhf = BankAt(*group, 1);
    uhf->m_trunkType = 2;
    uhf->m_bankFlags = 0x40; // Type II UHF without a band plan

    Range* range = Ranges(*group, 2).at(0);
    range->parm.low_limit = 160000000;
    range->parm.high_limit = 150000000;
    range->parm.modulation = MOD_AM;
    range->parm.step = 12500;
    // If this half-set range were sent, it would replace the limits of the first one, which the
    // checks on Limits() would notice.
    Ranges(*group).at(1)->parm.low_limit = 118000000; // no upper limit: left out

    Download(*group, Banks(AllBanks(), true));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(scanner_.Clears(), 1);
    EXPECT_EQ(scanner_.MemoryAt(1).frequency, 0u);
    EXPECT_EQ(scanner_.MemoryAt(2).frequency, 851012500u);

    const UnidenTtEmulator::Bank a = scanner_.BankAt(0);
    EXPECT_EQ(a.trunk_code, 2) << "Type I";
    EXPECT_EQ(std::vector<int>(a.fleet, a.fleet + 8), (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
    ASSERT_EQ(a.ids.count("A1"), 1u);
    EXPECT_EQ(a.ids.at("A1").text, "2002-1") << "fleet 130 modulo 128, subfleet 5 modulo 4";
    ASSERT_EQ(a.ids.count("B0"), 1u) << "slot 19";
    EXPECT_EQ(a.ids.at("B0").text, "004567");
    EXPECT_EQ(a.ids.count("C1"), 1u) << "slot 20";

    const UnidenTtEmulator::Bank b = scanner_.BankAt(1);
    EXPECT_EQ(b.trunk_code, 4);
    // The step has a finer unit here than the base: 406000000 / 100 gives 04060000, but 25000 / 10
    // gives 2500. The BCT8 sends the same step as 0250.
    EXPECT_EQ(b.plan, "04060000 2500");
    EXPECT_EQ(uhf->m_baseFrequency, 406000000u) << "the band plan's defaults are kept in the bank";
    EXPECT_EQ(uhf->m_bandPlanStep, 25000u);
    EXPECT_EQ(uhf->m_bandPlanOffset, 380);

    EXPECT_EQ(range->parm.low_limit, 150000000u) << "the limits are stored swapped";
    EXPECT_EQ(range->parm.high_limit, 160000000u);
    EXPECT_EQ(scanner_.Limits().lower, 150000000u) << "the range without an upper limit sent nothing";
    EXPECT_EQ(scanner_.Limits().upper, 160000000u);
    EXPECT_EQ(scanner_.MenuChoice("4113"), '1') << "range 1's mode: AM";
    EXPECT_EQ(scanner_.MenuChoice("4112"), '4') << "range 1's step: 12.5 kHz";
}

TEST_F(Pro2052TransferTest, AnUploadReadsRangesTrunkTypesFleetMapsChannelsAndIds) {
    scanner_.SetLimits(150000000, 160000000);
    // These choices differ from the ones the download test leaves, AM at 1 and 12.5 kHz at 4, so
    // the two tests together cover two entries of each menu.
    scanner_.SetMenuChoice("4113", '3');
    scanner_.SetMenuChoice("4112", '5');
    UnidenTtEmulator::Bank typeOne;
    typeOne.trunk_code = 2;
    // A 12 takes two blocks and a 13 takes four, so the zeros behind them are filled in: 1, 1, 12,
    // 0, 13, 0, 0, 0 is read as 1, 1, 12, 12, 13, 13, 13, 13.
    const int fleet[8] = {1, 1, 12, 0, 13, 0, 0, 0};
    std::copy(fleet, fleet + 8, typeOne.fleet);
    scanner_.SetBank(0, typeOne);
    UnidenTtEmulator::Bank typeTwo;
    typeTwo.trunk_code = 1;
    typeTwo.ids["A1"] = {"004567", "", false};
    scanner_.SetBank(11, typeTwo); // "L": reached by the shifted digit
    UnidenTtEmulator::Bank vhf;
    vhf.trunk_code = 5;
    scanner_.SetBank(2, vhf);
    UnidenTtEmulator::Memory fire;
    fire.frequency = 154430000;
    fire.mode = "AM";
    fire.delay = "+2";
    // Bank index 11 starts at 11 * 50 + 1 = 551.
    scanner_.SetMemory(551, fire);

    std::unique_ptr<Group> group = EmptyGroup(kType);
    Upload(*group, Banks({0, 2, 11}, true));
    // The VHF warning is itself allowed to count as an error, so a list with just that one box
    // passes; another message does not.
    EXPECT_TRUE(Errors().empty() || (Errors().size() == 1 && WarningShown()))
        << ::testing::PrintToString(Errors());

    Range* range = Ranges(*group).at(0);
    EXPECT_EQ(range->parm.low_limit, 150000000u);
    EXPECT_EQ(range->parm.high_limit, 160000000u);
    EXPECT_EQ(range->parm.modulation, MOD_FM_W);
    EXPECT_EQ(range->parm.step, 25000u);

    Bank* a = BankAt(*group, 0);
    EXPECT_EQ(a->m_trunkType, 1);
    EXPECT_EQ(std::vector<int>(a->m_fleetMap, a->m_fleetMap + 8),
              (std::vector<int>{1, 1, 12, 12, 13, 13, 13, 13}));
    Bank* l = BankAt(*group, 11);
    EXPECT_EQ(l->m_trunkType, 2);
    // The band bits must be clear for code 1, while the VHF bank read from code 5 must have 0x20
    // set.
    EXPECT_EQ(l->m_bankFlags & 0x70, 0u);
    ASSERT_GE(l->Users().size(), 1u);
    EXPECT_EQ(dynamic_cast<User*>(l->Users()[0])->m_id.value, 4567u);
    Chan* channel = ChannelAt(*group, 11, 0);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->parm.channel_number, 551);
    EXPECT_EQ(channel->parm.frequency, 154430000u);
    EXPECT_EQ(channel->parm.modulation, MOD_AM);
    EXPECT_NE(channel->parm.hang, 0);
    EXPECT_EQ(BankAt(*group, 2)->m_bankFlags & 0x20, 0x20u);
    EXPECT_TRUE(WarningShown()) << "a VHF Type II bank's plan cannot be read";
}

TEST_F(Pro2052TransferTest, AStoppedUploadShowsNoVhfWarning) {
    UnidenTtEmulator::Bank vhf;
    vhf.trunk_code = 5;
    // This is the same kind of bank that brings up the warning in the full upload, so its absence
    // here comes from the stop.
    scanner_.SetBank(0, vhf);
    std::unique_ptr<Group> group = EmptyGroup(kType);
    // The timer has to be armed before Upload, because the transfer has already ended by the time
    // that call returns.
    StopWhenProgressShows();
    Upload(*group, Banks({0}, false));
    EXPECT_FALSE(WarningShown());
}

TEST_F(Pro2052TransferTest, SilenceGarbageAndAVanishedPortEndTheUploadCleanly) {
    // The argument true runs the trouble cases on the upload; the next test passes false for the
    // download.
    ExpectTroubleEndsTheTransferCleanly(true);
}

TEST_F(Pro2052TransferTest, SilenceGarbageAndAVanishedPortEndTheDownloadCleanly) {
    ExpectTroubleEndsTheTransferCleanly(false);
}

} // namespace
