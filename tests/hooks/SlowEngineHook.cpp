// A test hook linked only into veloran_engine_hang, the test build of the program: with
// VLR_TEST_SLOW_ENGINE=<file>, once the engine runs and that file exists, and once the background
// work queued before then (the browsers' previews) has run, every engine tick takes 0.4 s more (or
// the milliseconds the file holds, a whole number), as when the engine is busy with other work (a
// large graph on two cores): its pictures come well after the front end asked for them. It says so
// on standard error. The product has no such hook.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/client/VeloranEngine.h"
#include "engine/model/EngineQueue.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/GlTurn.h"
#include "tests/hooks/TriggerFile.h"

namespace {

std::atomic<bool> asked{false};
// Read from the trigger file when it is found.
std::atomic<long> pauseMs{400};

// A task of each tick: the engine thread is away for the pause, as when it renders, without the
// engine-state lock the task runs under (so direct calls wait no longer than with a busy engine)
// and without the driver's turn (which a busy engine hands over between its passes: the windows
// draw meanwhile). The tick plans its passes after the pause: a look told during the pause is
// drawn for at its end, and the pause's start is said, so a test can act in a tick that has not
// planned yet.
void slowTick() {
    std::fprintf(stderr, "test hook: a slow tick pauses\n");
    auto& state = EngineLoop::getInstance()->stateMutex();
    state.unlock();
    {
        // A quit begun meanwhile ends the pause, as it ends a busy tick's remaining passes: the
        // tests time the program's quitting, not this hook's pauses stretched by a loaded machine.
        const ofkit::GlTurn::Released away;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs.load());
        while (!engineStopping() && EngineLoop::getInstance()->isRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    state.lock();
    EngineLoop::getInstance()->post(slowTick);  // runs in the next tick
}

// Main thread: once the engine runs, after the background jobs queued so far.
void slowOnceRunning() {
    VeloranEngine& engine = VeloranEngine::shared();
    if (asked || !engine.isRunning()) return;
    asked = true;
    std::ifstream trigger(std::getenv("VLR_TEST_SLOW_ENGINE"));
    if (long ms = 0; trigger >> ms && ms > 0) pauseMs = ms;
    engine.submitBackground([](VeloranEngine&) { return true; },
                            [](bool) {
                                std::fprintf(stderr, "test hook: every engine tick is slow from now on (%ld ms more)\n",
                                             pauseMs.load());
                                EngineLoop::getInstance()->post(slowTick);
                            });
}

struct SlowEngineHook {
    SlowEngineHook() { testhooks::onTriggerFile("VLR_TEST_SLOW_ENGINE", asked, slowOnceRunning); }
};

const SlowEngineHook hook;

}  // namespace
