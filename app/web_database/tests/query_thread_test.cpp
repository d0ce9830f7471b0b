// The query thread against the loopback server: what each query type sends, the response
// cache, HTTPS verification and the server's failures.
#include "testing/file_contents.h"
#include "testing/heap_bytes.h"
#include "testing/radio_database/radio_database_server.h"
#include "testing/radio_database/test_certificates.h"
#include "testing/temporary_home.h"
#include "web_database/answer_deadline.h"
#include "web_database/query_thread.h"
#include "web_database/record_kinds.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/tests/decoder_reading.h"
#include "web_database/web_service.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Longest a test waits, in milliseconds, for a message, a stalled request or a freed query before
// it fails instead of hanging. It is twice the fixture's receive time-out of 10 seconds, so a
// query against a silent server can end by itself first. Run applies it afresh to every message it
// fetches, not to the whole run.
constexpr DWORD kWaitMs = 20000;

// Gives each test a loopback server, a message target standing for the view that owns the queries,
// and one session that its queries share. A test fills a query through NewQuery, starts it and
// waits for it through Run, reads its fields and then calls Shutdown; what it still needs after
// that it copies out first.
class QueryThreadTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The handler has nothing to do: Run takes the messages off the queue itself with
        // GetMessage and never dispatches them.
        owner_ = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
        UseEndpoint(server_.Endpoint());
    }
    void TearDown() override { DestroyMessageTarget(owner_); }

    // Replaces the session by a new one. The time-outs are read here and nowhere else, so a test
    // that changes receiveTimeoutSeconds_ or answerTimeoutSeconds_ must call this again for the
    // change to reach its queries. Queries made earlier were handed the session before.
    void UseEndpoint(const std::string& endpoint, const std::string& caFile = "") {
        WebServiceSettings settings = DefaultWebServiceSettings();
        settings.endpoint = endpoint;
        settings.caFile = caFile;
        settings.receiveTimeoutSeconds = receiveTimeoutSeconds_;
        settings.answerTimeoutSeconds = answerTimeoutSeconds_;
        session_ = std::make_shared<SoapSession>(settings);
    }

    // Makes a query with the account, owner and session filled in but not started; paramA, paramB
    // and text are left for the test to set before Run. cacheLimit_ is read here, so a change to
    // it counts for the next query made without a new session. The query is on the heap and the
    // tests end it with Shutdown, never with delete.
    CQueryThread* NewQuery(int type, const std::string& user = "alice") {
        auto* query = new CQueryThread;
        query->queryType = type;
        query->userName = user;
        query->password = "secret";
        query->owner = owner_;
        query->sharedContext = session_;
        query->cacheFolder = CacheFolderForAccount(user);
        query->cacheLimitDays = cacheLimit_;
        return query;
    }

    // Starts the query and waits for its WM_QUERY_DONE; the query comes back finished.
    CQueryThread* Run(CQueryThread* query) {
        // Expectations rather than assertions, because gtest's ASSERT macros return without a
        // value and so cannot stand in a function that returns one. A failure here is recorded and
        // the wait still goes on.
        EXPECT_TRUE(query->CreateThread());
        MSG message;
        // Other messages for the owner are taken off and passed over. A result of zero or less,
        // the time-out included, leaves the loop for the failure below.
        while (GetMessage(&message, owner_, 0, 0, kWaitMs) > 0) {
            if (message.message == WM_QUERY_DONE) {
                EXPECT_EQ(reinterpret_cast<CQueryThread*>(message.lParam), query);
                // The message carries the query in lParam and its status in wParam. Both must
                // agree with the query's own fields, and done must be set by the time the message
                // is received, since the owner reads the answer as soon as it gets it.
                EXPECT_EQ(int(message.wParam), query->status);
                EXPECT_TRUE(query->done);
                return query;
            }
        }
        // The query is returned all the same, so a caller's checks run on an unfinished one; the
        // failure recorded here is the one to look at first.
        ADD_FAILURE() << "no WM_QUERY_DONE";
        return query;
    }

    // Runs a query of `type` and answers its status (the query is ended).
    int RunStatus(int type, const std::string& user = "alice") {
        // The status is copied before Shutdown, after which the query is not to be read.
        CQueryThread* query = Run(NewQuery(type, user));
        const int status = query->status;
        query->Shutdown();
        return status;
    }

    // Declared before the session, so it is destroyed after it: members go in reverse order, and
    // the session's end still finds its server there.
    RadioDatabaseServer server_;
    HWND owner_ = 0;
    std::shared_ptr<SoapSession> session_;
    // Days a cached answer stays good. With 10, a second query for the same thing is answered from
    // the file the first one wrote; tests that count requests or change the server's answer set it
    // to 0 so that each query goes to the network.
    int cacheLimit_ = 10;
    int receiveTimeoutSeconds_ = 10;
    // Bound on the whole answer, where the receive time-out bounds a single wait. It starts as the
    // service's default, so the deadline tests can compute their expected numbers from the same
    // settings.
    int answerTimeoutSeconds_ = DefaultWebServiceSettings().answerTimeoutSeconds;
};

// Copies the names into strings, so a test may compare them after the query that holds the records
// has been shut down.
std::vector<std::string> CountryNames(const Countries* countries) {
    std::vector<std::string> names;
    ForEachElement(countries, [&](const ns1__Country& country) { names.push_back(country.countryName); });
    return names;
}

