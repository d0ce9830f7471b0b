// The System Builder: a form that browses the radio database web service as a tree that fills
// itself as the user opens branches, with the account fields, the cache controls and a busy
// indicator. Queries run one after another on worker threads (CQueryThread); each answer
// comes back as WM_QUERY_DONE and is turned into tree items by ShowQueryResult.
#pragma once

#include "dravik/string_map.h"
#include "dravik/ui/window_bases.h"
#include "mfc/image_list.h"
#include "shell/resource.h"
#include "toolkit/object_drag.h"
#include "toolkit/tree_list.h"
#include "web_database/query_thread.h"
#include "web_database/record_kinds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CiLabelX;
class Object;
class Freq;
class Pool;
class Site;
class System;
class Talk;
class CiRotationDisplayX;
class SoapSession;

inline constexpr UINT IDD_SYSTEM_BUILDER = 29217;
inline constexpr UINT IDC_SB_USER_NAME = 27577;
inline constexpr UINT IDC_SB_PASSWORD = 27477;
inline constexpr UINT IDC_SB_CACHE_LIMIT = 29843;
inline constexpr UINT IDC_SB_METRO_ID = 30146;
inline constexpr UINT IDC_SB_COUNTRY_ID = 30147;
inline constexpr UINT IDC_SB_LIMIT_METRO = 30144;
inline constexpr UINT IDC_SB_LIMIT_COUNTRY = 30145;
inline constexpr UINT IDC_SB_ACCOUNT = 27770;
inline constexpr UINT IDC_SB_BUSY = 29344;
inline constexpr UINT IDC_SB_SUBSCRIPTION = 28575;
inline constexpr UINT IDC_SB_CLEAR = 29845;
inline constexpr UINT IDC_SB_SEARCH = 27730;
inline constexpr UINT IDC_SB_TREE = 29349;
inline constexpr UINT ID_SB_DELETE_CACHED = 29844;
inline constexpr UINT IDI_SB_CLEAR = IDI_ERASE; // the program's erase picture
inline constexpr UINT IDI_SB_SUBSCRIPTION = 29817;
// The tree's pop-up menu and its commands.
inline constexpr UINT IDR_SB_TREE_MENU = 29834;
inline constexpr UINT ID_SB_FIND_TEXT = 29832;
inline constexpr UINT ID_SB_SAVE_PATH = 29833;
inline constexpr UINT ID_SB_SEARCH_STATE = 29835;
inline constexpr UINT ID_SB_SEARCH_COUNTY = 29836;
inline constexpr UINT ID_SB_SEARCH_METRO = 29837;
inline constexpr UINT ID_SB_RESULT_AGENCY = 29840;
inline constexpr UINT ID_SB_RESULT_COUNTY = 29841;
inline constexpr UINT ID_SB_WEB_PAGE = 29842;
inline constexpr UINT ID_SB_EXPORT_SYSTEM = 30143;

class CSystemBuilder : public CEnhancedFormView {
    DECLARE_DYNCREATE(CSystemBuilder)
public:
    CSystemBuilder();
    ~CSystemBuilder() override;

    // Start functions: each makes a query, fills the fields named and queues it; null when
    // it was refused (no account).
    CQueryThread* StartQuery(int type, const std::string& text, HTREEITEM parent, void* source);
    CQueryThread* StartQuery(int type, int a, const std::string& text1, const std::string& text2,
                             HTREEITEM parent, void* source);
    CQueryThread* StartQuery(int type, const std::string& text1, const std::string& text2,
                             const std::string& text3, const std::string& text4, HTREEITEM parent,
                             void* source);
    CQueryThread* StartQuery(int type, int a, HTREEITEM parent, void* source);
    CQueryThread* StartQuery(int type, int a, int b, HTREEITEM parent, void* source);
    CQueryThread* QueueQuery(CQueryThread* query);
    // What the account line says when a query is refused for want of an account.
    static constexpr const char* kNeedsAccount = "The database needs a user name and password.";
    // What the account line says when a command of the tree is refused.
    static constexpr const char* kNoShortcutMenu = "The shortcut menu of this item could not be loaded";
    static constexpr const char* kDropRefused = "The window there does not take this item";
    // Turns a finished query's answer into items; 1 when it failed (the queue is dropped).
    int ShowQueryResult(CQueryThread* query);

