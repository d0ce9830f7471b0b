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
    return MakeArrayOf<Array, Element>(context, elements);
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

// Every operation: record the request (or fail as told), then answer with what `make` builds.
template <class Answer, class Make>
int Serve(soap* c, const char* operation, std::map<std::string, std::string> elements,
          ns1__authInfo* authInfo, Answer*& answer, Make make) {
    if (int fault = ServerOf(c).BeginOperation(c, operation, std::move(elements), authInfo)) return fault;
    answer = make();
    return SOAP_OK;
}

} // namespace

int ns1__getCountryList(soap* c, ns1__getCountryListResponse& r) {
    return Serve(c, "getCountryList", {}, nullptr, r.return_, [&] {
        return MakeArray<Countries>(c, {Country(c, 1, "United States", "US"), Country(c, 2, "Canada", "CA")});
    });
}

int ns1__getCountryInfo(soap* c, int coid, ns1__authInfo* authInfo, ns1__getCountryInfoResponse& r) {
    return Serve(c, "getCountryInfo", {{"coid", Int(coid)}}, authInfo, r.return_, [&] {
        return MakeArray<States>(c, {State(c, 6, "California"), State(c, 32, "Nevada")});
    });
}

int ns1__getStateInfo(soap* c, int stid, ns1__authInfo* authInfo, ns1__getStateInfoResponse& r) {
    return Serve(c, "getStateInfo", {{"stid", Int(stid)}}, authInfo, r.return_, [&] {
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
            return info;
        }
        info->countyList = MakeArray<Counties>(c, {County(c, 13, "Marin"), County(c, 12, "Alameda")});
        info->agencyList = MakeArray<Agencies>(c, {Agency(c, 100, "State Highway Patrol", 2)});
        info->trsList = MakeArray<TrsList>(c, {System(c, 500, "Statewide Radio System", "Sacramento")});
        return info;
    });
}

int ns1__getCountyInfo(soap* c, int ctid, ns1__authInfo* authInfo, ns1__getCountyInfoResponse& r) {
    return Serve(c, "getCountyInfo", {{"ctid", Int(ctid)}}, authInfo, r.return_, [&] {
        auto* info = New<ns1__CountyInfo>(c);
        info->countyName = Copy(c, "Alameda");
        info->countyHeader = Copy(c, "County");
        info->lat = Copy(c, "37.65");
        info->lon = Copy(c, "-121.91");
        info->range = Copy(c, "20");
        info->cats_ = Categories(c);
        info->agencyList = MakeArray<Agencies>(c, {Agency(c, 101, "City Fire", 3)});
        info->trsList = MakeArray<TrsList>(c, {System(c, 501, "County Trunked System", "Oakland")});
        return info;
    });
}

int ns1__getAgencyInfo(soap* c, int aid, ns1__authInfo* authInfo, ns1__getAgencyInfoResponse& r) {
    return Serve(c, "getAgencyInfo", {{"aid", Int(aid)}}, authInfo, r.return_, [&] {
        auto* info = New<ns1__AgencyInfo>(c);
        info->agencyName = Copy(c, "State Highway Patrol");
        info->agencyType = Copy(c, "Law");
        info->lat = Copy(c, "38.5");
        info->lon = Copy(c, "-121.5");
        info->range = Copy(c, "200");
        info->cats_ = Categories(c);
        return info;
    });
}

int ns1__getSubcatFreqs(soap* c, int scid, ns1__authInfo* authInfo, ns1__getSubcatFreqsResponse& r) {
    return Serve(c, "getSubcatFreqs", {{"scid", Int(scid)}}, authInfo, r.return_, [&] {
        return MakeArray<Freqs>(c, {Freq(c, "154.4300", "", "Fire Dispatch", "0"),
                                    Freq(c, "153.8900", "158.9700", "Fire Tac", "1")});
    });
}

