/*
 * Streams the objects of a scanner profile, names them, finds their children and hands out the
 * state bytes they share with the scanner. One Exchange per class serves both reading and storing:
 * it runs its base class first and then its own fields, so the order and width of the calls are
 * the stored format. Children lie in one mixed list of the parent, and the typed walks and the
 * settings node lookups pick theirs out of it.
 */
#include "dravik/profile_objects.h"

#include "dravik/field_stream.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

// These three come before the fields of every derived class. The time of the last lock-out change
// is left out, as it counts for the session only.
void DRMBase::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.u32(m_scannerIndex);
    s.u32(m_forwardIndex);
    s.u32(m_reverseIndex);
}

// Compares with the owner's children in both of its lists; an object without an owner has no
// siblings and takes any name. The text is stored as given, so it should go through
// NormalizeAlphaTag first: "Fire " and "Fire" count as different names here.
int DRMBase::SetAlphaTag(const std::string& text, int force) {
    if (!force && m_owner) {
        for (int list = 0; list < 2; ++list)
            for (const Object* sibling : m_owner->List(list))
                if (sibling != this && sibling->m_type == m_type &&
                    strcasecmp(sibling->m_name.c_str(), text.c_str()) == 0)
                    return 1;
    }
    m_name = text;
    return 0;
}

// Blanks inside the name stay: " Fire, North " becomes "Fire  North", with two blanks where the
// comma and its blank were.
int DRMBase::NormalizeAlphaTag(std::string& text) {
    std::replace(text.begin(), text.end(), ',', ' ');
    // Without the cast, bytes above 0x7F are negative where char is signed and would be blanked as
    // control characters.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return 1;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() > kAlphaTagLength) {
        text.resize(kAlphaTagLength);
        // The cut can end on a blank: "Washington Fire Dept" is cut to 16 characters, "Washington
        // Fire ", and ends up with 15. The first character is not blank by now, so something is
        // always left.
        text.erase(text.find_last_not_of(' ') + 1);
    }
    return 0;
}

void DRMBase::CleanupAlphaTag() {
    NormalizeAlphaTag(m_name);
}

void Root::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    s.text(m_model);
    s.text(m_uploadNote);
    s.array(m_memoryStatus);
    s.u32(m_remainingBlocks);
    s.u8(m_radioType);
}

// The first node of the kind in stored order is taken. For a node that exists, `fill` matters only
// for bytes added at its end; what it holds stays.
DRMBlob* Root::FetchBlob(uint32_t subKind, uint8_t fill, uint32_t size) {
    for (Object* child : List())
        if (auto* blob = dynamic_cast<DRMBlob*>(child); blob && blob->m_kind == subKind) {
            blob->Grow(size, fill);
            return blob;
        }
    auto* blob = new DRMBlob(subKind, size, fill);
    AddObject(blob, 1);
    return blob;
}

DRMBlob* Root::FindBlob(uint32_t subKind, uint32_t size) {
    for (Object* child : List())
        if (auto* blob = dynamic_cast<DRMBlob*>(child); blob && blob->m_kind == subKind) {
            blob->Grow(size, 0xFF);
            return blob;
        }
    return nullptr;
}

// Starts the walk over, so one walk serves one loop at a time: a second loop over the same kind of
// child of the same parent moves the first one's place.
Object* ChildWalk::First(Object* owner, uint32_t type) {
    owner_ = owner;
    type_ = type;
    at_ = 0;
    return Next();
}

// The place is an index into the live list. Removing the child just returned makes the walk skip
// one: with A, B, C the index is 1 after A, and once A is gone it points at C. Before First there
// is no owner and the answer is null.
Object* ChildWalk::Next() {
    if (!owner_) return nullptr;
    const std::vector<Object*>& list = owner_->List();
    while (at_ < list.size()) {
        Object* child = list[at_++];
        if (child->m_type == type_) return child;
    }
    return nullptr;
}

