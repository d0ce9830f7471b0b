// One request to the radio database web service, run on its own worker thread: it fills the
// service's credential block, takes a fresh cached answer when there is one, otherwise calls
// the operation that its query type selects and caches the answer, then posts WM_QUERY_DONE
// to the System Builder view. The view runs these one after another.
#pragma once

#include "dravik/work_thread.h"
#include "mfc/win_defs.h"
#include "web_database/radio_database_binding.h"

#include <atomic>
#include <memory>
#include <string>

class SoapSession;

// Posted to the owner when a query has run: wParam = status, lParam = the query.
inline constexpr UINT WM_QUERY_DONE = 0x7F02;

// Query codes (the number the view and the saved browse path use).
namespace query {
inline constexpr int TrsTalkgroups = 166;
inline constexpr int TrsTalkgroupCats = 171;
inline constexpr int TrsDetails = 176;
inline constexpr int TrsBySysid = 180;
inline constexpr int TrsSites = 185;
inline constexpr int Tag = 200;
inline constexpr int Mode = 205;
inline constexpr int TrsType = 210;
inline constexpr int TrsFlavor = 215;
inline constexpr int TrsVoice = 220;
inline constexpr int CountryList = 225;
inline constexpr int CountryInfo = 229;
inline constexpr int StateInfo = 234;
inline constexpr int CountyInfo = 239;
inline constexpr int AgencyInfo = 244;
inline constexpr int SubcatFreqs = 249;
inline constexpr int SearchCountyFreq = 254;
inline constexpr int SearchStateFreq = 258;
inline constexpr int SearchMetroFreq = 262;
inline constexpr int MetroArea = 275;
inline constexpr int MetroAreaInfo = 279;
inline constexpr int ZipcodeInfo = 284;
inline constexpr int FccCallsign = 289;
inline constexpr int FccRadioServiceCode = 294;
inline constexpr int FccProxCallsigns = 299;
inline constexpr int UserData = 304;
inline constexpr int SearchResultAgency = 29840; // getAgencyInfo for a search result
inline constexpr int SearchResultCounty = 29841; // getCountyInfo for a search result
} // namespace query

class CQueryThread;

// What decoding one answer built (its records, their strings and arrays) in a context of its own,
// so that it lives as long as the query, or the window that shows it, and no longer.
class AnswerRecords {
public:
    AnswerRecords();
    ~AnswerRecords();
    AnswerRecords(const AnswerRecords&) = delete;
    AnswerRecords& operator=(const AnswerRecords&) = delete;
    // Takes over everything `context` has built; false (nothing taken) when there is no room.
    bool TakeFrom(struct soap* context);

private:
    struct soap* store_ = nullptr;
};

// What a query type sends and receives.
struct QueryType {
    int code;
    const char* operation;
    long answerType; // binding type code of the answer class
    // Sends the request through `context`; stores the decoded answer (owned by the context).
    int (*call)(CQueryThread& query, struct soap* context, const char* endpoint, const char* action,
                void** answer);
};
// The row of a query code; null for an unknown code.
const QueryType* FindQueryType(int code);

class CQueryThread : public CWorkThread {
public:
    CQueryThread() = default;

    virtual void RunQuery();
    // 1 when `answer` was filled from a fresh cache file (its records are then the query's, as an
    // answer's from the network are), else 0.
    virtual int LoadCachedResponse(void* answer);
    // 1 when the answer was written to its cache file completely, else 0.
    virtual int SaveCachedResponse(void* answer);
    // Sets cachePath for the answer's record kind and the query's parameters.
    virtual void MakeCacheFileName(void* answer);

    // The answer as its class, or null when there is none or it is of another class.
    template <class Answer> Answer* AnswerAs() const {
        return answer != nullptr && answerType == Answer().soap_type() ? static_cast<Answer*>(answer)
                                                                       : nullptr;
    }

    // Set by the view's start functions before queueing.
    int queryType = 0;
    int paramA = 0;
    int paramB = 0;
    std::string text[4];
    HTREEITEM parentItem = nullptr;
    void* sourceRecord = nullptr;
    // Copied by the view when the query is queued.
    std::string userName;
    std::string password;
    HWND owner = 0;
    std::shared_ptr<SoapSession> sharedContext;
    std::string cacheFolder; // this account's folder of cached answers
    int cacheLimitDays = 10;
    // Set by the run.
    ns1__authInfo authInfo;
    void* answer = nullptr;
    // What `answer` points into: freed with the query unless the window that shows it takes it.
    // The session keeps nothing of an answer.
    std::unique_ptr<AnswerRecords> records;
    long answerType = 0;
    int status = -1;
    // Why the service's answer was refused before it was decoded ("" when it was not).
    std::string refusal;
    std::atomic<bool> done{false};
    struct soap* ownContext = nullptr;
    std::string cachePath;
    CQueryThread* next = nullptr;

protected:
    void Work() override { RunQuery(); }

private:
    // Makes what `context` built so far the query's records; false when there is no room.
    bool KeepRecords(struct soap* context);

    std::string authStrings_[5];
};

// The folder of an account's cached answers: "RR Cache" in the user's cache folder, then a
// folder named by a digest of the user name, so one account never reads another's answers.
std::string CacheFolderForAccount(const std::string& userName);
// The file name part of a cached answer: "<kind>_<A>_<B>_<t1>_<t2>_<t3>_<t4>.xml". The texts
// lose blanks, underscores, full stops and backslashes (so "a_b", "a b" and "ab" share a
// file); of the rest only letters, digits and '-' stand as they are, every other byte is
// written as %XX, so no text reaches outside the folder. An empty text stands as "0".
std::string CacheFileName(int recordKind, int paramA, int paramB, const std::string (&texts)[4]);
