// The shared-texture registry, driven tick by tick on the test's thread with the engine's context:
// what is copied when, surfaces of new sizes, owner-published ids, unregistering while a surface is
// held, and the double buffer that never overwrites a picture being read.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Identifiers.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

class SharedTextureRegistryTest : public EngineTest {
protected:
    void TearDown() override {
        for (const auto& id : shared) vlr_unregister_shared_texture(id.c_str());
        SharedTextureRegistry::getInstance()->publishAll();  // deletes what was released
        EngineTest::TearDown();
    }
    std::string share(const std::string& id) {
        vlr_register_shared_texture(id.c_str());
        shared.push_back(id);
        return id;
    }
    static std::shared_ptr<CountingSource> source(const std::string& id) {
        return std::dynamic_pointer_cast<CountingSource>(VideoSourceService::getInstance()->videoSourceForId(id));
    }
    // The count encoded at the centre of the id's shared picture, and the picture's serial.
    static int sharedCount(const std::string& id, int64_t* serial = nullptr) {
        auto pixels = readShared(id, serial);
        if (pixels.empty()) return -2;
        return decodeCount(pixelOf(pixels, vlr_get_shared_texture_width(id.c_str()), 2, 2));
    }

    std::vector<std::string> shared;
};

// How often the engine said it shared new pictures.
std::atomic<int> picturesShared{0};
void countPicturesShared() { ++picturesShared; }

TEST_F(SharedTextureRegistryTest, CopiesANodesFrameOnlyWhenItsSerialMoved) {
    // The front end hears of each tick that shared a new picture, and reads its serial.
    picturesShared = 0;
    vlr_register_pictures_shared_callback(&countPicturesShared);
    const std::string id = share(addCountingSource());
    EXPECT_EQ(vlr_get_shared_texture_surface(id.c_str()), nullptr);
    EXPECT_EQ(vlr_get_shared_texture_width(id.c_str()), 0);

    loop().tick();
    EXPECT_EQ(vlr_get_shared_texture_width(id.c_str()), Width);
    EXPECT_EQ(vlr_get_shared_texture_height(id.c_str()), Height);
    int64_t serial = -1;
    EXPECT_EQ(sharedCount(id, &serial), 1);
    EXPECT_EQ(serial, 1);

    // A picture drawn without a new serial is not copied; the pass counts all the same.
    EXPECT_EQ(picturesShared, 1);
    auto node = source(id);
    node->outputFbo->begin();
    ofClear(255, 0, 0, 255);
    node->outputFbo->end();
    const uint64_t passes = vlr_get_shared_texture_publish_count();
    SharedTextureRegistry::getInstance()->publishAll();
    EXPECT_EQ(sharedCount(id), 1);
    EXPECT_EQ(picturesShared, 1);
    EXPECT_EQ(vlr_get_shared_texture_publish_count(), passes + 1);

    VLRSharedSurface* before = vlr_get_shared_texture_surface(id.c_str());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(vlr_shared_surface_front_serial(before), 1);
    share(id);  // registering again keeps the entry and its surface
    loop().tick();
    EXPECT_EQ(sharedCount(id, &serial), 2);
    EXPECT_EQ(serial, 2);
    EXPECT_EQ(picturesShared, 2);
    EXPECT_EQ(vlr_shared_surface_front_serial(before), 2);
    VLRSharedSurface* after = vlr_get_shared_texture_surface(id.c_str());
    EXPECT_EQ(vlr_shared_surface_generation(after), vlr_shared_surface_generation(before));
    vlr_release_shared_surface(before);
    vlr_release_shared_surface(after);
    vlr_register_pictures_shared_callback(nullptr);
}

// A source that clears its frame to one colour on every update.
class SolidSource : public VideoSource {
public:
    SolidSource(const std::string& id, std::array<int, 4> rgba) : VideoSource(id, "Solid", VideoSource_Icon), color(rgba) {}
    void setup() override {
        outputFbo->allocate(Width, Height, GL_RGBA);
    }
    void update() override {
        outputFbo->begin();
        ofClear(color[0], color[1], color[2], color[3]);
        outputFbo->end();
    }
    std::array<int, 4> color;
};