static int SearchFreq(soap* c, const char* operation, const char* idName, int id, char* freq, char* tone,
                      ns1__authInfo* authInfo, searchFreqResults*& out) {
    return Serve(
        c, operation, {{idName, Int(id)}, {"freq", Text(freq)}, {"tone", Text(tone)}}, authInfo, out,
        [&] { return MakeArray<searchFreqResults>(c, {SearchResult(c, "154.2500", "Fire Dispatch")}); });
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
    return Serve(c, "getMetroArea", {{"mid", Int(mid)}}, authInfo, r.return_, [&] {
        auto* bay = New<ns1__Metro>(c);
        bay->mid = 1;
        bay->metroName = Copy(c, "Bay Area");
        auto* valley = New<ns1__Metro>(c);
        valley->mid = 2;
        valley->metroName = Copy(c, "Central Valley");
        return MakeArray<Metros>(c, {bay, valley});
    });
}

int ns1__getMetroAreaInfo(soap* c, int mid, ns1__authInfo* authInfo, ns1__getMetroAreaInfoResponse& r) {
    return Serve(c, "getMetroAreaInfo", {{"mid", Int(mid)}}, authInfo, r.return_, [&] {
        return MakeArray<Counties>(c, {County(c, 12, "Alameda"), County(c, 13, "Marin")});
    });
}

int ns1__getZipcodeInfo(soap* c, int zipcode, ns1__authInfo* authInfo, ns1__getZipcodeInfoResponse& r) {
    return Serve(c, "getZipcodeInfo", {{"zipcode", Int(zipcode)}}, authInfo, r.return_, [&] {
        auto* zip = New<ns1__ZipInfo>(c);
        zip->zipCode = zipcode;
        zip->lat = Copy(c, "37.77");
        zip->lon = Copy(c, "-122.27");
        zip->city = Copy(c, "Alameda");
        zip->ctid = 12;
        return zip;
    });
}

// A licence record: "NONE..." has no licensee and no status; every other call sign is the
// city's, with two frequencies sent out of order, a fixed station and a mobile location.
int ns1__fccGetCallsign(soap* c, char* callsign, ns1__authInfo* authInfo, ns1__fccGetCallsignResponse& r) {
    return Serve(c, "fccGetCallsign", {{"callsign", Text(callsign)}}, authInfo, r.return_, [&] {
        const auto frequency = [&](const char* megahertz, int location, int power, int mobiles) {
            auto* f = New<ns1__fccFrequency>(c);
            f->locationNumber = location;
            f->frequency = Copy(c, megahertz);
            f->emission = Copy(c, "11K2F3E");
            f->class_ = Copy(c, "FB");
            f->power = power;
            f->mobiles = mobiles;
            return f;
        };
        auto* tower = New<ns1__fccLocation>(c);
        tower->locationNumber = 1;
        tower->towerId = 1002003;
        tower->type = Copy(c, "FB");
        tower->address = Copy(c, "1 Tower Road");
        tower->elevation = Copy(c, "120.5");
        tower->antennaHeight = Copy(c, "30");
        tower->lat = Copy(c, "37.7");
        tower->lon = Copy(c, "-122.2");
        auto* mobile = New<ns1__fccLocation>(c);
        mobile->locationNumber = 3;
        mobile->type = Copy(c, "MO");
        mobile->elevation = Copy(c, "5");
        auto* details = New<ns1__fccCallsignDetails>(c);
        const std::string sign = Text(callsign);
        const bool known = sign.rfind("NONE", 0) != 0;
        details->licensee = Copy(c, known ? "City of Alameda" : "");
        details->callsign = Copy(c, sign.c_str());
        details->status = Copy(c, known ? "Active" : "");
        details->grantDate = Copy(c, known ? "2019-04-01" : "");
        details->radioService = Copy(c, "PW");
        details->notes = Copy(c, known ? "Mutual aid" : "");
        details->frequencies = MakeArray<fccFrequencies>(
            c, {frequency("460.1250", 1, 100, 20), frequency("154.4300", 1, 50, 0)});
        details->locations = MakeArray<fccLocations>(c, {tower, mobile});
        return details;
    });
}

int ns1__fccGetRadioServiceCode(soap* c, char* code, ns1__authInfo* authInfo,
                                ns1__fccGetRadioServiceCodeResponse& r) {
    return Serve(c, "fccGetRadioServiceCode", {{"code", Text(code)}}, authInfo, r.return_, [&] {
        auto* service = New<ns1__fccRadioServiceCode>(c);
        service->code = Copy(c, "PW");
        service->description = Copy(c, "Public Safety Pool");
        return MakeArray<fccRadioServiceCodes>(c, {service});
    });
}

