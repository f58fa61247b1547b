// The older generators made from table rows: both factories, their programs' uniforms, their
// pictures, the values their uniforms receive, the mirrored and flipped frames of two audio kinds,
// and the texture kinds' choice of picture.
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "platform/kit/ofTexture.h"
#include "tests/engine/shaders/generators/GeneratorTestSupport.h"

namespace {

using namespace gentest;


// Takes the first listed parameter whose name matches exactly, case included: type 88 has
// "Texture" and type 93 "texture".
std::shared_ptr<Parameter> parameterOf(Shader& shader, const std::string& name) {
    for (const auto& p : shader.shaderSettings->parameters)
        if (p->name == name) return p;
    ADD_FAILURE() << shader.name() << " has no listed parameter " << name;
    // This parameter belongs to no shader. It lets callers dereference the result without a null
    // check, and the failure is already recorded.
    return std::make_shared<Parameter>(name, 0.0f, 0.0f, 1.0f);
}

// Selects an audio source whose frames move for the test's lifetime.
class MovingAudio {
public:
    MovingAudio() : source(std::make_shared<AudioSource>()) { AudioSourceService::getInstance()->selectAudioSource(source); }
    // Deselecting in the destructor also covers a test that a fatal assertion leaves early, so
    // later tests do not inherit this source.
    ~MovingAudio() { AudioSourceService::getInstance()->selectAudioSource(nullptr); }
    void publish(float phase) {
        AudioAnalysisFrame frame;
        // The spectrum stays within 0 to 1 and the waveform within -1 to 1. Both depend on `phase`
        // alone, so publishing the same phase again gives the same values, and another phase gives
        // a different frame.
        for (int i = 0; i < 256; ++i) {
            const float x = static_cast<float>(i) / 256.0f;
            frame.spectrumValues.push_back(0.5f + 0.5f * std::sin(x * 20.0f + phase));
            frame.waveformValues.push_back(std::sin(x * 31.0f + phase * 3.0f));
        }
        // The mel bands stay constant, so any movement has to come from the spectrum or the
        // waveform.
        frame.melValues.assign(64, 0.5f);
        source->publish(std::move(frame));
    }
    std::shared_ptr<AudioSource> source;
};

class OlderKindsTest : public GeneratorTest {};

TEST_F(OlderKindsTest, BothFactoriesBuildEveryKindAsTheCatalogueNamesIt) {
    for (const Expected& e : OlderKinds) expectBuiltByBothFactories(e);
}

TEST_F(OlderKindsTest, ProgramsDeclareExactlyTheRowsUniforms) {
    // An overlay (type 50) may leave the time and the frame size unused.
    for (const Expected& e : OlderKinds) expectRowsUniforms(e, e.type == 50 ? std::set<std::string>{"time", "dimensions"} : std::set<std::string>{});
}

// Every program draws a picture that is not flat and moves: with its clock, or with the audio for
// the kinds without one. Global-time kinds stand still while "Time" does.
TEST_F(OlderKindsTest, PicturesMoveWithTheirClockOrTheirAudio) {
    MovingAudio audio;
    for (const Expected& e : OlderKinds) {
        SCOPED_TRACE(e.name);
        auto node = make(e.type);
        ASSERT_TRUE(node->shader.isLoaded());
        audio.publish(0.0f);
        const ofPixels first = render(*node, 20.25f);
        // Elapsed time ignores the value passed to `render`, so these kinds need real time to
        // pass.
        if (e.clock == ShaderClock::elapsed) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // Just the kinds without a clock get a changed frame. The others receive the same one
        // again, so their movement cannot be put down to the audio.
        audio.publish(e.clock == ShaderClock::none ? 1.5f : 0.0f);
        const ofPixels later = render(*node, 20.5f);
        // The threshold demands a difference in some channel well beyond rounding noise.
        EXPECT_GT(spread(first), 16) << "a flat picture";
        // A colour overlay of a still input stands still.
        if (e.type != 50) {
            EXPECT_GT(largestDifference(first, later), 0) << "the picture does not move";
        }
        if (e.clock == ShaderClock::global) {
            // Neither time nor audio has changed since `later`, so the pictures must agree to the
            // byte.
            EXPECT_EQ(largestDifference(later, render(*node, 20.5f)), 0) << "moves while Time stands";
        }
    }
}

TEST_F(OlderKindsTest, WithoutAnAudioSourceTheAudioKindsStillDraw) {
    // The selected source lives in a singleton, so the test states its starting point instead of
    // relying on what ran before.
    AudioSourceService::getInstance()->selectAudioSource(nullptr);
    for (int type : {46, 42, 16}) {
        SCOPED_TRACE(type);
        auto node = make(type);
        EXPECT_GT(spread(render(*node, 3.0f)), 16);
    }
}

// A document that asks for a billion steps, bounces or lines still gives a picture in one pass.
TEST_F(OlderKindsTest, CountsOfABillionFromADocumentRender) {
    for (const Expected& e : OlderKinds) {
        // Made to learn which parameters the kind has. The node under test is built afterwards
        // from the finished document.
        auto fresh = make(e.type);
        // Starts with both sections empty; the loop then adds integer parameters, names containing
        // "Count", and "Bounces".
        nlohmann::json document = {{"param", nlohmann::json::object()}, {"osc", nlohmann::json::object()}};
        for (const auto& p : fresh->shaderSettings->parameters)
            if (p->type == ParameterType::int_ || p->name.find("Count") != std::string::npos || p->name == "Bounces")
                document["param"][p->name] = {{"value", 1e9}};
        // A kind with nothing to count has no case here.
        if (document["param"].empty()) continue;
        SCOPED_TRACE(e.name);
        // The values come in through the document and not through `setValue`, so loading is tested
        // too. A billion that reached a program's loop unchecked would keep the pass from ending
        // in reasonable time.
        auto node = ShaderChainerService::getInstance()->makeShader(e.type, "billion", document);
        ASSERT_TRUE(node);
        EXPECT_GT(spread(render(*node, 4.0f)), 16);
    }
}

// ---- Values as the programs receive them ------------------------------------------------------

TEST_F(OlderKindsTest, ConversionsReachTheProgramAsTheCatalogueSays) {
    struct Case {
        int type;
        const char* parameter;
        float value;
        const char* uniform;
        // Its length also decides how many components are read back.
        std::vector<float> expected;
    };
    // Products are formed in double and then narrowed, as in "Red" 1.7 times 0.7, so the expected
    // values are written the same way. For type 67 each coordinate gains 1: X at -1 gives 0, while
    // Y at its default gives 1. For type 16 the time is global time times speed, 10 * 2 = 20.
    // "Ring Count" 7.6 and "Star Count" 3.7 arrive with their fractions, unlike the counts in the
    // next test.
    const Case cases[] = {
        {104, "Red", 1.0f, "redMultiplier", {static_cast<float>(1.0 * 0.7)}},
        {104, "Red", 1.7f, "redMultiplier", {static_cast<float>(static_cast<double>(1.7f) * 0.7)}},
        {104, "Green", 1.0f, "greenMultiplier", {1.0f}},
        {36, "Rotation Angle", 45.0f, "rotationAngle", {static_cast<float>(45.0 * 3.141592653589793)}},
        {36, "Rotation Angle", 360.0f, "rotationAngle", {static_cast<float>(360.0 * 3.141592653589793)}},
        {57, "Net Speed", 5.0f, "netSpeed", {0.5f}},
        {57, "Net Speed", 0.01f, "netSpeed", {static_cast<float>(static_cast<double>(0.01f) * 0.1)}},
        {67, "X", -1.0f, "center", {0.0f, 1.0f}},
        {67, "Y", 1.0f, "center", {1.0f, 2.0f}},
        {116, "Zoom", 1.5f, "pulseIntensity", {1.5f}},
        {107, "Ring Count", 7.6f, "ringCount", {7.6f}},
        {103, "Star Count", 3.7f, "u_starCount", {3.7f}},
        {103, "Sun Color G", 4.0f, "u_sunColor", {1.0f, 4.0f, 2.1f}},
        {44, "Delta", 1.25f, "alpha", {1.25f}},
        {20, "Crinkle", 2.5f, "rotateX", {2.5f}},
        {16, "Speed", 2.0f, "time", {20.0f}},  // scaled global time at 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " of " + std::to_string(c.type));
        auto node = probe(c.type);
        ASSERT_TRUE(node);
        parameterOf(*node, c.parameter)->setValue(c.value);
        // The value set above reaches the program during this pass, so the uniform is read after
        // it.
        render(*node, 10.0f);
        const auto values = uniformFloats(*node, c.uniform, static_cast<int>(c.expected.size()));
        // An absent uniform comes back as an empty vector and is stopped here, before the loop
        // indexes it.
        ASSERT_EQ(values.size(), c.expected.size());
        for (size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.expected[i]) << i;
    }
}

TEST_F(OlderKindsTest, CountsAreSentTruncatedInsideTheirRange) {
    struct Case {
        int type;
        const char* parameter;
        float value;
        const char* uniform;
        int expected;
    };
    // Fractions are cut, not rounded: 7.6 gives 7 and 20.7 gives 20. A billion ends at the upper
    // limit, 10 or 15 here. NaN must still give a definite number, 20 for "Max Steps", because C++
    // leaves the conversion of NaN to int undefined. A switch arrives as the integer 1.
    const Case cases[] = {
        {119, "Count", 7.6f, "count", 7},
        {119, "Count", 1e9f, "count", 10},
        {83, "Count", 20.7f, "u_count", 20},
        {81, "Bounces", 1e9f, "max_bounces", 10},
        {69, "Max Steps", std::numeric_limits<float>::quiet_NaN(), "maxSteps", 20},
        {16, "Line Count", 1e9f, "lineCount", 15},
        {50, "Color Transparent Pixels", 1.0f, "colorTransparentPixels", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " of " + std::to_string(c.type));
        auto node = probe(c.type);
        ASSERT_TRUE(node);
        parameterOf(*node, c.parameter)->setValue(c.value);
        render(*node, 1.0f);
        EXPECT_EQ(uniformInt(*node, c.uniform), c.expected);
    }
}

TEST_F(OlderKindsTest, OverlayColoursTakeTheirAlphaFromTheAlphaParameter) {
    for (int type : {50, 20}) {
        SCOPED_TRACE(type);
        auto node = probe(type);
        ASSERT_TRUE(node);
        auto colour = parameterOf(*node, type == 50 ? "Color" : "Background Color");
        // The colour's own alpha of 0.1 differs from the 0.6 set below, so the result shows which
        // of the two was sent.
        colour->setColor({0.25f, 0.5f, 0.75f, 0.1f});
        parameterOf(*node, "Alpha")->setValue(0.6f);
        render(*node, 1.0f);
        EXPECT_EQ(uniformFloats(*node, "color", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.6f}));
    }
}

