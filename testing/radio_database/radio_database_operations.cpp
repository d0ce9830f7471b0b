// The test server's answers: every operation of the binding, from small fixtures. The
// fixtures form one consistent place tree (country 1 > state 6 > county 12 > agency 100 >
// subcategory 700) so browse-path walks can be followed end to end.
#include "testing/radio_database/radio_database_server.h"

#include "soapH.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

RadioDatabaseServer& ServerOf(soap* context) {
    return *static_cast<RadioDatabaseServer*>(context->user);
}

char* Copy(soap* context, const char* text) {
    return soap_strdup(context, text);
}

// A new object of a generated class, owned by the context.
template <class Object> Object* New(soap* context) {
    return static_cast<Object*>(
        soap_instantiate(context, int(Object().soap_type()), nullptr, nullptr, nullptr));
}

template <class Array, class Element, class List> Array* MakeArrayOf(soap* context, const List& elements) {
    auto* array = New<Array>(context);
    array->__size = int(elements.size());
    array->__ptr = static_cast<Element**>(soap_malloc(context, sizeof(Element*) * (elements.size() + 1)));
    int index = 0;
    for (Element* element : elements) {
        array->__ptr[index++] = element;
    }
    return array;
}

template <class Array, class Element>
Array* MakeArray(soap* context, std::initializer_list<Element*> elements) {
    auto* array = New<Array>(context);
    array->__size = int(elements.size());
    array->__ptr = static_cast<Element**>(soap_malloc(context, sizeof(Element*) * (elements.size() + 1)));
    int index = 0;
    for (Element* element : elements) {
        array->__ptr[index++] = element;
    }
    return array;
}

std::string Int(int value) {
    return std::to_string(value);
}
std::string Text(const char* value) {
    return value ? value : "";
}

ns1__Country* Country(soap* c, int coid, const char* name, const char* code) {
    auto* country = New<ns1__Country>(c);
    country->coid = coid;
    country->countryName = Copy(c, name);
    country->countryCode = Copy(c, code);
    return country;
}

ns1__State* State(soap* c, int stid, const char* name) {
    auto* state = New<ns1__State>(c);
    state->stid = stid;
    state->stateName = Copy(c, name);
    return state;
}

ns1__County* County(soap* c, int ctid, const char* name) {
    auto* county = New<ns1__County>(c);
    county->ctid = ctid;
    county->countyName = Copy(c, name);
    county->countyHeader = Copy(c, "County");
    return county;
}

ns1__Agency* Agency(soap* c, int aid, const char* name, int type) {
    auto* agency = New<ns1__Agency>(c);
    agency->aid = aid;
    agency->aName = Copy(c, name);
    agency->aType = type;
    return agency;
}

ns1__TrsListDef* System(soap* c, int sid, const char* name, const char* city) {
    auto* system = New<ns1__TrsListDef>(c);
    system->sid = sid;
    system->sName = Copy(c, name);
    system->sCity = Copy(c, city);
    system->lastUpdated = 1700000000;
    return system;
}

cats* Categories(soap* c) {
    auto* subcat = New<ns1__subcat>(c);
    subcat->scid = 700;
    subcat->scName = Copy(c, "Dispatch");
    subcat->lat = Copy(c, "37.5");
    subcat->lon = Copy(c, "-122.25");
    subcat->range = Copy(c, "15");
    auto* cat = New<ns1__cat>(c);
    cat->cName = Copy(c, "Fire");
    cat->subcats_ = MakeArray<subcats>(c, {subcat});
    return MakeArray<cats>(c, {cat});
}

ns1__freq* Freq(soap* c, const char* out, const char* in, const char* descr, const char* mode) {
    auto* freq = New<ns1__freq>(c);
    freq->out = Copy(c, out);
    freq->in = Copy(c, in);
    freq->callsign = Copy(c, "KAB123");
    freq->descr = Copy(c, descr);
    freq->alpha = Copy(c, "FD DISP");
    freq->tone = Copy(c, "127.3 PL");
    freq->mode = Copy(c, mode);
    freq->class_ = Copy(c, "BM");
    freq->lastUpdated = 1700000000;
    return freq;
}

ns1__searchFreqResult* SearchResult(soap* c, const char* out, const char* descr) {
    auto* result = New<ns1__searchFreqResult>(c);
    result->out = Copy(c, out);
    result->in = Copy(c, "");
    result->callsign = Copy(c, "KAB123");
    result->descr = Copy(c, descr);
    result->mode = Copy(c, "0");
    result->aid = 100;
    result->ctid = 12;
    return result;
}