// Dates the file's access and modification times `seconds` back from now; a negative number dates
// it ahead, so -3600 is an hour in the future. The assertion returns from this helper only, and
// the calling test goes on after a failure.
void SetFileAge(const std::string& path, time_t seconds) {
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST_F(QueryThreadTest, EachQueryTypeSendsItsOperationWithItsElements) {
    using Elements = std::map<std::string, std::string>;
    // `a` and `b` become the query's paramA and paramB, and `texts` fill its text slots from the
    // first on. `elements` is the complete set the server must receive besides the account's, so
    // an element too many fails as surely as one left out.
    struct Case {
        int type;
        int a, b;
        std::vector<std::string> texts;
        const char* operation;
        Elements elements; // besides authInfo
        bool authInfo;
    };
    // Several rows set a parameter that must not be sent: types 200 to 220 and 275 are given 9 and
    // yet send 0, and type 294 is given a text and sends an empty code. For the others the numbers
    // show where each parameter goes, as in type 166, whose 500 becomes sid and whose 40 becomes
    // tgCid. Types 29840 and 29841 send just what 244 and 239 send.
    const std::vector<Case> cases = {
        {166,
         500,
         40,
         {},
         "getTrsTalkgroups",
         {{"sid", "500"}, {"tgCid", "40"}, {"tgTag", "0"}, {"tgDec", "0"}},
         true},
        {171, 500, 0, {}, "getTrsTalkgroupCats", {{"sid", "500"}}, true},
        {176, 500, 0, {}, "getTrsDetails", {{"sid", "500"}}, true},
        {180, 0, 0, {"4A2C"}, "getTrsBySysid", {{"sysid", "4A2C"}}, true},
        {185, 500, 0, {}, "getTrsSites", {{"sid", "500"}}, true},
        {200, 9, 0, {}, "getTag", {{"id", "0"}}, true},
        {205, 9, 0, {}, "getMode", {{"mode", "0"}}, true},
        {210, 9, 0, {}, "getTrsType", {{"id", "0"}}, true},
        {215, 9, 0, {}, "getTrsFlavor", {{"id", "0"}}, true},
        {220, 9, 0, {}, "getTrsVoice", {{"id", "0"}}, true},
        {225, 0, 0, {}, "getCountryList", {}, false},
        {229, 1, 0, {}, "getCountryInfo", {{"coid", "1"}}, true},
        {234, 6, 0, {}, "getStateInfo", {{"stid", "6"}}, true},
        {239, 12, 0, {}, "getCountyInfo", {{"ctid", "12"}}, true},
        {244, 100, 0, {}, "getAgencyInfo", {{"aid", "100"}}, true},
        {249, 700, 0, {}, "getSubcatFreqs", {{"scid", "700"}}, true},
        {254,
         12,
         0,
         {"154.25", "127.3"},
         "searchCountyFreq",
         {{"ctid", "12"}, {"freq", "154.25"}, {"tone", "127.3"}},
         true},
        {258,
         6,
         0,
         {"154.25", ""},
         "searchStateFreq",
         {{"stid", "6"}, {"freq", "154.25"}, {"tone", ""}},
         true},
        {262,
         1,
         0,
         {"154.25", ""},
         "searchMetroFreq",
         {{"mid", "1"}, {"freq", "154.25"}, {"tone", ""}},
         true},
        {275, 9, 0, {}, "getMetroArea", {{"mid", "0"}}, true},
        {279, 1, 0, {}, "getMetroAreaInfo", {{"mid", "1"}}, true},
        {284, 94501, 0, {}, "getZipcodeInfo", {{"zipcode", "94501"}}, true},
        {289, 0, 0, {"KAB123"}, "fccGetCallsign", {{"callsign", "KAB123"}}, true},
        {294, 0, 0, {"ignored"}, "fccGetRadioServiceCode", {{"code", ""}}, true},
        {299,
         0,
         0,
         {"37.7", "-122.2", "5", "m"},
         "fccGetProxCallsigns",
         {{"lat", "37.7"}, {"lon", "-122.2"}, {"range", "5"}, {"unit", "m"}},
         true},
        {304, 0, 0, {}, "getUserData", {}, true},
        {29840, 100, 0, {}, "getAgencyInfo", {{"aid", "100"}}, true},
        {29841, 12, 0, {}, "getCountyInfo", {{"ctid", "12"}}, true},
    };
    cacheLimit_ = 0; // 29840 and 29841 share their cache files with 244 and 239
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + std::string(" as ") + std::to_string(c.type));
        // The server's list of requests grows over the whole loop, so each case is measured from
        // the count before it. Exactly one more means that the query neither found its answer in
        // the cache nor asked twice.
        const size_t before = server_.RequestCount();
        CQueryThread* query = NewQuery(c.type);
        query->paramA = c.a;
        query->paramB = c.b;
        for (size_t index = 0; index < c.texts.size(); ++index) {
            query->text[index] = c.texts[index];
        }
        Run(query);
        EXPECT_EQ(query->status, 0);
        EXPECT_NE(query->answer, nullptr);
        // The answer's type must be one that RecordKindOfType knows, for which it gives something
        // other than 0.
        EXPECT_NE(RecordKindOfType(query->answerType), 0);
        query->Shutdown();

        const auto requests = server_.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& request = requests.back();
        EXPECT_EQ(request.operation, c.operation);
        EXPECT_EQ(request.hasAuthInfo, c.authInfo);
        // A copy, because the checks below change it: operator[] adds an absent key with an empty
        // value, which then fails its comparison, and the five account elements are erased so that
        // what remains can be compared whole with the case's elements.
        Elements sent = request.elements;
        if (c.authInfo) {
            EXPECT_EQ(sent["authInfo.username"], "alice");
            EXPECT_EQ(sent["authInfo.password"], "secret");
            // Only the key's length is checked, so the test does not depend on its value.
            EXPECT_EQ(sent["authInfo.appKey"].size(), 8u);
            EXPECT_EQ(sent["authInfo.version"], "5");
            EXPECT_EQ(sent["authInfo.style"], "RPC");
            for (const char* key : {"username", "password", "appKey", "version", "style"}) {
                sent.erase(std::string("authInfo.") + key);
            }
        } else {
            // The raw body is searched as well, so an account element would be noticed even if the
            // server had not listed it among the parsed ones.
            EXPECT_EQ(request.body.find("authInfo"), std::string::npos);
        }
        EXPECT_EQ(sent, c.elements);
    }
}

// The owner still hears of a query that cannot be sent: Run returns only on WM_QUERY_DONE or with
// a failure, so the -1 arrives by the same message as any other status.
TEST_F(QueryThreadTest, AnUnknownQueryTypePostsMinusOneAndSendsNothing) {
    EXPECT_EQ(RunStatus(12345), -1);
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(QueryThreadTest, ASecondRunWithinTheLimitComesFromTheCache) {
    CQueryThread* first = Run(NewQuery(query::CountryList));
    ASSERT_EQ(first->status, 0);
    const auto fromNetwork = CountryNames(first->AnswerAs<Countries>());
    const std::string path = first->cachePath;
    first->Shutdown();
    // The name has seven fields joined by underscores: a number for the kind of query, the two
    // parameters and the four texts. A field with nothing in it is written as 0, hence the six
    // zeros of a query that takes no parameters.
    EXPECT_EQ(std::filesystem::path(path).filename(), "67_0_0_0_0_0_0.xml");

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode carries too. What remains must be read and
    // write for the owner and nothing for others, as the file belongs to one account.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(path.rfind(home_.Root() + "/cache/RR Cache/", 0), 0u) << path;

    CQueryThread* second = Run(NewQuery(query::CountryList));
    EXPECT_EQ(second->status, 0);
    EXPECT_EQ(CountryNames(second->AnswerAs<Countries>()), fromNetwork);
    second->Shutdown();
    // Two runs and one request: the second answer can only have come from the file, and its names
    // equal those of the first.
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(fromNetwork, (std::vector<std::string>{"United States", "Canada"}));
}

// The cache's folder was opened to others, and a link put there under the account's folder name
// leads to a folder of the user's: the answer still comes, but no cache file (nor folder) is
// made where the link leads.
TEST_F(QueryThreadTest, NoAnswerIsCachedThroughALinkSomeoneElseCouldHavePut) {
    // Builds the path by hand before any query has run, so that the link is already there when the
    // query first looks for its folder. The parent, found by cutting at the last slash, is the
    // cache folder that all accounts share.
    const std::string account = CacheFolderForAccount("alice");
    const std::string cache = account.substr(0, account.rfind('/'));
    const std::string mine = home_.Root() + "/mine";
    ASSERT_TRUE(std::filesystem::create_directories(cache));
    ASSERT_TRUE(std::filesystem::create_directories(mine));
    // The mode is set in a step of its own because the one given at creation is reduced by the
    // umask, while chmod sets exactly what it is told. With 0777 any user of the machine could
    // have put an entry in this folder, which is what makes the link in it doubtful.
    ASSERT_EQ(::chmod(cache.c_str(), 0777), 0);
    ASSERT_EQ(::symlink(mine.c_str(), account.c_str()), 0);
    CQueryThread* query = Run(NewQuery(query::CountryList));
    EXPECT_EQ(query->status, 0);
    EXPECT_EQ(CountryNames(query->AnswerAs<Countries>()),
              (std::vector<std::string>{"United States", "Canada"}));
    query->Shutdown();
    EXPECT_TRUE(std::filesystem::is_empty(mine)) << "nothing is made where the link leads";
    // The link is left as it was found: the query neither replaces it by a folder nor removes it.
    EXPECT_TRUE(std::filesystem::is_symlink(account));
}

TEST_F(QueryThreadTest, TheCacheLimitCountsWholeDays) {
    // One network run makes the file; each case then only changes its date. The path stays the
    // same throughout, since the same account asks the same thing.
    CQueryThread* seed = Run(NewQuery(query::CountryList));
    const std::string path = seed->cachePath;
    seed->Shutdown();
    struct Case {
        int limit;
        time_t age;
        bool fromCache;
    };
    // The cases fit one rule: the age in seconds divided by 86400, rounded down, must be less than
    // the limit. 86399 gives 0, which is less than 1, while 86400 gives 1, which is not, though it
    // is less than 2. The future date needs a rule of its own: -3600 / 86400 is 0 in C++ and would
    // pass as a fresh file.
    const Case cases[] = {
        {0, 0, false},      // a limit of 0 never reads
        {1, 86399, true},   // younger than a day is age 0
        {1, 86400, false},  // exactly one day is age 1
        {2, 86400, true},   //
        {10, -3600, false}, // dated in the future
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", age " + std::to_string(c.age));
        SetFileAge(path, c.age);
        cacheLimit_ = c.limit;
        const size_t before = server_.RequestCount();
        EXPECT_EQ(RunStatus(query::CountryList), 0);
        EXPECT_EQ(server_.RequestCount(), before + (c.fromCache ? 0 : 1));
        // A network answer is written again, whatever the limit.
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        if (!c.fromCache) {
            // The file had been dated back before the run, so one of a day ago that was not
            // written again would fail here. The 60 seconds leave room for a slow machine.
            EXPECT_GE(info.st_mtime, std::time(nullptr) - 60);
        }
    }
}

