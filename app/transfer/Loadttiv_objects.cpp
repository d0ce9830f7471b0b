// TrunkTracker IV object transfer: one profile object read, written, checked, created or
// deleted by its kind, the whole profile read and written, and the list of the scanner's
// systems.
#include "mfc/precompiled.h"

#include "transfer/Load.h"
#include "transfer/Loadttiv_models.h"

#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "win/dialogs.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <strings.h>

namespace {

using ttiv::HoldsSites;
using ttiv::HoldsSitesBeforeXt;
using ttiv::IsFirstCommandSet;
using ttiv::IsSecondCommandSet;
using ttiv::IsTrunkTrackerIV;
using ttiv::IsXt;

constexpr DWORD kDeleteTimeout = 30000;
constexpr uint32_t kGlobalSettings = 53420016;
constexpr uint32_t kWeatherSettings = 53420017;
constexpr uint32_t kServiceSettings = 53420018;
constexpr uint32_t kSearchSettings = 53420019;
constexpr uint32_t kToneOutSettings = 53420020;
constexpr uint32_t kLockOutList = 53420021;
constexpr uint32_t kQuickKeyNames = 53420022;

void Item(CTransfer* dialog, int item, const std::string& text) {
    if (dialog != nullptr) dialog->SetItem(item, text);
}
// One entry per settings blob of a profile: `size` goes to FetchBlob, and `name` becomes the
// node's name in ReadProfile and appears in the messages of WritableNodeProblem.
struct SettingsNode {
    uint32_t subKind;
    uint32_t size;
    const char* name;
};
// ReadProfile works through the table in this order. The last two entries are fetched and named
// there, but ReadSettingsNode has no query for them.
const SettingsNode kSettingsNodes[] = {
    {kGlobalSettings, 816, "Global Scanner Settings"},  {kWeatherSettings, 684, "Weather & SAME Settings"},
    {kServiceSettings, 740, "Service Search Settings"}, {kSearchSettings, 870, "Custom Search Settings"},
    {kToneOutSettings, 920, "Tone-Out Settings"},       {kQuickKeyNames, 6760, "QuickKey Set Names"},
    {kLockOutList, 16384, "Global Lock-Out List"},
};
// Returns null for an unknown sub-kind. WriteProfile and WritableNodeProblem use the result
// unchecked, so a sub-kind added to the list of written nodes also needs an entry in the table.
const SettingsNode* NodeOf(uint32_t subKind) {
    for (const SettingsNode& node : kSettingsNodes)
        if (node.subKind == subKind) return &node;
    return nullptr;
}

// The search starts at the object itself, so a system returns itself, and a null object gives
// null. The callers rely on that to pass an owner before they have tested it.
System* SystemOf(Object* object) {
    for (Object* at = object; at != nullptr; at = at->m_owner)
        if (at->m_type == OBJECT_TYPE_SYSTEM) return static_cast<System*>(at);
    return nullptr;
}

} // namespace

// ---- Settings nodes by sub-kind ----

int CMemoryLoader::ReadSettingsNode(Blob* node, CTransfer* dialog) {
    // Sub-kinds without a reader count as success, which lets the loop in ReadProfile pass over
    // the quick key names and the lock-out list without a line being sent.
    switch (node->m_kind) {
    case kGlobalSettings:
        return ReadGlobalSettings(node, dialog);
    case kWeatherSettings:
        return ReadWeatherSettings(node, dialog);
    case kServiceSettings:
        return ReadServiceSettings(node, dialog);
    case kSearchSettings:
        return ReadSearchSettings(node, dialog);
    case kToneOutSettings:
        return ReadToneOutSettings(node, dialog);
    default:
        return 0;
    }
}

int CMemoryLoader::WriteSettingsNode(Blob* node, CTransfer* dialog) {
    switch (node->m_kind) {
    case kGlobalSettings:
        return WriteGlobalSettings(node, dialog);
    case kWeatherSettings:
        return WriteWeatherSettings(node, dialog);
    case kServiceSettings:
        return WriteServiceSettings(node, dialog);
    case kSearchSettings:
        return WriteSearchSettings(node, dialog);
    case kToneOutSettings:
        return WriteToneOutSettings(node, dialog);
    default:
        return 0;
    }
}

// ---- Dispatch ----

