/*
 * Builds generator shaders by catalogue number, draws them off screen and reads back pixels and
 * uniform values, so that tests can hold the engine's table rows against a written-out list. A
 * test takes an `Expected` entry or a type, gets a node from the graph's factory, may swap in a
 * generated program, sets parameters and renders. It then inspects the canvas or the linked
 * program, in that order, because the values it wants are those of the finished pass. Global time
 * sits in a singleton shared between tests, so the fixture saves and restores it.
 */
#pragma once
// Shared pieces of the generator tests: the table of kinds as the catalogue gives them, a GL
// fixture with a 320 x 180 patterned input and a canvas, rendering at a chosen global time, probe
// programs that declare a row's uniforms, and reading uniform values back from a linked program.
#include "platform/kit/ofGLRenderer.h"  // GLEW before any GL header

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"
#include "tests/support/GlTestContext.h"

namespace gentest {

// Size of both the input and the canvas, so a pass maps one input pixel to one output pixel unless
// a test reallocates them.
constexpr int Width = 320;
constexpr int Height = 180;

// One generator kind as the catalogue describes it.
struct Expected {
    // The number by which the graph's factory and `findTableKind` look a kind up. Display names
    // are not unique: "Mountains" is both 20 and 18, and "Fractal" both 109 and 26.
    int type;
    const char* name;          // display name
    // May differ from the display name and may contain spaces: type 108 shows as "Britpop" but
    // loads "UnknownPleasures".
    const char* stem;          // program under shaders/
    const char* settingsName;  // as the graph's factory names the settings
    ShaderClock clock;
    int inputs;
    // A numbering separate from `type`: type 183 is source type 98. `shaderTypeForSourceType` has
    // to lead from this number back to `type`.
    int sourceType;  // its ShaderSourceType
};

using enum ShaderClock;

// clang-format off
inline const std::vector<Expected> Kinds = {
    {183, "RisoColumns", "RisoColumns", "RisoColumns", privateClock, 1, 98},
    {180, "Ferro", "Ferro", "Ferro", privateClock, 1, 97},
    {179, "MarbleFlow", "MarbleFlow", "MarbleFlow", privateClock, 1, 96},
    {178, "Gemfield", "Gemfield", "Gemfield", privateClock, 1, 95},
    {177, "Silk", "Silk", "Silk", privateClock, 1, 94},
    {176, "MarbleCaves", "MarbleCaves", "MarbleCaves", global, 1, 93},
    {175, "DiscoSun", "DiscoSun", "DiscoSun", global, 1, 92},
    {174, "Iridescent", "Iridescent", "Iridescent", privateClock, 1, 91},
    {169, "Audio Pulse Grid", "AudioPulseGrid", "AudioPulseGrid", global, 1, 90},
    {168, "Audio Aurora", "AudioAurora", "AudioAurora", global, 1, 89},
    {167, "Cyber Warehouse", "CyberWarehouse", "Cyber Warehouse", global, 0, 88},
    {165, "Aurora", "Aurora", "Aurora", global, 1, 87},
    {164, "Audio Cymatics", "AudioCymatics", "AudioCymatics", global, 1, 86},
    {154, "AudioOscillator", "AudioOscillator", "AudioOscillator", global, 1, 83},
    {153, "Lava", "Lava", "Lava", global, 1, 82},
    {152, "AudioGlowBars", "AudioGlowBars", "AudioGlowBars", global, 1, 81},
    {150, "AudioBall", "AudioBall", "AudioBall", global, 1, 80},
    {148, "Bubbles", "Bubbles", "Bubbles", global, 1, 79},
    {147, "ElectricEels", "ElectricEels", "ElectricEels", global, 1, 78},
    {146, "Synthfly", "Synthfly", "Synthfly", global, 1, 77},
    {144, "Glassy", "Glassy", "Glassy", global, 1, 75},
    {141, "Synthwave", "Synthwave", "Synthwave", global, 1, 74},
    {140, "GlowBeat", "GlowBeat", "GlowBeat", global, 1, 73},
    {139, "Flaming", "Flaming", "Flaming", global, 1, 72},
    {138, "Accretion", "Accretion", "Accretion", global, 1, 71},
    {136, "Fireflies", "Fireflies", "Fireflies", elapsed, 1, 70},
    {135, "CloudyTunnel", "CloudyTunnel", "CloudyTunnel", elapsed, 1, 69},
    {134, "PixelAudioParty", "PixelAudioParty", "PixelAudioParty", elapsed, 1, 68},
    {132, "Companions", "Companions", "Companions", elapsed, 1, 67},
    {127, "Spiral", "Spiral", "Spiral", scaledGlobal, 1, 66},
    {122, "Colored Drops", "ColoredDrops", "Colored Drops", scaledGlobal, 1, 63},
    {121, "Plasmor", "Plasmor", "Plasmor", global, 1, 62},
    {112, "ColorWheel", "ColorWheel", "ColorWheel", scaledGlobal, 1, 55},
    {111, "Disco Audio", "Disco Audio", "DiscoAudio", global, 1, 54},
    {110, "Flicker Audio", "Flicker Audio", "FlickerAudio", global, 1, 53},
    {109, "Fractal", "FractalAudio", "FractalAudio", global, 1, 52},
    {105, "Blocks", "AudioBlocks", "AudioBlocks", global, 1, 48},
    {28, "Melter", "Melt", "Melter", global, 0, 16},
    {27, "Clouds", "clouds", "Clouds", scaledGlobal, 0, 15},
    {26, "Fractal", "Fractal", "Fractal", global, 0, 13},
    {25, "Fuji", "fuji", "Fuji", scaledGlobal, 0, 14},
    {24, "Plasma", "Plasma", "Plasma", global, 0, 12},
};

// The kinds of the second half of the catalogue.
inline const std::vector<Expected> OlderKinds = {
    {119, "Diffractor", "Diffractor", "Diffractor", global, 1, 61},
    {117, "Aerogel", "Aerogel", "Aerogel", elapsed, 1, 60},
    {116, "Breathe", "Breathe", "Breathe", global, 1, 59},
    {115, "Heptagons", "Heptagons", "Heptagons", global, 1, 58},
    {114, "Octagrams", "Octagrams", "Octagrams", global, 1, 57},
    {113, "Perplexion", "Perplexion", "Perplexion", global, 1, 56},
    {108, "Britpop", "UnknownPleasures", "UnknownPleasures", global, 1, 51},
    {107, "Space Rings", "SpaceRings", "SpaceRings", global, 1, 50},
    {106, "Cloudy Shapes", "CloudyShapes", "CloudyShapes", scaledGlobal, 1, 49},
    {104, "Floating Sparks", "Floating Sparks", "Floating Sparks", global, 1, 47},
    {103, "Cosmos", "Cosmos", "Cosmos", global, 1, 46},
    {99, "Chrome Grill", "ChromeGrill", "ChromeGrill", global, 1, 44},
    {98, "Fibers", "Fibers", "Fibers", global, 1, 43},
    {97, "Mist", "Mist", "Mist", elapsed, 1, 42},
    {96, "Glowing Rings", "WelcomeRings", "WelcomeRings", global, 1, 41},
    {93, "Motion Blur", "MotionBlurTexture", "MotionBlurTexture", global, 1, 40},
    {88, "DirtyPlasma", "DirtyPlasma", "DirtyPlasma", global, 1, 38},
    {85, "Twister", "TwistedTrip", "TwistedTrip", global, 1, 37},
    {84, "Vortex Cubes", "TwistedCubes", "TwistedCubes", global, 1, 36},
    {83, "Core", "Core", "Core", global, 1, 35},
    {82, "Warpspeed", "Warpspeed", "Warpspeed", global, 1, 34},
    {81, "Reflector", "Reflector", "Reflector", global, 1, 33},
    {72, "Cyber Run", "Cyber Run", "Cyber Run", global, 1, 31},
    {69, "Gyroids", "Gyroids", "Gyroids", global, 1, 30},
    {67, "Swirling Soul", "SwirlingSoul", "Swirling Soul", global, 1, 29},
    {66, "Smoke Ring", "SmokeRing", "Smoke Ring", global, 1, 28},
    {64, "Limbo", "Limbo", "Limbo", global, 1, 26},
    {57, "Vertex", "Vertex", "Vertex", global, 1, 25},
    {50, "Color Overlay", "SolidColor", "Color Overlay", global, 1, 24},
    {48, "Hilbert", "Empty", "Hilbert", global, 1, 23},
    {47, "Warp", "Warp", "Warp", global, 1, 22},
    {44, "Curly", "CurlySquares", "Curly", global, 1, 1},
    {43, "Plasma Two", "PlasmaTwo", "Plasma Two", global, 1, 2},
    {37, "Tissue", "Tissue", "Tissue", global, 1, 4},
    {36, "Psycurves", "Psycurves", "Psycurves", global, 1, 5},
    {32, "Triangle Land", "TriangleMap", "Triangle Land", global, 1, 6},
    {30, "Disco", "Disco", "Disco", global, 1, 7},
    {29, "Octahedron", "Octahedron", "Octahedron", global, 1, 8},
    {23, "Rubiks", "Rubiks", "Rubiks", global, 1, 9},
    {20, "Mountains", "Mountains", "Mountains", global, 1, 10},
    {19, "Galaxy", "Galaxy", "Galaxy", global, 1, 21},
    {15, "Rings", "Rings", "Rings", global, 0, 17},
    {46, "Frequency Visualizer", "Frequency Visualizer", "Frequency Visualizer", global, 1, 0},
    {42, "Dancing Squares", "Dancing Squares", "Dancing Squares", global, 1, 3},
    {18, "Mountains", "AudioMountains", "Mountains", none, 1, 20},
    {17, "Bumper", "AudioBumper", "Bumper", none, 1, 19},
    {16, "Waveform", "AudioWaveform", "Waveform", scaledGlobal, 1, 18},
};
// clang-format on

inline bool hasProgram(const std::string& stem) {
    // Looks for the fragment file alone and does not compile it, so true does not mean that the
    // program links.
    return std::filesystem::exists(ofToDataPath("shaders/" + stem + ".frag", true));
}

// The switch has no default, which lets a compiler warn when an enumerator is not handled. The
// return after it is reached just by a value outside the listed cases.
inline std::string glslType(const TableUniform& u) {
    switch (u.type) {
        case UniformType::float1: return "float";
        case UniformType::int1: return "int";
        case UniformType::vec2: return "vec2";
        case UniformType::vec3: return "vec3";
        case UniformType::vec4: return "vec4";
        case UniformType::sampler2D: return "sampler2D";
    }
    return "float";
}

// A fragment program that declares every uniform of the row and uses each of them.
inline std::string probeSource(const TableKind& kind) {
    // Each uniform gets a declaration and a term in the sum `s`. An int row named `count` becomes
    // "uniform int count;" and "s += float(count);". The terms matter because a GLSL linker may
    // drop a uniform that does not affect the output, and its location would then be -1.
    std::string declarations;
    std::string body = "    float s = 0.0;\n";
    for (const TableUniform& u : tableUniforms(kind)) {
        declarations += "uniform " + glslType(u) + " " + u.name;
        // A size of 1 means a plain uniform, declared without brackets.
        if (u.arraySize > 1) declarations += "[" + std::to_string(u.arraySize) + "]";
        declarations += ";\n";
        std::string term;
        switch (u.type) {
            case UniformType::float1: term = u.name; break;
            case UniformType::int1: term = "float(" + u.name + ")"; break;
            case UniformType::vec2: term = u.name + ".x + " + u.name + ".y"; break;
            case UniformType::vec3: term = "dot(" + u.name + ", vec3(1.0))"; break;
            case UniformType::vec4: term = "dot(" + u.name + ", vec4(1.0))"; break;
            case UniformType::sampler2D: term = "texture(" + u.name + ", coord).r"; break;
        }
        // Arrays do not use `term`: their elements are added one at a time in a GLSL loop, which
        // compiles for scalar elements but not for vectors. Looping over the full size keeps the
        // whole array in use, so `uniformArray` can find each element.
        if (u.arraySize > 1)
            body += "    for (int i = 0; i < " + std::to_string(u.arraySize) + "; ++i) s += " + u.name + "[i];\n";
        else
            body += "    s += " + term + ";\n";
    }
    // The version directive has to come before the declarations. The sum goes into the red channel
    // through `fract`, which keeps the uniforms in use whatever their values are.
    return "#version 150\n" + declarations + "in vec2 coord;\nout vec4 outputColor;\nvoid main() {\n" + body +
           "    outputColor = vec4(fract(s * 0.001 + coord.x), coord.y, 0.5, 1.0);\n}\n";
}

// The GL fixture: a patterned input frame, a canvas, and global time under the test's control.
class GeneratorTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        // The base class goes first, because allocating and drawing the framebuffers below needs a
        // current GL context.
        GlTest::SetUp();
        input = std::make_shared<ofFbo>();
        canvas = std::make_shared<ofFbo>();
        input->allocate(Width, Height, GL_RGBA);
        canvas->allocate(Width, Height, GL_RGBA);
        drawPattern(*input);
        // Taken before a test can call `render`, which overwrites global time.
        savedTime = time()->value.load();
    }
    void TearDown() override {
        // Runs after a failed test too, so the next test does not start at a time left behind by
        // this one.
        time()->setValue(savedTime);
        GlTest::TearDown();
    }

    static std::shared_ptr<Parameter> time() { return GlobalTimeParameters::getInstance()->time; }

    // Four coloured quarters and a white bar, opaque.
    static void drawPattern(ofFbo& fbo) {
        // Proportions follow the framebuffer, so the pattern fits other sizes as well. At 320 x
        // 180 the quarters meet at (160, 90).
        const float w = fbo.getWidth(), h = fbo.getHeight();
        fbo.begin();
        ofClear(0, 0, 0, 255);
        ofSetColor(220, 40, 40);
        ofDrawRectangle(0, 0, w / 2, h / 2);
        ofSetColor(40, 200, 60);
        ofDrawRectangle(w / 2, 0, w / 2, h / 2);
        ofSetColor(50, 70, 230);
        ofDrawRectangle(0, h / 2, w / 2, h / 2);
        ofSetColor(255, 255, 255);
        // The lower right quarter keeps the black of the clear around this bar. At 320 x 180 the
        // bar covers x from 160 to 320 and y from 108 to 126.
        ofDrawRectangle(w / 2, h * 0.6f, w / 2, h * 0.1f);
        fbo.end();
    }

    static std::shared_ptr<Shader> make(int type) {
        // The document is the bare number 0, which has no "param" or "osc" entries and so carries
        // no saved values. Tests that need a document call `makeShader` themselves.
        return ShaderChainerService::getInstance()->makeShader(type, "gen-" + std::to_string(type), nlohmann::json(0));
    }

    // One pass at the global time, into a cleared canvas.
    ofPixels render(Shader& shader, float globalTime) {
        // Time is set before the pass because kinds on a global clock take it from there. It stays
        // at this value after the call, until the next `render` or `TearDown`.
        time()->setValue(globalTime);
        // Without this clear, a pass that covers part of the canvas or draws nothing would show
        // the previous picture, and a comparison of two renders could pass by accident.
        canvas->begin();
        ofClear(0, 0, 0, 0);
        canvas->end();
        shader.shade(input, canvas);
        // The pixels are returned by value, so a test can keep one picture while it renders the
        // next on the same canvas.
        return read(*canvas);
    }

    static std::vector<float> uniformFloats(Shader& shader, const std::string& name, int count = 1) {
        // `count` must be at least the number of components of the uniform, 3 for a vec3, because
        // GL writes them all whatever the vector's size. Components that GL does not write keep
        // -12345, which stands out in a failure message.
        std::vector<float> values(static_cast<size_t>(count), -12345.0f);
        const GLuint program = shader.shader.getProgram();
        const GLint location = glGetUniformLocation(program, name.c_str());
        // A uniform the program does not have gives an empty vector, so callers compare the size
        // before they index.
        if (location < 0) return {};
        glGetUniformfv(program, location, values.data());
        return values;
    }
    static std::vector<float> uniformArray(Shader& shader, const std::string& name, int count) {
        std::vector<float> values;
        const GLuint program = shader.shader.getProgram();
        // GL hands back one element per location, so each element is looked up by its own name,
        // such as "bars[3]" for an array called `bars`. `v` holds a single float, so this suits
        // float arrays and not arrays of vectors. One element without a location makes the whole
        // result empty.
        for (int i = 0; i < count; ++i) {
            float v = -12345.0f;
            const GLint location = glGetUniformLocation(program, (name + "[" + std::to_string(i) + "]").c_str());
            if (location < 0) return {};
            glGetUniformfv(program, location, &v);
            values.push_back(v);
        }
        return values;
    }
    static int uniformInt(Shader& shader, const std::string& name) {
        int v = -12345;
        const GLuint program = shader.shader.getProgram();
        // For an absent uniform the location is -1. GL then records an invalid operation and
        // writes nothing, so the caller gets -12345.
        glGetUniformiv(program, glGetUniformLocation(program, name.c_str()), &v);
        return v;
    }

    // Makes the kind of `type` drawing with a probe program of its row's uniforms.
    std::shared_ptr<Shader> probe(int type) {
        // The node keeps its own parameters, conversions and clock; just the program is replaced.
        // Values can then be read for uniforms that the real program might leave unused.
        auto shader = make(type);
        if (!shader) return nullptr;
        const TableKind* kind = findTableKind(type);
        // The row is tested first, so `probeSource` never receives a null kind.
        if (!kind || !shader->setFragmentSource(probeSource(*kind))) {
            // A non-fatal failure plus a null return, because the fatal gtest macros work only in
            // functions that return void. Callers assert on the pointer.
            ADD_FAILURE() << "probe of " << type << ": " << shader->compileErrorLog;
            return nullptr;
        }
        return shader;
    }

    std::shared_ptr<ofFbo> input;
    std::shared_ptr<ofFbo> canvas;
    float savedTime = 0;
};

