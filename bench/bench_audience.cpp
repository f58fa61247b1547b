// The audience first: what an output window gets while the performer looks at the graph. The
// engine thread runs a large workspace as a performer builds one (a DirtyPlasma source and rows of
// twelve of the plain effects, the whole one chain, at 1280 x 720) with an output window on the
// fourth node (the source and three effects above it) and, as the canvas shows them, every node's
// card at the size a zoomed-out canvas draws it. Run by hand under a display, on two cores as the
// goals are set:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_audience
//
//   BM_OutputWithCards/nodes:N  the running engine with the cards panned away (only the output
//                         window looks) and with every card on screen, in turn three times (each
//                         measured for four seconds, two after the switch), so that the machine's
//                         load weighs on both alike. Counters: fps_away and fps_cards (medians of
//                         new pictures a second of the output window's node), kept (the median of
//                         each round's cards / away).
//   BM_CardRefresh/nodes:N  every card on screen for twenty seconds (after three to settle; longer
//                         until the engine has ticked five times). Counters: card_gap_max_s and
//                         card_gap_p50_s (the longest time a card waited for a new picture: the
//                         worst card, and the median card), cards_stale (cards that got no new
//                         picture meanwhile), output_fps.
//   BM_TilesUnderLoad/nodes:N  the same engine with every card on screen; the browser asks for
//                         twelve live previews one after another as the sidebar does (each a queued
//                         call that waits for the engine), and the time until every one has drawn
//                         its first picture is the figure. Counter: tiles_s.
//   BM_RecordingWithCards/nodes:N/cards:C  the output window's node recorded to an H.264 movie at
//                         60 frames a second for eight seconds, cards off screen (0) or on (1).
//                         Counter: movie_fps (frames the movie holds, by ffprobe, over the seconds
//                         recorded).
//
// The same source builds against a tree without the order of need (looks carry no need there, and
// every look is drawn every tick), for the before and after of alternated runs.
#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"
#include "bench/BenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/Connectable.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofGLRenderer.h"

