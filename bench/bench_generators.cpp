// Every table-made generator's and effect's pass at 640 x 360 and 1280 x 720, and that of every
// kind written as a class (mixers, masks, two-pass and drawn effects) with its inputs connected,
// against a trivial full-screen pass (the empty generator: one texture read per pixel) at the same
// size. The input is a test picture: colour gradients, a grid
// and a transparent band; every connected input shows it too.
// Run by hand under a display: xvfb-run -a build/bench/bench_generators
//
//   BM_Trivial/W/H         the trivial pass
//   BM_Generator/T/W/H     one pass of the generator or effect of ShaderType T
//   BM_Mixer/T/N/W/H       one pass of the class-made kind of ShaderType T with N inputs connected
// Every iteration ends with glFinish, so llvmpipe's work is counted. After the runs a table gives
// each kind's milliseconds per frame and its ratio to the trivial pass, slowest first.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/nodes/Connection.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/TableShader.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

constexpr int Sizes[2][2] = {{640, 360}, {1280, 720}};

bool engineReady() {
    static const bool ready = vlr_initialize();
    return ready;
}

struct Frames {
    std::shared_ptr<ofFbo> input = std::make_shared<ofFbo>();
    std::shared_ptr<ofFbo> canvas = std::make_shared<ofFbo>();
    Frames(int width, int height) {
        input->allocate(width, height, GL_RGBA);
        canvas->allocate(width, height, GL_RGBA);
        ofPixels pixels;
        pixels.allocate(static_cast<size_t>(width), static_cast<size_t>(height), 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool grid = x % 40 == 0 || y % 40 == 0;
                const bool band = y >= height * 2 / 3 && y < height * 2 / 3 + height / 9;
                const ofColor c = band ? ofColor(0, 0, 0, 0)
                                  : grid ? ofColor(255, 255, 255, 255)
                                         : ofColor(static_cast<unsigned char>(x * 255 / width),
                                                   static_cast<unsigned char>(y * 255 / height), 90, 255);
                pixels.setColor(static_cast<size_t>(x), static_cast<size_t>(y), c);
            }
        ofTexture picture;
        picture.allocate(pixels);
        picture.loadData(pixels);
        input->begin();
        ofClear(0, 0, 0, 0);
        picture.draw(0, 0);
        input->end();
    }
};

// The generator rows, then the effect rows.
std::vector<const ShaderKind*> tableKinds() {
    std::vector<const ShaderKind*> kinds;
    for (const ShaderKind& kind : generatorKinds()) kinds.push_back(&kind);
    for (const ShaderKind& kind : effectKinds()) kinds.push_back(&kind);
    return kinds;
}

// The kinds written as classes, by type and connected inputs: the mixers and masks (Blend with two
// and with nine, Multi-Mix and Pie Split with ten, the Switcher in the middle of a crossfade; Luma
// Mask is a table row), the match and mask engine, the two-pass and accumulating effects and the
// kinds drawn with the kit.
struct Mixer {
    int type;
    int inputs;
};
constexpr Mixer Mixers[] = {{80, 2},  {80, 9},  {74, 10}, {78, 10}, {76, 2}, {156, 2}, {151, 2}, {40, 2},
                            {63, 1},  {45, 1},  {181, 2}, {182, 2}, {6, 1},  {101, 1}, {60, 1},  {55, 1},
                            {77, 2},  {92, 1},  {75, 1},  {59, 1},  {58, 1}, {62, 1},  {159, 1}, {162, 2}};

// A table row's name: the kind's, with the inputs of a mixer row.
std::string rowName(int type, int inputs) {
    return shaderTypeName(type) + (inputs > 0 ? " x" + std::to_string(inputs) : "");
}

// Milliseconds per frame by (row, width); the row "" is the trivial pass.
std::map<std::pair<std::string, int>, double>& results() {
    static std::map<std::pair<std::string, int>, double> table;
    return table;
}

void runPasses(benchmark::State& state, Shader& shader, const Frames& frames, int width, const std::string& key) {
    auto time = GlobalTimeParameters::getInstance()->time;
    float t = 1.0f;
    shader.shade(frames.input, frames.canvas);  // first pass: uniform locations and the program's warm-up
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        time->setValue(t += 1.0f / 60.0f);
        shader.shade(frames.input, frames.canvas);
        glFinish();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    const double msPerFrame = state.iterations() > 0 ? spent.count() / static_cast<double>(state.iterations()) : 0;
    state.counters["ms_per_frame"] = msPerFrame;
    results()[{key, width}] = msPerFrame;
}

