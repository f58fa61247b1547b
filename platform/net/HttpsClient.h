#pragma once
// The engine's HTTPS client: one request per call over a fresh connection, the server's
// certificate chain and host name verified against the system's trusted roots (OpenSSL's default
// paths, which honour SSL_CERT_FILE and SSL_CERT_DIR), redirects followed only to https URLs and
// at most kMaxRedirects times, never retried. Every request is bounded in time and in the size of
// its reply, head and framing included (Limits). A connection broken under a write raises no
// SIGPIPE: the write fails. Also the checks that keep outside text out of request targets and file
// names.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// An https URL split into what a connection needs. `target` is the path with its query ("/" when
// the URL has nothing after the host).
struct HttpsUrl {
    std::string host;
    int port = 443;
    std::string target;
};

// Splits "https://host[:port][/path][?query]". Refused, with a reason in `error`: another scheme
// (the comparison is exact), an empty host, user information, a host with characters other than
// letters, digits, '.' and '-' (or an IPv6 literal in brackets), a port outside 1..65535, and
// spaces or control characters anywhere.
std::optional<HttpsUrl> parseHttpsUrl(std::string_view url, std::string* error = nullptr);

// A slug of the community service: 1 to 128 letters, digits, '_' or '-'.
bool isValidSlug(std::string_view slug);
// Percent-encodes every byte but the unreserved ones (letters, digits, '-', '.', '_', '~').
std::string percentEncode(std::string_view text);
// A name that may be used as one file inside a folder: not empty, not "." or "..", no '/', no
// NUL, no control character.
bool isSafeFileName(std::string_view name);

inline constexpr int kMaxRedirects = 5;

// What one request may take, each suited to what it fetches.
struct Limits {
    std::chrono::milliseconds connect{10000};
    // The longest wait for the next bytes.
    std::chrono::milliseconds read{30000};
    // The whole request, redirects included, however steadily its bytes come; zero: none (a long
    // transfer, which the pace bounds instead).
    std::chrono::milliseconds total{60000};
    // Long transfers: at least `paceBytes` of the reply's body in every `paceWindow` from the
    // start (zero window: no pace).
    std::chrono::milliseconds paceWindow{0};
    uint64_t paceBytes = 0;
    // The final reply's body, kept or streamed: a longer one, or one announcing more, fails. So
    // does a reply whose head (status line and headers) passes kMaxHeadBytes or has a line longer
    // than kMaxHeadLineBytes, or whose bytes after the head (the body with its framing) pass twice
    // this and kMaxHeadBytes more.
    uint64_t maxBodyBytes = 1u << 20;
};

// The most a reply's head, and one line of it, may take, whatever the request.
inline constexpr uint64_t kMaxHeadBytes = 64u << 10;
inline constexpr uint64_t kMaxHeadLineBytes = 8u << 10;

// Caps every request's connect and read times at `limit` and its total time at twice that, so
// that a read time-out still comes first (tests use short ones; the pace keeps its window);
// nothing lifts the cap.
void setTimeoutLimit(std::optional<std::chrono::milliseconds> limit);

// The size as people read it: "2 MB", "64 KB", "100 bytes".
std::string byteCountText(uint64_t bytes);

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string content;
    std::string fileName;
    std::string contentType;
};

struct Response;

struct Request {
    std::string method = "GET";  // "GET" or "POST"
    std::string target;          // path and query on the request's host
    std::vector<std::pair<std::string, std::string>> headers;
    std::string userAgent;
    std::string body;  // POST only
    std::string contentType;
    std::vector<FormPart> form;  // when not empty, the POST body is this form
    Limits limits;
    // Streaming: when set, the final response's status and headers go to onHead (false aborts the
    // transfer) and its body to onData in pieces (false aborts) instead of Response::body.
    std::function<bool(const Response& head)> onHead;
    std::function<bool(const char* data, size_t length)> onData;
    // Bytes of the final response's body so far and its announced length (0 when unknown); false
    // aborts the transfer.
    std::function<bool(uint64_t received, uint64_t total)> onProgress;
};

struct Response {
    // False when no response came (connection, TLS, time-out, a refused redirect, an aborted
    // transfer, a reply beyond the request's limits); `error` and `errorCode` say why.
    bool received = false;
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string error;
    int errorCode = 0;

    // The first value of the header (any case of `name`); empty when absent.
    std::string header(std::string_view name) const;
    // Whether the reply was given up for its size or its time (kErrorTooLarge, kErrorTimedOut,
    // kErrorTooSlow): `error` then says so in words for people.
    bool refused() const;
};

// Error codes of refused redirects and replies, above those of the HTTP library.
inline constexpr int kErrorInsecureRedirect = 1001;
inline constexpr int kErrorTooManyRedirects = 1002;
inline constexpr int kErrorBadRedirect = 1003;
inline constexpr int kErrorTooLarge = 1004;   // the body, head or framing passed its bound (Limits)
inline constexpr int kErrorTimedOut = 1005;   // the request outlasted its total time
inline constexpr int kErrorTooSlow = 1006;    // a window of the pace brought too few bytes

// Where a redirect's Location leads from the URL it came from: an https URL, one without its
// scheme ("//host/...") or a path on the same host. Refused, with `code` (kErrorInsecureRedirect,
// kErrorBadRedirect) and the reason in `error`: other schemes and anything parseHttpsUrl refuses.
std::optional<HttpsUrl> resolveRedirect(const HttpsUrl& from, std::string_view location, int* code = nullptr,
                                        std::string* error = nullptr);

// Sends the request to the URL's host and port; request.target replaces the URL's target when
// it is not empty.
Response send(const HttpsUrl& url, Request request);

}  // namespace net
