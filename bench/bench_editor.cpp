// The editor model: a sync from the engine split into its two halves, the read (on the gateway's
// worker in the editor) and the apply (on the main thread), for graphs of 50 and 200 nodes, and a
// rebuild of the stage's strips. Run by hand under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_editor
//
//   BM_SyncRead/<nodes>       the engine's lists, flags and states read and made into models
//   BM_SyncApply/<nodes>      what the main thread does with one read (a repeated read: the
//                             state stays equal, as in the periodic syncs)
//   BM_StageRebuild/<nodes>   the strips rebuilt: one parameter list per node, the walk, the sort
//   BM_StageStrips/<nodes>    the main thread's part of the stage's periodic refresh (the lists
//                             are read on the worker): the walk, the sort, the strips
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "app/client/EditorAlgorithms.h"
#include "app/client/NodeEditorViewModel.h"
#include "bench/BenchGateway.h"
#include "platform/ui/MainQueue.h"

namespace {

constexpr int ShaderTypeFeedback = 7;
constexpr int SourceTypeIsoFract = 39;

template <class Done>
void pumpUntil(Done done) {
    while (!done()) {
        if (ui::MainQueue::shared().runDue() == 0) std::this_thread::yield();
    }
}

// The engine holding a graph of 50 or 200 nodes: chains of a generator and four effects, ten of
// them, copied and pasted three times for 200 (each queued call waits for an engine tick, which
// grows with the graph, so the larger graph is made in few calls).
VeloranEngine* engineWithGraph(int nodes) {
    static int built = -1;
    static VeloranEngine* engine = veloran::bench::gatewayEngine();
    if (!engine || built == nodes) return engine;
    bool done = false;
    engine->submit(
        [nodes](VeloranEngine& e) {
            e.clearGraph();
            std::vector<std::string> ids;
            for (int chain = 0; chain < 10; ++chain) {
                auto previous = e.addShaderVideoSource(SourceTypeIsoFract);
                if (previous) ids.push_back(*previous);
                for (int i = 0; i < 4 && previous; ++i) {
                    auto next = e.addShader(ShaderTypeFeedback);
                    if (!next) break;
                    ids.push_back(*next);
                    e.setConnectablePosition(*next, float(300 * (i + 1)), float(200 * chain));
                    e.makeConnection(*previous, *next, i == 0 ? 1 : 0, 0, 0);
                    previous = next;
                }
            }
            if (nodes <= 50) return;
            e.copyConnectables(ids);
            for (int copy = 0; copy < 3; ++copy) e.pasteConnectables();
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

void BM_SyncApply(benchmark::State& state) {
    VeloranEngine* engine = engineWithGraph(int(state.range(0)));
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    auto model = NodeEditorViewModel::create();
    const auto snapshot = NodeEditorViewModel::readSnapshot(*engine, std::nullopt, false);
    model->applySnapshot(snapshot);  // shares registered once, as after the first sync
    for (auto _ : state) model->applySnapshot(snapshot);
    model->cleanupOnQuit();
}

void BM_StageRebuild(benchmark::State& state) {
    VeloranEngine* engine = engineWithGraph(int(state.range(0)));
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    auto model = NodeEditorViewModel::create();
    model->applySnapshot(NodeEditorViewModel::readSnapshot(*engine, std::nullopt, false));
    for (auto _ : state) model->stage.rebuildChainStrips();
    state.counters["strips"] = double(model->stage.orderedChainStrips->size());
    model->cleanupOnQuit();
}

void BM_StageStrips(benchmark::State& state) {
    VeloranEngine* engine = engineWithGraph(int(state.range(0)));
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    const auto snapshot = NodeEditorViewModel::readSnapshot(*engine, std::nullopt, true);
    for (auto _ : state) {
        auto strips = editor::buildChainStrips(snapshot.nodes, snapshot.connections, std::nullopt,
                                               *snapshot.stageParameters);
        benchmark::DoNotOptimize(strips.data());
    }
}

// Every run on the 50-node graph first, then on the 200-node graph: the graph is made once each.
BENCHMARK(BM_SyncRead)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncApply)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRebuild)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageStrips)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncRead)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncApply)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRebuild)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageStrips)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runGatewayBenchmarks(argc, argv); }
