/*
 * Sends one HTTPS request and follows its redirects by hand, with a fresh TLS client for each hop.
 * The send() function caps the limits once, then runs each exchange under three guards: a Watchdog
 * thread that stops the client when time or pace runs out, ReplyBounds that counts the raw bytes
 * BoundedStream reads, and a count of the body bytes handed over. The handlers set flags and fill
 * the Response while the library's call runs; afterwards the guards are asked before the library's
 * own error, which would just say that the exchange broke off. The URL helpers decide which
 * addresses a request or a redirect may use.
 */
#include "platform/net/HttpsClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <httplib.h>
#include <openssl/ssl.h>

namespace net {

namespace {

// Guards timeoutLimit, which setTimeoutLimit writes and capped() reads from whichever threads send
// requests.
std::mutex limitMutex;
std::optional<std::chrono::milliseconds> timeoutLimit;

// A null error drops the reason, so callers that need no text can pass none.
bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

// The cast matters: isalnum is undefined for the negative values a signed char takes above 0x7F.
bool isHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

bool validHost(std::string_view host) {
    if (host.empty()) return false;
    // The brackets stay part of the host and just what lies between them is checked, so "[a::b]"
    // passes, while "[]" is too short and a zone suffix with '%' is refused.
    if (host.front() == '[') {  // an IPv6 literal
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return std::all_of(host.begin(), host.end(), isHostCharacter);
}

// Header names are stored and looked up through this, which makes Response::header indifferent to
// their case.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The request's limits under the tests' cap.
Limits capped(Limits limits) {
    std::lock_guard<std::mutex> lock(limitMutex);
    // With a cap of 500 ms, a connect time of 10 s becomes 500 ms and a total of 60 s becomes 1 s.
    // A total of 0 means no total limit and stays 0; the pace window is left as it is.
    if (timeoutLimit) {
        limits.connect = std::min(limits.connect, *timeoutLimit);
        limits.read = std::min(limits.read, *timeoutLimit);
        if (limits.total.count() > 0) limits.total = std::min(limits.total, 2 * *timeoutLimit);
    }
    return limits;
}

void setTimeouts(httplib::SSLClient& client, const Limits& limits) {
    // The library takes seconds and microseconds apart: 1500 ms becomes 1 s and 500000 us.
    auto apply = [](std::chrono::milliseconds value, auto setter) {
        const auto count = value.count();
        setter(static_cast<time_t>(count / 1000), static_cast<time_t>((count % 1000) * 1000));
    };
    apply(limits.connect, [&](time_t s, time_t us) { client.set_connection_timeout(s, us); });
    apply(limits.read, [&](time_t s, time_t us) { client.set_read_timeout(s, us); });
}

// Other 3xx statuses, such as 304, go back to the caller as ordinary replies.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void copyHeaders(const httplib::Headers& from, Response& to) {
    // The same Response serves each hop, so the headers of a redirect must go before those of the
    // next reply come in.
    to.headers.clear();
    for (const auto& [name, value] : from) to.headers.emplace(lower(name), value);
}

// 30000 ms reads "30 s" and 1500 ms reads "1.5 s".
std::string secondsText(std::chrono::milliseconds time) {
    const auto count = time.count();
    if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(count) / 1000.0);
    return text;
}

// Ends a request that outlasts its total time, or a long transfer whose pace drops: a thread that
// wakes at the next check and, once the request is over its limits, stops the client in flight
// (the one call of the HTTP library another thread may make) until the request lets go of it.
class Watchdog {
public:
    // The clock starts here, so connecting and waiting for the head count too. With neither a
    // total nor a pace window there is nothing to watch and no thread is started.
    explicit Watchdog(const Limits& limits) : limits_(limits), start_(Clock::now()) {
        if (limits.total.count() > 0 || limits.paceWindow.count() > 0) thread_ = std::thread([this] { run(); });
    }
    ~Watchdog() {
        {
            // Set under the mutex so that run() cannot test done_, miss the change and then sleep
            // through the notification. The join below keeps the members alive until the thread
            // has left them.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The client the request runs on while this lives.
    class Watching {
    public:
        Watching(Watchdog& watchdog, httplib::SSLClient& client) : watchdog_(watchdog) { watchdog_.watch(&client); }
        // Taking the client away needs the mutex that run() holds while it calls stop(), so once
        // this returns the thread cannot touch the client and it may be destroyed.
        ~Watching() { watchdog_.watch(nullptr); }
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;

    private:
        Watchdog& watchdog_;
    };
    // Called on the requesting thread without the mutex, hence the atomic counter.
    void received(size_t bytes) { bytes_ += bytes; }
    // Non-zero once the request is over its limits; then error() says how.
    int code() const { return code_; }
    std::string error() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return error_;
    }

private:
    using Clock = std::chrono::steady_clock;

    void watch(httplib::SSLClient* client) {
        std::lock_guard<std::mutex> lock(mutex_);
        client_ = client;
        // The limits span all hops: if they ran out between two exchanges, the next client is
        // stopped as soon as it is registered.
        if (client_ && code_) client_->stop();
    }

    // Holds the mutex except while waiting, so client_ cannot change or go away during a stop().
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Without a total the deadline is the far end of the clock; the pace window then sets each
        // wake-up, since the thread does not run when both are off.
        const auto deadline = limits_.total.count() > 0 ? start_ + limits_.total : Clock::time_point::max();
        auto windowStart = start_;
        uint64_t windowBytes = 0;
        auto fire = [&](int code, std::string error) {
            error_ = std::move(error);
            code_ = code;
        };
        while (!done_) {
            if (code_) {
                // Stopped again until the request lets go: a stop that comes while a connection
                // is being made finds nothing to stop yet.
                if (client_) client_->stop();
                // The wait releases the mutex, which lets watch(nullptr) or the destructor in;
                // their turn ends the repeated stops.
                wake_.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
            auto next = deadline;
            if (limits_.paceWindow.count() > 0) next = std::min(next, windowStart + limits_.paceWindow);
            // Spurious wake-ups are absorbed by the predicate; going on from here means that a
            // check is due, and done_ ends the thread.
            if (wake_.wait_until(lock, next, [this] { return done_; })) return;
            const auto now = Clock::now();
            // Tested before the pace, so a request that breaks both limits at the same check is
            // reported as timed out.
            if (now >= deadline) {
                fire(kErrorTimedOut, "the server did not finish its reply within " + secondsText(limits_.total));
            } else if (limits_.paceWindow.count() > 0 && now >= windowStart + limits_.paceWindow) {
                const uint64_t bytes = bytes_;
                // Compares what arrived in this window alone. With paceBytes 1000, a count of 1500
                // at the last check and 2400 now gives 900, and the request ends; at 2500 it goes
                // on and a new window starts from now.
                if (bytes - windowBytes < limits_.paceBytes) {
                    fire(kErrorTooSlow, "the transfer stalled: less than " + byteCountText(limits_.paceBytes) +
                                            " in " + secondsText(limits_.paceWindow));
                } else {
                    windowStart = now;
                    windowBytes = bytes;
                }
            }
        }
    }

    const Limits limits_;
    const Clock::time_point start_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    httplib::SSLClient* client_ = nullptr;
    std::atomic<uint64_t> bytes_{0};
    // Atomic because the requesting thread reads it without the mutex on each piece of the body.
    std::atomic<int> code_{0};
    std::string error_;
    std::thread thread_;
};

// Bounds one exchange's reply as the HTTP library reads it: its head (status lines and headers)
// at most kMaxHeadBytes and each of its lines at most kMaxHeadLineBytes, and what follows the head
// (the body and its framing: chunk sizes, trailers) at most twice the body's bound and
// kMaxHeadBytes more. The library keeps a head and reads a line, a chunk's size line among them,
// into memory with no bound of its own, and matches a status line with a regular expression
// whose stack grows with the line.
class ReplyBounds {
public:
    // The clamp keeps the doubling from wrapping round: a body bound of UINT64_MAX would otherwise
    // turn into a small wire bound, whereas now it means practically none.
    explicit ReplyBounds(uint64_t maxBodyBytes)
        : bodyWireBytes_(maxBodyBytes > (UINT64_MAX - kMaxHeadBytes) / 2 ? UINT64_MAX
                                                                          : 2 * maxBodyBytes + kMaxHeadBytes),
          maxBodyBytes_(maxBodyBytes) {}

