// The bridge's life-cycle calls and generic release functions.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/persistence/LibraryService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/Recordings.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofLog.h"

namespace bridge {

void reportFailedCall(const std::string& error) { ofLogError("Bridge", "A queued call failed: %s", error.c_str()); }

char* copyString(const std::string& text) { return strdup(text.c_str()); }

ThreadGroup& webRequests() {
    static ThreadGroup* requests = new ThreadGroup("Web requests");  // stopped, never destroyed
    return *requests;
}

}  // namespace bridge

namespace {

// The terminate handler installed, then the loop's start-up step; a failure is logged.
bool startEngine(bool (EngineLoop::*step)()) {
    std::set_terminate(engineTerminateHandler);
    try {
        return (EngineLoop::getInstance()->*step)();
    } catch (const std::exception& e) {
        EngineLoop::getInstance()->failStartup(std::string("Engine start-up failed: ") + e.what());
    } catch (...) {
        EngineLoop::getInstance()->failStartup("Engine start-up failed with an unknown exception");
    }
    return false;
}

}  // namespace

extern "C" {

bool vlr_initialize(void) { return startEngine(&EngineLoop::bootstrap); }

bool vlr_begin_initialize(void) { return startEngine(&EngineLoop::beginBootstrap); }

static_assert(static_cast<int>(EngineLoop::StartupState::running) == VLR_STARTUP_RUNNING &&
              static_cast<int>(EngineLoop::StartupState::ready) == VLR_STARTUP_READY &&
              static_cast<int>(EngineLoop::StartupState::failed) == VLR_STARTUP_FAILED &&
              static_cast<int>(EngineLoop::StartupState::cancelled) == VLR_STARTUP_CANCELLED);

VLRStartupProgress vlr_get_startup_progress(void) {
    const CataloguePreviewProgress& previews = cataloguePreviewProgress();
    VLRStartupProgress progress{};
    progress.state = static_cast<int>(EngineLoop::getInstance()->startupState());
    progress.previewsTotal = previews.total.load();
    progress.previewsDone = std::min(previews.done.load(), progress.previewsTotal);
    progress.previewsRendered = std::min(previews.rendered.load(), progress.previewsDone);
    return progress;
}

char* vlr_get_startup_error(void) {
    const std::string error = EngineLoop::getInstance()->startupError();
    return error.empty() ? nullptr : bridge::copyString(error);
}

void vlr_cancel_initialize(void) { EngineLoop::getInstance()->cancelBootstrap(); }

void vlr_start_engine_thread(void) { EngineLoop::getInstance()->start(); }

void vlr_stop_engine_drawing(void) { EngineLoop::getInstance()->stopDrawing(); }

void vlr_stop_engine_thread(void) {
    EngineLoop* loop = EngineLoop::getInstance();
    loop->stop();
    // Every movie still open is finished before the engine counts as stopped (from the engine
    // thread itself the loop only ends after this tick: its caller goes on).
    if (!loop->isEngineThread()) Recordings::getInstance()->finishAll();
    // The web requests and the clip library's transfers end with the engine: none runs on, nor
    // calls back, once it has stopped.
    if (!loop->isEngineThread()) ThreadGroup::stop({&bridge::webRequests(), &LibraryService::getInstance()->jobs()});
}

bool vlr_save_configuration(void) {
    EngineLoop* loop = EngineLoop::getInstance();
    if (!loop->isInitialized() || loop->isRunning()) return false;
    return ConfigService::getInstance()->saveConfigToPath(ConfigService::defaultConfigPath());
}

bool vlr_flush_configuration(void) { return ConfigService::getInstance()->flushSaves(); }

void vlr_register_configuration_not_saved_callback(VLRConfigurationNotSavedCallback callback) {
    if (!callback) return ConfigService::getInstance()->setSaveFailureHandler(nullptr);
    ConfigService::getInstance()->setSaveFailureHandler(
        [callback](const std::string& reason) { callback(bridge::copyString(reason)); });
}

float vlr_get_engine_fps(void) { return EngineLoop::getInstance()->getFps(); }

void vlr_free_string(char* string) { std::free(string); }

}  // extern "C"
