// Memory per node: the resident memory of a process holding a graph of 1, 10, 50 and 200 nodes at
// 1280 x 720, each count in a fresh process. Run by hand under a display, on two cores:
//   LP_NUM_THREADS=2 taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_memory
//
//   BM_EngineMemory/nodes:N/shown:S  a child of this program initialises the engine alone, builds the
//                                    graph of the large-workspace test (a DirtyPlasma source and
//                                    rows of twelve plain effects, one chain) and ticks ten times;
//                                    with shown:1 every node is shared and its picture read after
//                                    each tick, as cards on the canvas read them, with shown:0 none
//                                    is. Counters: rss_mb (after the ticks), tick_ms (the last tick,
//                                    to glFinish).
//   BM_EngineOptionalEffects/nodes:N a child as above (shown:0) that switches every node's optional
//                                    effects on, ticks, switches them off again and ticks; rss_mb
//                                    with them on, rss_off_mb after.
//   BM_ProgramMemory/nodes:N/shown:S the veloran program (build/app/veloran) started on a stored
//                                    graph of N nodes (saved by a child as above), the welcome
//                                    screen off: rss_mb once its canvas shows the cards and its
//                                    memory has settled (grown by less than 1 % over 30 s, read
//                                    every 5 s, for 3 minutes at most: a large graph's nodes make
//                                    their frames as the engine first draws them); with shown:0
//                                    the canvas is first panned (dragged with the right button, by
//                                    xdotool) until no card is in view.
// After the runs a table gives each figure per node: (rss(N) - rss(1)) / (N - 1).
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/BenchProcess.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/model/ConfigurationChanged.h"
#include "engine/persistence/AppFolders.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/kit/ofGLUtils.h"

namespace fs = std::filesystem;
using namespace veloran::bench;

namespace {

constexpr const char* ChildFlag = "--memory-child";
constexpr int DirtyPlasmaSource = 38;
// One row: twelve of the plain effects.
constexpr int RowEffects[] = {1, 2, 3, 4, 5, 9, 12, 13, 21, 22, 33, 35};
constexpr int RowLength = int(std::size(RowEffects));
constexpr int Ticks = 10;

// What a child does with its graph.
enum class Mode { tick, shown, optional, save };
constexpr const char* ModeNames[] = {"tick", "shown", "optional", "save"};

std::string takeString(char* text) {
    std::string result = text ? text : "";
    vlr_free_string(text);
    return result;
}

// The graph of the large-workspace test: the source, then the effects in rows of twelve, the whole
// a chain from the source through every row. Every node's id, the source's first.
std::vector<std::string> buildGraph(int nodes) {
    ConfigurationSaveHold hold;  // one save at the end, not one a node
    std::vector<std::string> ids{takeString(vlr_add_shader_video_source(DirtyPlasmaSource))};
    for (int i = 0; i + 1 < nodes; ++i) {
        ids.push_back(takeString(vlr_add_shader(RowEffects[i % RowLength])));
        vlr_set_connectable_position(ids.back().c_str(), float(300 * (i % RowLength + 1)), float(260 * (i / RowLength)));
    }
    for (size_t i = ids.size() - 1; i > 0; --i)
        vlr_free_string(vlr_make_connection(ids[i - 1].c_str(), ids[i].c_str(), i == 1 ? 1 : 0, 0, 0));
    return ids;
}

// Reads every id's shared picture once, as the canvas's cards do each frame.
void readShared(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        VLRSharedSurface* surface = vlr_get_shared_texture_surface(id.c_str());
        if (!surface) continue;
        VLRSharedFrame frame{};
        if (vlr_shared_surface_begin_read(surface, &frame)) vlr_shared_surface_end_read(surface, &frame);
        vlr_release_shared_surface(surface);
    }
}

// Ticks, reading the shared pictures after each when `shown`; the last tick's time in ms.
double tick(const std::vector<std::string>& ids, bool shown) {
    double lastMs = 0;
    for (int i = 0; i < Ticks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EngineLoop::getInstance()->tick();
        glFinish();
        lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (shown) readShared(ids);
    }
    return lastMs;
}

void toggleOptionalEffects(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        int count = 0;
        VLROptionalShaderInfo* effects = vlr_get_optional_shaders(id.c_str(), &count);
        vlr_free_optional_shader_infos(effects, count);
        for (int i = 0; i < count; ++i) vlr_toggle_optional_shader(id.c_str(), i);
    }
}