int CMemoryLoader::ReadObject(Object* object, int radioType, CTransfer* dialog) {
    // Nothing to read counts as success here, whereas VerifyObjectIndex and DeleteObject return 1
    // for the same two cases.
    if (object == nullptr || !IsTrunkTrackerIV(radioType)) return 0;
    switch (object->m_type) {
    case OBJECT_TYPE_ROOT:
        return ReadProfile(static_cast<Root*>(object), dialog);
    case OBJECT_TYPE_DRM_BLOB:
        return ReadSettingsNode(static_cast<Blob*>(object), dialog);
    case OBJECT_TYPE_SYSTEM:
        return ReadSystem(static_cast<System*>(object), dialog);
    case OBJECT_TYPE_SITE: {
        auto* site = static_cast<Site*>(object);
        System* system = SystemOf(object->m_owner);
        if (system == nullptr) return 1;
        // One object type covers two things on the scanner. It is a site only when its system is
        // trunked (kind not 0) and the model holds sites; otherwise the same object is read as a
        // group. WriteObjectData and VerifySite make the same choice, and the three must agree.
        if (system->m_systemKind != 0 && HoldsSites(radioType)) return ReadSite(site, system, dialog);
        return ReadGroup(site, system, dialog);
    }
    case OBJECT_TYPE_POOL: {
        System* system = SystemOf(object->m_owner);
        return system != nullptr ? ReadPool(static_cast<Pool*>(object), system, dialog) : 1;
    }
    case OBJECT_TYPE_LOC_ALERT:
        return ReadLocationAlert(static_cast<LocAlert*>(object), dialog);
    case OBJECT_TYPE_FREQ: {
        Object* owner = object->m_owner;
        if (owner == nullptr || owner->m_type != OBJECT_TYPE_SITE) return 1;
        return ReadChannel(static_cast<Freq*>(object), static_cast<Site*>(owner), dialog);
    }
    case OBJECT_TYPE_TALK: {
        Object* owner = object->m_owner;
        System* system = SystemOf(owner);
        if (owner == nullptr || owner->m_type != OBJECT_TYPE_POOL || system == nullptr) return 1;
        return ReadTalkGroup(static_cast<Talk*>(object), static_cast<Pool*>(owner), system->m_systemKind,
                             system->m_fleetMap, dialog);
    }
    default:
        return 0;
    }
}

// Fills an object that already exists on the scanner. An `owner` that is passed in takes
// precedence over the object's own m_owner, so an object can be written under a parent it is not
// linked to; with null the stored owner is used.
int CMemoryLoader::WriteObjectData(Object* object, Object* owner, CTransfer* dialog) {
    const int type = RadioType();
    switch (object->m_type) {
    case OBJECT_TYPE_ROOT:
        return WriteProfile(static_cast<Root*>(object), dialog);
    case OBJECT_TYPE_DRM_BLOB:
        return WriteSettingsNode(static_cast<Blob*>(object), dialog);
    case OBJECT_TYPE_SYSTEM:
        return WriteSystem(static_cast<System*>(object), dialog);
    case OBJECT_TYPE_SITE: {
        auto* site = static_cast<Site*>(object);
        System* system = SystemOf(owner != nullptr ? owner : object->m_owner);
        if (system == nullptr) return 1;
        if (system->m_systemKind != 0 && HoldsSites(type)) return WriteSite(site, system, dialog);
        return WriteGroup(site, system, dialog);
    }
    case OBJECT_TYPE_POOL: {
        System* system = SystemOf(owner != nullptr ? owner : object->m_owner);
        return system != nullptr ? WritePool(static_cast<Pool*>(object), system, dialog) : 1;
    }
    case OBJECT_TYPE_LOC_ALERT:
        return WriteLocationAlert(static_cast<LocAlert*>(object), dialog);
    case OBJECT_TYPE_FREQ: {
        Object* site = owner != nullptr ? owner : object->m_owner;
        if (site == nullptr || site->m_type != OBJECT_TYPE_SITE) return 1;
        return WriteChannel(static_cast<Freq*>(object), static_cast<Site*>(site), dialog);
    }
    case OBJECT_TYPE_TALK: {
        Object* pool = owner != nullptr ? owner : object->m_owner;
        System* system = SystemOf(pool);
        if (pool == nullptr || pool->m_type != OBJECT_TYPE_POOL || system == nullptr) return 1;
        return WriteTalkGroup(static_cast<Talk*>(object), static_cast<Pool*>(pool), system, dialog);
    }
    default:
        return 0;
    }
}

