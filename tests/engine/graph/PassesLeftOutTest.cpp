// Work a pass leaves out draws the same pictures: the clear of a frame the pass covers anyway (every
// kind that claims to cover its canvas, as a node and as a generator source, drawn over a frame
// full of leftovers, against the same pass over a cleared frame), the clears around a node's
// post-effects, and Transform's crop buffer when nothing is cropped (placed directly against
// placed through the buffer, opaque and translucent inputs). Also what the engine reads off a
// program's source to tell it writes only opaque pixels.
#include <string>
#include <vector>

#include "engine/nodes/ScratchFrames.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/shaders/ProgramFacts.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/effects/DrawnShaders.h"
#include "engine/shaders/settings/TransformSettings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/graph/GraphTestSupport.h"

using namespace graphtest;

namespace {

using Coverage = Shader::Coverage;

TEST(ProgramFactsTest, ProvesOpaqueOnlyThePlainForm) {
    const std::string head = "#version 150\nuniform sampler2D tex;\nin vec2 coord;\nout vec4 outputColor;\n";
    const struct {
        const char* what;
        std::string body;
        bool opaque;
    } cases[] = {
        {"a colour with alpha 1.0", "void main() { outputColor = vec4(vec3(0.5), 1.0); }", true},
        {"alpha written 1 and 1.", "void main() { if (coord.x > 0.5) outputColor = vec4(1, 0, 0, 1); else outputColor = vec4(coord, 0.0, 1.); }", true},
        {"nested calls and commas", "vec3 f(vec2 p, float s) { return vec3(p, s); }\nvoid main() {\n  // outputColor.a = 0.0;\n  outputColor = vec4(clamp(f(coord, max(1.0, 2.0)), 0.0, 1.0), 1.0);\n}", true},
        {"the input's alpha", "void main() { vec4 c = texture(tex, coord); outputColor = vec4(c.rgb, c.a); }", false},
        {"alpha 0.5", "void main() { outputColor = vec4(1.0, 0.0, 0.0, 0.5); }", false},
        {"alpha 10", "void main() { outputColor = vec4(vec3(1.0), 10.0); }", false},
        {"a whole vector", "void main() { outputColor = texture(tex, coord); }", false},
        {"opaque, then scaled", "void main() { outputColor = vec4(vec3(1.0), 1.0) * 0.5; }", false},
        {"a swizzle written later", "void main() { outputColor = vec4(vec3(1.0), 1.0); outputColor.a = 0.2; }", false},
        {"a compound assignment", "void main() { outputColor = vec4(vec3(1.0), 1.0); outputColor *= 0.5; }", false},
        {"read back", "void main() { outputColor = vec4(vec3(1.0), 1.0); vec4 c = outputColor; }", false},
        {"discard", "void main() { if (coord.x < 0.1) discard; outputColor = vec4(vec3(1.0), 1.0); }", false},
        {"a macro", "#define ONE 0.5\nvoid main() { outputColor = vec4(vec3(1.0), 1.0); }", false},
        {"a local of the same name", "void main() { vec4 outputColor = vec4(0.0); outputColor = vec4(vec3(1.0), 1.0); }", false},
        {"never written", "void main() { }", false},
        {"a comment left open", "void main() { outputColor = vec4(vec3(1.0), 1.0); } /*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(writesOnlyOpaque(head + c.body), c.opaque) << c.what;
    EXPECT_FALSE(writesOnlyOpaque("#version 150\nout vec4 a;\nout vec4 b;\nvoid main() { a = vec4(vec3(1.0), 1.0); b = a; }"))
        << "two outputs";
}

// Leftovers: every pixel a colour and an alpha of its own.
ofPixels leftovers(int width, int height) {
    ofPixels pixels;
    pixels.allocate(static_cast<size_t>(width), static_cast<size_t>(height), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setColor(static_cast<size_t>(x), static_cast<size_t>(y),
                            ofColor(static_cast<unsigned char>(x * 37 + 11), static_cast<unsigned char>(y * 91 + 5), 200,
                                    static_cast<unsigned char>((x * y * 13 + 60) % 256)));
    return pixels;
}

// The test input: a gradient, opaque over the top rows, translucent below, transparent at the bottom.
ofPixels testInput(int width, int height) {
    ofPixels pixels;
    pixels.allocate(static_cast<size_t>(width), static_cast<size_t>(height), 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char alpha = y < height / 3 ? 255 : y < height * 2 / 3 ? 140 : y < height - 2 ? 40 : 0;
            pixels.setColor(static_cast<size_t>(x), static_cast<size_t>(y),
                            ofColor(static_cast<unsigned char>(x * 255 / (width - 1)),
                                    static_cast<unsigned char>(y * 255 / (height - 1)), 90, alpha));
        }
    return pixels;
}

// Puts the pixels into the frame as they are (no blending).
void put(ofFbo& fbo, const ofPixels& pixels) {
    ofTexture texture;
    texture.allocate(pixels);
    texture.loadData(pixels);
    ofPushStyle();
    ofDisableAlphaBlending();
    ofSetColor(255);
    fbo.begin();
    texture.draw(0, 0);
    fbo.end();
    ofPopStyle();
}

ofPixels pixelsOf(const ofFbo& fbo) {
    ofPixels pixels;
    fbo.readToPixels(pixels);
    return pixels;
}

// The first pixel further than `tolerance` from the expected picture (with `opaqueOnly`, of those
// opaque in both), or "" when none is.
std::string firstDifference(const ofPixels& got, const ofPixels& expected, int tolerance = 0, bool opaqueOnly = false) {
    if (got.getWidth() != expected.getWidth() || got.getHeight() != expected.getHeight()) return "another size";
    for (size_t y = 0; y < got.getHeight(); ++y)
        for (size_t x = 0; x < got.getWidth(); ++x) {
            const auto a = got.getColor(x, y), b = expected.getColor(x, y);
            if (opaqueOnly && (a.a != 255 || b.a != 255)) continue;
            if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance || std::abs(a.b - b.b) > tolerance ||
                std::abs(a.a - b.a) > tolerance)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(a.r) + ", " +
                       std::to_string(a.g) + ", " + std::to_string(a.b) + ", " + std::to_string(a.a) + ", expected " +
                       std::to_string(b.r) + ", " + std::to_string(b.g) + ", " + std::to_string(b.b) + ", " +
                       std::to_string(b.a);
        }
    return "";
}

bool everyPixelOpaque(const ofPixels& pixels) {
    for (size_t y = 0; y < pixels.getHeight(); ++y)
        for (size_t x = 0; x < pixels.getWidth(); ++x)
            if (pixels.getColor(x, y).a != 255) return false;
    return true;
}

std::shared_ptr<ofFbo> frameOfSize(int width, int height) {
    auto fbo = std::make_shared<ofFbo>();
    fbo->allocate(width, height, GL_RGBA);
    fbo->begin();
    ofClear(0, 0, 0, 0);
    fbo->end();
    return fbo;
}

// A source showing a fixed picture.
class PictureSource : public VideoSource {
public:
    PictureSource(const std::string& id, ofPixels picture)
        : VideoSource(id, "Picture", VideoSource_Icon), picture(std::move(picture)) {}
    void setup() override {
        outputFbo->allocate(static_cast<int>(picture.getWidth()), static_cast<int>(picture.getHeight()), GL_RGBA);
        update();
    }
    void update() override { put(*outputFbo, picture); }
    ofPixels picture;
};

class PassesLeftOutTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ofSetElapsedTimeForTesting(12.5);  // kinds on the elapsed clock draw alike twice
    }
    void TearDown() override {
        ofReleaseElapsedTimeForTesting();
        GraphTest::TearDown();
    }
    std::shared_ptr<PictureSource> addPicture(ofPixels picture) {
        auto source = std::make_shared<PictureSource>(generateId(), std::move(picture));
        VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
        return source;
    }
    // Fills the pool's free scratch frame of the graph's size with leftovers.
    static void leaveLeftoversInScratch() {
        auto scratch = ScratchFrames::shared().take(Width, Height);
        ASSERT_TRUE(scratch);
        put(*scratch, leftovers(Width, Height));
    }
};

TEST_F(PassesLeftOutTest, EveryNodeThatLeavesOutItsClearDrawsWhatItDrewOverAClearedOutput) {
    std::vector<std::string> opaque, whole;
    for (const ShaderKind* kind : shaderKinds()) {
        for (const bool secondInput : {false, true}) {
            reset();
            auto source = addPicture(testInput(Width, Height));
            auto node = chainer().addShaderByType(kind->id);
            if (!node || (secondInput && node->inputCount() < 2)) continue;
            connect(source, node);
            if (secondInput) connect(addPicture(leftovers(Width, Height)), node, 1);
            chainer().processFrame();  // the output is made
            if (!node->output->isAllocated()) continue;
            const Coverage coverage = node->canvasCoverage(*source->outputFbo, *node->output);
            if (coverage == Coverage::partial) continue;
            const std::string label = kind->name + std::string(secondInput ? ", two inputs" : "");
            (coverage == Coverage::opaque ? opaque : whole).push_back(kind->name);

            put(*node->output, leftovers(Width, Height));
            chainer().processFrame();
            const ofPixels got = pixelsOf(*node->output);
            auto cleared = frameOfSize(Width, Height);
            node->shade(source->outputFbo, cleared);  // the pass as it was: over a cleared output
            EXPECT_EQ(firstDifference(got, pixelsOf(*cleared)), "") << label;
            if (coverage == Coverage::opaque) {
                EXPECT_TRUE(everyPixelOpaque(got)) << label;
            }
        }
    }
    // What the kinds are known to be: a generator's program and Isofractal write alpha 1, Transform
    // and HSB clear their canvas themselves, Fish Eye keeps its input's alpha (and so its clear).
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has(opaque, "Plasma"));
    EXPECT_TRUE(has(opaque, "Isofractal"));
    EXPECT_TRUE(has(whole, "Transform"));
    EXPECT_TRUE(has(whole, "HSB"));
    EXPECT_FALSE(has(opaque, "Fish Eye") || has(whole, "Fish Eye"));
}

