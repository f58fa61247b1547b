#pragma once
// Keeps one running instance per user: the first launch listens on a Unix socket in
// $XDG_RUNTIME_DIR (mode 0600); a later launch connects, hands over its link (the one argument,
// possibly empty) and exits. The listener accepts only peers of its own user (SO_PEERCRED), greets
// each with a line ("veloran") and reads its message without blocking: one line of at most
// MaxMessage bytes, answered "ok" once read; a longer, slower or unfinished message is dropped.
// The connecting side checks that the listener runs as its own user, sends its line only after
// the greeting and waits for the answer, all within HandoverSeconds: an instance that is stopped
// or hung gets nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SingleInstance {
public:
    static constexpr size_t MaxMessage = 4096;
    // How long a later launch waits for the running instance: to connect, be greeted, send and be
    // answered.
    static constexpr double HandoverSeconds = 2.0;

    // The socket's path: $XDG_RUNTIME_DIR/veloran.sock, or none when the variable is unset, or
    // names a folder that is not the user's own or is open to others.
    static std::optional<std::string> defaultSocketPath();

    enum class Role {
        primary,    // this process listens: it is the one instance
        handedOver,     // another instance of this user got the message: exit
        notResponding,  // another instance listens but did not answer in time: exit with an error
        alone,          // no socket could be used: run without the single-instance check
    };

    // Hands `message` to a running instance at `path` (an empty one in its place when it is too
    // long or holds a line break), or becomes the listener there. A stale socket of this user
    // (nobody listening) is replaced; any other file at the path is left alone. Returns within
    // about HandoverSeconds whatever the running instance does.
    static std::unique_ptr<SingleInstance> claim(const std::string& path, const std::string& message, Role* role);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Accepts waiting peers and reads what they sent, without blocking; returns the complete
    // messages of peers of this user. Call it from the main queue's timer.
    std::vector<std::string> poll();
    const std::string& path() const { return path_; }

private:
    SingleInstance() = default;
    struct Peer {
        int fd = -1;
        std::string data;
        double deadline = 0;
    };
    std::string path_;
    int fd_ = -1;
    unsigned long inode_ = 0;
    std::vector<Peer> peers_;
};