int Begin(soap* c, const char* operation, std::map<std::string, std::string> elements,
          ns1__authInfo* authInfo) {
    return ServerOf(c).BeginOperation(c, operation, std::move(elements), authInfo);
}

} // namespace

int ns1__getCountryList(soap* c, ns1__getCountryListResponse& r) {
    if (int fault = Begin(c, "getCountryList", {}, nullptr)) {
        return fault;
    }
    r.return_ =
        MakeArray<Countries>(c, {Country(c, 1, "United States", "US"), Country(c, 2, "Canada", "CA")});
    return SOAP_OK;
}

int ns1__getCountryInfo(soap* c, int coid, ns1__authInfo* authInfo, ns1__getCountryInfoResponse& r) {
    if (int fault = Begin(c, "getCountryInfo", {{"coid", Int(coid)}}, authInfo)) {
        return fault;
    }
    r.return_ = MakeArray<States>(c, {State(c, 6, "California"), State(c, 32, "Nevada")});
    return SOAP_OK;
}

int ns1__getStateInfo(soap* c, int stid, ns1__authInfo* authInfo, ns1__getStateInfoResponse& r) {
    if (int fault = Begin(c, "getStateInfo", {{"stid", Int(stid)}}, authInfo)) {
        return fault;
    }
    auto* info = New<ns1__StateInfo>(c);
    RadioDatabaseServer& server = ServerOf(c);
    if (server.StateCounties() + server.StateAgencies() + server.StateSystems() > 0) {
        std::vector<ns1__County*> counties;
        std::vector<ns1__Agency*> agencies;
        std::vector<ns1__TrsListDef*> systems;
        for (int i = 0; i < server.StateCounties(); ++i) {
            counties.push_back(County(c, 1000 + i, ("County " + std::to_string(i)).c_str()));
        }
        for (int i = 0; i < server.StateAgencies(); ++i) {
            agencies.push_back(Agency(c, 5000 + i, ("Agency " + std::to_string(i)).c_str(), i % 8));
        }
        for (int i = 0; i < server.StateSystems(); ++i) {
            systems.push_back(System(c, 9000 + i, ("System " + std::to_string(i)).c_str(), "City"));
        }
        info->countyList = MakeArrayOf<Counties, ns1__County>(c, counties);
        info->agencyList = MakeArrayOf<Agencies, ns1__Agency>(c, agencies);
        info->trsList = MakeArrayOf<TrsList, ns1__TrsListDef>(c, systems);
        r.return_ = info;
        return SOAP_OK;
    }
    info->countyList = MakeArray<Counties>(c, {County(c, 13, "Marin"), County(c, 12, "Alameda")});
    info->agencyList = MakeArray<Agencies>(c, {Agency(c, 100, "State Highway Patrol", 2)});
    info->trsList = MakeArray<TrsList>(c, {System(c, 500, "Statewide Radio System", "Sacramento")});
    r.return_ = info;
    return SOAP_OK;
}

int ns1__getCountyInfo(soap* c, int ctid, ns1__authInfo* authInfo, ns1__getCountyInfoResponse& r) {
    if (int fault = Begin(c, "getCountyInfo", {{"ctid", Int(ctid)}}, authInfo)) {
        return fault;
    }
    auto* info = New<ns1__CountyInfo>(c);
    info->countyName = Copy(c, "Alameda");
    info->countyHeader = Copy(c, "County");
    info->lat = Copy(c, "37.65");
    info->lon = Copy(c, "-121.91");
    info->range = Copy(c, "20");
    info->cats_ = Categories(c);
    info->agencyList = MakeArray<Agencies>(c, {Agency(c, 101, "City Fire", 3)});
    info->trsList = MakeArray<TrsList>(c, {System(c, 501, "County Trunked System", "Oakland")});
    r.return_ = info;
    return SOAP_OK;
}

int ns1__getAgencyInfo(soap* c, int aid, ns1__authInfo* authInfo, ns1__getAgencyInfoResponse& r) {
    if (int fault = Begin(c, "getAgencyInfo", {{"aid", Int(aid)}}, authInfo)) {
        return fault;
    }
    auto* info = New<ns1__AgencyInfo>(c);
    info->agencyName = Copy(c, "State Highway Patrol");
    info->agencyType = Copy(c, "Law");
    info->lat = Copy(c, "38.5");
    info->lon = Copy(c, "-121.5");
    info->range = Copy(c, "200");
    info->cats_ = Categories(c);
    r.return_ = info;
    return SOAP_OK;
}