    // The head has been read: the body's bound counts from here.
    void headRead() { inBody_ = true; }
    // Takes bytes the library read; false once they pass a bound, and from then on.
    bool take(const char* data, size_t length) {
        // The first bound passed is the one reported; later bytes cannot replace it.
        if (over_ != Over::none) return false;
        if (inBody_) {
            bodyBytes_ += length;
            if (bodyBytes_ > bodyWireBytes_) over_ = Over::body;
            return over_ == Over::none;
        }
        headBytes_ += length;
        // The count carries over from one read to the next, so a line that arrives in pieces is
        // counted as one: "ab\ncd" leaves 2, and a following "ef" makes it 4.
        for (size_t i = 0; i < length; ++i) lineBytes_ = data[i] == '\n' ? 0 : lineBytes_ + 1;
        if (headBytes_ > kMaxHeadBytes) over_ = Over::head;
        else if (lineBytes_ > kMaxHeadLineBytes) over_ = Over::line;
        return over_ == Over::none;
    }
    // kErrorTooLarge once a bound was passed; 0 before.
    int code() const { return over_ == Over::none ? 0 : kErrorTooLarge; }
    std::string error() const {
        switch (over_) {
            case Over::head: return "the reply's headers are larger than " + byteCountText(kMaxHeadBytes);
            case Over::line: return "a line of the reply's headers is longer than " + byteCountText(kMaxHeadLineBytes);
            // Names the body bound the caller set, not the larger wire bound that was passed.
            // Meaningful once code() is non-zero.
            default: return "the reply is larger than " + byteCountText(maxBodyBytes_);
        }
    }

private:
    enum class Over { none, head, line, body };
    const uint64_t bodyWireBytes_;
    const uint64_t maxBodyBytes_;
    bool inBody_ = false;
    uint64_t headBytes_ = 0, lineBytes_ = 0, bodyBytes_ = 0;
    Over over_ = Over::none;
};

// Waits for the socket to be ready for `events` within the time; true when it is.
bool socketReady(int socket, short events, time_t seconds, time_t microseconds) {
    pollfd ready{socket, events, 0};
    // 1 s and 500000 us become 1500 ms; the clamp below is there because poll takes an int.
    const long long milliseconds = static_cast<long long>(seconds) * 1000 + microseconds / 1000;
    for (;;) {
        const int result = ::poll(&ready, 1, static_cast<int>(std::min<long long>(milliseconds, INT_MAX)));
        if (result >= 0 || errno != EINTR) return result > 0;
    }
}

// The TLS connection as the HTTP library reads and writes it, each read waited for within the
// read time-out (the library's own stream does the same), and the reply's bytes taken by its
// bounds: a read past them fails.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(int socket, SSL* ssl, const timeval& read, const timeval& write, ReplyBounds& bounds)
        : socket_(socket), ssl_(ssl), read_(read), write_(write), bounds_(bounds) {
        // A read that meets a record without data (a session ticket) returns, so that the next
        // one is waited for within the read time-out, not on the blocking socket.
        SSL_clear_mode(ssl_, SSL_MODE_AUTO_RETRY);
    }

