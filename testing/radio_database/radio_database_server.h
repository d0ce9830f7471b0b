// A loopback stand-in for the radio database web service, generated from the program's own
// binding: it answers every operation from small fixtures over HTTP or HTTPS on 127.0.0.1,
// records each request, and can fail on demand.
//
//   RadioDatabaseServer server;                          // plain http, loopback only
//   settings.endpoint = server.Endpoint();
//   ... run a query ...
//   auto requests = server.Requests();                   // operation, elements, body
//   server.SetFailure(RadioDatabaseServer::Failure::SoapFault, "getUserData");
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct soap;

class RadioDatabaseServer {
public:
    enum class Failure {
        None,
        SoapFault,     // a SOAP fault answer
        Http500,       // "500 Internal Server Error" and no body
        MalformedXml,  // a 200 answer whose XML breaks off
        Stall,         // reads the request and answers nothing until released or stopped
        CutConnection, // reads the request and closes the connection
        Trickle,       // a "200 OK" header, then a blank every 10 ms until the client goes, the
                       // trickles are released or the server stops
    };

    struct Request {
        std::string operation;
        // Request elements as text (integers in decimal), authInfo's members as
        // "authInfo.username" and so on when it was sent.
        std::map<std::string, std::string> elements;
        bool hasAuthInfo = false;
        std::string body; // the HTTP request as received
    };

    // Plain http on 127.0.0.1.
    RadioDatabaseServer();
    // HTTPS with the key and certificate in one PEM file; the endpoint names `host`
    // (which must resolve to 127.0.0.1, such as "localhost" or "127.0.0.1").
    RadioDatabaseServer(const std::string& keyAndCertificateFile, const std::string& host);
    ~RadioDatabaseServer();
    RadioDatabaseServer(const RadioDatabaseServer&) = delete;
    RadioDatabaseServer& operator=(const RadioDatabaseServer&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Endpoint() const;

    // From now on `operation` ("" for every one) fails this way.
    void SetFailure(Failure failure, const std::string& operation = "");
    // From now on `operation` is answered "200 OK" with this XML as it stands (the envelope
    // included), for answers no fixture makes; "" answers from the fixtures again.
    void SetCraftedAnswer(const std::string& operation, std::string xml);
    // Sites' frequency lists go out under the misspelt element name "siteFeqs".
    void SetMisspeltSiteFrequencies(bool misspelt) { misspeltSiteFrequencies_ = misspelt; }
    // getStateInfo answers with this many counties, agencies and trunked systems (0, 0, 0: the
    // small fixture).
    void SetStateInfoSize(int counties, int agencies, int systems) {
        stateCounties_ = counties;
        stateAgencies_ = agencies;
        stateSystems_ = systems;
    }
    // getTrsSites, getTrsTalkgroupCats and getTrsTalkgroups answer with this many sites of
    // this many frequencies, categories, and talkgroups per category (0, 0, 0, 0: the small
    // fixture).
    void SetTrsSize(int sites, int frequenciesPerSite, int categories, int talkgroupsPerCategory) {
        trsSites_ = sites;
        trsSiteFrequencies_ = frequenciesPerSite;
        trsCategories_ = categories;
        trsTalkgroups_ = talkgroupsPerCategory;
    }
    int TrsSites() const { return trsSites_; }
    int TrsSiteFrequencies() const { return trsSiteFrequencies_; }
    int TrsCategories() const { return trsCategories_; }
    int TrsTalkgroups() const { return trsTalkgroups_; }
    // getTrsDetails answers with this many band plan rows (2 unless told).
    void SetTrsBandPlanRows(int rows) { trsBandPlanRows_ = rows; }
    int TrsBandPlanRows() const { return trsBandPlanRows_; }
    int StateCounties() const { return stateCounties_; }
    int StateAgencies() const { return stateAgencies_; }
    int StateSystems() const { return stateSystems_; }
    // Ends every stall and trickle now and later ones at once.
    void ReleaseStalls();

    std::vector<Request> Requests() const;
    std::size_t RequestCount() const;
    // Waits until `count` requests were seen; false on time-out.
    bool WaitForRequests(std::size_t count, int timeoutMs) const;
    // Waits until a stall holds a request; false on time-out.
    bool WaitForStall(int timeoutMs) const;

    // Used by the operations (through the context's user pointer).
    int BeginOperation(struct soap* context, const char* operation,
                       std::map<std::string, std::string> elements, const void* authInfo);
    bool MisspeltSiteFrequencies() const { return misspeltSiteFrequencies_; }

private:
    void Start(bool secure);
    void Serve();
    static size_t RecordingReceive(struct soap* context, char* buffer, size_t length);

    struct soap* soap_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::uint16_t port_ = 0;
    std::string host_ = "127.0.0.1";
    bool secure_ = false;
    std::atomic<bool> misspeltSiteFrequencies_{false};
    std::atomic<int> stateCounties_{0};
    std::atomic<int> stateAgencies_{0};
    std::atomic<int> stateSystems_{0};
    std::atomic<int> trsBandPlanRows_{2};
    std::atomic<int> trsSites_{0};
    std::atomic<int> trsSiteFrequencies_{0};
    std::atomic<int> trsCategories_{0};
    std::atomic<int> trsTalkgroups_{0};
    size_t (*receive_)(struct soap*, char*, size_t) = nullptr;
    std::string currentBody_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, Failure> failures_;
    std::map<std::string, std::string> craftedAnswers_;
    std::vector<Request> requests_;
    bool stalling_ = false;
    bool stallsReleased_ = false;
};