TEST_F(OlderKindsTest, MistSendsElapsedTimeAsVTimeAndItsColoursWithoutAlpha) {
    auto node = probe(97);
    ASSERT_TRUE(node);
    // The pass reads the clock once while it renders: between a read before and one after it, however
    // long a loaded machine takes.
    const float before = ofGetElapsedTimef();
    render(*node, 1.0f);
    const float after = ofGetElapsedTimef();
    const auto first = uniformFloats(*node, "v_time");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GE(first[0], before);
    EXPECT_LE(first[0], after);
    // The probe declares the uniforms of the row, so -1 here means that the row has no uniform
    // called "time".
    EXPECT_EQ(glGetUniformLocation(node->shader.getProgram(), "time"), -1);
    EXPECT_EQ(uniformFloats(*node, "secondaryColor", 3), (std::vector<float>{0.1f, 0.1f, 0.2f}));
}

// ---- Drawing state ------------------------------------------------------------------------------

TEST_F(OlderKindsTest, CoreLeavesTheDrawColourAsItFoundIt) {
    auto node = make(83);
    // Draw colour is global state, so the test sets a known one before the pass.
    ofSetColor(255, 255, 255, 255);
    render(*node, 2.0f);
    const ofFloatColor after = ofGetColor();
    EXPECT_EQ(std::vector<float>({after.r, after.g, after.b, after.a}), std::vector<float>({1, 1, 1, 1}));
    // A textured draw after the pass is not tinted.
    auto copy = std::make_shared<ofFbo>();
    copy->allocate(Width, Height, GL_RGBA);
    copy->begin();
    ofClear(0, 0, 0, 0);
    // Drawn with whatever colour the pass left behind. A tint would multiply the texture, and
    // pixel (10, 10) in the red quarter would no longer match the input.
    input->draw(0, 0);
    copy->end();
    EXPECT_EQ(rgba(read(*copy), 10, 10), rgba(read(*input), 10, 10));
}

