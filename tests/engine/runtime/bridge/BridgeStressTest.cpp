// A front-end thread calls the bridge's direct functions (shared textures and their pictures, the
// frame rate, the graph's lists and records, parameter and position writes) while the engine ticks
// and the graph is edited through the queued calls, drawing in its own context in the driver's turns
// as a window does. Built and run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/graph/CommandService.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "platform/kit/GlTurn.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

using namespace std::chrono_literals;

constexpr int MirrorType = 5;  // writes its offsets' hidden flags every pass while the lists read them
constexpr int Cycles = 8;

class BridgeStressTest : public EngineTest {};

// The direct list, record and setter calls the front end makes on its own thread.
void readGraph() {
    int count = 0;
    VLRConnectableInfo* shaders = vlr_get_shaders(&count);
    for (int i = 0; i < count; ++i) {
        int parameterCount = 0;
        VLRParameterInfo* parameters = vlr_get_parameters(shaders[i].id, &parameterCount);
        for (int p = 0; p < parameterCount; ++p) vlr_set_parameter_value(parameters[p].id, parameters[p].value);
        vlr_free_parameter_infos(parameters, parameterCount);
        int optionalCount = 0;
        VLROptionalShaderInfo* optionals = vlr_get_optional_shaders(shaders[i].id, &optionalCount);
        vlr_free_optional_shader_infos(optionals, optionalCount);
        vlr_set_connectable_position(shaders[i].id, shaders[i].posX + 1.f, shaders[i].posY);
        (void)vlr_get_connectable_flag(shaders[i].id);
    }
    vlr_free_connectable_infos(shaders, count);
    VLRVideoSourceInfo* sources = vlr_get_video_sources(&count);
    for (int i = 0; i < count; ++i) vlr_set_connectable_position(sources[i].id, sources[i].posX, sources[i].posY + 1.f);
    vlr_free_video_source_infos(sources, count);
    // Each count is read only after the call that sets it (as an argument beside the call it could
    // be read first: the previous list's count).
    int connectionCount = 0, oscillatorCount = 0;
    VLRConnectionInfo* connections = vlr_get_connections(&connectionCount);
    vlr_free_connection_infos(connections, connectionCount);
    VLRActiveOscillatorInfo* oscillators = vlr_get_active_oscillators(&oscillatorCount);
    vlr_free_active_oscillator_infos(oscillators, oscillatorCount);
}

TEST_F(BridgeStressTest, DirectCallsFromAnotherThreadWhileTheEngineTicksAndTheGraphIsEdited) {
    SharedContext frontEnd;
    ASSERT_TRUE(frontEnd);
    vlr_start_engine_thread();

    std::mutex idsMutex;
    std::vector<std::string> ids;  // the nodes of the current cycle
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0}, copies{0};

    std::thread reader([&] {
        frontEnd.makeCurrent();
        while (!done) {
            ofkit::GlTurn turn;  // as a window's frame: never inside the driver with the engine
            std::vector<std::string> current;
            {
                std::lock_guard<std::mutex> lock(idsMutex);
                current = ids;
            }
            current.push_back("no-such-node");
            for (const auto& id : current) {
                vlr_register_shared_texture(id.c_str());
                (void)vlr_get_shared_texture_width(id.c_str());
                (void)vlr_get_shared_texture_height(id.c_str());
                if (VLRSharedSurface* surface = vlr_get_shared_texture_surface(id.c_str())) {
                    VLRSharedFrame frame{};
                    if (vlr_shared_surface_begin_read(surface, &frame)) {
                        auto pixels = readTexture(frame.texture, frame.width, frame.height);
                        vlr_shared_surface_end_read(surface, &frame);
                        if (!pixels.empty()) ++pictures;
                    }
                    vlr_release_shared_surface(surface);
                }
            }
            vlr_unregister_shared_texture("no-such-node");
            (void)vlr_get_engine_fps();
            (void)CommandService::getInstance().canUndo();
            readGraph();
            ++copies;
        }
        ofAppGLFWWindow::clearCurrent();
    });

    std::vector<std::string> everyId;
    for (int i = 0; i < Cycles; ++i) {
        const std::string sourceId = addCountingSource();
        char* shaderText = vlr_add_shader(i % 2 ? MirrorType : ShaderTypeIsoFract);
        const std::string shaderId = shaderText ? shaderText : "";
        vlr_free_string(shaderText);
        ASSERT_FALSE(sourceId.empty());
        ASSERT_FALSE(shaderId.empty());
        everyId.insert(everyId.end(), {sourceId, shaderId});
        char* connection = vlr_make_connection(sourceId.c_str(), shaderId.c_str(), 1, 0, 0);
        ASSERT_NE(connection, nullptr);
        vlr_free_string(connection);
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            ids = {sourceId, shaderId};
        }
        // Each cycle's nodes stay until the reader drew a few of their pictures.
        const int before = pictures.load();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (pictures.load() < before + 4 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            ids.clear();
        }
        vlr_unregister_shared_texture(sourceId.c_str());
        vlr_unregister_shared_texture(shaderId.c_str());
        vlr_remove_shader(shaderId.c_str());
        vlr_remove_video_source(sourceId.c_str());
    }
    done = true;
    reader.join();
    vlr_stop_engine_thread();
    for (const auto& id : everyId) vlr_unregister_shared_texture(id.c_str());  // registered again by the reader
    EXPECT_GT(pictures.load(), 0);
    EXPECT_GT(copies.load(), 0);
}

}  // namespace
}  // namespace runtimetest
