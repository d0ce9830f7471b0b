// Where and how the radio database web service is reached: its settings (section
// "SystemBuilder" of the application profile, defaults here) and the SOAP session that the
// System Builder shares with its queries.
//
// The account's credentials travel in every request, so they go only over HTTPS with the
// server's certificate and host name verified against the system's CA store; a plain http
// endpoint is accepted for a loopback host alone (a local test server). Nothing of the
// traffic is logged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct soap;
struct Namespace;
class CScanApp;

struct WebServiceSettings {
    std::string endpoint;
    std::string actionPrefix; // the SOAP action of an operation is prefix + "#" + its name
    std::string namespaceUri; // the service's namespace (prefix ns1)
    std::string appKey;       // the application key, 8 decimal digits
    // Certificates of the CAs to trust, in one PEM file; empty: the system's CA store.
    std::string caFile;
    int connectTimeoutSeconds = 5;
    // Bounds a call that connected but gets no answer, so a stalled server cannot hold a
    // query (and the window's reset or close behind it) for ever.
    int receiveTimeoutSeconds = 30;
    // Bounds the whole answer, from the request to its last byte (answer_deadline.h): a server
    // that trickles holds a query no longer than this. A county's frequencies, the largest answers
    // at a few megabytes, come within it over a link of 512 kbit/s.
    int answerTimeoutSeconds = 120;
};

inline constexpr const char* kSystemBuilderSection = "SystemBuilder";

// The defaults, for a profile that holds no value.
WebServiceSettings DefaultWebServiceSettings();
// The profile's values ("Endpoint", "ActionPrefix", "Namespace", "AppKey"), defaults where
// a key is missing or empty. The first three decide where the account's credentials go: a
// profile that someone other than the user (or root) could have written gives none of them
// (dravik/profile_trust.h), and the built-in service is used.
WebServiceSettings ReadWebServiceSettings(CScanApp& app);

// True when the credentials may be sent to `endpoint`: an https URL, or an http URL whose
// host is a loopback address ("localhost", 127.x.x.x, "::1"); never a URL with a user part.
bool EndpointCarriesCredentialsSafely(const std::string& endpoint);
// The host the SOAP transport connects to for `endpoint`, read by its own parser; "" when
// there is none, or the URL has a user part (an "@": the host would not be what it seems).
std::string EndpointHost(const std::string& endpoint);
// Where the account's password is stored protected: bound to its profile key and to the
// endpoint's host, so that it cannot be decrypted for another service. PasswordPlace("")
// is the binding of older versions (the key alone).
std::string PasswordPlace(const std::string& endpoint);
// Whether a password protected by older versions for its profile key alone may be taken (and
// stored again for this service's host): for the built-in service only. That binding does not
// say which service it was meant for, and a configured endpoint may not be the user's choice.
bool TakesOlderPasswords(const WebServiceSettings& settings);
// The service's web site: the endpoint's scheme and host ("https://host").
std::string ServiceSite(const std::string& endpoint);

// One gSOAP context with the transport set up: UTF-8 strings, lax XML, the time-outs and the
// answer's deadline, HTTPS verification, the proxy of https_proxy/http_proxy unless no_proxy names
// the host, and the namespace table with the configured service namespace. The queries share it,
// one at a time; each takes what its answer built with it (query_thread.h), and the session keeps
// nothing of an answer.
class SoapSession {
public:
    explicit SoapSession(const WebServiceSettings& settings);
    ~SoapSession();
    SoapSession(const SoapSession&) = delete;
    SoapSession& operator=(const SoapSession&) = delete;

    struct soap* Context() const {
        return soap_;
    }
    const WebServiceSettings& Settings() const { return settings_; }
    // 0, or the gSOAP error code of a transport that could not be set up (such as a CA file
    // that cannot be read); a query then fails with it without sending.
    int SetupError() const { return setupError_; }

private:
    WebServiceSettings settings_;
    struct soap* soap_ = nullptr;
    std::string proxyHost_;
    std::vector<Namespace> namespaces_;
    int setupError_ = 0;
};

// What one answer may hold: its bytes, a string's bytes and an array's elements. Past them the
// answer fails to decode (SOAP_EOM, SOAP_LENGTH, SOAP_OCCURS) and is shown as an error. The
// bounds of its markup are in answer_guard.h.
inline constexpr unsigned long long kMaxAnswerBytes = 64ull << 20;
inline constexpr long kMaxAnswerStringBytes = 1l << 20;
inline constexpr size_t kMaxAnswerElements = 20000;

// Whether the answer guard reads an answer before the decoder does. Without it the decoder's budget
// (soap/decoding_budget.h) alone bounds what an answer costs.
enum class AnswerGuarding { On, Off };

// Sets up an own (private, per-query) context the same way as far as decoding goes, the
// decoder's budget and the answer guard included.
void PrepareDecodingContext(struct soap* context, const SoapSession& session,
                            AnswerGuarding guarding = AnswerGuarding::On);
