// The front end's gateway: how long the main thread stalls while the engine does its work, with the
// work run by the gateway's worker (async) or by the bridge's queued calls on the main thread
// (blocking), and the cost of converting parameter records. Run by hand under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_gateway
//
//   BM_StallDuringAdds/async:0|1       100 effects added. Counter longest_stall_ms: the longest the
//                                      main thread was held at once (one turn of its loop when
//                                      async, one bridge call when blocking).
//   BM_StallDuringWorkspaceLoad/async  a workspace of 50 nodes (25 generators each cabled into an
//                                      effect) loaded; the same counter.
//   BM_ConvertParameterRecords         1,000 parameter records made into front-end values (each
//                                      with a name, a text, a driver and four option labels).
//   BM_EditRoundTrip/nodes:N           a graph whose tick is long (a generator and a chain of N - 1
//                                      Isofractal effects at 1280 x 720, every node drawn every
//                                      tick): an edit of a parameter's driver (a queued call) and
//                                      the parameters read back, through the gateway's worker, at
//                                      random moments of the ticks. Time: the median round trip
//                                      from the main thread; counters round_trip_max_ms and
//                                      tick_s (the engine's tick while the edits came).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchGateway.h"
#include "platform/ui/MainQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ShaderTypeIsoFract = 91;
constexpr int SourceTypeIsoFract = 39;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns of the main loop until `done`; returns the longest turn in milliseconds.
template <class Done>
double pumpUntil(Done done) {
    double longest = 0;
    while (!done()) {
        const auto turn = Clock::now();
        ui::MainQueue::shared().runDue();
        longest = std::max(longest, millisecondsSince(turn));
        std::this_thread::yield();
    }
    return longest;
}

void clearGraph(VeloranEngine& engine) {
    bool done = false;
    engine.submit([](VeloranEngine& e) { e.clearGraph(); }, [&] { done = true; });
    pumpUntil([&] { return done; });
}

// The longest the main thread is held over the iterations, each from an empty graph: the work given
// to the gateway by `issue` (which returns when it is finished) while the main loop turns, or the
// work of the bridge's blocking calls made by `block`, each call timed with `timed`.
using Finished = std::function<bool()>;
using Timed = std::function<void(const std::function<void()>&)>;

void measureStalls(benchmark::State& state, const std::function<Finished(VeloranEngine&)>& issue,
                   const std::function<void(const Timed&)>& block) {
    VeloranEngine* engine = veloran::bench::gatewayEngine();
    if (!engine) {
        state.SkipWithError("the engine did not start (no display?)");
        return;
    }
    const bool async = state.range(0) != 0;
    double longest = 0;
    const Timed timed = [&](const std::function<void()>& call) {
        const auto start = Clock::now();
        call();
        longest = std::max(longest, millisecondsSince(start));
    };
    for (auto _ : state) {
        state.PauseTiming();
        clearGraph(*engine);
        state.ResumeTiming();
        if (async) {
            Finished finished;
            timed([&] { finished = issue(*engine); });
            longest = std::max(longest, pumpUntil(finished));
        } else {
            block(timed);
        }
    }
    state.counters["longest_stall_ms"] = longest;
}