// The child: writes "<RSS kB> <last tick ms> <RSS kB after>" to the result descriptor.
int runChild(int nodes, Mode mode) {
    // The graph is this child's alone: none is loaded from an earlier child's configuration.
    std::error_code ignored;
    fs::remove(AppFolders::defaultConfigPath(), ignored);
    if (!vlr_initialize()) return 1;
    LayoutStateService::getInstance()->setCustomResolution(1280, 720);
    const auto ids = buildGraph(nodes);
    if (mode == Mode::save) return vlr_save_configuration() ? 0 : 2;
    const bool shown = mode == Mode::shown;
    if (shown)
        for (const auto& id : ids) vlr_register_shared_texture(id.c_str());
    if (mode == Mode::optional) toggleOptionalEffects(ids);
    const double tickMs = tick(ids, shown);
    const long rss = residentKilobytes();
    long after = rss;
    if (mode == Mode::optional) {
        toggleOptionalEffects(ids);
        tick(ids, false);
        after = residentKilobytes();
    }
    std::fflush(stdout);
    dprintf(ResultDescriptor, "%ld %f %ld\n", rss, tickMs, after);
    std::_Exit(0);  // the measurement is taken: skip the teardown
}

// One child run; false when it failed.
struct ChildRun {
    long rss = 0, rssAfter = 0;
    double tickMs = 0;
};
bool runEngineChild(int nodes, Mode mode, ChildRun* run) {
    std::string text;
    std::chrono::steady_clock::time_point start;
    if (!runChildForResult({ChildFlag, std::to_string(nodes), ModeNames[int(mode)]}, &text, &start)) return false;
    return mode == Mode::save || std::sscanf(text.c_str(), "%ld %lf %ld", &run->rss, &run->tickMs, &run->rssAfter) == 3;
}

// Every figure by its name and node count, for the table after the runs.
std::map<std::string, std::map<int, double>>& figures() {
    static std::map<std::string, std::map<int, double>> all;
    return all;
}

// One child before the measured ones fills the catalogue previews' cache, which every start reads.
bool warmedUp() {
    static const bool warmed = [] {
        ChildRun run;
        return runEngineChild(1, Mode::tick, &run);
    }();
    return warmed;
}

