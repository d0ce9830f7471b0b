// CScanListDMAView's exchange with the scanner: the commands its toggles and right clicks send
// through the radio window's rig, the system list and quick key states it reads back, and the
// operations the trunk-tracking windows call for hits and settings chosen there.
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_dma_view.h"

#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/refusal.h"
#include "radio/device_frame.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr UINT kQuickKeyPeriodMs = 1000;

// Arguments come in on and off pairs. The toggles choose one from the old state, and
// ApplyRemoteSetting compares what it receives with the off code.
constexpr BYTE kArgLock = 8;
constexpr BYTE kArgUnlock = 19;
constexpr BYTE kArgAttenuatorOn = 17;
constexpr BYTE kArgAttenuatorOff = 18;
constexpr BYTE kArgIdSearch = 36;
constexpr BYTE kArgIdScan = 35;
constexpr BYTE kArgDataSkipOn = 31;
constexpr BYTE kArgDataSkipOff = 32;
constexpr BYTE kArgICallOn = 33;
constexpr BYTE kArgICallOff = 34;
constexpr BYTE kArgRecordOff = 30;

// The ten lowest bits, one for each custom search range.
constexpr uint16_t kAllRangesMask = 1023;
// No scanner of the family holds this many systems: a longer list is garbage.
constexpr uint32_t kMostScannerSystems = 1024;

constexpr int kImageMissingSystem = 26;
constexpr int kImageKeyOn = 27;
constexpr int kImageKeyDisabled = 28;
constexpr int kImageKeyAbsent = 32;
// A COLORREF keeps red in its lowest byte. This colour is also read back: OnQuickKeysRightClick
// takes a red item for a disabled set.
constexpr COLORREF kRed = 255;
constexpr const char* kMissingSystemsLegend = "Systems in scanner but not in profile.";

// The kind number a command's channel index carries; 0 for objects that are not profile items.
uint16_t KindOf(const DRMBase* object) {
    // A null object is read as type 0. UpdateObjectItem switches on the same numbers, so the two
    // lists must change together.
    switch (object ? object->m_type : 0) {
    case OBJECT_TYPE_SYSTEM:
        return 1;
    case OBJECT_TYPE_SITE:
        return 2;
    case OBJECT_TYPE_POOL:
        return 3;
    case OBJECT_TYPE_FREQ:
        return 4;
    case OBJECT_TYPE_TALK:
        return 5;
    default:
        return 0;
    }
}

System* SystemOf(DRMBase* object) {
    // The walk starts at the object itself, so a system is its own system. SendObjectCommand
    // therefore compares the two before it fills in the owner's index.
    for (Object* o = object; o; o = o->m_owner)
        if (o->m_type == OBJECT_TYPE_SYSTEM) return static_cast<System*>(o);
    return nullptr;
}

template <typename Kind> Kind* OwnerAs(Object* object, uint32_t type) {
    // Looks at the direct owner only and checks its type tag before the static_cast, which checks
    // nothing itself.
    return object && object->m_owner && object->m_owner->m_type == type ? static_cast<Kind*>(object->m_owner)
                                                                        : nullptr;
}

// The first child of `owner` of `type` named `name` exactly.
template <typename Kind> Kind* ChildNamed(Object* owner, uint32_t type, const std::string& name) {
    if (!owner) return nullptr;
    // Both child lists are searched, list 0 first. With duplicate names the earliest one wins and
    // the later ones are not reached.
    for (int list = 0; list < 2; ++list)
        for (Object* child : owner->List(list))
            if (child->m_type == type && child->m_name == name) return static_cast<Kind*>(child);
    return nullptr;
}

// The object a hit names below `system`: a talk group of a pool, or a frequency of a channel
// group.
DRMBase* ItemIn(System* system, const std::string& groupName, const std::string& itemName) {
    // Kind 0 keeps its frequencies in sites; the other kinds keep talk groups in pools. A missing
    // group gives null, just like a missing item.
    if (system->m_systemKind != 0) {
        Pool* pool = ChildNamed<Pool>(system, OBJECT_TYPE_POOL, groupName);
        return pool ? ChildNamed<Talk>(pool, OBJECT_TYPE_TALK, itemName) : nullptr;
    }
    Site* group = ChildNamed<Site>(system, OBJECT_TYPE_SITE, groupName);
    return group ? ChildNamed<Freq>(group, OBJECT_TYPE_FREQ, itemName) : nullptr;
}

