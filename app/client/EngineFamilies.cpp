// The engine client's operations of the source controls, audio, MIDI, clip library, strands and
// community (the queued ones inside queued<R>(...)).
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

void VeloranEngine::sendFeed(int64_t page, int64_t pageSize, const std::string& voterId) {
    vlr_fetch_strand_feed(narrow(page), narrow(pageSize), voterId.c_str(), &feedTrampoline);
}

void VeloranEngine::sendVote(const std::string& slug, const std::string& voterId, const std::string& vote) {
    vlr_vote_strand(slug.c_str(), voterId.c_str(), vote.c_str(), &voteTrampoline);
}

void VeloranEngine::sendFetch(const std::string& slug) {
    vlr_fetch_shared_strand(slug.c_str(), &fetchTrampoline);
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
// Graph edit of the library

VeloranEngine::Text VeloranEngine::addLibraryVideoSource(const std::string& libraryFileId) {
    return queued<Text>("addLibraryVideoSource",
                        [&] { return takeText(vlr_add_library_video_source(libraryFileId.c_str())); });
}

// ---------------------------------------------------------------------------------------------
// Source controls

std::optional<FileSourceState> VeloranEngine::getFileSourceState(const std::string& id) {
    return FileSourceState::fromRecord(vlr_get_file_source_state(id.c_str()));
}
void VeloranEngine::setFileSourceVolume(const std::string& id, float volume) {
    vlr_set_file_source_volume(id.c_str(), volume);
}
void VeloranEngine::setFileSourceSpeed(const std::string& id, float speed) {
    vlr_set_file_source_speed(id.c_str(), speed);
}
void VeloranEngine::setFileSourcePosition(const std::string& id, float position) {
    queued<void>("setFileSourcePosition", [&] { vlr_set_file_source_position(id.c_str(), position); });
}
void VeloranEngine::setFileSourceMuted(const std::string& id, bool muted) {
    vlr_set_file_source_muted(id.c_str(), muted);
}
void VeloranEngine::setFileSourcePlaying(const std::string& id, bool playing) {
    queued<void>("setFileSourcePlaying", [&] { vlr_set_file_source_playing(id.c_str(), playing); });
}
void VeloranEngine::setFileSourceCachedMode(const std::string& id, bool useCache) {
    vlr_set_file_source_cached_mode(id.c_str(), useCache);
}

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
void VeloranEngine::setTextSourceText(const std::string& id, const std::string& text) {
    vlr_set_text_source_text(id.c_str(), text.c_str());
}
void VeloranEngine::setTextSourceFontSize(const std::string& id, int64_t size) {
    vlr_set_text_source_font_size(id.c_str(), narrow(size));
}
void VeloranEngine::setTextSourceFontIndex(const std::string& id, int64_t index) {
    vlr_set_text_source_font_index(id.c_str(), narrow(index));
}
void VeloranEngine::setTextSourcePosition(const std::string& id, float x, float y) {
    vlr_set_text_source_position(id.c_str(), x, y);
}
void VeloranEngine::refreshTextSource(const std::string& id) { vlr_refresh_text_source(id.c_str()); }

std::optional<IconSourceState> VeloranEngine::getIconSourceState(const std::string& id) {
    VLRIconSourceState record = vlr_get_icon_source_state(id.c_str());
    auto state = IconSourceState::fromRecord(record);
    vlr_free_icon_source_state(&record);
    return state;
}
void VeloranEngine::setIconSourceIcon(const std::string& id, int64_t iconIndex) {
    queued<void>("setIconSourceIcon", [&] { vlr_set_icon_source_icon(id.c_str(), narrow(iconIndex)); });
}

// ---------------------------------------------------------------------------------------------
// Audio analysis and tempo

bool VeloranEngine::getAudioEnabled() { return vlr_get_audio_enabled(); }
void VeloranEngine::toggleAudioSource() {
    queued<void>("toggleAudioSource", [] { vlr_toggle_audio_source(); });
}
std::vector<AudioSourceInfo> VeloranEngine::getAudioSources() {
    return listOf<AudioSourceInfo>(vlr_get_audio_sources, vlr_free_audio_source_infos);
}
void VeloranEngine::selectAudioSource(const std::string& id) { vlr_select_audio_source(id.c_str()); }
VeloranEngine::Text VeloranEngine::getCurrentAudioSourceId() { return takeText(vlr_get_current_audio_source_id()); }
ExtendedAudioAnalysisSnapshot VeloranEngine::getAudioAnalysis() {
    return ExtendedAudioAnalysisSnapshot::fromRecord(vlr_get_audio_analysis());
}
std::vector<AudioTrackInfo> VeloranEngine::getSampleTracks() {
    return listOf<AudioTrackInfo>(vlr_get_sample_tracks, vlr_free_audio_track_infos);
}
void VeloranEngine::selectSampleTrack(int64_t index) {
    queued<void>("selectSampleTrack", [&] { vlr_select_sample_track(narrow(index)); });
}
FileAudioState VeloranEngine::getFileAudioState() { return FileAudioState::fromRecord(vlr_get_file_audio_state()); }
void VeloranEngine::setFileAudioVolume(float volume) { vlr_set_file_audio_volume(volume); }
void VeloranEngine::toggleFileAudioPause() { vlr_toggle_file_audio_pause(); }
void VeloranEngine::setFileAudioPosition(float position) { vlr_set_file_audio_position(position); }
void VeloranEngine::setAudioSmoothingMode(SmoothingMode mode) {
    vlr_set_audio_smoothing_mode(narrow(rawValue(mode)));
}
void VeloranEngine::setFrequencyRelease(float value) { vlr_set_frequency_release(value); }
void VeloranEngine::setFrequencyScale(float value) { vlr_set_frequency_scale(value); }
void VeloranEngine::setLoudnessRelease(float value) { vlr_set_loudness_release(value); }
void VeloranEngine::setLoudnessScale(float value) { vlr_set_loudness_scale(value); }
float VeloranEngine::getBpm() { return vlr_get_bpm(); }
void VeloranEngine::setBpmMode(BpmMode mode) {
    queued<void>("setBpmMode", [&] { vlr_set_bpm_mode(narrow(rawValue(mode))); });
}
void VeloranEngine::setBpmLocked(bool locked) { vlr_set_bpm_locked(locked); }
void VeloranEngine::setBpmValue(float bpm) {
    queued<void>("setBpmValue", [&] { vlr_set_bpm_value(bpm); });
}
void VeloranEngine::nudgeBpm(float delta) { vlr_nudge_bpm(delta); }
void VeloranEngine::tapBpm() {
    queued<void>("tapBpm", [] { vlr_tap_bpm(); });
}
void VeloranEngine::setBpmEnabled(bool enabled) { vlr_set_bpm_enabled(enabled); }

// ---------------------------------------------------------------------------------------------
// MIDI

void VeloranEngine::beginMidiLearning(const std::string& paramId) {
    queued<void>("beginMidiLearning", [&] { vlr_begin_midi_learning(paramId.c_str()); });
}
void VeloranEngine::stopMidiLearning() {
    queued<void>("stopMidiLearning", [] { vlr_stop_midi_learning(); });
}
void VeloranEngine::removeMidiBinding(const std::string& paramId) {
    queued<void>("removeMidiBinding", [&] { vlr_remove_midi_binding(paramId.c_str()); });
}
std::vector<MidiInputInfo> VeloranEngine::getMidiInputs() {
    return queued<std::vector<MidiInputInfo>>(
        "getMidiInputs", [] { return listOf<MidiInputInfo>(vlr_get_midi_inputs, vlr_free_midi_input_infos); });
}
std::vector<MidiAssignmentInfo> VeloranEngine::getMidiAssignments() {
    return queued<std::vector<MidiAssignmentInfo>>("getMidiAssignments", [] {
        return listOf<MidiAssignmentInfo>(vlr_get_midi_assignments, vlr_free_midi_assignment_infos);
    });
}
bool VeloranEngine::getMidiSmoothingEnabled() { return vlr_get_midi_smoothing_enabled(); }
void VeloranEngine::setMidiSmoothingEnabled(bool enabled) {
    queued<void>("setMidiSmoothingEnabled", [&] { vlr_set_midi_smoothing_enabled(enabled); });
}
float VeloranEngine::getMidiSmoothingDurationMs() { return vlr_get_midi_smoothing_duration_ms(); }
void VeloranEngine::setMidiSmoothingDurationMs(float ms) {
    queued<void>("setMidiSmoothingDurationMs", [&] { vlr_set_midi_smoothing_duration_ms(ms); });
}

// ---------------------------------------------------------------------------------------------
// Clip library

void VeloranEngine::refreshLibrary() { vlr_refresh_library(); }
bool VeloranEngine::isLibraryConfigured() { return vlr_is_library_configured(); }
std::vector<LibraryFileInfo> VeloranEngine::getLibraryFiles() {
    return listOf<LibraryFileInfo>(vlr_get_library_files, vlr_free_library_file_infos);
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

bool VeloranEngine::saveStrandFromNode(const std::string& nodeId, const std::string& filePath,
                                       const std::string& strandName) {
    return queued<bool>("saveStrandFromNode", [&] {
        return vlr_save_strand_from_node(nodeId.c_str(), filePath.c_str(), strandName.c_str());
    });
}

std::vector<StrandInfo> VeloranEngine::getStrands() {
    return listOf<StrandInfo>(vlr_get_strands, vlr_free_strand_infos);
}

std::vector<StrandInfo> VeloranEngine::getTemplateStrands() {
    return listOf<StrandInfo>(vlr_get_template_strands, vlr_free_strand_infos);
}

std::vector<std::string> VeloranEngine::loadStrand(const std::string& strandId) {
    return queued<std::vector<std::string>>("loadStrand", [&] {
        int count = 0;
        char** ids = vlr_load_strand(strandId.c_str(), &count);
        return takeIds(ids, count);
    });
}

std::vector<std::string> VeloranEngine::loadStrandFromJson(const std::string& json) {
    return queued<std::vector<std::string>>("loadStrandFromJson", [&] {
        int count = 0;
        char** ids = vlr_load_strand_from_json(json.c_str(), &count);
        return takeIds(ids, count);
    });
}

void VeloranEngine::deleteStrand(const std::string& strandId) {
    queued<void>("deleteStrand", [&] { vlr_delete_strand(strandId.c_str()); });
}

VeloranEngine::Text VeloranEngine::renameStrand(const std::string& strandId, const std::string& newName) {
    return queued<Text>("renameStrand", [&] { return takeText(vlr_rename_strand(strandId.c_str(), newName.c_str())); });
}

VeloranEngine::Text VeloranEngine::getCommunityWebUrl() { return takeText(vlr_get_community_web_url()); }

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

bool VeloranEngine::setRecordingNode(const std::string& recordingId, const std::string& nodeId) {
    return queued<bool>("setRecordingNode",
                        [&] { return vlr_set_recording_node(recordingId.c_str(), nodeId.c_str()); });
}

bool VeloranEngine::isRecording(const std::string& recordingId) { return vlr_is_recording(recordingId.c_str()); }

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