void System::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    s.u8(m_systemKind);
    s.u8(m_siteType);
    s.u32(m_linkIndex);
    s.u32(m_sequenceNumber);
    s.u8(m_quickKey);
    s.u8(m_startKey);
    s.u16(m_holdTime);
    s.u8(m_lockedOut);
    s.u8(m_delay);
    s.u8(m_sinFlag7);
    s.u8(m_optionFlag);
    s.u8(m_p25Mode);
    s.u8(m_p25Threshold);
    s.i16(m_range);
    s.u8(m_locationEnabled);
    s.u8(m_modulation);
    s.u8(m_attenuation);
    s.array(m_trunkOptions);
    s.u8(m_trnAlertTone);
    s.u8(m_trnAlertLevel);
    s.u8(m_fleetMapPreset);
    s.array(m_fleetMap);
    s.bytes(m_quickKeyGroups, sizeof m_quickKeyGroups);
    // The bytes come from the stream and may fill the whole array; the last is forced to zero so
    // that the text always ends.
    m_quickKeyGroups[sizeof m_quickKeyGroups - 1] = '\0';
    s.array(m_bandPlanBase);
    s.array(m_bandPlanSpacing);
    s.array(m_bandPlanOffset);
    s.u16(m_numberTag);
    s.u16(m_sinValue22);
    s.u8(m_alertColor);
    s.u8(m_alertPattern);
    s.u16(m_hexCode);
    s.u32(m_systemFlags);
    // Files written before the chains and position were kept read them as 0.
    if (s.IsStoring() || s.Version() >= 2) {
        // An older stream has no bytes for these, and reading on would take whatever follows for
        // them. They are skipped, not cleared: the 0 is the member's initial value, so an old
        // stream must be read into a fresh object.
        s.u32(m_headIndex);
        s.u32(m_tailIndex);
        s.u32(m_poolHeadIndex);
        s.u32(m_poolTailIndex);
        s.u32(m_trnIndex3);
        s.u32(m_trnIndex4);
        s.i32(m_latitude);
        s.i32(m_longitude);
        s.u8(m_sinValue20);
        s.u8(m_sinValue21);
    }
}

Site* System::GetFirstSite() {
    // The cast rests on the type tag the walk has matched, which Site's constructor sets; null
    // passes through.
    return static_cast<Site*>(sites_.First(this, OBJECT_TYPE_SITE));
}
Site* System::GetNextSite() {
    return static_cast<Site*>(sites_.Next());
}
Pool* System::GetFirstPool() {
    // Pools have a walk of their own, so a loop over them can run inside a loop over the sites.
    return static_cast<Pool*>(pools_.First(this, OBJECT_TYPE_POOL));
}
Pool* System::GetNextPool() {
    return static_cast<Pool*>(pools_.Next());
}

// No version is asked here, so every stored site must hold all of these fields; a new one would
// need a check like System's.
void Site::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    s.u8(m_siteType);
    s.u32(m_linkIndex);
    s.u32(m_headIndex);
    s.u32(m_tailIndex);
    s.u32(m_sequenceNumber);
    s.u16(m_holdTime);
    s.u8(m_lockedOut);
    s.u8(m_modulation);
    s.u8(m_attenuation);
    s.u8(m_controlChannelOnly);
    s.u8(m_p25Mode);
    s.u8(m_p25Threshold);
    s.u8(m_quickKey);
    s.u8(m_startKey);
    s.i32(m_latitude);
    s.i32(m_longitude);
    s.i16(m_range);
    s.u8(m_locationEnabled);
    s.u32(m_siteFlags);
    s.u8(m_bandPlanMode);
    s.u16(m_sifValue19);
    s.array(m_mbpBase);
    s.array(m_mbpSpacing);
    s.array(m_mbpOffset);
    s.array(m_abpBase);
    s.array(m_abpSpacing);
    s.array(m_customLower);
    s.array(m_customUpper);
    s.array(m_customStep);
    s.array(m_customOffset);
}

Freq* Site::GetFirstFreq() {
    return static_cast<Freq*>(freqs_.First(this, OBJECT_TYPE_FREQ));
}
Freq* Site::GetNextFreq() {
    return static_cast<Freq*>(freqs_.Next());
}

void Pool::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    s.u8(m_quickKey);
    s.u8(m_lockedOut);
    s.u32(m_linkIndex);
    s.u32(m_headIndex);
    s.u32(m_tailIndex);
    s.u32(m_sequenceNumber);
}

