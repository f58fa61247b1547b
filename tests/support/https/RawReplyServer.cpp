/*
 * Serves TLS connections whose reply bytes are written entirely by a callback, with no HTTP
 * library in between. One acceptor thread polls the listening socket and starts a thread for each
 * connection, which does the handshake, reads the request's head and hands it to the writer with a
 * function for sending bytes. Socket time-outs bring blocked threads back to check the stop flag,
 * which is what lets the destructor join them all.
 */
#include "tests/support/https/RawReplyServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <list>
#include <stdexcept>
#include <thread>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "tests/support/https/TestAuthority.h"

namespace testnet {

struct RawReplyServer::Impl {
    Writer writer;
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // The acceptor's own until the destructor has joined it.
    std::list<Connection> connections;

    // Joins the connections that have ended.
    void reap() {
        for (auto it = connections.begin(); it != connections.end();) {
            // The flag is the last thing a connection's thread sets, so the join below hardly
            // waits and does not hold up accepting.
            if (!*it->done) {
                ++it;
                continue;
            }
            it->thread.join();
            it = connections.erase(it);
        }
    }

    void accept(std::atomic<uint64_t>& sent) {
        // A client that has gone makes a write fail with EPIPE instead of ending the test program
        // (the connections' threads inherit the mask).
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stopping) {
            pollfd ready{listener, POLLIN, 0};
            // The 50 ms limit lets the loop notice the stop flag and join ended connections even
            // when no client comes.
            if (poll(&ready, 1, 50) > 0) {
                const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    auto done = std::make_shared<std::atomic<bool>>(false);
                    connections.push_back({std::thread([this, fd, done, &sent] {
                                               serve(fd, sent);
                                               *done = true;
                                           }),
                                           done});
                }
            }
            reap();
        }
    }

    // One TLS step, tried again at each tenth of a second's time-out until it is done; 0 when it
    // failed or the server stops.
    template <class Step>
    int retry(SSL* ssl, Step step) {
        for (;;) {
            const int result = step();
            if (result > 0) return result;
            const int error = SSL_get_error(ssl, result);
            if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || stopping) return 0;
        }
    }

    void serve(int fd, std::atomic<uint64_t>& sent) {
        // 100000 microseconds is a tenth of a second. Without these limits a silent client would
        // keep the thread inside a read, and the destructor waiting for it.
        const timeval tick{0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
        // Each write goes at once, the closing notice after the reply's last bytes too.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        if (retry(ssl, [&] { return SSL_accept(ssl); }) > 0) {
            std::string head;
            char buffer[4096];
            // Reads up to the blank line that ends the head; body bytes that arrive in the same
            // read stay in it. The size is checked before each read, so the head can pass 1 MiB by
            // less than one buffer.
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1u << 20)) {
                const int n = retry(ssl, [&] { return SSL_read(ssl, buffer, sizeof buffer); });
                if (n <= 0) break;
                head.append(buffer, size_t(n));
            }
            if (head.find("\r\n\r\n") != std::string::npos) {
                const Send send = [&](std::string_view bytes) {
                    // An empty piece writes nothing and only tells the writer whether the server
                    // is still running.
                    if (bytes.empty()) return !stopping;
                    // OpenSSL wants an interrupted write repeated with the same buffer and length,
                    // which the lambda does. By default it reports success only for the whole
                    // piece, so the full size is counted below.
                    if (retry(ssl, [&] { return SSL_write(ssl, bytes.data(), int(bytes.size())); }) <= 0) return false;
                    sent += bytes.size();
                    return true;
                };
                writer(head, send);
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        close(fd);
    }
};

RawReplyServer::RawReplyServer(Writer writer) : impl_(std::make_unique<Impl>()) {
    impl_->writer = std::move(writer);
    impl_->context = SSL_CTX_new(TLS_server_method());
    const ServerIdentity identity = makeServerIdentity(true);
    const bool ready = impl_->context && SSL_CTX_use_certificate(impl_->context, identity.cert) == 1 &&
                       SSL_CTX_use_PrivateKey(impl_->context, identity.key) == 1;
    // The context took its own references, so these are released whether or not the set-up worked.
    X509_free(identity.cert);
    EVP_PKEY_free(identity.key);
    if (!ready) throw std::runtime_error("the raw reply server has no certificate");

    impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is zero, so the system picks a free one, and getsockname() reads it
    // back.
    if (impl_->listener < 0 || bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(impl_->listener, 16) != 0 ||
        getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the raw reply server could not listen");
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the writer, the context and the listener at once.
    impl_->acceptor = std::thread([this] { impl_->accept(sent_); });
}

// The acceptor is joined first, since until then it may still change the list. The socket and
// context are released only when no thread uses them. A writer has to return once its send
// function gives false, or the join here keeps waiting.
RawReplyServer::~RawReplyServer() {
    impl_->stopping = true;
    impl_->acceptor.join();
    for (auto& connection : impl_->connections) connection.thread.join();
    close(impl_->listener);
    SSL_CTX_free(impl_->context);
}

std::string RawReplyServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

}  // namespace testnet
