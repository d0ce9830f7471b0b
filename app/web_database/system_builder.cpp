/*
 * Runs the form that browses the Radio Reference database in a tree, asking its questions one at a
 * time on worker threads. Every question becomes a CQueryThread in the linked list chain_, whose
 * head is the one running and whose others wait in order. OnQueryDone shows the head's answer and
 * then starts the next, or drops the rest when the answer failed. The list, the tree items and the
 * session are tied together: a query points at its parent item and shares the session, so a reset
 * drops the queries before it deletes the items. Account and limits live in the profile, written
 * as fields lose focus or boxes are clicked.
 */
#include "mfc/precompiled.h"

#include "web_database/system_builder.h"

#include "dravik/object.h"
#include "dravik/protected_data.h"
#include "dravik/scan_app.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "mfc/win_app.h"
#include "mfc/wnd_messages.h"
#include "shell/Veltrim.h"
#include "web_database/rr_search.h"
#include "web_database/web_service.h"
#include "win/file_kit.h"
#include "win/user_folders.h"

#include <QFont>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// Lets the framework create the view from its runtime class, which is why the constructor takes no
// arguments.
IMPLEMENT_DYNCREATE(CSystemBuilder, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CSystemBuilder, CEnhancedFormView)
ON_MESSAGE(WM_QUERY_DONE, OnQueryDone)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_EN_KILLFOCUS(IDC_SB_USER_NAME, OnUserNameKillFocus)
ON_EN_KILLFOCUS(IDC_SB_PASSWORD, OnPasswordKillFocus)
ON_EN_KILLFOCUS(IDC_SB_CACHE_LIMIT, OnCacheLimitKillFocus)
ON_EN_KILLFOCUS(IDC_SB_METRO_ID, OnMetroIdKillFocus)
ON_EN_KILLFOCUS(IDC_SB_COUNTRY_ID, OnCountryIdKillFocus)
ON_BN_CLICKED(IDC_SB_LIMIT_METRO, OnLimitMetro)
ON_BN_CLICKED(IDC_SB_LIMIT_COUNTRY, OnLimitCountry)
ON_BN_CLICKED(IDC_SB_CLEAR, OnClearCache)
ON_COMMAND(ID_SB_DELETE_CACHED, OnDeleteCachedResponses)
ON_BN_CLICKED(IDC_SB_SUBSCRIPTION, OnSubscription)
ON_BN_CLICKED(IDC_SB_SEARCH, OnSearch)
ON_NOTIFY(TVN_SELCHANGED, IDC_SB_TREE, OnTreeSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDED, IDC_SB_TREE, OnTreeItemExpanded)
ON_NOTIFY(NM_RCLICK, IDC_SB_TREE, OnTreeRightClick)
ON_NOTIFY(NM_DBLCLK, IDC_SB_TREE, OnTreeDoubleClick)
ON_NOTIFY(TVN_BEGINDRAG, IDC_SB_TREE, OnTreeBeginDrag)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_COMMAND(ID_SB_FIND_TEXT, OnFindText)
ON_COMMAND_RANGE(ID_SB_SEARCH_STATE, ID_SB_SEARCH_METRO, OnFrequencySearch)
ON_COMMAND_RANGE(ID_SB_RESULT_AGENCY, ID_SB_RESULT_COUNTY, OnSearchResultPlace)
ON_COMMAND(ID_SB_SAVE_PATH, OnSaveBrowsePath)
ON_COMMAND(ID_SB_WEB_PAGE, OnWebPage)
ON_COMMAND(ID_SB_EXPORT_SYSTEM, OnExportSystem)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kBusyTimer = 1;
constexpr UINT kBusyTimerMs = 50;
// The saved path holds at most this many steps, numbered 0 to 9 in the profile.
constexpr int kBrowsePathLimit = 10;
// A running query gets this long to end when the window closes; it is let go after that.
constexpr DWORD kCloseWaitMs = 500;
constexpr const char* kSubscriptionPath = "/apps/subscription";

