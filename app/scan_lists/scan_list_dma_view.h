// CScanListDMAView: the "Scan List" tab of a radio window whose radio keeps a DMA profile. The
// roster's first entry names the profile (.qxr); the view shows its systems and quick key sets
// as two trees beside a legend, and colours what the scanner keeps locked out.
#pragma once

#include "scan_lists/scan_list_view.h"

#include "dravik/blob_layouts.h"
#include "mfc/image_list.h"
#include "toolkit/caption.h"
#include "toolkit/tree_list.h"

#include <cstddef>
#include <map>
#include <string>

class DRMBase;
class Root;
class Slot;
class System;
class Site;
class Pool;
class Freq;
class Talk;

inline constexpr UINT kDmaSystemsTreeId = 100;
inline constexpr UINT kDmaQuickKeyTreeId = 200;
inline constexpr UINT kDmaLegendId = 300;
inline constexpr UINT kDmaCaptionId = 301;
inline constexpr int kDmaMinimumTreeWidth = 50;

// One custom search range record of a profile's ranges blob (ten of them): size and offsets.
namespace dma_range {
inline constexpr size_t kRecordSize = 61;
inline constexpr size_t kName = 5;
inline constexpr size_t kLower = 25;
inline constexpr size_t kUpper = 29;
inline constexpr size_t kStep = 33;
inline constexpr size_t kScanLocked = 42;
inline constexpr size_t kSearchEnabled = 49;
} // namespace dma_range

// Item data of the systems tree's lines that are not objects.
inline constexpr DWORD_PTR kDmaLockoutLine = DWORD_PTR(-1);
inline constexpr DWORD_PTR kDmaRecordLine = DWORD_PTR(-2);
inline constexpr DWORD_PTR kDmaDataSkipLine = DWORD_PTR(-3);
inline constexpr DWORD_PTR kDmaICallLine = DWORD_PTR(-4);
inline constexpr DWORD_PTR kDmaIdSearchLine = DWORD_PTR(-5);
inline constexpr DWORD_PTR kDmaSearchRangesItem = DWORD_PTR(-6);
// Range n (1..10) is -48 + n - 1; its scan-mode line -32 + n - 1, its search-mode line -16 + n - 1.
inline constexpr int kDmaRangeItemBase = -48;
inline constexpr int kDmaRangeScanLineBase = -32;
inline constexpr int kDmaRangeSearchLineBase = -16;

inline constexpr uint32_t kCustomSearchRangesKind = 53420019;
inline constexpr uint32_t kCustomSearchRangesSize = 870;
inline constexpr uint32_t kQuickKeyNamesSize = 6760;
inline constexpr int kQuickKeySets = 100;

// Ops of the engine commands that keep a scanner's own states in step with the profile.
inline constexpr BYTE kDmaOpLockout = 1;
inline constexpr BYTE kDmaOpAttenuator = 14;
inline constexpr BYTE kDmaOpRangeSearch = 31;
inline constexpr BYTE kDmaOpIdSearch = 35;
inline constexpr BYTE kDmaOpDataSkip = 39;
inline constexpr BYTE kDmaOpQuickKey = 42;
inline constexpr BYTE kDmaOpRecord = 44;
inline constexpr BYTE kDmaOpICall = 45;
inline constexpr BYTE kDmaOpRangeLockout = 46;
// The id of a quick key command: it names a set, not an object.
inline constexpr uint32_t kDmaQuickKeyId = 0xBAADF00D;
// A lock-out the operator changed stays this long against the scanner's reports.
inline constexpr uint32_t kDmaOwnLockoutSeconds = 120;

#pragma pack(push, 1)
// The block the scanner driver fills with its system list: asked once for the count and size,
// then again with room for the records. The records' address is at the host's width, as the
// driver reads it.
struct dma_system_list_request {
    uint32_t count;
    uint32_t size;
    uint32_t copied;
    uint16_t searchRangeMask; // bit n-1: custom search range n enabled in search mode
    void* systems;            // dma_system_entry[count]; null on the first call
};
// One system of the scanner's list, as the driver delivers it.
struct dma_system_entry {
    uint8_t reserved0[4];
    uint32_t scannerIndex; // 0: an empty entry
    uint8_t reserved8[12];
    uint8_t flags; // kDmaSystem* bits
    uint8_t reserved21;
    char name[17];
    uint8_t reserved39;
};
// The quick key states at byte 3287 of the device record: key k is bit k % 10 of word k / 10.
struct quick_key_state_block {
    uint16_t enabled[10];
    uint16_t present[10];
};
#pragma pack(pop)
static_assert(sizeof(dma_system_entry) == 40);
static_assert(offsetof(dma_system_entry, scannerIndex) == 4);
static_assert(offsetof(dma_system_entry, flags) == 20);
static_assert(offsetof(dma_system_entry, name) == 22);
static_assert(offsetof(dma_system_list_request, searchRangeMask) == 12);
static_assert(offsetof(dma_system_list_request, systems) == 14);
static_assert(sizeof(quick_key_state_block) == 40);

enum : uint8_t {
    kDmaSystemLocked = 0x01,
    kDmaSystemRecordAll = 0x02,
    kDmaSystemDataSkip = 0x04, // also trunk option 4
    kDmaSystemICall = 0x08,
    kDmaSystemIdSearch = 0x10,
    kDmaSystemRecordMarked = 0x20,
    kDmaSystemTrunkOption2 = 0x40,
    kDmaSystemTrunkOption3 = 0x80,
};

