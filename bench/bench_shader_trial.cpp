// The trial of an edited program (platform/kit/ProgramTrial.h) over every kind's own program at
// 1280 x 720, the way the code editor's apply tries it: the node draws one pass (its uniforms set),
// its program's text is compiled apart and tried in the helper with the values the node holds.
// Run by hand under a display, and pinned to two loaded cores to choose the trial's bound:
//   xvfb-run -a taskset -c 0,1 build/bench/bench_shader_trial
//
//   BM_Trial/T    one trial of the program of ShaderType T (one iteration)
// Counters: trial_s, the trial's whole time (start, context, compile, draws); frame_cpu_s, the
// processor time it tells for a frame at 1280 x 720; pass_ms, the node's own pass at that size in
// this process (wall time). After
// the runs a table lists every kind, slowest trial first, and the longest of each column.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKind.h"
#include "platform/kit/ProgramTrial.h"
#include "platform/kit/ofFbo.h"

namespace {

constexpr int Width = 1280, Height = 720;

bool engineReady() {
    static const bool ready = vlr_initialize();
    return ready;
}

struct Row {
    std::string name;
    std::string result;
    double trialSeconds = 0;
    double frameProcessorSeconds = 0;
    double passMs = 0;
};

std::map<int, Row>& rows() {
    static std::map<int, Row> table;
    return table;
}

const char* resultName(ofkit::ProgramTrialOutcome::Result result) {
    constexpr const char* names[] = {"drawn", "too slow", "timed out", "not compiled", "unavailable", "cancelled"};
    return names[int(result)];
}

void BM_Trial(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context");
    LayoutStateService::getInstance()->setResolution(3);  // 1280 x 720
    const int type = static_cast<int>(state.range(0));
    auto shader = ShaderChainerService::getInstance()->makeShader(type, "bench", nlohmann::json(0));
    if (!shader || !shader->shader.isLoaded() || shader->drawsWithoutProgram()) return state.SkipWithError("no program");
    auto input = std::make_shared<ofFbo>(), canvas = std::make_shared<ofFbo>();
    input->allocate(Width, Height, GL_RGBA);
    canvas->allocate(Width, Height, GL_RGBA);
    shader->shade(input, canvas);  // sets the uniforms the trial draws with
    glFinish();
    const auto passStart = std::chrono::steady_clock::now();
    shader->shade(input, canvas);
    glFinish();
    const double passMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - passStart).count();
    if (!shader->compileEdited(shader->fragmentSource())) return state.SkipWithError("does not compile apart");
    ofkit::ProgramTrialRequest request;
    shader->editedTrialRequest(request);
    shader->dropEdited();
    ofkit::ProgramTrialOutcome outcome;
    for (auto _ : state) outcome = ofkit::tryProgram(request, ofkit::defaultTrialLimits());
    Row row{shaderTypeName(type), resultName(outcome.result), outcome.seconds, outcome.frameProcessorSeconds.value_or(0), passMs};
    state.counters["trial_s"] = row.trialSeconds;
    state.counters["frame_cpu_s"] = row.frameProcessorSeconds;
    state.counters["pass_ms"] = row.passMs;
    rows()[type] = row;
}

void printTable() {
    std::vector<std::pair<int, Row>> sorted(rows().begin(), rows().end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.trialSeconds > b.second.trialSeconds; });
    std::printf("\n%-4s %-22s %-12s %9s %9s %9s\n", "type", "kind", "result", "trial s", "frame cpu", "pass ms");
    Row longest;
    for (const auto& [type, row] : sorted) {
        std::printf("%-4d %-22s %-12s %9.3f %9.3f %9.1f\n", type, row.name.c_str(), row.result.c_str(), row.trialSeconds,
                    row.frameProcessorSeconds, row.passMs);
        longest.trialSeconds = std::max(longest.trialSeconds, row.trialSeconds);
        longest.frameProcessorSeconds = std::max(longest.frameProcessorSeconds, row.frameProcessorSeconds);
        longest.passMs = std::max(longest.passMs, row.passMs);
    }
    std::printf("%-4s %-22s %-12s %9.3f %9.3f %9.1f\n", "-", "longest", "", longest.trialSeconds, longest.frameProcessorSeconds,
                longest.passMs);
}

}  // namespace

int main(int argc, char** argv) {
    for (const ShaderKind* kind : shaderKinds())
        benchmark::RegisterBenchmark("BM_Trial", BM_Trial)->Arg(kind->id)->Iterations(1)->Unit(benchmark::kSecond);
    return veloran::bench::runBenchmarks(argc, argv, printTable);
}
