// The group tree's drops: objects dragged from any object tree become entries of the group.
// Channels come from channels, frequencies and log entries, user IDs from talk groups and user
// IDs, and a bank takes a whole system or site with its trunking settings. The dragged object
// is never changed: what a drop adjusts it adjusts on a copy.
#include "mfc/precompiled.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_tree_view.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/ui/object_doc.h"
#include "win/dialogs.h"

#include <cctype>
#include <memory>

namespace {

constexpr int kAllowed = int(OBJECT_DROP_ALLOWED);
constexpr int kRefused = int(OBJECT_DROP_REFUSED);
constexpr const char* kCallSignMarker = "CALLSIGN: ";
constexpr uint16_t kTrunkChannelFlag = 0x80;
// A site's two flags in its flags word: the first decides the channel marking of a site drop,
// the second goes into the bank's settings.
constexpr uint32_t kSiteMarksChannels = 0x1;
constexpr uint32_t kSiteSettingsFlag = 0x2;

// The call sign a "CALLSIGN: " comment carries: markers removed, upper case, up to the first
// character that is not a letter or a digit.
std::string CallSignOf(const std::string& comment) {
    // "CALLSIGN: kab123, north" loses its marker, and the loop below stops at the comma, which
    // gives "KAB123". A text that then starts with a space or a sign gives an empty call sign.
    std::string text = comment;
    for (size_t at = text.find(kCallSignMarker); at != std::string::npos; at = text.find(kCallSignMarker))
        text.erase(at, std::char_traits<char>::length(kCallSignMarker));
    std::string sign;
    for (char c : text) {
        // The casts matter for characters above 127: toupper() and isalnum() are undefined for
        // negative values, and plain char may be signed.
        const char upper = char(std::toupper(static_cast<unsigned char>(c)));
        if (!std::isalnum(static_cast<unsigned char>(upper))) break;
        sign += upper;
    }
    return sign;
}

// The comment before its first "CALLSIGN: ".
std::string BeforeCallSign(const std::string& comment) {
    // The space before the marker stays: "North CALLSIGN: KAB123" gives "North " with its trailing
    // blank. A comment without a marker comes back whole.
    const size_t at = comment.find(kCallSignMarker);
    return at == std::string::npos ? comment : comment.substr(0, at);
}

Chan* ChannelFromLog(const Log& log) {
    // The caller owns the new channel; both log drops hold it in a unique_ptr while its contents
    // are copied into the group.
    auto* channel = new Chan;
    channel->parm = log.m_channel;
    // The frequency in the entry's channel record wins; the entry's separate frequency fills in
    // only when the record holds 0.
    if (channel->parm.frequency == 0) channel->parm.frequency = log.m_frequency;
    channel->m_name = log.m_name;
    channel->m_info = log.m_info;
    return channel;
}

// A frequency record's mode as a channel's modulation; -1 leaves the modulation.
int ModulationOfMode(unsigned mode, bool zeroIsAm) {
    switch (mode) {
    case 0:
        // The two frequency drops differ here. A drop on a bank passes false, so mode 0 leaves the
        // modulation the new channel has by then; a drop on a channel passes true and gets AM.
        return zeroIsAm ? MOD_AM : -1;
    case 1:
        return MOD_AM;
    case 2:
    case 5:
        return MOD_FM;
    case 3:
        return MOD_FM_N;
    case 4:
        return MOD_FM_W;
    default:
        return -1;
    }
}

// What a frequency gives a channel besides its mode: its texts, frequency, logical channel
// number and ID block, and of the four numbers after the LCN as many as `numbers` says.
void TakeFrequency(Chan& channel, const Freq& frequency, int numbers) {
    channel.m_name = frequency.m_name;
    channel.m_info = frequency.m_info;
    channel.parm.frequency = frequency.m_frequency;
    channel.parm.id.value = frequency.m_toneCode;
    channel.parm.id.id_flags = frequency.m_toneFlags;
    channel.parm.id.system = frequency.m_toneKind;
    channel.m_lcn = frequency.m_lcn;
    // The bank drop asks for 1 number and the channel drop for 4. The steps are thresholds, so 2
    // or 3 would act like 1.
    if (numbers >= 1) channel.m_tfqValue6 = frequency.m_tfqValue6;
    if (numbers >= 4) {
        channel.m_linkIndex = frequency.m_linkIndex;
        channel.m_hexCode = frequency.m_hexCode;
        channel.m_numberTag = frequency.m_numberTag;
    }
}

// A zero frequency of a channel's tuning record is its alternate one.
void FillZeroFrequency(scan_vfo_record& parm) {
    if (parm.frequency == 0) parm.frequency = parm.low_limit;
}

// The bank's index among the group's banks; -1 when it is none of them.
int BankIndex(const Group* group, const Bank* bank) {
    int index = 0;
    if (!group) return -1;
    for (const Object* object : const_cast<Group*>(group)->Banks()) {
        if (object == bank) return index;
        // The index counts banks, not list positions: in a list of bank, range, bank the second
        // bank has index 1. That index picks the bank's fields in the trunking settings record.
        if (object->Type() == OBJECT_TYPE_BANK) ++index;
    }
    return -1;
}

uint32_t FlagByte(bool on) {
    return on ? 0xFF : 0x00;
}

} // namespace

