// Which families of operations the engine offers, and the operations of those it does not offer
// yet. Until a family arrives its operations keep their signatures, answer with empty results and
// say once in the log that the family is missing; they invent nothing. To wire a family: mark it
// available in the table, and give its operations below their bridge calls (queued ones inside
// queued<R>(...), as in VeloranEngine.cpp), its events their trampolines, and the community its
// sends (each reply posted to the main queue through textReply, feedReply or voteReply and then
// delivered to its request line).
#include <array>
#include <mutex>

#include "app/client/VeloranEngine.h"
#include "platform/kit/ofLog.h"

namespace {

struct FamilyEntry {
    EngineFamily family;
    const char* name;
    bool available;
};

constexpr std::array<FamilyEntry, 13> Families = {{
    {EngineFamily::graph, "graph editing", true},
    {EngineFamily::parameters, "parameters", true},
    {EngineFamily::shaderSource, "shader source editing", true},
    {EngineFamily::previews, "browser previews", true},
    {EngineFamily::sharedTextures, "shared textures", true},
    {EngineFamily::workspaces, "workspaces", true},
    {EngineFamily::audio, "audio analysis", false},
    {EngineFamily::midi, "MIDI", false},
    {EngineFamily::library, "clip library", false},
    {EngineFamily::sourceControls, "source controls", false},
    {EngineFamily::strands, "strands", false},
    {EngineFamily::community, "community", false},
    {EngineFamily::bounceReset, "bounce reset", true},
}};

const FamilyEntry& entryOf(EngineFamily family) {
    for (const auto& entry : Families)
        if (entry.family == family) return entry;
    return Families.front();
}

}  // namespace

bool VeloranEngine::isAvailable(EngineFamily family) { return entryOf(family).available; }

void VeloranEngine::reportUnavailable(EngineFamily family) {
    static std::mutex mutex;
    static std::array<bool, Families.size()> reported{};
    const auto index = static_cast<size_t>(&entryOf(family) - Families.data());
    std::lock_guard<std::mutex> lock(mutex);
    if (reported[index]) return;
    reported[index] = true;
    ofLogWarning("VeloranEngine", "The engine offers no %s yet: its operations give empty results",
                 Families[index].name);
}

// ---------------------------------------------------------------------------------------------
// Events of the families to come

void VeloranEngine::registerStrandsTrampoline() { reportUnavailable(EngineFamily::strands); }
void VeloranEngine::registerLibraryTrampoline() { reportUnavailable(EngineFamily::library); }
void VeloranEngine::registerMidiTrampoline() { reportUnavailable(EngineFamily::midi); }

// ---------------------------------------------------------------------------------------------
// Community: without the family every request is answered as failed, through the main queue.

void VeloranEngine::sendShare(const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::optional<std::vector<uint8_t>>&) {
    reportUnavailable(EngineFamily::community);
    postToMain([] { shared().shares_.deliver(textReply(0, nullptr)); });
}

void VeloranEngine::sendFeed(int64_t, int64_t, const std::string&) {
    reportUnavailable(EngineFamily::community);
    postToMain([] { shared().feeds_.deliver(FeedPage{}); });
}

void VeloranEngine::sendVote(const std::string&, const std::string&, const std::string&) {
    reportUnavailable(EngineFamily::community);
    postToMain([] { shared().votes_.deliver(voteReply(0, 0, 0, 0, nullptr)); });
}

void VeloranEngine::sendFetch(const std::string&) {
    reportUnavailable(EngineFamily::community);
    postToMain([] { shared().fetches_.deliver(textReply(0, nullptr)); });
}

// ---------------------------------------------------------------------------------------------
// Graph edit of the library

VeloranEngine::Text VeloranEngine::addLibraryVideoSource(const std::string&) {
    return unavailable<Text>(EngineFamily::library);
}

// ---------------------------------------------------------------------------------------------
// Source controls

std::optional<FileSourceState> VeloranEngine::getFileSourceState(const std::string&) {
    return unavailable<std::optional<FileSourceState>>(EngineFamily::sourceControls);
}
void VeloranEngine::setFileSourceVolume(const std::string&, float) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setFileSourceSpeed(const std::string&, float) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setFileSourcePosition(const std::string&, float) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setFileSourceMuted(const std::string&, bool) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setFileSourcePlaying(const std::string&, bool) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setFileSourceCachedMode(const std::string&, bool) { unavailable(EngineFamily::sourceControls); }
std::optional<LibrarySourceState> VeloranEngine::getLibrarySourceState(const std::string&) {
    return unavailable<std::optional<LibrarySourceState>>(EngineFamily::library);
}
std::optional<TextSourceState> VeloranEngine::getTextSourceState(const std::string&) {
    return unavailable<std::optional<TextSourceState>>(EngineFamily::sourceControls);
}
void VeloranEngine::setTextSourceText(const std::string&, const std::string&) {
    unavailable(EngineFamily::sourceControls);
}
void VeloranEngine::setTextSourceFontSize(const std::string&, int64_t) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setTextSourceFontIndex(const std::string&, int64_t) { unavailable(EngineFamily::sourceControls); }
void VeloranEngine::setTextSourcePosition(const std::string&, float, float) {
    unavailable(EngineFamily::sourceControls);
}
void VeloranEngine::refreshTextSource(const std::string&) { unavailable(EngineFamily::sourceControls); }
std::optional<IconSourceState> VeloranEngine::getIconSourceState(const std::string&) {
    return unavailable<std::optional<IconSourceState>>(EngineFamily::sourceControls);
}
void VeloranEngine::setIconSourceIcon(const std::string&, int64_t) { unavailable(EngineFamily::sourceControls); }

