// Test hooks linked only into veloran_engine_hang, the test build of the program. The product has
// no such hooks.
// - VLR_TEST_HANG_ENGINE=<file>: once the engine runs and that file exists, the gateway's worker
//   makes an engine call that never returns. The engine thread is held inside it, as a read that
//   blocks holds it, and the worker waits for it, so quitting meets what a hung engine call leaves
//   behind.
// - VLR_TEST_HOLD_ENGINE=<file>: once the engine runs and that file exists, the engine thread runs
//   a long job of its own, holding the engine's state as a big workspace being opened does, until
//   the file is gone (two minutes at most).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/client/VeloranEngine.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/ui/MainQueue.h"

namespace {

bool exists(const std::string& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// Main thread: once the engine runs, hands the worker the call that never returns.
void hangOnceRunning(std::atomic<bool>& done) {
    VeloranEngine& engine = VeloranEngine::shared();
    if (done || !engine.isRunning()) return;
    done = true;
    engine.submit(
        [](VeloranEngine&) {
            std::fprintf(stderr, "test hook: an engine call that never returns\n");
            EngineLoop::getInstance()->runSync([] {
                for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
            });
            return true;
        },
        [](bool) {});
}

// Main thread: once the engine runs, posts the long job to the engine thread.
void holdOnceRunning(std::atomic<bool>& done, const std::string& trigger) {
    if (done || !VeloranEngine::shared().isRunning()) return;
    done = true;
    EngineLoop::getInstance()->post([trigger] {
        std::fprintf(stderr, "test hook: the engine is held\n");
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (exists(trigger) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::fprintf(stderr, "test hook: the engine is free\n");
    });
}

// Watches for the trigger file named by the variable and then runs `act` on the main thread.
template <class Act>
void watch(const char* variable, std::atomic<bool>& done, Act act) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return;
    std::thread([trigger = std::string(value), &done, act] {
        while (!done) {
            if (exists(trigger)) ui::MainQueue::shared().post([trigger, &done, act] { act(done, trigger); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }).detach();
}

std::atomic<bool> hung{false}, held{false};

struct EngineHooks {
    EngineHooks() {
        watch("VLR_TEST_HANG_ENGINE", hung, [](std::atomic<bool>& done, const std::string&) { hangOnceRunning(done); });
        watch("VLR_TEST_HOLD_ENGINE", held, holdOnceRunning);
    }
};

const EngineHooks hooks;

}  // namespace
