// The bridge's life-cycle calls and generic release functions.
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/persistence/ConfigService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/Recordings.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/kit/ofLog.h"

namespace bridge {

void reportFailedCall(const std::string& error) { ofLogError("Bridge", "A queued call failed: %s", error.c_str()); }

char* copyString(const std::string& text) { return strdup(text.c_str()); }

}  // namespace bridge

extern "C" {

bool vlr_initialize(void) {
    std::set_terminate(engineTerminateHandler);
    try {
        return EngineLoop::getInstance()->bootstrap();
    } catch (const std::exception& e) {
        ofLogError("Bridge", "Engine start-up failed: %s", e.what());
    } catch (...) {
        ofLogError("Bridge", "Engine start-up failed with an unknown exception");
    }
    return false;
}

void vlr_start_engine_thread(void) { EngineLoop::getInstance()->start(); }

void vlr_stop_engine_thread(void) {
    EngineLoop* loop = EngineLoop::getInstance();
    loop->stop();
    // Every movie still open is finished before the engine counts as stopped (from the engine
    // thread itself the loop only ends after this tick: its caller goes on).
    if (!loop->isEngineThread()) Recordings::getInstance()->finishAll();
}

bool vlr_save_configuration(void) {
    EngineLoop* loop = EngineLoop::getInstance();
    if (!loop->isInitialized() || loop->isRunning()) return false;
    return ConfigService::getInstance()->saveConfigToPath(ConfigService::defaultConfigPath());
}

float vlr_get_engine_fps(void) { return EngineLoop::getInstance()->getFps(); }

void vlr_free_string(char* string) { std::free(string); }

}  // extern "C"
