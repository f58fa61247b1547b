#pragma once
// The gateway on the real engine: a fixture that initialises the engine once per process, starts
// it for each test with an empty graph and small frames and stops it afterwards, and helpers that
// pump the main queue the way the interface loop does and read the engine back through the bridge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client/VeloranEngine.h"

namespace clienttest {

// Kinds the tests add, by their numbers in the engine's tables.
constexpr int ShaderTypeFeedback = 7;
constexpr int ShaderTypeBlend = 80;
constexpr int ShaderTypeIsoFract = 91;
constexpr int SourceTypeIsoFract = 39;

// Runs the main queue until `done` is true; false after `seconds`.
bool pumpUntil(const std::function<bool()>& done, double seconds = 60);
// Runs what the main queue holds now and what arrives within `seconds`.
void pumpFor(double seconds);

// Submits the job and pumps the main queue until its completion ran; returns its result.
template <class Job, class R = std::invoke_result_t<Job&, VeloranEngine&>>
R await(Job job) {
    bool done = false;
    if constexpr (std::is_void_v<R>) {
        VeloranEngine::shared().submit(std::move(job), [&] { done = true; });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << "a job did not complete";
    } else {
        std::optional<R> result;
        VeloranEngine::shared().submit(std::move(job), [&](R value) {
            result = std::move(value);
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << "a job did not complete";
        return result ? std::move(*result) : R();
    }
}

// Reads straight from the bridge.
struct EngineReadBack {
    struct Node {
        std::string id;
        int type;
        float x, y;
    };
    struct Cable {
        std::string id, startId, endId;
        int type, outputSlot, inputSlot;
    };
    static std::vector<Node> shaders();
    static std::vector<Node> sources();
    static std::vector<Cable> cables();
    static std::optional<Node> node(const std::string& id);
    // The parameter of the node with the name (its record copied); absent when not listed.
    static std::optional<ParameterInfo> parameter(const std::string& nodeId, const std::string& name);
    static std::string parameterId(const std::string& nodeId, const std::string& name);
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
};

// The whole content of a file; "" when it cannot be read.
std::string fileText(const std::string& path);

// The value of `name` in the query of a request target; "" when it has none.
std::string queryValue(const std::string& target, const std::string& name);

class GatewayTest : public ::testing::Test {
public:
    static VeloranEngine& engine() { return VeloranEngine::shared(); }

protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace clienttest
