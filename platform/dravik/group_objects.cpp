/*
 * Saves, loads and edits the objects of group, channel and range files. Each Exchange runs the
 * base class first and then hands its own fields to the stream; one routine serves both
 * directions, so the order of the calls is the file layout. ListFor names the list that takes a
 * child of a given type, and scan_fetch_blob asks it where to search. A channel's or range's
 * tuning data sits in parm, which SetParm overwrites whole and reset zeroes.
 */
#include "dravik/group_objects.h"

#include "dravik/field_stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

Blob::Blob(uint32_t kind, uint32_t size, uint8_t fill, uint32_t type)
    : Object(type), m_kind(kind), m_data(size, fill) {}

void Blob::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.u32(m_kind);
    s.run(m_data);
}

void Blob::Grow(uint32_t size, uint8_t fill) {
    // Growing can move the bytes, so a pointer taken from Data() before this call may no longer be
    // valid.
    if (m_data.size() < size) m_data.resize(size, fill);
}

Blob* scan_fetch_blob(Object* owner, uint32_t kind, int create, uint32_t size) {
    if (!owner) return nullptr;
    for (Object* child : owner->List(owner->ListFor(OBJECT_TYPE_BLOB))) {
        // The list can hold other classes: a Bank keeps everything but users in its main list, so
        // blobs lie there among the channels and the cast skips those.
        auto* blob = dynamic_cast<Blob*>(child);
        if (blob && blob->m_type == OBJECT_TYPE_BLOB && blob->m_kind == kind) {
            blob->Grow(size, 0xFF);
            return blob;
        }
    }
    if (!create) return nullptr;
    auto* blob = new Blob(kind, size, 0xFF);
    owner->AddObject(blob, 1);
    return blob;
}

void Group::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.u16(m_radioType);
}

int Group::ListFor(uint32_t childType) const {
    return childType == OBJECT_TYPE_BLOB ? OBJECT_LIST_SECOND : OBJECT_LIST_MAIN;
}

void Bank::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.u16(m_bankNumber);
    s.u8(m_trunkType);
    s.u32(m_bankFlags);
    s.array(m_fleetMap);
    s.u32(m_baseFrequency);
    s.u32(m_bandPlanStep);
    s.i32(m_bandPlanOffset);
    // Banks saved before the delay and option 5 were kept read them as 0.
    if (s.IsStoring() || s.Version() >= 2) {
        s.i16(m_bankDelay);
        s.u8(m_option5Flag);
    }
    // A version 2 bank ends before these arrays; reading them anyway would eat into whatever
    // follows it in the stream.
    if (s.IsStoring() || s.Version() >= 3) {
        s.array(m_morePlanBase);
        s.array(m_morePlanStep);
        s.array(m_morePlanOffset);
    }
}

int Bank::ListFor(uint32_t childType) const {
    return childType == OBJECT_TYPE_USER ? OBJECT_LIST_SECOND : OBJECT_LIST_MAIN;
}

Chan::Chan(uint32_t type) : Object(type) {
    reset();
}

void Chan::Exchange(FieldStream& s) {
    Object::Exchange(s);
    // The record goes out as its 129 raw bytes, so any change to the struct's layout changes the
    // file format.
    s.bytes(&parm, sizeof parm);
    s.array(m_markers);
    // Channels saved before the call sign was kept read it as empty, and those saved before the
    // frequency record's numbers were kept read them as 0.
    if (s.IsStoring() || s.Version() >= 2) s.text(m_callSign);
    if (s.IsStoring() || s.Version() >= 3) {
        s.u32(m_lcn);
        s.u32(m_tfqValue6);
        s.u32(m_linkIndex);
        s.u16(m_hexCode);
        s.u16(m_numberTag);
    }
}

bool Chan::IsEmpty() const {
    return parm.frequency == 0 && Object::IsEmpty();
}

void Chan::SetParm(const scan_vfo_record* record) {
    if (record) std::memcpy(&parm, record, sizeof parm);
}

// The constructor relies on this, since parm has no initializer. Name, info, flags, lockout and
// children stay.
void Chan::reset() {
    std::memset(&parm, 0, sizeof parm);
    std::memset(m_markers, 0, sizeof m_markers);
    m_callSign.clear();
    m_lcn = 0;
    m_tfqValue6 = 0;
    m_linkIndex = 0;
    m_hexCode = 0;
    m_numberTag = 0;
}

// Copies field by field, so a field added to Chan must be added here too or it is silently lost.
void Chan::Assign(const Chan& from) {
    if (&from == this) return;
    m_name = from.m_name;
    m_info = from.m_info;
    parm = from.parm;
    std::copy(std::begin(from.m_markers), std::end(from.m_markers), std::begin(m_markers));
    m_callSign = from.m_callSign;
    m_lockout = from.m_lockout;
    m_flags = from.m_flags;
    m_flags2 = from.m_flags2;
    m_lcn = from.m_lcn;
    m_tfqValue6 = from.m_tfqValue6;
    m_linkIndex = from.m_linkIndex;
    m_hexCode = from.m_hexCode;
    m_numberTag = from.m_numberTag;
}

void Range::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.bytes(&parm, sizeof parm);
    s.u16(m_radioType);
    s.u16(m_number);
    s.u8(m_alarmLevel);
}

bool Range::IsEmpty() const {
    return parm.frequency == 0 && parm.low_limit == 0 && parm.high_limit == 0;
}

void Range::SetParm(const scan_vfo_record* record) {
    if (record) std::memcpy(&parm, record, sizeof parm);
}

// Only the tuning record is cleared; radio type, number and alarm level stay, and IsEmpty ignores
// them.
void Range::reset() {
    std::memset(&parm, 0, sizeof parm);
}

void User::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.bytes(&m_id, sizeof m_id);
    s.u8(m_baFlags);
    s.u8(m_idOption);
    s.u8(m_idOptionCompanion);
}