TEST_F(QueryThreadTest, AFileThatDoesNotDecodeGoesToTheNetwork) {
    CQueryThread* seed = Run(NewQuery(query::CountryList));
    const std::string path = seed->cachePath;
    seed->Shutdown();
    for (const char* contents : {"", "<ns:element-name><item>", "not xml at all"}) {
        // The stream is a temporary, closed at the end of the statement, so the contents are on
        // disk before the query looks. They are written anew in each turn because the network
        // answer of the turn before has replaced them with a good file.
        std::ofstream(path, std::ios::trunc) << contents;
        const size_t before = server_.RequestCount();
        EXPECT_EQ(RunStatus(query::CountryList), 0);
        EXPECT_EQ(server_.RequestCount(), before + 1) << contents;
    }
}

TEST_F(QueryThreadTest, CacheNamesKeepToTheFolder) {
    // Underscores and spaces are dropped from a text, so these three give the same name and share
    // a file. Since the underscore separates the fields, a text that kept its own would blur where
    // one field ends and the next begins.
    const std::string texts[][4] = {{"a_b", "", "", ""}, {"a b", "", "", ""}, {"ab", "", "", ""}};
    for (const auto& t : texts) {
        EXPECT_EQ(CacheFileName(50, 123, 0, t), "50_123_0_ab_0_0_0.xml");
    }
    const std::string example[4] = {"Fire Dept.", "", "", ""};
    EXPECT_EQ(CacheFileName(50, 123, 0, example), "50_123_0_FireDept_0_0_0.xml");
    const std::string hostile[4] = {"../../etc/passwd", "a/b", "$HOME", "x\\y"};
    // Dots and backslashes are dropped, and slashes and dollar signs become percent codes:
    // "../../etc/passwd" first loses its dots to "//etc/passwd" and then becomes
    // "%2F%2Fetc%2Fpasswd". With no slash and no dots left in the fields, the name cannot lead out
    // of its folder. A negative parameter keeps its sign.
    const std::string name = CacheFileName(36, -1, 0, hostile);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
    EXPECT_EQ(name.find('$'), std::string::npos);
    EXPECT_EQ(name, "36_-1_0_%2F%2Fetc%2Fpasswd_a%2Fb_%24HOME_xy.xml");

    // Sent with such a text, the answer is cached inside the account's folder.
    CQueryThread* query = NewQuery(query::TrsBySysid);
    query->text[0] = "../../../escape";
    Run(query);
    EXPECT_EQ(query->status, 0);
    EXPECT_EQ(std::filesystem::path(query->cachePath).parent_path(), CacheFolderForAccount("alice"));
    EXPECT_TRUE(std::filesystem::exists(query->cachePath));
    query->Shutdown();
}

TEST_F(QueryThreadTest, AccountDataIsNeverCachedAndAccountsKeepApart) {
    EXPECT_EQ(RunStatus(query::UserData), 0);
    EXPECT_EQ(RunStatus(query::UserData), 0);
    EXPECT_EQ(server_.RequestCount(), 2u);
    // Either the folder was never made or it is empty. Its existence is asked first because
    // is_empty throws for a path that is not there.
    EXPECT_FALSE(std::filesystem::exists(CacheFolderForAccount("alice")) &&
                 !std::filesystem::is_empty(CacheFolderForAccount("alice")));

    EXPECT_EQ(RunStatus(query::CountryList, "alice"), 0);
    // Asked right after the same query of alice's and within the limit of 10 days, so it would be
    // answered from her file if the accounts shared one. The count of 4, two for the account data
    // and one for each user here, shows that they do not.
    EXPECT_EQ(RunStatus(query::CountryList, "bob"), 0);
    EXPECT_EQ(server_.RequestCount(), 4u);
    EXPECT_NE(CacheFolderForAccount("alice"), CacheFolderForAccount("bob"));
}

TEST_F(QueryThreadTest, ServerFailuresGiveAnErrorStatusAndNoCacheFile) {
    // Shortened so that the stalled server costs the test a second and not ten. It must be set
    // before UseEndpoint, which copies it into the new session.
    receiveTimeoutSeconds_ = 1;
    UseEndpoint(server_.Endpoint());
    const RadioDatabaseServer::Failure failures[] = {
        RadioDatabaseServer::Failure::SoapFault, RadioDatabaseServer::Failure::Http500,
        RadioDatabaseServer::Failure::MalformedXml, RadioDatabaseServer::Failure::CutConnection,
        RadioDatabaseServer::Failure::Stall};
    for (auto failure : failures) {
        SCOPED_TRACE(int(failure));
        // The cache limit stays at 10 here, so the cases also guard one another: if a failed
        // answer were kept, the next query would be answered from it with status 0 and fail its
        // check.
        server_.SetFailure(failure);
        CQueryThread* query = Run(NewQuery(query::CountryList));
        EXPECT_NE(query->status, 0);
        EXPECT_EQ(query->answer, nullptr);
        EXPECT_FALSE(std::filesystem::exists(query->cachePath.empty() ? "/nonexistent" : query->cachePath));
        query->Shutdown();
    }
}

