#include "tests/support/https/HttpsTestServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <strings.h>

#include <httplib.h>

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
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when null).
X509* makeCertificate(EVP_PKEY* key, const char* commonName, const Authority* issuer, bool authority) {
    static long serial = 1;
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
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
        addExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    }
    X509_sign(cert, issuer ? issuer->key : key, EVP_sha256());
    return cert;
}

Authority makeAuthority(const char* name) {
    Authority authority;
    authority.key = newKey();
    authority.cert = makeCertificate(authority.key, name, nullptr, true);
    return authority;
}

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
    unsetenv("SSL_CERT_DIR");
    return path;
}

std::string Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

void serveOneClipIndex(HttpsTestServer& server) {
    const std::string base = server.baseUrl();
    const std::string index = R"([{"id":"clip-1","name":"Counting","filename":"counting.mp4","url":")" + base +
                              R"(/clips/counting.mp4","thumbnailUrl":")" + base +
                              R"(/thumbs/counting.png","thumbnailFilename":"counting.png","category":"Test"}])";
    server.on("GET", "/api/media", [index](const Request&) { return Reply(200, index); });
    server.on("GET", "/thumbs/counting.png", [](const Request&) { return Reply(200, "PNG"); });
}

Reply rangeReply(const Request& request, const std::string& bytes, const std::string& contentType) {
    Reply reply;
    reply.contentType = contentType;
    unsigned long long start = 0;
    const std::string range = request.header("Range");
    if (!range.empty() && std::sscanf(range.c_str(), "bytes=%llu-", &start) == 1) {
        if (start >= bytes.size()) {
            reply.status = 416;
            reply.body.clear();
            return reply;
        }
        reply.status = 206;
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                       std::to_string(bytes.size() - 1) + "/" +
                                                       std::to_string(bytes.size()));
        reply.body = bytes.substr(start);
        return reply;
    }
    reply.body = bytes;
    return reply;
}

struct HttpsTestServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Handler> handlers;
    std::vector<Request> requests;
    // Set when the server stops: endless replies end.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);

    void answer(const httplib::Request& incoming, httplib::Response& response) {
        // The replies carry their own ranges: the library must not cut them again.
        const_cast<httplib::Request&>(incoming).ranges.clear();
        Request request{incoming.method, incoming.target, incoming.path, incoming.body, {}, {}};
        for (const auto& [name, value] : incoming.headers) request.headers.emplace(name, value);
        for (const auto& [name, file] : incoming.files) request.form[name] = {file.content, file.filename, file.content_type};
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
            auto it = handlers.find({incoming.method, incoming.path});
            if (it != handlers.end()) handler = it->second;
        }
        if (!handler) {
            response.status = 404;
            response.set_content("{\"error\":\"not found\"}", "application/json");
            return;
        }
        Reply reply = handler(request);
        if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name.c_str(), value);
        if (reply.truncateAt >= 0) {
            const size_t sent = static_cast<size_t>(reply.truncateAt);
            response.set_content_provider(reply.body.size(), reply.contentType.c_str(),
                                          [body = reply.body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset < sent) sink.write(body.data() + offset, sent - offset);
                                              return false;
                                          });
            return;
        }
        const size_t piece = std::max<size_t>(1, reply.pieceBytes);
        if (reply.endless && !reply.body.empty()) {
            response.set_chunked_content_provider(
                reply.contentType.c_str(),
                [body = reply.body, pause = reply.pieceDelayMs, piece, stopping = stopping](size_t offset,
                                                                                       httplib::DataSink& sink) {
                    if (*stopping) return false;
                    if (offset > 0 && pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                    const size_t at = offset % body.size();
                    return sink.write(body.data() + at, std::min(piece, body.size() - at));
                });
            return;
        }
        if (reply.pieceDelayMs > 0) {
            response.set_content_provider(reply.body.size(), reply.contentType.c_str(),
                                          [body = reply.body, pause = reply.pieceDelayMs, piece](
                                              size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                                              return sink.write(body.data() + offset, std::min(piece, body.size() - offset));
                                          });
            return;
        }
        response.set_content(reply.body, reply.contentType.c_str());
    }
};

HttpsTestServer::HttpsTestServer(bool trusted) : impl_(std::make_unique<Impl>()) {
    {
        std::lock_guard<std::mutex> lock(authorityMutex);
        const Authority& issuer = trusted ? trustedAuthority() : untrustedAuthority();
        EVP_PKEY* key = newKey();
        X509* cert = makeCertificate(key, "127.0.0.1", &issuer, false);
        impl_->server = std::make_unique<httplib::SSLServer>(cert, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    auto route = [this](const httplib::Request& request, httplib::Response& response) { impl_->answer(request, response); };
    impl_->server->Get(".*", route);
    impl_->server->Post(".*", route);
    port_ = impl_->server->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server could not bind");
    thread_ = std::thread([this] { impl_->server->listen_after_bind(); });
    for (int i = 0; i < 1000 && !impl_->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HttpsTestServer::~HttpsTestServer() {
    *impl_->stopping = true;
    impl_->server->stop();
    if (thread_.joinable()) thread_.join();
}

void HttpsTestServer::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->handlers[{method, path}] = std::move(handler);
}

std::string HttpsTestServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<Request> HttpsTestServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

std::vector<Request> HttpsTestServer::requestsTo(const std::string& path) const {
    std::vector<Request> matching;
    for (auto& request : requests())
        if (request.path == path) matching.push_back(request);
    return matching;
}

void HttpsTestServer::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
}

}  // namespace testnet
