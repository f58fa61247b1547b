// What the audience sees while the performer looks at the graph, in the real program: an output
// window's frames a second with the graph's cards on screen against the same graph with its cards
// panned away, and a recording's frames a second with the cards on screen. Run by hand under a
// display (the workspace is made by an engine in this process; the program runs on an X server of
// its own), on two cores as the goals are set:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a build/bench/bench_output_window
// VLR_BENCH_PROGRAM names another build's program to drive (the before of alternated runs).
//
//   BM_OutputWindow/nodes:N  starts the program (fresh home, LP_NUM_THREADS=2), opens a workspace of
//                        N nodes (tests/support/LargeWorkspace.h: a DirtyPlasma source and rows of
//                        twelve effects, one chain) with File > Open, opens an output window on the
//                        chain's fourth node (the source and three effects above it) from its card's
//                        menu, then twice in turn: zooms to fit (every card the canvas can hold on
//                        screen) and reads the output window's frame-rate badge (Shift held in it)
//                        every half second for fifteen seconds after five to settle; pans the cards
//                        away and reads it the same way. Counters: fps_cards (mean of the readings
//                        with the cards on screen; the badge shows whole frames a second),
//                        fps_away (with the cards away), kept (the first over the second), cards
//                        (cards on screen when zoomed to fit).
//   BM_RecordingWithCards    the same program and a workspace of 10 nodes, zoomed to fit: the output
//                        window records its node for ten seconds (its Record button and the save
//                        dialog). Counter: movie_fps (frames the movie holds, by ffprobe, over the
//                        seconds between the start and the stop).
#include <benchmark/benchmark.h>

#include "bench/BenchEngine.h"
#include "bench/BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LargeWorkspace.h"
#include "tests/support/ProgramDriver.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t OutputNode = 3;  // the chain's fourth node
constexpr double Settle = 5, Measured = 15;

// A program with a workspace of the nodes open and an output window on the output node; null (and
// the reason) when a step failed.
struct Session {
    std::unique_ptr<ProgramDriver> program;
    std::vector<std::string> chain;
    std::string preview;  // the output window's id in the table
    ui::Rect canvas;
};

std::optional<Session> open(int nodes, std::string& failure) {
    if (!std::getenv("DISPLAY")) return failure = "no display: run under xvfb-run -a", std::nullopt;
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) return failure = missing, std::nullopt;
    const fs::path root = fs::temp_directory_path() / ("output-window-" + std::to_string(nodes)), home = root / "home";
    Session session;
    const std::string name = large_workspace::freshHome(root, nodes, &session.chain);
    if (name.empty()) return failure = "the workspace could not be made", std::nullopt;
    ProgramDriver::Options options{.folder = root / "program",
                                   .home = home,
                                   .environment = {{"LP_NUM_THREADS", "2"}, {"VLR_UI_DUMP_INTERVAL", "0.25"}}};
    if (const char* other = std::getenv("VLR_BENCH_PROGRAM")) options.program = other;
    session.program = std::make_unique<ProgramDriver>(options);
    ProgramDriver& program = *session.program;
    if (!program.start() || !program.waitFor("canvas", 90)) return failure = "the program did not start", std::nullopt;
    if (!program.click("menu-File") || !program.click("menu-Open...") || !program.click("fileDialog.entry." + name) ||
        !program.click("fileDialog.confirm"))
        return failure = "the workspace did not open", std::nullopt;
    const auto canvas = program.waitForStill("canvas");
    if (!canvas) return failure = "no canvas", std::nullopt;
    session.canvas = canvas->rect;
    // The output node's card: the first row stands at the top of the graph, above a tall graph's fit.
    const std::string card = "node-picture-" + session.chain[OutputNode];
    for (int attempt = 0; attempt < 8 && !program.waitFor(card, attempt == 0 ? 120 : 10); ++attempt)
        program.pan("main", canvas->rect.center(), {canvas->rect.center().x, canvas->rect.center().y + canvas->rect.h / 3}, 1, 0.01);
    if (!program.click(card, 3) || !program.click("canvas-menu-preview"))
        return failure = "no output window could be opened", std::nullopt;
    if (!program.waitUntil(
            [&] {
                for (const auto& window : program.windows())
                    if (window.id.rfind("preview", 0) == 0) session.preview = window.id;
                return !session.preview.empty() && program.shows("preview-picture");
            },
            60))
        return failure = "the output window shows no picture", std::nullopt;
    return session;
}

