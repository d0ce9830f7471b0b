// A radio's operations on the data model's groups: empty groups shaped like its memory, the
// shaping of a group before a transfer and the defaults of its channels.
#include "dravik/radio.h"

#include <algorithm>
#include <string>

namespace {

bool IsChannel(const Object* object) {
    return object->Type() == OBJECT_TYPE_CHAN || object->Type() == OBJECT_TYPE_CHAN_ALT;
}

// The bank's name when the radio letters its banks and the bank has none.
void NameBank(const Radio& radio, Bank& bank, int bankIndex) {
    if (!bank.m_name.empty()) return;
    if (const char letter = radio.BankLetter(bankIndex)) bank.m_name = std::string("Bank ") + letter;
}

// The channels of `bank` shaped to `size`: channel objects past it are deleted, missing ones
// appended with the radio's defaults; every channel gets its number.
void ShapeBank(const Radio& radio, Bank& bank, int firstIndex, int size) {
    std::vector<Object*>& list = bank.Channels();
    int channels = 0;
    for (size_t i = 0; i < list.size();) {
        Object* object = list[i];
        if (!IsChannel(object)) {
            ++i; // ranges and other entries stay where they are
            continue;
        }
        if (channels >= size) {
            bank.RemoveObject(object);
            continue;
        }
        ++channels;
        ++i;
    }
    while (channels < size) {
        auto* channel = new Chan;
        radio.ChannelDefault(channel->parm);
        bank.AddObject(channel);
        ++channels;
    }
    int position = 0;
    for (Object* object : list) {
        if (!IsChannel(object)) continue;
        WORD bankNumber = 0, channelNumber = 0;
        if (radio.ChannelPosition(firstIndex + position++, bankNumber, channelNumber))
            static_cast<Chan*>(object)->parm.channel_number = channelNumber;
    }
}

void ApplyDefaults(const Radio& radio, Object* object) {
    radio.ChannelDefault(object);
    for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND})
        for (Object* child : object->List(list))
            ApplyDefaults(radio, child);
}

} // namespace

void Radio::ChannelDefault(Object* object) const {
    if (!object) return;
    if (object->Type() == OBJECT_TYPE_CHAN || object->Type() == OBJECT_TYPE_CHAN_ALT) {
        ChannelDefault(static_cast<Chan*>(object)->parm);
    } else if (object->Type() == OBJECT_TYPE_RANGE) {
        auto* range = static_cast<Range*>(object);
        range->m_radioType = type;
        ChannelDefault(range->parm);
    }
}

Group* Radio::ConstructEmptyGroup(int fill) const {
    auto* group = new Group;
    group->m_radioType = type;
    if (fill && banks && !(flags & RADIO_FLAG_DMA_PROFILES)) NormalizeGroup(group);
    return group;
}

int Radio::NormalizeGroup(Group* group) const {
    if (!group || banks == 0) return 1;
    group->m_radioType = type;
    std::vector<Object*>& list = group->Banks();
    // Banks past the radio's count go (with what they hold); objects that are not banks stay.
    int bankCount = 0;
    for (size_t i = 0; i < list.size();) {
        if (list[i]->Type() != OBJECT_TYPE_BANK) {
            ++i;
            continue;
        }
        if (bankCount >= banks) {
            group->RemoveObject(list[i]);
            continue;
        }
        ++bankCount;
        ++i;
    }
    for (; bankCount < banks; ++bankCount)
        group->AddObject(new Bank);

    int bankIndex = 0;
    int firstIndex = 0;
    for (Object* object : list) {
        if (object->Type() != OBJECT_TYPE_BANK) continue;
        auto* bank = static_cast<Bank*>(object);
        bank->m_bankNumber = static_cast<uint16_t>(firstBank + bankIndex);
        NameBank(*this, *bank, bankIndex);
        const int size = ChannelsInBank(bankIndex);
        ShapeBank(*this, *bank, firstIndex, size);
        firstIndex += size;
        ++bankIndex;
    }
    return 0;
}

void Radio::GroupDefault(Group* group) const {
    if (!group) return;
    group->m_radioType = type;
    ApplyDefaults(*this, group);
}
