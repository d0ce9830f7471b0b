// Turning answers into tree items: the account label, the lookup tables, places,
// frequencies and frequency searches, and the tree helpers the handlers share.
#include "mfc/precompiled.h"

#include "web_database/system_builder.h"

#include "dravik/frequency_format.h"
#include "dravik/lat_lon.h"
#include "dravik/scan_app.h"
#include "instruments/instrument_ctrl.h"
#include "web_database/record_kinds.h"
#include "web_database/result_text.h"
#include "web_database/web_service.h"
#include "win/dialogs.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

using namespace result_text;

namespace {

constexpr time_t kRecentSeconds = 2592000; // 30 days

} // namespace

// ---- Shared helpers ----

std::string CSystemBuilder::FormatLatLon(const char* latitude, const char* longitude) {
    // An empty result means there is no position to show, and callers leave the part out. One zero
    // coordinate is a valid place, so just the pair "0" and "0" counts as unset.
    if (!NotEmpty(latitude) || !NotEmpty(longitude)) return {};
    if (std::strcmp(latitude, "0") == 0 && std::strcmp(longitude, "0") == 0) return {};
    const CLatLon position(ParseDecimal(latitude), ParseDecimal(longitude));
    return position.FormatLat() + ", " + position.FormatLon();
}

// Colors an item red when its record changed within the last 30 days. A time of 0 means unknown. A
// time in the future is not marked, and neither is one exactly 30 days old, since the comparison
// is strict.
void CSystemBuilder::MarkRecentItem(time_t time, HTREEITEM item) {
    if (time == 0 || item == nullptr) return;
    const time_t now = std::time(nullptr);
    if (time <= now && now - time < kRecentSeconds) tree_.SetItemColor(item, RGB(255, 0, 0));
}

// The item data is a pointer into an answer, so it stays valid as long as that answer is held in
// shownAnswers_. An item without a record gives null.
void* CSystemBuilder::ItemRecord(HTREEITEM item) const {
    return item ? reinterpret_cast<void*>(tree_.GetItemData(item)) : nullptr;
}

int CSystemBuilder::ItemRecordKind(HTREEITEM item) const {
    return RecordKind(ItemRecord(item));
}

// Item data is an untyped pointer, so the class of a record is looked up by its address. Null and
// unlisted addresses give 0, which callers treat as "not a record of mine" before they cast.
int CSystemBuilder::RecordKind(const void* record) const {
    if (record == nullptr) return 0;
    auto found = recordKinds_.find(record);
    return found == recordKinds_.end() ? 0 : found->second;
}

// The overflow note stands in for many items at once, so it must never carry the record of one of
// them. Setting a record that isn't null also tells ShowQueryResult to keep the answer alive.
void CSystemBuilder::SetItemRecordOfKind(HTREEITEM item, void* record) {
    if (item == nullptr || item == resultOverflow_) return;
    // A record already shown by another item: its kind is known.
    tree_.SetItemData(item, DWORD_PTR(record));
    if (record != nullptr) recordsShown_ = true;
}

// The search begins with the item itself, so an item of the wanted kind finds its own record
// before any parent's.
void* CSystemBuilder::FindAncestorRecord(HTREEITEM item, int kind) const {
    for (; item != nullptr; item = tree_.GetParentItem(item)) {
        if (ItemRecordKind(item) == kind) return ItemRecord(item);
    }
    return nullptr;
}

// Finds the match with index wanted, depth first, parents before children. counter counts the
// matches passed in this walk, and wanted moves on by one after a hit. To step through all
// matches, set counter back to 0 before each call and leave wanted alone: with wanted 1, the first
// match is passed over and the second returned.
HTREEITEM CSystemBuilder::FindDescendantItem(HTREEITEM item, int kind, int& counter, int& wanted) const {
    for (HTREEITEM child = item ? tree_.GetChildItem(item) : nullptr; child;
         child = tree_.GetNextSiblingItem(child)) {
        if (ItemRecordKind(child) == kind) {
            if (counter++ == wanted) {
                ++wanted;
                return child;
            }
        }
        if (HTREEITEM found = FindDescendantItem(child, kind, counter, wanted)) return found;
    }
    return nullptr;
}