// ---- Mirrored and flipped frames -----------------------------------------------------------------

class FrameGeometryTest : public GeneratorTest {
protected:
    // Red follows x, green follows y, each pixel its own value.
    void drawGradient() {
        // With 256 columns and 128 rows, x and y * 2 both fit a byte: the last pixel, (255, 127),
        // becomes red 255 and green 254.
        input->allocate(256, 128, GL_RGBA);
        ofPixels pixels;
        pixels.allocate(256, 128, 4);
        for (size_t y = 0; y < 128; ++y)
            for (size_t x = 0; x < 256; ++x) pixels.setColor(x, y, ofColor(x, y * 2, 60, 255));
        ofTexture texture;
        texture.loadData(pixels);
        input->begin();
        ofClear(0, 0, 0, 0);
        texture.draw(0, 0);
        input->end();
        // The canvas takes the input's size, so an output pixel can be compared with one exact
        // input pixel.
        canvas->allocate(256, 128, GL_RGBA);
    }
    // Installs a program that shows the input texture at `coord`, as live editing would.
    static void passThrough(Shader& shader) {
        // This program reads nothing but the input texture, so any mirroring or flipping seen
        // afterwards comes from how the kind draws its frame. A failure here leaves this function,
        // not the calling test.
        ASSERT_TRUE(shader.setFragmentSource("#version 150\nuniform sampler2D tex;\nin vec2 coord;\nout vec4 outputColor;\n"
                                             "void main() { outputColor = texture(tex, coord); }\n"))
            << shader.compileErrorLog;
    }
};

