#include "platform/net/HttpsClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include <httplib.h>

namespace net {

namespace {

std::mutex limitMutex;
std::optional<std::chrono::milliseconds> timeoutLimit;

bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

bool isHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

bool validHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {  // an IPv6 literal
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return std::all_of(host.begin(), host.end(), isHostCharacter);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void setTimeouts(httplib::SSLClient& client, Timeouts timeouts) {
    {
        std::lock_guard<std::mutex> lock(limitMutex);
        if (timeoutLimit) {
            timeouts.connect = std::min(timeouts.connect, *timeoutLimit);
            timeouts.read = std::min(timeouts.read, *timeoutLimit);
        }
    }
    auto apply = [](std::chrono::milliseconds value, auto setter) {
        const auto count = value.count();
        setter(static_cast<time_t>(count / 1000), static_cast<time_t>((count % 1000) * 1000));
    };
    apply(timeouts.connect, [&](time_t s, time_t us) { client.set_connection_timeout(s, us); });
    apply(timeouts.read, [&](time_t s, time_t us) { client.set_read_timeout(s, us); });
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect's Location leads from `from`; empty with `code` set when it is refused.
std::optional<HttpsUrl> redirectTarget(const HttpsUrl& from, const std::string& location, int& code,
                                       std::string& error) {
    if (location.rfind("https://", 0) == 0) {
        auto url = parseHttpsUrl(location, &error);
        if (!url) code = kErrorBadRedirect;
        return url;
    }
    if (location.rfind("//", 0) == 0) return redirectTarget(from, "https:" + location, code, error);
    if (!location.empty() && location.front() == '/') {
        auto url = parseHttpsUrl("https://" + from.host + ":" + std::to_string(from.port) + location, &error);
        if (!url) code = kErrorBadRedirect;
        return url;
    }
    if (location.find("://") != std::string::npos) {
        code = kErrorInsecureRedirect;
        error = "Redirect to a non-https URL refused: " + location;
    } else {
        code = kErrorBadRedirect;
        error = "Redirect to an unusable location refused: " + location;
    }
    return std::nullopt;
}

void copyHeaders(const httplib::Headers& from, Response& to) {
    to.headers.clear();
    for (const auto& [name, value] : from) to.headers.emplace(lower(name), value);
}

}  // namespace

std::optional<HttpsUrl> parseHttpsUrl(std::string_view url, std::string* error) {
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme) {
        fail(error, "the URL does not start with https://");
        return std::nullopt;
    }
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
    if (!result.target.empty() && result.target.front() == '?') result.target.insert(0, "/");
    if (const size_t hash = result.target.find('#'); hash != std::string::npos) result.target.resize(hash);
    if (result.target.empty()) result.target = "/";
    if (authority.find('@') != std::string_view::npos) {
        fail(error, "the URL carries user information");
        return std::nullopt;
    }
    std::string_view host = authority;
    const size_t colon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        std::string_view port = authority.substr(colon + 1);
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

bool isValidSlug(std::string_view slug) {
    if (slug.empty() || slug.size() > 128) return false;
    return std::all_of(slug.begin(), slug.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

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

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

void setTimeoutLimit(std::optional<std::chrono::milliseconds> limit) {
    std::lock_guard<std::mutex> lock(limitMutex);
    timeoutLimit = limit;
}

std::string Response::header(std::string_view name) const {
    auto it = headers.find(lower(std::string(name)));
    return it == headers.end() ? std::string() : it->second;
}

Response send(const HttpsUrl& url, Request request) {
    HttpsUrl current = url;
    if (!request.target.empty()) current.target = request.target;
    Response response;
    for (int redirects = 0;; ++redirects) {
        httplib::SSLClient client(current.host, current.port);
        client.enable_server_certificate_verification(true);
        client.set_follow_location(false);
        client.set_keep_alive(false);
        client.set_decompress(false);
        setTimeouts(client, request.timeouts);

        httplib::Headers headers;
        for (const auto& [name, value] : request.headers) headers.emplace(name, value);
        if (!request.userAgent.empty()) headers.emplace("User-Agent", request.userAgent);

        bool redirected = false;
        httplib::Result result{nullptr, httplib::Error::Unknown};
        if (request.method == "POST") {
            result = request.form.empty()
                         ? client.Post(current.target.c_str(), headers, request.body, request.contentType.c_str())
                         : [&] {
                               httplib::MultipartFormDataItems items;
                               for (const FormPart& part : request.form)
                                   items.push_back({part.name, part.content, part.fileName, part.contentType});
                               return client.Post(current.target.c_str(), headers, items);
                           }();
            if (result) {
                response.status = result->status;
                copyHeaders(result->headers, response);
                response.body = result->body;
                redirected = isRedirectStatus(result->status) && result->has_header("Location");
            }
        } else {
            response.body.clear();
            result = client.Get(
                current.target.c_str(), headers,
                [&](const httplib::Response& head) {
                    response.status = head.status;
                    copyHeaders(head.headers, response);
                    redirected = isRedirectStatus(head.status) && head.has_header("Location");
                    if (redirected || !request.onHead) return true;
                    return request.onHead(response);
                },
                [&](const char* data, size_t length) {
                    if (redirected) return true;
                    if (request.onData) return request.onData(data, length);
                    response.body.append(data, length);
                    return true;
                },
                [&](uint64_t received, uint64_t total) {
                    if (redirected || !request.onProgress) return true;
                    return request.onProgress(received, total);
                });
        }
        if (!result) {
            response.received = false;
            response.error = httplib::to_string(result.error());
            response.errorCode = static_cast<int>(result.error());
            return response;
        }
        if (!redirected) {
            response.received = true;
            return response;
        }
        if (redirects >= kMaxRedirects) {
            response = Response{};
            response.errorCode = kErrorTooManyRedirects;
            response.error = "Too many redirects";
            return response;
        }
        int code = 0;
        std::string error;
        auto next = redirectTarget(current, response.header("location"), code, error);
        if (!next) {
            response = Response{};
            response.errorCode = code;
            response.error = error;
            return response;
        }
        const int status = response.status;
        if (status == 303 || (request.method == "POST" && (status == 301 || status == 302))) {
            request.method = "GET";
            request.form.clear();
            request.body.clear();
        }
        current = *next;
    }
}

}  // namespace net