namespace {

using veloran::bench::framesIn;
using veloran::bench::quantile;
using veloran::bench::taken;
using Clock = std::chrono::steady_clock;

// The large workspace's kinds (tests/support/LargeWorkspace.h).
constexpr int DirtyPlasmaSource = 38;
constexpr int RowEffects[] = {1, 2, 3, 4, 5, 9, 12, 13, 21, 22, 33, 35};
// The output window shows this node of the chain (the source is the first).
constexpr size_t OutputNode = 3;
// A card of the zoomed-out canvas (the card's picture at a fifth of its size), in pixels.
constexpr int CardWidth = 52, CardHeight = 29;
constexpr auto Settle = std::chrono::seconds(3);
// The output's rate: cards away and on screen in turn, this many times, each measured for a segment
// once the engine has had a while to follow the switch.
constexpr int Rounds = 3;
constexpr auto Switched = std::chrono::seconds(2), Segment = std::chrono::seconds(4);
// Each card's longest wait for a new picture, watched this long with every card on screen.
constexpr auto RefreshWindow = std::chrono::seconds(20);

bool engineReady() {
    static const bool ready = vlr_initialize();
    return ready;
}

// A look in turn where looks say how much they are needed; a plain look elsewhere.
template <class Look>
Look cardLook(const std::string& id) {
    Look look{id, CardWidth, CardHeight};
    if constexpr (requires { look.need; }) look.need = decltype(look.need)(2);
    return look;
}

// The chain's ids, the source first.
std::vector<std::string> buildWorkspace(int nodes) {
    vlr_clear_graph();
    LayoutStateService::getInstance()->setCustomResolution(1280.0f, 720.0f);
    std::vector<std::string> ids{taken(vlr_add_shader_video_source(DirtyPlasmaSource))};
    for (int i = 0; i + 1 < nodes; ++i) ids.push_back(taken(vlr_add_shader(RowEffects[i % std::size(RowEffects)])));
    for (size_t i = 1; i < ids.size(); ++i)
        if (taken(vlr_make_connection(ids[i - 1].c_str(), ids[i].c_str(), i == 1 ? 1 : 0, 0, 0)).empty()) return {};
    return ids;
}

// What the front end shows: the output window, and the cards when they are on screen; each picture
// shared as the front end has it shared.
void show(const std::vector<std::string>& ids, bool cards) {
    using Look = NodeDemand::Look;
    std::vector<Look> looks{Look{ids[OutputNode], 0, 0}};
    if (cards)
        for (const auto& id : ids) looks.push_back(cardLook<Look>(id));
    for (const auto& id : ids) vlr_register_shared_texture(id.c_str());
    NodeDemand::getInstance()->setLooks(looks);
}

// The front end looks no more, and the graph goes.
void finish(const std::vector<std::string>& ids) {
    NodeDemand::getInstance()->clearLooks();
    for (const auto& id : ids) vlr_unregister_shared_texture(id.c_str());
    vlr_clear_graph();
    EngineLoop::getInstance()->tick();
}

// Samples every node's frame counter at the start of each tick, on the engine thread: a task that
// posts itself again runs once a tick (its state outlives the sampler, for the task still queued).
class Samples {
public:
    explicit Samples(std::vector<std::shared_ptr<Connectable>> nodes) : state_(std::make_shared<State>()) {
        state_->nodes = std::move(nodes);
    }
    ~Samples() { stop(); }
    void start() {
        state_->running = true;
        post(state_);
    }
    void stop() { state_->running = false; }
    struct Sample {
        Clock::time_point at;
        std::vector<uint64_t> counters;
    };
    std::vector<Sample> taken() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->samples;
    }

private:
    struct State {
        std::vector<std::shared_ptr<Connectable>> nodes;
        std::atomic<bool> running{false};
        std::mutex mutex;
        std::vector<Sample> samples;
    };
    static void post(std::shared_ptr<State> state) {
        EngineLoop::getInstance()->post([state] {
            if (!state->running) return;
            Sample sample{Clock::now(), {}};
            for (const auto& node : state->nodes) sample.counters.push_back(node->frameCounter);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->samples.push_back(std::move(sample));
            }
            post(state);
        });
    }
    std::shared_ptr<State> state_;
};