// The scanner-kept states of a system that the profile stores in its option bytes.
uint8_t SystemRecordMode(const System& system);
uint8_t SystemDataSkip(const System& system);
uint8_t SystemICall(const System& system);
uint8_t SystemIdSearch(const System& system);

class CDeviceFrame;

class CScanListDMAView : public CScanListView, public CDmaProfilePane {
    DECLARE_DYNCREATE(CScanListDMAView)
public:
    CScanListDMAView();
    ~CScanListDMAView() override;

    void OnInitialUpdate() override;
    // Shows the profile at `path` in the roster's first entry.
    void OpenFile(CString path) override;
    // Lets the operator choose (or name a new) profile; TRUE when one was opened. A file that
    // holds something other than a DMA profile is refused.
    BOOL SelectFile(const char* path) override;
    // New Scan List: the same choice, where a new profile is named.
    BOOL NewFile() override { return SelectFile(nullptr); }
    // Channels are never stored into a profile from here.
    BOOL UpdateEntry(const scan_vfo_record* record, CString tag, BYTE storeAsNew) override;
    // Shows an object another window changed (its hint object) as it is now.
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void RefreshObject(Object* object) override;

    virtual void FillView(Root* profile, const std::string& path);
    virtual void LayoutControls();
    virtual void UpdateTalkGroupItem(Talk* talk, Pool* pool, System* system);
    virtual void UpdateFrequencyItem(Freq* freq, Site* site, System* system);
    virtual void UpdatePoolItem(Pool* pool, System* system);
    virtual void UpdateSiteItem(Site* site, System* system);
    virtual void UpdateSystemItem(System* system);
    virtual void UpdateAllSystems(Root* root);
    virtual void UpdateSearchRangeItems(Root* root);
    // Applies a setting chosen in another window and sends it: 0 sent and taken, 1 the scanner
    // is busy, -1 not handled here or refused.
    virtual int ApplyRemoteSetting(DRMBase* object, BYTE op, BYTE argument);
    // The radio window's role: ApplyRemoteSetting on the object.
    bool RemoteItemOperation(Object* object, BYTE op, BYTE value, int* answer) override;
    void ToggleAttenuator(DRMBase* object) override;
    void ToggleLockout(DRMBase* object) override;
    virtual void ToggleIdSearch(System* system);
    virtual void ToggleICall(System* system);
    virtual void ToggleDataSkip(System* system);
    virtual void CycleRecordMode(System* system);
    // Mirrors the lock-out a logged hit reports; the operator's own change of the last two
    // minutes wins over a report that the object is free.
    void SetLockoutFromScanner(DRMBase* object, BOOL locked) override;
    virtual void SyncSystemsFromScanner();
    virtual void RefreshQuickKeyStates();
    // The object a hit names; `systemName` becomes the owning system's name when the hit named
    // a site of it.
    DRMBase* FindProfileObject(std::string& itemName, std::string& groupName,
                               std::string& systemName) override;
    // The profile file SelectFile opens: "" when cancelled. The file dialog's work.
    virtual CString ChooseProfile();

    // The tree item that shows `object` (null when it is not shown).
    HTREEITEM ItemOf(const DRMBase* object) const;
    // The text of an object's item in the systems tree.
    static std::string ItemText(const DRMBase* object);
    Slot* FirstEntry() const;
    Root* Profile() const override;
    // The radio window (or other device frame) this list is a pane of; null otherwise.
    CDeviceFrame* DeviceFrame() const;

    // What reaches the scanner, through the frame's first rig. Each answers the rig's status;
    // without a device frame and rig nothing is sent and the answer is a failure.
    virtual uint32_t SendEngineCommand(engine_command_block* block);
    virtual uint32_t ReadScannerSystems(dma_system_list_request* request);
    virtual uint32_t ReadScannerStatus(::device* record);

    CXTPTreeCtrl m_systemsTree;
    CXTPTreeCtrl m_quickKeyTree;
    CXTPListCtrl m_legend;
    CXTPHeaderCtrl m_header;
    CXTPCaption m_caption;
    std::string m_profileSection;
    HTREEITEM m_quickKeySetItems[kQuickKeySets] = {};
    unsigned m_quickKeySetCounts[kQuickKeySets] = {};
    uint8_t m_lastQuickKeyState[40] = {};
    int m_systemsTreeWidth = 240;
    int m_quickKeyTreeWidth = 240;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnSystemsRightClick(NMHDR* header, LRESULT* result);
    void OnQuickKeysRightClick(NMHDR* header, LRESULT* result);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

private:
    // The view's timers: reading the scanner's systems back, then its quick key states.
    static constexpr UINT_PTR kSyncTimer = 1;
    static constexpr UINT_PTR kQuickKeyTimer = 2;

    HTREEITEM AddObjectItem(const std::string& text, int image, DRMBase* object, HTREEITEM parent);
    void SetLine(HTREEITEM item, const char* text, int image, bool on);
    void PlaceTrees();
    void ShowProfile(Slot* entry);
    void UpdateObjectItem(DRMBase* object);
    void MarkModified();
    void SendObjectCommand(BYTE op, BYTE argument, DRMBase* object);
    void ShowMissingSystemsLegend(bool show);

    CImageList m_treeImages;
    CImageList m_legendImages;
    std::map<const DRMBase*, HTREEITEM> m_items;
};
