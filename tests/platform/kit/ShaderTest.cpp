// GLSL programs: loading from a path stem, compile and link errors in the log, uniforms of every
// kind, texture units and the kit's matrix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofShader.h"
#include "platform/kit/ofTexture.h"
#include "tests/support/GlTestContext.h"

namespace {

using veloran::test::GlTest;

// Passes texcoord on as coord, which the fragment programs below read, and places vertices with
// the kit's matrix, so a translation made before drawing moves the output.
constexpr const char* kVertex = R"(#version 150
uniform mat4 modelViewProjectionMatrix;
in vec4 position;
in vec2 texcoord;
out vec2 coord;
void main() {
    coord = texcoord;
    gl_Position = modelViewProjectionMatrix * position;
}
)";

// A fragment program with the declarations and the colour expression given.
std::string fragment(const std::string& declarations, const std::string& colour) {
    // The declarations land at global scope and the colour inside main, where a semicolon is
    // added: it must be a single expression that yields a vec4. With "uniform vec4 tint;" and
    // "tint" the body becomes fragColor = tint;.
    return "#version 150\nin vec2 coord;\nout vec4 fragColor;\n" + declarations + "\nvoid main() {\n    fragColor = " +
           colour + ";\n}\n";
}

struct Logged {
    ofLogLevel level;
    std::string module, message;
};

class Capture : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        // Guards the vector against messages logged from several threads at once; the tests read
        // it without the lock, after the calls they check have returned.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back({level, module, message});
    }
    std::mutex mutex;
    std::vector<Logged> lines;
};

class ShaderTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        previous = ofGetLoggerChannel();
        // Installed before the frame buffer is allocated, so messages from that allocation are
        // stored as well. Tests therefore filter by module or look at the last line rather than
        // rely on an empty list.
        ofSetLoggerChannel(capture);
        fbo.allocate(64, 64, GL_RGBA);
    }
    void TearDown() override {
        ofSetLoggerChannel(previous);
        GlTest::TearDown();
    }
    bool build(ofShader& shader, const std::string& frag) {
        // Stops at the first stage that fails to compile. The comma expression puts bindDefaults
        // between the compiled stages and the link, drops its result and returns that of
        // linkProgram.
        return shader.setupShaderFromSource(GL_VERTEX_SHADER, kVertex) &&
               shader.setupShaderFromSource(GL_FRAGMENT_SHADER, frag) && (shader.bindDefaults(), shader.linkProgram());
    }
    // Runs the program over the whole frame buffer after `setUniforms`, returns the picture.
    ofPixels run(const ofShader& shader, const std::function<void()>& setUniforms) {
        fbo.begin();
        // Clears to alpha 0, so a pixel the program never covered can be told from one it drew
        // black.
        ofClear(0, 0, 0, 0);
        shader.begin();
        // Called between begin and end, so uniforms can be set while the shader is begun. Tests
        // that set their values earlier pass an empty function.
        setUniforms();
        ofDrawRectangle(0, 0, 64, 64);
        shader.end();
        fbo.end();
        return read(fbo);
    }

    std::shared_ptr<Capture> capture = std::make_shared<Capture>();
    std::shared_ptr<ofBaseLoggerChannel> previous;
    ofFbo fbo;
};

