// What the user does with the result tree: selecting an item loads what lies below it, the
// pop-up menu's commands (find text, frequency searches, a search result's agency or county,
// the saved browse path, the item's web page, the system file export), and dragging an item
// as a ready-made data-model object into the program's other windows.
#include "mfc/precompiled.h"

#include "web_database/system_builder.h"

#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "mfc/file_dialog.h"
#include "mfc/menu.h"
#include "profile_editor/object_drag_protocol.h"
#include "shell/Veltrim.h"
#include "web_database/record_kinds.h"
#include "web_database/rr_search.h"
#include "web_database/trunk_site_selection.h"
#include "web_database/web_service.h"
#include "win/dialogs.h"

#include <QCursor>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Limits how many places OnSaveBrowsePath stores. It collects from the chosen item upwards, so on
// a deeper path the ten nearest the item are kept and the outer ones are left out.
constexpr int kSystemBuilderCommandsBrowsePathLimit = 10;
// Longest path SaveSystemFile will try, in characters: 260 still goes to the file, 261 is reported
// as too long without an attempt.
constexpr size_t kMaxPath = 260;
constexpr const char* kDatabasePagePath = "/apps/db/";

CScanApp& SystemBuilderCommandsApp() {
    // Dereferences the application pointer unchecked, so the application object must exist before
    // a command that uses this runs.
    return *CScanApp::GetScanApp();
}

// The id of a place record (its first field); 0 for another kind.
int PlaceId(const void* record, int kind) {
    // The cast trusts `kind`, so it must be the kind recorded for this very record, as
    // ItemRecordKind gives it for the same item. For the place kinds the record must not be null;
    // for other kinds it is not touched.
    switch (kind) {
    case record_kind::Country:
        return static_cast<const ns1__Country*>(record)->coid;
    case record_kind::State:
        return static_cast<const ns1__State*>(record)->stid;
    case record_kind::County:
        return static_cast<const ns1__County*>(record)->ctid;
    case record_kind::Metro:
        return static_cast<const ns1__Metro*>(record)->mid;
    case record_kind::Agency:
        return static_cast<const ns1__Agency*>(record)->aid;
    case record_kind::TrsListDef:
        return static_cast<const ns1__TrsListDef*>(record)->sid;
    default:
        return 0;
    }
}

bool IsWordCharacter(char c) {
    // The cast matters for accented letters: where char is signed they are negative, and isalnum
    // is undefined for negative values other than EOF.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Takes both strings by value because ignoring case lowers them in place. With whole words, "Fire"
// in "Firehouse Fire" is first found at 0, but the "h" at 4 follows it directly, so the search
// goes on from 1. The hit at 10 has a space before it and ends at 14, the text's end, so it
// counts.
bool TextMatches(std::string text, std::string wanted, bool matchCase, bool wholeWords) {
    // An empty text would be found at position 0 of any item, so it is treated as no match.
    if (wanted.empty()) return false;
    if (!matchCase) {
        for (std::string* s : {&text, &wanted})
            for (char& c : *s)
                c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    // Steps on by one character, not by the length of the hit, so that a whole word overlapping a
    // rejected hit is still seen.
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
        if (!wholeWords) return true;
        const size_t end = at + wanted.size();
        if ((at == 0 || !IsWordCharacter(text[at - 1])) &&
            (end == text.size() || !IsWordCharacter(text[end])))
            return true;
    }
    return false;
}

} // namespace

// ---- Loading below a selected item ----

void CSystemBuilder::OnTreeSelChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    LoadBelow(reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem);
}

void CSystemBuilder::OnTreeDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    // The selected item again: its load may have been refused or failed when it was selected.
    LoadBelow(tree_.GetSelectedItem());
}

