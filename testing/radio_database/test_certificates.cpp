/*
 * Makes short-lived TLS certificates for tests and writes them as PEM files into a given folder.
 * The constructor creates a CA and stores it with its key; Issue later reads that pair back to
 * sign a server certificate, or lets the server's own key sign it. Both paths build on
 * NewCertificate, then set the issuer and extensions, and sign last because the signature covers
 * everything before it. Failures in making keys or extensions, signing, or opening or writing
 * files throw std::runtime_error.
 */
#include "testing/radio_database/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        throw std::runtime_error("cannot make a test key");
    }
    return KeyPtr(key, &EVP_PKEY_free);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // The context names issuer and subject for extension values that refer to them; a self-signed
    // certificate is passed as both.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        throw std::runtime_error("cannot make a certificate extension");
    }
    // X509_add_ext stores a copy, appended because of the -1, so the extension made here must
    // still be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Returns an unsigned certificate with no issuer name; the caller has to set that and sign. The
// certificate holds its own reference to the key, so the caller's KeyPtr stays the owner of its
// own.
CertPtr NewCertificate(EVP_PKEY* key, const std::string& commonName, int serial) {
    CertPtr certificate(X509_new(), &X509_free);
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Validity starts an hour in the past to tolerate small clock differences and ends 604800
    // seconds, or seven days, from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

// Writes the key, if there is one, unencrypted and ahead of the certificate. Issue depends on that
// order when it reads the CA back.
void WritePem(const std::string& path, EVP_PKEY* key, X509* certificate) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    bool ok = true;
    if (key != nullptr) {
        ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    }
    ok = ok && PEM_write_X509(file, certificate) == 1;
    std::fclose(file);
    if (!ok) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

// The folder must already exist, since fopen creates files but no directories.
TestCertificates::TestCertificates(std::string folder) : folder_(std::move(folder)) {
    KeyPtr key = NewKey();
    CertPtr ca = NewCertificate(key.get(), "Veltrim Test CA", serial_++);
    // Subject and issuer are the same name, which makes this a self-signed root.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    if (X509_sign(ca.get(), key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign the test CA");
    }
    caFile_ = folder_ + "/ca.pem";
    caKeyFile_ = folder_ + "/ca-key.pem";
    // ca.pem holds the certificate alone, for clients to trust, while ca-key.pem also holds the
    // private key that Issue needs.
    WritePem(caFile_, nullptr, ca.get());
    WritePem(caKeyFile_, key.get(), ca.get());
}

TestCertificates::ServerIdentity TestCertificates::IssueServer(const std::string& host) {
    return Issue(host, true);
}

// The CA takes no part here, so a client that trusts only ca.pem rejects the result.
TestCertificates::ServerIdentity TestCertificates::SelfSigned(const std::string& host) {
    return Issue(host, false);
}

TestCertificates::ServerIdentity TestCertificates::Issue(const std::string& host, bool byCa) {
    KeyPtr key = NewKey();
    // The serial also goes into the file name, so two certificates for the same host do not
    // overwrite each other: serial 5 gives server-5.pem.
    const int serial = serial_++;
    CertPtr certificate = NewCertificate(key.get(), host, serial);

    KeyPtr caKey(nullptr, &EVP_PKEY_free);
    CertPtr ca(nullptr, &X509_free);
    if (byCa) {
        FILE* file = std::fopen(caKeyFile_.c_str(), "r");
        if (file == nullptr) {
            throw std::runtime_error("cannot read the test CA");
        }
        // PEM reads skip blocks of other types, so reading the certificate first would run past
        // the key.
        caKey.reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
        ca.reset(PEM_read_X509(file, nullptr, nullptr, nullptr));
        std::fclose(file);
        if (!caKey || !ca) {
            throw std::runtime_error("cannot read the test CA");
        }
        // The issuer must equal the CA's subject, or a client cannot build the chain to ca.pem.
        X509_set_issuer_name(certificate.get(), X509_get_subject_name(ca.get()));
    } else {
        X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    }
    // Sixteen bytes fit an IPv6 address; only inet_pton's verdict is used, not the bytes.
    unsigned char address[16];
    const bool isAddress =
        inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
    const std::string altName = (isAddress ? "IP:" : "DNS:") + host;
    X509* issuer = byCa ? ca.get() : certificate.get();
    AddExtension(certificate.get(), issuer, NID_subject_alt_name, altName.c_str());
    AddExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
    if (X509_sign(certificate.get(), byCa ? caKey.get() : key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign a test certificate");
    }
    ServerIdentity identity;
    identity.keyAndCertificateFile = folder_ + "/server-" + std::to_string(serial) + ".pem";
    // Key and certificate share one file, the form the HTTPS constructor of RadioDatabaseServer
    // takes.
    WritePem(identity.keyAndCertificateFile, key.get(), certificate.get());
    return identity;
}
