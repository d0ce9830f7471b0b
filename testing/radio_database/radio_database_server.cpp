/*
 * Runs a gSOAP service on one background thread that takes one connection at a time, records what
 * arrives and lets a test choose how an operation is answered. Start binds a loopback port, wraps
 * the receive callback and launches Serve; during soap_serve an operation calls BeginOperation,
 * which records the request and either returns SOAP_OK or deals with the connection itself. Test
 * threads and the server thread share the request list, the failure settings and the stall flags
 * under mutex_, and changed_ announces new requests and stall changes. currentBody_ is touched by
 * the server thread alone, so it needs no lock.
 */
#include "testing/radio_database/radio_database_server.h"

#include "soapH.h"

#include <sys/socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

RadioDatabaseServer& OwningServer(soap* context) {
    return *static_cast<RadioDatabaseServer*>(context->user);
}

// Answers that break off or never come are written past gSOAP's own HTTP layer.
int SendRaw(soap* context, const std::string& bytes) {
    context->fsend(context, bytes.data(), bytes.size());
    // SOAP_STOP tells gSOAP that the answer is already dealt with, so it adds no response of its
    // own.
    return SOAP_STOP;
}

} // namespace

RadioDatabaseServer::RadioDatabaseServer() {
    Start(false);
}

RadioDatabaseServer::RadioDatabaseServer(const std::string& keyAndCertificateFile, const std::string& host)
    : host_(host) {
    soap_ = soap_new1(SOAP_C_UTFSTRING);
    if (soap_ssl_server_context(soap_, SOAP_SSL_NO_AUTHENTICATION, keyAndCertificateFile.c_str(), nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr) != SOAP_OK) {
        // A constructor that throws gets no destructor call, so the context has to be freed here.
        soap_free(soap_);
        soap_ = nullptr;
        throw std::runtime_error("the test server cannot use its certificate");
    }
    Start(true);
}