TEST_F(PassesLeftOutTest, EveryGeneratorSourceDrawsOverLeftoversWhatItDrewOverClearedFrames) {
    int covering = 0;
    for (const int type : offeredShaderSourceTypes()) {
        reset();
        auto made = std::dynamic_pointer_cast<ShaderSource>(
            VideoSourceService::getInstance()->makeShaderSource(type, generateId(), nlohmann::json(0), {}));
        if (!made || !made->shader) continue;
        made->setup();
        ASSERT_TRUE(made->drawGenerator()) << type;
        auto& output = *made->outputFbo;
        const int width = static_cast<int>(output.getWidth()), height = static_cast<int>(output.getHeight());
        auto canvas = frameOfSize(width, height);
        const Coverage coverage = made->shader->canvasCoverage(output, *canvas);
        if (coverage == Coverage::partial) continue;
        ++covering;
        const std::string label = shaderSourceTypeName(type);

        // Leftovers in the output (which the generator also reads) and in the scratch canvas.
        put(output, leftovers(width, height));
        auto input = frameOfSize(width, height);
        put(*input, leftovers(width, height));
        {
            auto scratch = ScratchFrames::shared().take(width, height);
            ASSERT_TRUE(scratch);
            put(*scratch, leftovers(width, height));
        }
        ASSERT_TRUE(made->drawGenerator());
        const ofPixels got = pixelsOf(output);
        // As it was: the generator over a cleared canvas, blended over a cleared output.
        made->shader->shade(input, canvas);
        auto expected = frameOfSize(width, height);
        expected->begin();
        canvas->draw(0, 0, static_cast<float>(width), static_cast<float>(height));
        expected->end();
        EXPECT_EQ(firstDifference(got, pixelsOf(*expected)), "") << label;
        made->teardown();
    }
    EXPECT_GT(covering, 0);
}

