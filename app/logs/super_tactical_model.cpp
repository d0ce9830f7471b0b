/*
 * Turns the open radio windows into one flat, ordered list of cell items and keeps that list in
 * step with the scan reports. BuildItems walks each radio's scan document through Builder, and
 * CompareAndRefresh then tells whether the present list could be updated in place or has to be
 * replaced. IndexItems maps tags and names to list positions, and ApplyUpdates uses those maps to
 * find the cell a queued report belongs to. Positions tie it all together, so the indexes must be
 * rebuilt whenever items move. Drawing is reached only through the m_refreshCell callback.
 */
#include "mfc/precompiled.h"

#include "logs/super_tactical_model.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "dravik/profile_objects.h"
#include "dravik/trimmed_text.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The trunked system kinds: their DMA systems are shown by talk-group pool, the others by site.
bool TrunkedSystem(uint8_t kind) {
    // Kinds 0, 4, 5, 7 and 10 and those above 17 fall through to the site view in AddSystem.
    return kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 8 || kind == 9 ||
           (kind >= 11 && kind <= 17);
}

// The kinds whose cell shows the object's name.
bool NamedKind(uint32_t type) {
    // A range is the one kind Builder adds that is missing here, so its label stays empty.
    switch (type) {
    case OBJECT_TYPE_BANK:
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_USER:
    case ST_TYPE_RADIO:
    case OBJECT_TYPE_SITE:
    case OBJECT_TYPE_POOL:
    case OBJECT_TYPE_FREQ:
    case OBJECT_TYPE_TALK:
        return true;
    default:
        return false;
    }
}

// Appends items in display order, parents before their children. radioName_ holds the radio being
// walked, and Add copies it into each item, so it must be set before the first Add of a radio. The
// two containers belong to the caller and must outlive the builder.
class Builder {
public:
    Builder(STITEMArray& items, STObjectTable& objects) : items_(items), objects_(objects) {}

    void Clock() {
        // The clock keeps tag 0 and an empty radio name, so it never enters the tag index. Its
        // sample label only gives SearchLayout a realistic width.
        STITEM item;
        item.type = ST_TYPE_CLOCK;
        item.label = kSuperTacticalClockSample;
        items_.push_back(item);
    }

    void AddRadio(const SuperTacticalSource& source) {
        if (!source.root) return;
        radioName_ = source.rigTitle;
        // Passing false keeps the radio's root out of the object table, so the radio's own item
        // adds no entry for ObjectOf to find.
        STITEM& item = Add(*source.root, ST_TYPE_RADIO, false);
        item.label = source.rigTitle;
        item.info = source.root->m_info + source.modelName;
        // A group root is walked directly for its banks, while a roster root is a scan list whose
        // entries may be of mixed kinds. With another root type the radio gets its own cell and
        // nothing below it.
        switch (source.root->Type()) {
        case OBJECT_TYPE_GROUP:
            AddRadioBanks(*source.root);
            break;
        case OBJECT_TYPE_ROSTER:
            AddScanList(*source.root);
            break;
        default:
            break;
        }
    }

private:
    // A new item of `object` with the fields every kind has.
    STITEM& Add(Object& object, uint32_t type, bool enter) {
        STITEM item;
        item.radioName = radioName_;
        item.type = type;
        item.tag = object.m_id;
        item.color = SuperTacticalColour(object);
        item.name = object.m_name;
        item.info = object.m_info;
        if (Object* parent = object.Owner()) {
            item.parentTag = parent->m_id;
            item.parentName = parent->m_name;
        }
        if (NamedKind(type)) item.label = object.m_name;
        // The key is made from radioName and tag, so both must be filled in before this line. An
        // object reached twice in one radio yields two items but a single table entry.
        if (enter) objects_[SuperTacticalKey(item)] = &object;
        items_.push_back(item);
        // The reference points into the vector and is good only until the next Add, which may
        // reallocate. Callers therefore finish a parent's fields before they add its children.
        return items_.back();
    }

    void AddRadioBanks(Object& memory) {
        for (Object* bank : memory.List())
            if (bank->Type() == OBJECT_TYPE_BANK && !bank->IsEmpty()) AddBank(*bank);
    }

