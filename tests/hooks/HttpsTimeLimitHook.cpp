// A test hook linked only into veloran_engine_hang, the test build of the program: with
// VLR_TEST_HTTPS_TIME_LIMIT_MS=<milliseconds>, every HTTPS request's times are capped as the unit
// tests cap them (net::setTimeoutLimit: connect and read at that, the total at twice it), so that
// a program test meets a request's deadline in seconds. The product has no such hook.
#include <chrono>
#include <cstdlib>

#include "platform/net/HttpsClient.h"

namespace {

struct HttpsTimeLimitHook {
    HttpsTimeLimitHook() {
        const char* value = std::getenv("VLR_TEST_HTTPS_TIME_LIMIT_MS");
        if (!value || !*value) return;
        const long milliseconds = std::strtol(value, nullptr, 10);
        if (milliseconds > 0) net::setTimeoutLimit(std::chrono::milliseconds(milliseconds));
    }
};

const HttpsTimeLimitHook hook;

}  // namespace
