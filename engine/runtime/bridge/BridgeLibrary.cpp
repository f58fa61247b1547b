// The bridge's clip-library calls and the source controls of the inspector's file, library, text
// and icon panes. The direct calls copy what they read under the engine-state lock, but the file
// source's state, which its source publishes for other threads.
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graph/CommandService.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/persistence/FontService.h"
#include "engine/persistence/IconLibrary.h"
#include "engine/persistence/LibraryService.h"
#include "engine/persistence/WebServiceSettings.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/DisplayText.h"
#include "engine/sources/FileSource.h"
#include "platform/net/HttpsClient.h"
#include "engine/sources/IconSource.h"
#include "engine/sources/LibrarySource.h"
#include "engine/sources/TextSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofUtils.h"

namespace {

// Atomic because it is set by the registering thread and read from within the library refresh,
// which may run at the same time.
std::atomic<VLRLibraryUpdatedCallback> libraryUpdatedCallback{nullptr};

// The source of the id when it is of the kind (and, when given, of the source type).
template <class Kind>
std::shared_ptr<Kind> sourceOf(const char* id, std::optional<VideoSourceType> type = std::nullopt) {
    if (!id) return nullptr;
    auto source = VideoSourceService::getInstance()->videoSourceForId(id);
    // The type test adds to the cast below it. A cast to a base class also accepts classes derived
    // from it, so a caller that wants just one kind passes its type too.
    if (!source || (type && source->type != *type)) return nullptr;
    return std::dynamic_pointer_cast<Kind>(source);
}

// Null when the id names no text source, and also when the source has no text object, so callers
// need one test only. The shared pointer keeps the text alive while they use it.
std::shared_ptr<DisplayText> plainText(const char* id) {
    auto source = sourceOf<TextSource>(id, VideoSource_Text);
    return source ? source->displayText : nullptr;
}

// Runs the control on the source of the id, if it is of the kind, on the engine thread: a file
// (or library) source's player and playback state, a text source's font and frames are the engine
// thread's.
template <class Kind, class Control>
void queuedSource(const char* id, Control&& control, std::optional<VideoSourceType> type = std::nullopt) {
    if (!id) return;
    const std::string sourceId = id;
    bridge::runOnEngineThread([&] {
        // The source is looked up when the work runs, not when it is queued, so one that was
        // removed in between is skipped. The pointer holds it until the control has finished.
        if (auto source = sourceOf<Kind>(sourceId.c_str(), type)) control(*source);
    });
}

template <class Control>
void queuedFileSource(const char* id, Control&& control) {
    // No source type is passed, so the controls also reach sources of classes derived from
    // FileSource.
    queuedSource<FileSource>(id, std::forward<Control>(control));
}

char** copyArray(const std::vector<std::string>& texts) {
    int count = 0;
    // The count is dropped because callers store the size of their list themselves.
    return bridge::copyStringArray(texts, &count);
}

// Frees the strings before the array that holds their pointers. The count must match the one the
// array was made with; a null array is accepted.
void freeArray(char** texts, int count) {
    if (!texts) return;
    for (int i = 0; i < count; ++i) std::free(texts[i]);
    std::free(texts);
}

}  // namespace

extern "C" {

void vlr_refresh_library(void) {
    bridge::startWebRequest(
        [](const ThreadGroup::Stop& stop) {
            LibraryService::getInstance()->fetchLibraryFiles(stop);
            // The callback is skipped once a stop has been requested. It is loaded once into a
            // local, so the pointer tested is the one called even if another is registered
            // meanwhile. It runs within the request's work, so the receiver must not assume its
            // own thread.
            stop.unlessRequested([] {
                if (auto callback = libraryUpdatedCallback.load()) callback();
            });
        },
        [] { logFormatted("Could not start the library refresh"); });
}

bool vlr_is_library_configured(void) {
    // Configured means only that the stored address parses as an HTTPS URL. No request is made, so
    // a true answer doesn't show that the server can be reached.
    return net::parseHttpsUrl(WebServiceSettings::getInstance()->libraryBaseUrl()).has_value();
}

// Registering null turns the notice off, since the refresh tests the pointer before calling it. A
// new callback replaces the former one.
void vlr_register_library_updated_callback(VLRLibraryUpdatedCallback callback) { libraryUpdatedCallback = callback; }

VLRLibraryFileInfo* vlr_get_library_files(int* outCount) {
    auto* library = LibraryService::getInstance();
    // Each entry is a snapshot with its own copies of four strings. Download progress and flags
    // don't update afterwards, so the caller has to ask again, and must release the list with
    // vlr_free_library_file_infos.
    return bridge::makeList<VLRLibraryFileInfo>(
        library->libraryFiles(), outCount, [library](VLRLibraryFileInfo& info, const auto& file) {
            info.id = bridge::copyString(file->id);
            info.name = bridge::copyString(file->name);
            info.category = bridge::copyString(file->category);
            info.thumbnailPath = bridge::copyString(file->thumbnailPath());
            info.isDownloaded = library->isFileDownloaded(file) ? 1 : 0;
            info.isDownloading = file->isDownloading ? 1 : 0;
            info.isPaused = file->isPaused ? 1 : 0;
            info.downloadProgress = file->downloadProgress;
        });
}

void vlr_free_library_file_infos(VLRLibraryFileInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRLibraryFileInfo& info) {
        // This list has to match the strings filled in by vlr_get_library_files: a text field
        // added there but not here would leak for each entry.
        for (char* text : {info.id, info.name, info.category, info.thumbnailPath}) std::free(text);
    });
}