// Replaces one object on the scanner: find the old copy, create a new one, fill it, then delete
// the old. Only when the scanner has no room for two copies is the old one deleted first. The
// steps share m_scannerIndex, which CreateObject overwrites, so the old index is held in a local
// variable.
int CMemoryLoader::WriteObject(Object* object, Object* owner, int radioType, CTransfer* dialog,
                               BYTE writeOption) {
    if (object == nullptr) return 1;
    m_writeOption = writeOption;
    auto* item = dynamic_cast<DRMBase*>(object);
    // Root and settings blobs have no index to save or delete. The range test depends on the
    // numeric order of the OBJECT_TYPE values.
    const bool indexed =
        item != nullptr && object->m_type >= OBJECT_TYPE_SYSTEM && object->m_type <= OBJECT_TYPE_TALK;
    // The scanner's copy stays until the new one is made and filled, so a full scanner loses
    // nothing.
    DWORD oldIndex = 0;
    if (indexed && VerifyObjectIndex(object, radioType, dialog) == 0) oldIndex = item->m_scannerIndex;
    // While an old copy can still be deleted to make room, a full scanner is not final, so
    // CreateObject must not show its message yet. The second attempt below runs with the flag
    // cleared and does report.
    m_quietCapacity = oldIndex != 0 ? 255 : 0;
    m_capacityExhausted = 0;
    int created = CreateObject(object, owner, radioType, dialog);
    m_quietCapacity = 0;
    if (created != 0 && m_capacityExhausted != 0 && oldIndex != 0) {
        // No room for a second copy: make room by deleting the old one first.
        if (DeleteAtIndex(object->m_type, oldIndex, dialog) != 0) return 1;
        // The old copy is gone: a zero here keeps the code below from deleting that index again or
        // restoring it to the object.
        oldIndex = 0;
        created = CreateObject(object, owner, radioType, dialog);
    }
    if (created != 0) {
        // CreateObject may have stored a new index before its link queries failed; the object goes
        // back to the copy the scanner still holds.
        if (indexed && oldIndex != 0) item->m_scannerIndex = oldIndex;
        return 1;
    }
    if (!IsTrunkTrackerIV(radioType)) return 0;
    if (WriteObjectData(object, owner, dialog) != 0) return 1;
    // If the old copy was at 120 and the new one at 348, 120 is deleted only now that 348 has been
    // filled.
    if (oldIndex != 0 && oldIndex != item->m_scannerIndex) {
        if (DeleteAtIndex(object->m_type, oldIndex, dialog) != 0) return 1;
        // The delete re-links the chain around the old copy.
        if (ReadObjectLinks(item, dialog) != 0) return 1;
    }
    return 0;
}

// ---- Checks ----

int CMemoryLoader::LocateSystem(System* system, CTransfer* dialog) {
    // The result is not needed: a failed load leaves the map empty, the lookup then returns 1, and
    // m_systemListRead stays 0 so that the next call tries again.
    if (m_systemListRead == 0) LoadSystemIndexMap(dialog);
    // Systems are found by name, not by the index they carry. The match is exact, whereas
    // VerifyNamed ignores case.
    const auto found = m_systemIndex.find(system->GetAlphaTag());
    if (found == m_systemIndex.end()) return 1;
    const DWORD index = DWORD(reinterpret_cast<uintptr_t>(found->second));
    if (index == 0) return 1;
    system->m_scannerIndex = index;
    return 0;
}

// Asks the scanner what it holds at the object's stored index and accepts it only when the name
// matches, ignoring case. An index from another session can now belong to something else, which
// the name shows. The field count must lie between `minimum` and `maximum`, so an error reply with
// few fields is refused before its name field is compared. The stored index is left as it is.
int CMemoryLoader::VerifyNamed(const char* word, DRMBase* object, int nameField, int minimum, int maximum,
                               CTransfer* dialog) {
    const int n = Query(std::string(word) + "," + std::to_string(object->m_scannerIndex) + "\r", word,
                        __LINE__, dialog);
    if (n < minimum || n > maximum) return 1;
    return strcasecmp(FieldText(nameField).c_str(), object->GetAlphaTag().c_str()) == 0 ? 0 : 1;
}

int CMemoryLoader::VerifySite(Site* site, CTransfer* dialog) {
    // Groups (and the single site of a trunked system on the 94, 101 and 107) are "GIN"
    // objects; sites of the other types are "SIF" objects. Each check takes its reader's count.
    System* system = SystemOf(site->m_owner);
    const bool isSite = HoldsSites(RadioType()) && system != nullptr && system->m_systemKind != 0;
    if (isSite) return VerifyNamed("SIF", site, 2, 23, 36, dialog);
    return VerifyNamed("GIN", site, 2, 11, 36, dialog);
}

int CMemoryLoader::VerifyPool(Pool* pool, CTransfer* dialog) {
    return VerifyNamed("GIN", pool, 2, 11, 36, dialog);
}

int CMemoryLoader::VerifyChannel(Freq* freq, CTransfer* dialog) {
    const Object* owner = freq->m_owner;
    // A channel under a site with a site type is a trunked frequency and is queried with "TFQ". A
    // channel without an owner, or under a group of site type 0, takes the "CIN" path, where three
    // reply lengths are accepted.
    if (owner != nullptr && owner->m_type == OBJECT_TYPE_SITE &&
        static_cast<const Site*>(owner)->m_siteType != 0)
        return VerifyNamed("TFQ", freq, 1, 9, 36, dialog) == 0 ? 0 : 1;
    const int n = Query("CIN," + std::to_string(freq->m_scannerIndex) + "\r", "CIN", __LINE__, dialog);
    if (n != 15 && n != 17 && n != 22) return 1;
    return strcasecmp(FieldText(1).c_str(), freq->GetAlphaTag().c_str()) == 0 ? 0 : 1;
}

