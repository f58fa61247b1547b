// The trial of a GLSL program in the helper process: a program that does not finish a draw is ended
// at the bound, one whose frame at its own size would take too long (an endless loop, or a loop
// whose bound comes from a uniform of the program it replaces) is told from its small draws, a good
// one is drawn, a compile error comes back with the compiler's log, a missing helper and a stop say
// so; and the request the helper reads holds what it was given.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/kit/ProgramTrial.h"
#include "platform/kit/ofShader.h"
#include "tests/support/GlTestContext.h"

namespace {

using ofkit::ProgramTrialOutcome;
using Result = ProgramTrialOutcome::Result;

const std::string Vertex =
    "#version 150\nuniform mat4 modelViewProjectionMatrix;\nin vec4 position;\nin vec2 texcoord;\nout vec2 coord;\n"
    "void main() { coord = texcoord; gl_Position = modelViewProjectionMatrix * position; }\n";
const std::string Good =
    "#version 150\nuniform sampler2D tex;\nin vec2 coord;\nout vec4 outputColor;\n"
    "void main() { outputColor = texture(tex, coord) * 0.5 + vec4(0.2, 0.6, 0.9, 1.0) * 0.5; }\n";
// Mesa's software renderer ends a program's loops after 65535 turns in all: this one then takes about
// a minute a frame at 1280 x 720 on two cores.
const std::string WhileTrue =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n  float x = coord.x;\n"
    "  while (true) { x = fract(x * 1.7 + 0.1); if (x > 2.0) break; }\n  outputColor = vec4(x, 0.0, 0.0, 1.0);\n}\n";
// 256 turns unrolled in each of those turns: seconds for a few pixels, hours a frame.
const std::string Endless =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n  float x = coord.x;\n"
    "  while (x < 2.0) { for (int i = 0; i < 16; ++i) for (int j = 0; j < 16; ++j) x = fract(x * 1.7 + 0.1); }\n"
    "  outputColor = vec4(x, 0.0, 0.0, 1.0);\n}\n";
// As many turns a pixel as the uniform says.
const std::string Turns =
    "#version 150\nuniform float turns;\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n  float x = coord.x;\n"
    "  for (float i = 0.0; i < turns; i += 1.0) x = fract(x * 1.7 + 0.1);\n  outputColor = vec4(x);\n}\n";
const std::string Broken = "#version 150\nout vec4 outputColor;\nvoid main() {\n  outputColor = vec4(1.0 0.0);\n}\n";

ofkit::ProgramTrialRequest request(const std::string& fragment, std::vector<ofkit::TrialUniform> uniforms = {},
                                   std::vector<std::pair<int, int>> sizes = {}) {
    ofkit::ProgramTrialRequest r;
    r.vertex = Vertex;
    r.fragment = fragment;
    r.width = 1280;
    r.height = 720;
    r.uniforms = std::move(uniforms);
    r.sizes = std::move(sizes);
    return r;
}

const char* name(Result result) {
    constexpr const char* names[] = {"drawn", "tooSlow", "timedOut", "notCompiled", "unavailable", "cancelled"};
    return names[int(result)];
}

class ProgramTrialTest : public veloran::test::GlTest {};

TEST_F(ProgramTrialTest, EndlessSlowGoodAndBrokenProgramsEachGetTheirVerdict) {
    const auto limits = ofkit::defaultTrialLimits();
    const double bound = std::chrono::duration<double>(limits.bound).count();
    // The values a program of this context holds are what the trial draws with.
    const auto withTurns = [](float turns) {
        ofShader shader;
        EXPECT_TRUE(shader.setupShaderFromSource(GL_VERTEX_SHADER, Vertex) &&
                    shader.setupShaderFromSource(GL_FRAGMENT_SHADER, Turns));
        shader.bindDefaults();
        EXPECT_TRUE(shader.linkProgram());
        shader.setUniform1f("turns", turns);
        return ofkit::programUniforms(shader.getProgram());
    };
    struct Case {
        const char* what;
        ofkit::ProgramTrialRequest request;
        Result expected;
    } cases[] = {
        {"a good program", request(Good), Result::drawn},
        {"a few turns a pixel", request(Turns, withTurns(4)), Result::drawn},
        {"while (true)", request(WhileTrue), Result::tooSlow},
        {"65535 turns a pixel at 1280 x 720", request(Turns, withTurns(65535)), Result::tooSlow},
        {"a compile error", request(Broken), Result::notCompiled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramTrialOutcome outcome = ofkit::tryProgram(c.request, limits);
        EXPECT_EQ(name(outcome.result), std::string(name(c.expected))) << outcome.log;
        // Refused at the bound, not after it.
        EXPECT_LT(outcome.seconds, bound + 1.0);
        if (c.expected == Result::drawn || c.expected == Result::tooSlow) {
            ASSERT_TRUE(outcome.frameProcessorSeconds);
            if (c.expected == Result::drawn) {
                EXPECT_LE(*outcome.frameProcessorSeconds, limits.frameProcessorSeconds);
            }
        }
        if (c.expected == Result::notCompiled) {
            EXPECT_NE(outcome.log.find("0:4("), std::string::npos) << outcome.log;
        }
    }

    // Tried at a size it does not finish within a bound of two seconds: ended then.
    auto shortBound = limits;
    shortBound.bound = std::chrono::milliseconds(2000);
    const ProgramTrialOutcome endless = ofkit::tryProgram(request(Endless, {}, {{256, 144}}), shortBound);
    EXPECT_EQ(name(endless.result), std::string(name(Result::timedOut))) << endless.log;
    EXPECT_GE(endless.seconds, 2.0);
    EXPECT_LT(endless.seconds, 2.0 + 1.0);
}

TEST_F(ProgramTrialTest, AMissingHelperAndAStopSaySo) {
    const auto limits = ofkit::defaultTrialLimits();
    const auto helper = ofkit::programTrialHelper();
    ofkit::setProgramTrialHelper(helper.parent_path() / "no-such-helper");
    const ProgramTrialOutcome missing = ofkit::tryProgram(request(Good), limits);
    ofkit::setProgramTrialHelper(helper);
    EXPECT_EQ(missing.result, Result::unavailable);
    EXPECT_NE(missing.log.find("no-such-helper"), std::string::npos) << missing.log;

    auto stopping = limits;
    const auto start = std::chrono::steady_clock::now();
    stopping.stop = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
    const ProgramTrialOutcome cancelled = ofkit::tryProgram(request(Endless, {}, {{256, 144}}), stopping);
    EXPECT_EQ(cancelled.result, Result::cancelled);
    EXPECT_LT(cancelled.seconds, 0.3 + 0.5);
}

TEST(ProgramTrialRequestTest, TheHelperReadsWhatItWasGiven) {
    ofkit::ProgramTrialRequest sent = request(Good);
    sent.uniforms = {{"time", GL_FLOAT, 1, {2.5f}, {}},
                     {"audio[0]", GL_FLOAT, 3, {0.25f, -1e-9f, 3e9f}, {}},
                     {"tex", GL_SAMPLER_2D, 1, {}, {4}},
                     {"offset", GL_INT_VEC2, 1, {}, {-3, 7}}};
    sent.fragment += "\n// a line break at the end, and none\nend\n";
    const auto read = ofkit::decodeTrialRequest(ofkit::encodeTrialRequest(sent));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->vertex, sent.vertex);
    EXPECT_EQ(read->fragment, sent.fragment);
    EXPECT_EQ(read->width, 1280);
    EXPECT_EQ(read->height, 720);
    EXPECT_EQ(read->sizes, ofkit::trialSizes(1280, 720));
    ASSERT_EQ(read->uniforms.size(), sent.uniforms.size());
    for (size_t i = 0; i < sent.uniforms.size(); ++i) {
        EXPECT_EQ(read->uniforms[i].name, sent.uniforms[i].name);
        EXPECT_EQ(read->uniforms[i].type, sent.uniforms[i].type);
        EXPECT_EQ(read->uniforms[i].count, sent.uniforms[i].count);
        EXPECT_EQ(read->uniforms[i].floats, sent.uniforms[i].floats);
        EXPECT_EQ(read->uniforms[i].ints, sent.uniforms[i].ints);
    }
    // Cut short, or not a request at all.
    const std::string text = ofkit::encodeTrialRequest(sent);
    for (const std::string& bad : {text.substr(0, text.size() / 2), std::string("end\n"), std::string()})
        EXPECT_FALSE(ofkit::decodeTrialRequest(bad));
}

}  // namespace
