// What the bridge answers about every kind's program, on nodes and on generator sources: the path
// of its fragment file (also for a kind drawn without a program, whose file need not exist) and
// whether it reacts to audio, by its kind.
#include <set>
#include <string>

#include "engine/graph/ShaderChainerService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace {

using runtimetest::EngineTest;

// The kinds that draw from the audio analysis, by ShaderType.
const std::set<int> AudioReactive = {16,  17,  18,  46,  100, 105, 109, 110, 111, 126, 134,
                                     140, 141, 142, 150, 152, 154, 155, 164, 168, 169};

std::string taken(char* text) {
    std::string copy = text ? text : "";
    vlr_free_string(text);
    return copy;
}

// The node's answers: the path ends with "shaders/<its file name>.frag" below the data folder,
// and the audio answer is its kind's.
void expectAnswers(const std::string& id, int type) {
    auto shader = ShaderChainerService::getInstance()->shaderForId(id);
    const std::string fileName = shader ? shader->shaderFileName() : "";
    const std::string path = taken(vlr_get_shader_original_source(id.c_str()));
    EXPECT_EQ(path, ofToDataPath("shaders/" + fileName + ".frag", true));
    EXPECT_FALSE(fileName.empty());
    EXPECT_EQ(vlr_shader_is_audio_reactive(id.c_str()), AudioReactive.count(type) > 0);
}

class ShaderKindAnswersTest : public EngineTest {};

TEST_F(ShaderKindAnswersTest, EveryKindAnswersItsPathAndAudioOnNodesAndSources) {
    int nodes = 0, drawn = 0;
    for (int type = 1; type <= 183; ++type) {
        const std::string id = taken(vlr_add_shader(type));
        if (id.empty()) continue;  // a value without a kind
        SCOPED_TRACE("shader type " + std::to_string(type) + " " + shaderTypeName(type));
        ++nodes;
        auto shader = ShaderChainerService::getInstance()->shaderForId(id);
        ASSERT_TRUE(shader);
        if (shader->drawsWithoutProgram()) {
            ++drawn;
            EXPECT_EQ(shader->shaderFileName(), shaderTypeName(type)) << "drawn kinds keep their display name";
        }
        expectAnswers(id, type);
        vlr_remove_shader(id.c_str());
    }
    EXPECT_GE(nodes, 170);
    EXPECT_GE(drawn, 13);  // among them Full House, Simple Bars, AudioGraph, Transform and Bounce

    for (int sourceType : offeredShaderSourceTypes()) {
        const std::string id = taken(vlr_add_shader_video_source(sourceType));
        SCOPED_TRACE("source type " + std::to_string(sourceType));
        ASSERT_FALSE(id.empty());
        const int type = shaderTypeForSourceType(sourceType);
        const std::string path = taken(vlr_get_shader_original_source(id.c_str()));
        EXPECT_NE(path.find("/shaders/"), std::string::npos) << path;
        EXPECT_TRUE(path.ends_with(".frag")) << path;
        EXPECT_EQ(vlr_shader_is_audio_reactive(id.c_str()), AudioReactive.count(type) > 0);
        vlr_remove_connectable(id.c_str());
    }
    // Unknown and null ids answer nothing.
    EXPECT_EQ(vlr_get_shader_original_source("unknown"), nullptr);
    EXPECT_FALSE(vlr_shader_is_audio_reactive(nullptr));
}

}  // namespace
