// The movie player's decode and upload at 720p and 1080p H.264, beside the ffmpeg tool decoding the
// same file (`ffmpeg -benchmark -i F -f null -`, and again converting to RGBA as the player does).
// Run by hand under a display: xvfb-run -a build/bench/bench_movie
//
//   BM_Player/H   one frame of the player: the clock steps a frame, the decoder's frame is waited for
//                 and uploaded, glFinish; ms_per_frame is wall time, cpu_ms_per_frame the processor
//                 time of all the process's threads (steadier on a busy machine)
// The test movies are made with the ffmpeg tool in a temporary folder, removed at the end. After the
// runs a table gives each size's milliseconds per frame and the ratio to ffmpeg's.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofGLUtils.h"
#include "platform/media/IOSurfaceVideoPlayer.h"
#include "platform/media/MediaClock.h"

namespace fs = std::filesystem;

namespace {

constexpr int Frames = 240;
constexpr int Rate = 30;
constexpr std::array<std::array<int, 2>, 2> Sizes{{{1280, 720}, {1920, 1080}}};

fs::path& folder() {
    static fs::path path;
    return path;
}

std::string moviePath(int height) { return (folder() / ("movie-" + std::to_string(height) + ".mp4")).string(); }

bool makeMovie(int width, int height) {
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=" + std::to_string(width) + "x" +
                                std::to_string(height) + ":r=" + std::to_string(Rate) + " -frames:v " +
                                std::to_string(Frames) + " -c:v libx264 -pix_fmt yuv420p \"" + moviePath(height) +
                                "\" >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The ffmpeg tool's wall-clock milliseconds per frame decoding the file (with extra arguments
// before the output), from its -benchmark line; 0 when it could not run.
double ffmpegMsPerFrame(const std::string& path, const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -benchmark -i \"" + path + "\" " + arguments + " -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::string output;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) output += buffer.data();
    pclose(pipe);
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("rtime=([0-9.]+)s"))) return 0;
    return std::stod(match[1].str()) * 1000.0 / Frames;
}

// Processor time of the whole process (every thread), in milliseconds.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

struct Result {
    double player = 0, ffmpeg = 0, ffmpegRgba = 0;
};

std::map<int, Result>& results() {
    static std::map<int, Result> table;
    return table;
}

void BM_Player(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    IOSurfaceVideoPlayer player;
    if (!player.load(moviePath(height))) return state.SkipWithError("the test movie does not load");
    double clock = 0;
    media::setClock([&clock] { return clock; });
    player.play();
    player.updateTexture();
    glFinish();
    int frame = 0;
    std::chrono::duration<double, std::milli> waiting{0};
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (++frame >= Frames - 1) {  // start over before the end pauses the player
            player.setPosition(0);
            player.play();
            frame = 0;
        }
        clock += 1.0 / Rate;
        const auto before = std::chrono::steady_clock::now();
        player.waitForDecoder(5.0);
        waiting += std::chrono::steady_clock::now() - before;
        player.updateTexture();
        glFinish();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    media::setClock({});
    const double ms = state.iterations() > 0 ? spent.count() / static_cast<double>(state.iterations()) : 0;
    state.counters["ms_per_frame"] = ms;
    // The processor time of every thread of the player (decoder, GL driver) per frame: what a
    // frame costs whatever else the machine runs.
    state.counters["cpu_ms_per_frame"] =
        state.iterations() > 0 ? (processCpuMs() - cpuStart) / static_cast<double>(state.iterations()) : 0;
    state.counters["ms_waiting"] = state.iterations() > 0 ? waiting.count() / static_cast<double>(state.iterations()) : 0;
    results()[height].player = ms;
}

void printTable() {
    std::printf("\n%-6s %12s %14s %14s %12s\n", "size", "player ms", "ffmpeg ms", "ffmpeg rgba ms", "ratio rgba");
    for (auto& [height, r] : results()) {
        r.ffmpeg = ffmpegMsPerFrame(moviePath(height), "");
        r.ffmpegRgba = ffmpegMsPerFrame(moviePath(height), "-pix_fmt rgba");
        std::printf("%-6s %12.3f %14.3f %14.3f %12.2f\n", (std::to_string(height) + "p").c_str(), r.player, r.ffmpeg,
                    r.ffmpegRgba, r.ffmpegRgba > 0 ? r.player / r.ffmpegRgba : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    veloran::support::isolateFolders("veloran-bench");
    benchmark::Initialize(&argc, argv);
    folder() = fs::temp_directory_path() / ("veloran-bench-movie-" + std::to_string(::getpid()));
    fs::create_directories(folder());
    for (const auto& size : Sizes)
        if (!makeMovie(size[0], size[1])) std::fprintf(stderr, "could not make the %dp test movie\n", size[1]);

    ofGLFWWindowSettings settings;
    settings.setSize(64, 64);
    settings.setGLVersion(3, 2);
    settings.visible = false;
    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    if (!window) {
        std::fprintf(stderr, "no OpenGL window: run under xvfb-run -a\n");
        return 1;
    }
    window->makeCurrent();
    for (const auto& size : Sizes)
        benchmark::RegisterBenchmark("BM_Player", BM_Player)->Arg(size[1])->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
    return 0;
}