void CSystemBuilder::LoadBelow(HTREEITEM item) {
    // The lists load when the window opens with an account. Opened without one, they load when
    // the operator, having given it, opens one of them; without it the account line says so.
    if (item != nullptr && (item == countries_ || item == metroAreas_) && ItemRecord(item) == nullptr &&
        tree_.GetChildItem(item) == nullptr) {
        // With a query already queued the click does nothing, so opening a list while the first
        // queries are running does not queue them twice.
        if (chain_ == nullptr) StartFirstQueries();
        return;
    }
    void* record = ItemRecord(item);
    // Children mean that an answer has already been shown here, so selecting the item again costs
    // no query. An item whose query failed or brought nothing has none and is asked for again.
    if (record == nullptr || tree_.GetChildItem(item) != nullptr) return;
    const int kind = ItemRecordKind(item);
    // Each case just queues: the item goes along as the parent for the answer and its record as
    // the source. The children appear later, when the finished query is handled, so nothing below
    // the item can be used on return.
    switch (kind) {
    case record_kind::TalkgroupCat: {
        const auto* category = static_cast<ns1__TalkgroupCat*>(record);
        // A talkgroup category is asked for by two ids, its system's and its own.
        StartQuery(query::TrsTalkgroups, category->sid, category->tgCid, item, record);
        break;
    }
    case record_kind::TrsListDef: {
        const int sid = static_cast<ns1__TrsListDef*>(record)->sid;
        // All three are queued at once because the first answer to add a child makes the check
        // above turn away later selections; a part not asked for now would not be loaded by
        // selecting the item again.
        for (int type : {query::TrsDetails, query::TrsSites, query::TrsTalkgroupCats})
            StartQuery(type, sid, item, record);
        break;
    }
    case record_kind::Subcat:
        StartQuery(query::SubcatFreqs, static_cast<ns1__subcat*>(record)->scid, item, record);
        break;
    case record_kind::County:
        StartQuery(query::CountyInfo, PlaceId(record, kind), item, record);
        break;
    case record_kind::State:
        StartQuery(query::StateInfo, PlaceId(record, kind), item, record);
        break;
    case record_kind::Metro:
        StartQuery(query::MetroAreaInfo, PlaceId(record, kind), item, record);
        break;
    case record_kind::Country:
        StartQuery(query::CountryInfo, PlaceId(record, kind), item, record);
        break;
    case record_kind::Agency:
        StartQuery(query::AgencyInfo, PlaceId(record, kind), item, record);
        break;
    case record_kind::ProxCallsignResult:
        // A missing call sign is sent as an empty text, since a std::string must not be made from
        // a null pointer.
        StartQuery(query::FccCallsign,
                   static_cast<ns1__proxCallsignResult*>(record)->callsign
                       ? static_cast<ns1__proxCallsignResult*>(record)->callsign
                       : "",
                   item, record);
        break;
    default:
        break;
    }
}

void CSystemBuilder::OnTreeItemExpanded(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* notice = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = notice->itemNew.hItem;
    const int kind = ItemRecordKind(item);
    if (notice->action != TVE_EXPAND || (kind != record_kind::Cat && kind != record_kind::Agency) ||
        tree_.ItemHasChildren(item))
        return;
    // An item without children has no subcategories below it to load yet.
    for (HTREEITEM subcat : DescendantItems(item, record_kind::Subcat))
        StartQuery(query::SubcatFreqs, static_cast<ns1__subcat*>(ItemRecord(subcat))->scid, subcat,
                   ItemRecord(subcat));
}

// ---- The pop-up menu ----

int CSystemBuilder::ContextSubmenu(int kind, bool hasChildren) {
    // The numbers returned are zero-based positions in the IDR_SB_TREE_MENU resource, which
    // ShowContextMenu hands to GetSubMenu, so reordering that menu means changing them here.
    // Places, categories and systems get their submenu once they have children: a state gives 1
    // when loaded and -1 before.
    switch (kind) {
    case 24:
    case 28:
    case 30:
    case 32:
    case 37:
    case 39:
    case 41:
    case 48:
    case 56:
    case 77:
    case 79:
    case 80:
    case 82:
    case 84:
    case 85:
        return -1;
    case record_kind::State:
        return hasChildren ? 1 : -1;
    case record_kind::County:
        return hasChildren ? 2 : -1;
    case record_kind::Metro:
        return hasChildren ? 3 : -1;
    case record_kind::TalkgroupCat:
    case record_kind::Cat:
    case record_kind::Subcat:
        return hasChildren ? 4 : -1;
    // Needs no children, because its commands work from the agency and county ids in the record
    // itself.
    case record_kind::SearchFreqResult:
        return 5;
    case record_kind::Agency:
        return hasChildren ? 6 : -1;
    case record_kind::Trs:
    case record_kind::TrsListDef:
        return hasChildren ? 7 : -1;
    // A kind not named above gets the first submenu, so a new kind that should have no menu must
    // be added to the -1 cases.
    default:
        return 0;
    }
}

