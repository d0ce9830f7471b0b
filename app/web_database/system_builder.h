// The System Builder: a form that browses the radio database web service as a tree that fills
// itself as the user opens branches, with the account fields, the cache controls and a busy
// indicator. Queries run one after another on worker threads (CQueryThread); each answer
// comes back as WM_QUERY_DONE and is turned into tree items by ShowQueryResult.
#pragma once

#include "dravik/string_map.h"
#include "dravik/ui/window_bases.h"
#include "mfc/image_list.h"
#include "toolkit/tree_list.h"
#include "web_database/query_thread.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CiLabelX;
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
inline constexpr UINT IDI_SB_CLEAR = 27423;
inline constexpr UINT IDI_SB_SUBSCRIPTION = 29817;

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
    // Turns a finished query's answer into items; 1 when it failed (the queue is dropped).
    int ShowQueryResult(CQueryThread* query);

    // Tree helpers shared by the result handlers.
    static std::string FormatLatLon(const char* latitude, const char* longitude);
    void MarkRecentItem(time_t time, HTREEITEM item);
    void* FindAncestorRecord(HTREEITEM item, int kind) const;
    HTREEITEM FindDescendantItem(HTREEITEM item, int kind, int& counter, int& wanted) const;
    void* FindDescendantRecord(HTREEITEM item, int kind, int& counter, int& wanted) const;
    int ItemRecordKind(HTREEITEM item) const;
    // Sort callback: two frequency records by their output frequency, ascending; any other
    // pair (a missing record, another kind) compares equal.
    static int CompareFrequencies(LPARAM first, LPARAM second, LPARAM unused);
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
    DECLARE_MESSAGE_MAP()

private:
    void ResetTree();
    void NewSession();
    void DropChain(bool includingHead);
    void StartHead();
    void LoadBrowsePath();
    HTREEITEM AddItem(const std::string& text, int image, int selectedImage, HTREEITEM parent);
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
    std::unordered_map<const void*, int> recordKinds_;

    std::shared_ptr<SoapSession> session_;
    CQueryThread* chain_ = nullptr;
    double indicatorAngle_ = 0;

    CString userName_;
    CString password_;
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
};
