// The engine tick against the same passes in bare OpenGL, measured in pairs, and the cost of
// publishing shared frames. Run by hand under a display:
//   LP_NUM_THREADS=8 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_engine_tick
//
//   BM_TickVsBare/W/H/N       one pair per iteration: an engine tick rendering a source and a chain
//                             of N Isofractal nodes, and a bare GL chain of the same program, both
//                             ended with glFinish, in alternating order. Time: the engine tick.
//                             Counters: engine_ms and bare_ms (medians), ratio_med and ratio_p90 (of
//                             each pair's engine / bare), node_ms (median of each pair's
//                             (engine - bare) / N: what the engine adds per node).
//   BM_EngineTickShared/N     the tick with every node shared with the front end (640 x 360)
//   BM_PublishSharedFrames/N  the publish step alone: N + 1 new frames blitted into shared surfaces
//   BM_TickShown/N/mode       the tick of N nodes at 1280 x 720 (chains of a source and nine
//                             Isofractal nodes), each shared: mode 0 with every pass drawn (as
//                             before the engine knew what is shown), 1 with every node's card
//                             shown (260 x 146 pixels), 2 with the cards off screen (nothing
//                             shown), 3 with every card shown small (40 x 23 pixels, the graph
//                             zoomed out)
//   BM_TickSourcesShown/N/mode  the tick of N generator sources standing alone at 1280 x 720
//                             (Plasma, a kind that may draw reduced), each shared: mode 1 with every
//                             card shown (each drawn at full size, as every kind not marked
//                             reducible is), 3 with every card shown small (each drawn reduced)
//   BM_PassKinds              the passes of a few kinds at 1280 x 720, each kind a chain of a source
//                             and ten nodes of it (the other chains paused), ticked in turn, one
//                             tick of each a round, ended with glFinish: Transform as it is (nothing
//                             cropped), Transform at scale 0.8, Transform with a crop (Min X 0.05),
//                             HSB (a plain effect pass), HSB bypassed (a copy of the input) and
//                             Isofractal (an opaque program). Counters: each kind's median tick over
//                             ten, in ms per pass (transform_ms, scaled_ms, cropped_ms, hsb_ms,
//                             copy_ms, isofractal_ms), and transform_vs_hsb (transform_ms / hsb_ms).
//   BM_TickCadence/N          the engine thread running for ten seconds over a chain of N nodes at
//                             640 x 360 (0: an empty graph); a task re-posted every tick stamps the
//                             tick's start. Counters: hz (ticks a second), jitter_p50_ms,
//                             jitter_p99_ms and jitter_max_ms (how far each gap between two starts
//                             is from 1/60 s: the cadence a viewer sees), late_p99_ms and
//                             late_max_ms (how far each start is behind the deadline the engine's
//                             pacer set for it, the pacer replayed over the starts: wake-up and
//                             scheduling delays show there), late_over_1ms (starts more than 1 ms
//                             behind) and engine_cpu_percent (the engine thread's processor time,
//                             of one core). Run it on two cores of its own, quiet and beside a load
//                             on the same cores (stress-ng --cpu 2 --taskset 0,1).
//
// The bare chain is what a hand-written GL program needs for the same pictures: per node, bind the
// node's frame buffer, clear it once, use the program, set its uniforms at locations looked up once,
// bind the input's texture and draw one quad, with the blending the kit's context keeps (source
// alpha, one minus source alpha) so that translucent pictures compose as they do in the engine.
// Pairs run interleaved frame by frame, so load on the machine weighs on both sides alike. After
// the runs a table gives every size and N.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <pthread.h>
#include <mutex>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/CommandService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/Identifiers.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/TickPacer.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/generators/IsoFractShader.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofShader.h"

