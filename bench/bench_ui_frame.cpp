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
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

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

}  // namespace

VELORAN_BENCHMARK_MAIN()