Blob* SearchRanges(Root* root) {
    // Null unless the blob can hold ten whole records. RangeRecordOf has no bounds check of its
    // own, so callers must get their blob from here.
    Blob* blob = root ? root->FindBlob(kCustomSearchRangesKind, kCustomSearchRangesSize) : nullptr;
    return blob && !blob->IsEmpty() && blob->Size() >= 10 * dma_range::kRecordSize ? blob : nullptr;
}

uint8_t* RangeRecordOf(Blob* blob, int n) {
    // Ranges count from 1 to 10, and range 10 sits in record 0: n = 3 gives record 3, n = 10 gives
    // record 0.
    return blob->Data() + size_t(n % 10) * dma_range::kRecordSize;
}

uint16_t SearchRangeMask(Blob* blob) {
    // Bit n - 1 stands for range n, unlike the record order. Ranges 1 and 3 enabled give 1 + 4 =
    // 5; range 10 alone gives 512, though its record is the first.
    uint16_t mask = 0;
    for (int n = 1; n <= 10; ++n)
        if (RangeRecordOf(blob, n)[dma_range::kSearchEnabled] != 0) mask = uint16_t(mask | (1u << (n - 1)));
    return mask;
}

// Writes a scanner flag into a profile byte (255 or 0) when its lowest bit differs.
bool Mirror(uint8_t& field, bool on) {
    // Any odd value counts as on, so a field holding 1 is left alone when the scanner says on,
    // while 0 becomes 255. The result tells the caller whether the profile changed.
    if (bool(field & 1) == on) return false;
    field = on ? 255 : 0;
    return true;
}

uint32_t Now() {
    return scan_get_time(nullptr);
}

intptr_t SignedData(DWORD_PTR data) {
    // Item data holds either an object pointer or a small negative line code. The tree returns it
    // unsigned, so it must be made signed before it is compared with the codes.
    return static_cast<intptr_t>(data);
}

} // namespace

// ---- The frame, the rig and the document ----

CDeviceFrame* CScanListDMAView::DeviceFrame() const {
    // Null when the view sits in another kind of frame; the methods here then act as if no scanner
    // were connected.
    return dynamic_cast<CDeviceFrame*>(GetParentFrame());
}

Root* CScanListDMAView::Profile() const {
    // The profile is the object of the first entry, and null if there is no entry or its object is
    // not a Root.
    Slot* entry = FirstEntry();
    return entry ? dynamic_cast<Root*>(entry->m_object) : nullptr;
}

uint32_t CScanListDMAView::SendEngineCommand(engine_command_block* block) {
    CDeviceFrame* frame = DeviceFrame();
    // Frame and rig are looked up on each call, and a missing one is answered like a dead handle.
    // Callers thus have one status to test, where 0 is success.
    if (!frame || !frame->m_pRig) return SCAN_E_BAD_HANDLE;
    return frame->m_pRig->EngineCommand(block);
}

uint32_t CScanListDMAView::ReadScannerSystems(dma_system_list_request* request) {
    CDeviceFrame* frame = DeviceFrame();
    if (!frame || !frame->m_pRig) return SCAN_E_BAD_HANDLE;
    return frame->m_pRig->DeviceExtData(request);
}

uint32_t CScanListDMAView::ReadScannerStatus(::device* record) {
    CDeviceFrame* frame = DeviceFrame();
    if (!frame || !frame->m_pRig) return SCAN_E_BAD_HANDLE;
    return frame->m_pRig->DeviceStatus(record);
}

void CScanListDMAView::MarkModified() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

// The object target: the object's scanner index, its system's (0 for the system itself), and
// the object's kind with its system's kind in the channel index.
void CScanListDMAView::SendObjectCommand(BYTE op, BYTE argument, DRMBase* object) {
    // The object must not be null, since its index is read without a test. Fields not set below go
    // out as zero.
    engine_command_block block{};
    block.op = op;
    block.arg = argument;
    System* system = SystemOf(object);
    block.id = int32_t(object->m_scannerIndex);
    block.value = system && system != object ? int32_t(system->m_scannerIndex) : 0;
    // The shift binds tighter than the OR: the object's kind fills the low byte and the system's
    // kind the high byte. A talk group (5) in a system of kind 2 gives 5 + 512 = 517.
    block.index = uint16_t(KindOf(object) | (system ? system->m_systemKind : 0) << 8);
    SendEngineCommand(&block);
}