// Collects all items of a kind below the given one, not the item itself, in the order they appear
// in the tree. It uses its own stack instead of recursion, so a deep tree costs no call depth.
std::vector<HTREEITEM> CSystemBuilder::DescendantItems(HTREEITEM item, int kind) const {
    std::vector<HTREEITEM> found;
    std::vector<HTREEITEM> pending;
    for (HTREEITEM child = item ? tree_.GetChildItem(item) : nullptr; child;
         child = tree_.GetNextSiblingItem(child))
        pending.push_back(child);
    // The stack is read from its end, so siblings are reversed to bring the first child out first.
    // With children A and B, and A1 below A, the visits run A, A1, B.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        HTREEITEM next = pending.back();
        pending.pop_back();
        if (ItemRecordKind(next) == kind) found.push_back(next);
        // Marks where this item's children begin, so that the reversal touches just them and
        // leaves the waiting siblings in order.
        const size_t mark = pending.size();
        for (HTREEITEM child = tree_.GetChildItem(next); child; child = tree_.GetNextSiblingItem(child))
            pending.push_back(child);
        std::reverse(pending.begin() + std::ptrdiff_t(mark), pending.end());
    }
    return found;
}

void* CSystemBuilder::FindDescendantRecord(HTREEITEM item, int kind, int& counter, int& wanted) const {
    return ItemRecord(FindDescendantItem(item, kind, counter, wanted));
}

// Once the limit is reached this returns the overflow note instead of a new item. Callers can
// carry on without checking: children added to the note return the note again, and
// SetItemRecordOfKind ignores it.
HTREEITEM CSystemBuilder::AddItem(const std::string& text, int image, int selectedImage, HTREEITEM parent) {
    // An answer's arrays are bounded, yet one element may be referred to many times over and
    // walked again for each: the items one answer makes are counted.
    if (resultItems_ >= kMaxResultItems) {
        // The note is inserted once per answer, under the parent in use when the limit was hit,
        // and is not itself counted.
        if (resultOverflow_ == nullptr) {
            const std::string note = "More items were left out: one answer shows at most " +
                                     std::to_string(kMaxResultItems) + " items.";
            resultOverflow_ = tree_.InsertItem(note.c_str(), 0, 1, parent ? parent : TVI_ROOT, TVI_LAST);
        }
        return resultOverflow_;
    }
    ++resultItems_;
    return tree_.InsertItem(text.c_str(), image, selectedImage, parent ? parent : TVI_ROOT, TVI_LAST);
}

// Opens an item after its answer has been added, scrolls it into view and sets it bold. For a null
// item it does nothing.
void CSystemBuilder::Expand(HTREEITEM item) {
    if (item == nullptr) return;
    tree_.Expand(item, TVE_EXPAND);
    tree_.EnsureVisible(item);
    tree_.SetItemBold(item, TRUE);
}

// Follows a stored path of (kind, id) steps through the tree. Each new item is offered here; when
// it matches the first step, its details are queried, and the answer's items are then tried
// against the next step. Call it after the item's record is set, because that record is passed on
// to the query.
void CSystemBuilder::ContinueBrowsePath(HTREEITEM child, int kind, int id) {
    if (browsePath_.empty() || browsePath_.front() != std::make_pair(kind, id)) return;
    int type = 0;
    switch (kind) {
    case record_kind::Country:
        type = query::CountryInfo;
        break;
    case record_kind::State:
        type = query::StateInfo;
        break;
    case record_kind::County:
        type = query::CountyInfo;
        break;
    case record_kind::Metro:
        type = query::MetroAreaInfo;
        break;
    case record_kind::Agency:
        type = query::AgencyInfo;
        break;
    case record_kind::TrsListDef:
        type = query::TrsDetails;
        break;
    default:
        // A kind that has no follow-up query leaves the path as it was.
        return;
    }
    // The step is removed before the query starts, so the coming answer is matched against the
    // next step and the same one isn't followed twice.
    browsePath_.erase(browsePath_.begin());
    StartQuery(type, id, child, ItemRecord(child));
}