// ---- Dispatch ----

Object* CEGETreeView::ResolveDropObject(int targetTypeCode, Object* dragged) {
    (void)targetTypeCode;
    return dragged;
}

BOOL CEGETreeView::CanAcceptDrop(Object* dragged) {
    if (!dragged || dragged->Type() != OBJECT_TYPE_SYSTEM) return FALSE;
    // A system can bring a new bank with it, so a group of fixed architecture does not take it
    // here. Without a frame the group counts as flexible.
    return m_frame && m_frame->IsFixedArchitecture() ? FALSE : TRUE;
}

int CEGETreeView::DropObject(Object* target, Object* dropped) {
    // The highlight and the drag end before the types are looked at, so a refused drop leaves
    // neither behind.
    GetTreeCtrl().SelectDropTarget(nullptr);
    m_drag.End();
    if (!target || !dropped) return kRefused;
    const uint32_t to = target->Type();
    const uint32_t from = dropped->Type();
    // Pairs that are not named below stay refused, such as a range on a bank. Talk groups and user
    // IDs have no branch here either: they come in as part of a whole system or bank. The casts
    // rely on Type() alone, so a new branch must cast to the class that belongs to its type code.
    int result = kRefused;
    if (to == OBJECT_TYPE_GROUP) {
        auto* group = static_cast<Group*>(target);
        if (from == OBJECT_TYPE_BANK)
            result = DropBankOnGroup(group, dropped);
        else if (from == OBJECT_TYPE_SYSTEM)
            result = DropSystemOnGroup(group, dropped);
        else if (from == OBJECT_TYPE_SITE)
            result = DropSiteOnGroup(group, dropped);
    } else if (to == OBJECT_TYPE_BANK) {
        auto* bank = static_cast<Bank*>(target);
        switch (from) {
        case OBJECT_TYPE_BANK:
            result = DropBankOnBank(bank, static_cast<Bank*>(dropped));
            break;
        case OBJECT_TYPE_CHAN:
            result = DropChannelOnBank(bank, static_cast<Chan*>(dropped));
            break;
        case OBJECT_TYPE_LOG:
            result = DropLogEntryOnBank(bank, static_cast<Log*>(dropped));
            break;
        case OBJECT_TYPE_SYSTEM:
            result = DropSystemOnBank(bank, static_cast<System*>(dropped));
            break;
        case OBJECT_TYPE_SITE:
            result = DropSiteOnBank(bank, static_cast<Site*>(dropped));
            break;
        case OBJECT_TYPE_FREQ:
            result = DropFrequencyOnBank(bank, static_cast<Freq*>(dropped), "");
            break;
        default:
            break;
        }
    } else if (to == OBJECT_TYPE_CHAN) {
        auto* channel = static_cast<Chan*>(target);
        switch (from) {
        case OBJECT_TYPE_CHAN:
            result = DropChannelOnChannel(channel, static_cast<Chan*>(dropped));
            break;
        case OBJECT_TYPE_RANGE:
            result = DropRangeOnChannel(channel, static_cast<Range*>(dropped));
            break;
        case OBJECT_TYPE_LOG:
            result = DropLogEntryOnChannel(channel, static_cast<Log*>(dropped));
            break;
        case OBJECT_TYPE_FREQ:
            result = DropFrequencyOnChannel(channel, static_cast<Freq*>(dropped));
            break;
        default:
            break;
        }
    } else if (to == OBJECT_TYPE_RANGE) {
        auto* range = static_cast<Range*>(target);
        if (from == OBJECT_TYPE_CHAN)
            result = DropChannelOnRange(range, static_cast<Chan*>(dropped));
        else if (from == OBJECT_TYPE_RANGE)
            result = DropRangeOnRange(range, static_cast<Range*>(dropped));
    }
    // Numbering and the modified mark are left to this one place, so the handlers for single
    // entries do neither. A handler must return kAllowed once it has changed the group, or the
    // document would not know of the change.
    if (result == kAllowed) {
        Renumber();
        MarkModified();
    }
    return result;
}