void CScanListDMAView::UpdateObjectItem(DRMBase* object) {
    System* system = SystemOf(object);
    // Each update needs the system the line belongs to, so an object outside any system is left
    // alone.
    if (!system) return;
    switch (KindOf(object)) {
    case 1:
        UpdateSystemItem(system);
        break;
    case 2:
        UpdateSiteItem(static_cast<Site*>(object), system);
        break;
    case 3:
        UpdatePoolItem(static_cast<Pool*>(object), system);
        break;
    case 4:
        // A frequency's line is found through its site, so one whose direct owner is not a site is
        // not updated.
        if (Site* site = OwnerAs<Site>(object, OBJECT_TYPE_SITE))
            UpdateFrequencyItem(static_cast<Freq*>(object), site, system);
        break;
    case 5:
        if (Pool* pool = OwnerAs<Pool>(object, OBJECT_TYPE_POOL))
            UpdateTalkGroupItem(static_cast<Talk*>(object), pool, system);
        break;
    default:
        break;
    }
}

// ---- Toggles ----

void CScanListDMAView::ToggleLockout(DRMBase* object) {
    uint8_t* lockout = LockoutOf(object);
    if (!lockout) {
        // A command without a target would reach whatever the scanner takes id 0 for.
        ShowRefusal((object ? object->m_name : std::string("This line")) + " cannot be locked out");
        return;
    }
    // The time stamp makes SetLockoutFromScanner ignore unlock reports for a while, so that an old
    // state still arriving from the scanner does not undo this change.
    object->m_changeTime = Now();
    // Chosen before the byte is flipped, because it depends on the old value: a locked object
    // (255) sends kArgUnlock and then holds 0.
    const BYTE argument = *lockout ? kArgUnlock : kArgLock;
    *lockout = *lockout ? 0 : 255;
    SendObjectCommand(kDmaOpLockout, argument, object);
    MarkModified();
    UpdateObjectItem(object);
}

void CScanListDMAView::ToggleAttenuator(DRMBase* object) {
    const uint16_t kind = KindOf(object);
    // Pools and talk groups return without a word; the refusal below is for other objects that
    // lack the setting.
    if (kind == 3 || kind == 5) return;
    uint8_t* attenuator = AttenuatorOf(object);
    if (!attenuator) {
        ShowRefusal((object ? object->m_name : std::string("This line")) + " has no attenuator setting");
        return;
    }
    const BYTE argument = *attenuator ? kArgAttenuatorOff : kArgAttenuatorOn;
    *attenuator = *attenuator ? 0 : 255;
    SendObjectCommand(kDmaOpAttenuator, argument, object);
    MarkModified();
}

void CScanListDMAView::ToggleIdSearch(System* system) {
    if (!system) return;
    // The same byte that SyncSystemsFromScanner sets from kDmaSystemIdSearch. When it is set, the
    // command sends the system back to ID scan.
    uint8_t& flag = system->m_trunkOptions[0];
    const BYTE argument = flag ? kArgIdScan : kArgIdSearch;
    flag = flag ? 0 : 255;
    SendObjectCommand(kDmaOpIdSearch, argument, system);
    MarkModified();
    UpdateSystemItem(system);
}

void CScanListDMAView::ToggleICall(System* system) {
    if (!system) return;
    // Byte 4 of the options is the I-Call flag, in the sync and in ApplyRemoteSetting as well.
    uint8_t& flag = system->m_trunkOptions[4];
    const BYTE argument = flag ? kArgICallOff : kArgICallOn;
    flag = flag ? 0 : 255;
    SendObjectCommand(kDmaOpICall, argument, system);
    MarkModified();
    UpdateSystemItem(system);
}

void CScanListDMAView::ToggleDataSkip(System* system) {
    if (!system) return;
    // The flag lives outside m_trunkOptions, in the byte that the sync compares with
    // kDmaSystemDataSkip.
    uint8_t& flag = system->m_sinFlag7;
    const BYTE argument = flag ? kArgDataSkipOff : kArgDataSkipOn;
    flag = flag ? 0 : 255;
    SendObjectCommand(kDmaOpDataSkip, argument, system);
    MarkModified();
    UpdateSystemItem(system);
}