// The record holds the mode as text, but the table is keyed by number. An empty mode gives an
// empty name without a lookup.
std::string CSystemBuilder::ModeName(const char* mode) const {
    if (!NotEmpty(mode)) return {};
    return modeNames_.GetString(int(ParseDecimal(mode)));
}

// Settles the order of two items unless both are of the sorted kind. It returns false in that
// case, and the caller may then cast both records and compare their contents; otherwise order
// holds the answer.
bool CSystemBuilder::OrderedByKind(LPARAM first, LPARAM second, LPARAM kinds, int kind, int& order) {
    // The kinds were noted when the records were set; a record's own class is not trusted here,
    // since one parent holds records of several classes.
    const auto* known = reinterpret_cast<const RecordKinds*>(kinds);
    const auto kindOf = [known](LPARAM record) {
        // Items without a record, and records that aren't in the map, count as kind 0 and so come
        // first.
        if (known == nullptr || record == 0) return 0;
        const auto found = known->find(reinterpret_cast<const void*>(record));
        return found == known->end() ? 0 : found->second;
    };
    const int a = kindOf(first);
    const int b = kindOf(second);
    if (a == kind && b == kind) return false;
    // Every other item before the sorted kind, by kind; a stable sort keeps the rest in place.
    const auto rank = [kind](int k) { return k == kind ? INT_MAX : k; };
    order = rank(a) < rank(b) ? -1 : rank(a) > rank(b) ? 1 : 0;
    return true;
}

// Callback for the tree's sort. It is static and has no builder to ask, so the map of kinds comes
// in through the third argument.
int CSystemBuilder::CompareFrequencies(LPARAM first, LPARAM second, LPARAM kinds) {
    int order = 0;
    if (OrderedByKind(first, second, kinds, record_kind::Freq, order)) return order;
    const auto* a = reinterpret_cast<const ns1__freq*>(first);
    const auto* b = reinterpret_cast<const ns1__freq*>(second);
    // Compared as numbers, so "1000" sorts after "155.5", which plain text order would reverse.
    // The values are unsigned, so they are compared and not subtracted: a difference would wrap
    // round.
    const DWORD fa = FrequencyHz(a->out);
    const DWORD fb = FrequencyHz(b->out);
    return fa < fb ? -1 : fa > fb ? 1 : 0;
}

// Adds two levels, categories and their subcategories. The items point at the records inside the
// answer instead of copying them. The subcategories are sorted here; the order of the categories
// is left to the caller.
void CSystemBuilder::AddCategories(HTREEITEM parent, cats* categories) {
    ForEachElement(categories, [&](ns1__cat& cat) {
        HTREEITEM category = AddItem(Text(cat.cName), 0, 1, parent);
        SetItemRecord(category, &cat);
        tree_.SetItemBold(category, TRUE);
        ForEachElement(cat.subcats_, [&](ns1__subcat& subcat) {
            SetItemRecord(AddItem(Text(subcat.scName), 0, 1, category), &subcat);
        });
        tree_.SortChildren(category);
    });
}

void CSystemBuilder::AddCounties(HTREEITEM parent, Counties* counties) {
    ForEachElement(counties, [&](ns1__County& county) {
        HTREEITEM item =
            AddItem(Format("%s %s", Text(county.countyName), Text(county.countyHeader)), 0, 1, parent);
        SetItemRecord(item, &county);
        ContinueBrowsePath(item, record_kind::County, county.ctid);
    });
    // Sorts everything directly under the parent, so folders that should stay below the counties
    // have to be added after this call.
    tree_.SortChildren(parent);
}

