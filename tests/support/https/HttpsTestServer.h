#pragma once
// A real HTTPS server on 127.0.0.1 for tests. Its certificate is signed by the test certificate
// authority (TestAuthority.h), which trustTestAuthority() makes the trusted root through
// SSL_CERT_FILE; an untrusted server presents one of the untrusted authority. Handlers answer exact
// paths; every request is recorded.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/https/TestAuthority.h"

namespace testnet {

struct FormField {
    std::string content;
    std::string fileName;
    std::string contentType;
};

struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> headers;  // names as sent
    std::map<std::string, FormField> form;
    std::string header(const std::string& name) const;  // any case
};

struct Reply {
    Reply() = default;
    Reply(int status, std::string body) : status(status), body(std::move(body)) {}

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Announce the whole body but send only this many bytes, then drop the connection.
    long truncateAt = -1;
    int delayMs = 0;  // wait before answering
    int pieceDelayMs = 0;  // send the body in small pieces with this pause before each but the first
    size_t pieceBytes = 512;  // the size of those pieces
    // Send the body again and again, chunked, for as long as the client reads (a hostile or
    // broken server's endless reply); with pieceDelayMs, a trickle.
    bool endless = false;
};

using Handler = std::function<Reply(const Request&)>;

// The reply to a request for `bytes` that honours its "Range: bytes=N-" (206 with Content-Range,
// 416 past the end); 200 with the whole body without a range.
Reply rangeReply(const Request& request, const std::string& bytes, const std::string& contentType);

class HttpsTestServer;

// The clip library's index of one clip: id "clip-1", name "Counting", category "Test", its file at
// /clips/counting.mp4 (the test serves that) and its thumbnail at /thumbs/counting.png (served
// here, "PNG").
void serveOneClipIndex(HttpsTestServer& server);

class HttpsTestServer {
public:
    explicit HttpsTestServer(bool trusted = true);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Answers `method` requests for the exact path (replacing an earlier handler); any thread.
    void on(const std::string& method, const std::string& path, Handler handler);
    int port() const { return port_; }
    std::string baseUrl() const;  // "https://127.0.0.1:<port>"

    std::vector<Request> requests() const;
    std::vector<Request> requestsTo(const std::string& path) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace testnet
