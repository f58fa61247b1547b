// The bridge's browser previews: made, destroyed and rendered on the engine thread; the input
// source is chosen from any thread.
#include <string>

#include "engine/runtime/BrowserPreviews.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"

extern "C" {

char* vlr_create_preview(int type, bool isSource) {
    return bridge::runOnEngineThread(
        [&]() -> char* {
            const std::string id = BrowserPreviews::getInstance()->create(type, isSource);
            return id.empty() ? nullptr : bridge::copyString(id);
        },
        static_cast<char*>(nullptr));
}

void vlr_destroy_preview(const char* previewId) {
    if (!previewId) return;
    const std::string id = previewId;
    bridge::runOnEngineThread([&] { BrowserPreviews::getInstance()->destroy(id); });
}

void vlr_destroy_all_previews(void) {
    bridge::runOnEngineThread([] { BrowserPreviews::getInstance()->destroyAll(); });
}

void vlr_set_preview_source_id(const char* sourceId) {
    BrowserPreviews::getInstance()->setPreviewSourceId(sourceId ? sourceId : "");
}

}  // extern "C"
