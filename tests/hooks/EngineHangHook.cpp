// A test hook linked only into veloran_engine_hang, the test build of the program: with
// VLR_TEST_HANG_ENGINE=<file>, once the engine runs and that file exists, the gateway's worker makes
// an engine call that never returns. The engine thread is held inside it, as a read that blocks
// holds it, and the worker waits for it, so quitting meets what a hung engine call leaves behind.
// The product has no such hook.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/client/VeloranEngine.h"
#include "engine/runtime/EngineLoop.h"
#include "tests/hooks/TriggerFile.h"

namespace {

std::atomic<bool> hung{false};

// Main thread: once the engine runs, hands the worker the call that never returns.
void hangOnceRunning() {
    VeloranEngine& engine = VeloranEngine::shared();
    if (hung || !engine.isRunning()) return;
    hung = true;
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

struct EngineHangHook {
    EngineHangHook() { testhooks::onTriggerFile("VLR_TEST_HANG_ENGINE", hung, hangOnceRunning); }
};

const EngineHangHook hook;

}  // namespace
