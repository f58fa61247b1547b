// The engine's tick while the deepest node of a graph is recorded into a 1280 x 720 H.264 movie at
// 60 frames a second, against the same graph not recorded. Run by hand under a display, on two
// cores as users meet the program:
//   LP_NUM_THREADS=2 taskset -c 4,5 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_recording
//
//   BM_TickWhileRecording/N   a Plasma source and a chain of N - 1 HSB effects below it at
//                             1280 x 720 (cheap passes, which the engine draws at its full rate), ticked at the engine's pace (a frame every 1/60 s, the
//                             next one at once when a tick runs late), each tick ended with
//                             glFinish. One iteration is a pair of phases of two seconds, one not
//                             recording and one recording (a fresh movie, stopped and finished
//                             before the next phase), in alternating order so that load on the
//                             machine weighs on both alike. Time: the recording phase's median tick.
//                             Counters: idle_ms and rec_ms (median ticks), ratio_med and ratio_p90
//                             (recording / not, at the median and the 90th percentile), idle_hz and
//                             rec_hz (ticks a second), recorded (frames the movies hold, from the
//                             recorder's count) and dropped (frames the writer had no room for).
//   BM_RecordingKeepsTicks    one Plasma source at 1280 x 720 recorded for ten seconds at 60 frames a
//                             second while the engine ticks at its pace. Counters: ticks, frames
//                             (in the movie, by ffprobe), kept_percent (frames / ticks), dropped (the
//                             recorder's count, as the bridge reports it at the end). With
//                             VELORAN_BENCH_KEEP naming a folder, the last movie and its middle
//                             frame are kept there (bench-recording-10s.mov and
//                             bench-recording-frame.png), to look at.
#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"
#include "bench/BenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/ShaderKind.h"
#include "platform/kit/ofGLRenderer.h"

namespace {

using veloran::bench::framesIn;
using veloran::bench::quantile;
using veloran::bench::taken;
using Clock = std::chrono::steady_clock;
constexpr auto FramePeriod = std::chrono::nanoseconds(16'666'667);
constexpr auto PhaseLength = std::chrono::seconds(2);

bool engineReady() {
    static const bool ready = vlr_initialize();
    return ready;
}

// The Plasma generator's source type.
constexpr int PlasmaSource = 12;

// A generator source and `count - 1` effects cabled below it at 1280 x 720; the deepest node's id.
std::string buildGraph(int count) {
    vlr_clear_graph();
    LayoutStateService::getInstance()->setCustomResolution(1280.0f, 720.0f);
    std::string deepest = taken(vlr_add_shader_video_source(PlasmaSource));
    for (int i = 1; i < count && !deepest.empty(); ++i) {
        std::string next = taken(vlr_add_shader(ShaderTypeHSB));
        taken(vlr_make_connection(deepest.c_str(), next.c_str(), i == 1 ? 1 : 0, 0, 0));
        deepest = next;
    }
    return deepest;
}

// Ticks at the engine's pace for one phase; the length of every tick in ms.
std::vector<double> tickPhase(Clock::duration length = PhaseLength) {
    auto* loop = EngineLoop::getInstance();
    std::vector<double> ticks;
    const auto end = Clock::now() + length;
    auto next = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_until(next);
        const auto start = Clock::now();
        loop->tick();
        glFinish();
        const auto finished = Clock::now();
        ticks.push_back(std::chrono::duration<double, std::milli>(finished - start).count());
        next = std::max(start + FramePeriod, finished);
    }
    return ticks;
}

std::atomic<int> finishedCount{0};
std::atomic<bool> finishedOk{false};
std::atomic<uint64_t> finishedDropped{0};

