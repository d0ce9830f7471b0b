// Answers about trunked systems and licensed call signs: talkgroup categories and their
// talkgroups, a system's details and sites, systems by system ID, a licence record and the
// call signs near a position.
#include "mfc/precompiled.h"

#include "web_database/system_builder.h"

#include "dravik/id_record.h"
#include "dravik/lat_lon.h"
#include "web_database/record_kinds.h"
#include "web_database/result_text.h"

#include <algorithm>
#include <cctype>

using namespace result_text;

namespace {

// The argument is a copy, so the caller's string stays as it was. The lambda takes unsigned char
// because toupper is undefined for negative values, which a plain char can hold for bytes above
// 127.
std::string SystemBuilderTrunkUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The search is case-sensitive, so ShowTalkgroups passes its type name through
// SystemBuilderTrunkUpper before it looks for the upper-case words.
bool SystemBuilderTrunkContains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// The values go on to a C-style variadic Format that checks no types, so each must match its
// conversion: pass c_str(), not a std::string, for %s. A c_str() of a temporary is fine in the
// call, since the temporary lives until the full expression ends and the result is a copy.
std::string Formatted(const char* format, auto... values) {
    CString text;
    text.Format(format, values...);
    return std::string(text);
}

// Compares instead of subtracting, because an unsigned difference does not fit an int: 3000000000
// against 100000000 differs by 2900000000, which would turn negative and reverse the order.
int Order(DWORD a, DWORD b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

// ---- Fleet maps and sorting ----

uint8_t CSystemBuilder::DecodeFleetBlock(const char* text) {
    if (!NotEmpty(text)) return 255;
    if (text[0] == '2') return 0;
    // Must come before the arithmetic below, which would turn a space into 224 and so into 0,
    // losing the difference between a blank block and an unknown one.
    if (text[0] == ' ') return 255;
    // Letters A to N give 1 to 14. Everything else lands above 14 or on 0 and ends as 0: 'O' gives
    // 15, and '0' wraps round in eight bits to 240. Lower-case letters also end as 0, as 'a' gives
    // 33.
    const auto code = uint8_t(uint8_t(text[0]) - uint8_t('A') + 1);
    return code > 14 ? 0 : code;
}

// Fills all eight codes. A 255 can remain only in a run of blanks at the start, where there is no
// earlier size to take over, so callers must expect it from codes[0] onwards.
void CSystemBuilder::DecodeFleetMap(uint8_t codes[8], const ns1__TrsFleetmap& fleetMap) {
    const char* blocks[8] = {fleetMap.b0, fleetMap.b1, fleetMap.b2, fleetMap.b3,
                             fleetMap.b4, fleetMap.b5, fleetMap.b6, fleetMap.b7};
    for (int block = 0; block < 8; ++block)
        codes[block] = DecodeFleetBlock(blocks[block]);
    // Runs upwards so that a size carries through several blanks: "C", "", " ", "2" becomes 3, 3,
    // 3, 0. Block 0 is left out because it has no predecessor.
    for (int block = 1; block < 8; ++block)
        if (codes[block] == 255) codes[block] = codes[block - 1];
}

// Sort callback for the tree control. The two values are the records' addresses held by the items,
// and kinds is what SortKinds() put into the sort structure. The casts hold only after
// OrderedByKind has returned false, so that test has to stay first.
int CSystemBuilder::CompareTalkgroups(LPARAM first, LPARAM second, LPARAM kinds) {
    int order = 0;
    if (OrderedByKind(first, second, kinds, record_kind::Talkgroup, order)) return order;
    const auto* a = reinterpret_cast<const ns1__Talkgroup*>(first);
    const auto* b = reinterpret_cast<const ns1__Talkgroup*>(second);
    return a->tgDec < b->tgDec ? -1 : a->tgDec > b->tgDec ? 1 : 0;
}

int CSystemBuilder::CompareSiteFrequencies(LPARAM first, LPARAM second, LPARAM kinds) {
    // A site's licences stay before its frequencies.
    int order = 0;
    if (OrderedByKind(first, second, kinds, record_kind::TrsSiteFreq, order)) return order;
    const auto* a = reinterpret_cast<const ns1__TrsSiteFreq*>(first);
    const auto* b = reinterpret_cast<const ns1__TrsSiteFreq*>(second);
    // The channel number decides first, and frequency only breaks ties. Entries without a number
    // (lcn 0) therefore come before those numbered from 1 and are ordered among themselves by
    // frequency.
    if (a->lcn != b->lcn) return a->lcn < b->lcn ? -1 : 1;
    return Order(FrequencyHz(a->freq), FrequencyHz(b->freq));
}

int CSystemBuilder::CompareFccFrequencies(LPARAM first, LPARAM second, LPARAM kinds) {
    int order = 0;
    if (OrderedByKind(first, second, kinds, record_kind::FccFrequency, order)) return order;
    const auto* a = reinterpret_cast<const ns1__fccFrequency*>(first);
    const auto* b = reinterpret_cast<const ns1__fccFrequency*>(second);
    // Frequencies are compared as numbers in hertz, since by text "1200.0" would come before
    // "154.0".
    return Order(FrequencyHz(a->frequency), FrequencyHz(b->frequency));
}

// ---- Trunked systems ----

void CSystemBuilder::ShowTalkgroupCats(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    TalkgroupCats* answer = query->AnswerAs<TalkgroupCats>();
    if (answer == nullptr) return;
    // The items refer to the elements inside the answer, so the answer has to outlive them. This
    // holds for the other Show methods too.
    ForEachElement(answer, [&](ns1__TalkgroupCat& category) {
        HTREEITEM item = AddItem(
            PlaceText(Text(category.tgCname), category.lat, category.lon, category.range), 25, 25, parent);
        SetItemRecord(item, &category);
        MarkRecentItem(category.lastUpdated, item);
        // The query takes the category's item and record along, so both must exist by now. One
        // query starts for each category, and its talkgroups are added by ShowTalkgroups under the
        // parent item that its query carries.
        StartQuery(query::TrsTalkgroups, category.sid, category.tgCid, item, &category);
    });
    Expand(parent);
}

void CSystemBuilder::ShowTalkgroups(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    Talkgroups* answer = query->AnswerAs<Talkgroups>();
    if (answer == nullptr) return;
    // The way a talkgroup is written depends on the system type, which is read from a Trs record
    // further up the tree; ShowSystemDetails puts such a record on the system item. If none is
    // found, every talkgroup takes the plain decimal form.
    const auto* system = static_cast<const ns1__Trs*>(FindAncestorRecord(parent, record_kind::Trs));
    const std::string typeName =
        system ? SystemBuilderTrunkUpper(trunkTypeNames_.GetString(system->sType)) : std::string();
    ForEachElement(answer, [&](ns1__Talkgroup& talkgroup) {
        const std::string description = Text(talkgroup.tgDescr);
        // The record starts zeroed. Each branch that formats it must set the kind in valid before
        // calling format_user_id.
        IdRecord id{};
        id.value = uint32_t(talkgroup.tgDec);
        std::string head;
        // The first match wins, so a type name holding several of these words is treated by the
        // earliest test.
        if (system && SystemBuilderTrunkContains(typeName, "EDACS")) {
            id.valid = ID_KIND_EDACS;
            head =
                Formatted("%d (%s) %s", talkgroup.tgDec, format_user_id(id, 2).c_str(), description.c_str());
        } else if (system && SystemBuilderTrunkContains(typeName, "LTR")) {
            id.valid = ID_KIND_LTR;
            head = Formatted("%s %s", format_user_id(id, 0).c_str(), description.c_str());
        } else if (system && SystemBuilderTrunkContains(typeName, "MOTO")) {
            // The hexadecimal part is the number divided by 16 with the remainder dropped: 1616
            // gives 101, shown as "1616 (65)" before the description.
            head =
                Formatted("%d (%X) %s", talkgroup.tgDec, unsigned(talkgroup.tgDec / 16), description.c_str());
        } else {
            head = Formatted("%d %s", talkgroup.tgDec, description.c_str());
        }
        // A mode of two or more characters shows twice, a one-character mode once.
        JoinedText text;
        text.Add(true, head)
            .Add(LongerThanOne(talkgroup.tgAlpha), Text(talkgroup.tgAlpha))
            .Add(LongerThanOne(talkgroup.tgSubfleet), Text(talkgroup.tgSubfleet))
            .Add(LongerThanOne(talkgroup.tgMode), Text(talkgroup.tgMode))
            .Add(NotEmpty(talkgroup.tgMode), Text(talkgroup.tgMode), ", Mode: ")
            .Add(talkgroup.tgLtr, "LTR");
        HTREEITEM item = AddItem(text.Str(), 18, 18, parent);
        SetItemRecord(item, &talkgroup);
        tree_.SetItemBold(item, TRUE);
    });
    // Sorts only the direct children of parent, so it has to follow the loop that adds them.
    TVSORTCB sort{parent, &CSystemBuilder::CompareTalkgroups, SortKinds()};
    tree_.SortChildrenCB(&sort);
    // Opened, yet not bold: categories stay plain.
    tree_.Expand(parent, TVE_EXPAND);
}

void CSystemBuilder::ShowSystemDetails(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    ns1__Trs* system = query->AnswerAs<ns1__Trs>();
    // The parent is required here, unlike in the searches that fall back to searchResults_,
    // because the full record is stored on that very item.
    if (system == nullptr || parent == nullptr) return;
    const std::string head = trunkTypeNames_.GetString(system->sType) + ", " +
                             trunkFlavorNames_.GetString(system->sFlavor) + ", " +
                             trunkVoiceNames_.GetString(system->sVoice);
    HTREEITEM detail = AddItem(PlaceText(head, system->lat, system->lon, system->range), 26, 26, parent);
    // The system item now carries the full record; its list entry lives on below it.
    SetItemRecord(parent, system);
    // The parent's former record moves to the detail item, so the list entry can still be reached
    // after the parent's record is replaced.
    SetItemRecordOfKind(detail, query->sourceRecord);
    tree_.SetItemBold(detail, TRUE);
    MarkRecentItem(system->lastUpdated, detail);
    ForEachElement(system->sysid, [&](ns1__trsSysidDef& sysid) {
        JoinedText text;
        text.Add(true, "System ID: " + Text(sysid.sysid))
            .Add(NotEmpty(sysid.ct), Text(sysid.ct), ", Connect Tone: ")
            .Add(NotEmpty(sysid.wacn), Text(sysid.wacn), ", Network: ");
        HTREEITEM item = AddItem(text.Str(), 48, 48, detail);
        SetItemRecord(item, &sysid);
        tree_.SetItemBold(item, TRUE);
    });
    ForEachElement(system->bandplan, [&](ns1__trsBandplanDef& row) {
        HTREEITEM item =
            AddItem("Band Plan: " + Text(row.base) + ", " + Text(row.offset) + ", " + Text(row.spacing), 48,
                    48, detail);
        SetItemRecord(item, &row);
        tree_.SetItemBold(item, TRUE);
    });
    // The fleet map is optional, and without one no line is added. The line lists the eight block
    // sizes in order, with blanks already replaced by the size before them.
    if (system->fleetmap) {
        uint8_t codes[8];
        DecodeFleetMap(codes, *system->fleetmap);
        std::string text = "Fleet Map:: " + fleetSizeNames_.GetString(codes[0]);
        for (int block = 1; block < 8; ++block)
            text += "  " + fleetSizeNames_.GetString(codes[block]);
        HTREEITEM item = AddItem(text, 48, 48, detail);
        SetItemRecord(item, system->fleetmap);
        tree_.SetItemBold(item, TRUE);
    }
    Expand(parent);
    tree_.Expand(detail, TVE_EXPAND);
}

void CSystemBuilder::ShowSites(CQueryThread* query) {
    HTREEITEM parent = query->parentItem;
    TrsSites* answer = query->AnswerAs<TrsSites>();
    if (answer == nullptr) return;
    ForEachElement(answer, [&](ns1__TrsSite& site) {
        JoinedText text;
        text.Add(true, Formatted("#%d %s", site.siteNumber, Text(site.siteDescr).c_str()));
        // A text of a single character counts as no content and is left out, as is an empty one.
        for (const char* part :
             {site.siteLocation, site.siteNeighbors, site.siteCt, site.siteModulation, site.siteNotes})
            text.Add(LongerThanOne(part), Text(part));
        const std::string position = FormatLatLon(site.lat, site.lon);
        text.Add(!position.empty(), position).Add(LongerThanOne(site.range), Text(site.range));
        HTREEITEM item = AddItem(text.Str(), 21, 21, parent);
        SetItemRecord(item, &site);
        tree_.SetItemBold(item, TRUE);
        ForEachElement(site.siteLicenses, [&](ns1__TrsSiteLicense& licence) {
            HTREEITEM child = AddItem("Site License: " + Text(licence.license), 48, 48, item);
            SetItemRecord(child, &licence);
            tree_.SetItemBold(child, TRUE);
        });
        // The list may be null. It goes to ForEachElement before the test further down, so this
        // relies on that helper accepting null.
        TrsSiteFreqs* frequencies = SiteFrequencies(site);
        ForEachElement(frequencies, [&](ns1__TrsSiteFreq& frequency) {
            JoinedText line;
            // A channel number of 0 means that none is shown: lcn 3 gives "LCN #3: " and the
            // formatted frequency, while lcn 0 gives the frequency text as received.
            line.Add(true, frequency.lcn != 0 ? Formatted("LCN #%d: %s", frequency.lcn,
                                                          FrequencyText(frequency.freq).c_str())
                                              : Text(frequency.freq))
                .Add(NotEmpty(frequency.use) && frequency.use[0] == 'd', "Control Channel");
            HTREEITEM child = AddItem(line.Str(), 15, 15, item);
            SetItemRecord(child, &frequency);
            tree_.SetItemBold(child, TRUE);
        });
        if (frequencies) {
            // The children of the site item now hold both licences and frequencies, so the
            // callback meets mixed pairs and needs the kinds to order them.
            TVSORTCB sort{item, &CSystemBuilder::CompareSiteFrequencies, SortKinds()};
            tree_.SortChildrenCB(&sort);
        }
    });
    Expand(parent);
}

void CSystemBuilder::ShowSystemsById(CQueryThread* query) {
    TrsList* answer = query->AnswerAs<TrsList>();
    if (answer == nullptr) return;
    // A query without a parent item puts its results under the general search results. The group
    // is added even if the answer holds no systems.
    HTREEITEM parent = query->parentItem ? query->parentItem : searchResults_;
    HTREEITEM group = AddItem("Trunk Radio Systems with ID Code " + query->text[0], 0, 1, parent);
    SetItemRecord(group, answer);
    ForEachElement(answer, [&](ns1__TrsListDef& system) {
        HTREEITEM item = AddItem(Text(system.sName) + ", " + Text(system.sCity), 14, 14, group);
        SetItemRecord(item, &system);
        MarkRecentItem(system.lastUpdated, item);
    });
    tree_.Expand(parent, TVE_EXPAND);
    Expand(group);
}

// ---- Call signs ----

void CSystemBuilder::ShowCallsign(CQueryThread* query) {
    ns1__fccCallsignDetails* details = query->AnswerAs<ns1__fccCallsignDetails>();
    if (details == nullptr) return;
    HTREEITEM parent = query->parentItem ? query->parentItem : searchResults_;
    std::string head;
    // Either a licensee or a status is enough to count as a record. Only when both are empty does
    // the item say that nothing was found.
    if (NotEmpty(details->licensee) || NotEmpty(details->status)) {
        // An unknown code and one too short to look up both end as end(), so a single test below
        // covers them.
        const auto service = LongerThanOne(details->radioService)
                                 ? radioServiceNames_.find(Text(details->radioService))
                                 : radioServiceNames_.end();
        // Arguments of Add are evaluated even when its condition is false. The service name
        // therefore needs its own check before service->second, as dereferencing end() is
        // undefined.
        JoinedText text;
        text.Add(true, Text(details->callsign) + ": " + Text(details->licensee))
            .Add(LongerThanOne(details->status), Text(details->status))
            .Add(LongerThanOne(details->grantDate), Text(details->grantDate), ", Granted ")
            .Add(service != radioServiceNames_.end(),
                 service != radioServiceNames_.end() ? service->second : std::string())
            .Add(LongerThanOne(details->notes), Text(details->notes));
        head = text.Str();
    } else {
        head = Text(details->callsign) + ": No Records Found";
    }
    HTREEITEM item = AddItem(head, 0, 1, parent);
    SetItemRecord(item, details);
    ForEachElement(details->frequencies, [&](ns1__fccFrequency& frequency) {
        JoinedText text;
        text.Add(true, Formatted("%s, %d Watts, Location #%d, %d mobiles",
                                 FrequencyText(frequency.frequency).c_str(), frequency.power,
                                 frequency.locationNumber, frequency.mobiles))
            .Add(LongerThanOne(frequency.emission), Text(frequency.emission))
            .Add(LongerThanOne(frequency.class_), Text(frequency.class_));
        HTREEITEM child = AddItem(text.Str(), 15, 15, item);
        SetItemRecord(child, &frequency);
        tree_.SetItemBold(child, TRUE);
    });
    // Sorting happens before the locations are added, so this call orders frequencies only. The
    // locations then follow in the order of the answer.
    if (details->frequencies) {
        TVSORTCB sort{item, &CSystemBuilder::CompareFccFrequencies, SortKinds()};
        tree_.SortChildrenCB(&sort);
    }
    ForEachElement(details->locations, [&](ns1__fccLocation& location) {
        std::string text;
        // An entry without an address is shown as a mobile one, with just its number. The test
        // also guards the raw address pointer handed to %s below.
        if (NotEmpty(location.address)) {
            const std::string position = FormatLatLon(location.lat, location.lon);
            JoinedText joined;
            joined.Add(true, Formatted("Location #%d, %s", location.locationNumber, location.address))
                .Add(LongerThanOne(location.type), Text(location.type), ", Type: ")
                .Add(location.towerId != 0, Formatted("Tower: %d", location.towerId))
                .Add(NotEmpty(location.elevation),
                     Formatted("Elevation: %.1f", ParseDecimal(location.elevation)))
                .Add(NotEmpty(location.antennaHeight),
                     Formatted("Antenna Height: %.1f", ParseDecimal(location.antennaHeight)))
                .Add(NotEmpty(location.structureHeight),
                     Formatted("Structure Height: %.1f", ParseDecimal(location.structureHeight)))
                .Add(!position.empty(), position);
            text = joined.Str();
        } else {
            text = Formatted("Location #%d, Mobile", location.locationNumber);
        }
        HTREEITEM child = AddItem(text, 19, 19, item);
        SetItemRecord(child, &location);
        tree_.SetItemBold(child, TRUE);
    });
    tree_.SetItemBold(item, TRUE);
    tree_.SetItemBold(parent, TRUE);
    tree_.Expand(parent, TVE_EXPAND);
    tree_.Expand(item, TVE_EXPAND);
    // Comes last, after the children are in and both levels are open, so that scrolling works on
    // the final layout.
    tree_.EnsureVisible(item);
}

void CSystemBuilder::ShowProxCallsigns(CQueryThread* query) {
    HTREEITEM parent = query->parentItem ? query->parentItem : searchResults_;
    proxCallsignResults* answer = query->AnswerAs<proxCallsignResults>();
    // Even without an answer the parent is opened, so results already under it can be seen.
    if (answer == nullptr) {
        tree_.Expand(parent, TVE_EXPAND);
        return;
    }
    // The title repeats the searched position from the query's first two texts, not from the
    // answer.
    HTREEITEM title = AddItem(
        "Call Signs Near " + FormatLatLon(query->text[0].c_str(), query->text[1].c_str()), 0, 1, parent);
    SetItemRecord(title, answer);
    tree_.SetItemBold(title, TRUE);
    ForEachElement(answer, [&](ns1__proxCallsignResult& result) {
        const std::string position = FormatLatLon(result.lat, result.lon);
        JoinedText text;
        text.Add(true, Text(result.callsign) + ", " + Text(result.licensee)).Add(!position.empty(), position);
        // The distance stands outside the joined text because it closes the line whether or not
        // there is a position. It has one decimal, followed by the query's fourth text: 12.34 is
        // shown as 12.3. The results keep the order of the answer.
        const std::string line =
            text.Str() + Formatted(", %.1f %s", ParseDecimal(result.distance), query->text[3].c_str());
        HTREEITEM item = AddItem(line, 0, 1, title);
        SetItemRecord(item, &result);
        tree_.SetItemBold(item, TRUE);
    });
    tree_.Expand(parent, TVE_EXPAND);
    tree_.Expand(title, TVE_EXPAND);
    tree_.EnsureVisible(title);
}