int CMemoryLoader::VerifyTalkGroup(Talk* talk, CTransfer* dialog) {
    const int type = RadioType();
    // The length of a "TIN" reply depends on the command set, and the same number is passed as
    // minimum and maximum, so the reply must have exactly that many fields.
    const int count = IsFirstCommandSet(type) ? 9 : IsSecondCommandSet(type) ? 11 : IsXt(type) ? 17 : 13;
    return VerifyNamed("TIN", talk, 1, count, count, dialog);
}

int CMemoryLoader::LocateLocAlert(LocAlert* alert, CTransfer* dialog) {
    if (m_secondListRead == 0) ReadLocationAlertList(dialog);
    // The key must be built just as ReadLocationAlertList builds it, with the kind as a number, a
    // colon and the name.
    const DWORD index =
        LocationAlertIndex(std::to_string(unsigned(alert->m_alertType)) + ":" + alert->GetAlphaTag());
    if (index == 0) return 1;
    alert->m_scannerIndex = index;
    return 0;
}

// Returns 0 when the scanner holds the object, and m_scannerIndex is then valid. Systems and
// location alerts are looked up by name and get their index from the list; the other kinds must
// already carry an index, which is only confirmed. Root and settings blobs are always present and
// need no query.
int CMemoryLoader::VerifyObjectIndex(Object* object, int radioType, CTransfer* dialog) {
    if (object == nullptr || !IsTrunkTrackerIV(radioType)) return 1;
    switch (object->m_type) {
    case OBJECT_TYPE_ROOT:
    case OBJECT_TYPE_DRM_BLOB:
        return 0;
    case OBJECT_TYPE_SYSTEM:
        return LocateSystem(static_cast<System*>(object), dialog);
    case OBJECT_TYPE_SITE:
        return VerifySite(static_cast<Site*>(object), dialog);
    case OBJECT_TYPE_POOL:
        return VerifyPool(static_cast<Pool*>(object), dialog);
    case OBJECT_TYPE_LOC_ALERT:
        return LocateLocAlert(static_cast<LocAlert*>(object), dialog);
    case OBJECT_TYPE_FREQ:
        return VerifyChannel(static_cast<Freq*>(object), dialog);
    case OBJECT_TYPE_TALK:
        return VerifyTalkGroup(static_cast<Talk*>(object), dialog);
    default:
        return 1;
    }
}

// ---- Delete ----

int CMemoryLoader::DeleteAtIndex(uint32_t typeCode, DWORD index, CTransfer* dialog) {
    // Sites and pools are both groups to the scanner and share "DGR"; channels and talk groups
    // share "DCH". A type without a word returns 0 with nothing sent.
    const char* word = nullptr;
    switch (typeCode) {
    case OBJECT_TYPE_SYSTEM:
        word = "DSY";
        break;
    case OBJECT_TYPE_SITE:
    case OBJECT_TYPE_POOL:
        word = "DGR";
        break;
    case OBJECT_TYPE_LOC_ALERT:
        word = "DLA";
        break;
    case OBJECT_TYPE_FREQ:
    case OBJECT_TYPE_TALK:
        word = "DCH";
        break;
    default:
        return 0;
    }
    // A delete is allowed 30 seconds to answer; the previous time-out comes back once it has
    // succeeded.
    const DWORD previous = SetReplyTimeout(kDeleteTimeout);
    // On failure the long time-out stays until the session's end restores the standard one.
    if (SetLine(std::string(word) + "," + std::to_string(index) + "\r", word, __LINE__, dialog) != 0)
        return 1;
    SetReplyTimeout(previous);
    // The name map still lists the deleted system, so clearing the flag makes the next
    // LocateSystem walk the scanner's list again. WriteProfile depends on this when it deletes
    // systems of the same name one after another. The alert list is handled the same way.
    if (typeCode == OBJECT_TYPE_SYSTEM) m_systemListRead = 0;
    if (typeCode == OBJECT_TYPE_LOC_ALERT) m_secondListRead = 0;
    return 0;
}

int CMemoryLoader::DeleteObject(Object* object, int radioType, CTransfer* dialog) {
    if (object == nullptr || !IsTrunkTrackerIV(radioType)) return 1;
    // The check comes before the delete because "DGR" or "DCH" acts on the bare index: with an
    // outdated one, another object would be removed.
    if (VerifyObjectIndex(object, radioType, dialog) != 0) return 1;
    if (object->m_type == OBJECT_TYPE_ROOT || object->m_type == OBJECT_TYPE_DRM_BLOB) return 0;
    return DeleteAtIndex(object->m_type, static_cast<DRMBase*>(object)->m_scannerIndex, dialog);
}

// ---- Create ----