// Each wait for the answer ends within the receive time-out, but an answer that trickles, a blank
// now and then, would never end: it is cut off at the answer's time, and the query fails as one
// whose server stopped answering, with no refusal. The deadline's clock here is a second later at
// every reading.
TEST_F(QueryThreadTest, AnAnswerThatTricklesEndsAtItsDeadline) {
    cacheLimit_ = 0;
    // Shared and atomic because the clock is read on the query's thread, and the session goes on
    // holding the function together with its copy of the pointer. The count is never set back, so
    // the second query starts on a clock already past the first one's limit.
    auto seconds = std::make_shared<std::atomic<long long>>(0);
    // The clock answers in microseconds, a million more at each call. The deadline is thus reached
    // by the number of readings and not by time passing, which makes the numbers below exact.
    SetAnswerClock(session_->Context(), [seconds] { return ++*seconds * 1000000; });
    server_.SetFailure(RadioDatabaseServer::Failure::Trickle);
    CQueryThread* query = Run(NewQuery(query::CountryList));
    EXPECT_EQ(query->status, SOAP_EOF);
    EXPECT_EQ(query->refusal, "");
    EXPECT_EQ(query->answer, nullptr);
    query->Shutdown();
    const long long limit = DefaultWebServiceSettings().answerTimeoutSeconds * 1000000ll;
    const AnswerTiming trickled = AnswerTimingOf(session_->Context());
    EXPECT_TRUE(trickled.expired);
    EXPECT_EQ(trickled.microseconds, limit);
    // The request's reading and one for every piece of the answer, the last at the limit.
    EXPECT_EQ(trickled.readings, static_cast<unsigned long>(limit / 1000000 + 1));

    // An answer within its time ends as it came.
    server_.SetFailure(RadioDatabaseServer::Failure::None);
    CQueryThread* next = Run(NewQuery(query::CountryList));
    EXPECT_EQ(next->status, SOAP_OK);
    EXPECT_EQ(CountryNames(next->AnswerAs<Countries>()),
              (std::vector<std::string>{"United States", "Canada"}));
    next->Shutdown();
    // Timing starts afresh with each answer: the clock has run on beyond the limit by now, yet the
    // time measured for this one is below it.
    const AnswerTiming answered = AnswerTimingOf(session_->Context());
    EXPECT_FALSE(answered.expired);
    EXPECT_GE(answered.readings, 2u);
    EXPECT_LT(answered.microseconds, limit);
}

// A wait for the answer lasts no longer than what is left of its time.
TEST_F(QueryThreadTest, AWaitForTheAnswerEndsAtItsDeadline) {
    cacheLimit_ = 0;
    // One second for the whole answer against ten for a single wait, so whichever bound ends the
    // stalled wait can be told from the time it took.
    answerTimeoutSeconds_ = 1;
    UseEndpoint(server_.Endpoint());
    server_.SetFailure(RadioDatabaseServer::Failure::Stall);
    CQueryThread* query = Run(NewQuery(query::CountryList));
    EXPECT_EQ(query->status, SOAP_EOF);
    EXPECT_EQ(query->refusal, "");
    query->Shutdown();
    server_.ReleaseStalls();
    const AnswerTiming stalled = AnswerTimingOf(session_->Context());
    EXPECT_TRUE(stalled.expired);
    EXPECT_EQ(stalled.readings, 2u) << "the request's, and the one wait's";
    EXPECT_GE(stalled.microseconds, 1000000);
    // Below the receive time-out of 10 seconds, so it was the answer's deadline and not the
    // ordinary wait that ended the query.
    EXPECT_LT(stalled.microseconds, receiveTimeoutSeconds_ * 1000000ll);
}

TEST_F(QueryThreadTest, TheMisspeltSiteFrequencyListDecodes) {
    // The server writes the list under its right name and then under the misspelt one;
    // SiteFrequencies must find it on the site's record either way, with the same second frequency
    // in it.
    for (bool misspelt : {false, true}) {
        server_.SetMisspeltSiteFrequencies(misspelt);
        cacheLimit_ = 0;
        CQueryThread* query = Run(NewQuery(query::TrsSites));
        ASSERT_EQ(query->status, 0);
        TrsSites* sites = query->AnswerAs<TrsSites>();
        ASSERT_TRUE(sites && sites->__size == 3);
        TrsSiteFreqs* frequencies = SiteFrequencies(*sites->__ptr[0]);
        ASSERT_NE(frequencies, nullptr) << misspelt;
        EXPECT_STREQ(frequencies->__ptr[1]->freq, "851.0125");
        query->Shutdown();
    }
}

TEST_F(QueryThreadTest, AnAnswerWithMoreElementsThanAnArrayMayHoldFails) {
    cacheLimit_ = 0;
    struct Case {
        int frequencies;
        int status;
    };
    // The bound itself is allowed and one more is not. A single site carries all the frequencies,
    // so it is the size of one array that is tried, not the sum over many.
    const Case cases[] = {{int(kMaxAnswerElements), SOAP_OK}, {int(kMaxAnswerElements) + 1, SOAP_OCCURS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequencies);
        server_.SetTrsSize(1, c.frequencies, 0, 0);
        CQueryThread* query = Run(NewQuery(query::TrsSites));
        EXPECT_EQ(query->status, c.status);
        EXPECT_EQ(query->answer != nullptr, c.status == SOAP_OK);
        query->Shutdown();
    }
}

// Answers as the service's encoding writes them, with what no answer of the service carries.
std::string Envelope(const std::string& body) {
    // Declares the prefixes that the crafted bodies use, so these need not declare SOAP-ENC, ns1,
    // xsi or xsd themselves. The body goes in as it is, without escaping, and may hold values
    // after the response element for references to point at.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:ns1=\"urn:veltrim:radio-database\"><SOAP-ENV:Body "
           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}
std::string Attributes(int count) {
    // Every attribute starts with a space, so the text can be put straight after an element's
    // name; two give ` a0="0" a1="1"` and zero give nothing. The names differ because XML does not
    // allow the same one twice in a tag.
    std::string text;
    for (int index = 0; index < count; ++index)
        text += " a" + std::to_string(index) + "=\"" + std::to_string(index) + "\"";
    return text;
}
// The country list with `attributes` in the first country's start tag.
std::string CountryListAnswer(const std::string& attributes) {
    return Envelope(
        "<ns1:getCountryListResponse><return SOAP-ENC:arrayType=\"ns1:Country[2]\"><item" + attributes +
        "><coid>1</coid><countryName>Atlantis</countryName><countryCode>AT</countryCode></item>"
        "<item><coid>2</coid><countryName>Lemuria</countryName><countryCode>LE</countryCode></item>"
        "</return></ns1:getCountryListResponse>");
}
// `sites` sites of `frequencies` (empty) frequencies each: every array within its bound.
std::string SitesAnswer(int sites, int frequencies) {
    // Tries the bound on all arrays together: 26 sites of 20,000 frequencies declare 520,000
    // items, past the 500,000 an answer may hold, though no single list is longer than an array
    // may be.
    std::string items;
    for (int site = 0; site < sites; ++site) {
        items += "<item><siteNumber>" + std::to_string(site + 1) +
                 "</siteNumber><siteFreqs SOAP-ENC:arrayType=\"ns1:TrsSiteFreq[" +
                 std::to_string(frequencies) + "]\">";
        for (int frequency = 0; frequency < frequencies; ++frequency)
            items += "<item/>";
        items += "</siteFreqs></item>";
    }
    return Envelope("<ns1:getTrsSitesResponse><return SOAP-ENC:arrayType=\"ns1:TrsSite[" +
                    std::to_string(sites) + "]\">" + items + "</return></ns1:getTrsSitesResponse>");
}

// An agency of 30 categories whose subcategory lists each declare 20,000 items and hold none: the
// first declares them by `first`, the others by `others`; `declarations` on the answer's record.
std::string AgencyDeclaringSubcategories(const std::string& declarations, const std::string& first,
                                         const std::string& others) {
    // The sizes are only declared, so a short text can ask for room for 30 times 20,000 items,
    // 600,000 in all. `declarations` follows the tag's name directly and must bring its own
    // leading space; `first` and `others` stand after one already.
    std::string items;
    for (int category = 0; category < 30; ++category)
        items += "<item><cName>K" + std::to_string(category) + "</cName><subcats " +
                 (category == 0 ? first : others) + "></subcats></item>";
    return Envelope("<ns1:getAgencyInfoResponse><return" + declarations +
                    "><agencyName>A</agencyName><cats SOAP-ENC:arrayType=\"ns1:cat[30]\">" + items +
                    "</cats></return></ns1:getAgencyInfoResponse>");
}