// ---- Entries of a bank ----

Object* CEGETreeView::ReceivingEntry(Bank* bank, int list) {
    for (Object* entry : bank->List(list)) {
        // The first empty entry is filled before the list grows: with channels A, empty, B a drop
        // lands between A and B. The type is checked as well because the callers cast the result
        // to Chan or User without a test of their own.
        const bool empty = list == OBJECT_LIST_SECOND ? entry->IsEmpty() : IsChannelEmpty(entry) != FALSE;
        if (empty && (list == OBJECT_LIST_SECOND ? entry->Type() == OBJECT_TYPE_USER
                                                 : entry->Type() == OBJECT_TYPE_CHAN))
            return entry;
    }
    // A fixed architecture cannot grow, so a bank without an empty entry gives null here, and the
    // callers turn that into a refusal.
    if (m_frame && m_frame->IsFixedArchitecture()) return nullptr;
    Object* made =
        list == OBJECT_LIST_SECOND ? static_cast<Object*>(new User) : static_cast<Object*>(new Chan);
    // A new channel starts from the radio's defaults; a user ID has none. The dropped data is
    // written over them afterwards by the caller.
    if (list == OBJECT_LIST_MAIN && m_radio) m_radio->ChannelDefault(made);
    bank->AddObject(made, 1);
    return made;
}

// The receiving entry gets an item of its own (an empty one may have none) and is selected.
void CEGETreeView::ShowEntry(Object* entry) {
    Object* owner = entry->Owner();
    // With empty items hidden, the receiving entry had no item until now. It can get one only
    // below an owner that is itself in the tree; a bank not shown yet gets its items from a later
    // rebuild.
    if (!ShowsObject(entry) && owner && ShowsObject(owner))
        entry->TreeInsert(Adapter(), owner->m_treeItem, nullptr, 1);
    if (ShowsObject(entry)) {
        UpdateItem(entry, 1);
        SelectObjectItem(entry);
    }
}

int CEGETreeView::DropChannelOnBank(Bank* bank, Chan* channel) {
    auto* entry = static_cast<Chan*>(ReceivingEntry(bank, OBJECT_LIST_MAIN));
    if (!entry) return kRefused;
    // The contents are copied before ShowEntry(), which labels the item from them. The dragged
    // channel stays where it is, so a channel dropped on its own bank is duplicated, not moved.
    entry->Assign(*channel);
    ShowEntry(entry);
    return kAllowed;
}

