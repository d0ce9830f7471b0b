// The walk over a group's banks and channels: where each position lands in the group per
// mode and direction, and how the radio side's bank and channel numbers move.
#include "mfc/tests/ui_environment.h"

#include "transfer/Load.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"

#include <gtest/gtest.h>

namespace {

// A radio of 3 banks of 2 channels, banks and channels numbered from 1.
Radio* SmallRadio(bool straight = false) {
    // The tests drive CMemoryLoader through two calls in turn: ChannelAtPosition gives the group's
    // channel for the current position, and AdvancePosition moves on and answers 255 at the end. A
    // TransferPosition carries direction, mode flags, indices and radio numbers between the calls,
    // so it must be set up before the walk starts. Flags are 255 for on and 0 for off. Groups
    // longer or shorter than the small radio show where banks and channels are cut, added or left
    // alone.
    auto* radio = new Radio;
    radio->banks = 3;
    radio->totalChannels = 6;
    radio->firstBank = 1;
    radio->firstChannel = 1;
    radio->straightNumbering = straight;
    return radio;
}

Group* GroupWith(std::initializer_list<int> channelsPerBank) {
    auto* group = new Group;
    WORD number = 1;
    for (int count : channelsPerBank) {
        auto* bank = new Bank;
        bank->m_bankNumber = number;
        // The number moves on here, before the channels are made, so the first bank's first
        // channel gets 100000000 + 2 * 1000 + 0 = 100002000. Frequencies are distinct and never 0,
        // which tells the group's own channels from empty ones.
        bank->m_name = "bank " + std::to_string(number++);
        for (int i = 0; i < count; ++i) {
            auto* channel = new Chan;
            channel->parm.frequency = DWORD(100000000 + number * 1000 + i);
            bank->AddObject(channel);
        }
        group->AddObject(bank);
    }
    return group;
}

class PositionWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        loader.m_radio = SmallRadio();
        position.radio = loader.m_radio;
        // Six positions cover the whole radio, 3 banks of 2 channels.
        position.channelCount = 6;
        position.channel = position.radioStartChannel = 1;
        position.bank = position.radioStartBank = 1;
    }
    // The channel each position gives, until the walk ends.
    std::vector<Chan*> Walk(Object* group) {
        std::vector<Chan*> out;
        for (;;) {
            // Either call can end the walk: there is no channel for the position, or the advance
            // answers 255. The channel is stored before advancing, so the last position is still
            // included.
            Chan* channel = loader.ChannelAtPosition(group, &position);
            if (channel == nullptr) break;
            out.push_back(channel);
            if (loader.AdvancePosition(&position) == 255) break;
        }
        return out;
    }
    std::vector<std::string> BankNames(Group& group) {
        std::vector<std::string> out;
        for (Object* bank : group.Banks())
            out.push_back(bank->m_name);
        return out;
    }

    CMemoryLoader loader;
    TransferPosition position;
};

TEST_F(PositionWalkTest, AReplacingUploadShapesTheGroupToTheRadioFirst) {
    std::unique_ptr<Group> group(GroupWith({3, 1, 2, 2, 2}));
    position.direction = TRANSFER_RADIO_TO_PC;
    Chan* first = loader.ChannelAtPosition(group.get(), &position);
    // The extra banks went before the first channel was stored; the first bank's third
    // channel went too.
    EXPECT_EQ(group->Banks().size(), 3u);
    EXPECT_EQ(static_cast<Bank*>(group->Banks()[0])->Channels().size(), 2u);
    EXPECT_EQ(first, static_cast<Bank*>(group->Banks()[0])->Channels()[0]);
    // The first position was already taken above, so the walk starts at the second and yields 5 of
    // the 6 channels.
    loader.AdvancePosition(&position);
    const auto rest = Walk(group.get());
    EXPECT_EQ(rest.size(), 5u);
    EXPECT_EQ(static_cast<Bank*>(group->Banks()[1])->Channels().size(), 2u) << "the short bank is filled up";
}