void CScanListDMAView::CycleRecordMode(System* system) {
    if (!system) return;
    // Steps through 0, 1, 2 and back: from mode 2, (2 + 1) % 3 is 0. The mode itself is sent as
    // the argument, in the numbering the sync uses: 1 for marked, 2 for all.
    const uint8_t mode = uint8_t((SystemRecordMode(*system) + 1) % 3);
    system->m_optionFlag = mode;
    SendObjectCommand(kDmaOpRecord, mode, system);
    MarkModified();
    UpdateSystemItem(system);
}

// ---- Settings from other windows and hits ----

bool CScanListDMAView::RemoteItemOperation(Object* object, BYTE op, BYTE value, int* answer) {
    const int result = ApplyRemoteSetting(dynamic_cast<DRMBase*>(object), op, value);
    // The outcome goes only into answer, if the caller gave one; the return value is true in every
    // case.
    if (answer) *answer = result;
    return true;
}

// Sets one flag to a given state instead of toggling it. Returns 0 when the scanner accepted the
// command, 1 when it reported SCAN_E_FULL, and -1 when the setting does not fit the object or the
// command failed.
int CScanListDMAView::ApplyRemoteSetting(DRMBase* object, BYTE op, BYTE argument) {
    const uint16_t kind = KindOf(object);
    const auto set = [argument](uint8_t& field, BYTE offArgument) {
        // Anything but the off code means on: for a lockout, 19 stores 0 while 8 stores 255.
        field = argument == offArgument ? 0 : 255;
    };
    bool handled = false;
    if (op == kDmaOpLockout && kind != 0) {
        // Stamped as in ToggleLockout, so a late unlock report does not reverse a lockout set from
        // another window.
        object->m_changeTime = Now();
        set(*LockoutOf(object), kArgUnlock);
        handled = true;
    } else if (op == kDmaOpAttenuator && AttenuatorOf(object)) {
        set(*AttenuatorOf(object), kArgAttenuatorOff);
        handled = true;
    } else if (op == kDmaOpRecord && RecordOf(object)) {
        // A system's three-state record mode has no mapping from an on/off argument.
        set(*RecordOf(object), kArgRecordOff);
        handled = true;
    } else if (kind == 1) {
        // Kind 1 was tested, so the object is known to be a System. These three options exist only
        // at system level.
        auto* system = static_cast<System*>(object);
        handled = true;
        switch (op) {
        case kDmaOpIdSearch:
            set(system->m_trunkOptions[0], kArgIdScan);
            break;
        case kDmaOpDataSkip:
            set(system->m_sinFlag7, kArgDataSkipOff);
            break;
        case kDmaOpICall:
            set(system->m_trunkOptions[4], kArgICallOff);
            break;
        default:
            handled = false;
            break;
        }
    }
    // An operation that does not fit the object leaves here, before anything is drawn or sent.
    if (!handled) return -1;
    UpdateObjectItem(object);
    engine_command_block block{};
    System* system = SystemOf(object);
    block.op = op;
    block.arg = argument;
    block.id = int32_t(object->m_scannerIndex);
    block.value = system && system != object ? int32_t(system->m_scannerIndex) : 0;
    block.index = uint16_t(kind | (system ? system->m_systemKind : 0) << 8);
    const uint32_t status = SendEngineCommand(&block);
    if (status == SCAN_E_FULL) return 1;
    if (status != 0) return -1;
    MarkModified();
    return 0;
}

// Takes over a state the scanner reported, so no command is sent back. A lock sets only the
// object's own flag, while an unlock also clears the flags of its owners.
void CScanListDMAView::SetLockoutFromScanner(DRMBase* object, BOOL locked) {
    uint8_t* lockout = LockoutOf(object);
    if (!lockout) return;
    if (locked) {
        *lockout = 255;
    } else {
        // A change time of 0 means no lockout was set here, so the report is accepted at once.
        // Otherwise an unlock is ignored until kDmaOwnLockoutSeconds have passed since the stamp.
        if (object->m_changeTime != 0 && Now() - object->m_changeTime < kDmaOwnLockoutSeconds) return;
        // Starts at the object and climbs through its owners, stopping before the root. Owners
        // without a lockout flag are passed over.
        for (Object* o = object; o && o->m_type != OBJECT_TYPE_ROOT; o = o->m_owner)
            if (uint8_t* above = LockoutOf(dynamic_cast<DRMBase*>(o))) *above = 0;
    }
    UpdateObjectItem(object);
    MarkModified();
}