inline std::array<int, 4> rgba(const ofPixels& pixels, int x, int y) {
    // The coordinates must lie inside the picture: a negative one would turn into a huge unsigned
    // index.
    const auto c = pixels.getColor(static_cast<size_t>(x), static_cast<size_t>(y));
    // Widened to int so that gtest prints channels as numbers rather than characters.
    return {c.r, c.g, c.b, c.a};
}

// The largest difference of any channel between two pictures of one size.
inline int largestDifference(const ofPixels& a, const ofPixels& b) {
    int largest = 0;
    // With unequal sizes the surplus of the larger picture is ignored, so a size mismatch does not
    // show up as a difference. Two empty pictures give 0.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// The largest spread of any channel over a picture.
inline int spread(const ofPixels& pixels) {
    // Extremes are kept per channel, so an even (220, 40, 40) has a spread of 0 although its
    // channels differ. If red runs from 20 to 220 and the rest is constant, the result is 200.
    int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    // Taking the index modulo 4 relies on four interleaved channels per pixel.
    for (size_t i = 0; i < pixels.size(); ++i) {
        lo[i % 4] = std::min(lo[i % 4], int(pixels[i]));
        hi[i % 4] = std::max(hi[i % 4], int(pixels[i]));
    }
    // Starting at 0 covers the empty picture, whose untouched extremes would give 0 - 255.
    int largest = 0;
    for (int c = 0; c < 4; ++c) largest = std::max(largest, hi[c] - lo[c]);
    return largest;
}

// The active uniforms of a linked program by name (arrays without "[0]"), less the kit's own.
inline std::map<std::string, std::pair<GLenum, GLint>> activeUniforms(GLuint program) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    std::map<std::string, std::pair<GLenum, GLint>> active;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        std::string uniform(name, static_cast<size_t>(length));
        // GL reports an array under the name of its first element, while a table row has the bare
        // name. The two maps could not match without this cut.
        if (uniform.ends_with("[0]")) uniform.resize(uniform.size() - 3);
        // The renderer supplies this matrix, so no row lists it. `size` is 1 for a plain uniform,
        // which is why `arraySize` has to be 1 there for the comparison in `expectRowsUniforms`.
        if (uniform != "modelViewProjectionMatrix") active[uniform] = {type, size};
    }
    return active;
}