char* vlr_add_library_video_source(const char* libraryFileId) {
    if (!libraryFileId) return nullptr;
    const std::string id = libraryFileId;
    char* result = bridge::runOnEngineThread(
        [&]() -> char* {
            // The id is resolved on the engine thread, next to the add. An unknown file gives
            // null, and the graph notice below is sent in that case too.
            auto file = LibraryService::getInstance()->getLibraryFile(id);
            if (!file) return nullptr;
            auto source = CommandService::getInstance().addLibraryVideoSource(file);
            return source ? bridge::copyString(source->id()) : nullptr;
        },
        static_cast<char*>(nullptr));
    bridge::notifyGraphChanged();
    return result;
}

VLRLibrarySourceState vlr_get_library_source_state(const char* sourceId) {
    // These values are returned unchanged when the id names no library source, so the caller sees
    // state 2, no progress and a null file id.
    VLRLibrarySourceState state{2, 0.0f, false, nullptr};
    bridge::EngineStateLock lock;
    auto source = sourceOf<LibrarySource>(sourceId, VideoSource_Library);
    if (!source) return state;
    state.state = source->state;
    // A source may have no library file. Its state is still reported then, with progress 0 and a
    // null id.
    if (auto file = source->libraryFile) {
        state.progress = file->downloadProgress;
        state.isPaused = file->isPaused;
        state.libraryFileId = bridge::copyString(file->id);
    }
    return state;
}

// Reads what the engine thread published and the parameters' atomic values, without the
// engine-state lock: a long engine job does not hold up the inspector's reads.
VLRFileSourceState vlr_get_file_source_state(const char* sourceId) {
    VLRFileSourceState state{};
    if (!sourceId) return state;
    VideoSourceService::getInstance()->readVideoSource(sourceId, [&](const VideoSource& found) {
        const auto* source = dynamic_cast<const FileSource*>(&found);
        if (!source) return;
        // Taken once, so duration, playing, cache mode and frame count come from the same
        // published copy and not from several reads.
        const FileSource::Published shown = source->published();
        state.volume = source->volumeValue();
        state.speed = source->speedValue();
        state.position = source->positionValue();
        state.duration = shown.duration;
        state.isMuted = source->isMuted() ? 1 : 0;
        state.isPlaying = shown.playing ? 1 : 0;
        // Set only after the cast has succeeded. It tells a file source whose values happen to be
        // zero from an id that was not found or is of another kind.
        state.isFileSource = 1;
        // Derived from the frame count: 0 frames gives 0, 120 frames gives 1.
        state.cacheAvailable = shown.cachedFrameCount > 0 ? 1 : 0;
        state.useCachedMode = shown.useCache ? 1 : 0;
        state.cachedFrameCount = shown.cachedFrameCount;
    });
    return state;
}

void vlr_set_file_source_volume(const char* sourceId, float volume) {
    queuedFileSource(sourceId, [&](FileSource& source) { source.setVolume(volume); });
}

void vlr_set_file_source_speed(const char* sourceId, float speed) {
    queuedFileSource(sourceId, [&](FileSource& source) { source.setSpeed(speed); });
}

void vlr_set_file_source_position(const char* sourceId, float position) {
    queuedFileSource(sourceId, [&](FileSource& source) { source.setPosition(position); });
}

void vlr_set_file_source_muted(const char* sourceId, int muted) {
    // Any non-zero number counts as true, as in the playing and cached-mode calls below.
    queuedFileSource(sourceId, [&](FileSource& source) { source.setMuted(muted != 0); });
}

void vlr_set_file_source_playing(const char* sourceId, int playing) {
    queuedFileSource(sourceId, [&](FileSource& source) { source.setPlaying(playing != 0); });
}

void vlr_set_file_source_cached_mode(const char* sourceId, int useCache) {
    queuedFileSource(sourceId, [&](FileSource& source) { source.setCachedMode(useCache != 0); });
}

