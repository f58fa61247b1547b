#pragma once
// The test certificate authorities of the tests' TLS servers, made at run time (nothing is
// committed): the trusted one, which trustTestAuthority() makes the root a process trusts, and an
// untrusted one made the same way.
#include <string>

#include <openssl/types.h>

namespace testnet {

// Writes the test authority's certificate into the temporary folder (once per process) and
// points SSL_CERT_FILE at it; returns the file's path.
std::string trustTestAuthority();

// A fresh key and a certificate for 127.0.0.1 and localhost, signed by the trusted authority or
// by the untrusted one; the caller frees both.
struct ServerIdentity {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};
ServerIdentity makeServerIdentity(bool trusted);

}  // namespace testnet