// Both factories build the kind as the catalogue names it: the graph's by its type and the
// sources' by its source type, with the row's program, settings and clock. `more` checks the two
// nodes further.
inline void expectBuiltByBothFactories(const Expected& e, const std::function<void(Shader& node, Shader& generator)>& more = {}) {
    SCOPED_TRACE(e.name);
    const TableKind* row = findTableKind(e.type);
    // A fatal failure leaves this helper and not the test that called it, so a loop over the kinds
    // goes on to the next one.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->clock, e.clock);
    auto node = ShaderChainerService::getInstance()->makeShader(e.type, "gen-" + std::to_string(e.type), nlohmann::json(0));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->type(), e.type);
    EXPECT_EQ(node->name(), e.name);
    EXPECT_EQ(node->shaderFileName(), e.stem);
    EXPECT_EQ(node->inputCount(), e.inputs);
    EXPECT_EQ(node->shaderSettings->name, e.settingsName);
    // An empty string means that the row and the settings agree; otherwise gtest prints the
    // returned text.
    EXPECT_EQ(checkTableKind(*row, *node->shaderSettings), "");
    EXPECT_EQ(shaderTypeForSourceType(e.sourceType), e.type);
    // Built by another route than `node`, and compared by type and program. Further checks of the
    // pair belong in `more`.
    auto generator = makeSourceGenerator(e.sourceType);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->type(), e.type);
    EXPECT_EQ(generator->shaderFileName(), e.stem);
    // A default-constructed `std::function` tests false, so callers without extra checks pass
    // nothing.
    if (more) more(*node, *generator);
}

