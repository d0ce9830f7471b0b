/*
 * Translates in both directions between the type codes of the generated SOAP binding and the
 * record kinds, using a single table. Each lookup scans the table from the top and takes the first
 * matching row, so a round trip works only while every code and every kind stands in one row. The
 * table is constant and the lookups keep no state, so they can be called in any order.
 */
#include "mfc/precompiled.h"

#include "web_database/record_kinds.h"

#include "web_database/radio_database_binding.h"

#include <iterator>

namespace {

// The code is a long because the binding's soap_type() result is passed in as one.
struct KindRow {
    long soapType;
    int kind;
};

// A binding class without a row here gets 0 from the lookup by type, and its kind cannot be turned
// back into a type. The order of the rows does not affect the result.
constexpr KindRow kKinds[] = {
    {SOAP_TYPE_ns1__Talkgroup, record_kind::Talkgroup},
    {SOAP_TYPE_Talkgroups, record_kind::Talkgroups},
    {SOAP_TYPE_ns1__TalkgroupCat, record_kind::TalkgroupCat},
    {SOAP_TYPE_TalkgroupCats, record_kind::TalkgroupCats},
    {SOAP_TYPE_ns1__TrsSite, record_kind::TrsSite},
    {SOAP_TYPE_TrsSites, record_kind::TrsSites},
    {SOAP_TYPE_ns1__TrsSiteFreq, record_kind::TrsSiteFreq},
    {SOAP_TYPE_ns1__TrsSiteLicense, record_kind::TrsSiteLicense},
    {SOAP_TYPE_ns1__Trs, record_kind::Trs},
    {SOAP_TYPE_ns1__TrsListDef, record_kind::TrsListDef},
    {SOAP_TYPE_TrsList, record_kind::TrsList},
    {SOAP_TYPE_ns1__trsSysidDef, record_kind::TrsSysidDef},
    {SOAP_TYPE_ns1__trsBandplanDef, record_kind::TrsBandplanDef},
    {SOAP_TYPE_ns1__TrsFleetmap, record_kind::TrsFleetmap},
    {SOAP_TYPE_TrsType, record_kind::TrsType},
    {SOAP_TYPE_TrsFlavor, record_kind::TrsFlavor},
    {SOAP_TYPE_TrsVoice, record_kind::TrsVoice},
    {SOAP_TYPE_ns1__freq, record_kind::Freq},
    {SOAP_TYPE_ns1__searchFreqResult, record_kind::SearchFreqResult},
    {SOAP_TYPE_searchFreqResults, record_kind::SearchFreqResults},
    {SOAP_TYPE_Freqs, record_kind::Freqs},
    {SOAP_TYPE_ns1__cat, record_kind::Cat},
    {SOAP_TYPE_ns1__subcat, record_kind::Subcat},
    {SOAP_TYPE_ns1__AgencyInfo, record_kind::AgencyInfo},
    {SOAP_TYPE_ns1__CountyInfo, record_kind::CountyInfo},
    {SOAP_TYPE_ns1__StateInfo, record_kind::StateInfo},
    {SOAP_TYPE_ns1__County, record_kind::County},
    {SOAP_TYPE_Counties, record_kind::Counties},
    {SOAP_TYPE_States, record_kind::States},
    {SOAP_TYPE_ns1__State, record_kind::State},
    {SOAP_TYPE_Metros, record_kind::Metros},
    {SOAP_TYPE_ns1__Metro, record_kind::Metro},
    {SOAP_TYPE_Countries, record_kind::Countries},
    {SOAP_TYPE_ns1__Country, record_kind::Country},
    {SOAP_TYPE_ns1__Agency, record_kind::Agency},
    {SOAP_TYPE_tags, record_kind::Tags},
    {SOAP_TYPE_modes, record_kind::Modes},
    {SOAP_TYPE_ns1__ZipInfo, record_kind::ZipInfo},
    {SOAP_TYPE_ns1__UserInfo, record_kind::UserInfo},
    {SOAP_TYPE_ns1__fccCallsignDetails, record_kind::FccCallsignDetails},
    {SOAP_TYPE_ns1__fccFrequency, record_kind::FccFrequency},
    {SOAP_TYPE_ns1__fccLocation, record_kind::FccLocation},
    {SOAP_TYPE_ns1__proxCallsignResult, record_kind::ProxCallsignResult},
    {SOAP_TYPE_proxCallsignResults, record_kind::ProxCallsignResults},
    {SOAP_TYPE_fccRadioServiceCodes, record_kind::FccRadioServiceCodes},
};

} // namespace

// An answer of type SOAP_TYPE_ns1__TrsSite, for example, matches its row and gives 28.
int RecordKindOfType(long soapType) {
    for (const KindRow& row : kKinds) {
        if (row.soapType == soapType) {
            return row.kind;
        }
    }
    // No row has the kind 0, so this result cannot be mistaken for a real kind.
    return 0;
}

// A stored 28 leads to whatever number SOAP_TYPE_ns1__TrsSite has in the present binding; 31, a
// gap in the kinds, runs through the table and gives 0.
long SoapTypeOfRecordKind(int kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) {
            return row.soapType;
        }
    }
    return 0;
}