// Stops the recording and ticks on, as the engine does, until its file is finished.
bool stopRecording(const std::string& id) {
    finishedCount = 0;
    vlr_stop_recording(id.c_str(), [](const char*, bool ok, const char*, uint64_t dropped) {
        finishedOk = ok;
        finishedDropped = dropped;
        ++finishedCount;
    });
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (finishedCount == 0 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EngineLoop::getInstance()->tick();  // lets the finished recorder go
    return finishedCount == 1 && finishedOk;
}

struct Result {
    double idleMs, recMs, ratioMedian, ratioP90, idleHz, recHz, recorded, dropped;
};
std::map<int, Result> results;

void BM_TickWhileRecording(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context: run under xvfb-run -a");
    const int nodes = static_cast<int>(state.range(0));
    const std::string node = buildGraph(nodes);
    if (node.empty()) return state.SkipWithError("the graph could not be built");
    auto* loop = EngineLoop::getInstance();
    for (int i = 0; i < 10; ++i) loop->tick();  // programs, buffers and caches warmed up
    glFinish();
    const std::string path = (std::filesystem::temp_directory_path() / "bench-recording.mov").string();

    std::vector<double> idle, rec;
    double idleSeconds = 0, recSeconds = 0, recorded = 0, dropped = 0;
    bool recordFirst = false;
    for (auto _ : state) {
        double phaseMedian = 0;
        for (int side = 0; side < 2; ++side) {
            const bool recording = (side == 0) == recordFirst;
            std::string id;
            if (recording) {
                char* error = nullptr;
                id = taken(vlr_start_recording(node.c_str(), path.c_str(), "h264", 60, &error));
                if (id.empty()) return state.SkipWithError(("no recording: " + taken(error)).c_str());
            }
            const auto started = Clock::now();
            const std::vector<double> ticks = tickPhase();
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            (recording ? rec : idle).insert((recording ? rec : idle).end(), ticks.begin(), ticks.end());
            (recording ? recSeconds : idleSeconds) += seconds;
            if (!recording) continue;
            phaseMedian = quantile(ticks, 0.5);
            if (!stopRecording(id)) return state.SkipWithError("the movie was not finished");
            const long frames = framesIn(path);
            recorded += double(std::max(0L, frames));
            dropped += double(std::max(0L, long(ticks.size()) - frames));
        }
        recordFirst = !recordFirst;
        state.SetIterationTime(phaseMedian / 1e3);
    }
    vlr_clear_graph();
    loop->tick();
    const double idleMedian = quantile(idle, 0.5);
    const Result result{idleMedian,
                        quantile(rec, 0.5),
                        quantile(rec, 0.5) / std::max(idleMedian, 1e-9),
                        quantile(rec, 0.9) / std::max(quantile(idle, 0.9), 1e-9),
                        double(idle.size()) / std::max(idleSeconds, 1e-9),
                        double(rec.size()) / std::max(recSeconds, 1e-9),
                        recorded,
                        dropped};
    results[nodes] = result;
    state.counters["idle_ms"] = result.idleMs;
    state.counters["rec_ms"] = result.recMs;
    state.counters["ratio_med"] = result.ratioMedian;
    state.counters["ratio_p90"] = result.ratioP90;
    state.counters["idle_hz"] = result.idleHz;
    state.counters["rec_hz"] = result.recHz;
    state.counters["recorded"] = result.recorded;
    state.counters["dropped"] = result.dropped;
}

// The movie's frame at `seconds`, as a PNG beside it.
void keepFrame(const std::string& movie, double seconds, const std::string& png) {
    const std::string command = "ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i \"" + movie +
                                "\" -frames:v 1 \"" + png + "\"";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no frame taken from %s\n", movie.c_str());
}

struct Kept {
    double ticks, frames, dropped;
};
std::vector<Kept> kept;

void BM_RecordingKeepsTicks(benchmark::State& state) {
    if (!engineReady()) return state.SkipWithError("no OpenGL context: run under xvfb-run -a");
    const std::string node = buildGraph(1);
    if (node.empty()) return state.SkipWithError("the graph could not be built");
    auto* loop = EngineLoop::getInstance();
    for (int i = 0; i < 10; ++i) loop->tick();
    glFinish();
    const auto folder = std::filesystem::temp_directory_path();
    const std::string path = (folder / "bench-recording-10s.mov").string();
    for (auto _ : state) {
        char* error = nullptr;
        const std::string id = taken(vlr_start_recording(node.c_str(), path.c_str(), "h264", 60, &error));
        if (id.empty()) return state.SkipWithError(("no recording: " + taken(error)).c_str());
        const std::vector<double> ticks = tickPhase(std::chrono::seconds(10));
        if (!stopRecording(id)) return state.SkipWithError("the movie was not finished");
        const Kept run{double(ticks.size()), double(framesIn(path)), double(finishedDropped.load())};
        kept.push_back(run);
        state.SetIterationTime(quantile(ticks, 0.5) / 1e3);
        state.counters["ticks"] = run.ticks;
        state.counters["frames"] = run.frames;
        state.counters["kept_percent"] = 100.0 * run.frames / std::max(1.0, run.ticks);
        state.counters["dropped"] = run.dropped;
    }
    if (const char* keep = std::getenv("VELORAN_BENCH_KEEP")) {
        std::error_code ignored;
        std::filesystem::copy_file(path, std::filesystem::path(keep) / "bench-recording-10s.mov",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        keepFrame(path, 5.0, (std::filesystem::path(keep) / "bench-recording-frame.png").string());
    }
    vlr_clear_graph();
    loop->tick();
}

void printTable() {
    if (!kept.empty()) {
        std::printf("\n| 10 s recording, 1 node | ticks | frames in the movie | kept | dropped (recorder) |\n|---|---|---|---|---|\n");
        for (const Kept& run : kept)
            std::printf("| | %.0f | %.0f | %.1f%% | %.0f |\n", run.ticks, run.frames, 100.0 * run.frames / std::max(1.0, run.ticks),
                        run.dropped);
    }
    if (results.empty()) return;
    std::printf("\n| nodes | tick ms not recording | recording | ratio median | ratio p90 | Hz not recording | "
                "recording | frames recorded | not in the movie |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [nodes, r] : results)
        std::printf("| %d | %.2f | %.2f | %.3f | %.3f | %.1f | %.1f | %.0f | %.0f |\n", nodes, r.idleMs, r.recMs,
                    r.ratioMedian, r.ratioP90, r.idleHz, r.recHz, r.recorded, r.dropped);
}

BENCHMARK(BM_TickWhileRecording)->Arg(1)->Arg(5)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordingKeepsTicks)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runBenchmarks(argc, argv, printTable); }
