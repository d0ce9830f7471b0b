// A certificate authority made on the spot, and server certificates it signs, written as
// PEM files into a folder, for tests of HTTPS verification.
//
//   TestCertificates certificates(home.PathInside("tls"));
//   auto server = certificates.IssueServer("localhost");       // signed by the test CA
//   auto stranger = certificates.SelfSigned("localhost");      // signed by nobody we trust
//   settings.caFile = certificates.CaFile();
#pragma once

#include <string>

class TestCertificates {
public:
    // Makes the CA (key and certificate) in `folder`; throws std::runtime_error on failure.
    explicit TestCertificates(std::string folder);

    const std::string& CaFile() const { return caFile_; }

    // A PEM file holding a server's private key and certificate, as gSOAP's server reads it.
    struct ServerIdentity {
        std::string keyAndCertificateFile;
    };
    // A server certificate for `host` (name, or address as text) signed by the test CA.
    ServerIdentity IssueServer(const std::string& host);
    // One for `host` that signs itself.
    ServerIdentity SelfSigned(const std::string& host);

private:
    ServerIdentity Issue(const std::string& host, bool byCa);

    std::string folder_;
    std::string caFile_;
    std::string caKeyFile_;
    int serial_ = 1;
};