// Lists trunk systems under a folder, marking the recently changed ones. Sorting is left to the
// caller, since the county list is sorted and the statewide one is not.
void CSystemBuilder::AddSystemList(HTREEITEM folder, TrsList* systems) {
    ForEachElement(systems, [&](ns1__TrsListDef& system) {
        HTREEITEM item = AddItem(Format("%s, %s", Text(system.sName), Text(system.sCity)), 14, 14, folder);
        SetItemRecord(item, &system);
        MarkRecentItem(system.lastUpdated, item);
        ContinueBrowsePath(item, record_kind::TrsListDef, system.sid);
    });
}

// ---- The result handler ----

int CSystemBuilder::ShowQueryResult(CQueryThread* query) {
    // Each answer has its own count of items.
    resultItems_ = 0;
    resultOverflow_ = nullptr;
    // SetItemRecordOfKind raises this flag while the answer is being shown, so it has to be
    // lowered before each one.
    recordsShown_ = false;
    const int result = ShowQueryAnswer(query);
    // Items point into the answer: its records stay while the tree shows them. An answer that
    // gave none (the account, the lookup tables, a refusal) goes with its query.
    if (recordsShown_ && query->records) shownAnswers_.push_back(std::move(query->records));
    // Cleared again so that items added outside an answer don't count against its limit or land on
    // its overflow note.
    recordsShown_ = false;
    resultItems_ = 0;
    resultOverflow_ = nullptr;
    return result;
}

// Returns 1 when the query failed and 0 otherwise. The account comes before the general status
// check because its failure is shown in the label, not in a message box.
int CSystemBuilder::ShowQueryAnswer(CQueryThread* query) {
    if (query->queryType == query::UserData) {
        ShowAccount(query);
        return query->status != 0 ? 1 : 0;
    }
    if (query->status != 0) return ShowNetworkError(query);
    switch (query->queryType) {
    case query::Tag:
    case query::Mode:
    case query::TrsType:
    case query::TrsFlavor:
    case query::TrsVoice:
    case query::FccRadioServiceCode:
        ShowLookups(query);
        break;
    case query::CountryList:
    case query::CountryInfo:
    case query::MetroArea:
    case query::MetroAreaInfo:
    case query::ZipcodeInfo:
        ShowPlaces(query);
        break;
    case query::StateInfo:
        ShowStateInfo(query);
        break;
    case query::CountyInfo:
    case query::SearchResultCounty:
        ShowCountyInfo(query);
        break;
    case query::AgencyInfo:
    case query::SearchResultAgency:
        ShowAgencyInfo(query);
        break;
    case query::SubcatFreqs:
        ShowFrequencies(query);
        break;
    case query::SearchCountyFreq:
    case query::SearchStateFreq:
    case query::SearchMetroFreq:
        ShowFrequencySearch(query);
        break;
    case query::TrsTalkgroupCats:
        ShowTalkgroupCats(query);
        break;
    case query::TrsTalkgroups:
        ShowTalkgroups(query);
        break;
    case query::TrsDetails:
        ShowSystemDetails(query);
        break;
    case query::TrsSites:
        ShowSites(query);
        break;
    case query::TrsBySysid:
        ShowSystemsById(query);
        break;
    case query::FccCallsign:
        ShowCallsign(query);
        break;
    case query::FccProxCallsigns:
        ShowProxCallsigns(query);
        break;
    // An unlisted type shows nothing and still counts as success. As no record is set, its answer
    // is not kept.
    default:
        break;
    }
    return 0;
}