VLRTextSourceState vlr_get_text_source_state(const char* sourceId) {
    VLRTextSourceState state{};
    bridge::EngineStateLock lock;
    auto text = plainText(sourceId);
    if (!text) return state;
    // One copy of the text state is read, so the text and its size belong together.
    const DisplayText::TextState shown = text->state();
    state.isTextSource = 1;
    state.text = bridge::copyString(shown.text);
    state.fontSize = shown.fontSize;
    state.xPosition = text->xPosition->value;
    state.yPosition = text->yPosition->value;
    state.fontIndex = text->font->intValue;
    std::vector<std::string> names;
    // The names keep the order of editorFonts, so a position in this array is the index that
    // vlr_set_text_source_font_index expects.
    for (const auto& [name, path] : FontService::getInstance()->editorFonts) names.push_back(name);
    state.fontCount = static_cast<int>(names.size());
    state.fontNames = copyArray(names);
    return state;
}

void vlr_set_text_source_text(const char* sourceId, const char* text) {
    if (!text) return;
    bridge::EngineStateLock lock;
    if (auto display = plainText(sourceId)) display->setText(text);
}

void vlr_set_text_source_font_size(const char* sourceId, int size) {
    bridge::EngineStateLock lock;
    if (auto display = plainText(sourceId)) display->setFontSize(size);
}

void vlr_set_text_source_font_index(const char* sourceId, int index) {
    bridge::EngineStateLock lock;
    auto display = plainText(sourceId);
    const auto& fonts = FontService::getInstance()->editorFonts;
    // Checked before anything is written: with five fonts, 0 to 4 are accepted, while -1 and 5
    // leave both the parameter and the font as they were.
    if (!display || index < 0 || index >= static_cast<int>(fonts.size())) return;
    // The parameter and the font are changed together. The parameter is where the state call reads
    // its index, and setFont gets the name and path of that same entry.
    display->font->setValue(static_cast<float>(index));
    display->setFont(fonts[index].first, fonts[index].second);
}

void vlr_set_text_source_position(const char* sourceId, float x, float y) {
    bridge::EngineStateLock lock;
    if (auto display = plainText(sourceId)) {
        display->xPosition->value = x;
        display->yPosition->value = y;
    }
}

void vlr_refresh_text_source(const char* sourceId) {
    queuedSource<TextSource>(sourceId, [](TextSource& source) { source.centerText(); }, VideoSource_Text);
}

VLRIconSourceState vlr_get_icon_source_state(const char* sourceId) {
    VLRIconSourceState state{};
    bridge::EngineStateLock lock;
    auto source = sourceOf<IconSource>(sourceId, VideoSource_Icon);
    if (!source) return state;
    state.isIconSource = 1;
    state.selectedIndex = source->iconSettings->icon->intValue;
    // Held in a local, so the three arrays and the count are all built from one list and entry i
    // of each describes the same icon.
    const auto icons = IconLibrary::getInstance()->icons;
    std::vector<std::string> names, paths, categories;
    for (const auto& icon : icons) {
        names.push_back(icon->name);
        paths.push_back(ofToDataPath(icon->path, true));
        categories.push_back(icon->category);
    }
    state.iconCount = static_cast<int>(icons.size());
    state.iconNames = copyArray(names);
    state.iconPaths = copyArray(paths);
    state.iconCategories = copyArray(categories);
    return state;
}

void vlr_free_icon_source_state(VLRIconSourceState* state) {
    if (!state) return;
    for (char** array : {state->iconNames, state->iconPaths, state->iconCategories}) freeArray(array, state->iconCount);
    // With the pointers cleared, a second call on the same state does nothing, since freeArray
    // returns on null. The struct itself stays with the caller.
    state->iconNames = state->iconPaths = state->iconCategories = nullptr;
}

void vlr_set_icon_source_icon(const char* sourceId, int index) {
    if (!sourceId) return;
    const std::string id = sourceId;
    bridge::runOnEngineThread([&] {
        auto source = sourceOf<IconSource>(id.c_str(), VideoSource_Icon);
        const auto count = IconLibrary::getInstance()->icons.size();
        // The index is checked against the list on the engine thread, right before it is used. A
        // value out of range keeps the current icon.
        if (!source || index < 0 || index >= static_cast<int>(count)) return;
        // Both forms of the parameter are written directly and must agree: index 3 is stored as 3
        // and as 3.0. They are set before refreshIcon, so the refresh finds the new choice.
        source->iconSettings->icon->intValue = index;
        source->iconSettings->icon->value = static_cast<float>(index);
        source->refreshIcon();
    });
}

}  // extern "C"