namespace {

// The source's colour, components 0..255.
constexpr float SourceColor[4] = {40, 80, 120, 255};

// A source that clears its frame to one colour every tick.
class SolidSource : public VideoSource {
public:
    explicit SolidSource(const std::string& id) : VideoSource(id, "Solid", VideoSource_Icon) {}
    void setup() override {
        auto* layout = LayoutStateService::getInstance();
        const int width = static_cast<int>(layout->outputWidth());
        const int height = static_cast<int>(layout->outputHeight());
        outputFbo->allocate(width, height, GL_RGBA);
    }
    void update() override {
        outputFbo->begin();
        ofClear(SourceColor[0], SourceColor[1], SourceColor[2], SourceColor[3]);
        outputFbo->end();
    }
};

bool engineReady() {
    static const bool ready = vlr_initialize();
    return ready;
}

void resetGraph() {
    CommandService::getInstance().clear();
    ShaderChainerService::getInstance()->clear();
    VideoSourceService::getInstance()->clear();
}

// `count` nodes at the size, in chains of a source and up to `chainLength` - 1 Isofractal nodes
// below it; returns every node's id.
std::vector<std::string> buildChains(int count, int width, int height, int chainLength) {
    resetGraph();
    LayoutStateService::getInstance()->setCustomResolution(static_cast<float>(width), static_cast<float>(height));
    auto* chainer = ShaderChainerService::getInstance();
    std::vector<std::string> ids;
    std::shared_ptr<Connectable> previous, source;
    for (int i = 0; i < count; ++i) {
        if (i % chainLength == 0) {
            auto solid = std::make_shared<SolidSource>(generateUUID());
            VideoSourceService::getInstance()->addVideoSource(solid, solid->id(), nlohmann::json(0));
            source = previous = solid;
            ids.push_back(solid->id());
            continue;
        }
        auto shader = chainer->makeShader(ShaderTypeIsoFract, generateUUID(), nlohmann::json(0));
        chainer->addShader(shader);
        chainer->makeConnection(previous, shader, previous == source ? 1 : 0, 0, 0, false);
        ids.push_back(shader->shaderId);
        previous = shader;
    }
    return ids;
}

// A source and a chain of `count` Isofractal nodes below it at the size.
std::vector<std::string> buildChain(int count, int width, int height) {
    return buildChains(count + 1, width, height, count + 1);
}

// The Isofractal chain in bare OpenGL: the program the node loads, its own quad and frame buffers.
class BareChain {
public:
    BareChain(int count, int width, int height, const IsoFractSettings& settings)
        : count_(count), width_(width), height_(height), settings_(settings) {
        program_.load("shaders/Isofractal");
        const GLuint id = program_.getProgram();
        for (int i = 0; i <= count; ++i) {
            frames_.push_back(std::make_unique<ofFbo>());
            frames_.back()->allocate(width, height, GL_RGBA);
        }
        ofkit::flush();
        // A full-frame quad in clip space: position at 0, texcoord at 3 (the kit's locations).
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(ofkit::POSITION_ATTRIBUTE);
        glVertexAttribPointer(ofkit::POSITION_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glEnableVertexAttribArray(ofkit::TEXCOORD_ATTRIBUTE);
        glVertexAttribPointer(ofkit::TEXCOORD_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<void*>(2 * sizeof(float)));
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        mvp_ = glGetUniformLocation(id, "modelViewProjectionMatrix");
        time_ = glGetUniformLocation(id, "time");
        dimensions_ = glGetUniformLocation(id, "dimensions");
        alpha_ = glGetUniformLocation(id, "alpha");
        beta_ = glGetUniformLocation(id, "beta");
        gamma_ = glGetUniformLocation(id, "gamma");
        delta_ = glGetUniformLocation(id, "delta");
    }
    ~BareChain() {
        glDeleteBuffers(1, &vbo_);
        glDeleteVertexArrays(1, &vao_);
    }

    // One frame: the source's clear, then every node's pass, then glFinish.
    void frame() {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, frames_[0]->getId());
        glClearColor(SourceColor[0] / 255.f, SourceColor[1] / 255.f, SourceColor[2] / 255.f, SourceColor[3] / 255.f);
        glClear(GL_COLOR_BUFFER_BIT);
        const GLuint id = program_.getProgram();
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float time = GlobalTimeParameters::getInstance()->time->value;
        glUseProgram(id);
        glBindVertexArray(vao_);
        glUniformMatrix4fv(mvp_, 1, GL_FALSE, identity);
        glClearColor(0, 0, 0, 0);
        for (int i = 1; i <= count_; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, frames_[static_cast<size_t>(i)]->getId());
            glClear(GL_COLOR_BUFFER_BIT);
            glUniform1f(time_, time);
            glUniform2f(dimensions_, static_cast<float>(width_), static_cast<float>(height_));
            glUniform1f(alpha_, settings_.alpha->value);
            glUniform1f(beta_, settings_.beta->value);
            glUniform1f(gamma_, settings_.gamma->value);
            glUniform1f(delta_, settings_.delta->value);
            glBindTexture(GL_TEXTURE_2D, frames_[static_cast<size_t>(i - 1)]->getTexture().getId());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // What the kit expects of a context between its own draws.
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    }

private:
    int count_, width_, height_;
    const IsoFractSettings& settings_;
    ofShader program_;
    std::vector<std::unique_ptr<ofFbo>> frames_;
    GLuint vao_ = 0, vbo_ = 0;
    GLint mvp_ = -1, time_ = -1, dimensions_ = -1, alpha_ = -1, beta_ = -1, gamma_ = -1, delta_ = -1;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The value below which the fraction `q` of the samples lie (nearest rank).
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

struct PairResult {
    double engineMs, bareMs, ratioMedian, ratioP90, nodeMs;
};
std::map<std::tuple<int, int, int>, PairResult> results;  // by width, height, N

void BM_TickVsBare(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int count = static_cast<int>(state.range(2));
    const auto ids = buildChain(count, width, height);
    auto node = std::dynamic_pointer_cast<IsoFractShader>(ShaderChainerService::getInstance()->shaderForId(ids[1]));
    BareChain bare(count, width, height, *node->isoFractSettings);
    auto* loop = EngineLoop::getInstance();
    auto tick = [&] {
        loop->tick();
        glFinish();
    };
    for (int i = 0; i < 3; ++i) {  // programs, buffers and caches warmed up on both sides
        tick();
        bare.frame();
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> engine, plain, ratios, perNode;
    bool engineFirst = true;
    for (auto _ : state) {
        Clock::duration engineTime{}, bareTime{};
        for (int side = 0; side < 2; ++side) {
            const bool runEngine = (side == 0) == engineFirst;
            const auto start = Clock::now();
            if (runEngine) {
                tick();
                engineTime = Clock::now() - start;
            } else {
                bare.frame();
                bareTime = Clock::now() - start;
            }
        }
        engineFirst = !engineFirst;
        state.SetIterationTime(seconds(engineTime));
        engine.push_back(seconds(engineTime) * 1e3);
        plain.push_back(seconds(bareTime) * 1e3);
        ratios.push_back(seconds(engineTime) / std::max(seconds(bareTime), 1e-9));
        perNode.push_back((engine.back() - plain.back()) / count);
    }
    resetGraph();
    loop->tick();
    const PairResult result{quantile(engine, 0.5), quantile(plain, 0.5), quantile(ratios, 0.5), quantile(ratios, 0.9),
                            quantile(perNode, 0.5)};
    results[{width, height, count}] = result;
    state.counters["engine_ms"] = result.engineMs;
    state.counters["bare_ms"] = result.bareMs;
    state.counters["ratio_med"] = result.ratioMedian;
    state.counters["ratio_p90"] = result.ratioP90;
    state.counters["node_ms"] = result.nodeMs;
}

// The kinds BM_PassKinds ticks, in its order.
struct PassKind {
    const char* counter;
    int type;
    bool cropped, bypassed;
    float scale;  // Transform's
};
constexpr PassKind PassKinds[] = {{"transform_ms", 6, false, false, 1.0f},
                                  {"scaled_ms", 6, false, false, 0.8f},
                                  {"cropped_ms", 6, true, false, 1.0f},
                                  {"hsb_ms", ShaderTypeHSB, false, false, 1.0f},
                                  {"copy_ms", ShaderTypeHSB, false, true, 1.0f},
                                  {"isofractal_ms", ShaderTypeIsoFract, false, false, 1.0f}};
constexpr int PassChain = 10;

void BM_PassKinds(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    resetGraph();
    LayoutStateService::getInstance()->setCustomResolution(1280.0f, 720.0f);
    auto* chainer = ShaderChainerService::getInstance();
    std::vector<std::shared_ptr<Shader>> heads;
    for (const PassKind& kind : PassKinds) {
        auto solid = std::make_shared<SolidSource>(generateUUID());
        VideoSourceService::getInstance()->addVideoSource(solid, solid->id(), nlohmann::json(0));
        std::shared_ptr<Connectable> previous = solid;
        for (int i = 0; i < PassChain; ++i) {
            auto shader = chainer->makeShader(kind.type, generateUUID(), nlohmann::json(0));
            chainer->addShader(shader);
            chainer->makeConnection(previous, shader, previous == solid ? 1 : 0, 0, 0, false);
            if (kind.cropped) shader->shaderSettings->findParameter("Min X")->setValue(0.05f);
            if (kind.type == 6) shader->shaderSettings->findParameter("Scale")->setValue(kind.scale);
            shader->bypassed = kind.bypassed;
            if (i == 0) heads.push_back(shader);
            previous = shader;
        }
    }
    auto* loop = EngineLoop::getInstance();
    // Ticks the kind's chain alone (a paused node draws nothing, nor does any node below it).
    auto tickKind = [&](size_t k) {
        for (size_t other = 0; other < heads.size(); ++other) heads[other]->active = other == k;
        const auto start = std::chrono::steady_clock::now();
        loop->tick();
        glFinish();
        return seconds(std::chrono::steady_clock::now() - start) * 1e3 / PassChain;
    };
    for (int warm = 0; warm < 3; ++warm)
        for (size_t k = 0; k < heads.size(); ++k) tickKind(k);
    std::vector<std::vector<double>> times(heads.size());
    size_t first = 0;
    for (auto _ : state) {
        double round = 0;
        for (size_t i = 0; i < heads.size(); ++i) {
            const size_t k = (first + i) % heads.size();
            times[k].push_back(tickKind(k));
            round += times[k].back();
        }
        first = (first + 1) % heads.size();  // each kind's turn moves through the round
        state.SetIterationTime(round * PassChain / 1e3);
    }
    for (size_t k = 0; k < heads.size(); ++k) state.counters[PassKinds[k].counter] = quantile(times[k], 0.5);
    state.counters["transform_vs_hsb"] = quantile(times[0], 0.5) / std::max(quantile(times[3], 0.5), 1e-9);
    resetGraph();
    loop->tick();
}

void printTable() {
    if (results.empty()) return;
    std::printf("\n| size | N | engine ms | bare ms | ratio median | ratio p90 | overhead ms per node |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& [key, r] : results) {
        const auto& [width, height, count] = key;
        std::printf("| %dx%d | %d | %.2f | %.2f | %.3f | %.3f | %.3f |\n", width, height, count, r.engineMs, r.bareMs,
                    r.ratioMedian, r.ratioP90, r.nodeMs);
    }
}

constexpr int SharedWidth = 640;
constexpr int SharedHeight = 360;

// Shares every node, warms up, measures one tick (to glFinish) per iteration, then stops sharing
// and empties the graph.
void tickShared(benchmark::State& state, const std::vector<std::string>& ids) {
    for (const auto& id : ids) vlr_register_shared_texture(id.c_str());
    auto* loop = EngineLoop::getInstance();
    for (int i = 0; i < 2; ++i) loop->tick();  // surfaces and programs warmed up
    glFinish();
    for (auto _ : state) {
        loop->tick();
        glFinish();
    }
    for (const auto& id : ids) vlr_unregister_shared_texture(id.c_str());
    loop->tick();
    resetGraph();
}

void BM_EngineTickShared(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    tickShared(state, buildChain(static_cast<int>(state.range(0)), SharedWidth, SharedHeight));
    state.counters["nodes"] = static_cast<double>(state.range(0));
}

// The publish step alone: every shared node has a new frame each iteration.
void BM_PublishSharedFrames(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const auto ids = buildChain(static_cast<int>(state.range(0)), SharedWidth, SharedHeight);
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

void BM_TickShown(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const auto ids = buildChains(count, 1280, 720, 10);
    auto* demand = NodeDemand::getInstance();
    demand->setSkipping(mode != 0);
    std::vector<NodeDemand::Look> cards;
    if (mode == 1 || mode == 3)
        for (const auto& id : ids) cards.push_back(mode == 1 ? NodeDemand::Look{id, 260, 146} : NodeDemand::Look{id, 40, 23});
    demand->setLooks(cards);
    tickShared(state, ids);
    demand->clearLooks();
    demand->setSkipping(true);
    state.counters["nodes"] = count;
}

// N Plasma generator sources standing alone at the size.
std::vector<std::string> buildSources(int count, int width, int height) {
    resetGraph();
    LayoutStateService::getInstance()->setCustomResolution(static_cast<float>(width), static_cast<float>(height));
    auto* sources = VideoSourceService::getInstance();
    std::vector<std::string> ids;
    constexpr int PlasmaSource = 12;
    for (int i = 0; i < count; ++i) {
        const std::string id = generateUUID();
        auto source = sources->makeShaderSource(PlasmaSource, id, nlohmann::json(0), {});
        if (!source) break;
        sources->addVideoSource(source, id, nlohmann::json(0));
        ids.push_back(id);
    }
    return ids;
}

void BM_TickSourcesShown(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const bool small = state.range(1) == 3;
    const auto ids = buildSources(count, 1280, 720);
    auto* demand = NodeDemand::getInstance();
    std::vector<NodeDemand::Look> cards;
    for (const auto& id : ids) cards.push_back(small ? NodeDemand::Look{id, 40, 23} : NodeDemand::Look{id, 260, 146});
    demand->setLooks(cards);
    tickShared(state, ids);
    demand->clearLooks();
    state.counters["nodes"] = count;
}

// Stamps the start of every tick the engine thread runs: a task that records the time and posts
// itself again runs once a tick, first in the tick's queue.
class TickStamps {
public:
    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = true;
        post();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    std::vector<std::chrono::steady_clock::time_point> stamps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stamps_;
    }
    // The engine thread's processor time, once it has run a stamp.
    double threadCpuSeconds() {
        clockid_t clock;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!haveClock_) return 0;
            clock = clock_;
        }
        timespec now{};
        clock_gettime(clock, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

private:
    void post() {
        EngineLoop::getInstance()->post([this] {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_) return;
            if (!haveClock_) haveClock_ = pthread_getcpuclockid(pthread_self(), &clock_) == 0;
            stamps_.push_back(now);
            post();
        });
    }
    std::mutex mutex_;
    bool running_ = false, haveClock_ = false;
    clockid_t clock_{};
    std::vector<std::chrono::steady_clock::time_point> stamps_;
};

void BM_TickCadence(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    if (count > 0)
        buildChain(count, SharedWidth, SharedHeight);
    else
        resetGraph();
    auto* loop = EngineLoop::getInstance();
    for (int i = 0; i < 3; ++i) loop->tick();  // programs and buffers warmed up
    glFinish();
    constexpr double Period = 1.0 / 60.0;
    std::vector<double> late, jitter;
    double hz = 0, cpuPercent = 0;
    for (auto _ : state) {
        TickStamps ticks;
        vlr_start_engine_thread();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // settled
        ticks.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double cpuBefore = ticks.threadCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = ticks.threadCpuSeconds() - cpuBefore;
        const double wall = seconds(std::chrono::steady_clock::now() - wallBefore);
        ticks.stop();
        vlr_stop_engine_thread();
        loop->makeContextCurrent();
        const auto stamps = ticks.stamps();
        state.SetIterationTime(wall);
        if (stamps.size() < 2) return state.SkipWithError("the engine thread did not tick");
        // Each gap against the period, each start against the deadline the pacer gave it (a stamp
        // comes microseconds after the pacer read the clock for that tick).
        TickPacer pacer(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(Period)));
        auto due = pacer.begin(stamps[0]);
        for (size_t i = 1; i < stamps.size(); ++i) {
            late.push_back(std::max(seconds(stamps[i] - due), 0.0) * 1e3);
            jitter.push_back(std::fabs(seconds(stamps[i] - stamps[i - 1]) - Period) * 1e3);
            due = pacer.begin(stamps[i]);
        }
        hz = double(stamps.size() - 1) / seconds(stamps.back() - stamps.front());
        cpuPercent = 100.0 * cpu / wall;
    }
    resetGraph();
    loop->tick();
    state.counters["hz"] = hz;
    state.counters["jitter_p50_ms"] = quantile(jitter, 0.5);
    state.counters["jitter_p99_ms"] = quantile(jitter, 0.99);
    state.counters["jitter_max_ms"] = quantile(jitter, 1.0);
    state.counters["late_p99_ms"] = quantile(late, 0.99);
    state.counters["late_max_ms"] = quantile(late, 1.0);
    state.counters["late_over_1ms"] =
        static_cast<double>(std::count_if(late.begin(), late.end(), [](double ms) { return ms > 1.0; }));
    state.counters["engine_cpu_percent"] = cpuPercent;
}

void pairArguments(benchmark::internal::Benchmark* b) {
    for (auto [width, height] : {std::pair{640, 360}, std::pair{1280, 720}})
        for (int count : {1, 5, 10}) b->Args({width, height, count});
}

BENCHMARK(BM_TickVsBare)->Apply(pairArguments)->UseManualTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTickShared)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassKinds)->UseManualTime()->MinTime(5.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishSharedFrames)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickCadence)->Arg(0)->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TickShown)
    ->ArgsProduct({{1, 10, 50, 200}, {0, 1, 2, 3}})
    ->MinTime(2.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickSourcesShown)
    ->ArgsProduct({{50, 200}, {1, 3}})
    ->MinTime(2.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runBenchmarks(argc, argv, printTable); }
