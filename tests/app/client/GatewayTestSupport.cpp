/*
 * Drives the engine's tests from one thread: it pumps the main queue, reads the graph back and
 * brackets each test with engine start and stop. Completions and events run inside the pump loop,
 * so a test that waits without pumping would not see them. The read-back functions copy the
 * bridge's records into plain values and pass the matching free function along with each read.
 */
#include "tests/app/client/GatewayTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/ui/MainQueue.h"

namespace clienttest {

// The condition is tested before the deadline, so one that already holds succeeds even with zero
// seconds. The thread sleeps only when no queued work ran.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (ui::MainQueue::shared().runDue() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The extra second keeps the inner deadline behind the end time, so the condition ends the
    // loop, not the timeout.
    pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, seconds + 1);
}

std::vector<EngineReadBack::Node> EngineReadBack::shaders() {
    return bridgevalues::readList<Node>(
        vlr_get_shaders,
        [](const VLRConnectableInfo& r) {
            return Node{r.id, r.shaderTypeRaw, r.posX, r.posY};
        },
        vlr_free_connectable_infos);
}

std::vector<EngineReadBack::Node> EngineReadBack::sources() {
    return bridgevalues::readList<Node>(
        vlr_get_video_sources,
        [](const VLRVideoSourceInfo& r) {
            return Node{r.id, r.sourceType, r.posX, r.posY};
        },
        vlr_free_video_source_infos);
}

std::vector<EngineReadBack::Cable> EngineReadBack::cables() {
    return bridgevalues::readList<Cable>(
        vlr_get_connections,
        [](const VLRConnectionInfo& r) {
            return Cable{r.id, r.startId, r.endId, r.connectionType, r.outputSlot, r.inputSlot};
        },
        vlr_free_connection_infos);
}

std::optional<EngineReadBack::Node> EngineReadBack::node(const std::string& id) {
    // Both lists are read before the search starts, and shaders are searched first.
    for (const auto& list : {shaders(), sources()})
        for (const auto& n : list)
            if (n.id == id) return n;
    return std::nullopt;
}

std::optional<ParameterInfo> EngineReadBack::parameter(const std::string& nodeId, const std::string& name) {
    for (auto& p :
         bridgevalues::readList<ParameterInfo>([&](int* count) { return vlr_get_parameters(nodeId.c_str(), count); },
                                               ParameterInfo::fromRecord, vlr_free_parameter_infos))
        if (p.name == name) return std::move(p);
    return std::nullopt;
}

std::string EngineReadBack::parameterId(const std::string& nodeId, const std::string& name) {
    auto p = parameter(nodeId, name);
    return p ? p->id : std::string();
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string queryValue(const std::string& target, const std::string& name) {
    const size_t at = target.find(name + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 1;
    // For "/feed?page=2&limit=20", page gives start 11 and length 1, so "2". For limit no '&'
    // follows, the length becomes huge and substr stops at the end: "20".
    return target.substr(start, target.find('&', start) - start);
}

void GatewayTest::SetUp() {
    ui::MainQueue::shared().bindToCurrentThread();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(engine().initialize()) << "the engine did not start: run the client tests under xvfb-run -a";
    engine().start();
    ASSERT_TRUE(engine().isRunning());
    await([](VeloranEngine& e) {
        e.clearGraph();
        e.setResolution(0);  // small frames for the software renderer
    });
    // Run them before the test body registers callbacks that would count them.
    pumpFor(0.05);  // events of the set-up
}

void GatewayTest::TearDown() {
    engine().stop();
    pumpFor(0.05);
    // The engine outlives the test, so its callbacks would too.
    engine().registerGraphChangedCallback(nullptr);
    engine().registerResolutionChangedCallback(nullptr);
}

}  // namespace clienttest
