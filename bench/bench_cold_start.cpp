// Cold start: from starting a fresh process to the engine's first rendered frame and to the first
// drawn editor frame, with the catalogue previews' cache empty (every preview rendered) and filled
// (every preview read back), and the memory the process holds then. Run by hand under a display,
// on two cores as the goals are set:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_cold_start
//
//   BM_ColdStart/cache:0|1     each iteration starts this program again as a child that loads the
//                              engine (the dynamic loader maps its libraries), initialises it (hidden
//                              OpenGL window, services, catalogues and their previews,
//                              configuration, strings), adds an Isofractal generator source and
//                              ticks until that source has rendered a frame (glFinish). Time: from
//                              just before the child is started to that frame. Counters: load_ms
//                              (start to main: the dynamic loader), init_ms (vlr_initialize), rss_mb
//                              (resident memory of the child at that frame), libraries (shared
//                              libraries mapped then), previews_rendered.
//   BM_ProgramStart/cache:0|1  each iteration starts the veloran program (build/app/veloran) and
//                              reads its start-up report. Time: from just before it is started to
//                              its first drawn editor frame. Counters: ready_ms (the engine
//                              initialised), editor_from_main_ms (from the program's main to that
//                              frame), longest_turn_starting_ms (the main loop's longest turn
//                              until then: the main thread's longest stall while the engine starts;
//                              4.2 when nothing holds it), longest_turn_ms (the same until the
//                              first editor frame, that frame included), longest_turn_after_ms (in
//                              the second after it), rss_mb (a second after the frame),
//                              previews_rendered.
// cache:0 empties the preview cache before each start; cache:1 keeps it filled. Mesa's own shader
// cache is warmed by one start before the measured ones. The children share the parent's temporary
// home, data and cache folders.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/BenchProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofGLUtils.h"

namespace fs = std::filesystem;

using namespace veloran::bench;

namespace {

constexpr const char* ChildFlag = "--cold-start-child";

size_t mappedLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) libraries.insert(line.substr(slash));
    }
    return libraries.size();
}