int CEGETreeView::DropLogEntryOnBank(Bank* bank, Log* log) {
    // The temporary channel is freed on return; its contents have been copied into the bank's
    // entry by then.
    std::unique_ptr<Chan> channel(ChannelFromLog(*log));
    return DropChannelOnBank(bank, channel.get());
}

int CEGETreeView::DropFrequencyOnBank(Bank* bank, Freq* frequency, std::string callSign) {
    std::unique_ptr<Chan> channel(new Chan);
    TakeFrequency(*channel, *frequency, 1);
    // The frequency's own call sign wins over the one handed in, which is the site's when a site
    // is dropped. The marker and what follows it are cut from the comment, so the call sign is not
    // kept twice.
    if (frequency->m_info.find(kCallSignMarker) != std::string::npos) {
        callSign = CallSignOf(frequency->m_info);
        channel->m_info = BeforeCallSign(frequency->m_info);
    }
    channel->m_callSign = callSign;
    if (m_radio) m_radio->ChannelDefault(channel.get());
    // The mode comes after the radio's defaults, so a mode that names a modulation wins over them,
    // while mode 0 or an unknown one keeps them.
    const int modulation = ModulationOfMode(frequency->m_modulation, false);
    if (modulation >= 0) channel->parm.modulation = uint8_t(modulation);
    return DropChannelOnBank(bank, channel.get());
}

int CEGETreeView::DropTalkGroupOnBank(Bank* bank, Talk* talk) {
    auto* entry = static_cast<User*>(ReceivingEntry(bank, OBJECT_LIST_SECOND));
    if (!entry) return kRefused;
    // Name, comment and ID are the fields a talk group gives a user ID; the entry's other fields
    // keep their values.
    entry->m_name = talk->m_name;
    entry->m_info = talk->m_info;
    entry->m_id = talk->m_id;
    ShowEntry(entry);
    return kAllowed;
}

int CEGETreeView::DropUserOnBank(Bank* bank, User* user) {
    auto* entry = static_cast<User*>(ReceivingEntry(bank, OBJECT_LIST_SECOND));
    if (!entry) return kRefused;
    entry->m_name = user->m_name;
    entry->m_info = user->m_info;
    entry->m_id = user->m_id;
    ShowEntry(entry);
    return kAllowed;
}

int CEGETreeView::DropPoolOnBank(Bank* bank, Pool* pool) {
    // The pool itself keeps the place of this walk, since GetNextTalk() takes no argument; nothing
    // inside the loop may start another walk over the same pool. The walk stops at the first talk
    // group without a place, and the drop still counts as allowed: with 5 empty entries in a fixed
    // bank, a pool of 8 fills those 5.
    for (Talk* talk = pool->GetFirstTalk(); talk; talk = pool->GetNextTalk())
        if (DropTalkGroupOnBank(bank, talk) != kAllowed) break;
    UpdateItem(bank, 0);
    if (ShowsObject(bank)) GetTreeCtrl().Expand(static_cast<HTREEITEM>(bank->m_treeItem), TVE_EXPAND);
    SelectObjectItem(bank);
    return kAllowed;
}