int ns1__getSubcatFreqs(soap* c, int scid, ns1__authInfo* authInfo, ns1__getSubcatFreqsResponse& r) {
    if (int fault = Begin(c, "getSubcatFreqs", {{"scid", Int(scid)}}, authInfo)) {
        return fault;
    }
    r.return_ = MakeArray<Freqs>(
        c, {Freq(c, "154.4300", "", "Fire Dispatch", "0"), Freq(c, "153.8900", "158.9700", "Fire Tac", "1")});
    return SOAP_OK;
}

static int SearchFreq(soap* c, const char* operation, const char* idName, int id, char* freq, char* tone,
                      ns1__authInfo* authInfo, searchFreqResults*& out) {
    if (int fault =
            Begin(c, operation, {{idName, Int(id)}, {"freq", Text(freq)}, {"tone", Text(tone)}}, authInfo)) {
        return fault;
    }
    out = MakeArray<searchFreqResults>(c, {SearchResult(c, "154.2500", "Fire Dispatch")});
    return SOAP_OK;
}

int ns1__searchCountyFreq(soap* c, int ctid, char* freq, char* tone, ns1__authInfo* authInfo,
                          ns1__searchCountyFreqResponse& r) {
    return SearchFreq(c, "searchCountyFreq", "ctid", ctid, freq, tone, authInfo, r.return_);
}

int ns1__searchStateFreq(soap* c, int stid, char* freq, char* tone, ns1__authInfo* authInfo,
                         ns1__searchStateFreqResponse& r) {
    return SearchFreq(c, "searchStateFreq", "stid", stid, freq, tone, authInfo, r.return_);
}

int ns1__searchMetroFreq(soap* c, int mid, char* freq, char* tone, ns1__authInfo* authInfo,
                         ns1__searchMetroFreqResponse& r) {
    return SearchFreq(c, "searchMetroFreq", "mid", mid, freq, tone, authInfo, r.return_);
}

int ns1__getMetroArea(soap* c, int mid, ns1__authInfo* authInfo, ns1__getMetroAreaResponse& r) {
    if (int fault = Begin(c, "getMetroArea", {{"mid", Int(mid)}}, authInfo)) {
        return fault;
    }
    auto* bay = New<ns1__Metro>(c);
    bay->mid = 1;
    bay->metroName = Copy(c, "Bay Area");
    auto* valley = New<ns1__Metro>(c);
    valley->mid = 2;
    valley->metroName = Copy(c, "Central Valley");
    r.return_ = MakeArray<Metros>(c, {bay, valley});
    return SOAP_OK;
}

int ns1__getMetroAreaInfo(soap* c, int mid, ns1__authInfo* authInfo, ns1__getMetroAreaInfoResponse& r) {
    if (int fault = Begin(c, "getMetroAreaInfo", {{"mid", Int(mid)}}, authInfo)) {
        return fault;
    }
    r.return_ = MakeArray<Counties>(c, {County(c, 12, "Alameda"), County(c, 13, "Marin")});
    return SOAP_OK;
}

int ns1__getZipcodeInfo(soap* c, int zipcode, ns1__authInfo* authInfo, ns1__getZipcodeInfoResponse& r) {
    if (int fault = Begin(c, "getZipcodeInfo", {{"zipcode", Int(zipcode)}}, authInfo)) {
        return fault;
    }
    auto* zip = New<ns1__ZipInfo>(c);
    zip->zipCode = zipcode;
    zip->lat = Copy(c, "37.77");
    zip->lon = Copy(c, "-122.27");
    zip->city = Copy(c, "Alameda");
    zip->ctid = 12;
    r.return_ = zip;
    return SOAP_OK;
}

int ns1__fccGetCallsign(soap* c, char* callsign, ns1__authInfo* authInfo, ns1__fccGetCallsignResponse& r) {
    if (int fault = Begin(c, "fccGetCallsign", {{"callsign", Text(callsign)}}, authInfo)) {
        return fault;
    }
    auto* frequency = New<ns1__fccFrequency>(c);
    frequency->locationNumber = 1;
    frequency->frequency = Copy(c, "154.4300");
    frequency->emission = Copy(c, "11K2F3E");
    frequency->class_ = Copy(c, "FB");
    frequency->power = 100;
    frequency->mobiles = 20;
    auto* location = New<ns1__fccLocation>(c);
    location->locationNumber = 1;
    location->address = Copy(c, "1 Tower Road");
    location->lat = Copy(c, "37.7");
    location->lon = Copy(c, "-122.2");
    auto* details = New<ns1__fccCallsignDetails>(c);
    details->licensee = Copy(c, "City of Alameda");
    details->callsign = Copy(c, callsign ? callsign : "");
    details->status = Copy(c, "Active");
    details->radioService = Copy(c, "PW");
    details->frequencies = MakeArray<fccFrequencies>(c, {frequency});
    details->locations = MakeArray<fccLocations>(c, {location});
    r.return_ = details;
    return SOAP_OK;
}