// ---------------------------------------------------------------------------------------------
// Audio analysis and tempo

bool VeloranEngine::getAudioEnabled() { return unavailable<bool>(EngineFamily::audio); }
void VeloranEngine::toggleAudioSource() { unavailable(EngineFamily::audio); }
std::vector<AudioSourceInfo> VeloranEngine::getAudioSources() {
    return unavailable<std::vector<AudioSourceInfo>>(EngineFamily::audio);
}
void VeloranEngine::selectAudioSource(const std::string&) { unavailable(EngineFamily::audio); }
VeloranEngine::Text VeloranEngine::getCurrentAudioSourceId() { return unavailable<Text>(EngineFamily::audio); }
ExtendedAudioAnalysisSnapshot VeloranEngine::getAudioAnalysis() {
    return unavailable<ExtendedAudioAnalysisSnapshot>(EngineFamily::audio);
}
std::vector<AudioTrackInfo> VeloranEngine::getSampleTracks() {
    return unavailable<std::vector<AudioTrackInfo>>(EngineFamily::audio);
}
void VeloranEngine::selectSampleTrack(int64_t) { unavailable(EngineFamily::audio); }
FileAudioState VeloranEngine::getFileAudioState() { return unavailable<FileAudioState>(EngineFamily::audio); }
void VeloranEngine::setFileAudioVolume(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::toggleFileAudioPause() { unavailable(EngineFamily::audio); }
void VeloranEngine::setFileAudioPosition(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::setAudioSmoothingMode(SmoothingMode) { unavailable(EngineFamily::audio); }
void VeloranEngine::setFrequencyRelease(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::setFrequencyScale(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::setLoudnessRelease(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::setLoudnessScale(float) { unavailable(EngineFamily::audio); }
float VeloranEngine::getBpm() { return unavailable<float>(EngineFamily::audio); }
void VeloranEngine::setBpmMode(BpmMode) { unavailable(EngineFamily::audio); }
void VeloranEngine::setBpmLocked(bool) { unavailable(EngineFamily::audio); }
void VeloranEngine::setBpmValue(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::nudgeBpm(float) { unavailable(EngineFamily::audio); }
void VeloranEngine::tapBpm() { unavailable(EngineFamily::audio); }
void VeloranEngine::setBpmEnabled(bool) { unavailable(EngineFamily::audio); }

// ---------------------------------------------------------------------------------------------
// MIDI

void VeloranEngine::beginMidiLearning(const std::string&) { unavailable(EngineFamily::midi); }
void VeloranEngine::stopMidiLearning() { unavailable(EngineFamily::midi); }
void VeloranEngine::removeMidiBinding(const std::string&) { unavailable(EngineFamily::midi); }
std::vector<MidiInputInfo> VeloranEngine::getMidiInputs() {
    return unavailable<std::vector<MidiInputInfo>>(EngineFamily::midi);
}
std::vector<MidiAssignmentInfo> VeloranEngine::getMidiAssignments() {
    return unavailable<std::vector<MidiAssignmentInfo>>(EngineFamily::midi);
}
bool VeloranEngine::getMidiSmoothingEnabled() { return unavailable<bool>(EngineFamily::midi); }
void VeloranEngine::setMidiSmoothingEnabled(bool) { unavailable(EngineFamily::midi); }
float VeloranEngine::getMidiSmoothingDurationMs() { return unavailable<float>(EngineFamily::midi); }
void VeloranEngine::setMidiSmoothingDurationMs(float) { unavailable(EngineFamily::midi); }

// ---------------------------------------------------------------------------------------------
// Clip library

void VeloranEngine::refreshLibrary() { unavailable(EngineFamily::library); }
std::vector<LibraryFileInfo> VeloranEngine::getLibraryFiles() {
    return unavailable<std::vector<LibraryFileInfo>>(EngineFamily::library);
}

// ---------------------------------------------------------------------------------------------
// Strands

std::optional<std::filesystem::path> VeloranEngine::getStrandsDirectory() {
    return unavailable<std::optional<std::filesystem::path>>(EngineFamily::strands);
}
bool VeloranEngine::saveStrandFromNode(const std::string&, const std::string&, const std::string&) {
    return unavailable<bool>(EngineFamily::strands);
}
std::vector<StrandInfo> VeloranEngine::getStrands() {
    return unavailable<std::vector<StrandInfo>>(EngineFamily::strands);
}
std::vector<StrandInfo> VeloranEngine::getTemplateStrands() {
    return unavailable<std::vector<StrandInfo>>(EngineFamily::strands);
}
std::vector<std::string> VeloranEngine::loadStrand(const std::string&) {
    return unavailable<std::vector<std::string>>(EngineFamily::strands);
}
std::vector<std::string> VeloranEngine::loadStrandFromJson(const std::string&) {
    return unavailable<std::vector<std::string>>(EngineFamily::strands);
}
void VeloranEngine::deleteStrand(const std::string&) { unavailable(EngineFamily::strands); }
void VeloranEngine::renameStrand(const std::string&, const std::string&) { unavailable(EngineFamily::strands); }