int CSystemBuilder::ShowNetworkError(CQueryThread* query) {
    // An answer refused before it was decoded is no trouble of the network.
    const bool refused = !query->refusal.empty();
    // A refusal has its own wording, so that users aren't sent to check a connection that worked.
    const std::string head =
        refused
            ? "The answer of the Radio Reference database service was refused: " + query->refusal +
                  ".\r\nNothing of it is shown."
            : std::string("An error occurred while retrieving data from the Radio Reference database "
                          "service.\r\n\r\nYour Internet connection may be down or the web service may not "
                          "be available.\r\nPlease check your network.");
    // The server's texts are arguments here, never the format.
    char text[4096];
    // snprintf cuts the text to fit the buffer, so long parameters shorten the message instead of
    // overrunning it. They come last, so the explanation at the head is kept first.
    std::snprintf(text, sizeof text,
                  "%s\r\n\r\n\tError code:\t%d\r\n\tQuery Type:\t%d\r\n\tParameter 1:\t%s\r\n"
                  "\tParameter 2:\t%s\r\n\tParameter 3:\t%s\r\n\tParameter 4:\t%s\r\n\tParameter A:\t%d\r\n"
                  "\tParameter B:\t%d",
                  head.c_str(), query->status, query->queryType, query->text[0].c_str(),
                  query->text[1].c_str(), query->text[2].c_str(), query->text[3].c_str(), query->paramA,
                  query->paramB);
    MessageBeep(MB_ICONASTERISK);
    MessageBox(text, refused ? "Answer Refused" : "Network Error", MB_ICONSTOP | MB_OK);
    return 1;
}

// Shows the account's state in the label: red for a failed query, blue for a good one. The color
// is also stored in accountColor_. Without a label there is nothing to do.
void CSystemBuilder::ShowAccount(CQueryThread* query) {
    if (accountLabel_ == nullptr) return;
    if (query->status != 0) {
        accountLabel_->SetCaption(
            query->refusal.empty() ? "Account not valid or no Internet connection."
                                   : ("The service's answer was refused: " + query->refusal + ".").c_str());
        accountColor_ = RGB(255, 0, 0);
    } else {
        // A successful status is enough to call the account valid; the expiry date is added when
        // the answer holds a user record.
        const ns1__UserInfo* user = query->AnswerAs<ns1__UserInfo>();
        const std::string caption = user ? "Your account expires on " + Text(user->subExpireDate) + "."
                                         : std::string("Your account is valid.");
        accountLabel_->SetCaption(caption.c_str());
        accountColor_ = RGB(0, 0, 255);
    }
    accountLabel_->SetFontColor(accountColor_);
}

// Copies names into the builder's own tables, so these answers need not be kept. Tags and voices
// are merged into what is there, while the other tables are emptied first and hold just the latest
// answer. The trunk builders and ModeName read these tables, so names are resolved as of the
// moment they run.
void CSystemBuilder::ShowLookups(CQueryThread* query) {
    switch (query->queryType) {
    case query::Tag:
        ForEachElement(query->AnswerAs<tags>(),
                       [&](const ns1__tag& t) { tagNames_.SetAt(t.tagId, Text(t.tagDescr)); });
        break;
    case query::Mode:
        modeNames_.RemoveAll();
        ForEachElement(query->AnswerAs<modes>(),
                       [&](const ns1__mode& m) { modeNames_.SetAt(m.mode, Text(m.modeName)); });
        break;
    case query::TrsType:
        trunkTypeNames_.RemoveAll();
        ForEachElement(query->AnswerAs<TrsType>(),
                       [&](const ns1__trsTypeDef& t) { trunkTypeNames_.SetAt(t.sType, Text(t.sTypeDescr)); });
        break;
    case query::TrsFlavor:
        trunkFlavorNames_.RemoveAll();
        ForEachElement(query->AnswerAs<TrsFlavor>(), [&](const ns1__trsFlavorDef& f) {
            trunkFlavorNames_.SetAt(f.sFlavor, Text(f.sFlavorDescr));
        });
        break;
    case query::TrsVoice:
        ForEachElement(query->AnswerAs<TrsVoice>(), [&](const ns1__trsVoiceDef& v) {
            trunkVoiceNames_.SetAt(v.sVoice, Text(v.sVoiceDescr));
        });
        break;
    case query::FccRadioServiceCode:
        radioServiceNames_.clear();
        // Keyed by the code's text, unlike the other tables, which use numeric keys.
        ForEachElement(query->AnswerAs<fccRadioServiceCodes>(), [&](const ns1__fccRadioServiceCode& c) {
            radioServiceNames_[Text(c.code)] = Text(c.description);
        });
        break;
    }
}