// Dereferences the application object without a test, so the view can be built only once that
// object exists.
CScanApp& SystemBuilderApp() {
    return *CScanApp::GetScanApp();
}

// An empty base stays empty instead of turning into "/RR Cache" at the root of the disk.
std::string CacheFolder() {
    const std::string base = UserCacheFolder();
    return base.empty() ? base : base + "/RR Cache";
}

} // namespace

// The session comes first: its endpoint names the place the stored password is protected for, and
// the code below reads it.
CSystemBuilder::CSystemBuilder() : CEnhancedFormView(IDD_SYSTEM_BUILDER) {
    CScanApp& app = SystemBuilderApp();
    NewSession();
    userName_ = app.GetProfileStringA(kSystemBuilderSection, "UserName", "").c_str();
    // A password stored in clear, or protected for its key alone by an older version (for the
    // built-in service only), is taken and stored protected for this service at once; one that
    // cannot be decrypted here counts as none but stays until a new one is entered.
    const std::string stored = app.GetProfileStringA(kSystemBuilderSection, "Password", "");
    std::string clear;
    const std::string place = PasswordPlace(session_->Settings().endpoint);
    // The steps below sort the stored text into three cases: readable for this endpoint, readable
    // for the older empty place, or not at all. The second is relabelled Plain so that it takes
    // the same path as clear text and is protected again for this endpoint.
    StoredSecret kind = UnprotectText(stored, &clear, place);
    if (kind == StoredSecret::Unreadable && TakesOlderPasswords(session_->Settings()) &&
        UnprotectText(stored, &clear, PasswordPlace("")) == StoredSecret::Protected)
        kind = StoredSecret::Plain;
    if (kind == StoredSecret::Plain) {
        const std::string protectedText = ProtectText(clear, place);
        // Empty text means that protecting failed; the profile then keeps what it had, and the
        // password is still used for this run.
        if (!protectedText.empty()) {
            app.WriteProfileStringA(kSystemBuilderSection, "Password", protectedText.c_str());
        }
    }
    password_ = clear.c_str();
    // Remembers what the field starts with, so that OnPasswordKillFocus can tell an edit from the
    // focus merely passing through.
    storedPassword_ = password_;
    // The same range as DoDataExchange accepts, so a hand-edited value such as 200 becomes 90 and
    // does not fail the form's check later.
    cacheLimit_ = std::clamp(app.GetProfileIntA(kSystemBuilderSection, "Cache_limit", 10), 0, 90);
    metroId_ = app.GetProfileIntA(kSystemBuilderSection, "ShowOnlyMetro", 1);
    countryId_ = app.GetProfileIntA(kSystemBuilderSection, "ShowOnlyCountry", 1);
    limitMetro_ = app.GetProfileIntA(kSystemBuilderSection, "LimitMetro", 0) != 0;
    limitCountry_ = app.GetProfileIntA(kSystemBuilderSection, "LimitCountry", 0) != 0;
    // Keys 0 to 14 get the names "S0" to "S14"; the longest takes four bytes with its terminator,
    // well within the buffer.
    for (unsigned key = 0; key <= 14; ++key) {
        char text[8];
        std::snprintf(text, sizeof text, "S%u", key);
        fleetSizeNames_.SetAt(int(key), text);
    }
}

CSystemBuilder::~CSystemBuilder() {
    // Usually OnDestroy has emptied the list already and this returns at once; it matters for a
    // view deleted without its window being destroyed.
    DropChain(true);
    delete dragObject_;
}

