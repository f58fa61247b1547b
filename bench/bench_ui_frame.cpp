// The front end's frame rate in the real program while the canvas is panned over a large
// workspace, the engine drawing every node meanwhile: what a performer feels when moving about a
// big graph. Run by hand under a display (the workspace is made by an engine in this process; the
// program runs on an X server of its own), on two cores as the goals are set:
//   LP_NUM_THREADS=2 taskset -c 4,5 xvfb-run -a build/bench/bench_ui_frame
//
//   BM_PanCanvas/nodes:N  starts the program (build/app/veloran, fresh home, LP_NUM_THREADS=2),
//                         opens a workspace of N nodes (a source and rows of twelve effects, the
//                         whole one chain) with File > Open, waits for its first row of cards, then
//                         each iteration pans the canvas with the right button, PanWays times across and back
//                         (an odd number of ways: a pan ending where it began is a click).
//                         Time: the main window's frame while the pan goes on (seconds per frame
//                         drawn, counted from the control table's frame counter and its write
//                         times, the table written every quarter of a second: only tables written
//                         after the pan's first second and before its end count, so neither the
//                         rest before it nor the canvas drawn afresh after it is in the figure).
//                         Counter: fps. The pan's steps come every hundredth of a second (on a
//                         busy machine xdotool gives them less often).
//
//   BM_WindowCost/<row>   what the program costs while a user looks at a screen where little
//                         moves: the process's CPU (all threads, percent of one core), and apart
//                         the main thread's, the engine thread's and llvmpipe's raster threads'
//                         (threadShares: with LP_NUM_THREADS=0 the main thread's is the window's
//                         whole share), and each window's frames a second, over ten seconds after
//                         the screen settled (the control table written once a second). The
//                         rows: 0 a new user's first launch (the welcome screen, the tour not
//                         taken behind it); 1 the welcome screen, the tour taken; 2 the empty
//                         editor with the sidebar's live previews; 3 the empty editor, the sidebar
//                         hidden; 4 the tour's first card with the sidebar it points at hidden;
//                         5 a 10-node animating graph on the canvas; 6 stage mode with four strips
//                         and an output window; 7 a card's inline effect browser open (rows 5-7
//                         with the sidebar hidden, so that each measures what it names); then
//                         the engine's frames a second from the editor's frame-rate badge.
//                         VLR_BENCH_PROGRAM runs another build's program (alternated runs).
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/support/ControlDump.h"
#include "tests/support/LargeWorkspace.h"
#include "tests/support/ProgramDriver.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

// Ways across the canvas and back in each iteration: a second each at least. An odd number: a
// right-button pan that ends where it began is a click, which opens the canvas's menu.
constexpr int PanWays = 9;
// A step of the pan every hundredth of a second, as a mouse moves (most report a hundred times a
// second or more): what the program draws in a second, not the steps it is given, is the figure.
constexpr double PanStep = 0.01;

// The main window's frames as the table last counted them, and when that table was written.
struct FrameCount {
    uint64_t frames = 0;
    double seconds = 0;
};

std::optional<FrameCount> mainFrames(const fs::path& dump) {
    const auto written = [&]() -> std::optional<double> {
        struct stat info {};
        if (stat(dump.c_str(), &info) != 0) return std::nullopt;
        return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    };
    // The table is replaced whole; read again when it was replaced while being read.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto before = written();
        std::optional<uint64_t> frames;
        for (const auto& window : dumpedWindows(dump))
            if (window.id == "main") frames = window.frames;
        const auto after = written();
        if (before && after && *before == *after && frames) return FrameCount{*frames, *after};
    }
    return std::nullopt;
}

int nodeCards(const ProgramDriver& program) {
    int cards = 0;
    for (const auto& control : program.controls())
        if (control.id.rfind("node-", 0) == 0) ++cards;
    return cards;
}