// Ignoring SIGPIPE applies to the whole process and outlasts this object. A context the HTTPS
// constructor has already prepared is kept, so its TLS setup survives.
void RadioDatabaseServer::Start(bool secure) {
    // A client that refuses the certificate closes while the server writes.
    std::signal(SIGPIPE, SIG_IGN);
    secure_ = secure;
    if (soap_ == nullptr) {
        soap_ = soap_new1(SOAP_C_UTFSTRING);
    }
    soap_->user = this;
    // The binding's table, named here so that a program of the server alone links it.
    soap_set_namespaces(soap_, namespaces);
    soap_->bind_flags = SO_REUSEADDR;
    // Wakes the accept loop every 20 ms so the destructor can stop it.
    soap_->accept_timeout = -20000;
    soap_->recv_timeout = 10;
    soap_->send_timeout = 10;
    // Port 0 lets the system pick a free port, so several servers can run side by side;
    // getsockname below finds out which one it was.
    if (!soap_valid_socket(soap_bind(soap_, "127.0.0.1", 0, 8))) {
        soap_free(soap_);
        soap_ = nullptr;
        throw std::runtime_error("the test server cannot listen");
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(soap_->master, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The original callback must be saved before it is replaced, because RecordingReceive calls it
    // through receive_.
    receive_ = soap_->frecv;
    soap_->frecv = &RadioDatabaseServer::RecordingReceive;
    // The thread starts last, since Serve uses the context and the callbacks set up above.
    thread_ = std::thread(&RadioDatabaseServer::Serve, this);
}

RadioDatabaseServer::~RadioDatabaseServer() {
    // stop_ is set before the waiters are woken, so a stall or trickle sees it and returns;
    // otherwise join could wait forever. The context is freed only once the thread has ended.
    stop_ = true;
    ReleaseStalls();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (soap_ != nullptr) {
        soap_destroy(soap_);
        soap_end(soap_);
        soap_free(soap_);
    }
}

std::string RadioDatabaseServer::Endpoint() const {
    return std::string(secure_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_) + "/soap";
}

size_t RadioDatabaseServer::RecordingReceive(soap* context, char* buffer, size_t length) {
    RadioDatabaseServer& server = OwningServer(context);
    const size_t received = server.receive_(context, buffer, length);
    server.currentBody_.append(buffer, received);
    return received;
}

void RadioDatabaseServer::Serve() {
    while (!stop_) {
        if (!soap_valid_socket(soap_accept(soap_))) {
            continue; // the accept time-out: look at stop_ again
        }
        // Cleared before any byte is read, so a recorded body never contains an earlier
        // connection's bytes.
        currentBody_.clear();
        // A failed handshake skips soap_serve and records no request, but the clean-up below still
        // runs and the loop carries on with the next client.
        if (!secure_ || soap_ssl_accept(soap_) == SOAP_OK) {
            soap_serve(soap_);
        }
        soap_destroy(soap_);
        soap_end(soap_);
        soap_closesock(soap_);
    }
}

void RadioDatabaseServer::SetFailure(Failure failure, const std::string& operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An entry for a named operation beats the "" entry even when it is None: after Http500 for ""
    // and None for "getUserData", only getUserData is answered normally.
    failures_[operation] = failure;
}

void RadioDatabaseServer::SetCraftedAnswer(const std::string& operation, std::string xml) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (xml.empty())
        craftedAnswers_.erase(operation);
    else
        craftedAnswers_[operation] = std::move(xml);
}

void RadioDatabaseServer::ReleaseStalls() {
    {
        // Changing the flag under the mutex keeps a waiter from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stallsReleased_ = true;
    }
    changed_.notify_all();
}

std::vector<RadioDatabaseServer::Request> RadioDatabaseServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t RadioDatabaseServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

bool RadioDatabaseServer::WaitForRequests(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

bool RadioDatabaseServer::WaitForStall(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // stalling_ is true only while a request is held, so this has to be called before
    // ReleaseStalls; a stall that begins after the release is never seen here.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return stalling_; });
}

// Returns SOAP_OK when the operation should go on to fill in its own answer, and another gSOAP
// status when the chosen failure or crafted answer has settled the matter. authInfoObject may be
// null, but otherwise must point to an ns1__authInfo.
int RadioDatabaseServer::BeginOperation(soap* context, const char* operation,
                                        std::map<std::string, std::string> elements,
                                        const void* authInfoObject) {
    Request request;
    request.operation = operation;
    request.elements = std::move(elements);
    request.body = currentBody_;
    if (const auto* authInfo = static_cast<const ns1__authInfo*>(authInfoObject)) {
        request.hasAuthInfo = true;
        // A std::string cannot be built from a null pointer, so a missing member is recorded as ""
        // and looks the same as an empty one.
        auto text = [](const char* value) { return std::string(value ? value : ""); };
        request.elements["authInfo.username"] = text(authInfo->username);
        request.elements["authInfo.password"] = text(authInfo->password);
        request.elements["authInfo.appKey"] = text(authInfo->appKey);
        request.elements["authInfo.version"] = text(authInfo->version);
        request.elements["authInfo.style"] = text(authInfo->style);
    }
    Failure failure = Failure::None;
    std::string crafted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recording comes before any failure is acted on, so requests that fail or stall are
        // counted too. The same lock covers the lookups, which gives one consistent view of the
        // settings.
        requests_.push_back(std::move(request));
        if (auto found = craftedAnswers_.find(operation); found != craftedAnswers_.end())
            crafted = found->second;
        if (auto found = failures_.find(operation); found != failures_.end()) {
            failure = found->second;
        } else if (auto every = failures_.find(""); every != failures_.end()) {
            failure = every->second;
        }
    }
    changed_.notify_all();
    // A crafted answer wins over any failure set for the same operation.
    if (!crafted.empty())
        return SendRaw(context,
                       "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                           std::to_string(crafted.size()) + "\r\nConnection: close\r\n\r\n" + crafted);

    switch (failure) {
    case Failure::None:
        return SOAP_OK;
    case Failure::SoapFault:
        return soap_sender_fault(context, "Account not valid", nullptr);
    case Failure::Http500:
        return SendRaw(
            context, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    case Failure::MalformedXml: {
        // Content-Length matches the bytes really sent, so the client receives a complete HTTP
        // body and fails in its XML parser, not on a short read.
        const std::string body = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="
                                 "\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><ns1:broken";
        return SendRaw(context, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    case Failure::Stall: {
        std::unique_lock<std::mutex> lock(mutex_);
        stalling_ = true;
        changed_.notify_all();
        // Waiting gives up the mutex, so tests can still read the requests and release the stall.
        // Meanwhile the single server thread accepts no other connection.
        changed_.wait(lock, [&] { return stallsReleased_ || stop_; });
        stalling_ = false;
        return SOAP_STOP;
    }
    case Failure::CutConnection:
        ::shutdown(context->socket, SHUT_RDWR);
        return SOAP_STOP;
    case Failure::Trickle: {
        // Without a Content-Length the body lasts until the connection closes, so the client keeps
        // reading blanks.
        const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n";
        if (context->fsend(context, header.data(), header.size()) != SOAP_OK) return SOAP_STOP;
        std::unique_lock<std::mutex> lock(mutex_);
        // The pace of the trickle, not a wait for anything.
        while (!changed_.wait_for(lock, std::chrono::milliseconds(10),
                                  [&] { return stallsReleased_ || stop_; })) {
            // The mutex is dropped while sending, so a slow client cannot block the threads that
            // call Requests or ReleaseStalls.
            lock.unlock();
            const bool sent = context->fsend(context, " ", 1) == SOAP_OK;
            lock.lock();
            if (!sent) break; // the client went
        }
        return SOAP_STOP;
    }
    }
    return SOAP_OK;
}
