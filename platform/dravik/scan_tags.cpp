#include "dravik/scan_tags.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object.h"

#include <unordered_set>
#include <vector>

bool IsTaggedKind(uint32_t type) {
    switch (type) {
    case OBJECT_TYPE_BANK:
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_CHAN_ALT:
    case OBJECT_TYPE_RANGE:
    case OBJECT_TYPE_ROOT:
    case OBJECT_TYPE_SYSTEM:
    case OBJECT_TYPE_SITE:
    case OBJECT_TYPE_FREQ:
    case OBJECT_TYPE_TALK:
        return true;
    default:
        return false;
    }
}

void WalkObjects(Object* root, const std::function<void(Object*)>& visit) {
    if (!root) return;
    visit(root);
    for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND})
        for (Object* child : root->List(list))
            WalkObjects(child, visit);
}

void SetObjectTag(Object* object, uint32_t tag) {
    object->m_id = tag;
    if (auto* chan = dynamic_cast<Chan*>(object))
        chan->parm.channel_tag = int32_t(tag);
    else if (auto* range = dynamic_cast<Range*>(object))
        range->parm.channel_tag = int32_t(tag);
}

int AssignRosterTags(Roster& roster) {
    // The walk follows the look-up's order, so an object keeps its tag exactly when the
    // look-up would find it by that tag; every other tagged object gets a tag nobody holds.
    std::unordered_set<uint32_t> used;
    std::vector<Object*> retag;
    uint32_t highest = 0;
    for (Object* child : roster.List()) {
        auto* slot = dynamic_cast<Slot*>(child);
        if (!slot || !slot->m_object) continue;
        WalkObjects(slot->m_object, [&](Object* object) {
            const uint32_t id = object->m_id;
            const bool tagged = IsTaggedKind(object->Type());
            if (id != 0 && used.insert(id).second) {
                if (id != 0xFFFFFFFFu && id > highest) highest = id;
                if (!tagged || IsUsableTag(id)) return;
            } else if (!tagged) {
                return;
            }
            retag.push_back(object);
        });
    }
    uint32_t next = highest;
    for (Object* object : retag) {
        do {
            ++next;
        } while (!IsUsableTag(next) || used.count(next));
        used.insert(next);
        SetObjectTag(object, next);
    }
    // Chan and range records carry the tag twice; a record that disagrees with its object is
    // put right, so the program and the look-up speak of the same tag.
    for (Object* child : roster.List())
        if (auto* slot = dynamic_cast<Slot*>(child); slot && slot->m_object)
            WalkObjects(slot->m_object, [](Object* object) {
                if (IsTaggedKind(object->Type())) SetObjectTag(object, object->m_id);
            });
    return int(retag.size());
}
