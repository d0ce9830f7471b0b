// How each model numbers its banks and channels for the memory transfers.
#include "dravik/radio.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<Radio> Make(int type) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
    EXPECT_NE(radio, nullptr) << type;
    return radio;
}

TEST(RadioMemory, EveryTransferredTypeHasALayout) {
    const int transferred[] = {1,  2,  3,  14, 17, 18, 35, 36, 37, 43,  45,  47,  50,  51,  63,  64,  70, 71,
                               78, 82, 83, 89, 90, 91, 92, 94, 99, 101, 104, 106, 107, 128, 129, 131, 138};
    for (int type : transferred) {
        SCOPED_TRACE(type);
        auto radio = Make(type);
        ASSERT_GT(radio->banks, 0);
        EXPECT_GT(radio->channelsPerBank, 0);
        EXPECT_EQ(radio->totalChannels, radio->memoryChannels);
        const bool dma = radio->flags & RADIO_FLAG_DMA_PROFILES;
        // DMA scanners move systems in a programming session, which asks for the download bit.
        EXPECT_EQ(radio->transfer,
                  dma ? MEMORY_TRANSFER_DOWNLOAD : (MEMORY_TRANSFER_UPLOAD | MEMORY_TRANSFER_DOWNLOAD));
        EXPECT_NE(radio->systemKinds & 1, 0u);
    }
    EXPECT_EQ(Make(125)->banks, 0); // no row: no layout, callers report "Radio Capability"
}

TEST(RadioMemory, PositionsAreNumberedPerBankOrStraightThrough) {
    struct Case {
        int type;
        int index;
        bool exists;
        WORD bank;
        WORD channel;
    } cases[] = {
        {18, 0, true, 0, 0},
        {18, 49, true, 0, 49},
        {18, 50, true, 1, 0},
        {18, 999, true, 19, 49},
        {18, 1000, false, 0, 0},
        {63, 0, true, 1, 1},
        {63, 100, true, 2, 101},
        {63, 999, true, 10, 1000},
        {17, 29, true, 1, 30},
        {17, 30, true, 2, 31},
        // The R10's banks differ in size: sixteen of 50, then two of 100.
        {37, 799, true, 15, 799},
        {37, 800, true, 16, 800},
        {37, 899, true, 16, 899},
        {37, 900, true, 17, 900},
        {37, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " #" << c.index);
        auto radio = Make(c.type);
        WORD bank = 0, channel = 0;
        EXPECT_EQ(radio->ChannelPosition(c.index, bank, channel), c.exists);
        EXPECT_EQ(bank, c.bank);
        EXPECT_EQ(channel, c.channel);
    }
    auto r10 = Make(37);
    EXPECT_EQ(r10->banks, 18);
    EXPECT_EQ(r10->totalChannels, 1000);
    EXPECT_EQ(r10->ChannelsInBank(0), 50);
    EXPECT_EQ(r10->ChannelsInBank(17), 100);
    EXPECT_EQ(r10->ChannelsInBank(18), 0);
}

TEST(RadioMemory, ChannelAddressesFollowTheTransferRule) {
    struct Case {
        int type;
        WORD bank;
        WORD channel;
        DWORD address;
    } cases[] = {
        {28, 3, 12, 3012}, // R8500: bank x 1000 + channel
        {98, 0, 99, 99},   // R75 likewise
        {63, 2, 101, 101}, // straight numbering: the channel number
        {18, 1, 5, 55},    // per bank: bank x channels per bank + channel
        {18, 19, 49, 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.type)->ChannelAddress(c.bank, c.channel), c.address) << c.type;
}

TEST(RadioMemory, AorBanksAreLettered) {
    auto ar8000 = Make(18);
    EXPECT_EQ(ar8000->BankLetter(0), 'A');
    EXPECT_EQ(ar8000->BankLetter(9), 'J');
    EXPECT_EQ(ar8000->BankLetter(10), 'a');
    EXPECT_EQ(ar8000->BankLetter(19), 'j');
    EXPECT_EQ(ar8000->BankLetter(20), 0);
    EXPECT_EQ(ar8000->BankLetter(-1), 0);
    EXPECT_NE(ar8000->capabilities & RADIO_CAP_BANK_LETTERS, 0u);
    EXPECT_NE(Make(36)->capabilities & RADIO_CAP_BANK_NAMES, 0u);
    EXPECT_EQ(Make(63)->BankLetter(0), 'A'); // bank number 1 + 64
    EXPECT_EQ(Make(37)->BankLetter(0), 0);
}

TEST(RadioMemory, RadiosWithoutACommandSetForTheirMemorySayItIsNotAvailable) {
    DialogRecorder recorder;
    for (int type : {42, 46, 62, 75}) {
        auto radio = Make(type);
        recorder.Clear();
        EXPECT_NE(radio->Upload(nullptr, nullptr, 0xFFFFFFFF), 0);
        EXPECT_NE(radio->Download(nullptr, nullptr), 0);
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 2u) << type;
        EXPECT_EQ(boxes[0].caption, "Radio Capability");
        EXPECT_NE(boxes[0].text.find("not available"), std::string::npos);
    }
}

} // namespace