int CEGETreeView::DropSiteOnBank(Bank* bank, Site* site) {
    // The bank takes over the site's name and comment. When a whole system is dropped,
    // DropSystemOnBank() writes the system's texts over them at its end.
    bank->m_name = site->m_name;
    bank->m_info = site->m_info;
    std::string callSign;
    if (site->m_info.find(kCallSignMarker) != std::string::npos) {
        callSign = CallSignOf(site->m_info);
        bank->m_info = BeforeCallSign(site->m_info);
    }
    // The site's frequencies go in as copies that carry the site's name in their comments.
    for (Freq* frequency = site->GetFirstFreq(); frequency; frequency = site->GetNextFreq()) {
        // The changed comment belongs to the copy, so the dragged site keeps its texts. For site
        // "North" a frequency with the comment "Dispatch" becomes "Dispatch, North", and one
        // without a comment becomes "North".
        std::unique_ptr<Object> copy(frequency->clone());
        auto* named = static_cast<Freq*>(copy.get());
        if (!named->m_info.empty()) named->m_info += ", ";
        named->m_info += site->m_name;
        if (DropFrequencyOnBank(bank, named, callSign) != kAllowed) break;
    }
    // The bank's trunk type must be known by now. In a system drop ImportSystemSettings() has set
    // it where the kind calls for it; a site dropped by itself goes by the type the bank already
    // has.
    if ((site->m_siteFlags & kSiteMarksChannels) && bank->m_trunkType != 0) {
        // The walk covers the whole bank, so channels that were there before the drop are marked
        // too. Empty ones are passed over.
        for (Object* entry : bank->Channels()) {
            auto* channel = dynamic_cast<Chan*>(entry);
            if (!channel || IsChannelEmpty(channel)) continue;
            channel->parm.flags |= kTrunkChannelFlag;
            channel->parm.id.system = bank->m_trunkType;
            if (bank->m_trunkType != 2) continue;
            // The band bits follow the last channel's frequency.
            const uint32_t f = channel->parm.frequency;
            // Limits are in hertz. A channel at 454000000 fails the first two tests and passes the
            // third, so the UHF bit is set and the other two are cleared. From 512000000 up to and
            // including 900000000 no branch applies and the bits stay as they are, so an earlier
            // channel's choice can remain.
            if (f > 900000000u) {
                bank->m_bankFlags =
                    (bank->m_bankFlags | BANK_FLAG_900_MHZ) & ~(BANK_FLAG_VHF | BANK_FLAG_UHF);
            } else if (f < 174000000u) {
                bank->m_bankFlags =
                    (bank->m_bankFlags | BANK_FLAG_VHF) & ~(BANK_FLAG_900_MHZ | BANK_FLAG_UHF);
            } else if (f < 512000000u) {
                bank->m_bankFlags =
                    (bank->m_bankFlags | BANK_FLAG_UHF) & ~(BANK_FLAG_900_MHZ | BANK_FLAG_VHF);
            }
        }
    }
    UpdateItem(bank, 0);
    if (ShowsObject(bank)) GetTreeCtrl().Expand(static_cast<HTREEITEM>(bank->m_treeItem), TVE_EXPAND);
    SelectObjectItem(bank);
    return kAllowed;
}

int CEGETreeView::DropSystemOnBank(Bank* bank, System* system) {
    int only = -1;
    if (system->m_systemKind != 0) {
        // The settings come before the sites because DropSiteOnBank() reads the trunk type set
        // here. The import also walks the system's sites itself, so it has to finish before the
        // loop below starts its own walk.
        only = ImportSystemSettings(bank, system);
        if (only < 0) return kRefused;
    }
    int index = 0;
    for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite(), ++index) {
        // The import returns 0 on success, so a trunked system gives the bank its first site. A
        // system of kind 0 skips the import, leaves `only` at -1 and brings in its sites one after
        // another.
        if (only >= 0 && index != only) continue;
        if (DropSiteOnBank(bank, site) != kAllowed) break;
    }
    for (Pool* pool = system->GetFirstPool(); pool; pool = system->GetNextPool())
        if (DropPoolOnBank(bank, pool) != kAllowed) break;
    // This has to follow the sites, since each site dropped above has put its own name and comment
    // on the bank.
    bank->m_name = system->m_name;
    bank->m_info = system->m_info;
    UpdateItem(bank, 0);
    if (ShowsObject(bank)) GetTreeCtrl().Expand(static_cast<HTREEITEM>(bank->m_treeItem), TVE_EXPAND);
    SelectObjectItem(bank);
    return kAllowed;
}

