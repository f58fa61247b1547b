// The HTTPS client against a real local server whose certificate a test authority signed.
#include <gtest/gtest.h>

#include "platform/net/HttpsClient.h"
#include "tests/support/https/HttpsTestServer.h"

namespace {

TEST(HttpsUrlTest, SplitsOnlyPlainHttpsUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* target;
    };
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
    for (const std::string& good : {std::string("abc"), std::string("A-b_9"), std::string(128, 'x')})
        EXPECT_TRUE(net::isValidSlug(good)) << good;
    for (const std::string& bad : {std::string(), std::string(129, 'x'), std::string("../x"), std::string("a/b"),
                                  std::string("a b"), std::string("caf\xc3\xa9"), std::string("a?b")})
        EXPECT_FALSE(net::isValidSlug(bad)) << bad;
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "a\\b"}) EXPECT_FALSE(net::isSafeFileName(bad)) << bad;
    EXPECT_TRUE(net::isSafeFileName("clip 1.mp4"));
    EXPECT_EQ(net::percentEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
}

class HttpsClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testnet::trustTestAuthority();
        net::setTimeoutLimit(std::chrono::milliseconds(700));
    }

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
    ASSERT_EQ(server.requestsTo("/hello").size(), 1u);
    EXPECT_EQ(server.requestsTo("/hello")[0].target, "/hello?x=1");
    EXPECT_EQ(server.requestsTo("/hello")[0].header("User-Agent"), "veloran-test/1.0");

    testnet::HttpsTestServer untrusted(false);
    untrusted.on("GET", "/hello", [](const testnet::Request&) { return testnet::Reply{200, "hi"}; });
    auto refused = get(untrusted, "/hello");
    EXPECT_FALSE(refused.received);
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(HttpsClientTest, FollowsHttpsRedirectsOnlyAndABoundedNumber) {
    testnet::HttpsTestServer server;
    const std::string base = server.baseUrl();
    auto redirect = [](std::string to) {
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
    server.clearRequests();
    auto insecure = get(server, "/insecure");
    EXPECT_FALSE(insecure.received);
    EXPECT_EQ(insecure.errorCode, net::kErrorInsecureRedirect);
    EXPECT_TRUE(server.requestsTo("/final").empty());
    auto loop = get(server, "/loop");
    EXPECT_FALSE(loop.received);
    EXPECT_EQ(loop.errorCode, net::kErrorTooManyRedirects);
    EXPECT_EQ(server.requestsTo("/loop").size(), size_t(net::kMaxRedirects + 1));
}

TEST_F(HttpsClientTest, ASlowReplyEndsAtTheReadTimeOut) {
    testnet::HttpsTestServer server;
    server.on("GET", "/slow", [](const testnet::Request&) {
        testnet::Reply reply{200, "late"};
        reply.delayMs = 1500;
        return reply;
    });
    auto response = get(server, "/slow");
    EXPECT_FALSE(response.received);
    EXPECT_FALSE(response.error.empty());
}

}  // namespace