void CSystemBuilder::OnTreeRightClick(NMHDR*, LRESULT* result) {
    *result = 1;
    // The right-click notification carries no position, so the pointer is asked for its place, in
    // screen coordinates.
    const QPoint at = QCursor::pos();
    ShowContextMenu(CPoint(at.x(), at.y()));
}

void CSystemBuilder::ShowContextMenu(CPoint screen) {
    CPoint client = screen;
    tree_.ScreenToClient(&client);
    // Stored before the checks below, so it changes even when no menu appears. A click beside the
    // items makes it null, and OnFindText then starts from the root.
    contextItem_ = tree_.HitTest(client);
    if (contextItem_ == nullptr || ItemRecord(contextItem_) == nullptr) return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_SB_TREE_MENU)) {
        Refuse(kNoShortcutMenu);
        return;
    }
    const int submenu = ContextSubmenu(ItemRecordKind(contextItem_), tree_.ItemHasChildren(contextItem_));
    // Having no menu for an item is normal and stays silent; a menu or submenu that cannot be
    // loaded is reported.
    if (submenu < 0) return;
    CMenu* popup = menu.GetSubMenu(submenu);
    if (popup == nullptr) {
        Refuse(kNoShortcutMenu);
        return;
    }
    // The popup belongs to `menu`, which is destroyed on return, so it has to be tracked here. The
    // chosen command comes to this window and finds its item in contextItem_.
    popup->TrackPopupMenu(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// ---- Find text and searches ----

HTREEITEM CSystemBuilder::FindItemText(HTREEITEM start, const std::string& text, bool matchCase,
                                       bool wholeWords) const {
    // Tree order from `start`: the item, its children, then what follows it.
    for (HTREEITEM item = start; item != nullptr;) {
        // The start item is tested too, so repeating a search from an item that matches finds that
        // same item again.
        if (TextMatches(std::string(tree_.GetItemText(item)), text, matchCase, wholeWords)) return item;
        if (HTREEITEM child = tree_.GetChildItem(item)) {
            item = child;
            continue;
        }
        // At the end of a branch, climbs to the nearest ancestor that has a following sibling.
        // From the last child of A, with B after A, the search goes on at B. Past the last
        // top-level item the parent is null and the loop ends: the search leaves the start item's
        // branch but does not wrap round to the top.
        while (item != nullptr && tree_.GetNextSiblingItem(item) == nullptr)
            item = tree_.GetParentItem(item);
        if (item != nullptr) item = tree_.GetNextSiblingItem(item);
    }
    return nullptr;
}

void CSystemBuilder::OnFindText() {
    CRRTextSearch search(this);
    if (search.DoModal() != IDOK) return;
    // Looks through the items now in the tree and starts no queries, so text below a branch that
    // has not been loaded is not found.
    HTREEITEM found = FindItemText(contextItem_ ? contextItem_ : root_, std::string(search.searchText),
                                   search.matchCase != FALSE, search.matchWords != FALSE);
    if (found == nullptr) {
        Refuse("\"" + std::string(search.searchText) + "\" was not found from the chosen item on");
        return;
    }
    tree_.SelectItem(found);
    tree_.Expand(found, TVE_EXPAND);
    tree_.EnsureVisible(found);
}

void CSystemBuilder::OnFrequencySearch(UINT id) {
    // Pairs each menu command with the one kind of place it can search. A command that arrives
    // while the context item is of another kind falls through the loop and does nothing.
    const struct {
        UINT command;
        int kind;
        int query;
    } searches[] = {{ID_SB_SEARCH_STATE, record_kind::State, query::SearchStateFreq},
                    {ID_SB_SEARCH_COUNTY, record_kind::County, query::SearchCountyFreq},
                    {ID_SB_SEARCH_METRO, record_kind::Metro, query::SearchMetroFreq}};
    const int kind = ItemRecordKind(contextItem_);
    for (const auto& search : searches) {
        if (search.command != id || search.kind != kind) continue;
        CRRTextSearch dialog(this);
        if (dialog.DoModal() != IDOK) return;
        void* record = ItemRecord(contextItem_);
        // The place supplies the id to search in, but the hits go below the search results item,
        // not below the place.
        StartQuery(search.query, PlaceId(record, kind), std::string(dialog.searchText), std::string(),
                   searchResults_, record);
        return;
    }
}

void CSystemBuilder::OnSearchResultPlace(UINT id) {
    if (ItemRecordKind(contextItem_) != record_kind::SearchFreqResult) return;
    auto* result = static_cast<ns1__searchFreqResult*>(ItemRecord(contextItem_));
    // Any id other than the agency command is taken as the county command, so the message map must
    // send just these two here.
    const int place = id == ID_SB_RESULT_AGENCY ? result->aid : result->ctid;
    // An id of 0 stands for no place, so it is refused here and no query is made with it.
    if (place == 0) {
        Refuse(id == ID_SB_RESULT_AGENCY ? "This search result names no agency"
                                         : "This search result names no county");
        return;
    }
    StartQuery(id == ID_SB_RESULT_AGENCY ? query::SearchResultAgency : query::SearchResultCounty, place,
               searchResults_, result);
}

// ---- Browse path and web page ----

void CSystemBuilder::OnSaveBrowsePath() {
    // Built from the item upwards with each place put in front, so it ends up outermost first. For
    // agency 7 in county 5 of state 3 in country 1 it becomes country 1, state 3, county 5, agency
    // 7. Items of other kinds on the way, such as categories, are passed over.
    std::vector<std::pair<int, int>> path;
    for (HTREEITEM item = contextItem_; item != nullptr; item = tree_.GetParentItem(item)) {
        const int kind = ItemRecordKind(item);
        const bool place = kind == record_kind::County || kind == record_kind::State ||
                           kind == record_kind::Metro || kind == record_kind::Country ||
                           kind == record_kind::Agency;
        if (place && int(path.size()) < kSystemBuilderCommandsBrowsePathLimit)
            path.insert(path.begin(), std::make_pair(kind, PlaceId(ItemRecord(item), kind)));
    }
    CScanApp& app = SystemBuilderCommandsApp();
    // The count marks where the path ends: elements of an earlier, longer path stay stored beyond
    // it. Saving with no place on the way up writes 0, which leaves an empty path.
    app.WriteProfileInt(kSystemBuilderSection, "QueryQueueCount", int(path.size()));
    for (size_t index = 0; index < path.size(); ++index) {
        const std::string number = std::to_string(index);
        app.WriteProfileInt(kSystemBuilderSection, ("QueryElement" + number + "Type").c_str(),
                            path[index].first);
        app.WriteProfileInt(kSystemBuilderSection, ("QueryElement" + number + "Code").c_str(),
                            path[index].second);
    }
}

std::string CSystemBuilder::ItemWebPage(HTREEITEM item) const {
    const int kind = ItemRecordKind(item);
    std::string query;
    switch (kind) {
    case record_kind::TrsListDef:
        query = "sid=" + std::to_string(PlaceId(ItemRecord(item), kind));
        break;
    case record_kind::Trs: {
        // The list entry is above a system item only in a list; once its details are loaded it
        // lives on as the system's detail item below it.
        const void* entry = FindAncestorRecord(item, record_kind::TrsListDef);
        // Looks at direct children only, and just when no ancestor supplied the entry; the first
        // one found ends the loop.
        for (HTREEITEM child = tree_.GetChildItem(item); !entry && child;
             child = tree_.GetNextSiblingItem(child))
            if (ItemRecordKind(child) == record_kind::TrsListDef) entry = ItemRecord(child);
        // The system's id comes from its list entry, so without one there is no page to name.
        if (entry == nullptr) return {};
        query = "sid=" + std::to_string(PlaceId(entry, record_kind::TrsListDef));
        break;
    }
    case record_kind::County:
        query = "ctid=" + std::to_string(PlaceId(ItemRecord(item), kind));
        break;
    case record_kind::State:
        query = "stid=" + std::to_string(PlaceId(ItemRecord(item), kind));
        break;
    case record_kind::Metro:
        query = "mid=" + std::to_string(PlaceId(ItemRecord(item), kind));
        break;
    case record_kind::Agency:
        query = "aid=" + std::to_string(PlaceId(ItemRecord(item), kind));
        break;
    // Kinds without a page end here, countries among them although they have an id.
    default:
        return {};
    }
    // For a county with id 1234 the part after the site is "/apps/db/?ctid=1234". The site follows
    // the configured service endpoint, read anew on each call.
    return ServiceSite(ReadWebServiceSettings(SystemBuilderCommandsApp()).endpoint) + kDatabasePagePath +
           "?" + query;
}

void CSystemBuilder::OnWebPage() {
    const std::string page = ItemWebPage(contextItem_);
    auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    if (page.empty() || app == nullptr) return;
    app->OpenWebPage(page, m_hWnd, "Open Web Page");
}

// ---- System file export ----

System* CSystemBuilder::BuildExportSystem(HTREEITEM item) {
    void* record = ItemRecord(item);
    // BuildDragObject passes these same kinds on to this function, so a kind added here must be
    // named there as well before it can be dragged.
    switch (ItemRecordKind(item)) {
    case record_kind::Trs:
        return BuildTrunkSystem(record, item);
    case record_kind::Cat:
        return BuildCategorySystem(record, item);
    case record_kind::Subcat:
        return BuildConventionalSystem(record, item);
    case record_kind::Agency:
        return BuildAgencySystem(record, item);
    case record_kind::FccCallsignDetails:
        return BuildCallsignSystem(record, item);
    default:
        return nullptr;
    }
}

void CSystemBuilder::OnExportSystem() {
    // Owned here while the file dialog is open, so cancelling frees the system.
    std::unique_ptr<System> system(BuildExportSystem(contextItem_));
    if (!system) {
        const std::string item = contextItem_ ? std::string(tree_.GetItemText(contextItem_)) : std::string();
        Refuse("No system file can be made from \"" + item +
               "\": only a loaded system, category, agency or call sign makes one");
        return;
    }
    system->SetAlphaTag(system->m_name, 1);
    const std::string proposed = SystemBuilderCommandsApp().MakeDocPath(system->m_name + ".qxs");
    CFileDialog dialog(FALSE, ".qxs", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "System files (*.qxs)|*.qxs||", this);
    if (dialog.DoModal() != IDOK) return;
    // From release() on the system belongs to SaveSystemFile, whether or not the write succeeds.
    SaveSystemFile(system.release(), std::string(dialog.GetPathName()));
}

int CSystemBuilder::SaveSystemFile(System* system, const std::string& path) {
    // These starting values are the answer for a path that is too long; the branch that writes
    // replaces both.
    int status = FILE_WRITE_ERROR;
    int error = ENAMETOOLONG;
    if (path.size() <= kMaxPath) {
        File file;
        file.m_path = path;
        // The file record takes the system over here. The other branch never hands it over and so
        // has to delete it itself.
        file.SetObject(system);
        // Cleared so that an error left by some earlier call is not shown as the reason, and read
        // straight after Save before another call can change it.
        errno = 0;
        status = file.Save();
        error = errno;
        // Written now, or not at all: the record must not try again when it goes.
        file.abandon();
    } else {
        delete system;
    }
    if (status == FILE_OK) return status;
    // The user learns that the file was not written, and why.
    std::string text =
        "The system file could not be written:\r\n\r\n" + path + "\r\n\r\n" + FileStatusText(status);
    // When the system gave no error number, the message ends with the file status text alone.
    if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
    MessageBox(text.c_str(), "Export System", MB_ICONSTOP | MB_OK);
    return status;
}

// ---- Dragging an item as an object ----

Object* CSystemBuilder::BuildDragObject(HTREEITEM item, bool* beep) {
    void* record = ItemRecord(item);
    *beep = true;
    switch (ItemRecordKind(item)) {
    case record_kind::Talkgroup:
        return BuildTalkgroup(record, item);
    case record_kind::TalkgroupCat:
        // Dragged on its own, a category or site has no System being built around it, hence the
        // two nulls.
        return BuildPool(record, nullptr, nullptr, item);
    case record_kind::TrsSite:
        return BuildSite(record, nullptr, nullptr, item);
    case record_kind::TrsSiteFreq:
        return BuildSiteFreq(record, item);
    case record_kind::Trs:
    case record_kind::Cat:
    case record_kind::Subcat:
    case record_kind::Agency:
    case record_kind::FccCallsignDetails:
        return BuildExportSystem(item);
    case record_kind::Freq:
        return BuildConventionalFreq(record, item);
    case record_kind::FccFrequency:
        return BuildCallsignFreq(record, item);
    case record_kind::TrsListDef:
    case record_kind::TrsList:
    case record_kind::County:
    case record_kind::State:
    case record_kind::Country:
    case record_kind::FccLocation:
    case record_kind::ProxCallsignResult:
        *beep = false;
        return nullptr;
    default:
        return nullptr;
    }
}

void CSystemBuilder::OnTreeBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
    // A drag can outlive the button: EndDrag keeps it going when released over no window of the
    // program. A new one must not start then, or the object still held would be lost.
    if (dragObject_ != nullptr || ItemRecord(item) == nullptr) return;
    bool beep = false;
    Object* object = BuildDragObject(item, &beep);
    if (object == nullptr) {
        if (beep)
            Refuse("\"" + std::string(tree_.GetItemText(item)) +
                   "\" cannot be dragged: it makes no channel, site, talk group or system");
        return;
    }
    // From here until EndDrag this pointer owns the object, and being non-null is what tells the
    // mouse handlers that a drag is under way.
    dragObject_ = object;
    drag_.Begin(this, object, kDragCursorBuilt);
}

