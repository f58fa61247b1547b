#pragma once
// A TLS server on 127.0.0.1 whose replies are bytes a test writes itself: the replies no HTTP
// server sends (a head that trickles or never ends, broken framing). Its certificate is signed by
// the trusted test authority (TestAuthority.h). Each connection has a thread of its own: it reads
// the request's head (up to its blank line), hands it to the writer, and closes the connection
// once the writer returns.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace testnet {

class RawReplyServer {
public:
    // Writes the bytes on the connection; false once the client has gone or the server stops.
    using Send = std::function<bool(std::string_view bytes)>;
    using Writer = std::function<void(const std::string& requestHead, const Send& send)>;

    explicit RawReplyServer(Writer writer);
    // Stops: every send fails from then on, and the connections' threads are joined.
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;  // "https://127.0.0.1:<port>"
    // The bytes of replies written so far, on every connection.
    uint64_t bytesSent() const { return sent_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::atomic<uint64_t> sent_{0};
};

}  // namespace testnet