    void AddBank(Object& bank) {
        Add(bank, OBJECT_TYPE_BANK, true).option2 = SuperTacticalSwitchB(bank);
        // The bank's colour is handed down and replaces the colour Add read from each channel and
        // user, so a bank's cells share one colour.
        const uint8_t colour = SuperTacticalColour(bank);
        auto* banked = dynamic_cast<Bank*>(&bank);
        if (!banked) return;
        for (Object* channel : banked->Channels())
            if (!channel->IsEmpty() && dynamic_cast<Chan*>(channel)) AddChannel(*channel, colour);
        for (Object* user : banked->Users())
            if (!user->IsEmpty() && user->Type() == OBJECT_TYPE_USER) AddUserId(*user, colour);
    }

    void AddChannel(Object& object, uint8_t colour) {
        // A reference cast throws std::bad_cast on a mismatch, so both callers test with a pointer
        // cast first.
        auto& channel = dynamic_cast<Chan&>(object);
        STITEM& item = Add(channel, OBJECT_TYPE_CHAN, true);
        item.frequency = channel.parm.frequency;
        item.lockedOut = channel.m_lockout;
        item.permLockedOut = (channel.m_flags & kChannelPermanentLockOut) ? 255 : 0;
        item.option1 = SuperTacticalSwitchA(channel) ? 255 : 0;
        item.option2 = SuperTacticalSwitchB(channel);
        item.color = colour;
    }

    void AddUserId(Object& object, uint8_t colour) {
        auto& user = dynamic_cast<User&>(object);
        STITEM& item = Add(user, OBJECT_TYPE_USER, true);
        item.id = user.m_id;
        item.lockedOut = user.m_lockout ? 255 : 0;
        item.option2 = SuperTacticalSwitchB(user);
        item.color = colour;
    }

    void AddRange(Object& object) {
        auto& range = dynamic_cast<Range&>(object);
        STITEM& item = Add(range, OBJECT_TYPE_RANGE, true);
        item.rangeLow = range.parm.low_limit;
        item.rangeHigh = range.parm.high_limit;
        item.option1 = SuperTacticalSwitchA(range) ? 255 : 0;
        item.option2 = SuperTacticalSwitchB(range);
    }

    // Flattens the list: a group or bank entry expands into all its filled banks or channels, and
    // a profile into its systems. Slots without an object and empty objects are skipped.
    void AddScanList(Object& roster) {
        for (Object* entry : roster.List()) {
            auto* slot = dynamic_cast<Slot*>(entry);
            Object* object = slot ? slot->m_object : nullptr;
            if (!object || object->IsEmpty()) continue;
            switch (object->Type()) {
            case OBJECT_TYPE_GROUP:
                AddRadioBanks(*object);
                break;
            case OBJECT_TYPE_BANK:
                AddBank(*object);
                break;
            case OBJECT_TYPE_CHAN:
                // A channel listed on its own has no bank to take a colour from, so it gets colour
                // 0 whatever its own flags say.
                if (dynamic_cast<Chan*>(object)) AddChannel(*object, 0);
                break;
            case OBJECT_TYPE_RANGE:
                if (dynamic_cast<Range*>(object)) AddRange(*object);
                break;
            case OBJECT_TYPE_ROOT:
                AddProfile(*object);
                break;
            default:
                break;
            }
        }
    }

    void AddProfile(Object& profile) {
        for (Object* object : profile.List())
            if (auto* system = dynamic_cast<System*>(object); system && !system->IsEmpty())
                AddSystem(*system);
    }

    void AddSystem(System& system) {
        if (TrunkedSystem(system.m_systemKind)) {
            // GetNextPool takes no position, so the walk's place is kept inside the system. A
            // second walk over the same system from within this loop would disturb it; the site,
            // frequency and talk-group loops work the same way.
            for (Pool* pool = system.GetFirstPool(); pool; pool = system.GetNextPool())
                if (!pool->IsEmpty()) AddPool(*pool, system);
        } else {
            for (Site* site = system.GetFirstSite(); site; site = system.GetNextSite())
                if (!site->IsEmpty()) AddSite(*site, system);
        }
    }