    bool is_readable() const override {
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so polling alone
        // could time out with data at hand.
        return SSL_pending(ssl_) > 0 || socketReady(socket_, POLLIN, read_.tv_sec, read_.tv_usec);
    }
    bool is_writable() const override { return socketReady(socket_, POLLOUT, write_.tv_sec, write_.tv_usec); }

    ssize_t read(char* data, size_t size) override {
        // Once a bound is passed, further reads fail without touching the connection.
        if (bounds_.code()) return -1;
        const int length = static_cast<int>(std::min<size_t>(size, INT_MAX));
        for (;;) {
            if (!is_readable()) return -1;
            const int n = SSL_read(ssl_, data, length);
            // Bytes that pass a bound are already in the caller's buffer, but reporting -1 makes
            // the library drop the exchange instead of using them.
            if (n > 0) return bounds_.take(data, size_t(n)) ? n : -1;
            // WANT_READ means that a record brought no reply data or is still incomplete, so the
            // loop waits again. Other results, the end of the stream among them, go to the library
            // unchanged.
            if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ) return n;
        }
    }
    ssize_t write(const char* data, size_t size) override {
        const int length = static_cast<int>(std::min<size_t>(size, INT_MAX));
        for (;;) {
            if (!is_writable()) return -1;
            const int n = SSL_write(ssl_, data, length);
            // OpenSSL expects a write it could not finish to be repeated with the same data and
            // length, which the loop does.
            if (n > 0 || SSL_get_error(ssl_, n) != SSL_ERROR_WANT_WRITE) return n;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(&getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(&getsockname, ip, port); }
    socket_t socket() const override { return socket_; }

private:
    // Serves both ends of the connection, depending on the function passed in. The numeric flag
    // avoids a name lookup, and a failure leaves the port at 0.
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        char text[INET6_ADDRSTRLEN] = "";
        port = 0;
        if (get(socket_, reinterpret_cast<sockaddr*>(&storage), &length) == 0 &&
            getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0) {
            port = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                                       : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        }
        ip = text;
    }

    const int socket_;
    // Borrowed for one exchange: nothing here closes the socket or frees the TLS state.
    SSL* const ssl_;
    const timeval read_, write_;
    ReplyBounds& bounds_;
};

// The HTTP library's TLS client, its exchanges read through a BoundedStream.
class BoundedClient : public httplib::SSLClient {
public:
    // Keeps a reference to the bounds, so they must outlive the client; send() declares them first
    // for that reason.
    BoundedClient(const HttpsUrl& url, ReplyBounds& bounds) : SSLClient(url.host, url.port), bounds_(bounds) {}

private:
    // The library calls this with the connected socket, and its callback writes the request and
    // reads the reply. Swapping the stream here puts both head and body under the bounds.
    bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
        BoundedStream stream(socket.sock, socket.ssl, timeval{read_timeout_sec_, read_timeout_usec_},
                             timeval{write_timeout_sec_, write_timeout_usec_}, bounds_);
        return callback(stream);
    }