// Copies a system's trunking settings into the bank's members and into the group's settings
// record, which holds a set of fields for each bank. The result is the index of the site the
// caller should take, here 0, or -1 to refuse the system.
int CEGETreeView::ImportSystemSettings(Bank* bank, System* system) {
    namespace layout = trunk_settings_layout;
    Blob* record = m_group ? scan_fetch_blob(m_group, layout::kKind, 255, layout::kSize) : nullptr;
    if (!record) return -1;
    // The record keeps ten banks; a bank past them takes the system without record fields.
    const int index = BankIndex(m_group, bank);
    const bool inRecord = index >= 0 && index < layout::kBanks;
    auto setFlag = [&](BlobField field, bool on) {
        // A bank outside the record has no field to write, so the flag is passed over without an
        // error.
        if (inRecord) SetBlobNumber(*record, field.At(index, field.width), FlagByte(on));
    };
    // The plans go to two places: the bank's members, and the record when the bank has a slot in
    // it. The bank keeps plan 0 in single members and the others one place lower in arrays, so
    // plan 2 is found at m_morePlanBase[1].
    auto takePlans = [&](const uint32_t* base, const uint32_t* step, const int32_t* offset) {
        bank->m_baseFrequency = base[0];
        bank->m_bandPlanStep = step[0];
        bank->m_bandPlanOffset = offset[0];
        for (int plan = 1; plan < layout::kPlans; ++plan) {
            bank->m_morePlanBase[plan - 1] = base[plan];
            bank->m_morePlanStep[plan - 1] = step[plan];
            bank->m_morePlanOffset[plan - 1] = offset[plan];
        }
        for (int plan = 0; plan < layout::kPlans && inRecord; ++plan) {
            SetBlobNumber(*record, layout::PlanField(layout::kPlanBase, plan, index), base[plan]);
            SetBlobNumber(*record, layout::PlanField(layout::kPlanStep, plan, index), step[plan]);
            // The record field takes an unsigned number, so a negative offset goes in as its two's
            // complement: -5 is handed over as 4294967291.
            SetBlobNumber(*record, layout::PlanField(layout::kPlanOffset, plan, index),
                          uint32_t(offset[plan]));
        }
    };
    const uint8_t* flags = system->m_trunkOptions; // the system's trunking flags 1 to 5
    setFlag(layout::kSystemFlag1, flags[0] != 0);
    setFlag(layout::kIrSetting, flags[1] != 0);
    switch (system->m_systemKind) {
    case 1:
        // Kind 1 differs from kind 2 only by its fleet map; the rest is shared by falling through.
        std::copy(std::begin(system->m_fleetMap), std::end(system->m_fleetMap), std::begin(bank->m_fleetMap));
        [[fallthrough]];
    case 2:
        takePlans(system->m_bandPlanBase, system->m_bandPlanSpacing, system->m_bandPlanOffset);
        setFlag(layout::kMotorolaOption, flags[2] != 0);
        setFlag(layout::kEndCode, flags[3] != 0);
        setFlag(layout::kTcSetting, system->m_optionFlag != 0);
        break;
    case 3:
        break;
    case 4:
    case 5:
    case 7:
    case 10:
        // These kinds leave before the trunk type is set, so the bank keeps the type it had; the
        // two flags written above the switch stay in the record.
        return 0;
    case 6:
    case 9:
        setFlag(layout::kSystemFlag5, flags[4] != 0);
        break;
    case 8:
        setFlag(layout::kSystemFlag5, flags[4] != 0);
        system->m_systemKind = 6;
        break;
    default:
        if (system->m_systemKind >= 11 && system->m_systemKind <= 19) {
            MessageBeep(MB_ICONINFORMATION);
            MessageBox("The system type you are importing is not supported by this radio. The system type "
                       "for the bank "
                       "will be changes to conventional.",
                       "Warning: Unsupported System Type", MB_ICONERROR);
            system->m_systemKind = 0;
            return -1;
        }
        return 0;
    }
    // Kinds 1, 2, 3, 6 and 9 arrive with their own number and kind 8 as 6. The site drop that
    // follows uses this type to mark the channels.
    bank->m_trunkType = system->m_systemKind;
    int sites = 0;
    for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite())
        ++sites;
    if (sites == 0) return 0;
    if (sites > 1) return -1;
    Site* site = system->GetFirstSite();
    // The site's values come last on purpose of order: they replace the flag and the band plans
    // that kinds 1 and 2 took from the system above.
    setFlag(layout::kTcSetting, (site->m_siteFlags & kSiteSettingsFlag) != 0);
    takePlans(site->m_mbpBase, site->m_mbpSpacing, site->m_mbpOffset);
    SelectObjectItem(bank);
    UpdateItem(bank, 0);
    return 0;
}