int ns1__fccGetProxCallsigns(soap* c, char* lat, char* lon, char* range, char* unit, ns1__authInfo* authInfo,
                             ns1__fccGetProxCallsignsResponse& r) {
    return Serve(c, "fccGetProxCallsigns",
                 {{"lat", Text(lat)}, {"lon", Text(lon)}, {"range", Text(range)}, {"unit", Text(unit)}},
                 authInfo, r.return_, [&] {
                     auto* result = New<ns1__proxCallsignResult>(c);
                     result->callsign = Copy(c, "KAB123");
                     result->licensee = Copy(c, "City of Alameda");
                     result->lat = Copy(c, "37.7");
                     result->lon = Copy(c, "-122.2");
                     result->distance = Copy(c, "1.5");
                     return MakeArray<proxCallsignResults>(c, {result});
                 });
}

int ns1__getUserData(soap* c, ns1__authInfo* authInfo, ns1__getUserDataResponse& r) {
    return Serve(c, "getUserData", {}, authInfo, r.return_, [&] {
        auto* user = New<ns1__UserInfo>(c);
        user->subExpireDate = Copy(c, "2027-06-30");
        return user;
    });
}

int ns1__getMode(soap* c, int mode, ns1__authInfo* authInfo, ns1__getModeResponse& r) {
    return Serve(c, "getMode", {{"mode", Int(mode)}}, authInfo, r.return_, [&] {
        auto* fm = New<ns1__mode>(c);
        fm->mode = 0;
        fm->modeName = Copy(c, "FM");
        auto* am = New<ns1__mode>(c);
        am->mode = 1;
        am->modeName = Copy(c, "AM");
        return MakeArray<modes>(c, {fm, am});
    });
}

int ns1__getTag(soap* c, int id, ns1__authInfo* authInfo, ns1__getTagResponse& r) {
    return Serve(c, "getTag", {{"id", Int(id)}}, authInfo, r.return_, [&] {
        auto* tag = New<ns1__tag>(c);
        tag->tagId = 3;
        tag->tagDescr = Copy(c, "Fire Dispatch");
        return MakeArray<tags>(c, {tag});
    });
}

int ns1__getTrsType(soap* c, int id, ns1__authInfo* authInfo, ns1__getTrsTypeResponse& r) {
    return Serve(c, "getTrsType", {{"id", Int(id)}}, authInfo, r.return_, [&] {
        auto* type = New<ns1__trsTypeDef>(c);
        type->sType = 1;
        type->sTypeDescr = Copy(c, "Motorola Type II");
        auto* edacs = New<ns1__trsTypeDef>(c);
        edacs->sType = 2;
        edacs->sTypeDescr = Copy(c, "EDACS Standard");
        return MakeArray<TrsType>(c, {type, edacs});
    });
}

int ns1__getTrsFlavor(soap* c, int id, ns1__authInfo* authInfo, ns1__getTrsFlavorResponse& r) {
    return Serve(c, "getTrsFlavor", {{"id", Int(id)}}, authInfo, r.return_, [&] {
        auto* flavor = New<ns1__trsFlavorDef>(c);
        flavor->sFlavor = 1;
        flavor->sFlavorDescr = Copy(c, "Smartnet");
        return MakeArray<TrsFlavor>(c, {flavor});
    });
}

int ns1__getTrsVoice(soap* c, int id, ns1__authInfo* authInfo, ns1__getTrsVoiceResponse& r) {
    return Serve(c, "getTrsVoice", {{"id", Int(id)}}, authInfo, r.return_, [&] {
        auto* voice = New<ns1__trsVoiceDef>(c);
        voice->sVoice = 1;
        voice->sVoiceDescr = Copy(c, "Analog");
        return MakeArray<TrsVoice>(c, {voice});
    });
}

