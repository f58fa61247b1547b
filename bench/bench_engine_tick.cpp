// The engine tick against the same GL passes run bare, and the cost of publishing shared frames.
// Run by hand under a display: xvfb-run -a build/bench/bench_engine_tick
//
//   BM_EngineTick/N          one engine tick rendering a source and a chain of N Isofractal nodes
//   BM_BarePasses/N          the same N program passes (clear, program, uniforms, quad) in raw GL
//   BM_EngineTickShared/N    the tick of BM_EngineTick with every node shared with the front end
//   BM_PublishSharedFrames/N the per-tick publish alone: N new frames blitted into shared surfaces
// Every iteration ends with glFinish, so the GPU's (llvmpipe's) work is counted. The engine's own
// overhead per tick is BM_EngineTick/0, and BM_EngineTick/N - BM_BarePasses/N for N nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/CommandService.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderCatalogue.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/Identifiers.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/SharedTextureRegistry.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofShader.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 360;

// A source that clears its frame to a colour every tick.
class SolidSource : public VideoSource {
public:
    explicit SolidSource(const std::string& id) : VideoSource(id, "Solid", VideoSource_Icon) {}
    void setup() override {
        outputFbo->allocate(Width, Height, GL_RGBA);
        scratchFbo->allocate(Width, Height, GL_RGBA);
    }
    void update() override {
        outputFbo->begin();
        ofClear(40, 80, 120, 255);
        outputFbo->end();
    }
};

bool engineReady() {
    static const bool ready = [] {
        if (!vlr_initialize()) return false;
        LayoutStateService::getInstance()->setCustomResolution(Width, Height);
        return true;
    }();
    return ready;
}

void resetGraph() {
    CommandService::getInstance().clear();
    ShaderChainerService::getInstance()->clear();
    VideoSourceService::getInstance()->clear();
}

// A source and a chain of `count` Isofractal nodes below it; returns every node's id.
std::vector<std::string> buildChain(int count) {
    resetGraph();
    auto source = std::make_shared<SolidSource>(generateUUID());
    VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
    std::vector<std::string> ids{source->id()};
    auto* chainer = ShaderChainerService::getInstance();
    std::shared_ptr<Connectable> previous = source;
    for (int i = 0; i < count; ++i) {
        auto shader = chainer->makeShader(ShaderTypeIsoFract, generateUUID(), nlohmann::json(0));
        chainer->addShader(shader);
        chainer->makeConnection(previous, shader, previous == source ? 1 : 0, 0, 0, false);
        ids.push_back(shader->shaderId);
        previous = shader;
    }
    return ids;
}

void runTicks(benchmark::State& state, bool shared) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const auto ids = buildChain(static_cast<int>(state.range(0)));
    if (shared)
        for (const auto& id : ids) vlr_register_shared_texture(id.c_str());
    auto* loop = EngineLoop::getInstance();
    for (int i = 0; i < 3; ++i) loop->tick();  // surfaces and programs warmed up
    glFinish();
    for (auto _ : state) {
        loop->tick();
        glFinish();
    }
    for (const auto& id : ids) vlr_unregister_shared_texture(id.c_str());
    loop->tick();
    resetGraph();
    state.counters["nodes"] = static_cast<double>(state.range(0));
}

void BM_EngineTick(benchmark::State& state) { runTicks(state, false); }
void BM_EngineTickShared(benchmark::State& state) { runTicks(state, true); }

// The passes an Isofractal chain makes, without the engine: per node, bind its frame buffer, clear
// its output as the node does (a black quad, then two clears), then draw one quad with the program
// and the node's uniforms, sampling the previous picture.
GLuint solidProgram() {
    const char* vertex = "#version 150\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    const char* fragment = "#version 150\nout vec4 color;\nvoid main() { color = vec4(0.0, 0.0, 0.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    return program;
}

void BM_BarePasses(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    ofShader program;
    program.load("shaders/Isofractal");
    const GLuint id = program.getProgram();
    std::vector<std::unique_ptr<ofFbo>> frames;
    for (int i = 0; i <= count; ++i) {
        frames.push_back(std::make_unique<ofFbo>());
        frames.back()->allocate(Width, Height, GL_RGBA);
    }
    GLint keptVao = 0, keptTexture = 0;  // the kit's own bindings, given back afterwards
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &keptVao);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &keptTexture);
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint mvp = glGetUniformLocation(id, "modelViewProjectionMatrix");
    const GLint uniforms[] = {glGetUniformLocation(id, "time"), glGetUniformLocation(id, "alpha"),
                              glGetUniformLocation(id, "beta"), glGetUniformLocation(id, "gamma"),
                              glGetUniformLocation(id, "delta")};
    const GLint dimensions = glGetUniformLocation(id, "dimensions");
    const float time = GlobalTimeParameters::getInstance()->time->value;
    const GLuint solid = solidProgram();

    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, frames[0]->getId());
        glViewport(0, 0, Width, Height);
        glClearColor(0.15f, 0.3f, 0.45f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 1; i <= count; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, frames[i]->getId());
            glUseProgram(solid);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(id);
            glUniformMatrix4fv(mvp, 1, GL_FALSE, identity);
            glUniform2f(dimensions, Width, Height);
            glBindTexture(GL_TEXTURE_2D, frames[i - 1]->getTexture().getId());
            glUniform1f(uniforms[0], time);
            for (int u = 1; u < 5; ++u) glUniform1f(uniforms[u], 0.5f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    glDeleteProgram(solid);
    glBindVertexArray(static_cast<GLuint>(keptVao));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(keptTexture));
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    state.counters["nodes"] = count;
}

// The publish step alone: every shared node has a new frame each iteration.
void BM_PublishSharedFrames(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const auto ids = buildChain(static_cast<int>(state.range(0)));
    std::vector<std::shared_ptr<Connectable>> nodes;
    for (const auto& id : ids) {
        std::shared_ptr<Connectable> node = VideoSourceService::getInstance()->videoSourceForId(id);
        if (!node) node = ShaderChainerService::getInstance()->shaderForId(id);
        nodes.push_back(node);
        vlr_register_shared_texture(id.c_str());
    }
    auto* registry = SharedTextureRegistry::getInstance();
    EngineLoop::getInstance()->tick();  // renders once and makes the surfaces
    glFinish();
    for (auto _ : state) {
        for (const auto& node : nodes) ++node->frameCounter;
        registry->publishAll();
        glFinish();
    }
    for (const auto& id : ids) vlr_unregister_shared_texture(id.c_str());
    registry->publishAll();
    resetGraph();
    state.counters["frames"] = static_cast<double>(nodes.size());
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(nodes.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

BENCHMARK(BM_EngineTick)->Arg(0)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePasses)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTickShared)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishSharedFrames)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