Talk* Pool::GetFirstTalk() {
    return static_cast<Talk*>(talks_.First(this, OBJECT_TYPE_TALK));
}
Talk* Pool::GetNextTalk() {
    return static_cast<Talk*>(talks_.Next());
}

void LocAlert::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    s.u32(m_sequenceNumber);
    s.u8(m_alertType);
    s.u8(m_alertFlag);
    s.u8(m_linValue4);
    s.u8(m_linValue5);
    s.i32(m_latitude);
    s.i32(m_longitude);
    s.u16(m_linValue11);
    s.u16(m_linValue12);
    s.u16(m_linValue13);
    s.u8(m_alertColor);
    s.u8(m_linSetValue13);
}

void Freq::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    s.u32(m_frequency);
    s.u8(m_modulation);
    s.u32(m_toneCode);
    s.u16(m_toneFlags);
    s.u8(m_toneKind);
    s.u8(m_toneLockout);
    s.u8(m_lockedOut);
    s.u8(m_priority);
    s.u8(m_attenuation);
    s.u8(m_optionFlag);
    s.u8(m_audioMode);
    s.u32(m_lcn);
    s.u32(m_tfqValue6);
    s.u32(m_linkIndex);
    s.u16(m_hexCode);
    s.u16(m_numberTag);
    s.i16(m_offsetValue);
    // Files written before the alert fields were kept read them as 0.
    if (s.IsStoring() || s.Version() >= 2) {
        s.u8(m_alertTone);
        s.u8(m_alertLevel);
        s.u8(m_alertColor);
        s.u8(m_alertPattern);
    }
}

void Talk::Exchange(FieldStream& s) {
    DRMBase::Exchange(s);
    // The id goes as the raw bytes of the record, so the size and layout of IdRecord are part of
    // the stored format.
    s.bytes(&m_id, sizeof m_id);
    s.u8(m_lockedOut);
    s.u8(m_priority);
    s.u8(m_alertTone);
    s.u8(m_alertLevel);
    s.u8(m_optionFlag);
    s.u8(m_audioMode);
    s.u16(m_numberTag);
    s.u8(m_alertColor);
    s.u8(m_alertPattern);
    s.i16(m_offsetValue);
    s.u32(m_linkIndex);
}

namespace {

// The byte `field` of `object` when it is of `Kind`; null otherwise.
template <class Kind> uint8_t* FieldOf(Object* object, uint8_t Kind::*field) {
    // The class itself is checked, not just the type tag, so an object whose tag does not match
    // its class gives null. The pointer leads into the object and is good only as long as the
    // object lives.
    auto* kind = dynamic_cast<Kind*>(object);
    return kind ? &(kind->*field) : nullptr;
}

} // namespace

// A null object counts as type 0 and gives null, here and in the two functions below.
uint8_t* LockoutOf(Object* object) {
    switch (object ? object->Type() : 0) {
    case OBJECT_TYPE_SYSTEM:
        return FieldOf(object, &System::m_lockedOut);
    case OBJECT_TYPE_SITE:
        return FieldOf(object, &Site::m_lockedOut);
    case OBJECT_TYPE_POOL:
        return FieldOf(object, &Pool::m_lockedOut);
    case OBJECT_TYPE_FREQ:
        return FieldOf(object, &Freq::m_lockedOut);
    case OBJECT_TYPE_TALK:
        return FieldOf(object, &Talk::m_lockedOut);
    default:
        return nullptr;
    }
}

uint8_t* AttenuatorOf(Object* object) {
    switch (object ? object->Type() : 0) {
    case OBJECT_TYPE_SYSTEM:
        return FieldOf(object, &System::m_attenuation);
    case OBJECT_TYPE_SITE:
        return FieldOf(object, &Site::m_attenuation);
    case OBJECT_TYPE_FREQ:
        return FieldOf(object, &Freq::m_attenuation);
    default:
        return nullptr;
    }
}

// A system has an option flag too, but it is not handed out here: callers get null for it.
uint8_t* RecordOf(Object* object) {
    switch (object ? object->Type() : 0) {
    case OBJECT_TYPE_FREQ:
        return FieldOf(object, &Freq::m_optionFlag);
    case OBJECT_TYPE_TALK:
        return FieldOf(object, &Talk::m_optionFlag);
    default:
        return nullptr;
    }
}