void CSystemBuilder::OnMouseMove(UINT flags, CPoint point) {
    CEnhancedFormView::OnMouseMove(flags, point);
    if (dragObject_ == nullptr) return;
    // The mouse message gives client coordinates, while the drag looks for windows in screen
    // coordinates.
    CPoint screen = point;
    ClientToScreen(&screen);
    drag_.Over(screen, WM_OBJECT_DRAGOVER, OBJECT_DROP_ALLOWED);
}

void CSystemBuilder::OnLButtonUp(UINT flags, CPoint point) {
    CEnhancedFormView::OnLButtonUp(flags, point);
    if (dragObject_ == nullptr) return;
    CPoint screen = point;
    ClientToScreen(&screen);
    EndDrag(screen);
}

void CSystemBuilder::EndDrag(CPoint screen) {
    const HWND target = CObjectDrag::TargetAt(screen);
    // Released over no window of the program: the drag goes on.
    if (target == 0) return;
    drag_.End();
    // Frees the object when this function ends, so a receiving window must copy what it wants
    // while handling the message. The member is cleared before anything is sent because the site
    // dialog runs its own message loop, and mouse messages arriving there must find no drag.
    std::unique_ptr<Object> object(dragObject_);
    dragObject_ = nullptr;
    POINT at{screen.x, screen.y};
    // Looks the window up again for each message, since it may have gone while the hit test or the
    // site dialog ran; then nothing is sent and the answer is 0. The point passed along is a
    // local, valid only during the call.
    const auto send = [&](UINT message) -> LRESULT {
        CWnd* window = CWnd::FromHandlePermanent(target);
        return window ? window->SendMessage(message, reinterpret_cast<WPARAM>(object.get()),
                                            reinterpret_cast<LPARAM>(&at))
                      : 0;
    };
    auto* system = object->Type() == OBJECT_TYPE_SYSTEM ? static_cast<System*>(object.get()) : nullptr;
    // The hit test is sent for every kind of object, as it stands first in the condition. Sites
    // are chosen before the drop message, so the bank receives the system already reduced.
    if (send(WM_OBJECT_DRAGHITTEST) == LRESULT(OBJECT_TYPE_BANK) && system && system->m_systemKind != 0)
        ChooseTrunkSite(system);
    if (send(WM_OBJECT_DROP) == OBJECT_DROP_REFUSED) Refuse(kDropRefused, MB_OK);
}

void CSystemBuilder::ChooseTrunkSite(System* system) {
    std::vector<Site*> sites;
    // Collected first because the system itself keeps the position of its walk, which removing
    // sites midway could upset. The list also fixes the order that the dialog's index refers to.
    for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite())
        sites.push_back(site);
    if (sites.size() <= 1) return;
    CTrunkSiteSelection selection(nullptr);
    selection.m_system = system;
    selection.m_tree = &tree_;
    // Cancelling, or an index outside the list, leaves all sites in place, and EndDrag still drops
    // the system. With three sites and index 1, the sites at 0 and 2 are removed.
    if (selection.DoModal() != IDOK || selection.m_selectedSite < 0 ||
        size_t(selection.m_selectedSite) >= sites.size())
        return;
    Site* kept = sites[size_t(selection.m_selectedSite)];
    for (Site* site : sites) {
        if (site == kept) continue;
        system->m_treeItem = nullptr;
        system->RemoveObject(site);
    }
}
