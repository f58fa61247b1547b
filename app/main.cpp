// Veloran's entry point. The editor's windows are not built yet: for now the program starts the
// engine in its hidden OpenGL window, lets the engine thread tick for a few seconds (or until
// Ctrl-C), reports the frame rate once a second and stops the engine.
//
//   veloran                 runs 5 seconds
//   veloran --seconds N     runs N seconds; 0 runs until Ctrl-C
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/runtime/bridge/veloran_bridge.h"

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) { interrupted = true; }

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || value < 0) {
                std::fprintf(stderr, "veloran: --seconds needs a number of seconds (0: until Ctrl-C)\n");
                return 2;
            }
            seconds = value;
        }
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("Veloran: the editor is not built yet; starting the engine alone.\n");
    std::fflush(stdout);
    if (!vlr_initialize()) {
        std::fprintf(stderr, "Veloran: Failed to initialize engine (see the log above).\n");
        return 1;
    }
    std::printf("Veloran: engine initialised (hidden OpenGL window, services, configuration, strings).\n");
    vlr_start_engine_thread();
    if (seconds > 0)
        std::printf("Veloran: engine thread running for %.0f s; Ctrl-C stops it earlier.\n", seconds);
    else
        std::printf("Veloran: engine thread running; Ctrl-C stops it.\n");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastReport = start;
    while (!interrupted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto now = Clock::now();
        if (seconds > 0 && std::chrono::duration<double>(now - start).count() >= seconds) break;
        if (now - lastReport >= std::chrono::seconds(1)) {
            lastReport = now;
            std::printf("Veloran: engine at %.1f frames per second\n", vlr_get_engine_fps());
            std::fflush(stdout);
        }
    }

    std::printf("Veloran: stopping the engine\n");
    std::fflush(stdout);
    vlr_stop_engine_thread();
    std::printf("Veloran: engine stopped\n");
    return 0;
}