// Country and metro lists fill their fixed root items; the other answers go below the item that
// asked. In each case the record is set before ContinueBrowsePath, which passes it on.
void CSystemBuilder::ShowPlaces(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    switch (query->queryType) {
    case query::CountryList: {
        Countries* answer = query->AnswerAs<Countries>();
        // The root item holds the whole list as its record, and each child holds one element of
        // it.
        SetItemRecord(countries_, answer);
        ForEachElement(answer, [&](ns1__Country& country) {
            // With a limit set, the other countries get no item at all, so a browse path can't
            // lead through them.
            if (limitCountry_ && country.coid != countryId_) return;
            char text[512];
            std::snprintf(text, sizeof text, "%s, %s (#%d)", Text(country.countryName).c_str(),
                          Text(country.countryCode).c_str(), country.coid);
            HTREEITEM item = AddItem(text, 0, 1, countries_);
            SetItemRecord(item, &country);
            ContinueBrowsePath(item, record_kind::Country, country.coid);
        });
        Expand(countries_);
        tree_.SortChildren(countries_);
        break;
    }
    case query::MetroArea: {
        Metros* answer = query->AnswerAs<Metros>();
        SetItemRecord(metroAreas_, answer);
        ForEachElement(answer, [&](ns1__Metro& metro) {
            // Works like the country limit: a skipped area is neither shown nor offered to the
            // browse path.
            if (limitMetro_ && metro.mid != metroId_) return;
            char text[512];
            std::snprintf(text, sizeof text, "%s (#%d)", Text(metro.metroName).c_str(), metro.mid);
            HTREEITEM item = AddItem(text, 0, 1, metroAreas_);
            SetItemRecord(item, &metro);
            ContinueBrowsePath(item, record_kind::Metro, metro.mid);
        });
        Expand(metroAreas_);
        tree_.SortChildren(metroAreas_);
        break;
    }
    case query::CountryInfo: {
        States* answer = query->AnswerAs<States>();
        // Without an answer the parent is left unexpanded. The states stay in the order the answer
        // gives them.
        if (answer == nullptr) break;
        ForEachElement(answer, [&](ns1__State& state) {
            HTREEITEM item = AddItem(Text(state.stateName), 0, 1, parent);
            SetItemRecord(item, &state);
            ContinueBrowsePath(item, record_kind::State, state.stid);
        });
        Expand(parent);
        break;
    }
    case query::MetroAreaInfo: {
        AddCounties(parent, query->AnswerAs<Counties>());
        Expand(parent);
        break;
    }
    case query::ZipcodeInfo: {
        ns1__ZipInfo* zip = query->AnswerAs<ns1__ZipInfo>();
        if (zip == nullptr) break;
        char text[512];
        // Padded to five digits because the number has lost its leading zeros: 601 is shown as
        // "Zip Code 00601".
        std::snprintf(text, sizeof text, "Zip Code %05d %s", zip->zipCode, Text(zip->city).c_str());
        JoinedText joined;
        joined.Add(true, text)
            .Add(!FormatLatLon(zip->lat, zip->lon).empty(), FormatLatLon(zip->lat, zip->lon));
        HTREEITEM item = AddItem(joined.Str(), 0, 1, parent);
        SetItemRecord(item, zip);
        tree_.SetItemBold(parent, TRUE);
        tree_.Expand(parent, TVE_EXPAND);
        tree_.Expand(item, TVE_EXPAND);
        tree_.EnsureVisible(item);
        // A zip code answer names just a county, so that county is requested at once, with its
        // contents to go below the new item.
        StartQuery(query::CountyInfo, zip->ctid, item, zip);
        break;
    }
    }
}