int cardsOnScreen(const Session& session) {
    int cards = 0;
    for (const auto& control : session.program->controls())
        if (control.id.rfind("node-picture-", 0) == 0 && control.window == "main" &&
            control.rect.x + control.rect.w > session.canvas.x && control.rect.x < session.canvas.x + session.canvas.w &&
            control.rect.y + control.rect.h > session.canvas.y && control.rect.y < session.canvas.y + session.canvas.h)
            ++cards;
    return cards;
}

// The output window's badge, read every half second over the measured time after settling (Shift
// held in the output window meanwhile): the mean of the readings; -1 when none came.
double badgeFps(Session& session) {
    ProgramDriver& program = *session.program;
    std::this_thread::sleep_for(std::chrono::duration<double>(Settle));
    if (!program.keyStrokes({"+shift"}, session.preview)) return -1;
    std::vector<double> readings;
    const auto end = Clock::now() + std::chrono::duration<double>(Measured + 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the badge's first second
    const std::regex engine("Engine (-?[0-9]+) FPS");
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::smatch match;
        if (const auto badge = program.control("preview-fps"); badge && std::regex_search(badge->text, match, engine))
            readings.push_back(std::stod(match[1]));
    }
    program.keyStrokes({"-shift"}, session.preview);
    double sum = 0;
    for (double reading : readings) sum += reading;
    return readings.empty() ? -1 : sum / double(readings.size());
}

bool zoomToFit(Session& session) { return session.program->click("action-bar-zoom-fit") && session.program->settle(); }

// Pans the canvas by its width: the fitted cards go off screen.
bool panAway(Session& session) {
    const ui::Rect& c = session.canvas;
    return session.program->pan("main", {c.x + 20, c.y + c.h / 2}, {c.x + c.w - 20, c.y + c.h / 2}, 1, 0.01) &&
           session.program->pan("main", {c.x + 20, c.y + c.h / 2}, {c.x + c.w - 20, c.y + c.h / 2}, 1, 0.01) &&
           session.program->settle();
}

void BM_OutputWindow(benchmark::State& state) {
    std::string failure;
    auto session = open(int(state.range(0)), failure);
    if (!session) return state.SkipWithError(failure.c_str());
    std::vector<double> withCards, away;
    int cards = 0;
    for (auto _ : state) {
        if (!zoomToFit(*session)) return state.SkipWithError("the zoom to fit did not take");
        cards = std::max(cards, cardsOnScreen(*session));
        withCards.push_back(badgeFps(*session));
        if (!panAway(*session)) return state.SkipWithError("the pan did not take");
        away.push_back(badgeFps(*session));
        state.SetIterationTime(1.0 / std::max(withCards.back(), 0.01));
    }
    session->program->quit(60);
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (double value : values) sum += value;
        return values.empty() ? 0 : sum / double(values.size());
    };
    const double on = mean(withCards), off = mean(away);
    state.counters["fps_cards"] = on;
    state.counters["fps_away"] = off;
    state.counters["kept"] = off > 0 ? on / off : 0;
    state.counters["cards"] = cards;
}
BENCHMARK(BM_OutputWindow)->ArgName("nodes")->Arg(10)->Arg(50)->Arg(200)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecordingWithCards(benchmark::State& state) {
    std::string failure;
    auto session = open(10, failure);
    if (!session) return state.SkipWithError(failure.c_str());
    ProgramDriver& program = *session->program;
    double fps = 0;
    for (auto _ : state) {
        if (!zoomToFit(*session)) return state.SkipWithError("the zoom to fit did not take");
        std::this_thread::sleep_for(std::chrono::duration<double>(Settle));
        // The Record button shows while the pointer moves over the window.
        if (!program.clickAt(session->preview, {100, 60}) || !program.click("preview-record") ||
            !program.click("fileDialog.confirm") || !program.waitFor("preview-stop"))
            return state.SkipWithError("the recording did not start");
        const auto started = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        if (!program.click("preview-stop")) return state.SkipWithError("the recording did not stop");
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        fs::path movie;
        program.waitUntil(
            [&] {
                for (const auto& entry : fs::directory_iterator(program.home()))
                    if (entry.path().filename().string().rfind("Recording_", 0) == 0 && entry.path().extension() == ".mov")
                        movie = entry.path();
                return !movie.empty() && veloran::bench::framesIn(movie.string()) > 0;
            },
            60);
        if (movie.empty()) return state.SkipWithError("no movie");
        fps = double(veloran::bench::framesIn(movie.string())) / seconds;
        state.SetIterationTime(seconds);
    }
    program.quit(60);
    state.counters["movie_fps"] = fps;
}
BENCHMARK(BM_RecordingWithCards)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

VELORAN_BENCHMARK_MAIN()
