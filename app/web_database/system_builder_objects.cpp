// Builders of data-model objects from the result tree: a dragged or exported item becomes a
// System, Site, Pool, Talk or Freq made of its record and of the records of the items loaded
// below it. What was never loaded into the tree is simply not part of the result.
#include "mfc/precompiled.h"

#include "web_database/system_builder.h"

#include "dravik/frequency_format.h"
#include "dravik/id_record.h"
#include "dravik/lat_lon.h"
#include "dravik/profile_objects.h"
#include "web_database/record_kinds.h"
#include "web_database/result_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

using namespace result_text;

namespace {

// Works on a copy, so the lookup tables keep their own spelling. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// Turns text in kilohertz into hertz. Null text and text that convert_frequency rejects both give
// 0, so a caller can't tell them from a real zero.
DWORD KilohertzValue(const char* kilohertz) {
    DWORD hz = 0;
    if (kilohertz == nullptr || convert_frequency(kilohertz, &hz, 'K') != 0) return 0;
    return hz;
}

// Positions as the data model holds them; the range a whole number kept in 16 bits.
template <class Placed>
void SetPlace(Placed& object, const char* lat, const char* lon, const char* rangeText) {
    object.m_latitude = CLatLon::ConvertLatScale(lat);
    object.m_longitude = CLatLon::ConvertLonScale(lon);
    // atoi stops at the first character that isn't a digit, so "25.5" gives 25, and null counts as
    // "0".
    object.m_range = int16_t(std::atoi(rangeText ? rangeText : "0"));
}

// "CALLSIGN: <sign>" after the info text, with ", " when there is one.
void AddCallsign(std::string& info, const char* callsign) {
    // An empty sign changes nothing. Repeated calls build a list: "Fire" with the signs A and B
    // becomes "Fire, CALLSIGN: A, CALLSIGN: B".
    if (!NotEmpty(callsign)) return;
    if (!info.empty()) info += ", ";
    info += "CALLSIGN: ";
    info += callsign;
}

std::string CallsignInfo(const char* notes, const char* callsign) {
    std::string info = NotEmpty(notes) ? notes : "";
    AddCallsign(info, callsign);
    return info;
}

// A container takes a child, or the child goes. Containers of the data model take every kind
// they hold, so this deletes nothing today; it keeps the rule in one place.
template <class Child> void Keep(Object& container, Child* child) {
    // Takes over the child in every case, and a null child is accepted, so a builder's result can
    // be passed straight in. Afterwards the caller must not assume that the child still exists;
    // ask the container instead.
    if (child == nullptr) return;
    container.AddObject(child, 1);
    if (child->Owner() != &container) delete child;
}

// The two codes a trunk type decides together. bandPlan ends up in the System's m_siteType, from
// which BuildSite copies it to each site.
struct TypeCodes {
    uint8_t systemKind;
    uint8_t bandPlan;
};

} // namespace

// ---- Trunked systems ----

