#include "tests/app/client/GatewayTestSupport.h"

#include <chrono>
#include <thread>

#include "platform/ui/MainQueue.h"

namespace clienttest {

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
    pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, seconds + 1);
}

std::vector<EngineReadBack::Node> EngineReadBack::shaders() {
    int count = 0;
    VLRConnectableInfo* list = vlr_get_shaders(&count);
    std::vector<Node> nodes;
    for (int i = 0; i < count; ++i) nodes.push_back({list[i].id, list[i].shaderTypeRaw, list[i].posX, list[i].posY});
    vlr_free_connectable_infos(list, count);
    return nodes;
}

std::vector<EngineReadBack::Node> EngineReadBack::sources() {
    int count = 0;
    VLRVideoSourceInfo* list = vlr_get_video_sources(&count);
    std::vector<Node> nodes;
    for (int i = 0; i < count; ++i) nodes.push_back({list[i].id, list[i].sourceType, list[i].posX, list[i].posY});
    vlr_free_video_source_infos(list, count);
    return nodes;
}

std::vector<EngineReadBack::Cable> EngineReadBack::cables() {
    int count = 0;
    VLRConnectionInfo* list = vlr_get_connections(&count);
    std::vector<Cable> cables;
    for (int i = 0; i < count; ++i)
        cables.push_back({list[i].id, list[i].startId, list[i].endId, list[i].connectionType, list[i].outputSlot,
                          list[i].inputSlot});
    vlr_free_connection_infos(list, count);
    return cables;
}

std::optional<EngineReadBack::Node> EngineReadBack::node(const std::string& id) {
    for (const auto& list : {shaders(), sources()})
        for (const auto& n : list)
            if (n.id == id) return n;
    return std::nullopt;
}

std::optional<ParameterInfo> EngineReadBack::parameter(const std::string& nodeId, const std::string& name) {
    int count = 0;
    VLRParameterInfo* list = vlr_get_parameters(nodeId.c_str(), &count);
    std::optional<ParameterInfo> found;
    for (int i = 0; i < count && !found; ++i)
        if (list[i].name && name == list[i].name) found = ParameterInfo::fromRecord(list[i]);
    vlr_free_parameter_infos(list, count);
    return found;
}

std::string EngineReadBack::parameterId(const std::string& nodeId, const std::string& name) {
    auto p = parameter(nodeId, name);
    return p ? p->id : std::string();
}

void GatewayTest::SetUp() {
    ui::MainQueue::shared().bindToCurrentThread();
    ASSERT_TRUE(engine().initialize()) << "the engine did not start: run the client tests under xvfb-run -a";
    engine().start();
    ASSERT_TRUE(engine().isRunning());
    await([](VeloranEngine& e) {
        e.clearGraph();
        e.setResolution(0);  // small frames for the software renderer
    });
    pumpFor(0.05);  // events of the set-up
}

void GatewayTest::TearDown() {
    engine().stop();
    pumpFor(0.05);
    engine().registerGraphChangedCallback(nullptr);
    engine().registerResolutionChangedCallback(nullptr);
}

}  // namespace clienttest