void CSystemBuilder::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // The name and the password are exchanged ahead of the numbers because a number out of range
    // ends the exchange where it stands. With this order both are still read, and their focus
    // handlers can ignore the result of UpdateData. The tests for each control let the exchange
    // run on a form that lacks some of them.
    if (GetDlgItem(IDC_SB_USER_NAME)) DDX_Text(dx, IDC_SB_USER_NAME, userName_);
    if (GetDlgItem(IDC_SB_PASSWORD)) DDX_Text(dx, IDC_SB_PASSWORD, password_);
    if (GetDlgItem(IDC_SB_CACHE_LIMIT)) {
        DDX_Text(dx, IDC_SB_CACHE_LIMIT, cacheLimit_);
        DDV_MinMaxInt(dx, cacheLimit_, 0, 90);
    }
    if (GetDlgItem(IDC_SB_METRO_ID)) {
        DDX_Text(dx, IDC_SB_METRO_ID, metroId_);
        DDV_MinMaxInt(dx, metroId_, 1, 999);
    }
    if (GetDlgItem(IDC_SB_COUNTRY_ID)) {
        DDX_Text(dx, IDC_SB_COUNTRY_ID, countryId_);
        DDV_MinMaxInt(dx, countryId_, 1, 999);
    }
    if (GetDlgItem(IDC_SB_LIMIT_METRO)) DDX_Check(dx, IDC_SB_LIMIT_METRO, limitMetro_);
    if (GetDlgItem(IDC_SB_LIMIT_COUNTRY)) DDX_Check(dx, IDC_SB_LIMIT_COUNTRY, limitCountry_);
}

void CSystemBuilder::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    if (auto* password = dynamic_cast<CEdit*>(GetDlgItem(IDC_SB_PASSWORD))) password->SetPasswordChar('*');
    const struct {
        UINT button;
        UINT icon;
    } pictures[] = {{IDC_SB_CLEAR, IDI_SB_CLEAR},
                    {IDC_SB_SEARCH, IDC_SB_SEARCH},
                    {IDC_SB_SUBSCRIPTION, IDI_SB_SUBSCRIPTION}};
    for (const auto& picture : pictures) {
        auto* button = dynamic_cast<CButton*>(GetDlgItem(picture.button));
        if (button && AfxGetApp()) button->SetIcon(AfxGetApp()->LoadIcon(picture.icon));
    }
    // The clear and search buttons stand out in the form's font made bold.
    if (CFont* formFont = GetFont()) {
        QFont bold = formFont->GetQFont();
        bold.setBold(true);
        boldFont_.SetQFont(bold);
        for (UINT id : {IDC_SB_CLEAR, IDC_SB_SEARCH}) {
            if (CWnd* button = GetDlgItem(id)) button->SetFont(&boldFont_);
        }
    }
    accountLabel_ = dynamic_cast<CiLabelX*>(GetDlgItem(IDC_SB_ACCOUNT));
    // The account's state is told in red or blue, and neither reads on a label's teal.
    if (accountLabel_) accountLabel_->SetBackgroundColor(RGB(255, 255, 255));
    busyIndicator_ = dynamic_cast<CiRotationDisplayX*>(GetDlgItem(IDC_SB_BUSY));
    if (CWnd* placeholder = GetDlgItem(IDC_SB_TREE)) {
        // The rectangle has to be read before the placeholder is destroyed. The tree then takes
        // its place and its control id, which the message map's IDC_SB_TREE entries rely on.
        CRect rect = ChildRect(placeholder);
        placeholder->DestroyWindow();
        tree_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
                     rect, this, IDC_SB_TREE);
    }
    if (images_.Create(27412, 16, 0, RGB(255, 255, 255))) tree_.SetImageList(&images_, TVSIL_NORMAL);
    // Last, because it fills the tree made above and may start queries, whose refusals and
    // progress show on the label and indicator found above.
    ResetTree();
}

// ---- The query queue ----

void CSystemBuilder::NewSession() {
    // Replaces only the view's own reference: a query already queued holds the former session
    // through its sharedContext, so that one lives until the query lets it go.
    session_ = std::make_shared<SoapSession>(ReadWebServiceSettings(SystemBuilderApp()));
}

