// A front-end thread calls the bridge's direct functions (shared textures, frame rate, copies of
// graph state under the engine-state lock, parameter writes) while the engine ticks and the graph
// is edited through queued work. Built and run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/graph/CommandService.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

using namespace std::chrono_literals;

constexpr int IsofractalType = 91;
// Each cycle leaves its nodes in place for at least 40 ms, so twenty give the reader 0.8 s or more
// against a changing graph.
constexpr int Cycles = 20;

class BridgeStressTest : public EngineTest {};

// What a direct list call copies, under the engine-state lock; the parameters come back so that
// they can be written outside the lock, as the direct parameter setters do.
std::vector<std::shared_ptr<Parameter>> copyGraphState(std::vector<std::string>& copied) {
    // Held until the function returns, so shaders, settings, inputs and sources are all walked
    // under one lock and the strings are built from a graph that does not change midway.
    bridge::EngineStateLock lock;
    std::vector<std::shared_ptr<Parameter>> parameters;
    for (const auto& shader : ShaderChainerService::getInstance()->allShaders()) {
        copied.push_back(shader->id() + ":" + shader->name());
        if (auto settings = shader->settings())
            for (const auto& parameter : settings->parameters) {
                copied.push_back(parameter->name + "=" + std::to_string(parameter->value.load()));
                // The shared pointer keeps the parameter alive for the caller even if its shader
                // is removed once the lock is gone.
                parameters.push_back(parameter);
            }
        for (const auto& [slot, connection] : shader->inputs) copied.push_back(std::to_string(slot));
    }
    for (const auto& source : VideoSourceService::getInstance()->allVideoSources())
        copied.push_back(source->id() + ":" + source->name());
    return parameters;
}

TEST_F(BridgeStressTest, DirectCallsFromAnotherThreadWhileTheEngineTicksAndTheGraphIsEdited) {
    SharedContext frontEnd;
    ASSERT_TRUE(frontEnd);
    vlr_start_engine_thread();

    std::mutex idsMutex;
    std::vector<std::string> ids;  // the nodes of the current cycle
    // Atomic because the reader polls it without taking idsMutex.
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0}, copies{0};

    std::thread reader([&] {
        // An OpenGL context is current per thread, so the reader must take it here before
        // readTexture can work.
        frontEnd.makeCurrent();
        std::vector<std::string> copied;
        while (!done) {
            std::vector<std::string> current;
            {
                std::lock_guard<std::mutex> lock(idsMutex);
                // Copied so that the mutex is not held during the bridge calls. A pass may
                // therefore go on using ids whose nodes are being removed, which is the overlap
                // wanted here.
                current = ids;
            }
            // Keeps the list from being empty between cycles and sends an unknown id through the
            // same calls in each pass.
            current.push_back("no-such-node");
            for (const auto& id : current) {
                vlr_register_shared_texture(id.c_str());
                (void)vlr_get_shared_texture_width(id.c_str());
                (void)vlr_get_shared_texture_height(id.c_str());
                // A surface that was handed out is released below whether or not a read could
                // begin; end_read is called only after a begin_read that succeeded.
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
            copied.clear();
            // Each parameter gets back the value it just had. The lock was released when
            // copyGraphState returned, so these writes run alongside the engine's ticks.
            for (const auto& parameter : copyGraphState(copied)) parameter->setValue(parameter->value.load());
            ++copies;
        }
        ofAppGLFWWindow::clearCurrent();
    });

    std::vector<std::string> everyId;
    for (int i = 0; i < Cycles; ++i) {
        const std::string sourceId = addCountingSource();
        const std::string shaderId = addShaderOfType(IsofractalType);
        ASSERT_FALSE(sourceId.empty());
        ASSERT_FALSE(shaderId.empty());
        everyId.insert(everyId.end(), {sourceId, shaderId});
        ASSERT_TRUE(connect(sourceId, shaderId));
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            // Published only once both nodes exist and are connected, so the reader gets the whole
            // pair or nothing.
            ids = {sourceId, shaderId};
        }
        std::this_thread::sleep_for(40ms);
        {
            std::lock_guard<std::mutex> lock(idsMutex);
            // Later passes no longer pick these ids up, but one already under way keeps its copy
            // and can register them after the two calls below.
            ids.clear();
        }
        vlr_unregister_shared_texture(sourceId.c_str());
        vlr_unregister_shared_texture(shaderId.c_str());
        bridge::runOnEngineThread([&] {
            if (auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId))
                CommandService::getInstance().removeShader(shader);
            if (auto source = VideoSourceService::getInstance()->videoSourceForId(sourceId))
                CommandService::getInstance().removeVideoSource(source);
        });
    }
    // Set before the join, which would otherwise wait forever; the reader still finishes its
    // current pass.
    done = true;
    reader.join();
    // Stopped only after the join, so no direct call of the reader outlives the engine thread.
    vlr_stop_engine_thread();
    for (const auto& id : everyId) vlr_unregister_shared_texture(id.c_str());  // registered again by the reader
    // Timing decides the totals, so one of each is enough to show that the reader really got
    // pixels and graph copies.
    EXPECT_GT(pictures.load(), 0);
    EXPECT_GT(copies.load(), 0);
}

}  // namespace
}  // namespace runtimetest