    ReplyBounds& bounds_;
};

// OpenSSL writes to its socket with plain write(2) (an alert after a read the watchdog broke, the
// closing notice), so MSG_NOSIGNAL is not ours to give, and a write to a connection already shut
// raises SIGPIPE, which ends a process that does not ignore it. While this lives the thread blocks
// SIGPIPE, and a SIGPIPE its writes raised meanwhile is taken back before the mask is restored.
class BrokenPipesHeld {
public:
    BrokenPipesHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        // Asked after blocking, so that a SIGPIPE which was already waiting is told apart from one
        // raised during the request; the destructor leaves the earlier one for its owner.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~BrokenPipesHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{};
            // The zero time makes this take the pending signal and return at once. After the mask
            // is restored it would be too late, as the signal would be delivered.
            sigtimedwait(&pipe_, nullptr, &none);
        }
        // Restores the whole earlier mask, so a thread that had SIGPIPE blocked before keeps it
        // blocked.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    BrokenPipesHeld(const BrokenPipesHeld&) = delete;
    BrokenPipesHeld& operator=(const BrokenPipesHeld&) = delete;

private:
    sigset_t pipe_{}, previous_{};
    bool wasPending_ = false;
};

// A multipart/form-data body of the parts, and its content type.
std::pair<std::string, std::string> formBody(const std::vector<FormPart>& parts) {
    static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device random;
    std::string boundary = "veloran-form-";
    // The size minus one leaves out the terminating zero, giving 62 letters. With 32 random picks
    // a clash with a part's content is so unlikely that the parts are not searched for the
    // boundary.
    for (int i = 0; i < 32; ++i) boundary += letters[random() % (sizeof letters - 1)];
    std::string body;
    for (const FormPart& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
        if (!part.fileName.empty()) body += "; filename=\"" + part.fileName + "\"";
        body += "\r\n";
        if (!part.contentType.empty()) body += "Content-Type: " + part.contentType + "\r\n";
        // The empty line ends the part's headers, and the line break after the content belongs to
        // the next boundary, not to the content.
        body += "\r\n" + part.content + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return {std::move(body), "multipart/form-data; boundary=" + boundary};
}

}  // namespace