System* CSystemBuilder::BuildTrunkSystem(void* record, HTREEITEM item) {
    // RecordKind gives 0 for null and for unknown pointers, so this one test guards the
    // static_cast below. The other builders rely on it in the same way.
    if (RecordKind(record) != record_kind::Trs) return nullptr;
    auto& trs = *static_cast<ns1__Trs*>(record);
    // Held by a unique_ptr so that the System is deleted when no site turns out to be worth
    // keeping.
    auto system = std::make_unique<System>();
    system->m_name = Text(trs.sName);
    system->m_info = Text(trs.sCity);
    system->m_treeItem = item;
    SetPlace(*system, trs.lat, trs.lon, trs.range);

    // Later checks overwrite earlier ones; a name that matches none keeps the new System's codes.
    const std::string type = Upper(trunkTypeNames_.GetString(trs.sType));
    // The names come from the tables that ShowLookups fills, and they are raised to capitals
    // because the comparisons below are written in capitals.
    const std::string flavor = Upper(trunkFlavorNames_.GetString(trs.sFlavor));
    const auto set = [&](TypeCodes codes) {
        system->m_systemKind = codes.systemKind;
        system->m_siteType = codes.bandPlan;
    };
    if (Contains(type, "MOTOROLA")) {
        set({2, 1});
        // Compared as a whole, because "TYPE I" is also the beginning of "TYPE II". Any other
        // Motorola flavor keeps the pair {2, 1}.
        if (flavor == "TYPE I") set({1, 7});
    }
    if (Contains(type, "EDACS")) {
        set({6, 10});
        // A flavor containing neither word keeps {6, 10}. If it held both, the narrow pair would
        // win, being set last.
        if (Contains(flavor, "SCAT")) set({9, 10});
        if (Contains(flavor, "NARROW")) set({8, 9});
    }
    if (Contains(type, "LTR")) set({3, 11});
    if (Contains(type, "PROJECT 25")) set({12, 6});
    for (const char* name : {"MPT-1327", "TETRA", "OPENSKY", "MIDLAND CMS", "IDEN"})
        if (Contains(type, name)) set({10, 0});

    if (trs.bandplan && trs.bandplan->__ptr) {
        // Stops at three rows, at the answer's own size or at the first null row, whichever comes
        // first. Rows not reached keep the values of a new System.
        for (int row = 0; row < std::min(3, trs.bandplan->__size) && trs.bandplan->__ptr[row]; ++row) {
            const ns1__trsBandplanDef& plan = *trs.bandplan->__ptr[row];
            system->m_bandPlanBase[row] = FrequencyHz(plan.base);
            system->m_bandPlanSpacing[row] = KilohertzValue(plan.spacing);
            // Read as a plain whole number, unlike base and spacing, which are converted to hertz.
            // A minus sign survives: strtoul wraps "-5" round and the cast to int32_t brings back
            // -5.
            system->m_bandPlanOffset[row] =
                int32_t(std::strtoul(plan.offset ? plan.offset : "0", nullptr, 10));
        }
    }
    if (trs.fleetmap) DecodeFleetMap(system->m_fleetMap, *trs.fleetmap);

    // Must come after the codes and the band plan are set, because BuildSite copies both from the
    // System.
    for (HTREEITEM siteItem : DescendantItems(item, record_kind::TrsSite)) {
        Site* site = BuildSite(ItemRecord(siteItem), system.get(), &trs, siteItem);
        // A site without frequencies is dropped. Deleting null is harmless, so the other branch
        // also covers a builder that returned nothing.
        if (site && site->GetFirstFreq()) {
            Keep(*system, site);
        } else {
            delete site;
        }
    }
    // Pools also need the system kind settled first, since BuildPool writes it into each
    // talkgroup's id.
    for (HTREEITEM poolItem : DescendantItems(item, record_kind::TalkgroupCat)) {
        Pool* pool = BuildPool(ItemRecord(poolItem), system.get(), &trs, poolItem);
        if (pool && pool->GetFirstTalk()) {
            Keep(*system, pool);
        } else {
            delete pool;
        }
    }
    // Pools alone don't make a system: without a site the result is null. Otherwise ownership
    // passes to the caller.
    return system->GetFirstSite() ? system.release() : nullptr;
}

// Without a System the site keeps its own default type and gets no band plan. The new Site belongs
// to the caller, even when it holds no frequency.
Site* CSystemBuilder::BuildSite(void* record, System* system, void* systemRecord, HTREEITEM item) {
    if (RecordKind(record) != record_kind::TrsSite) return nullptr;
    auto& trsSite = *static_cast<ns1__TrsSite*>(record);
    auto* site = new Site;
    site->m_name = "Site #" + std::to_string(trsSite.siteNumber) + ", " + Text(trsSite.siteDescr);
    site->m_info = Text(trsSite.siteLocation);
    site->m_treeItem = item;
    if (system) site->m_siteType = system->m_siteType;
    // Each licence is appended to the location text, so a site with two licences shows both call
    // signs.
    ForEachElement(trsSite.siteLicenses,
                   [&](const ns1__TrsSiteLicense& licence) { AddCallsign(site->m_info, licence.license); });
    SetPlace(*site, trsSite.lat, trsSite.lon, trsSite.range);
    // The frequencies come from the site record itself and not from the tree, so they have no
    // item, and null is passed for it.
    ForEachElement(SiteFrequencies(trsSite),
                   [&](ns1__TrsSiteFreq& frequency) { Keep(*site, BuildSiteFreq(&frequency, nullptr)); });
    // Kind 0 means no trunk type was set, so there is no band plan to hand down.
    if (system && system->m_systemKind != 0) {
        // Kinds 1 and 2 are the Motorola pairs set in BuildTrunkSystem. Their three rows were
        // already converted there, so they are copied as they are.
        if (system->m_systemKind == 1 || system->m_systemKind == 2) {
            std::copy_n(system->m_bandPlanBase, 3, site->m_mbpBase);
            std::copy_n(system->m_bandPlanSpacing, 3, site->m_mbpSpacing);
            std::copy_n(system->m_bandPlanOffset, 3, site->m_mbpOffset);
        } else if (system->m_systemKind == 12 && RecordKind(systemRecord) == record_kind::Trs) {
            const trsBandplans* plans = static_cast<ns1__Trs*>(systemRecord)->bandplan;
            if (plans && plans->__ptr) {
                // Read again from the record because the System keeps three rows at most, while a
                // site of kind 12 takes up to 16. The offset isn't carried over here.
                for (int row = 0; row < std::min(16, plans->__size) && plans->__ptr[row]; ++row) {
                    site->m_abpBase[row] = FrequencyHz(plans->__ptr[row]->base);
                    site->m_abpSpacing[row] = KilohertzValue(plans->__ptr[row]->spacing);
                }
            }
        }
    }
    return site;
}

