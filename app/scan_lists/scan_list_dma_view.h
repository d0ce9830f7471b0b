// CScanListDMAView: the "Scan List" tab of a radio window whose radio keeps a DMA profile. The
// roster's first entry names the profile (.qxr); the view shows its systems and quick key sets
// as two trees beside a legend, and colours what the scanner keeps locked out.
#pragma once

#include "scan_lists/scan_list_view.h"

#include "mfc/image_list.h"
#include "toolkit/caption.h"
#include "toolkit/tree_list.h"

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
inline constexpr uint32_t kQuickKeyNamesKind = 53420022;
inline constexpr uint32_t kQuickKeyNamesSize = 6760;
inline constexpr int kQuickKeySets = 100;

// The scanner-kept states of a system that the profile stores in its option bytes.
uint8_t SystemRecordMode(const System& system);
uint8_t SystemDataSkip(const System& system);
uint8_t SystemICall(const System& system);
uint8_t SystemIdSearch(const System& system);

class CScanListDMAView : public CScanListView {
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
    // Channels are never stored into a profile from here.
    BOOL UpdateEntry(const scan_vfo_record* record, CString tag, BYTE storeAsNew) override;

    virtual void FillView(Root* profile, const std::string& path);
    virtual void LayoutControls();
    virtual void UpdateTalkGroupItem(Talk* talk, Pool* pool, System* system);
    virtual void UpdateFrequencyItem(Freq* freq, Site* site, System* system);
    virtual void UpdatePoolItem(Pool* pool, System* system);
    virtual void UpdateSiteItem(Site* site, System* system);
    virtual void UpdateSystemItem(System* system);
    virtual void UpdateAllSystems(Root* root);
    virtual void UpdateSearchRangeItems(Root* root);
    // The profile file SelectFile opens: "" when cancelled. The file dialog's work.
    virtual CString ChooseProfile();

    // The tree item that shows `object` (null when it is not shown).
    HTREEITEM ItemOf(const DRMBase* object) const;
    Slot* FirstEntry() const;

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
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM AddObjectItem(const std::string& text, int image, DRMBase* object, HTREEITEM parent);
    void SetLine(HTREEITEM item, const char* text, int image, bool on);
    void PlaceTrees();
    void ShowProfile(Slot* entry);

    CImageList m_treeImages;
    CImageList m_legendImages;
    std::map<const DRMBase*, HTREEITEM> m_items;
};
