// The bridge's recordings: started, switched and stopped on the engine thread; asked about from
// any thread.
#include <string>

#include "engine/runtime/Recordings.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"

extern "C" {

// Starts a recording and returns its id as a copied string, which the other calls take to switch
// the node, stop or ask. A start, switch or stop that the engine no longer accepts falls back to a
// failure result, so the caller still gets an answer. The question alone goes straight to
// Recordings on the caller's thread.
char* vlr_start_recording(const char* nodeId, const char* path, const char* codec, float fps, char** outError) {
    if (outError) *outError = nullptr;
    if (!nodeId || !path) {
        if (outError) *outError = bridge::copyString("No node or file to record");
        return nullptr;
    }
    const std::string node = nodeId, file = path, kind = codec ? codec : "h264";
    auto started = bridge::runOnEngineThread(
        [&] { return Recordings::getInstance()->start(node, file, kind, fps); },
        Recordings::Started{{}, "The engine stopped before the recording started"});
    // An empty id marks failure for a refused start and for the fallback alike, so either reason
    // reaches outError.
    if (started.id.empty()) {
        if (outError) *outError = bridge::copyString(started.error);
        return nullptr;
    }
    return bridge::copyString(started.id);
}

bool vlr_set_recording_node(const char* recordingId, const char* nodeId) {
    if (!recordingId || !nodeId) return false;
    const std::string recording = recordingId, node = nodeId;
    return bridge::runOnEngineThread([&] { return Recordings::getInstance()->setNode(recording, node); }, false);
}

void vlr_stop_recording(const char* recordingId, VLRRecordingFinishedCallback callback) {
    const std::string recording = recordingId ? recordingId : "";
    // The report owns copies of the id and callback, so it can outlive this call. The strings it
    // passes are only lent for the callback's duration.
    auto report = [recording, callback](bool ok, const std::string& error, uint64_t dropped) {
        if (callback) callback(recording.c_str(), ok, ok ? nullptr : error.c_str(), dropped);
    };
    if (!bridge::runOnEngineThread([&] { Recordings::getInstance()->stop(recording, report); }))
        report(false, "The engine stopped before the recording was stopped", 0);
}

bool vlr_is_recording(const char* recordingId) {
    return recordingId && Recordings::getInstance()->isRecording(recordingId);
}

}  // extern "C"
