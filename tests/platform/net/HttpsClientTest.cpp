// The HTTPS client against a real local server whose certificate a test authority signed.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/net/HttpsClient.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/https/HttpsTestServer.h"
#include "tests/support/https/RawReplyServer.h"

namespace {

TEST(HttpsUrlTest, SplitsOnlyPlainHttpsUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* target;
    };
    // A missing port becomes 443 and a missing path becomes "/", which is also put before a bare
    // query: `?q` gives `/?q`. In the refused rows host, port and target are only fillers, since
    // the loop moves on before comparing them.
    const Case cases[] = {
        {"https://example.org", true, "example.org", 443, "/"},
        {"https://example.org/api/media?x=1", true, "example.org", 443, "/api/media?x=1"},
        {"https://127.0.0.1:8443/a", true, "127.0.0.1", 8443, "/a"},
        {"https://example.org?q", true, "example.org", 443, "/?q"},
        {"http://example.org/", false, "", 0, ""},
        {"HTTPS://example.org/", false, "", 0, ""},
        {"https://", false, "", 0, ""},
        {"https://user@example.org/", false, "", 0, ""},
        {"https://example.org:0/", false, "", 0, ""},
        {"https://example.org:99999/", false, "", 0, ""},
        {"https://exa mple.org/", false, "", 0, ""},
        {"https://example.org/a\nb", false, "", 0, ""},
        {"https://ex_ample.org/", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        auto url = net::parseHttpsUrl(c.url);
        ASSERT_EQ(url.has_value(), c.ok) << c.url;
        if (!url) continue;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->target, c.target) << c.url;
    }
}

TEST(HttpsUrlTest, SlugsFileNamesAndEncoding) {
    // 128 characters is the longest slug accepted; the next list starts its refusals with the
    // empty string and with 129.
    for (const std::string& good : {std::string("abc"), std::string("A-b_9"), std::string(128, 'x')})
        EXPECT_TRUE(net::isValidSlug(good)) << good;
    for (const std::string& bad : {std::string(), std::string(129, 'x'), std::string("../x"), std::string("a/b"),
                                  std::string("a b"), std::string("caf\xc3\xa9"), std::string("a?b")})
        EXPECT_FALSE(net::isValidSlug(bad)) << bad;
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "a\\b"}) EXPECT_FALSE(net::isSafeFileName(bad)) << bad;
    EXPECT_TRUE(net::isSafeFileName("clip 1.mp4"));
    // Encoding goes byte by byte, so é, two bytes in UTF-8, becomes %C3%A9. A space becomes %20
    // rather than a plus sign, and the tilde stays as it is.
    EXPECT_EQ(net::percentEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
}

class HttpsClientTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so every test here shares the trusted
    // authority and the 700 ms limit. Delays in the tests are chosen against that limit: changing
    // it means checking them again.
    static void SetUpTestSuite() {
        testnet::trustTestAuthority();
        net::setTimeoutLimit(std::chrono::milliseconds(700));
    }

    // The base URL supplies host and port, while path and query travel in `target`. The parse
    // result is dereferenced unchecked, so `baseUrl()` has to be a URL that `parseHttpsUrl`
    // accepts.
    net::Response get(const testnet::HttpsTestServer& server, const std::string& target) {
        net::Request request;
        request.target = target;
        request.userAgent = "veloran-test/1.0";
        return net::send(*net::parseHttpsUrl(server.baseUrl()), std::move(request));
    }
};