void BM_PanCanvas(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display: run under xvfb-run -a");
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) return state.SkipWithError(missing.c_str());
    const int nodes = int(state.range(0));
    const fs::path root = fs::temp_directory_path() / ("ui-frame-" + std::to_string(nodes)), home = root / "home";
    const std::string name = large_workspace::freshHome(root, nodes);
    if (name.empty()) return state.SkipWithError("the workspace could not be made");

    ProgramDriver program({.folder = root / "program",
                           .home = home,
                           .environment = {{"LP_NUM_THREADS", "2"}, {"VLR_UI_DUMP_INTERVAL", "0.25"}}});
    if (!program.start() || !program.waitFor("canvas", 90)) return state.SkipWithError("the program did not start");
    if (!program.click("menu-File") || !program.click("menu-Open...") || !program.click("fileDialog.entry." + name) ||
        !program.click("fileDialog.confirm") ||
        !program.waitUntil([&] { return nodeCards(program) >= large_workspace::RowLength; }, 300))
        return state.SkipWithError("the workspace did not open");
    const auto canvas = program.waitForStill("canvas");
    if (!canvas) return state.SkipWithError("no canvas");
    const ui::Vec2 middle = canvas->rect.center();
    const float reach = canvas->rect.w / 4;

    uint64_t frames = 0;
    double seconds = 0;
    const auto wallClock = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    for (auto _ : state) {
        program.settle();
        // The pan on a thread of its own; the tables written while it goes on are read here.
        std::atomic<bool> done{false};
        bool panned = false;
        const double started = wallClock();
        std::thread pan([&] {
            panned = program.pan(canvas->window, {middle.x - reach, middle.y}, {middle.x + reach, middle.y}, PanWays, PanStep);
            done = true;
        });
        std::optional<FrameCount> first, last;
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto now = mainFrames(program.dumpFile());
            if (!now || now->seconds < started + 1 || done) continue;
            if (!first) first = now;
            last = now;
        }
        pan.join();
        if (!panned) return state.SkipWithError("the pan did not reach the program");
        if (!first || !last || last->frames <= first->frames || last->seconds <= first->seconds)
            return state.SkipWithError("no frames counted while panning");
        frames += last->frames - first->frames;
        seconds += last->seconds - first->seconds;
        state.SetIterationTime((last->seconds - first->seconds) / double(last->frames - first->frames));
    }
    state.counters["fps"] = double(frames) / seconds;
    program.quit(60);
}
BENCHMARK(BM_PanCanvas)->ArgName("nodes")->Arg(50)->Arg(200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The CPU seconds (user and system) in a /proc stat file; -1 when it cannot be read (gone).
double cpuSeconds(const std::string& statPath) {
    std::ifstream in(statPath);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // utime and stime: the 12th and 13th fields after the name.
    double ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i >= 11) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The CPU seconds of the process and of each of its threads (by thread id, with its name) now.
struct ThreadSeconds {
    struct Thread {
        std::string name;
        double seconds = 0;
    };
    double process = -1;
    std::map<long, Thread> threads;
};

ThreadSeconds threadSeconds(pid_t pid) {
    ThreadSeconds now;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        const double spent = cpuSeconds((entry.path() / "stat").string());
        if (spent >= 0) now.threads[std::stol(entry.path().filename().string())] = {name, spent};
    }
    now.process = cpuSeconds("/proc/" + std::to_string(pid) + "/stat");
    return now;
}

// What the threads spent between two readings, percent of one core, by what they work for. The
// engine thread is named "vlr-engine" (the first started of that name: threads it starts take its
// name); in a build that does not name it, it is the busiest of the threads left with the
// program's own name. llvmpipe's raster threads ("llvmpipe-<n>") serve every GL context of the
// process, the main window's and the engine's alike: they are counted apart, and with
// LP_NUM_THREADS=0 each context is rasterised on the thread that draws it, the main thread's share
// being then the whole of the window's.
struct ThreadShares {
    double process = 0, main = 0, engine = 0, raster = 0;
};