// The counties go in first because AddCounties sorts the parent's children. The two folders are
// then appended and stay at the end. The parent is opened even when the answer holds nothing.
void CSystemBuilder::ShowStateInfo(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    if (ns1__StateInfo* info = query->AnswerAs<ns1__StateInfo>()) {
        AddCounties(parent, info->countyList);
        if (info->agencyList) {
            // A folder is a plain heading without a record, so its kind is 0 and no builder
            // accepts it as a source.
            HTREEITEM folder = AddItem("Statewide Agencies", 0, 1, parent);
            tree_.SetItemBold(folder, TRUE);
            ForEachElement(info->agencyList, [&](ns1__Agency& agency) {
                HTREEITEM item = AddItem(Text(agency.aName), 0, 1, folder);
                SetItemRecord(item, &agency);
                ContinueBrowsePath(item, record_kind::Agency, agency.aid);
            });
        }
        if (info->trsList) {
            HTREEITEM folder = AddItem("Statewide Trunk Systems", 0, 1, parent);
            tree_.SetItemBold(folder, TRUE);
            AddSystemList(folder, info->trsList);
        }
    }
    Expand(parent);
}

// Joins a heading with the position and range where these are given, so a place without
// coordinates shows no empty part.
std::string CSystemBuilder::PlaceText(const std::string& head, const char* lat, const char* lon,
                                      const char* range) {
    const std::string position = FormatLatLon(lat, lon);
    JoinedText text;
    text.Add(true, head).Add(!position.empty(), position).Add(LongerThanOne(range), Text(range));
    return text.Str();
}

void CSystemBuilder::ShowCountyInfo(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    if (ns1__CountyInfo* info = query->AnswerAs<ns1__CountyInfo>()) {
        // A parent of known kind gets a fuller label with position and range. A zip code item
        // keeps its own text, as the county is just its content, and so does an item without a
        // known record.
        const int parentKind = ItemRecordKind(parent);
        if (parentKind != 0 && parentKind != record_kind::ZipInfo) {
            tree_.SetItemText(parent,
                              PlaceText(Format("%s %s", Text(info->countyName), Text(info->countyHeader)),
                                        info->lat, info->lon, info->range)
                                  .c_str());
        }
        AddCategories(parent, info->cats_);
        // Sorted before the folders are added, so that "Agencies" and "Trunk Systems" stay below
        // the categories.
        tree_.SortChildren(parent);
        if (info->agencyList) {
            HTREEITEM folder = AddItem("Agencies", 0, 1, parent);
            ForEachElement(info->agencyList, [&](ns1__Agency& agency) {
                char text[512];
                std::snprintf(text, sizeof text, "%s Type: %d", Text(agency.aName).c_str(), agency.aType);
                HTREEITEM item = AddItem(text, 0, 1, folder);
                SetItemRecord(item, &agency);
                ContinueBrowsePath(item, record_kind::Agency, agency.aid);
            });
            tree_.SetItemBold(folder, TRUE);
        }
        if (info->trsList) {
            HTREEITEM folder = AddItem("Trunk Systems", 0, 1, parent);
            AddSystemList(folder, info->trsList);
            tree_.SetItemBold(folder, TRUE);
            // This folder's systems are sorted by text, whereas the agencies above keep the order
            // of the answer.
            tree_.SortChildren(folder);
        }
    }
    Expand(parent);
}

void CSystemBuilder::ShowAgencyInfo(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    if (ns1__AgencyInfo* info = query->AnswerAs<ns1__AgencyInfo>()) {
        // Any record on the parent is enough to relabel it here; the county handler also checks
        // the kind, because of zip codes.
        if (ItemRecord(parent) != nullptr) {
            tree_.SetItemText(parent,
                              PlaceText(Format("%s %s", Text(info->agencyName), Text(info->agencyType)),
                                        info->lat, info->lon, info->range)
                                  .c_str());
        }
        AddCategories(parent, info->cats_);
    }
    Expand(parent);
}

