// Cold start: from starting a fresh process to the engine's first rendered frame, and the memory
// the process holds at that moment. Run by hand under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_cold_start
//
//   BM_ColdStart   each iteration starts this program again as a child that loads the engine
//                  (the dynamic loader maps its libraries), initialises it (hidden OpenGL window,
//                  services, configuration, strings), adds an Isofractal generator source and
//                  ticks until that source has rendered a frame (glFinish). Time: from just before
//                  the child is started to that frame. Counters: load_ms (start to main: the
//                  dynamic loader), init_ms (vlr_initialize), rss_mb (resident memory of the
//                  child at that frame), libraries (shared libraries mapped then).
// The child shares the parent's temporary home and data folders.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofGLUtils.h"

extern char** environ;

namespace {

constexpr const char* ChildFlag = "--cold-start-child";
constexpr int ResultDescriptor = 3;  // where the child writes its result (its log goes to stdout)

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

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
// <RSS kB> <libraries>" to the result descriptor and exits.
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
    dprintf(ResultDescriptor, "%lld %lld %lld %ld %zu\n", atMain, initialised, frame, residentKilobytes(),
            mappedLibraries());
    std::_Exit(source->frameCounter == before ? 4 : 0);  // the measurement is taken: skip the teardown
}

void BM_ColdStart(benchmark::State& state) {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        state.SkipWithError("cannot find this program's file");
        return;
    }
    self.resize(static_cast<size_t>(length));
    double rssMb = 0, libraries = 0, loadMs = 0, initMs = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, out[0]);  // first: it may be the result descriptor
        posix_spawn_file_actions_adddup2(&actions, out[1], ResultDescriptor);
        char* argv[] = {self.data(), const_cast<char*>(ChildFlag), nullptr};
        pid_t child = 0;
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        if (spawned == 0) waitpid(child, &status, 0);
        long long mainNs = 0, initialisedNs = 0, frameNs = 0;
        long rss = 0;
        size_t mapped = 0;
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(text.c_str(), "%lld %lld %lld %ld %zu", &mainNs, &initialisedNs, &frameNs, &rss, &mapped) != 5) {
            state.SkipWithError("the child did not render a frame (run under xvfb-run -a)");
            return;
        }
        const auto frame = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(frameNs));
        state.SetIterationTime(std::chrono::duration<double>(frame - start).count());
        const long long startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        loadMs += static_cast<double>(mainNs - startNs) / 1e6;
        initMs += static_cast<double>(initialisedNs - mainNs) / 1e6;
        rssMb = static_cast<double>(rss) / 1024.0;
        libraries = static_cast<double>(mapped);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / runs;
    state.counters["init_ms"] = initMs / runs;
    state.counters["rss_mb"] = rssMb;
    state.counters["libraries"] = libraries;
}

BENCHMARK(BM_ColdStart)->UseManualTime()->Iterations(5)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], ChildFlag) == 0) return runChild();
    return veloran::bench::runBenchmarks(argc, argv);
}
