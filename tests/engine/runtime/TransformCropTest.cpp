// The Transform node publishes its crop under "transformCrop:<node id>" once the front end has
// registered that key: read here from a second context while the engine ticks on its thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Parameter.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

using namespace std::chrono_literals;

class TransformCropTest : public EngineTest {};

// Waits until the shared picture of the id shows what `accept` takes; the last picture read.
template <class Accept>
std::vector<uint8_t> waitForPicture(const std::string& id, Accept&& accept) {
    std::vector<uint8_t> pixels;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        pixels = readShared(id);
        if (!pixels.empty() && accept(pixels)) break;
        std::this_thread::sleep_for(5ms);
    }
    return pixels;
}

TEST_F(TransformCropTest, TheCropIsReadFromASecondContext) {
    SharedContext frontEnd;  // made before the engine thread takes its context
    ASSERT_TRUE(frontEnd);
    vlr_start_engine_thread();
    frontEnd.makeCurrent();

    const std::string sourceId = addCountingSource();
    const std::string transformId = addShaderOfType(6);
    ASSERT_FALSE(transformId.empty());
    ASSERT_TRUE(connect(sourceId, transformId));
    const std::string key = "transformCrop:" + transformId;
    // Not registered: nothing is published.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(vlr_get_shared_texture_width(key.c_str()), 0);
    vlr_register_shared_texture(key.c_str());

    // The crop buffer has the canvas's size and holds the counting source's picture.
    auto counted = [](const std::vector<uint8_t>& p) {
        return decodeCount(pixelOf(p, Width, 0, 0)) > 0 && decodeCount(pixelOf(p, Width, Width - 1, Height - 1)) > 0;
    };
    auto pixels = waitForPicture(key, counted);
    ASSERT_TRUE(counted(pixels));
    EXPECT_EQ(vlr_get_shared_texture_width(key.c_str()), Width);
    EXPECT_EQ(vlr_get_shared_texture_height(key.c_str()), Height);

    // An empty crop leaves the buffer transparent.
    auto transform = ShaderChainerService::getInstance()->shaderForId(transformId);
    ASSERT_TRUE(transform);
    transform->shaderSettings->findParameter("Min X")->setValue(0.5f);
    transform->shaderSettings->findParameter("Max X")->setValue(0.5f);
    auto empty = [](const std::vector<uint8_t>& p) {
        return pixelOf(p, Width, Width / 2, Height / 2) == std::array<uint8_t, 4>{0, 0, 0, 0};
    };
    pixels = waitForPicture(key, empty);
    EXPECT_TRUE(empty(pixels));

    vlr_stop_engine_thread();
    vlr_unregister_shared_texture(key.c_str());
    ofAppGLFWWindow::clearCurrent();
}

}  // namespace
}  // namespace runtimetest