// Builds each label from the parts the record really has, with the input frequency in brackets.
// The label is for reading: BuildConventionalFreq later takes its values from the record set on
// the item.
void CSystemBuilder::ShowFrequencies(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    ForEachElement(query->AnswerAs<Freqs>(), [&](ns1__freq& freq) {
        JoinedText text;
        text.Add(LongerThanOne(freq.out), FrequencyText(freq.out))
            .Add(LongerThanOne(freq.in), "(" + FrequencyText(freq.in) + ")")
            .Add(NotEmpty(freq.callsign), Text(freq.callsign))
            .Add(NotEmpty(freq.tone), Text(freq.tone))
            .Add(NotEmpty(freq.descr), Text(freq.descr))
            .Add(NotEmpty(freq.mode), ModeName(freq.mode))
            .Add(NotEmpty(freq.alpha), Text(freq.alpha));
        HTREEITEM item = AddItem(text.Str(), 15, 15, parent);
        SetItemRecord(item, &freq);
        tree_.SetItemBold(item, TRUE);
        MarkRecentItem(freq.lastUpdated, item);
    });
    // The sort reads each item's data, so it runs after all records are set. Children of another
    // kind under the same parent are placed before the frequencies.
    TVSORTCB sort{parent, &CSystemBuilder::CompareFrequencies, SortKinds()};
    tree_.SortChildrenCB(&sort);
    Expand(parent);
}

// Puts each search under its own title item, below the item that asked or else below the general
// results root. Earlier searches therefore stay in place beside the new one.
void CSystemBuilder::ShowFrequencySearch(CQueryThread* query) {
    HTREEITEM parent = query->parentItem ? query->parentItem : searchResults_;
    const std::string frequency = FrequencyText(query->text[0].c_str());
    std::string title;
    // The source record may be of any class, so its kind is looked up before the cast. If it
    // doesn't fit the query, the title falls back to a general one without a place name.
    const int sourceKind = query->sourceRecord ? recordKinds_[query->sourceRecord] : 0;
    if (query->queryType == query::SearchCountyFreq) {
        const auto* county =
            sourceKind == record_kind::County ? static_cast<ns1__County*>(query->sourceRecord) : nullptr;
        title = county ? "Search " + Text(county->countyName) + " " + Text(county->countyHeader) +
                             " Results for " + frequency
                       : "Search County Results for " + frequency;
    } else if (query->queryType == query::SearchStateFreq) {
        const auto* state =
            sourceKind == record_kind::State ? static_cast<ns1__State*>(query->sourceRecord) : nullptr;
        title = state ? "Search " + Text(state->stateName) + " Results for " + frequency
                      : "Search State Results for " + frequency;
    } else {
        // ShowQueryAnswer sends three query types here, so what is left at this point is the metro
        // search.
        const auto* metro =
            sourceKind == record_kind::Metro ? static_cast<ns1__Metro*>(query->sourceRecord) : nullptr;
        title = metro ? "Search " + Text(metro->metroName) + " Area Results for " + frequency
                      : "Search Metro Results for " + frequency;
    }
    searchFreqResults* answer = query->AnswerAs<searchFreqResults>();
    HTREEITEM titleItem = AddItem(title, 0, 1, parent);
    // The title item holds the whole result list, and each item below it holds one result.
    SetItemRecord(titleItem, answer);
    tree_.SetItemBold(titleItem, TRUE);
    // The results keep the order of the answer: they are neither sorted nor marked as recent,
    // unlike those of ShowFrequencies.
    ForEachElement(answer, [&](ns1__searchFreqResult& result) {
        JoinedText text;
        text.Add(LongerThanOne(result.out), FrequencyText(result.out))
            .Add(LongerThanOne(result.in), "(" + FrequencyText(result.in) + ")")
            .Add(NotEmpty(result.callsign), Text(result.callsign))
            .Add(NotEmpty(result.tone), Text(result.tone))
            .Add(NotEmpty(result.descr), Text(result.descr))
            .Add(NotEmpty(result.mode), ModeName(result.mode))
            .Add(NotEmpty(result.alpha), Text(result.alpha))
            .Add(NotEmpty(result.class_), Text(result.class_));
        HTREEITEM item = AddItem(text.Str(), 15, 15, titleItem);
        SetItemRecord(item, &result);
        tree_.SetItemBold(item, TRUE);
    });
    // Opened from the outside in, so that the title and its results are unfolded before the title
    // is scrolled into view.
    tree_.Expand(parent, TVE_EXPAND);
    tree_.Expand(titleItem, TVE_EXPAND);
    tree_.EnsureVisible(titleItem);
}
