// The engine client's operations of the source controls, strands, recordings and community that do
// more than one bridge call (the others are defined with their declarations, VeloranEngine.h).
#include <filesystem>
#include <system_error>

#include "app/client/VeloranEngine.h"

using namespace bridgevalues;

namespace {

// The answer to a share that could not be sent because the engine thread does not run.
constexpr const char* EngineNotRunning = "Engine not running";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Community: feed, vote and fetch return at once (the bridge answers on a thread of its own); a
// share first waits for the engine thread to serialise the strand, so the worker sends it. Every
// reply is made into front-end values on the bridge's thread, its texts released there (a reply
// the main queue never runs, at quit, leaves nothing behind), and posted to the main queue.

void VeloranEngine::sendShare(const std::string& nodeId, const std::string& title, const std::string& description,
                              const std::string& author, const std::optional<std::vector<uint8_t>>& previewPng) {
    GatewayWorker::Job job;
    job.run = [=] {
        const bool hasPreview = previewPng && !previewPng->empty();
        vlr_share_strand(nodeId.c_str(), title.c_str(), description.c_str(), author.c_str(),
                         hasPreview ? previewPng->data() : nullptr,
                         hasPreview ? narrow(static_cast<int64_t>(previewPng->size())) : 0, &shareTrampoline);
    };
    job.drop = [] {
        postToMain([] { shared().shares_.deliver(Error{.localizedDescription = EngineNotRunning}); });
    };
    worker_.submit(std::move(job));
}

void VeloranEngine::shareTrampoline(int ok, char* replyText) {
    postToMain([reply = textReply(ok, replyText)] { shared().shares_.deliver(reply); });
}

void VeloranEngine::feedTrampoline(int ok, VLRSharedStrandInfo* records, int count, int totalPages) {
    postToMain([reply = feedReply(ok, records, count, totalPages)] { shared().feeds_.deliver(reply); });
}

void VeloranEngine::voteTrampoline(int ok, int upvotes, int downvotes, int score, char* userVote) {
    postToMain([reply = voteReply(ok, upvotes, downvotes, score, userVote)] { shared().votes_.deliver(reply); });
}

void VeloranEngine::fetchTrampoline(int ok, char* replyText) {
    postToMain([reply = textReply(ok, replyText)] { shared().fetches_.deliver(reply); });
}

// ---------------------------------------------------------------------------------------------
// Source controls

std::optional<LibrarySourceState> VeloranEngine::getLibrarySourceState(const std::string& id) {
    VLRLibrarySourceState record = vlr_get_library_source_state(id.c_str());
    auto state = LibrarySourceState::fromRecord(record);
    vlr_free_string(record.libraryFileId);
    return state;
}

std::optional<TextSourceState> VeloranEngine::getTextSourceState(const std::string& id) {
    VLRTextSourceState record = vlr_get_text_source_state(id.c_str());
    auto state = TextSourceState::fromRecord(record);
    vlr_free_string(record.text);
    vlr_free_string_array(record.fontNames, record.fontCount);
    return state;
}

std::optional<IconSourceState> VeloranEngine::getIconSourceState(const std::string& id) {
    VLRIconSourceState record = vlr_get_icon_source_state(id.c_str());
    auto state = IconSourceState::fromRecord(record);
    vlr_free_icon_source_state(&record);
    return state;
}

// ---------------------------------------------------------------------------------------------
// Strands

std::optional<std::filesystem::path> VeloranEngine::getStrandsDirectory() {
    const Text folder = takeText(vlr_get_strands_directory());
    if (!folder) return std::nullopt;
    std::filesystem::path path(*folder);
    std::error_code ignored;  // an existing folder is no error; a folder that cannot be made shows later
    std::filesystem::create_directories(path, ignored);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Recordings: started and switched by the worker; a stop is sent by the worker and answered from
// the recorder's thread through the main queue, once per stop.

VeloranEngine::TextResult VeloranEngine::startRecording(const std::string& nodeId, const std::string& path,
                                                        const std::string& codec, float fps) {
    return queued<TextResult>("startRecording", [&]() -> TextResult {
        char* error = nullptr;
        if (auto id = takeText(vlr_start_recording(nodeId.c_str(), path.c_str(), codec.c_str(), fps, &error))) {
            takeText(error);
            return *id;
        }
        return Error{.localizedDescription = takeText(error).value_or("The recording could not start")};
    });
}

void VeloranEngine::stopRecording(const std::string& recordingId, RecordingFinished done) {
    recordingStops_[recordingId].push_back(std::move(done));
    GatewayWorker::Job job;
    // A stop the worker no longer takes is sent at once: the engine answers it all the same.
    job.run = job.drop = [recordingId] { vlr_stop_recording(recordingId.c_str(), &recordingFinishedTrampoline); };
    worker_.submit(std::move(job));
}

void VeloranEngine::recordingFinishedTrampoline(const char* recordingId, bool ok, const char* error, uint64_t dropped) {
    postToMain([id = std::string(recordingId ? recordingId : ""), ok, why = std::string(error ? error : ""), dropped] {
        auto& stops = shared().recordingStops_;
        auto waiting = stops.find(id);
        if (waiting == stops.end() || waiting->second.empty()) return;
        RecordingFinished done = std::move(waiting->second.front());
        waiting->second.erase(waiting->second.begin());
        if (waiting->second.empty()) stops.erase(waiting);
        if (done) done(ok, why, dropped);
    });
}