// The overloads differ only in which parameters they fill in; all of them hand the new query to
// QueueQuery, which owns it from then on. Null means that the query was refused and is already
// deleted.
CQueryThread* CSystemBuilder::StartQuery(int type, const std::string& text, HTREEITEM parent, void* source) {
    auto* query = new CQueryThread;
    query->queryType = type;
    query->text[0] = text;
    query->parentItem = parent;
    query->sourceRecord = source;
    return QueueQuery(query);
}

CQueryThread* CSystemBuilder::StartQuery(int type, int a, const std::string& text1, const std::string& text2,
                                         HTREEITEM parent, void* source) {
    auto* query = new CQueryThread;
    query->queryType = type;
    query->paramA = a;
    query->text[0] = text1;
    query->text[1] = text2;
    query->parentItem = parent;
    query->sourceRecord = source;
    return QueueQuery(query);
}

CQueryThread* CSystemBuilder::StartQuery(int type, const std::string& text1, const std::string& text2,
                                         const std::string& text3, const std::string& text4, HTREEITEM parent,
                                         void* source) {
    auto* query = new CQueryThread;
    query->queryType = type;
    query->text[0] = text1;
    query->text[1] = text2;
    query->text[2] = text3;
    query->text[3] = text4;
    query->parentItem = parent;
    query->sourceRecord = source;
    return QueueQuery(query);
}

// The second number is 0 for queries that need just one.
CQueryThread* CSystemBuilder::StartQuery(int type, int a, HTREEITEM parent, void* source) {
    return StartQuery(type, a, 0, parent, source);
}

CQueryThread* CSystemBuilder::StartQuery(int type, int a, int b, HTREEITEM parent, void* source) {
    auto* query = new CQueryThread;
    query->queryType = type;
    query->paramA = a;
    query->paramB = b;
    query->parentItem = parent;
    query->sourceRecord = source;
    return QueueQuery(query);
}

CQueryThread* CSystemBuilder::QueueQuery(CQueryThread* query) {
    // Nothing is asked for the items an answer left out.
    const bool leftOut = resultOverflow_ != nullptr && query->parentItem == resultOverflow_;
    // Without the null test in leftOut, queries with no parent item would match an absent overflow
    // item and all be refused.
    if (userName_.IsEmpty() || password_.IsEmpty() || m_hWnd == 0 || leftOut) {
        delete query;
        // Nothing is sent; the account line says why, where the answers would have shown.
        if (m_hWnd != 0) {
            // In the colour of the account's troubles: the line has none of its own before an
            // answer came.
            if (accountLabel_) accountLabel_->SetFontColor(RGB(255, 0, 0));
            Refuse(kNeedsAccount);
        }
        return nullptr;
    }
    // Account, session and cache settings are taken as they stand now, so an edit in the form
    // while the query waits changes later queries only.
    query->userName = std::string(userName_);
    query->password = std::string(password_);
    query->owner = m_hWnd;
    query->sharedContext = session_;
    query->cacheFolder = CacheFolderForAccount(query->userName);
    query->cacheLimitDays = cacheLimit_;
    // An empty list means that nothing is running, so the query starts at once and the indicator's
    // timer with it. Otherwise the timer is already going, and OnQueryDone will start the query
    // when its turn comes.
    if (chain_ == nullptr) {
        chain_ = query;
        StartHead();
        SetTimer(kBusyTimer, kBusyTimerMs);
    } else {
        // Appending at the tail keeps the answers in the order they were asked for.
        CQueryThread* tail = chain_;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = query;
    }
    return query;
}

void CSystemBuilder::StartHead() {
    // Called whenever a new query has become the head; an empty list is left as it is.
    if (chain_ != nullptr && !chain_->CreateThread()) {
        // No thread: the query cannot run, and neither can those behind it.
        DropChain(true);
    }
}

