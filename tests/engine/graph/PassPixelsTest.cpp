// What a node's pass leaves in its output, pixel for pixel, frame after frame: the bypass copy of
// opaque, translucent and transparent inputs (unchanged), and the program of every kind that draws its input
// once through its program, against the same program run by hand in plain OpenGL over a cleared
// frame buffer with the kit's blending.
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/TableShader.h"
#include "platform/kit/ofGLRenderer.h"
#include "tests/engine/graph/GraphTestSupport.h"

using namespace graphtest;

namespace {

using Rgba = std::array<int, 4>;

// Inputs: opaque, translucent, faint and fully transparent.
const std::vector<Rgba> Inputs = {{200, 40, 10, 255}, {200, 100, 50, 128}, {255, 255, 255, 64}, {10, 20, 30, 0}};

std::string text(const Rgba& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

void expectEveryPixelNear(const ofFbo& fbo, const Rgba& expected, const std::string& label) {
    ofPixels pixels;
    ASSERT_TRUE(fbo.readToPixels(pixels)) << label;
    for (size_t y = 0; y < pixels.getHeight(); ++y)
        for (size_t x = 0; x < pixels.getWidth(); ++x) {
            const auto c = pixels.getColor(x, y);
            const Rgba got{c.r, c.g, c.b, c.a};
            for (size_t i = 0; i < 4; ++i)
                if (std::abs(got[i] - expected[i]) > 1) {
                    ADD_FAILURE() << label << ": pixel (" << x << ", " << y << ") is " << text(got) << ", expected "
                                  << text(expected);
                    return;
                }
        }
}

// The program of `node` run once by hand into a new frame buffer: cleared to `clear`, blended as the
// kit's context blends, the program's uniforms as the node's last pass left them, every sampler
// reading `input`, over the full-frame rectangle the kit draws (same vertices, same matrix).
ofPixels referencePass(GLuint program, const ofFbo& input, const Rgba& clear) {
    ofFbo target;
    target.allocate(Width, Height, GL_RGBA);
    ofkit::flush();
    const float w = Width, h = Height;
    const float vertices[] = {0, 0, 0, 0, 0, w, 0, 0, 1, 0, w, h, 0, 1, 1,
                              0, 0, 0, 0, 0, w, h, 0, 1, 1, 0, h, 0, 0, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);  // position
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(3);  // texcoord
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttrib4f(1, 1, 1, 1, 1);  // color: the kit's white

    glBindFramebuffer(GL_FRAMEBUFFER, target.getId());
    glViewport(0, 0, Width, Height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(clear[0] / 255.f, clear[1] / 255.f, clear[2] / 255.f, clear[3] / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    const glm::mat4 projection = glm::ortho(0.f, w, 0.f, h, -10000.f, 10000.f);
    glUniformMatrix4fv(glGetUniformLocation(program, "modelViewProjectionMatrix"), 1, GL_FALSE,
                       glm::value_ptr(projection));
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D) continue;
        GLint unit = 0;
        glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, input.getTexture().getId());
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input.getTexture().getId());
    glDrawArrays(GL_TRIANGLES, 0, 6);

    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ofPixels pixels;
    target.readToPixels(pixels);
    return pixels;
}

// The kinds whose pass draws the input once through the program with the row's uniforms: no library
// picture, no second blank pass, no mirrored or flipped drawing.
struct ProgramKind {
    int type;
    Rgba clear;  // what the canvas holds when the program draws
};

std::vector<ProgramKind> programKinds() {
    std::vector<ProgramKind> kinds{{ShaderTypeIsoFract, {0, 0, 0, 0}}};
    using namespace TableFlag;
    for (const ShaderKind& kind : generatorKinds()) {
        const TableKind& row = kind.program;
        if (std::string(row.uniforms).find("=lib:") != std::string::npos) continue;  // a library picture, not the input
        if (row.flags & (BlankPassFirst | MirrorLeftHalf | UpsideDown)) continue;
        const bool opaque = row.flags & (ClearOpaqueFirst | ClearOpaqueBeforeDraw);
        kinds.push_back({kind.id, opaque ? Rgba{0, 0, 0, 255} : Rgba{0, 0, 0, 0}});
    }
    return kinds;
}

using PassPixelsTest = GraphTest;

TEST_F(PassPixelsTest, BypassHandsTheInputOnUnchangedEveryFrame) {
    for (const Rgba& input : Inputs) {
        reset();
        auto source = addSource(input);
        auto iso = chainer().addShaderByType(ShaderTypeIsoFract);
        auto probe = addProbe({0, 255, 0, 255});
        ASSERT_TRUE(iso);
        connect(source, iso);
        connect(iso, probe);
        iso->bypassed = true;
        probe->bypassed = true;
        // A frame of the node's own picture first: the bypass frames must not keep any of it.
        iso->bypassed = false;
        chainer().processFrame();
        iso->bypassed = true;
        for (int frame = 0; frame < 2; ++frame) {
            chainer().processFrame();
            const std::string label = "input " + text(input) + ", frame " + std::to_string(frame);
            expectEveryPixelNear(*iso->output, input, label + ", first bypass");
            expectEveryPixelNear(*probe->output, input, label + ", second bypass");
        }
    }
}

TEST_F(PassPixelsTest, EveryProgramKindDrawsWhatItsProgramGivesOverItsClearedCanvas) {
    const auto kinds = programKinds();
    ASSERT_GT(kinds.size(), 1u);
    for (const ProgramKind& kind : kinds) {
        reset();
        auto source = addSource();
        auto node = chainer().addShaderByType(kind.type);
        if (!node || !node->shader.isLoaded()) continue;  // a kind without its program here
        connect(source, node);
        for (const Rgba& input : {Inputs[0], Inputs[1], Inputs[3]}) {
            source->color = input;
            source->update();
            const std::string label = shaderTypeName(kind.type) + ", input " + text(input);
            for (int frame = 0; frame < 2; ++frame) {
                chainer().processFrame();
                ofPixels got;
                ASSERT_TRUE(node->output->readToPixels(got));
                const ofPixels expected = referencePass(node->shader.getProgram(), *source->outputFbo, kind.clear);
                bool same = true;
                for (size_t y = 0; same && y < got.getHeight(); ++y)
                    for (size_t x = 0; same && x < got.getWidth(); ++x) {
                        const auto a = got.getColor(x, y), b = expected.getColor(x, y);
                        same = std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 &&
                               std::abs(a.a - b.a) <= 1;
                        if (!same)
                            ADD_FAILURE() << label << ", frame " << frame << ": pixel (" << x << ", " << y << ") is "
                                          << text({a.r, a.g, a.b, a.a}) << ", its program gives "
                                          << text({b.r, b.g, b.b, b.a});
                    }
            }
        }
    }
}

}  // namespace
