// Edits of a big graph as the editor makes them: a paste of the whole graph, the save of the doubled
// graph as a workspace, and the delete of the pasted nodes, for graphs of 25, 50, 100 and 200 nodes.
// Run by hand under a display, on two cores:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_edits
//
// Each iteration starts from a graph of N nodes (chains of a generator and four effects), every node
// selected and copied. The time of each is until the editor has the result and the configuration
// file holds it (the autosave's write included, wherever it runs).
//   BM_Paste/N    Ctrl+V: the editor's paste, until its sync has selected the N new nodes
//   BM_Save/N     the doubled graph (2N nodes) saved to a workspace file, until the editor is told
//   BM_Delete/N   Delete with the N pasted nodes selected, until the editor's sync shows N nodes
// These wait for the engine's ticks (a queued call runs at the next one, and a tick of this graph
// takes longer the more nodes it has); the same edits made by the bridge on the engine thread,
// timed there, are the edits themselves, their writes of the configuration included:
//   BM_PasteOnEngine/N, BM_SaveOnEngine/N, BM_DeleteOnEngine/N
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/client/NodeEditorViewModel.h"
#include "bench/BenchGateway.h"
#include "engine/model/ConfigurationChanged.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/workspace/ConfigService.h"
#include "platform/ui/MainQueue.h"

// Builds that write the configuration off the engine thread wait for its writes with this; builds
// that write within the edit itself have none. A delete of several nodes is one call where the
// bridge has it, else one call a node, as the editor makes it.
extern "C" bool vlr_flush_configuration(void);
#pragma weak vlr_flush_configuration
extern "C" void vlr_remove_connectables(const char** ids, int count);
#pragma weak vlr_remove_connectables

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SourceTypeIsoFract = 39;
// Plain effects, cheap to make.
constexpr int ChainEffects[] = {1, 2, 3, 4};