std::string CMemoryLoader::SystemCreationLine(const System& system) const {
    const int type = RadioType();
    const unsigned flag = system.m_systemFlags & 1u;
    const auto xt = [&](const char* word) {
        return std::string("CSY,") + word + "," + std::to_string(flag) + "\r";
    };
    const auto plain = [](const char* word) { return std::string("CSY,") + word + "\r"; };
    // XT models use one word for kinds 1 and 2 and take the lowest bit of m_systemFlags as an
    // extra field: kind 3 with that bit set gives "CSY,LTR,1".
    if (IsXt(type)) {
        switch (system.m_systemKind) {
        case 0:
            return xt("CNV");
        case 1:
        case 2:
            return xt("MOT");
        case 3:
            return xt("LTR");
        case 6:
            return xt("EDC");
        case 9:
            return xt("EDS");
        case 12:
            return xt("P25S");
        default:
            return "";
        }
    }
    // These models create sites separately with "AST", so the system's word does not depend on
    // m_siteType.
    if (HoldsSitesBeforeXt(type)) {
        switch (system.m_systemKind) {
        case 0:
            return plain("CNV");
        case 1:
            return plain("MOT1");
        case 2:
            return plain("MOT2");
        case 3:
            return plain("LTR");
        case 6:
            return plain("EDC");
        case 9:
            return plain("EDS");
        default:
            return "";
        }
    }
    // The remaining models keep the single site as a group, so the site type has to be part of the
    // system's own word: kind 2 with site type 3 gives "CSY,M92".
    switch (system.m_systemKind) {
    case 0:
        return plain("CNV");
    case 1:
        return plain(system.m_siteType == 8 ? "M81P" : "M81S");
    case 2: {
        static const char* const kWords[] = {"M82S", "M82S", "M82P", "M92", "MV2", "MU2", "MP25"};
        // Site types above 6 lie outside the table and fall back to "M82S".
        return plain(system.m_siteType <= 6 ? kWords[system.m_siteType] : "M82S");
    }
    case 3:
        return plain("LTR");
    case 6:
        return plain(system.m_siteType == 9 ? "EDN" : "EDW");
    case 8:
        return plain("EDN");
    case 9:
        return plain("EDS");
    default:
        return "";
    }
}

// Adds an empty object to the scanner, stores the index it was given and reads its links. The
// contents are not sent here; the caller follows with WriteObjectData, WriteSystem or
// WriteLocationAlert, which use the new index.
int CMemoryLoader::CreateObject(Object* object, Object* owner, int radioType, CTransfer* dialog) {
    (void)radioType;
    if (object == nullptr) return 1;
    static const char* const kSiteWords[] = {"CONV", "M82S", "M82P", "M92", "MV2", "MU2",
                                             "MP25", "M81S", "M81P", "EDN", "EDW", "LTR"};
    static const char* const kAlertWords[] = {"POI", "DROAD", "DXING"};
    const int type = RadioType();
    // The new object is attached by its owner's scanner index, so the owner must already exist on
    // the scanner. A null owner, or one that is not a DRMBase, gives 0.
    const DWORD ownerIndex =
        owner != nullptr
            ? (dynamic_cast<DRMBase*>(owner) != nullptr ? static_cast<DRMBase*>(owner)->m_scannerIndex : 0)
            : 0;
    std::string line, word;
    switch (object->m_type) {
    case OBJECT_TYPE_ROOT:
    case OBJECT_TYPE_DRM_BLOB:
        // Always present; they have no scanner index and no links.
        return 0;
    case OBJECT_TYPE_SYSTEM:
        line = SystemCreationLine(*static_cast<System*>(object));
        word = "CSY";
        break;
    case OBJECT_TYPE_SITE: {
        const auto* site = static_cast<Site*>(object);
        // Type 0 is a plain channel group on any model, and models without sites know only groups.
        // A real site names its type as well: type 11 under system 85 gives "AST,85,LTR".
        if (!HoldsSites(type) || site->m_siteType == 0) {
            line = "AGC," + std::to_string(ownerIndex) + "\r";
            word = "AGC";
        } else {
            line = "AST," + std::to_string(ownerIndex) + "," + kSiteWords[site->m_siteType % 12] + "\r";
            word = "AST";
        }
        break;
    }
    case OBJECT_TYPE_POOL:
        line = "AGT," + std::to_string(ownerIndex) + "\r";
        word = "AGT";
        break;
    case OBJECT_TYPE_FREQ:
        line = "ACC," + std::to_string(ownerIndex) + "\r";
        word = "ACC";
        break;
    case OBJECT_TYPE_TALK:
        line = "ACT," + std::to_string(ownerIndex) + "\r";
        word = "ACT";
        break;
    case OBJECT_TYPE_LOC_ALERT: {
        const BYTE kind = static_cast<LocAlert*>(object)->m_alertType;
        // A kind of 3 or more leaves the line empty, and the check after the switch then returns
        // 1.
        if (kind < 3) line = std::string("CLA,") + kAlertWords[kind] + "\r";
        word = "CLA";
        break;
    }
    default:
        return 1;
    }
    if (line.empty()) return 1;
    if (Query(line, word.c_str(), __LINE__, dialog) != 2) return 1;
    const std::string answer = FieldText(1);
    // Compared as text because SplitReply turns "-1" into the number 0. The flag tells WriteObject
    // that the failure was lack of room, the one case in which it deletes the old copy and tries
    // again.
    if (answer == "-1") {
        m_capacityExhausted = 255;
        if (m_quietCapacity == 0) ReportCapacity(object, owner, dialog);
        return 1;
    }
    if (word == "ACC" && answer == "ERR") return 1;
    auto* item = static_cast<DRMBase*>(object);
    item->m_scannerIndex = FieldValue(1);
    return ReadObjectLinks(item, dialog);
}