    // Tree helpers shared by the result handlers.
    static std::string FormatLatLon(const char* latitude, const char* longitude);
    void MarkRecentItem(time_t time, HTREEITEM item);
    void* FindAncestorRecord(HTREEITEM item, int kind) const;
    HTREEITEM FindDescendantItem(HTREEITEM item, int kind, int& counter, int& wanted) const;
    void* FindDescendantRecord(HTREEITEM item, int kind, int& counter, int& wanted) const;
    int ItemRecordKind(HTREEITEM item) const;
    // Record kinds by record, filled as items get their records: the sort callbacks' third
    // argument, so that a record's kind is read without calling through its class.
    using RecordKinds = std::unordered_map<const void*, int>;
    LPARAM SortKinds() const { return LPARAM(&recordKinds_); }
    // Sort callback: two frequency records by their output frequency, ascending. Items of other
    // kinds (or without a record) come first, by kind; `kinds` is a RecordKinds (SortKinds()).
    static int CompareFrequencies(LPARAM first, LPARAM second, LPARAM kinds);
    // The same for talkgroups (by number), site frequencies (by LCN, then frequency) and
    // licensed frequencies (by frequency).
    static int CompareTalkgroups(LPARAM first, LPARAM second, LPARAM kinds);
    static int CompareSiteFrequencies(LPARAM first, LPARAM second, LPARAM kinds);
    static int CompareFccFrequencies(LPARAM first, LPARAM second, LPARAM kinds);
    // The most items one answer adds to the tree.
    static constexpr size_t kMaxResultItems = 20000;
    // A fleet map's eight size codes; a block without its own code takes the one before it.
    static void DecodeFleetMap(uint8_t codes[8], const ns1__TrsFleetmap& fleetMap);
    static uint8_t DecodeFleetBlock(const char* text);
    // A head text, then the position and range of a place when they are given.
    static std::string PlaceText(const std::string& head, const char* lat, const char* lon,
                                 const char* range);
    // The record kind of an item's record (0 for none or one of no known kind).
    int RecordKind(const void* record) const;

    // Builders of data-model objects from the tree's records: each returns a new object that
    // belongs to the caller, or null when the record is missing, of another kind, or gives
    // nothing worth keeping.
    System* BuildTrunkSystem(void* record, HTREEITEM item);
    Site* BuildSite(void* record, System* system, void* systemRecord, HTREEITEM item);
    Freq* BuildSiteFreq(void* record, HTREEITEM item);
    Pool* BuildPool(void* record, System* system, void* systemRecord, HTREEITEM item);
    Talk* BuildTalkgroup(void* record, HTREEITEM item);
    System* BuildConventionalSystem(void* record, HTREEITEM item);
    Site* BuildConventionalSite(void* record, System* system, HTREEITEM item);
    System* BuildCategorySystem(void* record, HTREEITEM item);
    System* BuildAgencySystem(void* record, HTREEITEM item);
    Freq* BuildConventionalFreq(void* record, HTREEITEM item);
    System* BuildCallsignSystem(void* record, HTREEITEM item);
    Freq* BuildCallsignFreq(void* record, HTREEITEM item);
    // The object an item is dragged as; `beep` tells whether a kind without one beeps.
    Object* BuildDragObject(HTREEITEM item, bool* beep);
    // The System a system file is exported from; null for other kinds.
    System* BuildExportSystem(HTREEITEM item);
    // Writes `system` (taken over) to `path` as a system file; a failure is shown with the
    // path and the reason. Answers the file status.
    int SaveSystemFile(System* system, const std::string& path);