long long steadyNanoseconds() {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The child: writes "<steady clock ns at main> <ns once initialised> <ns at the first frame>
// <RSS kB> <libraries> <previews rendered>" to the result descriptor and exits.
int runChild() {
    const long long atMain = steadyNanoseconds();
    if (!vlr_initialize()) return 1;
    const long long initialised = steadyNanoseconds();
    char* id = vlr_add_shader_video_source(ShaderSourceTypeIsoFract);
    if (!id) return 2;
    auto source = VideoSourceService::getInstance()->videoSourceForId(id);
    vlr_free_string(id);
    if (!source) return 3;
    const auto before = source->frameCounter;
    for (int tick = 0; tick < 100 && source->frameCounter == before; ++tick) EngineLoop::getInstance()->tick();
    glFinish();
    const long long frame = steadyNanoseconds();
    std::fflush(stdout);
    dprintf(ResultDescriptor, "%lld %lld %lld %ld %zu %d\n", atMain, initialised, frame, residentKilobytes(),
            mappedLibraries(), cataloguePreviewProgress().rendered.load());
    std::_Exit(source->frameCounter == before ? 4 : 0);  // the measurement is taken: skip the teardown
}

// Before each start of a benchmark, untimed: an empty preview cache for cache:0.
void prepareCache(benchmark::State& state) {
    state.PauseTiming();
    if (state.range(0) == 0) {
        std::error_code ignored;
        fs::remove_all(PreviewCache::defaultFolder(), ignored);
    }
    state.ResumeTiming();
}

// One start of the engine-alone child; false when it did not render a frame.
struct ChildRun {
    long long startNs = 0, mainNs = 0, initialisedNs = 0, frameNs = 0;
    long rss = 0;
    size_t libraries = 0;
    int previewsRendered = 0;
};
bool runEngineChild(ChildRun* run) {
    std::string text;
    std::chrono::steady_clock::time_point start;
    const bool ran = runChildForResult({ChildFlag}, &text, &start);
    run->startNs = nanosecondsOf(start);
    return ran && std::sscanf(text.c_str(), "%lld %lld %lld %ld %zu %d", &run->mainNs, &run->initialisedNs,
                              &run->frameNs, &run->rss, &run->libraries, &run->previewsRendered) == 6;
}

void BM_ColdStart(benchmark::State& state) {
    static const bool warmed = [] {
        ChildRun run;
        return runEngineChild(&run);
    }();
    if (!warmed) return state.SkipWithError("the child did not render a frame (run under xvfb-run -a)");
    double rssMb = 0, libraries = 0, loadMs = 0, initMs = 0, rendered = 0;
    for (auto _ : state) {
        prepareCache(state);
        ChildRun run;
        if (!runEngineChild(&run)) return state.SkipWithError("the child did not render a frame (run under xvfb-run -a)");
        state.SetIterationTime(static_cast<double>(run.frameNs - run.startNs) / 1e9);
        loadMs += static_cast<double>(run.mainNs - run.startNs) / 1e6;
        initMs += static_cast<double>(run.initialisedNs - run.mainNs) / 1e6;
        rssMb = static_cast<double>(run.rss) / 1024.0;
        libraries = static_cast<double>(run.libraries);
        rendered = run.previewsRendered;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / runs;
    state.counters["init_ms"] = initMs / runs;
    state.counters["rss_mb"] = rssMb;
    state.counters["libraries"] = libraries;
    state.counters["previews_rendered"] = rendered;
}
BENCHMARK(BM_ColdStart)->ArgName("cache")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One start of the program to its report (then it is asked to end); empty when it wrote none.
std::map<std::string, double> runProgram(long long* startNs) {
    const std::string program = (fs::path(thisProgram()).parent_path().parent_path() / "app/veloran").string();
    const fs::path report = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "veloran-startup.txt";
    std::error_code ignored;
    fs::remove(report, ignored);
    std::chrono::steady_clock::time_point start;
    const pid_t child = spawnQuiet(program, {}, -1, {{"VLR_STARTUP_REPORT", report.string()}}, &start);
    *startNs = nanosecondsOf(start);
    std::map<std::string, double> values;
    if (child <= 0) return values;
    for (int i = 0; i < 1200 && !fs::exists(report); ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) return values;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // written whole
    std::ifstream in(report);
    std::string name;
    long double value = 0;
    while (in >> name >> value) values[name] = static_cast<double>(value);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return values;
}

void BM_ProgramStart(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display: run under xvfb-run -a");
    long long startNs = 0;
    static const bool warmed = !runProgram(&startNs).empty();
    if (!warmed) return state.SkipWithError("the program wrote no start-up report");
    double readyMs = 0, fromMainMs = 0, longestStarting = 0, longest = 0, longestAfter = 0, rssMb = 0, rendered = 0;
    for (auto _ : state) {
        prepareCache(state);
        const auto values = runProgram(&startNs);
        if (values.size() < 8) return state.SkipWithError("the program wrote no start-up report");
        // The program's clock is this one (the steady clock is the machine's).
        state.SetIterationTime((values.at("editor_frame") - static_cast<double>(startNs)) / 1e9);
        readyMs += (values.at("ready") - static_cast<double>(startNs)) / 1e6;
        fromMainMs += (values.at("editor_frame") - values.at("main")) / 1e6;
        longestStarting = std::max(longestStarting, values.at("longest_turn_starting_ms"));
        longest = std::max(longest, values.at("longest_turn_ms"));
        longestAfter = std::max(longestAfter, values.at("longest_turn_after_ms"));
        rssMb = values.at("rss_kb") / 1024.0;
        rendered = values.at("previews_rendered");
    }
    state.counters["ready_ms"] = readyMs / static_cast<double>(state.iterations());
    state.counters["editor_from_main_ms"] = fromMainMs / static_cast<double>(state.iterations());
    state.counters["longest_turn_starting_ms"] = longestStarting;
    state.counters["longest_turn_ms"] = longest;
    state.counters["longest_turn_after_ms"] = longestAfter;
    state.counters["rss_mb"] = rssMb;
    state.counters["previews_rendered"] = rendered;
}
BENCHMARK(BM_ProgramStart)->ArgName("cache")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], ChildFlag) == 0) return runChild();
    return veloran::bench::runBenchmarks(argc, argv);
}