// Deletes the waiting queries and, when asked, ends the running one too. With false the head goes
// on alone, and its answer is still shown.
void CSystemBuilder::DropChain(bool includingHead) {
    if (chain_ == nullptr) return;
    // The waiting queries have no thread yet, so they can be deleted directly; cutting them off
    // first leaves the head with no pointer to them.
    CQueryThread* waiting = chain_->next;
    chain_->next = nullptr;
    while (waiting != nullptr) {
        CQueryThread* next = waiting->next;
        delete waiting;
        waiting = next;
    }
    if (includingHead) {
        CQueryThread* running = chain_;
        // Cleared before the wait, so that a finished message from this query no longer matches
        // the head and OnQueryDone ignores it.
        chain_ = nullptr;
        // A query still in its call keeps the session it uses alive and frees itself.
        running->RequestStop();
        // Abandon is tried only after the wait of 500 ms has run out. If the query ended in time,
        // or can no longer be abandoned, it is shut down here; once abandoned it frees itself and
        // must not be touched again.
        if (running->WaitForEnd(kCloseWaitMs) || !running->Abandon()) running->Shutdown();
    }
}

LRESULT CSystemBuilder::OnQueryDone(WPARAM, LPARAM lParam) {
    auto* query = reinterpret_cast<CQueryThread*>(lParam);
    // The order of the tests matters: the message may carry a pointer to a query dropped since, so
    // it is compared with the head before anything is read through it.
    if (query == nullptr || query != chain_ || !query->done) return 0;
    const int failed = ShowQueryResult(query);
    // The handler may have reset the window; only a query still at the head moves on.
    if (chain_ == query) {
        // The head is unlinked before the next query starts, so that StartHead finds the new head.
        chain_ = query->next;
        query->next = nullptr;
        // Later queries may build on the failed one. With A running and B and C waiting, a failure
        // of A deletes B and C, and a success starts B.
        if (failed) {
            CQueryThread* waiting = chain_;
            while (waiting != nullptr) {
                CQueryThread* next = waiting->next;
                delete waiting;
                waiting = next;
            }
            chain_ = nullptr;
        } else {
            StartHead();
        }
    }
    query->Shutdown();
    // Idle again: the indicator stands upright at once rather than at the next tick.
    if (chain_ == nullptr) OnTimer(kBusyTimer);
    return 0;
}

void CSystemBuilder::OnTimer(UINT_PTR id) {
    if (id != kBusyTimer) return;
    if (chain_ != nullptr) {
        // At one tick every 50 ms the angle falls by 100 in a second.
        indicatorAngle_ -= 5;
        if (busyIndicator_) busyIndicator_->SetAngle(indicatorAngle_);
    } else {
        // At rest the indicator stands upright; the angle goes on from where it was.
        if (busyIndicator_) busyIndicator_->SetAngle(0);
        KillTimer(kBusyTimer);
    }
}

// ---- Tree and data reset ----

void CSystemBuilder::LoadBrowsePath() {
    browsePath_.clear();
    CScanApp& app = SystemBuilderApp();
    // A hand-edited count cannot make the path longer than it can be.
    const int count =
        std::clamp(app.GetProfileIntA(kSystemBuilderSection, "QueryQueueCount", 0), 0, kBrowsePathLimit);
    for (int index = 0; index < count; ++index) {
        const std::string type = "QueryElement" + std::to_string(index) + "Type";
        const std::string code = "QueryElement" + std::to_string(index) + "Code";
        // Each step is a pair of type and code: step 0 comes from QueryElement0Type and
        // QueryElement0Code. A missing value reads as 0.
        browsePath_.emplace_back(app.GetProfileIntA(kSystemBuilderSection, type.c_str(), 0),
                                 app.GetProfileIntA(kSystemBuilderSection, code.c_str(), 0));
    }
}