std::vector<std::shared_ptr<Connectable>> nodesOf(const std::vector<std::string>& ids) {
    std::vector<std::shared_ptr<Connectable>> nodes;
    for (const auto& id : ids) nodes.push_back(ShaderChainerService::getInstance()->nodeForId(id));
    return nodes;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Samples the running engine for at least the time and until it has ticked `ticks` times (ticks
// of seconds), two minutes at most.
std::vector<Samples::Sample> measure(const std::vector<std::shared_ptr<Connectable>>& nodes, Clock::duration time,
                                     size_t ticks = 3) {
    Samples samples(nodes);
    samples.start();
    const auto started = Clock::now();
    std::this_thread::sleep_for(time);
    while (samples.taken().size() < ticks && Clock::now() - started < std::chrono::minutes(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    samples.stop();
    return samples.taken();
}

void startEngine() { vlr_start_engine_thread(); }

void stopEngine() {
    vlr_stop_engine_thread();
    EngineLoop::getInstance()->makeContextCurrent();
}

// New pictures a second of the node (by its place among the sampled nodes); 0 for too few samples.
double picturesPerSecond(const std::vector<Samples::Sample>& samples, size_t node) {
    if (samples.size() < 2) return 0;
    int frames = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i].counters[node] != samples[i - 1].counters[node]) ++frames;
    return frames / seconds(samples.back().at - samples.front().at);
}

struct Figures {
    double away = 0, cards = 0, kept = 0;
};
std::map<int, Figures> figures;

void BM_OutputWithCards(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context: run under xvfb-run -a");
    const int count = int(state.range(0));
    const auto ids = buildWorkspace(count);
    if (ids.size() != size_t(count)) return state.SkipWithError("the workspace could not be built");
    const auto nodes = nodesOf(ids);
    Figures f;
    for (auto _ : state) {
        show(ids, false);
        startEngine();
        std::this_thread::sleep_for(Settle);
        // Cards away and on screen in turn, so that the machine's load weighs on both alike.
        std::vector<double> away, cards, kept;
        for (int round = 0; round < Rounds; ++round) {
            for (const bool on : {false, true}) {
                show(ids, on);
                std::this_thread::sleep_for(Switched);
                const double fps = picturesPerSecond(measure(nodes, Segment), OutputNode);
                (on ? cards : away).push_back(fps);
            }
            kept.push_back(away.back() > 0 ? cards.back() / away.back() : 0);
        }
        stopEngine();
        f = {quantile(away, 0.5), quantile(cards, 0.5), quantile(kept, 0.5)};
        state.SetIterationTime(1.0 / std::max(f.cards, 0.01));
    }
    finish(ids);
    figures[count] = f;
    state.counters["fps_away"] = f.away;
    state.counters["fps_cards"] = f.cards;
    state.counters["kept"] = f.kept;
}

struct Refresh {
    double gapMax = 0, gapMedian = 0, stale = 0, outputFps = 0;
};
std::map<int, Refresh> refreshes;

void BM_CardRefresh(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context: run under xvfb-run -a");
    const int count = int(state.range(0));
    const auto ids = buildWorkspace(count);
    if (ids.size() != size_t(count)) return state.SkipWithError("the workspace could not be built");
    const auto nodes = nodesOf(ids);
    show(ids, true);
    Refresh r;
    for (auto _ : state) {
        startEngine();
        std::this_thread::sleep_for(Settle);
        const auto samples = measure(nodes, RefreshWindow, 5);
        stopEngine();
        if (samples.size() < 2) return state.SkipWithError("the engine thread did not tick");
        // Each card's longest wait for a new picture, the window's edges counted.
        std::vector<double> gaps;
        int stale = 0;
        for (size_t n = 0; n < nodes.size(); ++n) {
            Clock::time_point last = samples.front().at;
            double longest = 0;
            bool drawn = false;
            for (size_t i = 1; i < samples.size(); ++i) {
                if (samples[i].counters[n] == samples[i - 1].counters[n]) continue;
                longest = std::max(longest, seconds(samples[i].at - last));
                last = samples[i].at;
                drawn = true;
            }
            gaps.push_back(std::max(longest, seconds(samples.back().at - last)));
            if (!drawn) ++stale;
        }
        r = {quantile(gaps, 1.0), quantile(gaps, 0.5), double(stale), picturesPerSecond(samples, OutputNode)};
        state.SetIterationTime(r.gapMax);
    }
    finish(ids);
    refreshes[count] = r;
    state.counters["card_gap_max_s"] = r.gapMax;
    state.counters["card_gap_p50_s"] = r.gapMedian;
    state.counters["cards_stale"] = r.stale;
    state.counters["output_fps"] = r.outputFps;
}

std::map<int, double> tiles;

void BM_TilesUnderLoad(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context: run under xvfb-run -a");
    const int count = int(state.range(0));
    const auto ids = buildWorkspace(count);
    if (ids.size() != size_t(count)) return state.SkipWithError("the workspace could not be built");
    show(ids, true);
    auto* loop = EngineLoop::getInstance();
    double arrived = 0;
    for (auto _ : state) {
        vlr_start_engine_thread();
        std::this_thread::sleep_for(Settle);
        const auto asked = Clock::now();
        std::vector<std::string> previews;
        // One after another, as the browser's preloading asks (each call waits for the engine).
        constexpr int Tiles = 12;
        for (int i = 0; i < Tiles; ++i) {
            std::string id;
            loop->runSync([&] { id = BrowserPreviews::getInstance()->create(RowEffects[i % std::size(RowEffects)], false); });
            if (!id.empty()) previews.push_back(id);
        }
        bool all = false;
        while (!all && Clock::now() - asked < std::chrono::seconds(120)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            loop->runSync([&] {
                all = std::all_of(previews.begin(), previews.end(),
                                  [](const std::string& id) { return BrowserPreviews::getInstance()->drawnCount(id) > 0; });
            });
        }
        arrived = seconds(Clock::now() - asked);
        loop->runSync([&] {
            for (const auto& id : previews) BrowserPreviews::getInstance()->destroy(id);
        });
        vlr_stop_engine_thread();
        loop->makeContextCurrent();
        state.SetIterationTime(arrived);
    }
    finish(ids);
    tiles[count] = arrived;
    state.counters["tiles_s"] = arrived;
}

std::map<std::pair<int, int>, double> movies;

void BM_RecordingWithCards(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context: run under xvfb-run -a");
    const int count = int(state.range(0));
    const bool cards = state.range(1) != 0;
    const auto ids = buildWorkspace(count);
    if (ids.size() != size_t(count)) return state.SkipWithError("the workspace could not be built");
    show(ids, cards);
    const std::string path = (std::filesystem::temp_directory_path() / "bench-audience.mov").string();
    double fps = 0;
    for (auto _ : state) {
        vlr_start_engine_thread();
        std::this_thread::sleep_for(Settle);
        char* error = nullptr;
        const std::string recording = taken(vlr_start_recording(ids[OutputNode].c_str(), path.c_str(), "h264", 60, &error));
        if (recording.empty()) {
            vlr_stop_engine_thread();
            EngineLoop::getInstance()->makeContextCurrent();
            return state.SkipWithError(("no recording: " + taken(error)).c_str());
        }
        const auto started = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(8));
        static std::atomic<int> finished{0};
        finished = 0;
        vlr_stop_recording(recording.c_str(), [](const char*, bool, const char*, unsigned long) { ++finished; });
        const double recorded = seconds(Clock::now() - started);
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (finished == 0 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        vlr_stop_engine_thread();
        EngineLoop::getInstance()->makeContextCurrent();
        fps = double(std::max(0L, framesIn(path))) / recorded;
        state.SetIterationTime(recorded);
    }
    finish(ids);
    movies[{count, cards ? 1 : 0}] = fps;
    state.counters["movie_fps"] = fps;
}

void printTable() {
    if (!figures.empty()) {
        std::printf("\n| nodes | output fps, cards away | cards on screen | kept (median of pairs) |\n|---|---|---|---|\n");
        for (const auto& [nodes, f] : figures)
            std::printf("| %d | %.2f | %.2f | %.0f%% |\n", nodes, f.away, f.cards, 100 * f.kept);
    }
    if (!refreshes.empty()) {
        std::printf("\n| nodes | card's longest wait, worst / median (s) | cards without a new picture in %d s | output fps |\n"
                    "|---|---|---|---|\n",
                    int(std::chrono::duration_cast<std::chrono::seconds>(RefreshWindow).count()));
        for (const auto& [nodes, r] : refreshes)
            std::printf("| %d | %.2f / %.2f | %.0f | %.2f |\n", nodes, r.gapMax, r.gapMedian, r.stale, r.outputFps);
    }
    for (const auto& [nodes, seconds] : tiles) std::printf("\nbrowser tiles under %d nodes: %.2f s\n", nodes, seconds);
    for (const auto& [key, fps] : movies)
        std::printf("recording, %d nodes, cards %s: %.2f frames a second\n", key.first, key.second ? "on screen" : "away", fps);
}

BENCHMARK(BM_OutputWithCards)->ArgName("nodes")->Arg(10)->Arg(50)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardRefresh)->ArgName("nodes")->Arg(10)->Arg(50)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TilesUnderLoad)->ArgName("nodes")->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RecordingWithCards)
    ->ArgNames({"nodes", "cards"})
    ->ArgsProduct({{10}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runBenchmarks(argc, argv, printTable); }
