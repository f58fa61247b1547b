/*
 * Builds P-256 keys and X.509 certificates in memory with OpenSSL. Both public functions hold one
 * mutex, make an authority on its first use and keep it for the rest of the process, so the root
 * written to disk is the one that signs the trusted identities. A process calls
 * trustTestAuthority() before its TLS client loads the default roots, because OpenSSL looks up
 * SSL_CERT_FILE at that moment.
 */
#include "tests/support/https/TestAuthority.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testnet {

namespace {

struct Authority {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("could not make a test key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) throw std::runtime_error("could not make a certificate extension");
    // The certificate stores its own copy, at the end of its list (-1), so the extension is freed
    // here.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when null).
X509* makeCertificate(EVP_PKEY* key, const char* commonName, const Authority* issuer, bool authority) {
    static long serial = 1;
    X509* cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, the first that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from an hour ago, which tolerates a slightly slow clock, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert) : name);
    X509* issuerCert = issuer ? issuer->cert : cert;
    if (authority) {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        // A client that connects by address matches the IP entry here, not the common name.
        addExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last: the signature covers every field and extension set above.
    X509_sign(cert, issuer ? issuer->key : key, EVP_sha256());
    return cert;
}

Authority makeAuthority(const char* name) {
    Authority authority;
    authority.key = newKey();
    authority.cert = makeCertificate(authority.key, name, nullptr, true);
    return authority;
}

// Guards the serial counter in makeCertificate and the path in trustTestAuthority. The helpers
// above don't lock, so their callers must hold it.
std::mutex authorityMutex;

const Authority& trustedAuthority() {
    static Authority authority = makeAuthority("Veloran Test Authority");
    return authority;
}

const Authority& untrustedAuthority() {
    static Authority authority = makeAuthority("Untrusted Test Authority");
    return authority;
}

}  // namespace

std::string trustTestAuthority() {
    std::lock_guard<std::mutex> lock(authorityMutex);
    static std::string path;
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() / "veloran-test-ca.pem").string();
        FILE* out = std::fopen(path.c_str(), "w");
        if (!out) throw std::runtime_error("could not write the test authority");
        PEM_write_X509(out, trustedAuthority().cert);
        std::fclose(out);
    }
    setenv("SSL_CERT_FILE", path.c_str(), 1);
    // An inherited folder could add roots of its own to the lookup.
    unsetenv("SSL_CERT_DIR");
    return path;
}

ServerIdentity makeServerIdentity(bool trusted) {
    std::lock_guard<std::mutex> lock(authorityMutex);
    const Authority& issuer = trusted ? trustedAuthority() : untrustedAuthority();
    ServerIdentity identity;
    identity.key = newKey();
    // The certificate holds its own reference to the key, so the two are freed separately.
    identity.cert = makeCertificate(identity.key, "127.0.0.1", &issuer, false);
    return identity;
}

}  // namespace testnet