// After the scheme, "host:8443?q=1#top" gives the host "host", port 8443 and target "/?q=1". The
// scheme must be in lower case. On failure the result is empty and error, if given, says why.
std::optional<HttpsUrl> parseHttpsUrl(std::string_view url, std::string* error) {
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme) {
        fail(error, "the URL does not start with https://");
        return std::nullopt;
    }
    // A line break let through here could end the request line early and start a header of its
    // own. The cast keeps bytes above 0x7F from comparing as negative and being refused.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            fail(error, "the URL holds a space or a control character");
            return std::nullopt;
        }
    std::string_view rest = url.substr(scheme.size());
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    HttpsUrl result;
    result.target = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
    // A request target has to start with a slash, so "?q=1" becomes "/?q=1". The fragment is cut
    // next, and "#top" alone leaves nothing, which is why the empty check comes last.
    if (!result.target.empty() && result.target.front() == '?') result.target.insert(0, "/");
    if (const size_t hash = result.target.find('#'); hash != std::string::npos) result.target.resize(hash);
    if (result.target.empty()) result.target = "/";
    // Looks at the authority alone, so an '@' in the path or query is accepted.
    if (authority.find('@') != std::string_view::npos) {
        fail(error, "the URL carries user information");
        return std::nullopt;
    }
    std::string_view host = authority;
    const size_t colon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    // A colon inside brackets belongs to the IPv6 address: "[a::b]" has no port, while in
    // "[a::b]:8443" the last colon follows the bracket and starts one.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        std::string_view port = authority.substr(colon + 1);
        // Five digits at most keep stoi within an int; 99999 gets past this and is caught by the
        // range check.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            fail(error, "the URL's port is not a number");
            return std::nullopt;
        }
        result.port = std::stoi(std::string(port));
        if (result.port < 1 || result.port > 65535) {
            fail(error, "the URL's port is out of range");
            return std::nullopt;
        }
    }
    if (!validHost(host)) {
        fail(error, host.empty() ? "the URL has no host" : "the URL's host is not a host name");
        return std::nullopt;
    }
    result.host = std::string(host);
    return result;
}

