#include "mfc/precompiled.h"

#include "web_database/web_service.h"

#include "dravik/protected_data.h"
#include "dravik/scan_app.h"
#include "web_database/answer_deadline.h"
#include "web_database/answer_guard.h"
#include "web_database/radio_database_binding.h"
#include "web_database/soap/decoding_budget.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The service's values. They belong together: a service answers under its own namespace and
// action prefix, and knows the programs by their key.
constexpr const char* kDefaultEndpoint = "https://radio-database.example/soap/v5";
constexpr const char* kDefaultActionPrefix = "urn:veltrim:radio-database";
constexpr const char* kDefaultNamespace = "urn:veltrim:radio-database";
constexpr const char* kDefaultAppKey = "51376420";

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsLoopbackHost(const std::string& host) {
    if (Lowercase(host) == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// "host:port" of a proxy variable (with or without a scheme, user or trailing path).
bool ParseProxy(const std::string& value, std::string* host, int* port) {
    std::string rest = value;
    if (auto scheme = rest.find("://"); scheme != std::string::npos) {
        rest = rest.substr(scheme + 3);
    }
    if (auto at = rest.rfind('@'); at != std::string::npos) {
        rest = rest.substr(at + 1);
    }
    rest = rest.substr(0, rest.find('/'));
    *port = 80;
    if (auto colon = rest.rfind(':'); colon != std::string::npos && rest.find(']') == std::string::npos) {
        *port = std::atoi(rest.c_str() + colon + 1);
        rest = rest.substr(0, colon);
    }
    *host = rest;
    return !host->empty() && *port > 0 && *port < 65536;
}

// no_proxy: a comma-separated list of host names or domain suffixes; "*" for every host.
bool NoProxyFor(const std::string& host) {
    const char* list = std::getenv("no_proxy");
    if (list == nullptr) {
        list = std::getenv("NO_PROXY");
    }
    if (list == nullptr) {
        return false;
    }
    const std::string lowered = Lowercase(host);
    std::string entries = list;
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(',', start);
        std::string entry =
            Lowercase(entries.substr(start, end == std::string::npos ? std::string::npos : end - start));
        entry.erase(0, entry.find_first_not_of(' '));
        entry.erase(entry.find_last_not_of(' ') + 1);
        if (entry == "*") {
            return true;
        }
        if (!entry.empty() && entry.front() == '.') {
            entry.erase(0, 1);
        }
        if (!entry.empty() &&
            (lowered == entry || (lowered.size() > entry.size() &&
                                  lowered.compare(lowered.size() - entry.size(), entry.size(), entry) == 0 &&
                                  lowered[lowered.size() - entry.size() - 1] == '.'))) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

std::string Setting(CScanApp& app, const char* key, const char* fallback) {
    std::string value = app.GetProfileStringA(kSystemBuilderSection, key, "");
    return value.empty() ? fallback : value;
}

} // namespace

WebServiceSettings DefaultWebServiceSettings() {
    WebServiceSettings settings;
    settings.endpoint = kDefaultEndpoint;
    settings.actionPrefix = kDefaultActionPrefix;
    settings.namespaceUri = kDefaultNamespace;
    settings.appKey = kDefaultAppKey;
    return settings;
}

WebServiceSettings ReadWebServiceSettings(CScanApp& app) {
    WebServiceSettings settings = DefaultWebServiceSettings();
    settings.appKey = Setting(app, "AppKey", kDefaultAppKey);
    // A profile someone else could have written names no service: the store gives none of its
    // values that name a place (dravik/profile_trust.h).
    settings.endpoint = Setting(app, "Endpoint", kDefaultEndpoint);
    settings.actionPrefix = Setting(app, "ActionPrefix", kDefaultActionPrefix);
    settings.namespaceUri = Setting(app, "Namespace", kDefaultNamespace);
    return settings;
}

std::string EndpointHost(const std::string& endpoint) {
    // The transport's own parser, on a context of its own, so that the host judged here is
    // the one it connects to.
    struct soap* scratch = soap_new();
    if (scratch == nullptr) return {};
    soap_set_endpoint(scratch, endpoint.c_str());
    const bool userPart = scratch->userid != nullptr || endpoint.find('@') != std::string::npos;
    std::string host = userPart ? std::string() : std::string(scratch->host);
    soap_end(scratch);
    soap_free(scratch);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

bool EndpointCarriesCredentialsSafely(const std::string& endpoint) {
    const std::string lowered = Lowercase(endpoint);
    const std::string host = EndpointHost(endpoint);
    if (host.empty()) return false;
    if (StartsWith(lowered, "https://")) return true;
    return StartsWith(lowered, "http://") && IsLoopbackHost(host);
}

std::string PasswordPlace(const std::string& endpoint) {
    const std::string place = SecretPlace(kSystemBuilderSection, "Password");
    if (endpoint.empty()) return place;
    return place + "@" + Lowercase(EndpointHost(endpoint));
}

bool TakesOlderPasswords(const WebServiceSettings& settings) {
    return settings.endpoint == kDefaultEndpoint;
}

SoapSession::SoapSession(const WebServiceSettings& settings) : settings_(settings) {
    // TLS writes go through write(), which raises SIGPIPE when the server has closed the
    // connection; the program must see an error there, not end.
    static std::once_flag ignorePipeSignal;
    std::call_once(ignorePipeSignal, [] { std::signal(SIGPIPE, SIG_IGN); });
    soap_ = soap_new1(SOAP_C_UTFSTRING);
    PrepareDecodingContext(soap_, *this);
    soap_->connect_timeout = settings_.connectTimeoutSeconds;
    soap_->recv_timeout = settings_.receiveTimeoutSeconds;
    soap_->send_timeout = settings_.receiveTimeoutSeconds;
    BoundAnswerTime(soap_, settings_.answerTimeoutSeconds);

    // The service's namespace is a setting: the generated table with ns1 replaced.
    for (const Namespace* entry = namespaces; entry->id != nullptr; ++entry) {
        namespaces_.push_back(*entry);
        if (std::strcmp(entry->id, "ns1") == 0) {
            namespaces_.back().ns = settings_.namespaceUri.c_str();
            namespaces_.back().in = nullptr;
        }
    }
    namespaces_.push_back(Namespace{nullptr, nullptr, nullptr, nullptr});
    soap_set_namespaces(soap_, namespaces_.data());

    const bool secure = StartsWith(Lowercase(settings_.endpoint), "https://");
    if (secure) {
        const char* caFile = settings_.caFile.empty() ? nullptr : settings_.caFile.c_str();
        if (soap_ssl_client_context(soap_, SOAP_SSL_DEFAULT, nullptr, nullptr, caFile, nullptr, nullptr) !=
            SOAP_OK) {
            setupError_ = soap_->error ? soap_->error : SOAP_SSL_ERROR;
        } else if (caFile == nullptr &&
                   (soap_->ctx == nullptr || SSL_CTX_set_default_verify_paths(soap_->ctx) != 1)) {
            setupError_ = SOAP_SSL_ERROR;
        }
    }

    const std::string host = EndpointHost(settings_.endpoint);
    if (!IsLoopbackHost(host) && !NoProxyFor(host)) {
        const char* proxy = std::getenv(secure ? "https_proxy" : "http_proxy");
        if (proxy == nullptr) {
            proxy = std::getenv(secure ? "HTTPS_PROXY" : "HTTP_PROXY");
        }
        int port = 0;
        if (proxy != nullptr && ParseProxy(proxy, &proxyHost_, &port)) {
            soap_->proxy_host = proxyHost_.c_str();
            soap_->proxy_port = port;
        }
    }
}

SoapSession::~SoapSession() {
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

void PrepareDecodingContext(struct soap* context, const SoapSession& session, AnswerGuarding guarding) {
    soap_set_mode(context, SOAP_C_UTFSTRING);
    // Lax decoding: unknown elements are skipped, missing ones keep their defaults.
    soap_clr_imode(context, SOAP_XML_STRICT);
    // An answer, a string in it and an array in it are bounded: the service's largest answers
    // (a county's frequencies) are a few megabytes, and the decoder's own limits are 2 GB and
    // unbounded strings.
    context->recv_maxlength = kMaxAnswerBytes;
    context->maxlength = kMaxAnswerStringBytes;
    context->maxoccurs = kMaxAnswerElements;
    // What the decoder's limits leave open (all strings and arrays together, the time its
    // readers take) it counts as it builds, and gives the answer up past the budget.
    BoundDecoding(context);
    // Markup no answer of the service holds is refused before the decoder reads a byte.
    if (guarding == AnswerGuarding::On) GuardAnswers(context);
    if (session.Context() != nullptr && session.Context() != context) {
        soap_set_namespaces(context, session.Context()->namespaces);
    }
}

std::string ServiceSite(const std::string& endpoint) {
    const auto scheme = endpoint.find("://");
    if (scheme == std::string::npos) return {};
    return endpoint.substr(0, endpoint.find('/', scheme + 3));
}