    void AddSite(Site& site, System& system) {
        STITEM& item = Add(site, OBJECT_TYPE_SITE, true);
        item.ownId = site.m_id;
        item.systemType = system.m_systemKind;
        item.option1 = SuperTacticalState(AttenuatorOf(&site));
        // Read once from the site and given to each of its frequencies, as a bank does for its
        // channels.
        const uint8_t colour = SuperTacticalColour(site);
        for (Freq* frequency = site.GetFirstFreq(); frequency; frequency = site.GetNextFreq()) {
            if (frequency->IsEmpty()) continue;
            STITEM& entry = Add(*frequency, OBJECT_TYPE_FREQ, true);
            entry.frequency = frequency->m_frequency;
            entry.ownId = frequency->m_id;
            entry.parentId = site.m_id;
            entry.lockedOut = SuperTacticalState(LockoutOf(frequency));
            entry.option1 = SuperTacticalState(AttenuatorOf(frequency));
            entry.option2 = SuperTacticalState(RecordOf(frequency));
            entry.systemType = system.m_systemKind;
            entry.color = colour;
        }
    }

    void AddPool(Pool& pool, System& system) {
        STITEM& item = Add(pool, OBJECT_TYPE_POOL, true);
        item.ownId = pool.m_id;
        item.systemType = system.m_systemKind;
        const uint8_t colour = SuperTacticalColour(pool);
        for (Talk* talk = pool.GetFirstTalk(); talk; talk = pool.GetNextTalk()) {
            if (talk->IsEmpty()) continue;
            STITEM& entry = Add(*talk, OBJECT_TYPE_TALK, true);
            entry.id = talk->m_id;
            // ownId repeats the numeric part of the ID because CompareItems treats ownId as
            // identity: a talk group with a new number counts as a different item and forces a new
            // layout, not just a refresh.
            entry.ownId = talk->m_id.value;
            entry.parentId = pool.m_id;
            entry.lockedOut = SuperTacticalState(LockoutOf(talk));
            entry.option2 = SuperTacticalState(RecordOf(talk));
            entry.systemType = system.m_systemKind;
            entry.color = colour;
        }
    }

    STITEMArray& items_;
    STObjectTable& objects_;
    std::string radioName_;
};

} // namespace

uint8_t SuperTacticalState(const uint8_t* state) {
    return state && *state ? 255 : 0;
}

uint8_t SuperTacticalSwitchA(const Object& object) {
    return (object.m_flags2 & 0x1) ? 255 : 0;
}

uint8_t SuperTacticalSwitchB(const Object& object) {
    return (object.m_flags2 & 0x2) ? 255 : 0;
}

uint8_t SuperTacticalColour(const Object& object) {
    // For example, flags of 0xB2 shift to 0x0B, and the mask drops bit 7 of the original to leave
    // colour 3.
    return uint8_t((object.m_flags2 >> 4) & 7);
}

void SuperTacticalModel::BuildItems(const std::vector<SuperTacticalSource>& sources, STITEMArray& items,
                                    STObjectTable& objects) {
    // Items are appended and nothing is cleared, so pass empty containers for a fresh build. The
    // clock always comes first, followed by the radios in source order.
    Builder builder(items, objects);
    builder.Clock();
    for (const SuperTacticalSource& source : sources)
        builder.AddRadio(source);
}

int SuperTacticalModel::CompareItems(const STITEM& a, const STITEM& b) {
    // These fields decide identity, and any difference means the cell now stands for something
    // else. Radio names are compared without regard to case, so a change of case alone does not
    // force a new layout.
    if (a.tag != b.tag || a.type != b.type || a.ownId != b.ownId ||
        strcasecmp(a.radioName.c_str(), b.radioName.c_str()) != 0)
        return -1;
    // Each field compared here must also be copied in CompareAndRefresh; one left out there would
    // differ again on every rebuild and redraw its cell each time.
    const bool changed = scan_compare_id(a.id, b.id) != 0 || a.frequency != b.frequency ||
                         a.rangeLow != b.rangeLow || a.rangeHigh != b.rangeHigh ||
                         a.lockedOut != b.lockedOut || a.permLockedOut != b.permLockedOut ||
                         a.option1 != b.option1 || a.color != b.color || a.option2 != b.option2 ||
                         a.label != b.label || a.name != b.name || a.info != b.info;
    return changed ? 1 : 0;
}