TEST_F(HttpsClientTest, VerifiesTheServerAndSendsTheUserAgent) {
    testnet::HttpsTestServer server;
    server.on("GET", "/hello", [](const testnet::Request&) { return testnet::Reply{200, "hi"}; });
    auto response = get(server, "/hello?x=1");
    ASSERT_TRUE(response.received) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hi");
    // Requests are looked up by path without the query, though the recorded target keeps it. The
    // count is asserted first because the next lines index element 0.
    ASSERT_EQ(server.requestsTo("/hello").size(), 1u);
    EXPECT_EQ(server.requestsTo("/hello")[0].target, "/hello?x=1");
    EXPECT_EQ(server.requestsTo("/hello")[0].header("User-Agent"), "veloran-test/1.0");

    testnet::HttpsTestServer untrusted(false);
    untrusted.on("GET", "/hello", [](const testnet::Request&) { return testnet::Reply{200, "hi"}; });
    auto refused = get(untrusted, "/hello");
    EXPECT_FALSE(refused.received);
    // The handler would have answered, so an empty list shows that the client gave up before any
    // request, with its target and headers, reached the server.
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(HttpsClientTest, FollowsHttpsRedirectsOnlyAndABoundedNumber) {
    testnet::HttpsTestServer server;
    const std::string base = server.baseUrl();
    auto redirect = [](std::string to) {
        // `to` is captured by copy because the handler outlives the call to `redirect` that made
        // it.
        return [to](const testnet::Request&) {
            testnet::Reply reply{302, ""};
            reply.headers.emplace_back("Location", to);
            return reply;
        };
    };
    server.on("GET", "/moved", redirect("/final"));
    server.on("GET", "/absolute", redirect(base + "/final"));
    server.on("GET", "/insecure", redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/final"));
    server.on("GET", "/loop", redirect("/loop"));
    server.on("GET", "/final", [](const testnet::Request&) { return testnet::Reply{200, "done"}; });

    for (const char* target : {"/moved", "/absolute"}) {
        auto response = get(server, target);
        ASSERT_TRUE(response.received) << target;
        EXPECT_EQ(response.body, "done");
    }
    // Both redirects above ended at /final. Without clearing the record, the check that the
    // insecure redirect never got there would fail.
    server.clearRequests();
    auto insecure = get(server, "/insecure");
    EXPECT_FALSE(insecure.received);
    EXPECT_EQ(insecure.errorCode, net::kErrorInsecureRedirect);
    EXPECT_TRUE(server.requestsTo("/final").empty());
    auto loop = get(server, "/loop");
    EXPECT_FALSE(loop.received);
    EXPECT_EQ(loop.errorCode, net::kErrorTooManyRedirects);
    // The first request is not a redirect, so the server sees one more request than the redirects
    // allowed; the last 302 is received but not followed.
    EXPECT_EQ(server.requestsTo("/loop").size(), size_t(net::kMaxRedirects + 1));
}

// A hostile or broken server: replies that never end, or announce more than the request takes,
// fail at their bound with a clear error (kept or streamed, to a GET or a POST); a redirect's
// body is never read.
TEST_F(HttpsClientTest, EveryReplyBodyEndsAtItsBound) {
    testnet::HttpsTestServer server;
    auto endless = [](int status) {
        return [status](const testnet::Request&) {
            testnet::Reply reply{status, std::string(1000, 'x')};
            reply.endless = true;
            return reply;
        };
    };
    server.on("GET", "/endless", endless(200));
    server.on("POST", "/endless", endless(200));
    server.on("GET", "/announced", [](const testnet::Request&) {
        testnet::Reply reply{200, "small"};
        reply.truncateAt = 0;
        // 70000 is 4464 bytes over the 65536 allowed, so the announced length alone has to be
        // enough for the refusal.
        reply.body.resize(70000, 'x');  // announced; never sent
        return reply;
    });
    // Exactly 64 * 1024 bytes: the bound is inclusive, and a reply that just reaches it is still
    // read whole.
    server.on("GET", "/exact", [](const testnet::Request&) { return testnet::Reply{200, std::string(65536, 'y')}; });
    // Wraps the endless reply in a 302. If the client read this body before following the
    // redirect, it would run into the bound and the row would not fit.
    server.on("GET", "/moved", [endless](const testnet::Request& r) {
        testnet::Reply reply = endless(302)(r);
        reply.headers.emplace_back("Location", "/exact");
        return reply;
    });

    // `streamed` sends the body to `onData` instead of keeping it in the response; `fits` tells
    // whether the reply must arrive whole.
    struct Case {
        const char* method;
        const char* target;
        bool streamed;
        bool fits;
    };
    const Case cases[] = {
        {"GET", "/endless", false, false}, {"GET", "/endless", true, false}, {"POST", "/endless", false, false},
        {"GET", "/announced", false, false}, {"GET", "/exact", false, true}, {"GET", "/moved", false, true},
    };
    for (const Case& c : cases) {
        net::Request request;
        request.method = c.method;
        request.target = c.target;
        request.limits.maxBodyBytes = 64u << 10;
        std::string streamed;
        if (c.streamed)
            request.onData = [&](const char* data, size_t length) {
                // Captured by reference, which holds because `send` returns before this row's
                // string goes out of scope. Returning true asks for more, so the transfer can only
                // be ended by the bound.
                streamed.append(data, length);
                return true;
            };
        const auto response = net::send(*net::parseHttpsUrl(server.baseUrl()), std::move(request));
        // Built from the row and not from the request, which has been moved away by now.
        const std::string what = std::string(c.method) + " " + c.target + (c.streamed ? " streamed" : "");
        if (c.fits) {
            ASSERT_TRUE(response.received) << what << ": " << response.error;
            EXPECT_EQ(response.body.size(), 65536u) << what;
            continue;
        }
        EXPECT_FALSE(response.received) << what;
        EXPECT_TRUE(response.refused()) << what;
        EXPECT_EQ(response.errorCode, net::kErrorTooLarge) << what;
        EXPECT_EQ(response.error, "the reply is larger than 64 KB") << what;
        // Adding both sizes covers the kept and the streamed rows with one check: no more than the
        // bound may be handed over, even when the reply fails.
        EXPECT_LE(response.body.size() + streamed.size(), 64u << 10) << what;
    }
}

// A reply that trickles in within every read time-out ends at the request's total time; a long
// transfer without one ends when a window of its pace brings too few bytes.
TEST_F(HttpsClientTest, ATricklingReplyEndsAtItsDeadlineOrPace) {
    testnet::HttpsTestServer server;
    server.on("GET", "/trickle", [](const testnet::Request&) {
        testnet::Reply reply{200, "{\"strands\": ["};
        reply.endless = true;
        reply.pieceBytes = 1;
        // One byte every 50 ms never comes near a read time-out, but brings only about 12 bytes in
        // 600 ms and about 8 in a 400 ms window, far below the 1024 asked for.
        reply.pieceDelayMs = 50;
        return reply;
    });
    struct Case {
        net::Limits limits;
        int code;
        const char* error;
    };
    using std::chrono::milliseconds;
    // The first row is ended by its total time. In the second a total of 0 means no such deadline,
    // which leaves the pace as the only thing that can end it. Designated initializers must keep
    // the order in which `net::Limits` declares its fields.
    const Case cases[] = {
        {{.read = milliseconds(5000), .total = milliseconds(600)}, net::kErrorTimedOut,
         "the server did not finish its reply within 0.6 s"},
        {{.read = milliseconds(5000), .total = milliseconds(0), .paceWindow = milliseconds(400), .paceBytes = 1024},
         net::kErrorTooSlow, "the transfer stalled: less than 1 KB in 0.4 s"},
    };
    for (const Case& c : cases) {
        net::Request request;
        request.target = "/trickle";
        request.limits = c.limits;
        const auto response = net::send(*net::parseHttpsUrl(server.baseUrl()), std::move(request));
        EXPECT_FALSE(response.received) << c.error;
        EXPECT_EQ(response.errorCode, c.code) << c.error;
        EXPECT_EQ(response.error, c.error);
        EXPECT_TRUE(response.refused()) << c.error;
    }
}

// Replies no HTTP server sends, from a server that writes its own bytes: a head that never ends
// fails once it passes 64 KB, one whose line never ends (a header, a status line) or is long (the
// HTTP library matches a status line with a regular expression whose stack grows with the line)
// once that line passes 8 KB, and framing that never ends (an endless chunk size line, endless tiny
// chunks) once the reply passes its bound: each with a clear error, having read a bounded part of
// what the server sent and with the process's memory bounded. A large head, a long header and a
// body in small chunks within the bounds are read.
TEST_F(HttpsClientTest, EveryReplyHeadAndFramingEndsAtItsBound) {
    struct Case {
        const char* what;
        std::string start;
        std::string repeated;  // sent again and again after the start, for as long as the client reads
        const char* error;     // null: the reply is read, a body of `body` bytes
        size_t body = 0;
    };
    // Filled with short lines up to 40 KB, so it tests a large head without touching the 8 KB
    // limit on a single line.
    std::string largeHead = "HTTP/1.1 200 OK\r\n";
    while (largeHead.size() < (40u << 10)) largeHead += "X-Filler-" + std::to_string(largeHead.size()) + ": 0123456789\r\n";
    std::string smallChunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The chunk size is hexadecimal: 400 is 1024. With 7 bytes of framing each, 60 chunks take 60
    // * 1031 = 61860 bytes, so the reply stays under 65536 even with its framing counted.
    for (int i = 0; i < 60; ++i) smallChunks += "400\r\n" + std::string(1024, 'c') + "\r\n";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string ok = "Content-Length: 2\r\n\r\nok";
    const char* const headTooLarge = "the reply's headers are larger than 64 KB";
    const char* const lineTooLong = "a line of the reply's headers is longer than 8 KB";
    const char* const tooLarge = "the reply is larger than 64 KB";
    // Each row is aimed at one bound. The 30 KB status line is complete and fits a 64 KB head, so
    // only the line limit can refuse it, while the header of 8000 bytes stays just under 8192.
    // After `1;` the chunk size line goes on without delivering any body, so that row ends only if
    // framing counts towards the bound.
    const Case cases[] = {
        {"endless headers", "HTTP/1.1 200 OK\r\n", "X-Filler: 0123456789abcdef\r\n", headTooLarge},
        {"an endless header line", "HTTP/1.1 200 OK\r\nX-Filler: ", "0123456789abcdef", lineTooLong},
        {"an endless status line", "HTTP/1.1 200 ", "OK", lineTooLong},
        {"a status line of 30 KB", "HTTP/1.1 200 " + std::string(30u << 10, 'K') + "\r\n" + ok, "", lineTooLong},
        {"an endless chunk size line", chunked + "1;", "x", tooLarge},
        {"endless tiny chunks", chunked, "1\r\nx\r\n", tooLarge},
        {"a head of 40 KB", largeHead + ok, "", nullptr, 2},
        {"a header of 8000 bytes", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(8000, 'L') + "\r\n" + ok, "", nullptr, 2},
        {"60 KB in chunks of 1 KB", smallChunks + "0\r\n\r\n", "", nullptr, 60u << 10},
    };
    // Tells the server's handler which row to play. It is declared before the server, as are the
    // cases, so both outlive the handler that refers to them.
    std::atomic<const Case*> current{nullptr};
    testnet::RawReplyServer server([&](const std::string&, const testnet::RawReplyServer::Send& send) {
        const Case& c = *current.load();
        // Rows with nothing to repeat must leave here: an empty string would never fill the block
        // below and the loop would not end.
        if (!send(c.start) || c.repeated.empty()) return;
        // Small pieces are gathered into blocks of at least 16 KB, so that the six bytes of a tiny
        // chunk are not sent one by one: 2731 copies make 16386 bytes.
        std::string block;
        while (block.size() < (16u << 10)) block += c.repeated;
        // Ends only when a send fails, so the client has to drop the connection for this handler
        // to return.
        while (send(block)) {
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set before the request goes out, as the handler dereferences the pointer
        // without a null check.
        current = &c;
        // The counter runs on over all rows, so only the difference belongs to this one.
        const uint64_t sentBefore = server.bytesSent();
        // A peak never falls by itself. Without the reset, a high mark left by an earlier row
        // would hide what this one uses.
        ASSERT_TRUE(veloran::test::resetPeakResident());
        const long peakBefore = veloran::test::peakResidentKb();
        net::Request request;
        request.limits.maxBodyBytes = 64u << 10;
        const auto response = net::send(*net::parseHttpsUrl(server.baseUrl()), std::move(request));
        const long grown = veloran::test::peakResidentKb() - peakBefore;
        if (!c.error) {
            ASSERT_TRUE(response.received) << response.error;
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body.size(), c.body);
            continue;
        }
        EXPECT_FALSE(response.received);
        EXPECT_EQ(response.errorCode, net::kErrorTooLarge);
        EXPECT_EQ(response.error, c.error);
        EXPECT_TRUE(response.refused());
        // What the kernel's buffers hold besides, at most some megabytes, is never read.
        EXPECT_LT(server.bytesSent() - sentBefore, uint64_t(32) << 20);
        // The peak is measured in kB, so this allows 16 MB of growth for the whole process while
        // an endless reply is being refused.
        EXPECT_LT(grown, 16 * 1024) << "kB";
    }
}

TEST_F(HttpsClientTest, ASlowReplyEndsAtTheReadTimeOut) {
    testnet::HttpsTestServer server;
    server.on("GET", "/slow", [](const testnet::Request&) {
        testnet::Reply reply{200, "late"};
        // More than twice the 700 ms set for the suite, so the reply comes too late even on a
        // machine that runs somewhat unevenly.
        reply.delayMs = 1500;
        return reply;
    });
    auto response = get(server, "/slow");
    EXPECT_FALSE(response.received);
    // Only the presence of an error text is checked here, not its wording or code.
    EXPECT_FALSE(response.error.empty());
}

}  // namespace
