#pragma once
// The engine of the front end's benchmarks: started once through the gateway, with this thread as
// the main thread, and stopped after the run by the program's main.
#include "app/client/VeloranEngine.h"
#include "bench/BenchMain.h"
#include "platform/ui/MainQueue.h"

namespace veloran::bench {

inline bool& gatewayEngineStarted() {
    static bool started = false;
    return started;
}

// The running engine, or null when it cannot be initialised.
inline VeloranEngine* gatewayEngine() {
    static VeloranEngine* engine = [] {
        ui::MainQueue::shared().bindToCurrentThread();
        VeloranEngine& e = VeloranEngine::shared();
        if (!e.initialize()) return static_cast<VeloranEngine*>(nullptr);
        e.start();
        e.submit([](VeloranEngine& engine) { engine.setResolution(0); }, nullptr);
        gatewayEngineStarted() = true;
        return &e;
    }();
    return engine;
}

inline int runGatewayBenchmarks(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (gatewayEngineStarted()) VeloranEngine::shared().stop();
    });
}

}  // namespace veloran::bench
