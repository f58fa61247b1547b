// The engine as the front end drives it: initialised, its thread started, a small graph built
// through queued work, two nodes shared and read from a second context of the share group while
// the engine ticks, then stopped with its thread joined.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

using namespace std::chrono_literals;


class EngineIntegrationTest : public EngineTest {};

TEST_F(EngineIntegrationTest, SharedFramesReachAnotherContextFreshEveryTimeWhileTheEngineTicks) {
    SharedContext consumer;  // made on the main thread before the engine thread takes its context
    ASSERT_TRUE(consumer);
    vlr_start_engine_thread();
    consumer.makeCurrent();

    const std::string sourceId = addCountingSource();
    const std::string fractalId = addShaderOfType(ShaderTypeIsoFract);
    ASSERT_FALSE(sourceId.empty());
    ASSERT_FALSE(fractalId.empty());
    ASSERT_TRUE(connect(sourceId, fractalId));
    vlr_register_shared_texture(sourceId.c_str());
    vlr_register_shared_texture(fractalId.c_str());

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (vlr_get_shared_texture_width(fractalId.c_str()) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(vlr_get_shared_texture_width(fractalId.c_str()), Width);
    ASSERT_EQ(vlr_get_shared_texture_height(fractalId.c_str()), Height);

    // The counting source's picture of serial n encodes n: every read shows exactly the picture
    // its serial names (never a stale or half-copied one), and the serials only move forward.
    int64_t previous = -1;
    std::set<int64_t> seen;
    for (int i = 0; i < 40; ++i) {
        int64_t serial = -1;
        auto pixels = readShared(sourceId, &serial);
        ASSERT_FALSE(pixels.empty());
        ASSERT_GE(serial, 1);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{Width - 1, Height - 1}, std::pair{Width / 2, Height / 2}})
            ASSERT_EQ(decodeCount(pixelOf(pixels, Width, x, y)), serial & 0xffff) << "read " << i;
        EXPECT_GE(serial, previous);
        previous = serial;
        seen.insert(serial);
        std::this_thread::sleep_for(8ms);
    }
    EXPECT_GT(seen.size(), 10u) << "the shared picture did not follow the engine's frames";

    // The fractal's picture varies across the frame and changes from frame to frame.
    int64_t firstSerial = -1, laterSerial = -1;
    const auto first = readShared(fractalId, &firstSerial);
    std::this_thread::sleep_for(250ms);
    const auto later = readShared(fractalId, &laterSerial);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(later.empty());
    std::set<uint32_t> colours;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            auto p = pixelOf(first, Width, x, y);
            colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
        }
    EXPECT_GT(colours.size(), 8u) << "the fractal's picture is nearly constant";
    EXPECT_GT(laterSerial, firstSerial);
    EXPECT_NE(first, later) << "the fractal's picture did not change between frames";

    // Stopping joins the thread: no tick runs once the call returned.
    vlr_stop_engine_thread();
    EXPECT_FALSE(loop().isRunning());
    auto node = std::dynamic_pointer_cast<CountingSource>(VideoSourceService::getInstance()->videoSourceForId(sourceId));
    ASSERT_TRUE(node);
    const int updates = node->updates.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(node->updates.load(), updates);

    vlr_unregister_shared_texture(sourceId.c_str());
    vlr_unregister_shared_texture(fractalId.c_str());
    ofAppGLFWWindow::clearCurrent();
}

}  // namespace
}  // namespace runtimetest