TEST_F(QueryThreadTest, AnAnswerUnlikeAnyOfTheServiceIsRefusedBeforeItIsDecoded) {
    cacheLimit_ = 0;
    const std::string attributes = "an element carries more than 64 attributes";
    const struct {
        // Each row replaces the answer of `operation` and runs a query of `type`. The start tag
        // rows subtract 11 because `<item x='` takes 9 bytes and `'>` two, so the tag comes out at
        // exactly 4096 or 4097. In the long names, 2037 bytes of prefix and the 10 of ":arrayType"
        // fill the 2047 the decoder keeps, and the Z is the byte beyond.
        const char* what;
        int type;
        const char* operation;
        std::string answer;
        int status;
        std::string refusal;
    } cases[] = {
        {"64 attributes on one element", query::CountryList, "getCountryList",
         CountryListAnswer(Attributes(64)), SOAP_OK, ""},
        {"65 attributes", query::CountryList, "getCountryList", CountryListAnswer(Attributes(65)),
         SOAP_OCCURS, attributes},
        {"40,000 attributes (429 KB)", query::CountryList, "getCountryList",
         CountryListAnswer(Attributes(40000)), SOAP_OCCURS, attributes},
        {"a start tag of 4096 bytes", query::CountryList, "getCountryList",
         CountryListAnswer(" x='" + std::string(4096 - 11, 'v') + "'"), SOAP_OK, ""},
        {"a start tag of 4097 bytes", query::CountryList, "getCountryList",
         CountryListAnswer(" x='" + std::string(4097 - 11, 'v') + "'"), SOAP_LENGTH,
         "an element's start tag is longer than 4096 bytes"},
        {"26 sites of 20,000 frequencies", query::TrsSites, "getTrsSites",
         SitesAnswer(26, int(kMaxAnswerElements)), SOAP_OCCURS,
         "its arrays declare more items than the 500000 elements it may hold"},
        {"40,000 attributes after \"<!->\"", query::CountryList, "getCountryList",
         CountryListAnswer("><!-><x" + Attributes(40000)), SOAP_SYNTAX_ERROR,
         "it holds a comment, a CDATA section, a declaration or a processing instruction"},
        // The decoder gives an attribute without a value the one its name had last: 600,000 items
        // in 2 KB, where one list's 20,000 were declared.
        {"array sizes given again without a value", query::AgencyInfo, "getAgencyInfo",
         AgencyDeclaringSubcategories("", "SOAP-ENC:arrayType=\"ns1:subcat[20000]\"", "SOAP-ENC:arrayType"),
         SOAP_SYNTAX_ERROR, "an attribute has no value"},
        // The decoder keeps 2,047 bytes of an attribute's name: a prefix of the encoding namespace,
        // ":arrayType" and one byte more declare 600,000 items in 65 KB.
        {"array sizes under names longer than the decoder keeps", query::AgencyInfo, "getAgencyInfo",
         AgencyDeclaringSubcategories(" xmlns:" + std::string(2037, 'p') +
                                          "=\"http://schemas.xmlsoap.org/soap/encoding/\"",
                                      std::string(2037, 'p') + ":arrayTypeZ=\"ns1:subcat[20000]\"",
                                      std::string(2037, 'p') + ":arrayTypeZ=\"ns1:subcat[20000]\""),
         SOAP_LENGTH, "an attribute's name is longer than 2047 bytes"},
        {"the service's own agency", query::AgencyInfo, "getAgencyInfo",
         AgencyDeclaringSubcategories("", "SOAP-ENC:arrayType=\"ns1:subcat[0]\"",
                                      "SOAP-ENC:arrayType=\"ns1:subcat[0]\""),
         SOAP_OK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_.SetCraftedAnswer(c.operation, c.answer);
        CQueryThread* query = Run(NewQuery(c.type));
        EXPECT_EQ(query->status, c.status);
        // An accepted answer must leave the refusal empty, and a refused one must give the reason
        // of its own rule, not merely some failure.
        EXPECT_EQ(query->refusal, c.refusal);
        EXPECT_EQ(query->answer != nullptr, c.status == SOAP_OK);
        // Status alone would not show that an answer just within a bound was read whole, so its
        // contents are compared too.
        if (c.status == SOAP_OK && c.type == query::CountryList) {
            EXPECT_EQ(CountryNames(query->AnswerAs<Countries>()),
                      (std::vector<std::string>{"Atlantis", "Lemuria"}));
        }
        if (c.status == SOAP_OK && c.type == query::AgencyInfo) {
            const auto* agency = query->AnswerAs<ns1__AgencyInfo>();
            ASSERT_TRUE(agency != nullptr && agency->cats_ != nullptr);
            EXPECT_EQ(agency->cats_->__size, 30);
        }
        query->Shutdown();
    }
    // A refusal is the answer's own: the next query, answered well, has none.
    server_.SetCraftedAnswer("getCountryList", "");
    CQueryThread* next = Run(NewQuery(query::CountryList));
    EXPECT_EQ(next->status, SOAP_OK);
    EXPECT_EQ(next->refusal, "");
    next->Shutdown();
}

// A chain of values, each a copy of the next, the decoder would settle after the answer's last
// byte, in time cubic in the chain: refused at its first link, before the decoder settles any.
// Records referred to, as the service may send them, are read as copies.
TEST_F(QueryThreadTest, AChainOfReferencesIsRefusedBeforeItIsSettled) {
    cacheLimit_ = 0;
    for (const int links : {2000, 8000}) {
        for (const char* type : kChainedTypes) {
            SCOPED_TRACE(std::to_string(links) + " of " + type);
            server_.SetCraftedAnswer("getAgencyInfo", AgencyReferringToAChain(type, links));
            CQueryThread* query = Run(NewQuery(query::AgencyInfo));
            ASSERT_EQ(query->status, SOAP_OCCURS);
            EXPECT_EQ(query->refusal, "a value others refer to is itself a reference");
            EXPECT_EQ(query->answer, nullptr);
            query->Shutdown();
            // The cost is kept with the session's context and not with the query, so it can be
            // read after Shutdown, until the session's next answer.
            const DecodingCost cost = DecodingCostOf(session_->Context());
            EXPECT_FALSE(cost.timeExceeded || cost.bytesExceeded);
            EXPECT_LT(cost.referenceSteps, 10000u) << "refused at the first link, before the rest was read";
            EXPECT_LT(cost.microseconds, kMaxAnswerDecodingMicroseconds);
        }
    }
    // Records referred to, as the service may send them, are settled within the budget.
    std::string items;
    std::string records;
    // Every item of the list is only a reference, and its record stands after the response element
    // under the matching id. All 2000 are thus still unknown when the list is read, yet none
    // refers to another reference, which sets them apart from the chain above.
    for (int index = 0; index < 2000; ++index) {
        const std::string id = std::to_string(index);
        items += "<item href=\"#c" + id + "\"/>";
        records += "<multiRef id=\"c" + id + "\" xsi:type=\"ns1:Country\"><coid>" + id +
                   "</coid><countryName>C" + id + "</countryName></multiRef>";
    }
    server_.SetCraftedAnswer(
        "getCountryList",
        Envelope("<ns1:getCountryListResponse><return SOAP-ENC:arrayType=\"ns1:Country[2000]\">" + items +
                 "</return>" + "</ns1:getCountryListResponse>" + records));
    CQueryThread* query = Run(NewQuery(query::CountryList));
    ASSERT_EQ(query->status, SOAP_OK);
    const Countries* countries = query->AnswerAs<Countries>();
    ASSERT_TRUE(countries != nullptr && countries->__size == 2000);
    // The last item is the one looked at: it has its own record only if each reference was matched
    // by id, and not by a neighbour's.
    EXPECT_STREQ(countries->__ptr[1999]->countryName, "C1999");
    query->Shutdown();
    const DecodingCost cost = DecodingCostOf(session_->Context());
    EXPECT_FALSE(cost.timeExceeded);
    EXPECT_EQ(SettledReferencesOf(session_->Context()).references, 2000u);
    EXPECT_EQ(cost.referenceSteps, 0u) << "none left to the decoder";
}

// Many distinct references to values after them, with long ids: the decoder would settle them
// after the answer's last byte, walking its whole table for every id owing a copy, a fault's
// inside its own fault reader where no budget looks (17,000 took 4 s), an answer's past the time
// its budget estimated (16,500 took 13.85 s before they were refused). The guard settles them as
// it reads the answer, and the decoder, the fault reader's included, has none left to settle: the
// fault is read and reported as the server's, the agency's subcategories take their numbers.
TEST_F(QueryThreadTest, ManyReferencesAreSettledByTheGuardWithinTheBudget) {
    cacheLimit_ = 0;
    struct Case {
        const char* what;
        int references;
        bool fault;
    };
    const Case cases[] = {{"a fault", 17000, true}, {"an agency", 16500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ids of 200 bytes each, 195 equal ones and five digits. Starting at 10000 keeps the
        // digits at five up to 26999, and the difference at the very end makes every comparison of
        // two ids run through the common part.
        const auto id = [](int index) { return std::string(195, 'i') + std::to_string(10000 + index); };
        std::string copies;
        std::string values;
        for (int index = 0; index < c.references; ++index) {
            const std::string number = std::to_string(index);
            // For the fault the references are loose values beside it in the body; for the agency
            // each is the number of a subcategory. The name, written in place with the same
            // number, lets the check below tell whether a copy landed in the right record.
            copies +=
                c.fault ? "<multiRef xsi:type=\"xsd:int\" href=\"#" + id(index) + "\"/>"
                        : "<item><scid href=\"#" + id(index) + "\"/><scName>S" + number + "</scName></item>";
            values += "<multiRef id=\"" + id(index) + "\" xsi:type=\"xsd:int\">" + number + "</multiRef>";
        }
        const std::string body =
            c.fault ? "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>F</faultstring>"
                      "</SOAP-ENV:Fault>" +
                          copies + values
                    : "<ns1:getAgencyInfoResponse><return xsi:type=\"ns1:AgencyInfo\"><agencyName>A"
                      "</agencyName><cats SOAP-ENC:arrayType=\"ns1:cat[1]\"><item><cName>K</cName><subcats "
                      "SOAP-ENC:arrayType=\"ns1:subcat[" +
                          std::to_string(c.references) + "]\">" + copies +
                          "</subcats></item></cats></return></ns1:getAgencyInfoResponse>" + values;
        server_.SetCraftedAnswer("getAgencyInfo", Envelope(body));
        CQueryThread* query = Run(NewQuery(query::AgencyInfo));
        // A fault is an answer the server meant to give, so it comes back with the fault's own
        // status and without a refusal, however many references it carried.
        EXPECT_EQ(query->status, c.fault ? SOAP_SVR_FAULT : SOAP_OK);
        EXPECT_EQ(query->refusal, "");
        if (!c.fault) {
            const auto* agency = query->AnswerAs<ns1__AgencyInfo>();
            ASSERT_TRUE(agency != nullptr && agency->cats_ != nullptr && agency->cats_->__size == 1);
            const subcats* subcategories = agency->cats_->__ptr[0]->subcats_;
            ASSERT_TRUE(subcategories != nullptr && subcategories->__size == c.references);
            // First, second and last: a shift by one or a list cut short would show in one of
            // them.
            for (int index : {0, 1, c.references - 1}) {
                EXPECT_EQ(subcategories->__ptr[index]->scid, index);
                EXPECT_EQ(subcategories->__ptr[index]->scName, "S" + std::to_string(index));
            }
        }
        query->Shutdown();
        const SettledReferences settled = SettledReferencesOf(session_->Context());
        EXPECT_TRUE(settled.read);
        EXPECT_EQ(settled.references, static_cast<unsigned long long>(c.references));
        const DecodingCost cost = DecodingCostOf(session_->Context());
        EXPECT_FALSE(cost.timeExceeded || cost.bytesExceeded);
        // The subcategories were charged as the decoder built them, references settled or not.
        if (!c.fault) {
            // A lower bound only, since the names and the places of the array are charged on top
            // of the records.
            EXPECT_GT(cost.builtBytes, c.references * (sizeof(ns1__subcat) + kDecodedRecordOverheadBytes));
        }
        // Nothing left to the decoder to settle: the values went with their ids once copied.
        EXPECT_EQ(cost.referenceSteps, 0u);
    }

    // Copies of a value are counted with its size: past the budget's bytes, refused before the
    // decoder reads any.
    std::string copies;
    // 70 copies of a value of 1,000,000 bytes make 70,000,000 bytes, above the 64 MB (67,108,864)
    // of the budget, while the answer itself is little more than one megabyte long.
    for (int index = 0; index < 70; ++index)
        copies += "<item><scid>1</scid><scName href=\"#n\"/></item>";
    server_.SetCraftedAnswer(
        "getAgencyInfo",
        Envelope("<ns1:getAgencyInfoResponse><return xsi:type=\"ns1:AgencyInfo\"><cats "
                 "SOAP-ENC:arrayType=\"ns1:cat[1]\"><item><subcats SOAP-ENC:arrayType=\"ns1:subcat[70]\">" +
                 copies +
                 "</subcats></item></cats></return></ns1:getAgencyInfoResponse><multiRef id=\"n\" "
                 "xsi:type=\"xsd:string\">" +
                 std::string(1000000, 'n') + "</multiRef>"));
    CQueryThread* query = Run(NewQuery(query::AgencyInfo));
    EXPECT_EQ(query->status, SOAP_EOM);
    EXPECT_EQ(query->refusal, "reading it would take more than 64 MB");
    EXPECT_EQ(query->answer, nullptr);
    query->Shutdown();
    const SettledReferences settled = SettledReferencesOf(session_->Context());
    // Copying stops at the value that crosses the bound, so the total may pass it by one value's
    // size at most and never comes near that of all the copies asked for.
    EXPECT_LE(settled.copiedBytes, kMaxAnswerBuiltBytes + 1000000);
    EXPECT_EQ(DecodingCostOf(session_->Context()).builtBytes, 0u) << "nothing decoded";
}

TEST_F(QueryThreadTest, ACacheFileUnlikeAnyAnswerIsNotDecodedAndTheNetworkAnswers) {
    CQueryThread* seed = Run(NewQuery(query::CountryList));
    const std::string path = seed->cachePath;
    seed->Shutdown();
    // The same excess of attributes once in the open and once behind "<!->", so that the file is
    // turned down by either rule.
    for (const std::string hiding : {"", "<!->"}) {
        SCOPED_TRACE(hiding);
        // A cache file holds the answer's element alone, without the envelope around it, and the
        // guard must look at it in that form too. It names a country the server does not have, so
        // an answer taken from the file would show in the names.
        const std::string cached =
            "<ns:element-name SOAP-ENC:arrayType=\"ns1:Country[1]\"><item>" + hiding + "<x" +
            Attributes(40000) +
            "/><coid>9</coid><countryName>Atlantis</countryName></item></ns:element-name>";
        std::ofstream(path, std::ios::trunc) << cached;
        const size_t before = server_.RequestCount();
        CQueryThread* query = Run(NewQuery(query::CountryList));
        EXPECT_EQ(query->status, SOAP_OK);
        // The refusal of a cache file is not the query's: the network's answer was good, and
        // nothing is reported to the owner.
        EXPECT_EQ(query->refusal, "");
        EXPECT_EQ(CountryNames(query->AnswerAs<Countries>()),
                  (std::vector<std::string>{"United States", "Canada"}));
        query->Shutdown();
        EXPECT_EQ(server_.RequestCount(), before + 1);
    }
}

// A cache file compressed as gzip is read as the decoder inflates it: the compressed bytes are
// not taken for markup, and the query needs no network.
TEST_F(QueryThreadTest, ACompressedCacheFileIsReadAsTheAnswerItHolds) {
    server_.SetTrsSize(10, 20, 0, 0);
    CQueryThread* seed = Run(NewQuery(query::TrsSites));
    ASSERT_EQ(seed->status, SOAP_OK);
    const std::string path = seed->cachePath;
    seed->Shutdown();
    const std::string compressed = Gzipped(FileContents(path));
    ASSERT_FALSE(compressed.empty());
    // Binary, so that no byte of the compressed data is changed on the way to the file.
    std::ofstream(path, std::ios::trunc | std::ios::binary) << compressed;
    CQueryThread* query = Run(NewQuery(query::TrsSites));
    EXPECT_EQ(query->status, SOAP_OK);
    EXPECT_EQ(query->refusal, "");
    const TrsSites* sites = query->AnswerAs<TrsSites>();
    ASSERT_TRUE(sites != nullptr && sites->__size == 10);
    // The last site and its 20 frequencies are checked, so the file was inflated to its end and
    // not only as far as its start.
    TrsSiteFreqs* frequencies = SiteFrequencies(*sites->__ptr[9]);
    ASSERT_NE(frequencies, nullptr);
    EXPECT_EQ(frequencies->__size, 20);
    query->Shutdown();
    EXPECT_EQ(server_.RequestCount(), 1u) << "read from the cache";
}

TEST_F(QueryThreadTest, CredentialsGoOnlyToAVerifiedServer) {
    // The folder must be there before the certificates are made, as they are given it as their
    // place.
    std::filesystem::create_directories(home_.PathInside("tls"));
    TestCertificates certificates(home_.PathInside("tls"));
    struct Case {
        const char* name;
        TestCertificates::ServerIdentity identity;
        const char* endpointHost;
        bool accepted;
    };
    const Case cases[] = {
        {"signed by the trusted CA", certificates.IssueServer("localhost"), "localhost", true},
        {"self-signed", certificates.SelfSigned("localhost"), "localhost", false},
        {"for another host name", certificates.IssueServer("radio.example"), "localhost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a server of its own, because the certificate belongs to the server. The
        // session trusts the test CA in all three, so only the certificate and the host name
        // decide.
        RadioDatabaseServer secure(c.identity.keyAndCertificateFile, c.endpointHost);
        UseEndpoint(secure.Endpoint(), certificates.CaFile());
        // The first case succeeds and its answer would be cached; without this the two after it
        // could take that answer from the file and report success with no server asked.
        cacheLimit_ = 0;
        EXPECT_EQ(RunStatus(query::CountryInfo) == 0, c.accepted);
        // A refused server has seen no request at all: the connection fails while the certificate
        // is checked, before the account's name and password would be sent.
        EXPECT_EQ(secure.RequestCount(), c.accepted ? 1u : 0u);
    }

    // Plain http reaches a loopback host only.
    for (const char* endpoint :
         {"http://radio.example:1/soap", "http://10.0.0.1/soap", "ftp://127.0.0.1/soap"}) {
        UseEndpoint(endpoint);
        EXPECT_NE(RunStatus(query::CountryInfo), 0) << endpoint;
    }
    EXPECT_TRUE(EndpointCarriesCredentialsSafely("http://127.0.0.1:8080/soap"));
    EXPECT_TRUE(EndpointCarriesCredentialsSafely("http://[::1]:8080/soap"));
    EXPECT_TRUE(EndpointCarriesCredentialsSafely("https://radio.example/soap"));
    // The host must be compared whole: this one begins with the loopback address but is a name
    // that may belong to anyone.
    EXPECT_FALSE(EndpointCarriesCredentialsSafely("http://127.0.0.1.example/soap"));
}

TEST_F(QueryThreadTest, AnEndpointWithAUserPartIsRefusedWhereverItsAtSignStands) {
    // The transport connects to the host after the first "@" anywhere in the URL: a loopback
    // host before it must not pass the credentials on to another.
    const std::string server = server_.Endpoint().substr(std::string("http://").size());
    // Cuts the loopback server's own endpoint down to host and port, to put it behind the "@". If
    // an endpoint below were used, the request would reach this server and be counted.
    const std::string hostAndPort = server.substr(0, server.find('/'));
    for (const std::string& endpoint :
         {"http://127.0.0.1/x@" + hostAndPort + "/soap", "http://user@" + hostAndPort + "/soap",
          "http://user:pw@" + hostAndPort + "/soap"}) {
        SCOPED_TRACE(endpoint);
        UseEndpoint(endpoint);
        cacheLimit_ = 0;
        EXPECT_NE(RunStatus(query::CountryInfo), 0);
        EXPECT_EQ(server_.RequestCount(), 0u) << "the credentials reached the server behind the @";
    }
    struct Case {
        const char* endpoint;
        const char* host;
    };
    // A user part anywhere gives an empty host, which the check after it treats as refused.
    // Otherwise the host comes back with its case kept, its port cut off and an IPv6 address
    // without its brackets.
    const Case cases[] = {{"http://127.0.0.1/x@evil.example/soap", ""},
                          {"https://127.0.0.1@evil.example/soap", ""},
                          {"https://Radio.Example:8443/soap", "Radio.Example"},
                          {"http://127.0.0.1:8080/soap?a=b", "127.0.0.1"},
                          {"https://[::1]:8443/soap", "::1"}};
    for (const Case& c : cases) {
        EXPECT_EQ(EndpointHost(c.endpoint), c.host) << c.endpoint;
        EXPECT_EQ(EndpointCarriesCredentialsSafely(c.endpoint), *c.host != 0) << c.endpoint;
    }
}

// What a context keeps of its answers: the records it would delete and the attribute names the
// decoder noted.
struct ContextHoldings {
    bool blocks = false;
    size_t objects = 0;
    size_t attributeNames = 0;
};
// Walks gSOAP's own lists on the context and changes nothing: alist chains the memory blocks that
// soap_end frees, clist the objects that soap_destroy deletes. Blocks are only noted as present or
// not, as the test wants none.
ContextHoldings HoldingsOf(const struct soap* context) {
    ContextHoldings holdings;
    holdings.blocks = context->alist != nullptr;
    for (const struct soap_clist* object = context->clist; object != nullptr; object = object->next)
        ++holdings.objects;
    for (const struct soap_attribute* name = context->attributes; name != nullptr; name = name->next)
        ++holdings.attributeNames;
    return holdings;
}

// 6,000 countries of long names (about 1.2 MB), the first with 40 attribute names of the answer's
// own; `refused`: the last country's number is no number, so the decoder gives the answer up once
// it has built the rest.
std::string LargeCountryList(int answer, bool refused) {
    constexpr int kCountries = 6000;
    std::string items;
    for (int index = 0; index < kCountries; ++index) {
        std::string attributes;
        // The loop runs for the first country only. The answer's number is part of each name, so
        // no two answers share one, and a session that kept them would hold 40 more after every
        // query.
        for (int name = 0; index == 0 && name < 40; ++name)
            attributes += " n" + std::to_string(answer) + "_" + std::to_string(name) + "=\"1\"";
        // Only the last number is spoilt, so the decoder has built 5,999 countries by the time it
        // fails and there is much to give back.
        const std::string number = refused && index + 1 == kCountries ? "none" : std::to_string(index);
        items += "<item" + attributes + "><coid>" + number + "</coid><countryName>Country " +
                 std::to_string(index) + std::string(150, 'n') + "</countryName><countryCode>C" +
                 std::to_string(index) + "</countryCode></item>";
    }
    return Envelope("<ns1:getCountryListResponse><return SOAP-ENC:arrayType=\"ns1:Country[" +
                    std::to_string(kCountries) + "]\">" + items + "</return></ns1:getCountryListResponse>");
}

// Each answer's records go with its query (a refused one's at once): the session keeps nothing of
// them, nor the attribute names they carried, so twenty queries leave what one leaves, while a
// query still kept keeps its own answer whole.
TEST_F(QueryThreadTest, NothingAnAnswerBuiltOutlivesItsQuery) {
    cacheLimit_ = 0;
    const auto expectSessionHoldsNothing = [&] {
        const ContextHoldings held = HoldingsOf(session_->Context());
        EXPECT_FALSE(held.blocks);
        EXPECT_EQ(held.objects, 0u);
        EXPECT_EQ(held.attributeNames, 0u);
    };
    server_.SetCraftedAnswer("getCountryList", LargeCountryList(0, false));
    CQueryThread* kept = Run(NewQuery(query::CountryList));
    ASSERT_EQ(kept->status, SOAP_OK);
    // Checked while the first query still holds its 6,000 records: they must already belong to the
    // query and not to the session.
    expectSessionHoldsNothing();

    server_.SetCraftedAnswer("getCountryList", LargeCountryList(1, false));
    RunStatus(query::CountryList);
    // Taken after a whole query has come and gone, so that what a first run leaves for good is in
    // the baseline. The answer of the kept query is counted in both measurements and cancels out.
    const size_t afterOne = HeapBytesInUse();
    for (int answer = 2; answer <= 20; ++answer) {
        SCOPED_TRACE(answer);
        // Even answers fail and odd ones succeed, so both ways of giving the records back are run
        // in turn on one session.
        const bool refused = answer % 2 == 0;
        server_.SetCraftedAnswer("getCountryList", LargeCountryList(answer, refused));
        EXPECT_EQ(RunStatus(query::CountryList) == SOAP_OK, !refused);
        expectSessionHoldsNothing();
    }
    server_.SetCraftedAnswer("getCountryList", LargeCountryList(21, false));
    const size_t afterTwenty = HeapBytesInUse();
    // An answer is about 1.2 MB of text, so 19 of them left behind would come to well over 20 MB;
    // 4 MB leaves room for the heap's ordinary ups and downs. The margin is added to the first
    // number because the sizes are unsigned and a difference could wrap.
    EXPECT_LT(afterTwenty, afterOne + (size_t(4) << 20))
        << "grew by " << (afterTwenty - afterOne) / 1024 << " KB over 19 queries";

    // The kept records must have lived through twenty other answers on the same session, down to
    // the last one's text.
    const Countries* countries = kept->AnswerAs<Countries>();
    ASSERT_TRUE(countries != nullptr && countries->__size == 6000);
    EXPECT_EQ(countries->__ptr[5999]->coid, 5999);
    EXPECT_EQ(std::string(countries->__ptr[5999]->countryCode), "C5999");
    kept->Shutdown();
}

// Watches a query being freed.
struct WatchedQuery : CQueryThread {
    // The three pointers lead to locals of the test and are not owned, so the test must wait for
    // the query's end before it returns.
    std::mutex* mutex;
    std::condition_variable* freed;
    bool* isFreed;
    ~WatchedQuery() override {
        // The lock is held over the flag and the notification, so the test cannot see the flag set
        // between its check and its wait and then sleep through the wake-up.
        std::lock_guard<std::mutex> lock(*mutex);
        *isFreed = true;
        freed->notify_all();
    }
};

// Stands in for NewQuery, which makes plain queries. Owner and session are left for the test to
// set, as they are what the two tests vary.
WatchedQuery* NewWatchedQuery(std::mutex& mutex, std::condition_variable& freed, bool& isFreed) {
    auto* query = new WatchedQuery;
    query->mutex = &mutex;
    query->freed = &freed;
    query->isFreed = &isFreed;
    query->queryType = query::CountryList;
    query->userName = "alice";
    query->password = "secret";
    query->cacheFolder = CacheFolderForAccount("alice");
    return query;
}

TEST_F(QueryThreadTest, AQueryWhoseOwnerIsGoneFreesItself) {
    std::mutex mutex;
    std::condition_variable freed;
    bool isFreed = false;
    WatchedQuery* query = NewWatchedQuery(mutex, freed, isFreed);
    query->owner = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    // The target is gone before the thread starts, so there is nobody to receive the finished
    // query and shut it down. The test does not touch the query after starting it.
    DestroyMessageTarget(query->owner);
    query->sharedContext = session_;
    ASSERT_TRUE(query->CreateThread());
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a query freed before the wait begins; the wait gives up the mutex,
    // without which the destructor could not go on.
    EXPECT_TRUE(freed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return isFreed; }));
}

TEST_F(QueryThreadTest, AQueryWhoseViewWentAwayFreesItselfAndKeepsTheContext) {
    std::mutex mutex;
    std::condition_variable freed;
    bool isFreed = false;
    server_.SetFailure(RadioDatabaseServer::Failure::Stall);
    WatchedQuery* query = NewWatchedQuery(mutex, freed, isFreed);
    query->owner = owner_;
    query->sharedContext = session_;
    ASSERT_TRUE(query->CreateThread());
    // Makes sure the request has reached the server and hangs there, so that Abandon meets a
    // running query and not one that has not begun or is already done.
    ASSERT_TRUE(server_.WaitForStall(int(kWaitMs)));

    // The view resets: it lets the running query go and drops its context.
    ASSERT_TRUE(query->Abandon());
    // Dropped while the query is still reading and before the server lets it go, so the query has
    // to live on its own hold of the session until it ends.
    session_.reset();
    server_.ReleaseStalls();
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(freed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return isFreed; }));
    lock.unlock();
    MSG message;
    // The owner still exists here, so a message posted to it would be found: an abandoned query
    // must end silently, because the view no longer knows the pointer the message would carry.
    EXPECT_FALSE(PeekMessage(&message, owner_, WM_QUERY_DONE, WM_QUERY_DONE, PM_REMOVE));
}

} // namespace