void CMemoryLoader::ReportCapacity(Object* object, Object* owner, CTransfer* dialog) {
    // Takes the alpha tag of a scanner object, the plain name of another object, and an empty text
    // for null, so a missing owner can still be reported.
    const auto nameOf = [](Object* o) {
        auto* item = dynamic_cast<DRMBase*>(o);
        return item != nullptr ? item->GetAlphaTag() : (o != nullptr ? o->m_name : std::string());
    };
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "Either the scanner is completely out of memory, or no more objects of type %s can be added to "
        "the %s.\r\n\r\n\t%s\r\n\t%s",
        object->descr().c_str(), owner != nullptr ? owner->descr().c_str() : "unknown",
        nameOf(object).c_str(), nameOf(owner).c_str());
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(HandleOf(dialog), text, "Scanner Capacity Exhausted", MB_OK | MB_ICONSTOP);
}

// ---- Lists ----

int CMemoryLoader::WalkSystemList(CTransfer* dialog,
                                  const std::function<void(const std::string&, DWORD)>& take) {
    if (Query("SCT\r", "SCT", __LINE__, dialog) != 2) return 1;
    const DWORD count = FieldValue(1);
    if (Query("SIH\r", "SIH", __LINE__, dialog) != 2) return 1;
    DWORD index = FieldValue(1);
    // The first command set has the forward index two fields earlier in its "SIN" reply.
    const int forwardField = IsFirstCommandSet(RadioType()) ? 11 : 13;
    for (DWORD i = 0; i < count; ++i) {
        if (Query("SIN," + std::to_string(index) + "\r", "SIN", __LINE__, dialog) < 15) return 1;
        const std::string name = FieldText(2);
        // The forward index is taken from the same reply after this call, so `take` must not send
        // a line of its own: a new reply would replace the fields. Both callers only store what
        // they are given.
        take(name, index);
        index = FieldValue(forwardField);
        Item(dialog, IDC_TRANSFER_STATUS, name);
    }
    Item(dialog, IDC_TRANSFER_STATUS, "");
    return 0;
}

int CMemoryLoader::ReadSystemList(std::vector<std::string>* list, std::string* esn, CTransfer* dialog) {
    if (list == nullptr) return 1;
    list->clear();
    const int n = Query("ESN\r", "ESN", __LINE__, dialog);
    if (n < 0) return 1;
    // A scanner that answers without a second field leaves *esn as it was, and the list is still
    // read; only a failed query stops the method.
    if (n > 1 && esn != nullptr) *esn = FieldText(1);
    return WalkSystemList(dialog, [&](const std::string& name, DWORD index) {
        // Name and index are joined by the character 0x01, as in "County", 0x01, "212", so two
        // systems with the same name stay separate entries.
        list->push_back(name + '\x01' + std::to_string(index));
    });
}

int CMemoryLoader::LoadSystemIndexMap(CTransfer* dialog) {
    m_systemIndex.clear();
    // Collected aside and moved over only after a complete walk, so LocateSystem does not search
    // half a list. When a name occurs twice, the later index replaces the earlier one.
    std::map<std::string, void*> found;
    if (WalkSystemList(dialog, [&](const std::string& name, DWORD index) {
            found[name] = reinterpret_cast<void*>(uintptr_t(index));
        }) != 0)
        return 1;
    m_systemIndex = std::move(found);
    m_systemListRead = 255;
    return 0;
}

// ---- The whole profile ----