void SuperTacticalModel::QueueUpdate(const std::string& rigTitle, uint8_t kind, const device& status,
                                     uint32_t value1, uint32_t value2) {
    STUPDATE update;
    update.tag = uint32_t(status.current_vfo.channel_tag);
    update.value1 = value1;
    update.value2 = value2;
    update.kind = kind;
    update.squelch = status.squelch_open;
    update.rigTitle = rigTitle;
    char alpha[20];
    // The precision stops reading after 16 characters, so the source text needs no terminator, and
    // 16 characters plus the null fit the 20 bytes. The padding is trimmed off again below.
    std::snprintf(alpha, sizeof alpha, "%-16.16s", reinterpret_cast<const char*>(status.text_1));
    update.alphaTag = TrimmedText(alpha, " ");
    m_queue.push_back(std::move(update));
    while (m_queue.size() > kQueueLimit)
        m_queue.pop_front();
}

void SuperTacticalModel::RefreshCell(int index) {
    if (!m_refreshCell) return;
    try {
        m_refreshCell(index);
    } catch (...) {
        // One cell that cannot be drawn must not stop the others.
    }
}

void SuperTacticalModel::ApplyUpdates() {
    // Reports stay queued while there are no items, up to the queue limit, and are applied once a
    // list exists.
    if (!m_items || m_items->empty()) return;
    STITEMArray& items = *m_items;
    m_applying = true;
    while (!m_queue.empty()) {
        // Copied and removed before any work, so each continue below moves on to the next report
        // instead of meeting the same one again.
        const STUPDATE update = m_queue.front();
        m_queue.pop_front();
        // Kinds 5, 6, 26 and 27 light the cell, kind 7 follows the squelch, and every other kind
        // leaves 0, which turns the cell off.
        uint8_t activity = 0;
        if (update.kind == 5 || update.kind == 6 || update.kind == 26 || update.kind == 27)
            activity = 255;
        else if (update.kind == 7)
            activity = update.squelch;

        const auto radio = m_nameIndex.find(update.rigTitle);
        if (radio == m_nameIndex.end()) continue;
        const int radioIndex = radio->second;
        bool found = false;
        int target = radioIndex;
        bool unchanged = false;
        const auto take = [&](int index) {
            STITEM& item = items[size_t(index)];
            // A repeated report changes nothing, so it ends here without a redraw and without
            // touching the radio's activeIndex.
            if (item.active == activity) {
                unchanged = true;
                return;
            }
            // hit is only ever set here, so it still marks the cell after active has gone back to
            // 0.
            if (activity) item.hit = 255;
            item.active = activity;
            RefreshCell(index);
            found = true;
            target = index;
        };
        // The tag is tried first because it identifies one object, while several cells of a radio
        // may share a name.
        if (update.tag != 0) {
            const auto byTag = m_keyIndex.find({update.rigTitle, update.tag});
            if (byTag != m_keyIndex.end()) take(byTag->second);
        }
        if (unchanged) continue;
        // A report without an alpha tag would match any unnamed cell of the radio.
        if (!found && !update.alphaTag.empty()) {
            const auto byName = m_nameIndex.find(TrimmedText(update.rigTitle + "::" + update.alphaTag, " "));
            if (byName != m_nameIndex.end()) take(byName->second);
            if (unchanged) continue;
        }
        STITEM& radioItem = items[size_t(radioIndex)];
        // Keeps one lit cell per radio. If activeIndex is 4 and a kind 5 report finds item 7, item
        // 7 is lit, item 4 is cleared and redrawn, and activeIndex becomes 7. A report that
        // matches no cell has the radio itself as target, so item 4 is still cleared.
        const int previous = radioItem.activeIndex;
        if (previous >= 0 && previous != target && previous < int(items.size())) {
            items[size_t(previous)].active = 0;
            RefreshCell(previous);
        }
        if (found) radioItem.activeIndex = target;
    }
    m_applying = false;
}