DRMBase* CScanListDMAView::FindProfileObject(std::string& itemName, std::string& groupName,
                                             std::string& systemName) {
    Root* root = Profile();
    if (!root) return nullptr;
    // A system of that name settles the search: if the item is not in it, the result is null and
    // the sites are not tried.
    if (System* system = ChildNamed<System>(root, OBJECT_TYPE_SYSTEM, systemName))
        return ItemIn(system, groupName, itemName);
    // A multi-site system's hit names the site: the object is in the system that has it.
    ChildWalk systems;
    for (Object* o = systems.First(root, OBJECT_TYPE_SYSTEM); o; o = systems.Next()) {
        auto* system = static_cast<System*>(o);
        for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite()) {
            // Several systems may have a site of this name, so the search goes on until one of
            // them also holds the group and the item.
            if (site->m_name != systemName) continue;
            if (DRMBase* found = ItemIn(system, groupName, itemName)) {
                // Replaces the site name in the caller's string with the name of the system. The
                // strings are changed only on this path.
                systemName = system->m_name;
                return found;
            }
        }
    }
    return nullptr;
}

// ---- Reading the scanner back ----

void CScanListDMAView::OnTimer(UINT_PTR id) {
    CScanListView::OnTimer(id);
    // The sync timer repeats until one reading succeeds; SyncSystemsFromScanner then stops it and
    // starts the quick key timer.
    if (id == kSyncTimer) SyncSystemsFromScanner();
    if (id == kQuickKeyTimer) RefreshQuickKeyStates();
}

void CScanListDMAView::ShowMissingSystemsLegend(bool show) {
    int row = -1;
    // The row is found by its text, so calling this again with the same value neither adds a
    // second row nor deletes another one.
    for (int i = 0; i < m_legend.GetItemCount(); ++i)
        if (std::strcmp(m_legend.GetItemText(i, 0).c_str(), kMissingSystemsLegend) == 0) row = i;
    if (show && row < 0)
        m_legend.InsertItem(m_legend.GetItemCount(), kMissingSystemsLegend, kImageMissingSystem);
    if (!show && row >= 0) m_legend.DeleteItem(row);
}