int CMemoryLoader::ReadProfile(Root* profile, CTransfer* dialog) {
    if (profile == nullptr) return 1;
    const int type = RadioType();
    // Asked before anything is removed, so a scanner that does not answer leaves the profile as it
    // was.
    if (Query("MDL\r", "MDL", __LINE__, dialog) != 2) return 1;
    // A read replaces what the profile held of the scanner: its systems and alerts.
    for (auto& list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND}) {
        // Gathered first and removed afterwards, because RemoveObject would change the list while
        // it is being walked.
        std::vector<Object*> drop;
        for (Object* child : profile->List(list))
            if (child->m_type == OBJECT_TYPE_SYSTEM || child->m_type == OBJECT_TYPE_LOC_ALERT)
                drop.push_back(child);
        for (Object* child : drop)
            profile->RemoveObject(child);
    }
    profile->SetAlphaTag(FieldText(1), 1);
    // The fields still belong to the "MDL" reply; the name must be taken before the "ESN" query
    // below replaces them.
    std::string model = FieldText(1);
    if (HoldsSites(type)) {
        const int n = Query("ESN\r", "ESN", __LINE__, dialog);
        if (n < 0) return 1;
        if (n > 1) model += " #" + FieldText(1);
    }
    char now[32];
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(now, sizeof now, "%Y/%m/%d %H:%M:%S", &local);
    profile->m_model = model;
    profile->m_uploadNote =
        "Uploaded from " + model + " by " + CScanApp::GetScanApp()->ProductName() + " on " + now;

    for (const SettingsNode& entry : kSettingsNodes) {
        // The first command set has no tone-out settings to read, so the node is passed over.
        if (entry.subKind == kToneOutSettings && IsFirstCommandSet(type)) continue;
        DRMBlob* node = profile->FetchBlob(entry.subKind, 0xFF, entry.size);
        if (node == nullptr || node->Data() == nullptr) return 1;
        node->m_name = entry.name;
        if (ReadSettingsNode(node, dialog) != 0) return 1;
    }

    if (HoldsSites(type)) {
        static const char* const kKinds[] = {"POI", "DROAD", "DXING"};
        static const uint32_t kPictures[] = {19, 22, 23};
        for (int kind = 0; kind < 3; ++kind) {
            if (Query(std::string("LIH,") + kKinds[kind] + "\r", "LIH", __LINE__, dialog) != 2) return 1;
            DWORD head = FieldValue(1);
            std::size_t guard = 0;
            while (head != 0) {
                if (++guard > 25000) return 1;
                // The unique_ptr frees the alert if its read fails; release() hands it to the
                // profile only when it is complete.
                auto alert = std::make_unique<LocAlert>();
                alert->m_scannerIndex = head;
                alert->m_owner = profile;
                if (ReadLocationAlert(alert.get(), dialog) != 0) return 1;
                alert->m_image = alert->m_selectedImage = kPictures[kind];
                // Fetched before the alert is given away. An alert that names itself as its
                // successor also ends the chain; longer circles are stopped by the guard above.
                head = alert->m_forwardIndex;
                if (head == alert->m_scannerIndex) head = 0;
                profile->AddObject(alert.release(), 1);
            }
        }
    }

    Item(dialog, IDC_TRANSFER_BANK_LABEL, "System:");
    Item(dialog, IDC_TRANSFER_STATUS, "");
    if (Query("SCT\r", "SCT", __LINE__, dialog) != 2) return 1;
    const DWORD count = FieldValue(1);
    const int m = Query("MEM\r", "MEM", __LINE__, dialog);
    // The form of the reply is told by its field count: 2 fields carry one value, 6 carry five.
    // ReadMemoryStatus decides by the model instead.
    if (m == 2) {
        profile->m_memoryStatus[0] = FieldValue(1);
        for (int i = 1; i < 5; ++i)
            profile->m_memoryStatus[i] = 0;
    } else if (m == 6) {
        for (int i = 0; i < 5; ++i)
            profile->m_memoryStatus[i] = FieldValue(i + 1);
    } else {
        return 1;
    }
    if (Query("RMB\r", "RMB", __LINE__, dialog) != 2) return 1;
    profile->m_remainingBlocks = FieldValue(1);
    if (Query("SIH\r", "SIH", __LINE__, dialog) != 2) return 1;
    DWORD index = FieldValue(1);
    // The count limits the loop, and the next index is the m_forwardIndex of the system just read,
    // so a failed ReadSystem has to end the walk.
    for (DWORD i = 1; i <= count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "System %u of %u", unsigned(i), unsigned(count));
        Item(dialog, IDC_TRANSFER_STATUS, text);
        auto system = std::make_unique<System>();
        system->m_scannerIndex = index;
        system->m_owner = profile;
        if (ReadSystem(system.get(), dialog) != 0) return 1;
        index = system->m_forwardIndex;
        profile->AddObject(system.release(), 1);
    }
    return 0;
}