void BM_EngineMemory(benchmark::State& state) {
    if (!warmedUp()) return state.SkipWithError("the child failed (run under xvfb-run -a)");
    const int nodes = int(state.range(0));
    const Mode mode = state.range(1) ? Mode::shown : Mode::tick;
    ChildRun run;
    for (auto _ : state)
        if (!runEngineChild(nodes, mode, &run)) return state.SkipWithError("the child failed (run under xvfb-run -a)");
    state.counters["rss_mb"] = double(run.rss) / 1024.0;
    state.counters["tick_ms"] = run.tickMs;
    figures()[state.range(1) ? "engine, shown" : "engine, off screen"][nodes] = double(run.rss) / 1024.0;
}
BENCHMARK(BM_EngineMemory)
    ->ArgNames({"nodes", "shown"})
    ->ArgsProduct({{1, 10, 50, 200}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_EngineOptionalEffects(benchmark::State& state) {
    const int nodes = int(state.range(0));
    ChildRun run;
    for (auto _ : state)
        if (!runEngineChild(nodes, Mode::optional, &run)) return state.SkipWithError("the child failed");
    state.counters["rss_mb"] = double(run.rss) / 1024.0;
    state.counters["rss_off_mb"] = double(run.rssAfter) / 1024.0;
    figures()["engine, optional effects on"][nodes] = double(run.rss) / 1024.0;
}
BENCHMARK(BM_EngineOptionalEffects)->ArgName("nodes")->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cards the program's control table shows (-1 before the first table).
int nodeCards(const fs::path& dump) {
    std::ifstream in(dump);
    if (!in) return -1;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int cards = 0;
    for (size_t at = text.find("\"id\": \"node-"); at != std::string::npos; at = text.find("\"id\": \"node-", at + 1))
        ++cards;
    for (size_t at = text.find("\"id\":\"node-"); at != std::string::npos; at = text.find("\"id\":\"node-", at + 1))
        ++cards;
    return cards;
}

// The program's main window (its first window xdotool finds), or "" when none is found.
std::string windowOf(pid_t program) {
    FILE* pipe = ::popen(("xdotool search --onlyvisible --pid " + std::to_string(program) + " 2>/dev/null").c_str(), "r");
    if (!pipe) return "";
    char line[64] = {0};
    const bool found = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string id = found ? line : "";
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return id;
}

// Drags the canvas of the window with the right button, from the middle to the left edge, as a
// user pans it.
void panCanvas(const std::string& window) {
    const std::string command = "xdotool mousemove --window " + window + " 700 400 mousedown 3 sleep 0.2 "
                                "mousemove --window " + window + " 400 400 sleep 0.2 mousemove --window " + window +
                                " 5 400 sleep 0.2 mouseup 3 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool could not pan the canvas\n");
}

// The program on the stored graph: its RSS in kB once settled after its canvas showed the cards
// (and, unless `shown`, after it was panned until none is in view).
long programResident(int nodes, bool shown) {
    const fs::path home = std::getenv("HOME");
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "veloran";
    fs::create_directories(config);
    std::ofstream(config / "defaults.json") << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    const fs::path dump = home / "controls.json";
    std::error_code ignored;
    fs::remove(dump, ignored);
    const std::string program = (fs::path(thisProgram()).parent_path().parent_path() / "app/veloran").string();
    std::chrono::steady_clock::time_point start;
    const pid_t child = spawnQuiet(program, {}, -1, {{"VLR_UI_DUMP", dump.string()}}, &start);
    if (child <= 0) return -1;
    const int wanted = std::min(nodes, RowLength);
    bool ready = false;
    for (int i = 0; i < 2400 && !ready; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready = nodeCards(dump) >= wanted;
    }
    if (ready && !shown) {
        const std::string window = windowOf(child);
        ready = false;
        for (int drag = 0; drag < 10 && !ready && !window.empty(); ++drag) {
            panCanvas(window);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ready = nodeCards(dump) == 0;
        }
    }
    long rss = -1;
    if (ready) {
        constexpr int Every = 5, Over = 30 / Every, Most = 180 / Every;
        std::vector<long> readings;
        for (int i = 0; i < Most; ++i) {
            std::this_thread::sleep_for(std::chrono::seconds(Every));
            readings.push_back(residentKilobytes(std::to_string(child)));
            const size_t n = readings.size();
            if (n > size_t(Over) && double(readings[n - 1]) < 1.01 * double(readings[n - 1 - Over])) break;
        }
        rss = readings.back();
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return rss;
}

void BM_ProgramMemory(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display: run under xvfb-run -a");
    const int nodes = int(state.range(0));
    const bool shown = state.range(1) != 0;
    long rss = 0;
    for (auto _ : state) {
        ChildRun saved;
        if (!runEngineChild(nodes, Mode::save, &saved)) return state.SkipWithError("the graph could not be saved");
        rss = programResident(nodes, shown);
        if (rss < 0) return state.SkipWithError(shown ? "the program did not show the graph" : "the canvas could not be panned");
    }
    state.counters["rss_mb"] = double(rss) / 1024.0;
    figures()[shown ? "program" : "program, cards off screen"][nodes] = double(rss) / 1024.0;
}
BENCHMARK(BM_ProgramMemory)
    ->ArgNames({"nodes", "shown"})
    ->ArgsProduct({{1, 10, 50, 200}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void printTable() {
    if (figures().empty()) return;
    std::printf("\n%-30s %10s %10s %10s %10s %12s\n", "RSS (MB)", "1", "10", "50", "200", "per node");
    for (const auto& [name, byNodes] : figures()) {
        std::printf("%-30s", name.c_str());
        for (int nodes : {1, 10, 50, 200}) {
            const auto it = byNodes.find(nodes);
            if (it == byNodes.end())
                std::printf(" %10s", "-");
            else
                std::printf(" %10.0f", it->second);
        }
        const auto first = byNodes.begin(), last = std::prev(byNodes.end());
        if (last->first > first->first)
            std::printf(" %12.2f", (last->second - first->second) / double(last->first - first->first));
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], ChildFlag) == 0) {
        for (int mode = 0; mode < int(std::size(ModeNames)); ++mode)
            if (std::strcmp(argv[3], ModeNames[mode]) == 0) return runChild(std::atoi(argv[2]), Mode(mode));
        return 1;
    }
    return veloran::bench::runBenchmarks(argc, argv, printTable);
}