TEST_F(PositionWalkTest, InsertPutsNewBanksBeforeTheGroupsOwnAndAppendAfterThem) {
    std::unique_ptr<Group> inserted(GroupWith({2}));
    position.direction = TRANSFER_RADIO_TO_PC;
    // Replacing is what a fresh position does, as the test above relies on, so it has to be
    // switched off before inserting or appending.
    position.replaceMode = 0;
    position.insertMode = 255;
    // Four channels at two per bank make two new banks, which show up with empty names.
    position.channelCount = 4;
    EXPECT_EQ(Walk(inserted.get()).size(), 4u);
    EXPECT_EQ(BankNames(*inserted), (std::vector<std::string>{"", "", "bank 1"}));

    std::unique_ptr<Group> appended(GroupWith({2}));
    // The first walk left its indices and the insert flag behind, so appending starts from a new
    // position, and the radio has to be set again.
    position = TransferPosition{};
    position.radio = loader.m_radio;
    position.direction = TRANSFER_RADIO_TO_PC;
    position.replaceMode = 0;
    position.appendMode = 255;
    position.channelCount = 4;
    position.bank = position.channel = 1;
    position.bankIndex = 1; // what the options set: the group's bank count
    EXPECT_EQ(Walk(appended.get()).size(), 4u);
    EXPECT_EQ(BankNames(*appended), (std::vector<std::string>{"bank 1", "", ""}));
    // The appended bank is numbered after the group's own bank 1.
    EXPECT_EQ(static_cast<Bank*>(appended->Banks()[1])->m_bankNumber, 2);
}

TEST_F(PositionWalkTest, AFullDownloadWritesTheScratchChannelWhereTheGroupHasNone) {
    std::unique_ptr<Group> group(GroupWith({1}));
    position.direction = TRANSFER_PC_TO_RADIO;
    const auto channels = Walk(group.get());
    ASSERT_EQ(channels.size(), 6u);
    EXPECT_EQ(channels[0]->Frequency(),
              static_cast<Chan*>(static_cast<Bank*>(group->Banks()[0])->Channels()[0])->Frequency());
    // The group fills only the first of six positions. The other five give an empty channel with
    // frequency 0, so the radio's remaining memories are covered as well.
    for (std::size_t i = 1; i < channels.size(); ++i)
        EXPECT_EQ(channels[i]->Frequency(), 0u) << i;
    EXPECT_EQ(group->Banks().size(), 1u) << "a download never changes the group's shape";
}

TEST_F(PositionWalkTest, APartialWalkVisitsOnlyTheGroupsOwnChannels) {
    std::unique_ptr<Group> group(GroupWith({1, 3}));
    position.direction = TRANSFER_PC_TO_RADIO;
    position.partial = 255;
    // The count lies above the group's 1 + 3 = 4 channels, so the group running out ends the walk,
    // not the count. The second bank's third channel is visited although the radio has two per
    // bank.
    position.channelCount = 10;
    const auto channels = Walk(group.get());
    EXPECT_EQ(channels.size(), 4u);
}

TEST_F(PositionWalkTest, TheRadioSideNumbersMovePerBankOrStraightThrough) {
    struct Step {
        WORD bank;
        WORD channel;
    };
    std::vector<Step> perBank;
    for (int i = 0; i < 5; ++i) {
        // The start at bank 1, channel 1 is not recorded. After channel 2 the bank goes up and the
        // channel returns to the radio's first, so {1, 2} is followed by {2, 1}.
        ASSERT_EQ(loader.AdvancePosition(&position), 0);
        perBank.push_back({position.bank, position.channel});
    }
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(perBank[i].bank, expected[i].first) << i;
        EXPECT_EQ(perBank[i].channel, expected[i].second) << i;
    }
    EXPECT_EQ(loader.AdvancePosition(&position), 255) << "the channel count is reached";
    // SmallRadio leaves this field alone; the walk derives it as 6 / 3 = 2.
    EXPECT_EQ(loader.m_radio->channelsPerBank, 2);

    delete loader.m_radio;
    loader.m_radio = SmallRadio(true);
    // The reset also drops the position's pointer to the radio just deleted.
    position = TransferPosition{};
    // A count far above six lets the radio's last bank end the walk instead.
    position.channelCount = 100;
    position.bank = position.channel = 1;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(loader.AdvancePosition(&position), 0);
    // With straight numbering the channel does not restart in a new bank: five steps from 1 reach
    // 6, which lies in bank (6 - 1) / 2 + 1 = 3.
    EXPECT_EQ(position.channel, 6);
    EXPECT_EQ(position.bank, 3);
    EXPECT_EQ(loader.AdvancePosition(&position), 255) << "past the radio's last bank";
}

} // namespace
