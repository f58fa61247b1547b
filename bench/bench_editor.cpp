// The editor model: a sync from the engine split into its two halves, the read (on the gateway's
// worker in the editor) and the apply (on the main thread), for graphs of 50 and 200 nodes, and a
// rebuild of the stage's strips. Run by hand under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_editor
//
//   BM_SyncRead/<nodes>       the engine's lists, flags and states read and made into models
//   BM_SyncApply/<nodes>      what the main thread does with one read (a repeated read: the
//                             state stays equal, as in the periodic syncs)
//   BM_StageRebuild/<nodes>   the strips rebuilt: one parameter list per node, the walk, the sort
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "bench/BenchMain.h"
#include "platform/ui/MainQueue.h"

namespace {

constexpr int ShaderTypeFeedback = 7;
constexpr int SourceTypeIsoFract = 39;

bool engineStarted = false;

template <class Done>
void pumpUntil(Done done) {
    while (!done()) {
        if (ui::MainQueue::shared().runDue() == 0) std::this_thread::yield();
    }
}

// The engine holding a graph of `nodes` nodes: chains of a generator and three effects.
VeloranEngine* engineWithGraph(int nodes) {
    static int built = -1;
    static VeloranEngine* engine = [] {
        ui::MainQueue::shared().bindToCurrentThread();
        VeloranEngine& e = VeloranEngine::shared();
        if (!e.initialize()) return static_cast<VeloranEngine*>(nullptr);
        e.start();
        e.setResolution(0, nullptr);
        engineStarted = true;
        return &e;
    }();
    if (!engine || built == nodes) return engine;
    bool done = false;
    engine->submit(
        [nodes](VeloranEngine& e) {
            e.clearGraph();
            for (int chain = 0; chain < nodes / 4; ++chain) {
                auto previous = e.addShaderVideoSource(SourceTypeIsoFract);
                for (int i = 0; i < 3 && previous; ++i) {
                    auto next = e.addShader(ShaderTypeFeedback);
                    if (!next) break;
                    e.setConnectablePosition(*next, float(300 * (i + 1)), float(200 * chain));
                    e.makeConnection(*previous, *next, i == 0 ? 1 : 0, 0, 0);
                    previous = next;
                }
            }
        },
        [&] { done = true; });
    pumpUntil([&] { return done; });
    built = nodes;
    return engine;
}

void BM_SyncRead(benchmark::State& state) {
    VeloranEngine* engine = engineWithGraph(int(state.range(0)));
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    for (auto _ : state) {
        auto snapshot = NodeEditorViewModel::readSnapshot(*engine, std::nullopt, false);
        benchmark::DoNotOptimize(snapshot.nodes.data());
    }
}
BENCHMARK(BM_SyncRead)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SyncApply(benchmark::State& state) {
    VeloranEngine* engine = engineWithGraph(int(state.range(0)));
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    auto model = NodeEditorViewModel::create();
    const auto snapshot = NodeEditorViewModel::readSnapshot(*engine, std::nullopt, false);
    model->applySnapshot(snapshot);  // shares registered once, as after the first sync
    for (auto _ : state) model->applySnapshot(snapshot);
    model->cleanupOnQuit();
}
BENCHMARK(BM_SyncApply)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_StageRebuild(benchmark::State& state) {
    VeloranEngine* engine = engineWithGraph(int(state.range(0)));
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    auto model = NodeEditorViewModel::create();
    model->applySnapshot(NodeEditorViewModel::readSnapshot(*engine, std::nullopt, false));
    for (auto _ : state) model->rebuildChainStrips();
    state.counters["strips"] = double(model->orderedChainStrips->size());
    model->cleanupOnQuit();
}
BENCHMARK(BM_StageRebuild)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return veloran::bench::runBenchmarks(argc, argv, [] {
        if (engineStarted) VeloranEngine::shared().stop();
    });
}