void runPasses(benchmark::State& state, Shader& shader, int width, int height, const std::string& key) {
    runPasses(state, shader, Frames(width, height), width, key);
}

void BM_Trivial(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context");
    auto empty = makeSourceGenerator(ShaderSourceTypeEmpty);
    if (!empty || !empty->shader.isLoaded()) return state.SkipWithError("no empty program");
    runPasses(state, *empty, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), "");
}

void BM_Generator(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context");
    const int type = static_cast<int>(state.range(0));
    auto shader = ShaderChainerService::getInstance()->makeShader(type, "bench", nlohmann::json(0));
    if (!shader || !shader->shader.isLoaded()) return state.SkipWithError("program missing");
    runPasses(state, *shader, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), rowName(type, 0));
}

void BM_Mixer(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context");
    const int type = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(2)), height = static_cast<int>(state.range(3));
    ofSetElapsedTimeForTesting(0);  // the Switcher's timer starts at its setup
    auto mixer = ShaderChainerService::getInstance()->makeShader(type, "bench", nlohmann::json(0));
    if (!mixer || (!mixer->shader.isLoaded() && !mixer->shaderFileName().empty())) {
        ofReleaseElapsedTimeForTesting();
        return state.SkipWithError("program missing");
    }
    Frames frames(width, height);
    // Every input is a node showing the test picture, cabled into slots 0, 1, ...
    std::vector<std::shared_ptr<Shader>> inputs;
    for (int slot = 0; slot < count; ++slot) {
        auto node = ShaderChainerService::getInstance()->makeShader(1, "bench-input", nlohmann::json(0));
        if (!node) break;
        node->output = frames.input;
        mixer->inputs[slot] = std::make_shared<Connection>(node, mixer, 0, 0, slot);
        inputs.push_back(node);
    }
    ofSetElapsedTimeForTesting(4.5);  // halfway through the Switcher's first crossfade
    runPasses(state, *mixer, frames, width, rowName(type, count));
    ofReleaseElapsedTimeForTesting();
    mixer->inputs.clear();
}

void printTable() {
    const auto& r = results();
    struct Row {
        int type;
        std::string name;
        double ms[2];
        double ratio[2];
    };
    std::vector<std::pair<int, int>> kinds;  // type and connected inputs (0 for the table rows)
    for (const ShaderKind* kind : tableKinds()) kinds.push_back({kind->id, 0});
    for (const Mixer& mixer : Mixers) kinds.push_back({mixer.type, mixer.inputs});
    std::vector<Row> rows;
    for (const auto& [type, inputs] : kinds) {
        Row row{type, rowName(type, inputs), {0, 0}, {0, 0}};
        bool any = false;
        for (int s = 0; s < 2; ++s) {
            const auto it = r.find({row.name, Sizes[s][0]});
            const auto base = r.find({"", Sizes[s][0]});
            if (it == r.end()) continue;
            any = true;
            row.ms[s] = it->second;
            row.ratio[s] = base != r.end() && base->second > 0 ? it->second / base->second : 0;
        }
        if (any) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ms[1] > b.ms[1]; });
    std::printf("\n%-4s %-20s %12s %8s %12s %8s\n", "type", "kind", "640x360 ms", "ratio", "1280x720 ms", "ratio");
    for (int s = 0; s < 2; ++s) {
        const auto base = r.find({"", Sizes[s][0]});
        if (base != r.end())
            std::printf("%-4s %-20s %s %.3f ms at %dx%d\n", "-", "trivial pass", "", base->second, Sizes[s][0], Sizes[s][1]);
    }
    for (const Row& row : rows)
        std::printf("%-4d %-20s %12.3f %8.1f %12.3f %8.1f\n", row.type, row.name.c_str(), row.ms[0],
                    row.ratio[0], row.ms[1], row.ratio[1]);
}

void registerAll() {
    for (const auto& size : Sizes)
        benchmark::RegisterBenchmark("BM_Trivial", BM_Trivial)->Args({size[0], size[1]})->Unit(benchmark::kMillisecond);
    for (const ShaderKind* kind : tableKinds())
        for (const auto& size : Sizes)
            benchmark::RegisterBenchmark("BM_Generator", BM_Generator)
                ->Args({kind->id, size[0], size[1]})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
    for (const Mixer& mixer : Mixers)
        for (const auto& size : Sizes)
            benchmark::RegisterBenchmark("BM_Mixer", BM_Mixer)
                ->Args({mixer.type, mixer.inputs, size[0], size[1]})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return veloran::bench::runBenchmarks(argc, argv, printTable);
}