TEST_F(FrameGeometryTest, FrequencyVisualizerShowsTheLeftHalfAndItsMirrorImage) {
    drawGradient();
    auto node = make(46);
    passThrough(*node);
    const ofPixels in = read(*input);
    const ofPixels out = render(*node, 1.0f);
    // The samples include the edges and the seam: x = 127 is the last column of the left half, and
    // its mirror image is column 128.
    for (int y : {0, 37, 127}) {
        for (int x : {0, 1, 100, 127}) {
            EXPECT_EQ(rgba(out, x, y), rgba(in, x, y)) << x << "," << y;
            EXPECT_EQ(rgba(out, 255 - x, y), rgba(in, x, y)) << 255 - x << "," << y;
        }
    }
}

TEST_F(FrameGeometryTest, BumperShowsItsFrameUpsideDown) {
    drawGradient();
    auto node = make(17);
    passThrough(*node);
    const ofPixels in = read(*input);
    const ofPixels out = render(*node, 1.0f);
    // Row 0 must show input row 127 and row 64 must show row 63, while the columns stay in place.
    for (int y : {0, 1, 64, 127})
        for (int x : {0, 128, 255}) EXPECT_EQ(rgba(out, x, y), rgba(in, x, 127 - y)) << x << "," << y;
}

// ---- Texture kinds --------------------------------------------------------------------------------