// A node's post-effects draw through a scratch frame: Transform (which clears its canvas itself)
// leaves its clear out, Darken (whose program keeps the translucent input's alpha) keeps it, and
// the copy back over the node's frame clears nothing.
TEST_F(PassesLeftOutTest, PostEffectsDrawOverLeftoversWhatTheyDrewOverClearedFrames) {
    auto source = addPicture(testInput(Width, Height));
    auto node = chainer().addShaderByType(ShaderTypeHSB);
    ASSERT_TRUE(node);
    connect(source, node);
    node->createOptionalShaders();
    const std::vector<std::vector<int>> chains = {{6}, {173}, {6, 173}};
    for (const auto& chain : chains) {
        for (const auto& effect : node->optionalShaders) {
            if (effect->type() == 6) effect->shaderSettings->findParameter("Scale")->setValue(0.5f);  // leaves borders
            effect->setOptionalEnabled(std::find(chain.begin(), chain.end(), effect->type()) != chain.end());
        }
        chainer().processFrame();
        ScratchFrames::shared().freeUnused();
        chainer().processFrame();  // through a new scratch frame
        const ofPixels fresh = pixelsOf(*node->output);
        leaveLeftoversInScratch();
        chainer().processFrame();
        EXPECT_EQ(firstDifference(pixelsOf(*node->output), fresh), "") << chain.size() << " effects, the last " << chain.back();
    }
}

