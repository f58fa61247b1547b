#pragma once
// A real engine behind the views a harness draws: the engine initialised (once per process) and
// started with an empty graph and small frames, driven through the front end's engine client,
// which reaches it only through the bridge. Include from front-end tests (they link veloran_app).
//
//   ImGuiHarness harness(ImGuiHarness::FrontEnd{});
//   HarnessEngine engine(harness);
//   harness.draw = [&] { ... a view that calls VeloranEngine::shared() ... };
//   engine.framesUntil([&] { return nodeAdded; });
//
// The harness's frames run the main queue's due tasks first, as the window loop does, so the
// engine client's completions and events reach the views between frames.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>

#include "app/client/VeloranEngine.h"
#include "platform/ui/MainQueue.h"
#include "tests/support/ImGuiHarness.h"

class HarnessEngine {
public:
    explicit HarnessEngine(ImGuiHarness& harness) : harness_(harness) {
        ui::MainQueue::shared().bindToCurrentThread();
        if (!engine().initialize()) {
            ADD_FAILURE() << "the engine did not start: run under xvfb-run -a";
            return;
        }
        engine().start();
        await([](VeloranEngine& e) {
            e.clearGraph();
            e.setResolution(0);  // small frames for the software renderer
        });
        framesFor(0.05);  // the set-up's events
    }
    ~HarnessEngine() {
        engine().stop();
        framesFor(0.05);
        engine().registerGraphChangedCallback(nullptr);
    }
    HarnessEngine(const HarnessEngine&) = delete;
    HarnessEngine& operator=(const HarnessEngine&) = delete;

    static VeloranEngine& engine() { return VeloranEngine::shared(); }
    bool running() const { return engine().isRunning(); }

    // Frames until the condition holds; false after `seconds`.
    bool framesUntil(const std::function<bool()>& done, double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness_.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void framesFor(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        framesUntil([&] { return std::chrono::steady_clock::now() > end; }, seconds + 1);
    }

    // Runs the job on the engine client's worker and frames until its completion ran.
    template <class Job, class R = std::invoke_result_t<Job&, VeloranEngine&>>
    R await(Job job) {
        bool done = false;
        if constexpr (std::is_void_v<R>) {
            engine().submit(std::move(job), [&] { done = true; });
            EXPECT_TRUE(framesUntil([&] { return done; })) << "a job did not complete";
        } else {
            std::optional<R> result;
            engine().submit(std::move(job), [&](R value) {
                result = std::move(value);
                done = true;
            });
            EXPECT_TRUE(framesUntil([&] { return done; })) << "a job did not complete";
            return result ? std::move(*result) : R();
        }
    }

private:
    ImGuiHarness& harness_;
};
