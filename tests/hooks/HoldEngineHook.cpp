// A test hook linked only into veloran_engine_hang, the test build of the program: with
// VLR_TEST_HOLD_ENGINE=<file>, once the engine runs and that file exists, the engine thread runs a
// long job of its own, holding the engine's state as opening a big workspace does (handing the
// driver's turn over between its pieces), until the file is gone (two minutes at most). It says so
// on standard error. The product has no such hook.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/client/VeloranEngine.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/GlTurn.h"
#include "tests/hooks/TriggerFile.h"

namespace {

std::atomic<bool> held{false};

// Main thread: once the engine runs, posts the long job to the engine thread (its tasks run under
// the engine-state lock).
void holdOnceRunning() {
    if (held || !VeloranEngine::shared().isRunning()) return;
    held = true;
    EngineLoop::getInstance()->post([trigger = std::string(std::getenv("VLR_TEST_HOLD_ENGINE"))] {
        std::fprintf(stderr, "test hook: the engine is held\n");
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::error_code error;
        // In pieces, as a big workspace is loaded node after node: the windows draw between them.
        while (std::filesystem::exists(trigger, error) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ofkit::GlTurn::yield();
        }
        std::fprintf(stderr, "test hook: the engine is free\n");
    });
}

struct HoldEngineHook {
    HoldEngineHook() { testhooks::onTriggerFile("VLR_TEST_HOLD_ENGINE", held, holdOnceRunning); }
};

const HoldEngineHook hook;

}  // namespace
