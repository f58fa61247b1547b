// A Blend made between two nodes through the bridge, judged by the picture it renders in a tick:
// both of its inputs reach that picture, in the mode set through the bridge.
#include <gtest/gtest.h>

#include <string>

#include "engine/graph/ShaderChainerService.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

class BridgeBlendTest : public EngineTest {
protected:
    // The count that the centre of a picture of counting sources encodes.
    static int countAtCentre(const ofFbo& fbo) {
        ofPixels pixels;
        fbo.readToPixels(pixels);
        const auto c = pixels.getColor(pixels.getWidth() / 2, pixels.getHeight() / 2);
        return decodeCount({c.r, c.g, c.b, c.a});
    }

    // The id of the node's parameter with the name, through the bridge's parameter list.
    static std::string parameterId(const std::string& nodeId, const std::string& name) {
        int count = 0;
        VLRParameterInfo* infos = vlr_get_parameters(nodeId.c_str(), &count);
        std::string id;
        for (int i = 0; i < count; ++i)
            if (infos[i].name && infos[i].id && name == infos[i].name) id = infos[i].id;
        vlr_free_parameter_infos(infos, count);
        return id;
    }
};

TEST_F(BridgeBlendTest, ABlendBetweenTwoSourcesDrawsBothInTheModeSetThroughTheBridge) {
    const std::string mainId = addCountingSource();
    const std::string layerId = addCountingSource();
    auto* sources = VideoSourceService::getInstance();
    auto main = std::dynamic_pointer_cast<CountingSource>(sources->videoSourceForId(mainId));
    auto layer = std::dynamic_pointer_cast<CountingSource>(sources->videoSourceForId(layerId));
    ASSERT_TRUE(main && layer);
    layer->updates = 100;  // the layer's picture is 100 steps redder than the main input's

    char* made = vlr_create_blend_between(mainId.c_str(), layerId.c_str());
    ASSERT_NE(made, nullptr);
    const std::string blendId = made;
    vlr_free_string(made);
    auto blend = ShaderChainerService::getInstance()->shaderForId(blendId);
    ASSERT_TRUE(blend);

    // The default mode, Lighten: the redder layer everywhere.
    loop().tick();
    ASSERT_TRUE(blend->output && blend->output->isAllocated());
    ASSERT_EQ(main->updates.load() + 100, layer->updates.load());
    EXPECT_EQ(countAtCentre(*blend->output), layer->updates.load());

    // Darken, set through the bridge: the main input.
    const std::string mode = parameterId(blendId, "Mode");
    ASSERT_FALSE(mode.empty());
    vlr_set_parameter_int_value(mode.c_str(), 3);
    loop().tick();
    EXPECT_EQ(countAtCentre(*blend->output), main->updates.load());
}

}  // namespace
}  // namespace runtimetest