class TextureKindsTest : public FrameGeometryTest {
protected:
    static int indexOf(const std::string& name) {
        // The position in this list is also the value that a texture parameter takes. A missing
        // name gives -1, which callers rule out before they use it.
        const auto names = TextureLibrary::getInstance()->textureNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    static std::string shownName(Shader& shader) {
        // The cast is unchecked, so the shader must be one built from a table row.
        const auto picture = static_cast<TableShader&>(shader).libraryPicture();
        return picture ? picture->name : std::string("neutral");
    }
};

TEST_F(TextureKindsTest, TheLibraryHoldsTheShippedPicturesAndOffersTheirNames) {
    ASSERT_GE(indexOf("bark1"), 0);
    ASSERT_GE(indexOf("Granite"), 0);
    auto node = make(93);
    // Equal lists in equal order are what allow an index from `indexOf` to be used as a choice.
    EXPECT_EQ(parameterOf(*node, "texture")->getOptions(), TextureLibrary::getInstance()->textureNames());
}

TEST_F(TextureKindsTest, ChoiceZeroShowsEachKindsOwnPicture) {
    auto blur = make(93);
    auto plasma = make(88);
    // The picture's name is asked for after a pass, as in the other tests of this group.
    render(*blur, 1.0f);
    render(*plasma, 1.0f);
    EXPECT_EQ(shownName(*blur), "bark1");
    EXPECT_EQ(shownName(*plasma), "Granite");
}

// A choice made from the panel, a document or the bridge shows, and survives reopening and the
// second setup a source runs when it is resized.
TEST_F(TextureKindsTest, AChoiceFromAnyWhereShowsAndSurvivesReopeningAndResizing) {
    const int granite = indexOf("Granite");
    const int bark = indexOf("bark1");
    ASSERT_GE(granite, 0);
    // Choice 0 means the kind's own picture, so "bark1" needs a position above 0 to count as a
    // choice of its own.
    ASSERT_GE(bark, 1);  // "bark1" sorts after "Granite"

    // The bridge (or MIDI, or an oscillator) writes the value.
    auto node = make(88);
    // Type 88 shows "Granite" by default, so "bark1" proves that the choice took effect.
    parameterOf(*node, "Texture")->setValue(static_cast<float>(bark));
    render(*node, 1.0f);
    EXPECT_EQ(shownName(*node), "bark1");
    node->setup();  // a source resized
    render(*node, 1.0f);
    EXPECT_EQ(shownName(*node), "bark1");

    // Reopened from its saved document.
    const nlohmann::json saved = node->serialize();
    auto reopened = ShaderChainerService::getInstance()->makeShader(88, "reopened", saved);
    render(*reopened, 1.0f);
    EXPECT_EQ(shownName(*reopened), "bark1");

    // A document that names the choice.
    nlohmann::json document = {{"param", {{"texture", {{"value", granite == 0 ? bark : granite}}}}},
                               {"osc", nlohmann::json::object()}};
    auto fromDocument = ShaderChainerService::getInstance()->makeShader(93, "document", document);
    render(*fromDocument, 1.0f);
    EXPECT_EQ(shownName(*fromDocument), granite == 0 ? "bark1" : "Granite");
}

TEST_F(TextureKindsTest, AMissingPictureBindsTheNeutralTexture) {
    drawGradient();
    auto node = make(93);
    passThrough(*node);
    // Far beyond the end of the list, so no picture answers to it.
    parameterOf(*node, "texture")->setValue(999.0f);
    const ofPixels out = render(*node, 1.0f);
    EXPECT_EQ(shownName(*node), "neutral");
    // The input holds a gradient, so a flat result shows that the input was not bound in place of
    // the absent picture.
    EXPECT_EQ(spread(out), 0);
    EXPECT_EQ(rgba(out, 3, 3), (std::array<int, 4>{128, 128, 128, 255}));

    // The same node recovers without being rebuilt, so an invalid choice leaves no lasting state.
    parameterOf(*node, "texture")->setValue(0.0f);
    EXPECT_GT(spread(render(*node, 1.0f)), 16);  // bark again
}

}  // namespace