    // Tree commands act on the item of the last right click.
    void SetContextItem(HTREEITEM item) { contextItem_ = item; }
    HTREEITEM ContextItem() const { return contextItem_; }
    // The submenu of the tree's pop-up menu for an item of `kind`; -1 for none.
    static int ContextSubmenu(int kind, bool hasChildren);
    // The web page of an item: the database page with the item's id; "" for none.
    std::string ItemWebPage(HTREEITEM item) const;
    // Loads what lies below a newly selected item, by its record kind.
    void LoadBelow(HTREEITEM item);
    // The site choice for a trunked system dropped on a bank: keeps only the chosen site.
    void ChooseTrunkSite(System* system);
    CObjectDrag& Drag() { return drag_; }
    Object* DragObject() const { return dragObject_; }
    void* ItemRecord(HTREEITEM item) const;

    // What the window shows, for its users and tests.
    CXTPTreeCtrl& Tree() { return tree_; }
    HTREEITEM RootItem() const { return root_; }
    HTREEITEM MetroAreasItem() const { return metroAreas_; }
    HTREEITEM SearchResultsItem() const { return searchResults_; }
    HTREEITEM CountriesItem() const { return countries_; }
    CString AccountText() const;
    COLORREF AccountColor() const { return accountColor_; }
    bool Busy() const { return chain_ != nullptr; }
    double IndicatorAngle() const { return indicatorAngle_; }
    const CStringMap& ModeNames() const { return modeNames_; }
    CStringMap& TrunkTypeNames() { return trunkTypeNames_; }
    CStringMap& TrunkFlavorNames() { return trunkFlavorNames_; }

    // Data reset: drop the answers and the tree, start again.
    void OnClearCache();
    void OnDeleteCachedResponses();

protected:
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* dx) override;

    LRESULT OnQueryDone(WPARAM status, LPARAM query);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnUserNameKillFocus();
    void OnPasswordKillFocus();
    void OnCacheLimitKillFocus();
    void OnMetroIdKillFocus();
    void OnCountryIdKillFocus();
    void OnLimitMetro();
    void OnLimitCountry();
    void OnSubscription();
    void OnSearch();
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    void OnTreeItemExpanded(NMHDR* header, LRESULT* result);
    void OnTreeRightClick(NMHDR* header, LRESULT* result);
    void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    void OnTreeBeginDrag(NMHDR* header, LRESULT* result);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnFindText();
    void OnFrequencySearch(UINT id);
    void OnSearchResultPlace(UINT id);
    void OnSaveBrowsePath();
    void OnWebPage();
    void OnExportSystem();
    DECLARE_MESSAGE_MAP()