// Each stall benchmark runs three times with blocking calls (async:0) and through the worker (async:1).
void blockingAndAsync(benchmark::internal::Benchmark* b) {
    b->ArgName("async")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_StallDuringAdds(benchmark::State& state) {
    measureStalls(
        state,
        [](VeloranEngine& engine) -> Finished {
            auto done = std::make_shared<int>(0);
            for (int i = 0; i < 100; ++i)
                engine.submit([](VeloranEngine& e) { return e.addShader(ShaderTypeIsoFract); },
                              [done](VeloranEngine::Text) { ++*done; });
            return [done] { return *done == 100; };
        },
        [](const Timed& timed) {
            for (int i = 0; i < 100; ++i) timed([] { vlr_free_string(vlr_add_shader(ShaderTypeIsoFract)); });
        });
}
BENCHMARK(BM_StallDuringAdds)->Apply(blockingAndAsync);

// A saved workspace of 25 generators, each cabled into an effect.
std::string workspaceOf50Nodes() {
    static const std::string path = (std::filesystem::path(std::getenv("TMPDIR")) / "bench-50.json").string();
    static bool saved = false;
    VeloranEngine* engine = veloran::bench::gatewayEngine();
    if (saved || !engine) return path;
    clearGraph(*engine);
    bool done = false;
    engine->submit(
        [](VeloranEngine& e) {
            for (int i = 0; i < 25; ++i) {
                const auto source = e.addShaderVideoSource(SourceTypeIsoFract);
                const auto shader = e.addShader(ShaderTypeIsoFract);
                if (source && shader) e.makeConnection(*source, *shader, 1, 0, 0);
            }
            return e.saveWorkspaceToPath(path, "Bench");
        },
        [&](bool ok) {
            saved = ok;
            done = true;
        });
    pumpUntil([&] { return done; });
    return path;
}

void BM_StallDuringWorkspaceLoad(benchmark::State& state) {
    const std::string path = workspaceOf50Nodes();
    measureStalls(
        state,
        [path](VeloranEngine& engine) -> Finished {
            auto done = std::make_shared<bool>(false);
            engine.submit([path](VeloranEngine& e) { return e.loadWorkspace(path); }, [done](bool) { *done = true; });
            return [done] { return *done; };
        },
        [path](const Timed& timed) { timed([&] { vlr_load_workspace(path.c_str()); }); });
}
BENCHMARK(BM_StallDuringWorkspaceLoad)->Apply(blockingAndAsync);

void BM_EditRoundTrip(benchmark::State& state) {
    VeloranEngine* engine = veloran::bench::gatewayEngine();
    if (!engine) return state.SkipWithError("the engine did not start (no display?)");
    clearGraph(*engine);
    const int nodes = int(state.range(0));
    std::string node, parameter;
    int built = 0;  // 1: built, -1: failed
    engine->submit(
        [nodes, &node, &parameter](VeloranEngine& e) {
            e.setResolution(3);  // 1280 x 720
            auto previous = e.addShaderVideoSource(SourceTypeIsoFract);
            for (int i = 1; i < nodes && previous; ++i) {
                auto next = e.addShader(ShaderTypeIsoFract);
                if (!next || !e.makeConnection(*previous, *next, i == 1 ? 1 : 0, 0, 0)) return false;
                previous = next;
            }
            if (!previous) return false;
            node = *previous;
            const auto parameters = e.getParameters(node);
            if (parameters.empty()) return false;
            parameter = parameters.front().id;
            return true;
        },
        [&](bool ok) { built = ok ? 1 : -1; });
    pumpUntil([&] { return built != 0; });
    if (built < 0 || node.empty()) return state.SkipWithError("the graph could not be built");
    std::vector<double> trips;
    const auto started = Clock::now();
    const float fpsBefore = vlr_get_engine_fps();
    uint64_t edits = 0;
    for (auto _ : state) {
        // A random moment of a tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + (edits * 337) % 900));
        const float shift = float(edits++ % 10) / 10.0f;
        bool done = false;
        const auto asked = Clock::now();
        engine->submit(
            [parameter, node, shift](VeloranEngine& e) {
                e.setParameterDriverShift(parameter, shift);
                return e.getParameters(node).size();
            },
            [&](size_t) { done = true; });
        pumpUntil([&] { return done; });
        trips.push_back(millisecondsSince(asked));
        state.SetIterationTime(trips.back() / 1e3);
    }
    const double fps = std::max(0.01, double(std::min(fpsBefore, vlr_get_engine_fps())));
    std::sort(trips.begin(), trips.end());
    state.counters["round_trip_max_ms"] = trips.empty() ? 0 : trips.back();
    state.counters["round_trip_p50_ms"] = trips.empty() ? 0 : trips[trips.size() / 2];
    state.counters["tick_s"] = 1.0 / fps;
    state.counters["seconds"] = std::chrono::duration<double>(Clock::now() - started).count();
    clearGraph(*engine);
}
BENCHMARK(BM_EditRoundTrip)->ArgName("nodes")->Arg(60)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConvertParameterRecords(benchmark::State& state) {
    static char name[] = "Feedback Alpha", text[] = "some words", driver[] = "Lows", id[] = "8f14e45f-ceea-467f";
    static char a[] = "Normal", b[] = "Add", c[] = "Multiply", d[] = "Screen";
    static char* options[] = {a, b, c, d};
    std::vector<VLRParameterInfo> records(1000);
    for (auto& r : records) {
        r = VLRParameterInfo{};
        r.id = id;
        r.name = name;
        r.stringValue = text;
        r.driverName = driver;
        r.options = options;
        r.optionCount = 4;
        r.parameterType = 1;
    }
    for (auto _ : state) {
        std::vector<ParameterInfo> list;
        list.reserve(records.size());
        for (const auto& r : records) list.push_back(ParameterInfo::fromRecord(r));
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_ConvertParameterRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runGatewayBenchmarks(argc, argv); }