TEST_F(ShaderTest, CompileErrorIsLoggedWithTheDriversLineNumber) {
    ofShader shader;
    const std::string broken = "#version 150\nin vec2 coord;\nout vec4 fragColor;\n\nvoid main()\n{\n"
                               "    fragColor = vec4(undefinedThing, 1.0);\n}\n";  // line 7
    ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, kVertex));
    EXPECT_FALSE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, broken));
    EXPECT_FALSE(shader.isLoaded());

    std::vector<Logged> errors;
    // Keeps the lines whose module mentions ofShader, so unrelated messages do not upset the count
    // of exactly one error.
    for (const auto& l : capture->lines)
        if (l.module.find("ofShader") != std::string::npos) errors.push_back(l);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, OF_LOG_ERROR);
    EXPECT_NE(errors[0].message.find("GL_FRAGMENT_SHADER"), std::string::npos);
    EXPECT_NE(errors[0].message.find("undefinedThing"), std::string::npos) << errors[0].message;
    // The driver's "0:7(..): error" text is passed on as it is, so its line can be read back.
    std::smatch m;
    // Takes the line number after the source index in either common form: "0:7(" and "ERROR: 0:7:"
    // both give 7 in the first group.
    const std::regex lineOfError(R"((?:0:|ERROR:\s*\d+:)\s*(\d+))");
    ASSERT_TRUE(std::regex_search(errors[0].message, m, lineOfError)) << errors[0].message;
    EXPECT_EQ(std::stoi(m[1]), 7);
}

TEST_F(ShaderTest, LinkErrorIsLoggedAndLeavesTheProgramUnloaded) {
    ofShader shader;
    // Each stage is valid by itself and must compile; the mismatch between them shows up only when
    // they are linked.
    ASSERT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, kVertex));
    // The vertex stage passes `coord` as a vec2; this stage wants a vec3.
    ASSERT_TRUE(shader.setupShaderFromSource(
        GL_FRAGMENT_SHADER, "#version 150\nin vec3 coord;\nout vec4 c;\nvoid main() { c = vec4(coord, 1.0); }\n"));
    shader.bindDefaults();
    EXPECT_FALSE(shader.linkProgram());
    EXPECT_FALSE(shader.isLoaded());
    ASSERT_FALSE(capture->lines.empty());
    EXPECT_EQ(capture->lines.back().module, "ofShader");
    EXPECT_NE(capture->lines.back().message.find("link"), std::string::npos);
}