ThreadShares threadShares(pid_t pid, const ThreadSeconds& before, const ThreadSeconds& after, double wall) {
    ThreadShares shares;
    const auto percent = [&](double seconds) { return 100.0 * seconds / wall; };
    shares.process = percent(after.process - before.process);
    const std::string program = after.threads.count(pid) ? after.threads.at(pid).name : std::string();
    std::optional<double> named;
    double unnamedMost = 0;
    for (const auto& [id, thread] : after.threads) {  // by thread id: in the order they started
        const auto earlier = before.threads.find(id);
        const double spent = percent(thread.seconds - (earlier == before.threads.end() ? 0 : earlier->second.seconds));
        if (id == pid) shares.main = spent;
        else if (thread.name == "vlr-engine") named = named.value_or(spent);
        else if (thread.name == program) unnamedMost = std::max(unnamedMost, spent);
        else if (thread.name.rfind("llvmpipe-", 0) == 0) shares.raster += spent;
    }
    shares.engine = named.value_or(unnamedMost);
    return shares;
}

// The program's llvmpipe raster threads: two, as the goals are set, unless LP_NUM_THREADS says
// otherwise (0: each context's drawing is rasterised on the thread that draws, so the window's
// share and the engine's are told apart by their threads alone).
std::string rasterThreads() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    return threads && *threads ? threads : "2";
}

// Each window's frames as the table last counted them, and when that table was written.
struct WindowFrames {
    std::map<std::string, uint64_t> frames;
    double seconds = 0;
};

std::optional<WindowFrames> windowFrames(const fs::path& dump) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        struct stat before {}, after {};
        if (stat(dump.c_str(), &before) != 0) return std::nullopt;
        WindowFrames counted;
        for (const auto& window : dumpedWindows(dump)) counted.frames[window.id] = window.frames;
        if (stat(dump.c_str(), &after) != 0) return std::nullopt;
        if (before.st_ino == after.st_ino && !counted.frames.empty()) {
            counted.seconds = double(after.st_mtim.tv_sec) + double(after.st_mtim.tv_nsec) / 1e9;
            return counted;
        }
    }
    return std::nullopt;
}

struct CostRow {
    const char* name;
    const char* defaults;  // defaults.json; null: none, a new user's
    int nodes;             // a workspace of so many nodes opened first (0: none)
    const char* shown;     // the control that shows once the screen is up
    // What the user does once it is up; false when it did not reach the program.
    std::function<bool(ProgramDriver&)> act;
};

bool hideSidebar(ProgramDriver& program) { return program.click("sidebar-toggle") && program.settle(); }

const CostRow CostRows[] = {
    {"welcome, first launch", nullptr, 0, "welcome-scrim", {}},
    {"welcome, tour taken", R"({"veloran_help_autostarted": true, "veloran_help_completed": true})", 0, "welcome-scrim", {}},
    {"editor, live previews",
     R"({"veloran_help_autostarted": true, "veloran_help_completed": true, "veloran_welcome_enabled": false})", 0,
     "canvas", {}},
    {"editor, sidebar hidden",
     R"({"veloran_help_autostarted": true, "veloran_help_completed": true, "veloran_welcome_enabled": false})", 0,
     "canvas", hideSidebar},
    {"tour card, sidebar hidden", R"({"veloran_welcome_enabled": false})", 0, "canvas", hideSidebar},
    {"10-node graph",
     R"({"veloran_help_autostarted": true, "veloran_help_completed": true, "veloran_welcome_enabled": false})", 10,
     "canvas", hideSidebar},
    {"stage, 4 strips, output window",
     R"({"veloran_help_autostarted": true, "veloran_help_completed": true, "veloran_welcome_enabled": false})", 4,
     "canvas",
     [](ProgramDriver& program) {
         if (!hideSidebar(program) || !program.click("stage-mode-toggle") || !program.waitFor("pop-out-button") ||
             !program.click("pop-out-button"))
             return false;
         return program.waitUntil([&] {
             for (const auto& w : program.windows())
                 if (w.id == "preview-1") return true;
             return false;
         });
     }},
    {"inline effect browser",
     R"({"veloran_help_autostarted": true, "veloran_help_completed": true, "veloran_welcome_enabled": false})", 2,
     "canvas",
     [](ProgramDriver& program) {
         if (!hideSidebar(program)) return false;
         // The effect's card (the right one), selected: its buttons show.
         std::optional<ui::ControlRecord> effect;
         for (const auto& control : program.controls())
             if (control.id == "node-" + control.text && (!effect || control.rect.x > effect->rect.x)) effect = control;
         if (!effect || !program.click(effect->id)) return false;
         std::string swap;
         program.waitUntil([&] {
             for (const auto& control : program.controls())
                 if (control.id.rfind("node-swap-", 0) == 0) swap = control.id;
             return !swap.empty();
         });
         return !swap.empty() && program.click(swap) &&
                program.waitUntil([&] {
                    for (const auto& control : program.controls())
                        if (control.id.rfind("node-swap-popover-", 0) == 0) return true;
                    return false;
                });
     }},
};