Freq* CSystemBuilder::BuildSiteFreq(void* record, HTREEITEM item) {
    // Called for a site's own elements too, which are not items of the tree.
    if (record == nullptr || (item && RecordKind(record) != record_kind::TrsSiteFreq)) return nullptr;
    const auto& frequency = *static_cast<ns1__TrsSiteFreq*>(record);
    auto* freq = new Freq;
    freq->m_treeItem = item;
    freq->m_frequency = FrequencyHz(frequency.freq);
    freq->m_lcn = uint32_t(frequency.lcn);
    // A channel number names the frequency, as in "LCN #5"; without one, the formatted frequency
    // serves as the name.
    if (frequency.lcn != 0) {
        freq->m_name = "LCN #" + std::to_string(frequency.lcn);
    } else {
        freq->m_name = format_frequency_vhf(freq->m_frequency);
        // Strips leading blanks. For text made of blanks alone the search gives npos, and erase
        // then empties the whole name.
        freq->m_name.erase(0, freq->m_name.find_first_not_of(' '));
    }
    return freq;
}

// Builds the pool from the talkgroups loaded below the category's item. An empty pool is still
// returned; BuildTrunkSystem drops it.
Pool* CSystemBuilder::BuildPool(void* record, System* system, void* systemRecord, HTREEITEM item) {
    (void)systemRecord;
    if (RecordKind(record) != record_kind::TalkgroupCat) return nullptr;
    auto* pool = new Pool;
    pool->m_name = Text(static_cast<ns1__TalkgroupCat*>(record)->tgCname);
    pool->m_treeItem = item;
    for (HTREEITEM talkItem : DescendantItems(item, record_kind::Talkgroup)) {
        Talk* talk = BuildTalkgroup(ItemRecord(talkItem), talkItem);
        // The id's valid field carries the system kind here, not a yes or no. A talkgroup built
        // without a System keeps the default.
        if (talk && system) talk->m_id.valid = system->m_systemKind;
        Keep(*pool, talk);
    }
    return pool;
}

// The id takes its number from the decimal field. The description becomes the name and the short
// alpha text the info.
Talk* CSystemBuilder::BuildTalkgroup(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::Talkgroup) return nullptr;
    const auto& talkgroup = *static_cast<ns1__Talkgroup*>(record);
    auto* talk = new Talk;
    talk->m_treeItem = item;
    talk->m_name = Text(talkgroup.tgDescr);
    talk->m_info = Text(talkgroup.tgAlpha);
    talk->m_id.value = uint32_t(talkgroup.tgDec);
    return talk;
}

// ---- Conventional systems ----

System* CSystemBuilder::BuildConventionalSystem(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::Subcat) return nullptr;
    const auto& subcat = *static_cast<ns1__subcat*>(record);
    auto system = std::make_unique<System>();
    system->m_name = Text(subcat.scName);
    system->m_treeItem = item;
    SetPlace(*system, subcat.lat, subcat.lon, subcat.range);
    system->m_systemKind = 0;
    system->m_siteType = 0;
    // The same record and item serve twice: the subcategory becomes a System and also the one Site
    // inside it.
    Site* site = BuildConventionalSite(record, system.get(), item);
    if (site && site->GetFirstFreq()) {
        Keep(*system, site);
    } else {
        delete site;
    }
    return system->GetFirstSite() ? system.release() : nullptr;
}

// Shared by the subcategory, category and agency builders. It returns a site even when no
// frequency is loaded below the item, so each caller checks GetFirstFreq and deletes an empty one.
Site* CSystemBuilder::BuildConventionalSite(void* record, System* system, HTREEITEM item) {
    (void)system;
    if (RecordKind(record) != record_kind::Subcat) return nullptr;
    const auto& subcat = *static_cast<ns1__subcat*>(record);
    auto* site = new Site;
    site->m_name = Text(subcat.scName);
    site->m_treeItem = item;
    SetPlace(*site, subcat.lat, subcat.lon, subcat.range);
    // The frequencies are linked to the subcategory's item, not to their own.
    for (HTREEITEM freqItem : DescendantItems(item, record_kind::Freq)) {
        Keep(*site, BuildConventionalFreq(ItemRecord(freqItem), item));
    }
    return site;
}