// One trunked system in full: two system IDs, the band plan rows the server is set to send, a
// fleet map whose blocks try every decoding rule, three sites (the first with a licence and
// frequencies out of LCN order) and two talkgroup categories.
int ns1__getTrsDetails(soap* c, int sid, ns1__authInfo* authInfo, ns1__getTrsDetailsResponse& r) {
    return Serve(c, "getTrsDetails", {{"sid", Int(sid)}}, authInfo, r.return_, [&] {
        auto* plain = New<ns1__trsSysidDef>(c);
        plain->sysid = Copy(c, "4A2C");
        auto* network = New<ns1__trsSysidDef>(c);
        network->sysid = Copy(c, "1F3");
        network->ct = Copy(c, "A1");
        network->wacn = Copy(c, "BEE00");
        std::vector<ns1__trsBandplanDef*> rows;
        for (int row = 0; row < ServerOf(c).TrsBandPlanRows(); ++row) {
            auto* plan = New<ns1__trsBandplanDef>(c);
            plan->base = Copy(c, (std::to_string(851 + row) + ".00625").c_str());
            plan->spacing = Copy(c, "12.5");
            plan->offset = Copy(c, std::to_string(380 + row).c_str());
            rows.push_back(plan);
        }
        auto* fleetMap = New<ns1__TrsFleetmap>(c);
        const char* blocks[8] = {"A", " ", "2", "", "N", "O", "@", " "};
        char** members[8] = {&fleetMap->b0, &fleetMap->b1, &fleetMap->b2, &fleetMap->b3,
                             &fleetMap->b4, &fleetMap->b5, &fleetMap->b6, &fleetMap->b7};
        for (int block = 0; block < 8; ++block)
            *members[block] = Copy(c, blocks[block]);
        auto* system = New<ns1__Trs>(c);
        system->sName = Copy(c, "Statewide Radio System");
        system->sType = 1;
        system->sFlavor = 1;
        system->sVoice = 1;
        system->sCity = Copy(c, "Sacramento");
        system->lat = Copy(c, "38.58");
        system->lon = Copy(c, "-121.49");
        system->range = Copy(c, "150");
        system->lastUpdated = 1700000000;
        system->sysid = MakeArray<trsSysids>(c, {plain, network});
        system->bandplan = MakeArrayOf<trsBandplans, ns1__trsBandplanDef>(c, rows);
        system->fleetmap = fleetMap;
        return system;
    });
}

int ns1__getTrsBySysid(soap* c, char* sysid, ns1__authInfo* authInfo, ns1__getTrsBySysidResponse& r) {
    return Serve(c, "getTrsBySysid", {{"sysid", Text(sysid)}}, authInfo, r.return_, [&] {
        return MakeArray<TrsList>(c, {System(c, 500, "Statewide Radio System", "Sacramento")});
    });
}

int ns1__getTrsSites(soap* c, int sid, ns1__authInfo* authInfo, ns1__getTrsSitesResponse& r) {
    return Serve(c, "getTrsSites", {{"sid", Int(sid)}}, authInfo, r.return_, [&] {
        const auto frequency = [&](int lcn, const char* megahertz, const char* use) {
            auto* f = New<ns1__TrsSiteFreq>(c);
            f->lcn = lcn;
            f->freq = Copy(c, megahertz);
            f->use = Copy(c, use);
            return f;
        };
        const auto site = [&](int number, const char* description, const char* location,
                              std::initializer_list<ns1__TrsSiteFreq*> frequencies) {
            auto* s = New<ns1__TrsSite>(c);
            s->siteNumber = number;
            s->siteDescr = Copy(c, description);
            s->siteLocation = Copy(c, location);
            auto* list = MakeArray<TrsSiteFreqs>(c, frequencies);
            (ServerOf(c).MisspeltSiteFrequencies() ? s->siteFeqs : s->siteFreqs) = list;
            return s;
        };
        RadioDatabaseServer& server = ServerOf(c);
        if (server.TrsSites() > 0) {
            std::vector<ns1__TrsSite*> sites;
            for (int number = 1; number <= server.TrsSites(); ++number) {
                ns1__TrsSite* s = site(number, ("Site " + std::to_string(number)).c_str(), "", {});
                std::vector<ns1__TrsSiteFreq*> frequencies;
                for (int lcn = server.TrsSiteFrequencies(); lcn >= 1; --lcn)
                    frequencies.push_back(frequency(lcn, std::to_string(851.0 + lcn * 0.0125).c_str(), ""));
                s->siteFreqs = MakeArrayOf<TrsSiteFreqs, ns1__TrsSiteFreq>(c, frequencies);
                sites.push_back(s);
            }
            return MakeArrayOf<TrsSites, ns1__TrsSite>(c, sites);
        }
        ns1__TrsSite* diablo = site(
            1, "Mount Diablo", "",
            {frequency(5, "852.0375", "d"), frequency(0, "851.0125", ""), frequency(1, "851.5125", "a")});
        auto* licence = New<ns1__TrsSiteLicense>(c);
        licence->license = Copy(c, "WQX123");
        diablo->siteLicenses = MakeArray<TrsSiteLicenses>(c, {licence});
        diablo->lat = Copy(c, "37.88");
        diablo->lon = Copy(c, "-121.91");
        diablo->range = Copy(c, "40");
        return MakeArray<TrsSites>(c, {diablo,
                                       site(2, "North Tower", "Springfield", {frequency(1, "853.1000", "")}),
                                       site(3, "South Ridge", "Hayward", {frequency(1, "854.2125", "d")})});
    });
}

