// A test hook linked only into veloran_engine_hang, the test build of the program: with
// VLR_TEST_SLOW_ENGINE=<file>, once the engine runs and that file exists, and once the background
// work queued before then (the browsers' previews) has run, every engine tick takes 0.4 s more, as
// when the engine is busy with other work: its pictures come well after the front end asked for
// them. It says so on standard error. The product has no such hook.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/client/VeloranEngine.h"
#include "engine/runtime/EngineLoop.h"
#include "tests/hooks/TriggerFile.h"

namespace {

constexpr std::chrono::milliseconds Pause{400};
std::atomic<bool> asked{false};

// A task of each tick: the engine thread is away for the pause, as when it renders, without the
// engine-state lock the task runs under (so direct calls wait no longer than with a busy engine).
void slowTick() {
    auto& state = EngineLoop::getInstance()->stateMutex();
    state.unlock();
    std::this_thread::sleep_for(Pause);
    state.lock();
    EngineLoop::getInstance()->post(slowTick);  // runs in the next tick
}

// Main thread: once the engine runs, after the background jobs queued so far.
void slowOnceRunning() {
    VeloranEngine& engine = VeloranEngine::shared();
    if (asked || !engine.isRunning()) return;
    asked = true;
    engine.submitBackground([](VeloranEngine&) { return true; },
                            [](bool) {
                                std::fprintf(stderr, "test hook: every engine tick is slow from now on\n");
                                EngineLoop::getInstance()->post(slowTick);
                            });
}

struct SlowEngineHook {
    SlowEngineHook() { testhooks::onTriggerFile("VLR_TEST_SLOW_ENGINE", asked, slowOnceRunning); }
};

const SlowEngineHook hook;

}  // namespace
