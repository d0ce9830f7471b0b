// The operations of the web service by query code: request elements from the query's
// parameters, answer class, and the generated call that sends them.
#include "mfc/precompiled.h"

#include "web_database/query_thread.h"
#include "web_database/radio_database_binding.h"

#include <iterator>

namespace {

// Hands out a pointer into the query's own string, not a copy: it holds only while the query lives
// and text[index] is left unchanged. The index must be 0 to 3, the bounds of text. An empty text
// gives a pointer to an empty string, never null.
char* Text(CQueryThread& query, int index) {
    // The cast only meets the parameter type of the generated calls. The characters behind c_str()
    // must not be written, so a call that changed its argument could not be fed from here.
    return const_cast<char*>(query.text[index].c_str());
}

// Each call keeps the generated answer wrapper's "return" element as the query's answer.
#define CALL_ANSWER(response, call)                                                                          \
    response r;                                                                                              \
    int result = (call);                                                                                     \
    *answer = r.return_;                                                                                     \
    return result

// Each row ties a code to three things that must agree. The operation becomes the tail of the SOAP
// action in RunQuery. The answer type must name the class that the response's return_ points to,
// since the answer travels as void* and both AnswerAs and the cache's reader and writer cast it by
// this number. A type without a row in kAnswerIo still works from the network but is neither
// loaded from nor saved to the cache. The lambdas capture nothing, which lets them stand as plain
// function pointers.
constexpr QueryType kQueryTypes[] = {
    {query::TrsTalkgroups, "getTrsTalkgroups", SOAP_TYPE_Talkgroups,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // The macro ends in a return, so nothing after it would run. The wrapper r dies with the
         // lambda, but the record it points to belongs to the context and outlives it, so copying
         // the pointer is enough. It is stored whatever the call returned, and RunQuery drops it
         // unless the status is SOAP_OK. With paramA 12 and paramB 3 the numbers sent are 12, 3,
         // 0, 0. The two zeros are fixed here and so do not show in the cache file name, which is
         // built from the query's own parameters.
         CALL_ANSWER(ns1__getTrsTalkgroupsResponse,
                     soap_call_ns1__getTrsTalkgroups(s, e, a, q.paramA, q.paramB, 0, 0, &q.authInfo, r));
     }},
    {query::TrsTalkgroupCats, "getTrsTalkgroupCats", SOAP_TYPE_TalkgroupCats,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getTrsTalkgroupCatsResponse,
                     soap_call_ns1__getTrsTalkgroupCats(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::TrsDetails, "getTrsDetails", SOAP_TYPE_ns1__Trs,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getTrsDetailsResponse,
                     soap_call_ns1__getTrsDetails(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::TrsBySysid, "getTrsBySysid", SOAP_TYPE_TrsList,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // Selected by the first text rather than by paramA, which this request does not send.
         CALL_ANSWER(ns1__getTrsBySysidResponse,
                     soap_call_ns1__getTrsBySysid(s, e, a, Text(q, 0), &q.authInfo, r));
     }},
    {query::TrsSites, "getTrsSites", SOAP_TYPE_TrsSites,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getTrsSitesResponse, soap_call_ns1__getTrsSites(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::Tag, "getTag", SOAP_TYPE_tags,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // The number sent is a fixed 0, so no parameter of the query changes this request. The
         // parameters still enter the cache file name: paramA 0 and paramA 7 would ask the same
         // thing but keep two files.
         CALL_ANSWER(ns1__getTagResponse, soap_call_ns1__getTag(s, e, a, 0, &q.authInfo, r));
     }},
    {query::Mode, "getMode", SOAP_TYPE_modes,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getModeResponse, soap_call_ns1__getMode(s, e, a, 0, &q.authInfo, r));
     }},
    {query::TrsType, "getTrsType", SOAP_TYPE_TrsType,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getTrsTypeResponse, soap_call_ns1__getTrsType(s, e, a, 0, &q.authInfo, r));
     }},
    {query::TrsFlavor, "getTrsFlavor", SOAP_TYPE_TrsFlavor,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getTrsFlavorResponse, soap_call_ns1__getTrsFlavor(s, e, a, 0, &q.authInfo, r));
     }},
    {query::TrsVoice, "getTrsVoice", SOAP_TYPE_TrsVoice,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getTrsVoiceResponse, soap_call_ns1__getTrsVoice(s, e, a, 0, &q.authInfo, r));
     }},
    {query::CountryList, "getCountryList", SOAP_TYPE_Countries,
     [](CQueryThread&, soap* s, const char* e, const char* a, void** answer) {
         // The one call in the table that takes no credential block, which is why the query
         // parameter is unnamed.
         CALL_ANSWER(ns1__getCountryListResponse, soap_call_ns1__getCountryList(s, e, a, r));
     }},
    {query::CountryInfo, "getCountryInfo", SOAP_TYPE_States,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getCountryInfoResponse,
                     soap_call_ns1__getCountryInfo(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::StateInfo, "getStateInfo", SOAP_TYPE_ns1__StateInfo,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getStateInfoResponse,
                     soap_call_ns1__getStateInfo(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::CountyInfo, "getCountyInfo", SOAP_TYPE_ns1__CountyInfo,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getCountyInfoResponse,
                     soap_call_ns1__getCountyInfo(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::AgencyInfo, "getAgencyInfo", SOAP_TYPE_ns1__AgencyInfo,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getAgencyInfoResponse,
                     soap_call_ns1__getAgencyInfo(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::SubcatFreqs, "getSubcatFreqs", SOAP_TYPE_Freqs,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getSubcatFreqsResponse,
                     soap_call_ns1__getSubcatFreqs(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::SearchCountyFreq, "searchCountyFreq", SOAP_TYPE_searchFreqResults,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // The order of the two texts matters: text[0] goes before text[1], and the view must fill
         // them that way. paramB, text[2] and text[3] are not sent.
         CALL_ANSWER(
             ns1__searchCountyFreqResponse,
             soap_call_ns1__searchCountyFreq(s, e, a, q.paramA, Text(q, 0), Text(q, 1), &q.authInfo, r));
     }},
    {query::SearchStateFreq, "searchStateFreq", SOAP_TYPE_searchFreqResults,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(
             ns1__searchStateFreqResponse,
             soap_call_ns1__searchStateFreq(s, e, a, q.paramA, Text(q, 0), Text(q, 1), &q.authInfo, r));
     }},
    {query::SearchMetroFreq, "searchMetroFreq", SOAP_TYPE_searchFreqResults,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(
             ns1__searchMetroFreqResponse,
             soap_call_ns1__searchMetroFreq(s, e, a, q.paramA, Text(q, 0), Text(q, 1), &q.authInfo, r));
     }},
    {query::MetroArea, "getMetroArea", SOAP_TYPE_Metros,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // Sends a fixed 0, unlike the next row, which picks its subject with paramA.
         CALL_ANSWER(ns1__getMetroAreaResponse, soap_call_ns1__getMetroArea(s, e, a, 0, &q.authInfo, r));
     }},
    {query::MetroAreaInfo, "getMetroAreaInfo", SOAP_TYPE_Counties,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getMetroAreaInfoResponse,
                     soap_call_ns1__getMetroAreaInfo(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::ZipcodeInfo, "getZipcodeInfo", SOAP_TYPE_ns1__ZipInfo,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__getZipcodeInfoResponse,
                     soap_call_ns1__getZipcodeInfo(s, e, a, q.paramA, &q.authInfo, r));
     }},
    {query::FccCallsign, "fccGetCallsign", SOAP_TYPE_ns1__fccCallsignDetails,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         CALL_ANSWER(ns1__fccGetCallsignResponse,
                     soap_call_ns1__fccGetCallsign(s, e, a, Text(q, 0), &q.authInfo, r));
     }},
    {query::FccRadioServiceCode, "fccGetRadioServiceCode", SOAP_TYPE_fccRadioServiceCodes,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // A string literal does not convert to char* in standard C++, so the argument needs an
         // array of its own. It lives until the lambda returns, which is after the call has
         // finished.
         char empty[] = "";
         CALL_ANSWER(ns1__fccGetRadioServiceCodeResponse,
                     soap_call_ns1__fccGetRadioServiceCode(s, e, a, empty, &q.authInfo, r));
     }},
    {query::FccProxCallsigns, "fccGetProxCallsigns", SOAP_TYPE_proxCallsignResults,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // Uses all four texts in index order and neither of the numbers.
         CALL_ANSWER(ns1__fccGetProxCallsignsResponse,
                     soap_call_ns1__fccGetProxCallsigns(s, e, a, Text(q, 0), Text(q, 1), Text(q, 2),
                                                        Text(q, 3), &q.authInfo, r));
     }},
    {query::UserData, "getUserData", SOAP_TYPE_ns1__UserInfo,
     [](CQueryThread& q, soap* s, const char* e, const char* a, void** answer) {
         // RunQuery keeps this answer off the disk by comparing the query's code with
         // query::UserData, not by looking at the operation. A second code for the same operation
         // would be cached unless that test learned of it.
         CALL_ANSWER(ns1__getUserDataResponse, soap_call_ns1__getUserData(s, e, a, &q.authInfo, r));
     }},
};

#undef CALL_ANSWER

} // namespace

// Returns a pointer into the constant table, valid for the whole run and not to be freed. The code
// is a copy, so the query keeps its own queryType: 29840 finds the row whose code is 244.
const QueryType* FindQueryType(int code) {
    // The commands that open a search result's agency or county call the same operations.
    if (code == query::SearchResultAgency) {
        // The cache file name holds no query code, so 29840 and 244 with equal parameters share
        // one cached answer.
        code = query::AgencyInfo;
    } else if (code == query::SearchResultCounty) {
        code = query::CountyInfo;
    }
    // The codes in the table are all different, so the order of the rows does not affect the
    // result.
    for (const QueryType& type : kQueryTypes) {
        if (type.code == code) {
            return &type;
        }
    }
    // For an unknown code RunQuery makes no request and leaves status at its initial -1, but still
    // reports the query as done.
    return nullptr;
}