void CScanListDMAView::SyncSystemsFromScanner() {
    if (DeviceFrame()) {
        // Reads in two steps: the first request has no buffer and only learns the count, the
        // second fills a buffer of that size. Each early return leaves the sync timer running, so
        // the whole reading is tried again at the next tick.
        dma_system_list_request request{};
        if (ReadScannerSystems(&request) != 0 || request.count == 0) return;
        // A list that disagrees with itself is not the scanner's: ask again.
        if (request.count > kMostScannerSystems || request.size != request.count * sizeof(dma_system_entry))
            return;
        std::vector<dma_system_entry> entries(request.count);
        request.copied = 0;
        request.systems = entries.data();
        // A count that differs from the first answer means the list changed between the two
        // requests, so nothing of it is used.
        if (ReadScannerSystems(&request) != 0 || request.copied != request.count) return;

        Root* root = Profile();
        // Bit n - 1 of the mask belongs to range n: a mask of 5 enables ranges 1 and 3 and turns
        // the other eight off.
        if (Blob* ranges = SearchRanges(root)) {
            for (int n = 1; n <= 10; ++n)
                RangeRecordOf(ranges, n)[dma_range::kSearchEnabled] =
                    (request.searchRangeMask >> (n - 1)) & 1 ? 255 : 0;
            UpdateSearchRangeItems(root);
        }
        // Three separate results: modified marks the document, refresh redraws the systems, and
        // added sorts the tree and shows the legend.
        bool modified = false;
        bool refresh = false;
        bool added = false;
        const HTREEITEM rootItem = m_systemsTree.GetRootItem();
        for (const dma_system_entry& entry : entries) {
            if (entry.scannerIndex == 0) continue;
            // A name that fills its whole field has no terminating zero, so the length is limited
            // to the field's size.
            const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
            System* system = ChildNamed<System>(root, OBJECT_TYPE_SYSTEM, name);
            if (!system) {
                if (rootItem) {
                    const HTREEITEM item = m_systemsTree.InsertItem(name.c_str(), kImageMissingSystem,
                                                                    kImageMissingSystem, rootItem);
                    // Data 0 marks a line without a profile object; a right click on it ends in
                    // the refusal.
                    m_systemsTree.SetItemData(item, 0);
                }
                added = true;
                refresh = true;
                continue;
            }
            const uint8_t f = entry.flags;
            bool changed = false;
            changed |= Mirror(system->m_lockedOut, f & kDmaSystemLocked);
            changed |= Mirror(system->m_sinFlag7, f & kDmaSystemDataSkip);
            changed |= Mirror(system->m_trunkOptions[4], f & kDmaSystemICall);
            changed |= Mirror(system->m_trunkOptions[0], f & kDmaSystemIdSearch);
            changed |= Mirror(system->m_trunkOptions[1], f & kDmaSystemTrunkOption2);
            changed |= Mirror(system->m_trunkOptions[2], f & kDmaSystemTrunkOption3);
            changed |= Mirror(system->m_trunkOptions[3], f & kDmaSystemDataSkip);
            // Record all outranks record marked: with both bits set the mode is 2.
            const uint8_t mode = (f & kDmaSystemRecordAll) ? 2 : (f & kDmaSystemRecordMarked) ? 1 : 0;
            if (system->m_optionFlag != mode) {
                system->m_optionFlag = mode;
                changed = true;
            }
            refresh |= changed;
            modified |= changed;
            // Commands address a system by this index, so it must follow the scanner's numbering.
            // A new index marks the profile modified but needs no redraw.
            if (system->m_scannerIndex != entry.scannerIndex) {
                system->m_scannerIndex = entry.scannerIndex;
                modified = true;
            }
        }
        if (modified) MarkModified();
        if (added && rootItem) m_systemsTree.SortChildren(rootItem);
        ShowMissingSystemsLegend(added);
        if (refresh) UpdateAllSystems(root);
    }
    // Reached after a complete reading, or at once when there is no device frame. From here on
    // only the quick keys are polled.
    KillTimer(kSyncTimer);
    SetTimer(kQuickKeyTimer, kQuickKeyPeriodMs);
}

void CScanListDMAView::RefreshQuickKeyStates() {
    if (!DeviceFrame()) return;
    // Allocated on the heap and cleared, so that bytes the reading does not fill are zero.
    auto record = std::make_unique<::device>();
    std::memset(record.get(), 0, sizeof(::device));
    if (ReadScannerStatus(record.get()) != 0) return;
    uint8_t block[sizeof(quick_key_state_block)];
    std::memcpy(block, reinterpret_cast<const uint8_t*>(record.get()) + offsetof(::device, status_words),
                sizeof block);
    // An unchanged state ends here, which spares the tree a redraw every second.
    if (std::memcmp(block, m_lastQuickKeyState, sizeof block) == 0) return;
    quick_key_state_block states;
    std::memcpy(&states, block, sizeof states);
    for (int k = 0; k < kQuickKeySets; ++k) {
        const HTREEITEM item = m_quickKeySetItems[k];
        if (!item) continue;
        // Each word carries ten sets: set 23 is bit 3 of word 2, a mask of 8.
        const uint16_t bit = uint16_t(1u << (k % 10));
        const bool present = (states.present[k / 10] & bit) != 0;
        const bool enabled = (states.enabled[k / 10] & bit) != 0;
        if (present) {
            m_quickKeyTree.SetItemBold(item, TRUE);
            m_quickKeyTree.SetItemImage(item, enabled ? kImageKeyOn : kImageKeyDisabled,
                                        enabled ? kImageKeyOn : kImageKeyDisabled);
            m_quickKeyTree.SetItemColor(item, enabled ? 0 : kRed);
        } else {
            m_quickKeyTree.SetItemBold(item, FALSE);
            m_quickKeyTree.SetItemImage(item, kImageKeyAbsent, kImageKeyAbsent);
        }
    }
    // Remembered only after the tree shows it, so a failed reading leaves the last shown state as
    // the one to compare with.
    std::memcpy(m_lastQuickKeyState, block, sizeof block);
}

// ---- Right clicks ----