void CSystemBuilder::ResetTree() {
    // Does nothing until OnInitialUpdate has created the tree.
    if (!tree_.m_hWnd) return;
    tree_.DeleteAllItems();
    recordKinds_.clear();
    contextItem_ = nullptr;
    root_ = tree_.InsertItem("Radio Reference Database", 0, 1);
    metroAreas_ = tree_.InsertItem("Metro Areas", 0, 1, root_);
    searchResults_ = tree_.InsertItem("Search Results", 0, 1, root_);
    countries_ = tree_.InsertItem("Countries", 0, 1, root_);
    tree_.SetItemBold(root_, TRUE);
    tree_.Expand(root_, TVE_EXPAND);
    // Without strict checking the decoder does not reject an answer merely for an element that is
    // missing or unexpected.
    if (session_ && session_->Context()) soap_clr_imode(session_->Context(), SOAP_XML_STRICT);
    LoadBrowsePath();
    // Without an account the tree shows its headings alone; returning here also spares the user a
    // refusal just for opening the window.
    if (userName_.IsEmpty() || password_.IsEmpty()) return;
    StartFirstQueries();
}

void CSystemBuilder::StartFirstQueries() {
    // The account's own data is asked for first: if that answer fails, OnQueryDone drops the other
    // eight, so a bad account costs one call and not nine. If the query is refused outright, the
    // rest would be refused for the same reason.
    if (StartQuery(query::UserData, 0, nullptr, nullptr) == nullptr) return;
    for (int type : {query::Mode, query::TrsType, query::TrsFlavor, query::TrsVoice, query::Tag,
                     query::FccRadioServiceCode, query::CountryList, query::MetroArea}) {
        StartQuery(type, 0, nullptr, nullptr);
    }
}

// The order is what keeps pointers valid: queries hold tree items and source records, so they go
// first, then the items, then the answers. The new session must be in place before ResetTree,
// which queues the first queries on it.
void CSystemBuilder::OnClearCache() {
    RemoveFile(SystemBuilderApp().MakeDocPath("rr_data_cache.qxx"));
    DropChain(true);
    KillTimer(kBusyTimer);
    tree_.DeleteAllItems();
    recordKinds_.clear();
    // No item and no query is left to point into them.
    shownAnswers_.clear();
    if (accountLabel_) accountLabel_->SetCaption("");
    NewSession();
    ResetTree();
    // The tree starts again as it was first shown: the word says the cache went.
    ShowNotice("The System Builder's cache is cleared");
}

void CSystemBuilder::OnDeleteCachedResponses() {
    // Every account's cached answers; the tree and the answers in memory stay.
    const std::string folder = CacheFolder();
    // Also ends here when there is no cache folder, since an empty path cannot be opened.
    DIR* accounts = opendir(folder.c_str());
    if (accounts == nullptr) return;
    while (dirent* account = readdir(accounts)) {
        const std::string name = account->d_name;
        if (name == "." || name == "..") continue;
        const std::string accountFolder = folder + "/" + name;
        DIR* files = opendir(accountFolder.c_str());
        // A plain file among the account folders cannot be opened as a directory and is passed
        // over.
        if (files == nullptr) continue;
        while (dirent* file = readdir(files)) {
            const std::string fileName = file->d_name;
            // The name needs something before the ending: "a.xml" is removed, while ".xml" alone
            // and other files stay, as do the folders.
            if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".xml") == 0) {
                RemoveFile(accountFolder + "/" + fileName);
            }
        }
        closedir(files);
    }
    closedir(accounts);
}

void CSystemBuilder::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    // Sizes can arrive before OnInitialUpdate has made the tree.
    if (!tree_.m_hWnd) return;
    const CRect rect = ChildRect(&tree_);
    // The tree keeps its top left corner and leaves a margin at the right and bottom of its left
    // offset less 2. With the tree at 9, 40 in a window of 400 by 300, the margin is 7 and the
    // tree becomes 384 by 253. The limits at 0 serve windows smaller than that.
    const int margin = std::max(0, rect.left - 2);
    tree_.MoveWindow(rect.left, rect.top, std::max(0, cx - margin - rect.left),
                     std::max(0, cy - margin - rect.top));
}