// Turns the main loop until `done`, sleeping a moment when nothing was due (a spinning main thread
// would take the engine's cores).
template <class Done>
void pumpUntil(Done done) {
    while (!done()) {
        if (ui::MainQueue::shared().runDue() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string takeString(char* text) {
    std::string result = text ? text : "";
    vlr_free_string(text);
    return result;
}

// Waits until every job submitted before has run and its completion has come back.
void settle(VeloranEngine& engine) {
    bool done = false;
    engine.submit([](VeloranEngine&) {}, [&] { done = true; });
    pumpUntil([&] { return done; });
}

void flushConfiguration() {
    if (vlr_flush_configuration) vlr_flush_configuration();
}

// An empty graph, then N nodes in chains of five, made in one engine task and saved once.
void buildGraph(VeloranEngine& engine, int nodes) {
    bool cleared = false;
    engine.submit([](VeloranEngine& e) { e.clearGraph(); }, [&] { cleared = true; });
    pumpUntil([&] { return cleared; });
    EngineLoop::getInstance()->runSync([nodes] {
        ConfigurationSaveHold hold;
        std::string previous;
        for (int i = 0; i < nodes; ++i) {
            const int link = i % 5;
            std::string id = link == 0 ? takeString(vlr_add_shader_video_source(SourceTypeIsoFract))
                                       : takeString(vlr_add_shader(ChainEffects[link - 1]));
            vlr_set_connectable_position(id.c_str(), float(300 * link), float(200 * (i / 5)));
            if (link > 0) vlr_free_string(vlr_make_connection(previous.c_str(), id.c_str(), link == 1 ? 1 : 0, 0, 0));
            previous = id;
        }
    });
    flushConfiguration();
}

struct Fixture {
    VeloranEngine* engine = nullptr;
    std::shared_ptr<NodeEditorViewModel> model;
    std::filesystem::path workspace;
};

Fixture& fixture() {
    static Fixture made = [] {
        Fixture f;
        f.engine = veloran::bench::gatewayEngine();
        if (f.engine) f.model = NodeEditorViewModel::create();
        f.workspace = std::filesystem::temp_directory_path() / "veloran-bench-edits-workspace.json";
        return f;
    }();
    return made;
}

void sync(NodeEditorViewModel& model) {
    bool synced = false;
    model.graph.syncFromEngine([&] { synced = true; });
    pumpUntil([&] { return synced; });
}

// The graph of N nodes in the editor, all of them selected and copied.
void prepare(Fixture& f, int nodes) {
    buildGraph(*f.engine, nodes);
    sync(*f.model);
    f.model->graph.selectAll();
    f.model->graph.copySelected();
    settle(*f.engine);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Ctrl+V, until the editor has selected what it pasted and the configuration is written.
double paste(Fixture& f, int nodes) {
    const auto start = Clock::now();
    f.model->graph.pasteNodes();
    pumpUntil([&] { return f.model->graph.selectedNodeIds->size() == size_t(nodes) && f.model->graph.nodes->size() == size_t(2 * nodes); });
    flushConfiguration();
    return secondsSince(start);
}

#define FIXTURE_OR_SKIP()                                                             \
    Fixture& f = fixture();                                                           \
    if (!f.engine) return state.SkipWithError("the engine did not start (no display?)"); \
    const int nodes = int(state.range(0))

void BM_Paste(benchmark::State& state) {
    FIXTURE_OR_SKIP();
    for (auto _ : state) {
        prepare(f, nodes);
        state.SetIterationTime(paste(f, nodes));
    }
}

void BM_Save(benchmark::State& state) {
    FIXTURE_OR_SKIP();
    for (auto _ : state) {
        prepare(f, nodes);
        paste(f, nodes);
        bool saved = false, ok = false;
        const auto start = Clock::now();
        f.model->panels.saveWorkspaceAs(f.workspace.string(), [&](bool result) {
            ok = result;
            saved = true;
        });
        pumpUntil([&] { return saved; });
        state.SetIterationTime(secondsSince(start));
        if (!ok) state.SkipWithError("the workspace was not saved");
    }
}

void BM_Delete(benchmark::State& state) {
    FIXTURE_OR_SKIP();
    for (auto _ : state) {
        prepare(f, nodes);
        paste(f, nodes);
        const auto start = Clock::now();
        f.model->graph.deleteSelected();
        pumpUntil([&] { return f.model->graph.nodes->size() == size_t(nodes) && f.model->graph.selectedNodeIds->empty(); });
        settle(*f.engine);
        flushConfiguration();
        state.SetIterationTime(secondsSince(start));
    }
}

// The same edits through the bridge on the engine thread, timed there: the engine's own work, without
// the wait for the engine's next tick and the editor's sync; the configuration's write included.
template <class Edit>
double onEngine(Edit edit) {
    double seconds = 0;
    EngineLoop::getInstance()->runSync([&] {
        const auto start = Clock::now();
        edit();
        seconds = secondsSince(start);
    });
    const auto written = Clock::now();
    flushConfiguration();
    return seconds + secondsSince(written);
}

void BM_PasteOnEngine(benchmark::State& state) {
    FIXTURE_OR_SKIP();
    for (auto _ : state) {
        prepare(f, nodes);
        state.SetIterationTime(onEngine([] {
            int count = 0;
            vlr_free_string_array(vlr_paste_connectables(&count), count);
        }));
    }
}

void BM_SaveOnEngine(benchmark::State& state) {
    FIXTURE_OR_SKIP();
    for (auto _ : state) {
        prepare(f, nodes);
        paste(f, nodes);
        state.SetIterationTime(onEngine([&] { vlr_save_workspace_to_path(f.workspace.c_str(), "Bench"); }));
    }
}

void BM_DeleteOnEngine(benchmark::State& state) {
    FIXTURE_OR_SKIP();
    for (auto _ : state) {
        prepare(f, nodes);
        paste(f, nodes);
        const std::set<std::string> pasted = *f.model->graph.selectedNodeIds;
        state.SetIterationTime(onEngine([&] {
            std::vector<const char*> ids;
            for (const std::string& id : pasted) ids.push_back(id.c_str());
            if (vlr_remove_connectables)
                vlr_remove_connectables(ids.data(), int(ids.size()));
            else
                for (const char* id : ids) vlr_remove_connectable(id);
        }));
    }
}

#undef FIXTURE_OR_SKIP

void sizes(benchmark::internal::Benchmark* b) {
    for (int nodes : {25, 50, 100, 200}) b->Arg(nodes);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Paste)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_Delete)->Apply(sizes);
BENCHMARK(BM_PasteOnEngine)->Apply(sizes);
BENCHMARK(BM_SaveOnEngine)->Apply(sizes);
BENCHMARK(BM_DeleteOnEngine)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    const int result = veloran::bench::runGatewayBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove(fixture().workspace, ignored);
    return result;
}