// Transform without a crop places its input directly; the crop pad's buffer (registered by the
// front end) shows the same picture placed through the buffer.
TEST_F(PassesLeftOutTest, AnUncroppedTransformPlacesItsInputAsTheCropBufferWould) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        bool repeating = false;  // the input's texture left repeating by another reader
    } cases[] = {
        {"as it is", {}},
        {"standard, half size at X, Y", {{"Scale", 0.5f}, {"X", 0.3f}, {"Y", 0.2f}}},
        {"centred, larger, from the centre", {{"Scale", 1.7f}, {"Center", 1}, {"Scale From Center", 1}}},
        {"fill at 0.8", {{"Mode", 1}, {"Scale", 0.8f}}},
        {"fit at 0.6, flipped both ways", {{"Mode", 2}, {"Scale", 0.6f}, {"Vertical Flip", 1}, {"Horizontal Flip", 1}}},
        {"fill + aspect over a translucent background",
         {{"Mode", 3}, {"Scale", 0.7f}, {"Background Enabled", 1}}},
        {"a repeating input, larger", {{"Scale", 1.3f}, {"X", -0.1f}}, true},
    };
    for (const auto& c : cases) {
        reset();
        auto source = addPicture(testInput(Width, Height));
        auto node = chainer().addShaderByType(6);
        ASSERT_TRUE(node);
        connect(source, node);
        if (c.repeating) source->outputFbo->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
        auto& block = dynamic_cast<TransformSettings&>(*node->shaderSettings).transformParameters;
        block.backgroundColor->setColor({0.2f, 0.4f, 0.9f, 0.5f});
        for (const auto& [name, value] : c.settings) {
            auto parameter = node->shaderSettings->findParameter(name);
            ASSERT_TRUE(parameter) << name;
            if (parameter->type == ParameterType::bool_) parameter->setBoolValue(value != 0);
            else if (std::string(name) == "Mode") parameter->setIntValue(static_cast<int>(value));
            else parameter->setValue(value);
        }
        chainer().processFrame();
        EXPECT_FALSE(block.cropFbo) << c.what << ": no crop buffer without a crop";
        const ofPixels direct = pixelsOf(*node->output);

        const std::string pad = "transformCrop:" + node->shaderId;
        SharedTextureRegistry::getInstance()->registerId(pad);
        chainer().processFrame();
        SharedTextureRegistry::getInstance()->unregisterId(pad);
        ASSERT_TRUE(block.cropFbo && block.cropFbo->isAllocated()) << c.what;
        const ofPixels through = pixelsOf(*node->output);
        // Opaque pixels alike; translucent ones within the rounding of the buffer and its filtering.
        EXPECT_EQ(firstDifference(direct, through, 0, true), "") << c.what;
        EXPECT_EQ(firstDifference(direct, through, 2), "") << c.what;
    }
    // A crop goes through the buffer whether the pad is shown or not.
    reset();
    auto source = addPicture(testInput(Width, Height));
    auto node = chainer().addShaderByType(6);
    connect(source, node);
    node->shaderSettings->findParameter("Min X")->setValue(0.25f);
    chainer().processFrame();
    auto& block = dynamic_cast<TransformSettings&>(*node->shaderSettings).transformParameters;
    EXPECT_TRUE(block.cropFbo && block.cropFbo->isAllocated());
}

}  // namespace