int ns1__fccGetRadioServiceCode(soap* c, char* code, ns1__authInfo* authInfo,
                                ns1__fccGetRadioServiceCodeResponse& r) {
    if (int fault = Begin(c, "fccGetRadioServiceCode", {{"code", Text(code)}}, authInfo)) {
        return fault;
    }
    auto* service = New<ns1__fccRadioServiceCode>(c);
    service->code = Copy(c, "PW");
    service->description = Copy(c, "Public Safety Pool");
    r.return_ = MakeArray<fccRadioServiceCodes>(c, {service});
    return SOAP_OK;
}

int ns1__fccGetProxCallsigns(soap* c, char* lat, char* lon, char* range, char* unit, ns1__authInfo* authInfo,
                             ns1__fccGetProxCallsignsResponse& r) {
    if (int fault =
            Begin(c, "fccGetProxCallsigns",
                  {{"lat", Text(lat)}, {"lon", Text(lon)}, {"range", Text(range)}, {"unit", Text(unit)}},
                  authInfo)) {
        return fault;
    }
    auto* result = New<ns1__proxCallsignResult>(c);
    result->callsign = Copy(c, "KAB123");
    result->licensee = Copy(c, "City of Alameda");
    result->lat = Copy(c, "37.7");
    result->lon = Copy(c, "-122.2");
    result->distance = Copy(c, "1.5");
    r.return_ = MakeArray<proxCallsignResults>(c, {result});
    return SOAP_OK;
}

int ns1__getUserData(soap* c, ns1__authInfo* authInfo, ns1__getUserDataResponse& r) {
    if (int fault = Begin(c, "getUserData", {}, authInfo)) {
        return fault;
    }
    auto* user = New<ns1__UserInfo>(c);
    user->subExpireDate = Copy(c, "2027-06-30");
    r.return_ = user;
    return SOAP_OK;
}

int ns1__getMode(soap* c, int mode, ns1__authInfo* authInfo, ns1__getModeResponse& r) {
    if (int fault = Begin(c, "getMode", {{"mode", Int(mode)}}, authInfo)) {
        return fault;
    }
    auto* fm = New<ns1__mode>(c);
    fm->mode = 0;
    fm->modeName = Copy(c, "FM");
    auto* am = New<ns1__mode>(c);
    am->mode = 1;
    am->modeName = Copy(c, "AM");
    r.return_ = MakeArray<modes>(c, {fm, am});
    return SOAP_OK;
}

int ns1__getTag(soap* c, int id, ns1__authInfo* authInfo, ns1__getTagResponse& r) {
    if (int fault = Begin(c, "getTag", {{"id", Int(id)}}, authInfo)) {
        return fault;
    }
    auto* tag = New<ns1__tag>(c);
    tag->tagId = 3;
    tag->tagDescr = Copy(c, "Fire Dispatch");
    r.return_ = MakeArray<tags>(c, {tag});
    return SOAP_OK;
}

int ns1__getTrsType(soap* c, int id, ns1__authInfo* authInfo, ns1__getTrsTypeResponse& r) {
    if (int fault = Begin(c, "getTrsType", {{"id", Int(id)}}, authInfo)) {
        return fault;
    }
    auto* type = New<ns1__trsTypeDef>(c);
    type->sType = 1;
    type->sTypeDescr = Copy(c, "Motorola Type II");
    auto* edacs = New<ns1__trsTypeDef>(c);
    edacs->sType = 2;
    edacs->sTypeDescr = Copy(c, "EDACS Standard");
    r.return_ = MakeArray<TrsType>(c, {type, edacs});
    return SOAP_OK;
}

int ns1__getTrsFlavor(soap* c, int id, ns1__authInfo* authInfo, ns1__getTrsFlavorResponse& r) {
    if (int fault = Begin(c, "getTrsFlavor", {{"id", Int(id)}}, authInfo)) {
        return fault;
    }
    auto* flavor = New<ns1__trsFlavorDef>(c);
    flavor->sFlavor = 1;
    flavor->sFlavorDescr = Copy(c, "Smartnet");
    r.return_ = MakeArray<TrsFlavor>(c, {flavor});
    return SOAP_OK;
}