int SuperTacticalModel::CompareAndRefresh(const STITEMArray& fresh) {
    // The flag is consumed here, so a resize forces one new layout even if the items are
    // identical.
    if (m_resized) {
        m_resized = false;
        return -1;
    }
    if (!m_items || m_items->size() != fresh.size()) return -1;
    STITEMArray& items = *m_items;
    for (size_t i = 0; i < items.size(); ++i) {
        const int compared = CompareItems(items[i], fresh[i]);
        // Items before the mismatch have already been updated and redrawn by now; the caller is
        // expected to replace the list on -1.
        if (compared < 0) return -1;
        if (compared == 0) continue;
        STITEM& item = items[i];
        const STITEM& from = fresh[i];
        // Fields are copied one by one so that active, hit, activeIndex, row and col survive;
        // assigning the whole item would reset them to the fresh item's defaults.
        item.id = from.id;
        item.frequency = from.frequency;
        item.rangeLow = from.rangeLow;
        item.rangeHigh = from.rangeHigh;
        item.lockedOut = from.lockedOut;
        item.permLockedOut = from.permLockedOut;
        item.color = from.color;
        item.label = from.label;
        item.name = from.name;
        item.info = from.info;
        item.option1 = from.option1;
        item.option2 = from.option2;
        RefreshCell(int(i));
    }
    return 0;
}

Object* SuperTacticalModel::ObjectOf(const STITEM& item) const {
    if (!m_objects) return nullptr;
    const auto found = m_objects->find(SuperTacticalKey(item));
    return found == m_objects->end() ? nullptr : found->second;
}

void SuperTacticalModel::ClearIndexes() {
    m_keyIndex.clear();
    m_nameIndex.clear();
}

void SuperTacticalModel::IndexItems() {
    if (!m_items) return;
    // Items before the first radio, such as the clock, are filed under this name. After that, each
    // radio item sets the prefix for those behind it, so the list must keep a radio ahead of its
    // objects.
    std::string radioName = "NO_RIG";
    for (size_t i = 0; i < m_items->size(); ++i) {
        STITEM& item = (*m_items)[i];
        // Existing entries are overwritten but never removed, so call ClearIndexes first when the
        // list has changed. With duplicate tags or names the last item wins.
        if (item.tag != 0) m_keyIndex[SuperTacticalKey(item)] = int(i);
        std::string key;
        if (item.type == ST_TYPE_RADIO) {
            radioName = item.label;
            key = item.label;
        } else {
            // A channel labelled "Fire" on a radio titled "Base" is filed as "Base::Fire", the
            // same form ApplyUpdates builds from the rig title and alpha tag.
            key = radioName + "::" + TrimmedText(item.label, " ");
        }
        m_nameIndex[TrimmedText(key, " ")] = int(i);
    }
    m_indexed = true;
}

SuperTacticalModel::Layout SuperTacticalModel::SearchLayout(
    int width, int height, const STITEMArray& items,
    const std::function<int(const std::string& label, int textHeight)>& measure) {
    const int count = int(items.size());
    Layout layout;
    for (int h = 48; h >= 10; --h) {
        // Columns are rounded up so that every item has a cell. With 25 items in 800 by 480
        // pixels, a height of 48 gives 10 rows and 3 columns, a textWidth of 266 - 11 = 255, and
        // room for labels up to 255 - 50 = 205 pixels.
        layout.rows = height / h;
        if (layout.rows < 1) break;
        layout.cols = (count + layout.rows - 1) / layout.rows;
        if (layout.cols < 1) layout.cols = 1;
        const int textWidth = width / layout.cols - 11;
        // A smaller height may give more rows and so fewer, wider columns, which is why the search
        // goes on.
        if (textWidth < 48) continue;
        bool fits = true;
        for (const STITEM& item : items)
            if (measure(item.label, h) > textWidth - (h + 2)) {
                fits = false;
                break;
            }
        if (fits) {
            layout.textHeight = h;
            break;
        }
    }
    // If rows existed but no height fitted, this is skipped and the grid of the last height tried,
    // 10, is returned with textHeight still 0.
    if (layout.rows < 1 || layout.cols < 1) {
        // Too low for the smallest text: nine rows' worth of columns.
        layout.cols = (count + 8) / 9;
        if (layout.cols < 1) layout.cols = 1;
        // With 25 items this gives 3 columns and 9 rows.
        layout.rows = (count + layout.cols - 1) / layout.cols;
        layout.textHeight = 0;
    }
    return layout;
}