TEST_F(ShaderTest, UniformsOfEveryKindReachTheProgram) {
    // Makes a texture of a single pixel, so sampling it gives the same colour at whatever
    // coordinate the program uses.
    auto solid = [](const ofColor& c) {
        ofPixels px;
        px.allocate(1, 1, OF_PIXELS_RGBA);
        px.setColor(c);
        ofTexture t;
        t.loadData(px);
        return t;
    };
    const ofTexture red = solid(ofColor(255, 0, 0)), green = solid(ofColor(0, 255, 0));

    struct Case {
        const char* declarations;
        const char* colour;
        std::function<void(const ofShader&)> set;
        ofColor expected;
    };
    const float array[] = {0.25f, 0.5f, 1.f};
    // The first vec4 is all zeros and the second is (0, 1, 0.5, 1). A program showing a[1] gives
    // (0, 255, 128) only if both elements arrive; with one alone the pixel would stay at zero.
    const float vectors[] = {0, 0, 0, 0, 0.f, 1.f, 0.5f, 1.f};
    // Expected colours are the shader's values times 255, rounded: 0.25 gives 63.75, so 64, and
    // 0.5 gives 127.5, so 128. The comparison allows a difference of 1 because rounding may go
    // either way.
    const Case cases[] = {
        {"uniform float f;", "vec4(f, 0.0, 0.0, 1.0)", [](auto& s) { s.setUniform1f("f", 0.5f); }, {128, 0, 0}},
        {"uniform vec2 v;", "vec4(v, 0.0, 1.0)", [](auto& s) { s.setUniform2f("v", 0.25f, 1.f); }, {64, 255, 0}},
        {"uniform vec3 v;", "vec4(v, 1.0)", [](auto& s) { s.setUniform3f("v", 0.f, 1.f, 0.5f); }, {0, 255, 128}},
        {"uniform vec4 v;", "v", [](auto& s) { s.setUniform4f("v", 1.f, 1.f, 0.f, 1.f); }, {255, 255, 0}},
        {"uniform int i;", "vec4(i == 3 ? 1.0 : 0.0, 0.0, 0.0, 1.0)", [](auto& s) { s.setUniform1i("i", 3); },
         {255, 0, 0}},
        {"uniform float a[3];", "vec4(a[0], a[1], a[2], 1.0)", [&](auto& s) { s.setUniform1fv("a", array, 3); },
         {64, 128, 255}},
        {"uniform vec4 a[2];", "a[1]", [&](auto& s) { s.setUniform4fv("a", vectors, 2); }, {0, 255, 128}},
        {"uniform sampler2D first; uniform sampler2D second;", "texture(first, coord) + texture(second, coord)",
         [&](auto& s) {
             // Two units that are neither 0 nor next to each other: red plus green gives yellow
             // only if each sampler reads its own unit. If both read the same texture, one of the
             // channels would stay at 0.
             s.setUniformTexture("first", red, 1);
             s.setUniformTexture("second", green, 5);
         },
         {255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        // A new program for each case, so no uniform value carries over from the one before.
        ofShader shader;
        ASSERT_TRUE(build(shader, fragment(c.declarations, c.colour)));
        ofPixels p = run(shader, [&] { c.set(shader); });
        const ofColor got = p.getColor(32, 32);
        EXPECT_NEAR(got.r, c.expected.r, 1);
        EXPECT_NEAR(got.g, c.expected.g, 1);
        EXPECT_NEAR(got.b, c.expected.b, 1);
        // Exact, because each case outputs an alpha of at least 1: the two textures add up to 2,
        // which is clamped to 1 when stored.
        EXPECT_EQ(got.a, 255);
    }
}

TEST_F(ShaderTest, ProgramSeesTheKitMatrixAndRectangleCoordinates) {
    ofShader shader;
    ASSERT_TRUE(build(shader, fragment("", "vec4(coord.x, coord.y, 1.0, 1.0)")));
    fbo.begin();
    ofClear(0, 0, 0, 0);
    // Moves the rectangle through the matrix alone; its own coordinates stay 0 to 32, so the
    // position of the result shows that the program got the kit's matrix.
    ofTranslate(16, 8);
    shader.begin();
    ofDrawRectangle(0, 0, 32, 32);  // lands at x 16..48, y 8..40
    shader.end();
    fbo.end();
    ofPixels p = read(fbo);
    // One pixel left of the rectangle and one above it: both still hold the alpha 0 of the clear.
    EXPECT_EQ(p.getColor(8, 20).a, 0);
    EXPECT_EQ(p.getColor(20, 4).a, 0);
    // Coordinates run from 0 to 1 across the 32 pixels and are sampled at pixel centres. The first
    // pixel gets 0.5/32, about 4 of 255, and the last 31.5/32, about 251, hence the bounds of 8
    // and 247.
    const ofColor topLeft = p.getColor(16, 8), bottomRight = p.getColor(47, 39);
    EXPECT_LT(topLeft.r, 8);
    EXPECT_LT(topLeft.g, 8);
    EXPECT_GT(bottomRight.r, 247);
    EXPECT_GT(bottomRight.g, 247);
}

TEST_F(ShaderTest, LoadsAPathStemAndFallsBackToTheStandardVertexStage) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "shaders";
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before load reads it. An existing file from an earlier run is overwritten.
    auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    write(dir / "Solid.frag", fragment("uniform vec4 tint;", "tint"));
    write(dir / "Paired.vert", kVertex);
    write(dir / "Paired.frag", fragment("", "vec4(0.0, 0.0, 1.0, 1.0)"));

    ofShader solid, paired, missing;
    ASSERT_TRUE(solid.load((dir / "Solid").string()));  // no "Solid.vert"
    ofPixels p = run(solid, [&] { solid.setUniform4f("tint", 0.f, 1.f, 0.f, 1.f); });
    EXPECT_EQ(p.getColor(10, 10), ofColor(0, 255, 0));
    ASSERT_TRUE(paired.load((dir / "Paired").string()));
    EXPECT_EQ(run(paired, [] {}).getColor(60, 60), ofColor(0, 0, 255));

    // Neither stage exists under this stem, so there is no fragment program to pair with the
    // standard vertex stage and the load must fail.
    EXPECT_FALSE(missing.load((dir / "Nothing").string()));
    EXPECT_FALSE(missing.isLoaded());
    ASSERT_FALSE(capture->lines.empty());
    EXPECT_EQ(capture->lines.back().module, "ofShader");
}

// With sharing on, the same files give one program, kept while sharing lasts and then while any
// shader holds it; other files, and loads with sharing off, compile programs of their own.
TEST_F(ShaderTest, SharedProgramsOfTheSameSourceAreKeptWhileSharingLasts) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "shared-programs";
    fs::create_directories(dir);
    std::ofstream(dir / "Red.frag") << fragment("", "vec4(1.0, 0.0, 0.0, 1.0)");
    std::ofstream(dir / "Blue.frag") << fragment("", "vec4(0.0, 0.0, 1.0, 1.0)");

    // A static switch that applies to later loads of any shader, so it has to be off again before
    // the test ends.
    ofShader::shareProgramsOfSameSource(true);
    // On the heap so that it can be destroyed midway: one holder goes by its destructor and the
    // other by unload, and the program must survive both.
    auto first = std::make_unique<ofShader>();
    ofShader second, blue;
    ASSERT_TRUE(first->load((dir / "Red").string()));
    ASSERT_TRUE(second.load((dir / "Red").string()));
    ASSERT_TRUE(blue.load((dir / "Blue").string()));
    const GLuint program = first->getProgram();
    EXPECT_EQ(second.getProgram(), program);
    EXPECT_NE(blue.getProgram(), program);
    first.reset();
    second.unload();
    ofShader again;
    ASSERT_TRUE(again.load((dir / "Red").string()));
    EXPECT_EQ(again.getProgram(), program) << "kept with no holder left";
    EXPECT_EQ(run(again, [] {}).getColor(5, 5), ofColor(255, 0, 0));

    ofShader::shareProgramsOfSameSource(false);
    // Turning sharing off gives up the kept program, but again still holds it; unloading that last
    // holder is what deletes it.
    EXPECT_TRUE(glIsProgram(program));
    again.unload();
    EXPECT_FALSE(glIsProgram(program));
    ofShader third, fourth;
    ASSERT_TRUE(third.load((dir / "Red").string()));
    ASSERT_TRUE(fourth.load((dir / "Red").string()));
    // Both are still loaded here, so their names must differ; after an unload the driver could
    // hand out the same name again.
    EXPECT_NE(third.getProgram(), fourth.getProgram());
}