private:
    void ResetTree();
    // The account and the lists below the root: queued when the window opens with an account,
    // or when the operator opens a list that has not loaded.
    void StartFirstQueries();
    void NewSession();
    void DropChain(bool includingHead);
    void StartHead();
    void LoadBrowsePath();
    // A new last child of `parent` (the root when null). One answer adds at most
    // kMaxResultItems: past them a single item says that the rest was left out and stands in
    // for every further item, which is not made (nor are its records set or queries started).
    HTREEITEM AddItem(const std::string& text, int image, int selectedImage, HTREEITEM parent);
    int ShowQueryAnswer(CQueryThread* query);
    template <class Record> void SetItemRecord(HTREEITEM item, Record* record);
    void Expand(HTREEITEM item);
    // Queues the query that fills `child` when it is the browse path's next element.
    void ContinueBrowsePath(HTREEITEM child, int kind, int id);
    // The categories of a county or agency, each with its subcategories, sorted by text.
    void AddCategories(HTREEITEM parent, cats* categories);
    // Counties below `parent` ("name header"), on the browse path, then the children sorted.
    void AddCounties(HTREEITEM parent, Counties* counties);
    // Listed trunked systems below `folder`, marked when recent, on the browse path.
    void AddSystemList(HTREEITEM folder, TrsList* systems);
    int ShowNetworkError(CQueryThread* query);
    void ShowPlaces(CQueryThread* query);
    void ShowFrequencies(CQueryThread* query);
    void ShowFrequencySearch(CQueryThread* query);
    void ShowLookups(CQueryThread* query);
    void ShowCountyInfo(CQueryThread* query);
    void ShowAgencyInfo(CQueryThread* query);
    void ShowStateInfo(CQueryThread* query);
    void ShowAccount(CQueryThread* query);
    void ShowTalkgroupCats(CQueryThread* query);
    void ShowTalkgroups(CQueryThread* query);
    void ShowSystemDetails(CQueryThread* query);
    void ShowSites(CQueryThread* query);
    void ShowSystemsById(CQueryThread* query);
    void ShowCallsign(CQueryThread* query);
    void ShowProxCallsigns(CQueryThread* query);
    void SetItemRecordOfKind(HTREEITEM item, void* record);
    // Whether a sorted pair is ordered by kind (either is not of `kind`), and the order then.
    static bool OrderedByKind(LPARAM first, LPARAM second, LPARAM kinds, int kind, int& order);
    // Every item whose record is of `kind` below `item`, depth first in tree order.
    std::vector<HTREEITEM> DescendantItems(HTREEITEM item, int kind) const;
    // Pop-up of the tree's menu at a screen point for the item there.
    void ShowContextMenu(CPoint screen);
    void EndDrag(CPoint screen);
    // Beeps and says why on the account line, where the window shows its answers (the main
    // frame's status bar when the form has no such line).
    void Refuse(const std::string& reason, UINT beep = MB_ICONINFORMATION);
    HTREEITEM FindItemText(HTREEITEM start, const std::string& text, bool matchCase, bool wholeWords) const;
    std::string ModeName(const char* mode) const;

    CXTPTreeCtrl tree_;
    CImageList images_;
    CFont boldFont_;
    CiLabelX* accountLabel_ = nullptr;
    CiRotationDisplayX* busyIndicator_ = nullptr;
    COLORREF accountColor_ = 0;
    HTREEITEM root_ = nullptr;
    HTREEITEM metroAreas_ = nullptr;
    HTREEITEM searchResults_ = nullptr;
    HTREEITEM countries_ = nullptr;
    RecordKinds recordKinds_;
    // The records of the answers the tree shows (its items point into them), until it is cleared;
    // and whether the answer being shown gave an item a record.
    std::vector<std::unique_ptr<AnswerRecords>> shownAnswers_;
    bool recordsShown_ = false;
    // The items the answer being shown added, and the one that stands for those left out.
    size_t resultItems_ = 0;
    HTREEITEM resultOverflow_ = nullptr;

    std::shared_ptr<SoapSession> session_;
    CQueryThread* chain_ = nullptr;
    double indicatorAngle_ = 0;

    CString userName_;
    CString password_;
    // The password as stored ("" when none, or one this computer cannot decrypt).
    CString storedPassword_;
    int cacheLimit_ = 10;
    int metroId_ = 1;
    int countryId_ = 1;
    BOOL limitMetro_ = FALSE;
    BOOL limitCountry_ = FALSE;
    std::vector<std::pair<int, int>> browsePath_; // (record kind, id), the next first

    CStringMap modeNames_;
    CStringMap trunkTypeNames_;
    CStringMap trunkFlavorNames_;
    CStringMap trunkVoiceNames_;
    CStringMap tagNames_;
    CStringMap fleetSizeNames_;
    std::map<std::string, std::string> radioServiceNames_;

    HTREEITEM contextItem_ = nullptr;
    CObjectDrag drag_;
    Object* dragObject_ = nullptr;
};

template <class Record> void CSystemBuilder::SetItemRecord(HTREEITEM item, Record* record) {
    if (item == nullptr || item == resultOverflow_) return;
    tree_.SetItemData(item, DWORD_PTR(record));
    if (record == nullptr) return;
    recordKinds_[record] = RecordKindOf(*record);
    recordsShown_ = true;
}
