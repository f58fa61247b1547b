#include "app/shell/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr double PeerTimeoutSeconds = 2.0;
// The listener's greeting and its answer to a message it read.
constexpr std::string_view Greeting = "veloran\n";
constexpr std::string_view Answer = "ok\n";

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds left until the deadline for poll(), at least 0.
int millisecondsLeft(double deadline) { return std::max(0, int((deadline - now()) * 1000.0)); }

bool socketAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

bool peerIsOwnUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof(credentials) && credentials.uid == getuid();
}

// Sends the whole message and a newline before the deadline.
bool sendAll(int fd, const std::string& message, double deadline) {
    const std::string text = message + "\n";
    size_t sent = 0;
    while (sent < text.size()) {
        pollfd waiting{fd, POLLOUT, 0};
        if (poll(&waiting, 1, millisecondsLeft(deadline)) <= 0) return false;
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        sent += size_t(n);
    }
    return true;
}

// Reads exactly the expected line before the deadline.
bool receiveLine(int fd, std::string_view expected, double deadline) {
    std::string received;
    while (received.size() < expected.size()) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, millisecondsLeft(deadline)) <= 0) return false;
        char buffer[16];
        const ssize_t n = recv(fd, buffer, std::min(sizeof(buffer), expected.size() - received.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        received.append(buffer, size_t(n));
    }
    return received == expected;
}

// Connects without blocking: a listener that accepts nobody fills its queue, and a blocking
// connect would then wait for it forever. 0, or the error of the last attempt (EAGAIN when the
// deadline passed with the queue full).
int connectBefore(int fd, const sockaddr_un& address, double deadline) {
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return 0;
        const int error = errno;
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            if (poll(&waiting, 1, millisecondsLeft(deadline)) <= 0) return EAGAIN;
            int result = 0;
            socklen_t length = sizeof(result);
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length);
            return result;
        }
        if ((error != EAGAIN && error != EINTR) || now() >= deadline) return error;
        poll(nullptr, 0, 10);
    }
}

void logFailure(const char* what) { std::fprintf(stderr, "SingleInstance: %s: %s\n", what, std::strerror(errno)); }

}  // namespace

std::optional<std::string> SingleInstance::defaultSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime || runtime[0] != '/') return std::nullopt;
    struct stat folder {};
    if (stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode)) return std::nullopt;
    if (folder.st_uid != getuid() || (folder.st_mode & (S_IWGRP | S_IWOTH))) return std::nullopt;
    return std::string(runtime) + "/veloran.sock";
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& path, const std::string& message, Role* role) {
    *role = Role::alone;
    sockaddr_un address{};
    if (!socketAddress(path, &address)) return nullptr;
    // A message too long for the listener is no link it would take: hand over none, so the
    // running instance still comes forward and no second one starts.
    const std::string handed = message.size() < MaxMessage && message.find('\n') == std::string::npos ? message : "";

    const double deadline = now() + HandoverSeconds;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A running instance: hand over the message when it is this user's and answers in time.
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (client < 0) {
            logFailure("socket");
            return nullptr;
        }
        const int connectError = connectBefore(client, address, deadline);
        if (connectError == 0) {
            const bool ours = peerIsOwnUser(client);
            const bool delivered = ours && receiveLine(client, Greeting, deadline) &&
                                   sendAll(client, handed, deadline) && receiveLine(client, Answer, deadline);
            close(client);
            if (!ours) {
                std::fprintf(stderr, "SingleInstance: the socket %s belongs to another user\n", path.c_str());
                return nullptr;
            }
            *role = delivered ? Role::handedOver : Role::notResponding;
            return nullptr;
        }
        close(client);
        if (connectError == EAGAIN) {
            *role = Role::notResponding;  // someone listens but takes no one in
            return nullptr;
        }

        struct stat existing {};
        if (lstat(path.c_str(), &existing) == 0) {
            // Only a stale socket of this user is replaced; anything else stays untouched.
            if (!S_ISSOCK(existing.st_mode) || existing.st_uid != getuid() || connectError != ECONNREFUSED) return nullptr;
            unlink(path.c_str());
        }

        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (server < 0) {
            logFailure("socket");
            return nullptr;
        }
        // Made 0600 from the start: no moment when others may connect.
        const mode_t previousMask = umask(0177);
        const int bound = bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        const int bindError = errno;
        umask(previousMask);
        if (bound != 0) {
            close(server);
            // Another launch won the race: hand over to it.
            if (bindError == EADDRINUSE) continue;
            errno = bindError;
            logFailure("bind");
            return nullptr;
        }
        if (chmod(path.c_str(), 0600) != 0 || listen(server, 16) != 0) {
            logFailure("listen");
            close(server);
            unlink(path.c_str());
            return nullptr;
        }
        auto instance = std::unique_ptr<SingleInstance>(new SingleInstance());
        instance->path_ = path;
        instance->fd_ = server;
        struct stat made {};
        if (lstat(path.c_str(), &made) == 0) instance->inode_ = made.st_ino;
        *role = Role::primary;
        return instance;
    }
    return nullptr;
}

SingleInstance::~SingleInstance() {
    for (Peer& peer : peers_) close(peer.fd);
    if (fd_ >= 0) close(fd_);
    // Remove the socket only while it is still the one this process made.
    struct stat current {};
    if (!path_.empty() && lstat(path_.c_str(), &current) == 0 && current.st_ino == inode_) unlink(path_.c_str());
}

std::vector<std::string> SingleInstance::poll() {
    std::vector<std::string> messages;
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        if (!peerIsOwnUser(fd)) {
            std::fprintf(stderr, "SingleInstance: refused a connection from another user\n");
            close(fd);
            continue;
        }
        send(fd, Greeting.data(), Greeting.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        peers_.push_back({fd, {}, now() + PeerTimeoutSeconds});
    }
    const double time = now();
    for (auto it = peers_.begin(); it != peers_.end();) {
        Peer& peer = *it;
        bool done = false, keep = false;
        char buffer[1024];
        for (;;) {
            const ssize_t n = read(peer.fd, buffer, sizeof(buffer));
            if (n > 0) {
                peer.data.append(buffer, size_t(n));
                const size_t newline = peer.data.find('\n');
                if (newline != std::string::npos) {
                    peer.data.resize(newline);
                    keep = peer.data.size() < MaxMessage;
                    done = true;
                    break;
                }
                if (peer.data.size() >= MaxMessage) {
                    done = true;  // too long: dropped
                    break;
                }
                continue;
            }
            if (n == 0) {
                done = true;  // closed before its line ended: dropped
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                done = true;
            }
            break;
        }
        if (!done && time > peer.deadline) done = true;  // too slow: dropped
        if (done) {
            if (keep) {
                send(peer.fd, Answer.data(), Answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                messages.push_back(std::move(peer.data));
            }
            close(peer.fd);
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
    return messages;
}
