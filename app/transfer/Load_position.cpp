// The walk over a group's banks and channels that steers a channel transfer.
#include "mfc/precompiled.h"

#include "transfer/Load.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"

#include <algorithm>

namespace {

// A radio with no banks counts as one bank holding all its channels, which also avoids a division
// by zero. The division drops any remainder: 1000 channels over 18 banks gives 55. With fewer
// channels than banks the result is 0, so callers test for that before they use it as a limit.
WORD PositionChannelsPerBank(const Radio& radio) {
    return radio.banks != 0 ? WORD(radio.totalChannels / radio.banks) : radio.totalChannels;
}

std::vector<Object*>& BankList(Object* node) {
    return node->List(OBJECT_LIST_MAIN);
}

Bank* BankAt(Object* node, std::size_t index) {
    std::vector<Object*>& banks = BankList(node);
    // Null covers two cases, an index past the end and an object that is not a Bank; callers treat
    // both as no bank here.
    return index < banks.size() ? dynamic_cast<Bank*>(banks[index]) : nullptr;
}

Chan* ChannelIn(Bank* bank, std::size_t index) {
    std::vector<Object*>& channels = bank->Channels();
    return index < channels.size() ? dynamic_cast<Chan*>(channels[index]) : nullptr;
}

Bank* NewBank(Object* node, const Radio& radio, std::size_t at) {
    auto* bank = new Bank;
    bank->m_bankNumber = WORD(at + radio.firstBank);
    node->AddObject(bank);
    std::vector<Object*>& banks = BankList(node);
    // AddObject appends; move the new bank to its place.
    if (at < banks.size() - 1) std::rotate(banks.begin() + long(at), banks.end() - 1, banks.end());
    return bank;
}

Chan* NewChannel(Bank* bank, const Radio* defaults) {
    auto* channel = new Chan;
    // Null defaults leave the channel with the values its constructor gave it.
    if (defaults != nullptr) defaults->ChannelDefault(channel);
    bank->AddObject(channel);
    return channel;
}

} // namespace

// Also moves the position on to the next bank when its channel index has run past the current one.
// The result is either a channel in the group or the loader's one scratch channel, which the next
// call overwrites, so it must be used before then.
Chan* CMemoryLoader::ChannelAtPosition(Object* radioNode, TransferPosition* position) {
    if (radioNode == nullptr || position == nullptr || m_radio == nullptr) return nullptr;
    const Radio& radio = *m_radio;
    if (!m_scratch) m_scratch = std::make_unique<Chan>();
    m_scratch->reset();
    radio.ChannelDefault(m_scratch.get());
    TransferPosition& p = *position;

    // A partial transfer follows the real length of each bank in the group, not the radio's
    // channels per bank, and creates nothing. Null means there is no channel at the position.
    if (p.partial != 0) {
        Bank* bank = BankAt(radioNode, p.bankIndex);
        if (bank == nullptr) return nullptr;
        if (p.channelIndex >= bank->Channels().size()) {
            ++p.bankIndex;
            p.channelIndex = 0;
            bank = BankAt(radioNode, p.bankIndex);
            if (bank == nullptr) return nullptr;
        }
        return ChannelIn(bank, p.channelIndex);
    }

    const WORD perBank = PositionChannelsPerBank(radio);
    // AdvancePosition only raises channelIndex, so the wrap is made here: at 50 channels per bank,
    // bank 0 index 50 becomes bank 1 index 0.
    if (perBank != 0 && p.channelIndex >= perBank) {
        ++p.bankIndex;
        p.channelIndex = 0;
    }
    if (p.direction == TRANSFER_PC_TO_RADIO) {
        Bank* bank = BankAt(radioNode, p.bankIndex);
        Chan* channel = bank != nullptr ? ChannelIn(bank, p.channelIndex) : nullptr;
        // A full download writes blank channels where the group has none.
        return channel != nullptr ? channel : m_scratch.get();
    }

    Bank* bank = nullptr;
    const Radio* defaults = &radio;
    if (p.insertMode != 0) {
        // Index 0 starts a new bank even where one exists, which pushes the old ones back; later
        // indexes find the bank made then. The place is capped at the list's length, so the new
        // bank goes at the end at most.
        bank = p.channelIndex == 0 ? nullptr : BankAt(radioNode, p.bankIndex);
        if (bank == nullptr)
            bank = NewBank(radioNode, radio, std::min<std::size_t>(p.bankIndex, BankList(radioNode).size()));
    } else if (p.appendMode != 0) {
        bank = BankAt(radioNode, p.bankIndex);
        if (bank == nullptr) bank = NewBank(radioNode, radio, BankList(radioNode).size());
        defaults = nullptr;
    } else {
        std::vector<Object*>& banks = BankList(radioNode);
        // The loop reads the live list, so each removal has to shorten it. Surplus banks, and
        // below them surplus channels, go from the back and the kept ones hold their places.
        while (banks.size() > radio.banks && !banks.empty())
            radioNode->RemoveObject(banks.back());
        bank = BankAt(radioNode, p.bankIndex);
        if (bank == nullptr) bank = NewBank(radioNode, radio, banks.size());
        std::vector<Object*>& channels = bank->Channels();
        while (perBank != 0 && channels.size() > perBank)
            bank->RemoveObject(channels.back());
    }
    Chan* channel = ChannelIn(bank, p.channelIndex);
    return channel != nullptr ? channel : NewChannel(bank, defaults);
}

// Returns 255 to stop and 0 to go on. The step is counted before the test, so with a channelCount
// of 1 the first call already stops.
BYTE CMemoryLoader::AdvancePosition(TransferPosition* position) {
    if (position == nullptr || m_radio == nullptr) return 255;
    Radio& radio = *m_radio;
    TransferPosition& p = *position;
    const WORD perBank = PositionChannelsPerBank(radio);
    radio.channelsPerBank = perBank;
    ++p.stepCount;
    if (p.stepCount >= p.channelCount) return 255;
    ++p.channelIndex;
    ++p.channel;
    if (perBank != 0) {
        // With straight numbering the bank follows from the channel number: first channel 0, first
        // bank 0 and 50 per bank put channel 120 in bank 2. Otherwise the channel number starts
        // again at each bank.
        if (radio.straightNumbering)
            p.bank = WORD((p.channel - radio.firstChannel) / perBank + radio.firstBank);
        else if (p.channel - radio.firstChannel >= perBank) {
            p.channel = radio.firstChannel;
            ++p.bank;
        }
    }
    return p.bank - radio.firstBank >= radio.banks ? 255 : 0;
}