// The kind's program links and declares exactly its row's uniforms, less those it may leave unused.
inline void expectRowsUniforms(const Expected& e, const std::set<std::string>& mayBeUnused = {}) {
    // Each `UniformType` a row can use needs an entry here, since `at` throws for one that is not
    // listed.
    static const std::map<UniformType, GLenum> glTypes = {
        {UniformType::float1, GL_FLOAT},    {UniformType::int1, GL_INT},          {UniformType::vec2, GL_FLOAT_VEC2},
        {UniformType::vec3, GL_FLOAT_VEC3}, {UniformType::vec4, GL_FLOAT_VEC4}, {UniformType::sampler2D, GL_SAMPLER_2D},
    };
    SCOPED_TRACE(e.name);
    auto node = ShaderChainerService::getInstance()->makeShader(e.type, "gen-" + std::to_string(e.type), nlohmann::json(0));
    ASSERT_TRUE(node && node->shader.isLoaded()) << "shaders/" << e.stem << " is missing or does not link";
    std::map<std::string, std::pair<GLenum, GLint>> expected;
    // The kind must have a table row. `expectBuiltByBothFactories` is the helper that checks for
    // it.
    for (const TableUniform& u : tableUniforms(*findTableKind(e.type))) expected[u.name] = {glTypes.at(u.type), u.arraySize};
    auto active = activeUniforms(node->shader.getProgram());
    // Erased from both sides, so the test passes whether or not the program keeps these uniforms.
    for (const std::string& name : mayBeUnused) expected.erase(name), active.erase(name);
    // Comparing the maps finds missing and surplus uniforms as well as a wrong type or array size,
    // and ignores declaration order.
    EXPECT_EQ(active, expected);
}

}  // namespace gentest