void BM_WindowCost(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display: run under xvfb-run -a");
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) return state.SkipWithError(missing.c_str());
    const CostRow& row = CostRows[state.range(0)];
    state.SetLabel(row.name);
    const fs::path root = fs::temp_directory_path() / ("window-cost-" + std::to_string(state.range(0))), home = root / "home";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(home / "config/veloran");
    if (row.defaults) std::ofstream(home / "config/veloran/defaults.json") << row.defaults;
    const std::string name = "graph" + std::to_string(row.nodes) + ".json";
    if (row.nodes && !large_workspace::write(home / name, row.nodes))
        return state.SkipWithError("the workspace could not be made");
    const char* other = std::getenv("VLR_BENCH_PROGRAM");
    ProgramDriver program({.program = other && *other ? fs::path(other) : fs::path(),
                           .folder = root / "program",
                           .home = home,
                           .environment = {{"LP_NUM_THREADS", rasterThreads()}},
                           .dumpInterval = 1.0});
    if (!program.start() || !program.waitFor(row.shown, 120)) return state.SkipWithError("the program did not start");
    if (row.nodes && (!program.click("menu-File") || !program.click("menu-Open...") ||
                      !program.click("fileDialog.entry." + name) || !program.click("fileDialog.confirm") ||
                      !program.waitUntil([&] { return nodeCards(program) >= std::min(row.nodes, 2); }, 120)))
        return state.SkipWithError("the workspace did not open");
    if (row.act && !row.act(program)) return state.SkipWithError("the user's steps did not reach the program");
    // The work of a start (previews made and read, the workspace's first ticks) ends first.
    std::this_thread::sleep_for(std::chrono::seconds(15));
    for (auto _ : state) {
        const auto first = windowFrames(program.dumpFile());
        const ThreadSeconds before = threadSeconds(program.pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const ThreadSeconds after = threadSeconds(program.pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the table written after the ten seconds
        const auto last = windowFrames(program.dumpFile());
        state.SetIterationTime(wall);
        if (before.process < 0 || after.process < 0 || !first || !last || last->seconds <= first->seconds)
            return state.SkipWithError("the program went away");
        const ThreadShares shares = threadShares(program.pid(), before, after, wall);
        state.counters["cpu_percent"] = shares.process;
        state.counters["main_thread_percent"] = shares.main;
        state.counters["engine_thread_percent"] = shares.engine;
        state.counters["raster_threads_percent"] = shares.raster;
        for (const auto& [window, frames] : last->frames)
            if (first->frames.count(window))
                state.counters["fps_" + window] =
                    double(frames - first->frames.at(window)) / (last->seconds - first->seconds);
    }
    // The engine's own rate, from the editor's frame-rate badge (shown while Shift is held; stage
    // mode shows none).
    if (program.keyStrokes({"+shift"}) && program.waitFor("fps-overlay", 5)) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (const auto badge = program.control("fps-overlay"); badge && badge->text.rfind("Engine ", 0) == 0)
            state.counters["engine_fps"] = std::atof(badge->text.c_str() + 7);
    }
    program.keyStrokes({"-shift"});
    program.quit(60);
}
BENCHMARK(BM_WindowCost)->DenseRange(0, int(std::size(CostRows)) - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

VELORAN_BENCHMARK_MAIN()