void CSystemBuilder::OnDestroy() {
    // Done while the window still exists, because the queries hold its handle as their owner.
    DropChain(true);
    KillTimer(kBusyTimer);
    CEnhancedFormView::OnDestroy();
}

// ---- Settings ----

void CSystemBuilder::OnUserNameKillFocus() {
    UpdateData(TRUE);
    SystemBuilderApp().WriteProfileStringA(kSystemBuilderSection, "UserName", std::string(userName_).c_str());
}

void CSystemBuilder::OnPasswordKillFocus() {
    UpdateData(TRUE);
    // Only an edit is written: the focus passing through leaves the stored value alone, so an
    // empty field never replaces a password that this computer cannot decrypt.
    if (password_ == storedPassword_) return;
    const std::string clear = std::string(password_);
    // Protected for the current endpoint, the same place the constructor names when it reads the
    // password back.
    const std::string stored = ProtectText(clear, PasswordPlace(session_->Settings().endpoint));
    // Without the user's key nothing is written: never the password in clear.
    if (clear.empty() || !stored.empty()) {
        // The remembered value moves on only when the write succeeded, so after a failure the next
        // loss of focus tries again.
        if (SystemBuilderApp().WriteProfileStringA(kSystemBuilderSection, "Password", stored.c_str()))
            storedPassword_ = password_;
    }
}

void CSystemBuilder::OnCacheLimitKillFocus() {
    // A number outside 0 to 90 fails the exchange, and the profile keeps the last good one.
    if (!UpdateData(TRUE)) return;
    SystemBuilderApp().WriteProfileInt(kSystemBuilderSection, "Cache_limit", cacheLimit_);
}

void CSystemBuilder::OnMetroIdKillFocus() {
    if (!UpdateData(TRUE)) return;
    SystemBuilderApp().WriteProfileInt(kSystemBuilderSection, "ShowOnlyMetro", metroId_);
    // The tree is rebuilt only while the limit is switched on; otherwise the new number is just
    // stored.
    if (limitMetro_) OnClearCache();
}

void CSystemBuilder::OnCountryIdKillFocus() {
    if (!UpdateData(TRUE)) return;
    SystemBuilderApp().WriteProfileInt(kSystemBuilderSection, "ShowOnlyCountry", countryId_);
    if (limitCountry_) OnClearCache();
}

void CSystemBuilder::OnLimitMetro() {
    if (!UpdateData(TRUE)) return;
    SystemBuilderApp().WriteProfileInt(kSystemBuilderSection, "LimitMetro", limitMetro_ ? 1 : 0);
    // Switching the limit either way starts the tree again, since its contents were fetched under
    // the former choice.
    OnClearCache();
}

void CSystemBuilder::OnLimitCountry() {
    if (!UpdateData(TRUE)) return;
    SystemBuilderApp().WriteProfileInt(kSystemBuilderSection, "LimitCountry", limitCountry_ ? 1 : 0);
    OnClearCache();
}

void CSystemBuilder::OnSubscription() {
    // The settings are read afresh, not taken from the session, and the page's path is joined to
    // the site of their endpoint. With another kind of application object nothing opens.
    if (auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp()))
        app->OpenWebPage(ServiceSite(ReadWebServiceSettings(SystemBuilderApp()).endpoint) + kSubscriptionPath,
                         m_hWnd, "Subscription");
}

void CSystemBuilder::OnSearch() {
    CRRSearch search(this);
    search.DoModal();
}

void CSystemBuilder::Refuse(const std::string& reason, UINT beep) {
    // The reason goes to the account label when the form has one, and to the general refusal
    // otherwise.
    if (accountLabel_)
        ShowRefusal(*accountLabel_, reason, beep);
    else
        ShowRefusal(reason, beep);
}

CString CSystemBuilder::AccountText() const {
    // Empty when the form has no account label.
    return accountLabel_ ? accountLabel_->GetCaption() : CString();
}