// Opaque and translucent sources through a bypassed node and an Isofractal node: every shared
// picture is its node's output pixel for pixel, and the bypass copy is the input unchanged.
TEST_F(SharedTextureRegistryTest, SharedPicturesAreTheNodesOutputsPixelForPixel) {
    for (const std::array<int, 4> input : {std::array<int, 4>{200, 40, 10, 255}, std::array<int, 4>{200, 100, 50, 128},
                                           std::array<int, 4>{255, 255, 255, 64}}) {
        resetGraph();
        auto source = std::make_shared<SolidSource>(generateUUID(), input);
        VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
        const std::string bypassedId = addShaderOfType(ShaderTypeIsoFract);
        const std::string isoId = addShaderOfType(ShaderTypeIsoFract);
        ASSERT_TRUE(connect(source->id(), bypassedId));
        ASSERT_TRUE(connect(bypassedId, isoId));
        auto* chainer = ShaderChainerService::getInstance();
        chainer->shaderForId(bypassedId)->bypassed = true;
        const std::vector<std::pair<std::string, std::shared_ptr<ofFbo>>> nodes = {
            {share(source->id()), source->outputFbo},
            {share(bypassedId), chainer->shaderForId(bypassedId)->output},
            {share(isoId), chainer->shaderForId(isoId)->output}};
        for (int frame = 0; frame < 2; ++frame) {
            loop().tick();
            for (const auto& [id, fbo] : nodes) {
                const auto picture = readShared(id);
                EXPECT_EQ(picture, readTexture(fbo->getTexture().getId(), Width, Height)) << "frame " << frame;
            }
        }
        const auto copy = pixelOf(readShared(bypassedId), Width, Width / 2, Height / 2);
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(copy[i], input[i], 1.0) << "channel " << i << ", alpha " << input[3];
        for (const auto& [id, fbo] : nodes) vlr_unregister_shared_texture(id.c_str());
        shared.clear();
        SharedTextureRegistry::getInstance()->publishAll();
    }
}

TEST_F(SharedTextureRegistryTest, IdsWithoutANodeOrWithoutAnIdGiveNothing) {
    EXPECT_EQ(vlr_get_shared_texture_surface(nullptr), nullptr);
    EXPECT_EQ(vlr_get_shared_texture_width(nullptr), 0);
    EXPECT_EQ(vlr_get_shared_texture_height(nullptr), 0);
    vlr_register_shared_texture(nullptr);
    vlr_unregister_shared_texture(nullptr);
    vlr_unregister_shared_texture("never-registered");
    vlr_release_shared_surface(nullptr);
    EXPECT_FALSE(vlr_shared_surface_begin_read(nullptr, nullptr));

    const std::string id = share("no-such-node");
    loop().tick();
    EXPECT_TRUE(SharedTextureRegistry::getInstance()->isRegistered(id));
    EXPECT_EQ(vlr_get_shared_texture_surface(id.c_str()), nullptr);
    EXPECT_EQ(vlr_get_shared_texture_width(id.c_str()), 0);
}

TEST_F(SharedTextureRegistryTest, ANewFrameSizeGivesANewSurfaceAndTheOldOneStaysWithItsHolder) {
    const std::string id = share(addCountingSource());
    loop().tick();
    VLRSharedSurface* old = vlr_get_shared_texture_surface(id.c_str());
    ASSERT_NE(old, nullptr);

    LayoutStateService::getInstance()->setCustomResolution(Width * 2, Height * 2);  // sources set up again
    loop().tick();
    VLRSharedSurface* fresh = vlr_get_shared_texture_surface(id.c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(vlr_shared_surface_generation(fresh), vlr_shared_surface_generation(old));
    EXPECT_EQ(vlr_get_shared_texture_width(id.c_str()), Width * 2);
    EXPECT_EQ(vlr_get_shared_texture_height(id.c_str()), Height * 2);
    EXPECT_EQ(vlr_shared_surface_width(fresh), Width * 2);
    EXPECT_EQ(sharedCount(id), 2);

    VLRSharedFrame frame{};
    ASSERT_TRUE(vlr_shared_surface_begin_read(old, &frame));
    EXPECT_EQ(frame.width, Width);
    EXPECT_EQ(decodeCount(pixelOf(readTexture(frame.texture, frame.width, frame.height), frame.width, 1, 1)), 1);
    vlr_shared_surface_end_read(old, &frame);
    vlr_release_shared_surface(old);
    vlr_release_shared_surface(fresh);
}

TEST_F(SharedTextureRegistryTest, IdsWithAColonArePublishedOnlyByTheirOwners) {
    const std::string node = addCountingSource();
    const std::string id = share("sourceRaw:" + node);
    loop().tick();
    EXPECT_EQ(vlr_get_shared_texture_surface(id.c_str()), nullptr);

    auto frame = source(node)->outputFbo;
    auto* registry = SharedTextureRegistry::getInstance();
    registry->publishFramebuffer(id, frame->getIdDrawBuffer(), Width, Height);
    EXPECT_EQ(vlr_get_shared_texture_width(id.c_str()), Width);
    // Until the tick's flush the fresh surface shows its clear colour.
    auto pixels = readShared(id);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixelOf(pixels, Width, 3, 3), (std::array<uint8_t, 4>{38, 38, 38, 255}));
    registry->publishAll();
    EXPECT_EQ(sharedCount(id), 1);
    // Every call copies, whatever the node's serial.
    frame->begin();
    ofClear(7, 0, 128, 255);
    frame->end();
    registry->publishFramebuffer(id, frame->getIdDrawBuffer(), Width, Height);
    registry->publishAll();
    EXPECT_EQ(sharedCount(id), 7);
    registry->publishFramebuffer("sourceRaw:unregistered", frame->getIdDrawBuffer(), Width, Height);
    EXPECT_FALSE(registry->isRegistered("sourceRaw:unregistered"));
}