int ns1__getTrsTalkgroupCats(soap* c, int sid, ns1__authInfo* authInfo, ns1__getTrsTalkgroupCatsResponse& r) {
    return Serve(c, "getTrsTalkgroupCats", {{"sid", Int(sid)}}, authInfo, r.return_, [&] {
        const auto category = [&](int tgCid, const char* name) {
            auto* cat = New<ns1__TalkgroupCat>(c);
            cat->tgCid = tgCid;
            cat->sid = sid;
            cat->tgCname = Copy(c, name);
            return cat;
        };
        if (int count = ServerOf(c).TrsCategories(); count > 0) {
            std::vector<ns1__TalkgroupCat*> categories;
            for (int index = 0; index < count; ++index)
                categories.push_back(category(1000 + index, ("Category " + std::to_string(index)).c_str()));
            return MakeArrayOf<TalkgroupCats, ns1__TalkgroupCat>(c, categories);
        }
        return MakeArray<TalkgroupCats>(c, {category(40, "Fire"), category(41, "Police")});
    });
}

// Category 40: three talkgroups sent out of number order (one mode of one character, one of
// two, one LTR talkgroup); every other category one.
int ns1__getTrsTalkgroups(soap* c, int sid, int tgCid, int tgTag, int tgDec, ns1__authInfo* authInfo,
                          ns1__getTrsTalkgroupsResponse& r) {
    return Serve(
        c, "getTrsTalkgroups",
        {{"sid", Int(sid)}, {"tgCid", Int(tgCid)}, {"tgTag", Int(tgTag)}, {"tgDec", Int(tgDec)}}, authInfo,
        r.return_, [&] {
            const auto talkgroup = [&](int number, const char* description, const char* alpha,
                                       const char* mode, bool ltr) {
                auto* t = New<ns1__Talkgroup>(c);
                t->tgDec = number;
                t->tgDescr = Copy(c, description);
                t->tgAlpha = Copy(c, alpha);
                t->tgMode = Copy(c, mode);
                t->tgLtr = ltr;
                return t;
            };
            if (int count = ServerOf(c).TrsTalkgroups(); count > 0) {
                // Numbers sent in a shuffled order, so showing them sorts them.
                std::vector<ns1__Talkgroup*> talkgroups;
                for (int index = 0; index < count; ++index)
                    talkgroups.push_back(
                        talkgroup((index * 7919) % count + 1, "Talkgroup", "TG", "D", false));
                return MakeArrayOf<Talkgroups, ns1__Talkgroup>(c, talkgroups);
            }
            if (tgCid != 40)
                return MakeArray<Talkgroups>(c, {talkgroup(3000, "Police Dispatch", "PD DISP", "A", false)});
            return MakeArray<Talkgroups>(c, {talkgroup(2049, "Fire Tac", "FIRE TAC", "DE", false),
                                             talkgroup(2048, "Fire Dispatch", "FIRE DSP", "D", false),
                                             talkgroup(1616, "Interop", "", "", true)});
        });
}