int ns1__getTrsVoice(soap* c, int id, ns1__authInfo* authInfo, ns1__getTrsVoiceResponse& r) {
    if (int fault = Begin(c, "getTrsVoice", {{"id", Int(id)}}, authInfo)) {
        return fault;
    }
    auto* voice = New<ns1__trsVoiceDef>(c);
    voice->sVoice = 1;
    voice->sVoiceDescr = Copy(c, "Analog");
    r.return_ = MakeArray<TrsVoice>(c, {voice});
    return SOAP_OK;
}

int ns1__getTrsDetails(soap* c, int sid, ns1__authInfo* authInfo, ns1__getTrsDetailsResponse& r) {
    if (int fault = Begin(c, "getTrsDetails", {{"sid", Int(sid)}}, authInfo)) {
        return fault;
    }
    auto* sysid = New<ns1__trsSysidDef>(c);
    sysid->sysid = Copy(c, "4A2C");
    auto* system = New<ns1__Trs>(c);
    system->sName = Copy(c, "Statewide Radio System");
    system->sType = 1;
    system->sFlavor = 1;
    system->sVoice = 1;
    system->sCity = Copy(c, "Sacramento");
    system->lastUpdated = 1700000000;
    system->sysid = MakeArray<trsSysids>(c, {sysid});
    r.return_ = system;
    return SOAP_OK;
}

int ns1__getTrsBySysid(soap* c, char* sysid, ns1__authInfo* authInfo, ns1__getTrsBySysidResponse& r) {
    if (int fault = Begin(c, "getTrsBySysid", {{"sysid", Text(sysid)}}, authInfo)) {
        return fault;
    }
    r.return_ = MakeArray<TrsList>(c, {System(c, 500, "Statewide Radio System", "Sacramento")});
    return SOAP_OK;
}

int ns1__getTrsSites(soap* c, int sid, ns1__authInfo* authInfo, ns1__getTrsSitesResponse& r) {
    if (int fault = Begin(c, "getTrsSites", {{"sid", Int(sid)}}, authInfo)) {
        return fault;
    }
    auto* frequency = New<ns1__TrsSiteFreq>(c);
    frequency->lcn = 1;
    frequency->freq = Copy(c, "851.0125");
    frequency->use = Copy(c, "c");
    auto* site = New<ns1__TrsSite>(c);
    site->siteNumber = 1;
    site->siteDescr = Copy(c, "Mount Diablo");
    auto* frequencies = MakeArray<TrsSiteFreqs>(c, {frequency});
    (ServerOf(c).MisspeltSiteFrequencies() ? site->siteFeqs : site->siteFreqs) = frequencies;
    r.return_ = MakeArray<TrsSites>(c, {site});
    return SOAP_OK;
}

int ns1__getTrsTalkgroupCats(soap* c, int sid, ns1__authInfo* authInfo, ns1__getTrsTalkgroupCatsResponse& r) {
    if (int fault = Begin(c, "getTrsTalkgroupCats", {{"sid", Int(sid)}}, authInfo)) {
        return fault;
    }
    auto* category = New<ns1__TalkgroupCat>(c);
    category->tgCid = 40;
    category->sid = sid;
    category->tgCname = Copy(c, "Fire");
    r.return_ = MakeArray<TalkgroupCats>(c, {category});
    return SOAP_OK;
}

int ns1__getTrsTalkgroups(soap* c, int sid, int tgCid, int tgTag, int tgDec, ns1__authInfo* authInfo,
                          ns1__getTrsTalkgroupsResponse& r) {
    if (int fault =
            Begin(c, "getTrsTalkgroups",
                  {{"sid", Int(sid)}, {"tgCid", Int(tgCid)}, {"tgTag", Int(tgTag)}, {"tgDec", Int(tgDec)}},
                  authInfo)) {
        return fault;
    }
    auto* talkgroup = New<ns1__Talkgroup>(c);
    talkgroup->tgDec = 1616;
    talkgroup->tgDescr = Copy(c, "Fire Dispatch");
    talkgroup->tgAlpha = Copy(c, "FD DISP");
    talkgroup->tgMode = Copy(c, "D");
    r.return_ = MakeArray<Talkgroups>(c, {talkgroup});
    return SOAP_OK;
}