TEST_F(SharedTextureRegistryTest, UnregisteringRemovesTheEntryAtOnceAndTheEngineDeletesTheTexturesAfterTheLastRelease) {
    const std::string id = share(addCountingSource());
    loop().tick();
    VLRSharedSurface* held = vlr_get_shared_texture_surface(id.c_str());
    ASSERT_NE(held, nullptr);
    VLRSharedFrame frame{};
    ASSERT_TRUE(vlr_shared_surface_begin_read(held, &frame));

    std::thread([&] { vlr_unregister_shared_texture(id.c_str()); }).join();  // a thread without a context
    EXPECT_FALSE(SharedTextureRegistry::getInstance()->isRegistered(id));
    EXPECT_EQ(vlr_get_shared_texture_surface(id.c_str()), nullptr);
    EXPECT_EQ(vlr_get_shared_texture_width(id.c_str()), 0);

    // The holder still reads its picture.
    EXPECT_EQ(decodeCount(pixelOf(readTexture(frame.texture, frame.width, frame.height), frame.width, 1, 1)), 1);
    vlr_shared_surface_end_read(held, &frame);
    EXPECT_EQ(surface::releasedSurfacesWaiting(), 0u);
    std::thread([&] { vlr_release_shared_surface(held); }).join();
    EXPECT_EQ(surface::releasedSurfacesWaiting(), 1u);
    EXPECT_TRUE(glIsTexture(frame.texture));
    loop().tick();  // the engine's publish deletes them
    EXPECT_EQ(surface::releasedSurfacesWaiting(), 0u);
    EXPECT_FALSE(glIsTexture(frame.texture));
}

TEST_F(SharedTextureRegistryTest, APictureBeingReadIsNeverOverwritten) {
    const std::string id = share(addCountingSource());
    loop().tick();  // picture 1 becomes the front
    VLRSharedSurface* surface = vlr_get_shared_texture_surface(id.c_str());
    ASSERT_NE(surface, nullptr);
    VLRSharedFrame held{};
    ASSERT_TRUE(vlr_shared_surface_begin_read(surface, &held));
    EXPECT_EQ(held.frameSerial, 1);

    loop().tick();  // picture 2 goes into the other buffer
    loop().tick();  // picture 3 would go into the held buffer: skipped
    EXPECT_EQ(decodeCount(pixelOf(readTexture(held.texture, held.width, held.height), held.width, 1, 1)), 1);
    int64_t serial = -1;
    EXPECT_EQ(sharedCount(id, &serial), 2);
    EXPECT_EQ(serial, 2);

    vlr_shared_surface_end_read(surface, &held);
    SharedTextureRegistry::getInstance()->publishAll();  // the skipped picture is copied now
    EXPECT_EQ(sharedCount(id, &serial), 3);
    EXPECT_EQ(serial, 3);
    vlr_release_shared_surface(surface);
}

}  // namespace
}  // namespace runtimetest