// Each loaded subcategory with frequencies becomes a Site of one System. The position and the type
// codes are left as a new System has them.
System* CSystemBuilder::BuildCategorySystem(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::Cat) return nullptr;
    auto system = std::make_unique<System>();
    system->m_name = Text(static_cast<ns1__cat*>(record)->cName);
    system->m_treeItem = item;
    for (HTREEITEM subcatItem : DescendantItems(item, record_kind::Subcat)) {
        Site* site = BuildConventionalSite(ItemRecord(subcatItem), system.get(), subcatItem);
        if (site && site->GetFirstFreq()) {
            Keep(*system, site);
        } else {
            delete site;
        }
    }
    return system->GetFirstSite() ? system.release() : nullptr;
}

System* CSystemBuilder::BuildAgencySystem(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::Agency) return nullptr;
    auto system = std::make_unique<System>();
    system->m_name = Text(static_cast<ns1__Agency*>(record)->aName);
    system->m_treeItem = item;
    // In an agency's tree the subcategories lie below categories, two levels down. DescendantItems
    // searches every depth, so the category level is skipped and its name is not used.
    for (HTREEITEM subcatItem : DescendantItems(item, record_kind::Subcat)) {
        Site* site = BuildConventionalSite(ItemRecord(subcatItem), system.get(), subcatItem);
        if (site && site->GetFirstFreq()) {
            Keep(*system, site);
        } else {
            delete site;
        }
    }
    return system->GetFirstSite() ? system.release() : nullptr;
}

Freq* CSystemBuilder::BuildConventionalFreq(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::Freq) return nullptr;
    const auto& frequency = *static_cast<ns1__freq*>(record);
    auto* freq = new Freq;
    freq->m_treeItem = item;
    // The output frequency is the one kept; the record's input frequency is not carried into the
    // Freq.
    freq->m_frequency = FrequencyHz(frequency.out);
    freq->m_name = Text(frequency.descr);
    freq->m_info = Text(frequency.alpha);
    AddCallsign(freq->m_info, frequency.callsign);
    // Starts zeroed, so fields that convert_user doesn't fill give tone codes of 0.
    IdRecord id{};
    convert_user(frequency.tone, &id, 0, nullptr);
    freq->m_toneCode = id.value;
    freq->m_toneFlags = id.flags;
    freq->m_toneKind = id.valid;
    // The record holds the mode table's key; the name decides.
    const std::string mode = ModeName(frequency.mode);
    // The match is exact and case-sensitive; every other name, including an empty one, gives 0.
    freq->m_modulation = mode == "FM" ? 2 : mode == "AM" ? 1 : mode == "FMN" ? 3 : 0;
    return freq;
}

// ---- Call signs ----

Freq* CSystemBuilder::BuildCallsignFreq(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::FccFrequency) return nullptr;
    auto* freq = new Freq;
    freq->m_treeItem = item;
    freq->m_frequency = FrequencyHz(static_cast<ns1__fccFrequency*>(record)->frequency);
    // The licensee and call sign belong to the licence, which is found by walking up the tree from
    // this item. Without such an ancestor the name and info stay as a new Freq has them.
    if (const auto* licence = static_cast<const ns1__fccCallsignDetails*>(
            FindAncestorRecord(item, record_kind::FccCallsignDetails))) {
        freq->m_name = Text(licence->licensee);
        freq->m_info = CallsignInfo(licence->notes, licence->callsign);
    }
    freq->m_modulation = 0;
    return freq;
}

// Builds one System with one Site straight from the licence record, so the frequencies need not be
// loaded in the tree. They carry the licensee's name and info, but no tree item of their own.
System* CSystemBuilder::BuildCallsignSystem(void* record, HTREEITEM item) {
    if (RecordKind(record) != record_kind::FccCallsignDetails) return nullptr;
    const auto& licence = *static_cast<ns1__fccCallsignDetails*>(record);
    auto system = std::make_unique<System>();
    system->m_treeItem = item;
    system->m_name = Text(licence.licensee);
    system->m_info = CallsignInfo(licence.notes, licence.callsign);
    system->m_systemKind = 0;
    system->m_siteType = 0;
    auto* site = new Site;
    site->m_name = system->m_name;
    site->m_info = system->m_info;
    site->m_siteType = system->m_siteType;
    ForEachElement(licence.frequencies, [&](const ns1__fccFrequency& frequency) {
        auto* freq = new Freq;
        freq->m_frequency = FrequencyHz(frequency.frequency);
        freq->m_name = system->m_name;
        freq->m_info = system->m_info;
        Keep(*site, freq);
    });
    Keep(*system, site);
    // Asks the System and not the local site pointer, because Keep deletes a site that the
    // container refused.
    return system->GetFirstSite() && system->GetFirstSite()->GetFirstFreq() ? system.release() : nullptr;
}
