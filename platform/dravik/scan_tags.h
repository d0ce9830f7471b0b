// Channel tags: the 32-bit ids by which a scan program's channels and list entries name the
// objects of a scan list, and by which the engine's hits and lock-outs find them again.
#pragma once

#include <cstdint>
#include <functional>

class Object;
class Roster;

// Kinds that carry a tag into a scan program (channels, ranges, banks, and a DMA profile's
// root, systems, sites, frequencies and talk groups).
bool IsTaggedKind(uint32_t type);

// Tags the engine cannot take: 0 is "no tag", and -1 addresses every channel.
inline bool IsUsableTag(uint32_t tag) {
    return tag != 0 && tag != 0xFFFFFFFFu;
}

// Every object below `root` (itself included) in the order `Object::Locate` searches.
void WalkObjects(Object* root, const std::function<void(Object*)>& visit);

// Sets an object's tag: its id, and for a channel or range also the tag in its tuning record.
void SetObjectTag(Object* object, uint32_t tag);

// Roster::AssignTag over the roster's loaded entries.
int AssignRosterTags(Roster& roster);