void CScanListDMAView::OnSystemsRightClick(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
    // Acts on the selected line, not on the mouse position.
    const HTREEITEM item = m_systemsTree.GetSelectedItem();
    if (!item) return;
    // The value tells the kind of line: the range codes are tested first, then -5 to -1 for a
    // system's options, and what is left as a possible object pointer.
    const intptr_t data = SignedData(m_systemsTree.GetItemData(item));
    Root* root = Profile();
    if (data >= kDmaRangeScanLineBase && data < kDmaRangeScanLineBase + 10) {
        Blob* ranges = SearchRanges(root);
        if (!ranges) return;
        const int n = int(data) + 33;
        uint8_t& locked = RangeRecordOf(ranges, n)[dma_range::kScanLocked];
        const BYTE argument = locked ? kArgUnlock : kArgLock;
        locked = locked ? 0 : 255;
        engine_command_block block{};
        block.op = kDmaOpRangeLockout;
        block.arg = argument;
        // The scanner gets the same slot number the record has, so range 10 goes out as 0.
        block.index = uint16_t(n % 10);
        SendEngineCommand(&block);
        MarkModified();
        UpdateSearchRangeItems(root);
        return;
    }
    if (data >= kDmaRangeSearchLineBase && data < kDmaRangeSearchLineBase + 10) {
        Blob* ranges = SearchRanges(root);
        if (!ranges) return;
        const int n = int(data) + 17;
        uint8_t& enabled = RangeRecordOf(ranges, n)[dma_range::kSearchEnabled];
        enabled = enabled ? 0 : 255;
        // Built after the flip, because the command carries the state of all ten ranges and not
        // just the changed one.
        const uint16_t mask = SearchRangeMask(ranges);
        engine_command_block block{};
        block.op = kDmaOpRangeSearch;
        // The scanner cannot search with every range off: it is told to search them all.
        block.index = mask ? mask : kAllRangesMask;
        SendEngineCommand(&block);
        MarkModified();
        UpdateSearchRangeItems(root);
        return;
    }
    if (data >= -5 && data <= -1) {
        // An option line holds only its code; the system it belongs to is the object pointer in
        // its parent line.
        const intptr_t parentData = SignedData(m_systemsTree.GetItemData(m_systemsTree.GetParentItem(item)));
        auto* system = reinterpret_cast<DRMBase*>(parentData);
        // The pointer is looked up among the view's items before its type is read, so a value the
        // view does not know is never dereferenced.
        if (ItemOf(system) == nullptr || system->m_type != OBJECT_TYPE_SYSTEM) return;
        auto* s = static_cast<System*>(system);
        switch (data) {
        case -5:
            ToggleIdSearch(s);
            break;
        case -4:
            ToggleICall(s);
            break;
        case -3:
            ToggleDataSkip(s);
            break;
        case -2:
            CycleRecordMode(s);
            break;
        // Only -1 can arrive here, since the range was tested above: the lockout line.
        default:
            ToggleLockout(s);
            break;
        }
        return;
    }
    if (data < 0) return; // range items and the ranges heading
    // Only items this view made carry objects: the data is looked up, never trusted.
    auto* object = reinterpret_cast<DRMBase*>(data);
    // The order matters: the pointer must lead back to this very item before KindOf reads from it.
    if (data != 0 && ItemOf(object) == item && KindOf(object) != 0) {
        ToggleLockout(object);
        return;
    }
    ShowRefusal("This line has no setting a right-click changes", MB_ICONASTERISK);
}

void CScanListDMAView::OnQuickKeysRightClick(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
    const HTREEITEM item = m_quickKeyTree.GetSelectedItem();
    if (!item) return;
    int set = -1;
    // Compares item handles to find the set number, which stays -1 when no set matches.
    for (int k = 0; k < kQuickKeySets; ++k)
        if (m_quickKeySetItems[k] == item) set = k;
    if (set < 0) {
        // The root and the systems under a set name no set.
        ShowRefusal("Right-click a quick key set to turn it on or off", MB_ICONASTERISK);
        return;
    }
    engine_command_block block{};
    block.op = kDmaOpQuickKey;
    // The colour is the only state read here: a red set is present but disabled and is turned on
    // with 1, and any other is sent 0.
    block.arg = m_quickKeyTree.GetItemColor(item) == kRed ? 1 : 0;
    block.id = int32_t(kDmaQuickKeyId);
    block.index = uint16_t(set);
    SendEngineCommand(&block);
    // The item is not redrawn here; it changes when RefreshQuickKeyStates next reads a different
    // state from the scanner.
    MarkModified();
}
