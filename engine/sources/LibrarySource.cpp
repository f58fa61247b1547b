/*
 * Plays a library clip from its copy on disk and fetches that copy when needed. setup tries the
 * file first and turns to a download while the source is not yet Ready. The continuation given to
 * the service marks the source Ready and posts loadMovie to the engine. `state` follows the
 * download, whereas player.isLoaded decides whether update and drawSettings behave as in
 * FileSource or show the waiting view.
 */
#include "engine/sources/LibrarySource.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/persistence/LibraryService.h"
#include "platform/kit/ofFbo.h"

// The base is initialised before the members, so `file` is still intact while its name and path
// are read and is moved only afterwards. A null clip gives an empty name and path.
LibrarySource::LibrarySource(std::string id, std::shared_ptr<LibraryFile> file)
    : FileSource(std::move(id), file ? file->name : std::string(), file ? file->videoPath() : std::string(),
                 VideoSource_Library),
      libraryFile(std::move(file)) {}

LibrarySource::~LibrarySource() = default;

bool LibrarySource::loadMovie() {
    path = libraryFile->videoPath();
    // The qualified call matters: a plain setup() would dispatch to LibrarySource::setup, which
    // calls loadMovie again. libraryFile must not be null here.
    FileSource::setup();
    return player.isLoaded();
}

void LibrarySource::setup() {
    if (!libraryFile) return;
    const auto [width, height] = outputPixelSize();
    if (!matchesOutputSize(*outputFbo)) outputFbo->allocate(width, height, GL_RGBA);
    auto* library = LibraryService::getInstance();
    // Our own transfer still runs (a setup after an output-size change): leave it alone.
    if (state == Downloading && library->isTransferRunning(libraryFile->id)) return;
    if (library->isFileDownloaded(libraryFile)) {
        if (loadMovie()) {
            state = Ready;
            library->setDownloaded(libraryFile->id, true);
            return;
        }
        logFormatted("LibrarySource: file on disk failed to load, re-downloading: %s", path.c_str());
        library->deleteClipFile(libraryFile);
    }
    if (state == Ready) return;
    startDownload();
}

std::function<void()> LibrarySource::continuation() {
    // Requires the source to be owned by a shared_ptr; otherwise the weak pointer is empty and the
    // continuation does nothing. It is locked once when the download ends and again in the posted
    // task, because the source may be destroyed in between.
    std::weak_ptr<Connectable> weak = weak_from_this();
    return [weak] {
        auto self = std::static_pointer_cast<LibrarySource>(weak.lock());
        if (!self) return;
        logFormatted("Download complete, setting up FileSource");
        self->state = Ready;
        // The movie loads at the start of the next tick.
        postToEngine([weak] {
            if (auto source = std::static_pointer_cast<LibrarySource>(weak.lock())) source->loadMovie();
        });
    };
}

void LibrarySource::startDownload() {
    // Set before the service is called, so that if the continuation ran during the call, its Ready
    // would not be overwritten.
    state = Downloading;
    libraryFile->isPaused = false;  // a pause of an earlier source of the clip does not stop this one
    LibraryService::getInstance()->startDownload(libraryFile, continuation());
}

void LibrarySource::resumeDownload() {
    if (!libraryFile || !libraryFile->isPaused) return;
    state = Downloading;
    // The service clears the pause; it resumes only a paused clip.
    LibraryService::getInstance()->resumeDownload(libraryFile, continuation());
}

void LibrarySource::update() {
    if (player.isLoaded()) {
        FileSource::update();
        return;
    }
    const auto [width, height] = outputPixelSize();
    if (!matchesOutputSize(*outputFbo)) outputFbo->allocate(width, height, GL_RGBA);
}

void LibrarySource::teardown() {
    if (libraryFile && (libraryFile->isDownloading || state == Downloading))
        LibraryService::getInstance()->pauseDownload(libraryFile);
    FileSource::teardown();
}

nlohmann::json LibrarySource::serialize() {
    nlohmann::json j = FileSource::serialize();
    // Replaces the type FileSource wrote. Without a clip, both library keys are left out.
    j["videoSourceType"] = static_cast<int>(VideoSource_Library);
    if (libraryFile) {
        j["libraryFile"] = libraryFile->toJson();
        j["libraryFileId"] = libraryFile->id;
    }
    return j;
}

void LibrarySource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) {
        logFormatted("Error hydrating LibrarySource from json");
        return;
    }
    if (libraryFile) path = libraryFile->videoPath();
    deserializePlayback(j);
}

void LibrarySource::drawSettings() {
    if (player.isLoaded()) {
        FileSource::drawSettings();
        return;
    }
    // A fresh copy for each drawing, so dragging the slider cannot alter the real progress. A
    // progress of 0.425 shows as 42.5%.
    float percent = libraryFile ? libraryFile->downloadProgress.load() * 100.0f : 0.0f;
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ImVec4(0.2f, 0.6f, 1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ImVec4(0.2f, 0.6f, 1.0f, 1.0f));
    ImGui::SliderFloat("Downloading...", &percent, 0.0f, 100.0f, "%.1f%%", ImGuiSliderFlags_NoInput);
    ImGui::PopStyleColor(2);
}