// Writes the profile after asking how. An m_overwrite of 0 keeps what the scanner already has, 1
// deletes each matching object and writes it anew, and 2 erases the whole memory first. With
// m_global at 0 the settings and alerts are left out and only the systems are sent.
int CMemoryLoader::WriteProfile(Root* profile, CTransfer* dialog) {
    if (profile == nullptr) return 1;
    CScanApp* app = CScanApp::GetScanApp();
    profile->CleanupAlphaTag();
    CTTIVDownloadOptions options(dialog);
    options.m_global = app->GetProfileIntA("DownloadOptions", "Global", 1);
    options.m_overwrite = app->GetProfileIntA("DownloadOptions", "Overwrite", 2);
    // Leaving the dialog without OK returns before a line is sent to the scanner and before the
    // choices are stored.
    if (options.DoModal() != IDOK) return 1;
    app->WriteProfileValues("DownloadOptions", {{"Global", std::to_string(options.m_global)},
                                                {"Overwrite", std::to_string(options.m_overwrite)}});
    const int overwrite = options.m_overwrite;
    const bool global = options.m_global != 0;

    static const uint32_t kWritten[] = {kGlobalSettings, kWeatherSettings, kServiceSettings, kSearchSettings,
                                        kToneOutSettings};
    if (global) {
        // Every node the write needs is checked before anything on the scanner is erased.
        for (uint32_t subKind : kWritten) {
            const std::string problem = WritableNodeProblem(profile, subKind);
            if (!problem.empty()) {
                MessageBeep(MB_ICONINFORMATION);
                MessageBoxA(HandleOf(dialog),
                            (problem +
                             "\r\n\r\nNothing was written to the scanner. Clear \"Global\" to write the "
                             "systems alone.")
                                .c_str(),
                            "Missing or Invalid Data", MB_OK | MB_ICONERROR);
                return 1;
            }
        }
    }
    if (overwrite == 2 && ClearMemory(dialog) != 0) return 1;

    if (global) {
        for (uint32_t subKind : kWritten) {
            const SettingsNode* entry = NodeOf(subKind);
            DRMBlob* node = profile->FetchBlob(subKind, 0xFF, entry->size);
            if (node == nullptr || node->Data() == nullptr || WriteSettingsNode(node, dialog) != 0) return 1;
        }
        DRMBlob* lockOut = profile->FetchBlob(kLockOutList, 0xFF, 16384);
        if (lockOut == nullptr || lockOut->Data() == nullptr) return 1;
        // The loop runs over a copy of the list, so it does not depend on the list staying
        // unchanged during the calls.
        for (Object* child : std::vector<Object*>(profile->List(OBJECT_LIST_MAIN))) {
            if (child->m_type != OBJECT_TYPE_LOC_ALERT) continue;
            auto* alert = static_cast<LocAlert*>(child);
            if (VerifyObjectIndex(alert, RadioType(), dialog) != 0) {
                // A failed create ends the alerts only; the systems below are still written.
                if (CreateObject(alert, profile, RadioType(), dialog) != 0) break;
            } else if (overwrite == 0) {
                continue;
            } else {
                if (overwrite == 1 && DeleteObject(alert, RadioType(), dialog) != 0) return 1;
                CreateObject(alert, profile, RadioType(), dialog);
            }
            if (WriteLocationAlert(alert, dialog) != 0) return 1;
        }
    }

    Item(dialog, IDC_TRANSFER_BANK_LABEL, "System:");
    std::vector<System*> systems;
    for (Object* child : profile->List(OBJECT_LIST_MAIN))
        if (child->m_type == OBJECT_TYPE_SYSTEM) systems.push_back(static_cast<System*>(child));
    unsigned n = 1;
    for (System* system : systems) {
        char text[64];
        std::snprintf(text, sizeof text, "System %u of %d", n, int(systems.size()));
        Item(dialog, IDC_TRANSFER_STATUS, text);
        if (overwrite == 0 && VerifyObjectIndex(system, RadioType(), dialog) == 0) continue;
        if (overwrite == 1) {
            // Deletes each system the scanner holds under this name, not just one: a delete marks
            // the list as unread, the next check reads it again and finds the next match. The
            // guard stops a scanner that keeps reporting the name.
            for (int guard = 0; VerifyObjectIndex(system, RadioType(), dialog) == 0; ++guard)
                if (guard > 1000 || DeleteObject(system, RadioType(), dialog) != 0) return 1;
        }
        // A failed create ends the loop but not the method: the memory status is still read, and
        // its result is what the caller gets.
        if (CreateObject(system, profile, RadioType(), dialog) != 0) break;
        if (WriteSystem(system, dialog) != 0) return 1;
        ++n;
    }
    return ReadMemoryStatus(profile, dialog);
}

// Returns an empty string when the node can be written, otherwise the sentence WriteProfile shows.
// It sends nothing, which is why it can run for the whole set of nodes before the memory is
// cleared.
std::string CMemoryLoader::WritableNodeProblem(Root* profile, uint32_t subKind) {
    const SettingsNode* entry = NodeOf(subKind);
    DRMBlob* node = profile->FetchBlob(subKind, 0xFF, entry->size);
    if (node == nullptr || node->Data() == nullptr)
        return std::string("The profile's \"") + entry->name + "\" cannot be used.";
    if (!SettingsNodeWritable(node))
        return std::string("The profile's \"") + entry->name + "\" was never read from a scanner.";
    return "";
}
