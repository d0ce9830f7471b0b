// A radio's operations on the data model's groups: empty groups shaped like its memory, the
// shaping of a group before a transfer and the defaults of its channels.
#include "dravik/radio.h"

#include "dravik/frequency_format.h"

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
// appended with the radio's defaults.
void ShapeBank(const Radio& radio, Bank& bank, int size) {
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
    for (Object* object : list) {
        if (object->Type() != OBJECT_TYPE_BANK) continue;
        ShapeBank(*this, *static_cast<Bank*>(object), ChannelsInBank(bankIndex));
        ++bankIndex;
    }
    EnumerateGroup(group);
    return 0;
}

void Radio::EnumerateGroup(Group* group) const {
    if (!group) return;
    int bankIndex = 0;
    int firstIndex = 0;
    for (Object* object : group->Banks()) {
        if (object->Type() != OBJECT_TYPE_BANK) continue;
        auto* bank = static_cast<Bank*>(object);
        bank->m_bankNumber = static_cast<uint16_t>(firstBank + bankIndex);
        NameBank(*this, *bank, bankIndex);
        int position = 0;
        for (Object* entry : bank->Channels()) {
            if (!IsChannel(entry)) continue;
            const int index = firstIndex + position;
            WORD bankNumber = 0, channelNumber = 0;
            if (!ChannelPosition(index, bankNumber, channelNumber))
                channelNumber = static_cast<WORD>(firstChannel + (straightNumbering ? index : position));
            static_cast<Chan*>(entry)->parm.channel_number = channelNumber;
            ++position;
        }
        firstIndex += position;
        ++bankIndex;
    }
}

int Radio::ConvertFreq(const char* text, DWORD* hz, int unit) const {
    return convert_frequency(text, hz, unit);
}

void Radio::GroupDefault(Group* group) const {
    if (!group) return;
    group->m_radioType = type;
    ApplyDefaults(*this, group);
}
