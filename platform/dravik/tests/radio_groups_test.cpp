// Groups shaped to a radio's memory before a transfer, empty groups and channel defaults.
#include "dravik/radio.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<Radio> Make(int type) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
    EXPECT_NE(radio, nullptr) << type;
    return radio;
}

std::vector<Bank*> BanksOf(Group& group) {
    std::vector<Bank*> banks;
    for (Object* object : group.Banks())
        if (object->Type() == OBJECT_TYPE_BANK) banks.push_back(static_cast<Bank*>(object));
    return banks;
}

int ChannelsOf(Bank& bank) {
    int count = 0;
    for (Object* object : bank.Channels())
        count += object->Type() == OBJECT_TYPE_CHAN;
    return count;
}

Chan* NamedChannel(const char* name, DWORD hz) {
    auto* channel = new Chan;
    channel->m_name = name;
    channel->parm.frequency = hz;
    return channel;
}

TEST(RadioGroups, AGroupWithTooManyBanksAndChannelsKeepsWhatFits) {
    auto bc895 = Make(17); // 10 banks of 30, numbered from 1 straight through
    Group group;
    for (int b = 0; b < 12; ++b) {
        auto* bank = new Bank;
        bank->m_name = "Bank " + std::to_string(b);
        for (int c = 0; c < 35; ++c)
            bank->AddObject(NamedChannel(("ch" + std::to_string(c)).c_str(), 150000000 + c * 12500));
        group.AddObject(bank);
    }
    ASSERT_EQ(bc895->NormalizeGroup(&group), 0);
    const auto banks = BanksOf(group);
    ASSERT_EQ(banks.size(), 10u);
    EXPECT_EQ(banks[9]->m_name, "Bank 9"); // the first ten stay, in order
    EXPECT_EQ(group.m_radioType, 17);
    for (size_t b = 0; b < banks.size(); ++b) {
        EXPECT_EQ(banks[b]->m_bankNumber, 1 + b);
        ASSERT_EQ(ChannelsOf(*banks[b]), 30);
        auto* first = static_cast<Chan*>(banks[b]->Channels()[0]);
        auto* last = static_cast<Chan*>(banks[b]->Channels()[29]);
        EXPECT_EQ(first->m_name, "ch0");
        EXPECT_EQ(last->m_name, "ch29");
        EXPECT_EQ(first->parm.frequency, 150000000u); // kept as it was
        EXPECT_EQ(first->parm.channel_number, 1 + 30 * b);
        EXPECT_EQ(last->parm.channel_number, 30 + 30 * b);
    }
}

TEST(RadioGroups, AGroupWithTooFewBanksGetsEmptyOnesWithTheRadiosDefaults) {
    auto ar8000 = Make(18); // 20 lettered banks of 50, numbered per bank
    Group group;
    auto* bank = new Bank;
    bank->AddObject(NamedChannel("kept", 145500000));
    auto* range = new Range; // not a channel: left where it is
    bank->AddObject(range);
    group.AddObject(bank);
    ASSERT_EQ(ar8000->NormalizeGroup(&group), 0);
    const auto banks = BanksOf(group);
    ASSERT_EQ(banks.size(), 20u);
    EXPECT_EQ(banks[0]->Channels()[0]->m_name, "kept");
    EXPECT_NE(std::find(banks[0]->Channels().begin(), banks[0]->Channels().end(), range),
              banks[0]->Channels().end());
    EXPECT_EQ(banks[10]->m_name, "Bank a");
    EXPECT_EQ(banks[19]->m_bankNumber, 19);
    for (Bank* b : banks)
        EXPECT_EQ(ChannelsOf(*b), 50);
    auto* added = static_cast<Chan*>(banks[19]->Channels()[49]);
    EXPECT_EQ(added->parm.channel_number, 49);
    EXPECT_EQ(added->parm.frequency, 0u);
    EXPECT_EQ(added->parm.step, 50u); // the AR8000's first step: the radio's defaults were applied

    // Shaping twice changes nothing more.
    ASSERT_EQ(ar8000->NormalizeGroup(&group), 0);
    EXPECT_EQ(BanksOf(group).size(), 20u);
}

TEST(RadioGroups, UnevenBanksAndRadiosWithoutALayout) {
    auto r10 = Make(37);
    std::unique_ptr<Group> group(r10->ConstructEmptyGroup(1));
    const auto banks = BanksOf(*group);
    ASSERT_EQ(banks.size(), 18u);
    EXPECT_EQ(ChannelsOf(*banks[0]), 50);
    EXPECT_EQ(ChannelsOf(*banks[16]), 100);
    EXPECT_EQ(static_cast<Chan*>(banks[17]->Channels()[99])->parm.channel_number, 999);

    // No layout: the group cannot be transferred and is left as it was.
    Group other;
    other.AddObject(new Bank);
    EXPECT_NE(Make(125)->NormalizeGroup(&other), 0);
    EXPECT_EQ(other.Banks().size(), 1u);
    EXPECT_NE(r10->NormalizeGroup(nullptr), 0);
    std::unique_ptr<Group> bare(Make(125)->ConstructEmptyGroup(1));
    EXPECT_TRUE(bare->Banks().empty());
    EXPECT_EQ(bare->m_radioType, 125);
    // A DMA scanner's group holds systems, not banks.
    std::unique_ptr<Group> dma(Make(101)->ConstructEmptyGroup(1));
    EXPECT_TRUE(dma->Banks().empty());
}

TEST(RadioGroups, GroupDefaultCompletesEveryChannelAndRange) {
    auto pcr = Make(38);
    Group group;
    auto* bank = new Bank;
    auto* channel = NamedChannel("am", 10000000);
    channel->parm.modulation = MOD_AM;
    bank->AddObject(channel);
    group.AddObject(bank);
    Range range;
    range.parm.frequency = 100000000;
    range.parm.modulation = MOD_FM_W;
    pcr->ChannelDefault(&range);
    EXPECT_EQ(range.m_radioType, 38);
    EXPECT_EQ(range.parm.bandwidth, 2); // the PCR's 230 kHz filter

    pcr->GroupDefault(&group);
    EXPECT_EQ(group.m_radioType, 38);
    EXPECT_EQ(channel->parm.bandwidth, 4); // the PCR's AM filter
    pcr->ChannelDefault(static_cast<Object*>(nullptr));
    pcr->GroupDefault(nullptr);
}

} // namespace