// With '/', '.' and '%' refused, a slug can stand as one segment of a URL path without encoding.
bool isValidSlug(std::string_view slug) {
    if (slug.empty() || slug.size() > 128) return false;
    return std::all_of(slug.begin(), slug.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two escapes. A slash is encoded too, as
// "%2F": pass single segments or query values, not whole paths.
std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Accepts a single path component. Names such as "..a" pass, since just the exact "." and ".."
// lead elsewhere, and the cast lets UTF-8 bytes through.
bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// Counts for requests started afterwards, as send() reads the cap once at its start; nullopt lifts
// it.
void setTimeoutLimit(std::optional<std::chrono::milliseconds> limit) {
    std::lock_guard<std::mutex> lock(limitMutex);
    timeoutLimit = limit;
}

// A missing header and one with an empty value both give an empty string.
std::string Response::header(std::string_view name) const {
    auto it = headers.find(lower(std::string(name)));
    return it == headers.end() ? std::string() : it->second;
}

// Units are used for exact multiples, so the text is never rounded: 2048 gives "2 KB" and 1536
// gives "1536 bytes".
std::string byteCountText(uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// True when a limit of ours ended the request, as opposed to a network failure or a redirect that
// was turned down.
bool Response::refused() const {
    return errorCode == kErrorTooLarge || errorCode == kErrorTimedOut || errorCode == kErrorTooSlow;
}

std::optional<HttpsUrl> resolveRedirect(const HttpsUrl& from, std::string_view location, int* code,
                                        std::string* error) {
    auto refuse = [&](int why, std::string reason) -> std::optional<HttpsUrl> {
        if (code) *code = why;
        fail(error, reason);
        return std::nullopt;
    };
    // A target built from a Location passes the same checks as a caller's URL, and the parser's
    // reason is quoted in the refusal.
    auto parsed = [&](const std::string& url) {
        std::string reason;
        auto result = parseHttpsUrl(url, &reason);
        return result ? result : refuse(kErrorBadRedirect, "Redirect to an unusable URL refused (" + reason + ")");
    };
    if (location.substr(0, 8) == "https://") return parsed(std::string(location));
    // Must be tested before the single slash, which would take "//host/x" for a path on the
    // current host.
    if (location.substr(0, 2) == "//") return parsed("https:" + std::string(location));
    if (!location.empty() && location.front() == '/')
        return parsed("https://" + from.host + ":" + std::to_string(from.port) + std::string(location));
    if (location.find("://") != std::string_view::npos)
        return refuse(kErrorInsecureRedirect, "Redirect to a non-https URL refused: " + std::string(location));
    // An empty location ends here, as does a path without a leading slash such as "page?x=1";
    // neither is resolved against the current path.
    return refuse(kErrorBadRedirect, "Redirect to an unusable location refused: " + std::string(location));
}

// Takes the request by value because a redirect may rewrite its method and body.
Response send(const HttpsUrl& url, Request request) {
    const Limits limits = capped(request.limits);
    // Lives outside the loop, so the total time covers all redirects together and does not start
    // anew with each.
    Watchdog watchdog(limits);
    HttpsUrl current = url;
    // Replaces the path of the first hop; later hops use the target from their Location.
    if (!request.target.empty()) current.target = request.target;
    Response response;
    auto failed = [&](int code, std::string error) {
        // Wipes the status, headers and body gathered so far, so a failed Response carries nothing
        // but its error.
        response = Response{};
        response.errorCode = code;
        response.error = std::move(error);
        return response;
    };
    // Declared before the clients and so destroyed after them, which covers the closing notice
    // they may write as they go.
    BrokenPipesHeld quiet;
    for (int redirects = 0;; ++redirects) {
        ReplyBounds bounds(limits.maxBodyBytes);
        BoundedClient client(current, bounds);
        client.enable_server_certificate_verification(true);
        // Redirects followed by the library would bypass resolveRedirect and its refusal of
        // anything but https.
        client.set_follow_location(false);
        client.set_keep_alive(false);
        // The body is delivered as sent, so the size limit applies to the received bytes and not
        // to an expanded form.
        client.set_decompress(false);
        setTimeouts(client, limits);

        httplib::Request exchange;
        exchange.method = request.method;
        exchange.path = current.target;
        for (const auto& [name, value] : request.headers) exchange.headers.emplace(name, value);
        if (!request.userAgent.empty()) exchange.headers.emplace("User-Agent", request.userAgent);
        if (request.method == "POST") {
            std::string contentType = request.contentType;
            // A form takes precedence over a plain body and brings its own content type, since
            // that has to name the boundary.
            if (request.form.empty()) {
                exchange.body = request.body;
            } else {
                std::tie(exchange.body, contentType) = formBody(request.form);
            }
            if (!contentType.empty()) exchange.headers.emplace("Content-Type", contentType);
        }

        bool redirected = false;
        bool tooLarge = false;
        uint64_t bodyBytes = 0;
        response.body.clear();
        // Returning false ends the exchange and makes client.send() report failure; redirected and
        // tooLarge record that the stop was deliberate. The switch to body counting comes first,
        // before any return.
        exchange.response_handler = [&](const httplib::Response& head) {
            bounds.headRead();
            response.status = head.status;
            copyHeaders(head.headers, response);
            // A redirect's body is not read: the next request follows at once.
            redirected = isRedirectStatus(head.status) && head.has_header("Location");
            if (redirected) return false;
            const std::string length = head.get_header_value("Content-Length");
            // Refuses an announced size over the limit before the body is read. A number of 19
            // digits fits 64 bits, but one of 20 may overflow stoull and throw, so it counts as
            // too large unparsed. A longer or malformed value is ignored here, and the running
            // count decides.
            if (!length.empty() && length.size() <= 20 &&
                length.find_first_not_of("0123456789") == std::string::npos &&
                (length.size() == 20 || std::stoull(length) > limits.maxBodyBytes)) {
                tooLarge = true;
                return false;
            }
            // The caller sees the head of the final reply, not that of a redirect or of one
            // already found too large.
            return request.onHead ? request.onHead(response) : true;
        };
        exchange.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            if (watchdog.code()) return false;
            watchdog.received(length);
            bodyBytes += length;
            // Checked before the data is passed on, so neither onData nor the body receives a
            // piece that crosses the limit.
            if (bodyBytes > limits.maxBodyBytes) {
                tooLarge = true;
                return false;
            }
            // With onData set, response.body stays empty.
            if (request.onData) return request.onData(data, length);
            response.body.append(data, length);
            return true;
        };
        exchange.progress = [&](uint64_t received, uint64_t total) {
            return !request.onProgress || request.onProgress(received, total);
        };

        httplib::Response reply;
        httplib::Error error = httplib::Error::Success;
        bool answered = false;
        {
            // The inner block ends the watch while the client still exists.
            Watchdog::Watching watching(watchdog, client);
            answered = client.send(exchange, reply, error);
        }
        // Comes first because a stopped client looks like a broken connection to the library. The
        // size checks precede the library's error for the same reason.
        if (watchdog.code()) return failed(watchdog.code(), watchdog.error());
        if (tooLarge) return failed(kErrorTooLarge, "the reply is larger than " + byteCountText(limits.maxBodyBytes));
        if (bounds.code()) return failed(bounds.code(), bounds.error());
        // Looked at before answered, which is false for a redirect because the handler cut the
        // exchange short.
        if (!redirected) {
            if (!answered) return failed(static_cast<int>(error), httplib::to_string(error));
            // Set for any status, 404 or 500 included: it means that a whole reply came in, not
            // that the server agreed.
            response.received = true;
            return response;
        }
        // The count is of redirects already followed: were kMaxRedirects 5, the sixth would be
        // refused after six exchanges.
        if (redirects >= kMaxRedirects) return failed(kErrorTooManyRedirects, "Too many redirects");
        int code = 0;
        std::string reason;
        auto next = resolveRedirect(current, response.header("location"), &code, &reason);
        if (!next) return failed(code, reason);
        const int status = response.status;
        // 303 turns any method into GET, while 301 and 302 do so for POST. 307 and 308 repeat the
        // method and body unchanged.
        if (status == 303 || (request.method == "POST" && (status == 301 || status == 302))) {
            request.method = "GET";
            request.form.clear();
            request.body.clear();
        }
        current = *next;
    }
}

}  // namespace net