int CEGETreeView::DropBankOnBank(Bank* target, Bank* source) {
    // The target's child items are removed first and its entries forget them, so that no entry
    // keeps the handle of a deleted item. The entries themselves stay in the bank.
    if (ShowsObject(target)) {
        CTreeCtrl& tree = GetTreeCtrl();
        auto item = static_cast<HTREEITEM>(target->m_treeItem);
        // The first child is asked for anew on each pass, because the handle just deleted can no
        // longer lead to its sibling.
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetChildItem(item))
            tree.DeleteItem(child);
        for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND})
            for (Object* entry : target->List(list)) {
                entry->m_treeItem = nullptr;
                entry->m_tree = nullptr;
            }
    }
    target->m_name = source->m_name;
    target->m_info = source->m_info;
    target->m_trunkType = source->m_trunkType;
    target->m_bankFlags = source->m_bankFlags;
    std::copy(std::begin(source->m_fleetMap), std::end(source->m_fleetMap), std::begin(target->m_fleetMap));
    target->m_baseFrequency = source->m_baseFrequency;
    target->m_bandPlanStep = source->m_bandPlanStep;
    target->m_bandPlanOffset = source->m_bandPlanOffset;
    std::copy(std::begin(source->m_morePlanBase), std::end(source->m_morePlanBase),
              std::begin(target->m_morePlanBase));
    std::copy(std::begin(source->m_morePlanStep), std::end(source->m_morePlanStep),
              std::begin(target->m_morePlanStep));
    std::copy(std::begin(source->m_morePlanOffset), std::end(source->m_morePlanOffset),
              std::begin(target->m_morePlanOffset));
    // The source's entries are added to what the target holds: they fill its empty entries and
    // then extend it. In a fixed architecture, entries that find no place are left out while the
    // drop still succeeds.
    for (Object* entry : source->Channels())
        if (auto* channel = dynamic_cast<Chan*>(entry)) DropChannelOnBank(target, channel);
    for (Object* entry : source->Users())
        if (auto* user = dynamic_cast<User*>(entry)) DropUserOnBank(target, user);
    if (ShowsObject(target)) {
        for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND})
            for (Object* entry : target->List(list))
                if (!entry->m_treeItem && (m_showEmptyItems || !entry->IsEmpty()))
                    entry->TreeInsert(Adapter(), target->m_treeItem, nullptr, m_showEmptyItems);
        // The entries inserted again show only their names until they are labelled.
        UpdateItem(target, 0);
        GetTreeCtrl().Expand(static_cast<HTREEITEM>(target->m_treeItem), TVE_EXPAND);
    }
    SelectObjectItem(target);
    return kAllowed;
}

// ---- A whole bank for the group ----

