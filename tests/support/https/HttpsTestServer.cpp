/*
 * Runs an httplib TLS server on a thread of its own and answers from a table of handlers that
 * tests fill by method and path. The library passes GET and POST requests for whatever path to one
 * function, which records the request, looks up the handler, and turns its Reply into a plain, cut
 * short, endless or slow response. The handler table and the recorded requests are shared between
 * the test and the server's threads under one mutex. The destructor raises a stop flag before it
 * stops the server, so that endless replies end too.
 */
#include "tests/support/https/HttpsTestServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <strings.h>

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace testnet {

// Returns the first match, or an empty string when there is none, so a header sent without a value
// looks the same as a missing one.
std::string Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

// The index needs full links, and the port differs from server to server, so the text is put
// together from baseUrl() here and copied into the handler.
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
        // For ten bytes, "bytes=4-" gives 206 with "bytes 4-9/10" and six bytes, while "bytes=10-"
        // gives 416. Empty content ends here for every start, so size() - 1 below cannot wrap
        // round.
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
    // Guards handlers and requests; hold it for each access to either.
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
        // When a form repeats a field name, the later one replaces the earlier.
        for (const auto& [name, file] : incoming.files) request.form[name] = {file.content, file.filename, file.content_type};
        Handler handler;
        {
            // The request is recorded before the lookup, so one that ends in 404 is recorded as
            // well. The handler is copied out and called after the lock is released: a slow
            // handler holds up no other request, it may itself call on() or requests(), and
            // replacing it meanwhile does not disturb this call.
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
        // The cases are tried in order: truncateAt wins over endless, and endless over a plain
        // pieceDelayMs. Here the full body size is announced as the length, and returning false
        // makes the library give up the connection before that length is reached.
        if (reply.truncateAt >= 0) {
            const size_t sent = static_cast<size_t>(reply.truncateAt);
            response.set_content_provider(reply.body.size(), reply.contentType.c_str(),
                                          [body = reply.body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset < sent) sink.write(body.data() + offset, sent - offset);
                                              return false;
                                          });
            return;
        }
        // At least one byte, because a piece of zero would never move the offset forward.
        const size_t piece = std::max<size_t>(1, reply.pieceBytes);
        if (reply.endless && !reply.body.empty()) {
            response.set_chunked_content_provider(
                reply.contentType.c_str(),
                [body = reply.body, pause = reply.pieceDelayMs, piece, stopping = stopping](size_t offset,
                                                                                       httplib::DataSink& sink) {
                    if (*stopping) return false;
                    if (offset > 0 && pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                    // The offset counts all bytes sent so far, so the remainder is the place in
                    // the body. With 1000 bytes and pieces of 512, the first piece starts at 0,
                    // the second at 512 with the 488 bytes left, and the third at 0 again.
                    const size_t at = offset % body.size();
                    return sink.write(body.data() + at, std::min(piece, body.size() - at));
                });
            return;
        }
        if (reply.pieceDelayMs > 0) {
            // The length is announced here, so the library calls again with a larger offset until
            // the whole body has gone.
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
    const ServerIdentity identity = makeServerIdentity(trusted);
    impl_->server = std::make_unique<httplib::SSLServer>(identity.cert, identity.key);
    // The TLS context holds its own references to the certificate and key, so the ones made here
    // can be released.
    X509_free(identity.cert);
    EVP_PKEY_free(identity.key);
    auto route = [this](const httplib::Request& request, httplib::Response& response) { impl_->answer(request, response); };
    impl_->server->Get(".*", route);
    impl_->server->Post(".*", route);
    // Binding happens before the thread starts, so port() and baseUrl() are valid once the
    // constructor returns.
    port_ = impl_->server->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server could not bind");
    thread_ = std::thread([this] { impl_->server->listen_after_bind(); });
    // Waits for the accept loop to run, for about two seconds at most (1000 times 2 ms), and then
    // carries on either way.
    for (int i = 0; i < 1000 && !impl_->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The flag must be set before the join: a thread sending an endless reply leaves its loop only
// when it sees the flag or the client stops reading.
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
    // Loops over a copy that requests() takes under the lock, so the lock is not held while
    // filtering.
    for (auto& request : requests())
        if (request.path == path) matching.push_back(request);
    return matching;
}

// Forgets the recorded requests only; the handlers stay in place.
void HttpsTestServer::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
}

}  // namespace testnet