// Shaders sharing a program each draw with the values they set themselves, and with the link's
// values for what they never set, whichever holder set or drew last: the very pixels of programs
// of their own. With ProgramSharing::whileHeld the program goes with its last holder.
TEST_F(ShaderTest, ShadersSharingAProgramEachDrawWithTheirOwnUniformValues) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "shared-uniforms";
    fs::create_directories(dir);
    // The output shows each uniform separately: red is tint times gain, green takes in level[1],
    // blue is the plain tint. gain starts at 0.5 from its initializer, and tint and level start at
    // zero, as GLSL uniforms do.
    std::ofstream(dir / "Tint.frag") << fragment("uniform vec4 tint;\nuniform float gain = 0.5;\nuniform float level[2];",
                                                 "vec4(tint.r * gain, tint.g + level[1], tint.b, 1.0)");
    const std::string stem = (dir / "Tint").string();
    // What each holder sets: a and b set the tint (a also the gain), c only the array.
    const float levels[] = {0.0f, 1.0f};
    // The position in this array is also the index into expected and holders. The results are
    // (255, 0, 0) for a, (128, 0, 255) for b, which leaves the gain at 0.5, and (0, 255, 0) for c,
    // whose tint stays zero.
    const std::function<void(const ofShader&)> sets[] = {
        [](const ofShader& shader) {
            shader.setUniform4f("tint", 1.0f, 0.0f, 0.0f, 1.0f);
            shader.setUniform1f("gain", 1.0f);
        },
        [](const ofShader& shader) { shader.setUniform4f("tint", 1.0f, 0.0f, 1.0f, 1.0f); },
        [&](const ofShader& shader) { shader.setUniform1fv("level", levels, 2); },
    };
    // Each holder's picture from a program of its own.
    std::vector<ofColor> expected;
    for (const auto& set : sets) {
        ofShader own;
        ASSERT_TRUE(own.load(stem));
        set(own);
        // The values were set before the shader was begun, and must still hold when run begins it
        // and draws.
        expected.push_back(run(own, [] {}).getColor(5, 5));
    }
    // If a and b looked the same, a value leaking from one to the other would go unseen below.
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_NEAR(int(expected[1].r), 128, 1) << "b draws with the link's gain";

    struct Sharing {
        const char* name;
        ofShader::ProgramSharing sharing;
    };
    const Sharing modes[] = {{"while held", ofShader::ProgramSharing::whileHeld}, {"kept", ofShader::ProgramSharing::kept}};
    for (const Sharing& mode : modes) {
        SCOPED_TRACE(mode.name);
        ofShader::sharePrograms(mode.sharing);
        std::vector<std::unique_ptr<ofShader>> holders;
        for (const auto& set : sets) {
            holders.push_back(std::make_unique<ofShader>());
            ASSERT_TRUE(holders.back()->load(stem));
            set(*holders.back());  // every holder sets its values before any draws
        }
        const GLuint program = holders[0]->getProgram();
        for (const auto& holder : holders) EXPECT_EQ(holder->getProgram(), program);
        // Drawn in turns, and with another holder setting a value while one is begun.
        for (const size_t i : {0u, 1u, 2u, 0u, 2u, 1u}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(run(*holders[i], [] {}).getColor(5, 5), expected[i]);
        }
        // Holder 0 sets its tint and gain while holder 1 is begun. The picture must still be b's
        // (128, 0, 255), and the next line checks that a kept its own values.
        EXPECT_EQ(run(*holders[1], [&] { sets[0](*holders[0]); }).getColor(5, 5), expected[1]);
        EXPECT_EQ(run(*holders[0], [] {}).getColor(5, 5), expected[0]);
        // The last to set values unloaded: the next holder still draws with the link's gain.
        holders[0]->unload();
        EXPECT_EQ(run(*holders[1], [] {}).getColor(5, 5), expected[1]);
        // Releases b and c, the remaining holders, so that only the sharing mode decides whether
        // the program still exists.
        holders.clear();
        EXPECT_EQ(glIsProgram(program) == GL_TRUE, mode.sharing == ofShader::ProgramSharing::kept)
            << "a program with no holder is kept only while sharing keeps programs";
        // Drops a program that was kept with no holder, and leaves sharing off for the next mode
        // and the tests that follow.
        ofShader::sharePrograms(ofShader::ProgramSharing::off);
        EXPECT_FALSE(glIsProgram(program));
    }
}

TEST_F(ShaderTest, MovingHandsTheProgramOver) {
    ofShader first, second;
    ASSERT_TRUE(build(first, fragment("", "vec4(1.0)")));
    ASSERT_TRUE(build(second, fragment("", "vec4(0.0, 1.0, 0.0, 1.0)")));
    const GLuint program = first.getProgram();
    // The target already has a program of its own, which draws green. White in the picture below
    // shows that the moved program took its place.
    second = std::move(first);
    EXPECT_TRUE(second.isLoaded());
    EXPECT_FALSE(first.isLoaded());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(second.getProgram(), program);
    EXPECT_EQ(run(second, [] {}).getColor(1, 1), ofColor(255, 255, 255));
}

}  // namespace