// A new bank at the group's tail takes the drop; it goes again when the drop is refused.
int CEGETreeView::DropBankOnGroup(Group* group, Object* dropped) {
    if (m_frame && m_frame->IsFixedArchitecture()) return kRefused;
    auto* bank = new Bank;
    // The bank joins the group before it is filled because ImportSystemSettings() finds its slot
    // in the record by its position among the group's banks. A new bank after nine others gets
    // index 9, the last of the ten slots.
    group->AddObject(bank, 1);
    int result = kRefused;
    if (dropped->Type() == OBJECT_TYPE_BANK)
        result = DropBankOnBank(bank, static_cast<Bank*>(dropped));
    else if (dropped->Type() == OBJECT_TYPE_SYSTEM)
        result = DropSystemOnBank(bank, static_cast<System*>(dropped));
    else if (dropped->Type() == OBJECT_TYPE_SITE)
        result = DropSiteOnBank(bank, static_cast<Site*>(dropped));
    if (result != kAllowed) {
        group->RemoveObject(bank);
        return kRefused;
    }
    Renumber();
    // The new bank had no item while it was filled, so the tree is built again once here instead
    // of entry by entry. Expanding and selecting must wait for the new items.
    RebuildTree();
    if (ShowsObject(bank)) GetTreeCtrl().Expand(static_cast<HTREEITEM>(bank->m_treeItem), TVE_EXPAND);
    SelectObjectItem(bank);
    return kAllowed;
}

int CEGETreeView::DropSystemOnGroup(Group* group, Object* dropped) {
    // DropBankOnGroup() looks at the dropped object's type itself, so systems and sites share its
    // handling of the new bank.
    return DropBankOnGroup(group, dropped);
}

int CEGETreeView::DropSiteOnGroup(Group* group, Object* dropped) {
    return DropBankOnGroup(group, dropped);
}

// ---- One channel or range over another ----

int CEGETreeView::DropChannelOnChannel(Chan* target, Chan* source) {
    target->Assign(*source);
    UpdateItem(target, 0);
    SelectObjectItem(target);
    return kAllowed;
}

int CEGETreeView::DropLogEntryOnChannel(Chan* channel, Log* log) {
    std::unique_ptr<Chan> made(ChannelFromLog(*log));
    return DropChannelOnChannel(channel, made.get());
}

int CEGETreeView::DropFrequencyOnChannel(Chan* channel, Freq* frequency) {
    // The channel is emptied first, so fields a frequency does not supply do not survive from its
    // former contents. Unlike a drop on a bank, the radio's defaults are not applied.
    channel->reset();
    channel->m_name.clear();
    channel->m_info.clear();
    TakeFrequency(*channel, *frequency, 4);
    const int modulation = ModulationOfMode(frequency->m_modulation, true);
    if (modulation >= 0) channel->parm.modulation = uint8_t(modulation);
    UpdateItem(channel, 0);
    SelectObjectItem(channel);
    return kAllowed;
}

int CEGETreeView::DropRangeOnChannel(Chan* channel, Range* range) {
    channel->m_name = range->m_name;
    channel->m_info = range->m_info;
    channel->parm = range->parm;
    // A range may have no frequency of its own: with frequency 0 and low_limit 118000000 the
    // channel is set to 118000000.
    FillZeroFrequency(channel->parm);
    UpdateItem(channel, 0);
    SelectObjectItem(channel);
    return kAllowed;
}

int CEGETreeView::DropChannelOnRange(Range* range, Chan* channel) {
    range->m_name = channel->m_name;
    range->m_info = channel->m_info;
    range->parm = channel->parm;
    FillZeroFrequency(range->parm);
    // These fields are not taken from the channel and are cleared, or the values of the range's
    // former contents would stay beside the new tuning record. DropRangeOnRange() copies them
    // instead.
    range->m_radioType = 0;
    range->m_number = 0;
    range->m_alarmLevel = 0;
    UpdateItem(range, 0);
    SelectObjectItem(range);
    return kAllowed;
}

int CEGETreeView::DropRangeOnRange(Range* target, Range* source) {
    target->m_name = source->m_name;
    target->m_info = source->m_info;
    target->parm = source->parm;
    target->m_radioType = source->m_radioType;
    target->m_number = source->m_number;
    target->m_alarmLevel = source->m_alarmLevel;
    // The zero is filled in on the target after the copy, so the dragged range keeps its own zero
    // frequency.
    FillZeroFrequency(target->parm);
    UpdateItem(target, 0);
    SelectObjectItem(target);
    return kAllowed;
}
