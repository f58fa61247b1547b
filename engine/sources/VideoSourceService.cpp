/*
 * Keeps the registry of video sources by id, draws them every tick, builds each kind and converts
 * the set to and from the "sources" section. A loaded entry goes from loadVideoSources to
 * loadVideoSource, through the making of its kind, and into addVideoSource, which registers it,
 * attaches its feedback ring, sets it up and subscribes it to output-size changes. Removal undoes
 * these steps. sourcesMutex guards the map where it is changed or looked up, and is released
 * before a source's own setup or teardown runs.
 */
#include "engine/sources/VideoSourceService.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include <atomic>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/nodes/FeedbackSource.h"
#include "engine/shaders/Shader.h"
#include "engine/model/ConfigurationChanged.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/NodeGraph.h"
#include "engine/persistence/BookmarkService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/DisplayText.h"
#include "engine/sources/FileSource.h"
#include "engine/sources/IconSource.h"
#include "engine/sources/ImageSource.h"
#include "engine/sources/LibrarySource.h"
#include "engine/persistence/LibraryService.h"
#include "engine/sources/ScrollingTextSource.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/SourceCatalogue.h"
#include "engine/sources/TextSource.h"
#include "engine/sources/TypewriterTextSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/WebcamSource.h"
#include "platform/kit/GlTurn.h"
#include "platform/files/Files.h"
#include "platform/kit/ofFbo.h"

using json = nlohmann::json;

namespace {

// A number member, or 0 when it is missing, not a number or not a finite float.
float numberOrZero(const json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_number() ? finiteFloat(*it).value_or(0.0f) : 0.0f;
}

// Drops every stored parameter id below the value, so that loaded parameters keep their own.
void dropParameterIds(json& value) {
    // The walk goes through objects and arrays to any depth, so the ids of nested shaders are
    // dropped as well as the top one.
    if (value.is_object()) {
        value.erase("paramId");
        for (auto& [key, member] : value.items()) dropParameterIds(member);
    } else if (value.is_array()) {
        for (auto& element : value) dropParameterIds(element);
    }
}

// Takes the parameters out of both services that know them by registration; without this their
// entries would outlast the node.
void releaseSettings(const std::shared_ptr<Settings>& settings) {
    if (!settings) return;
    OscillationService::getInstance()->removeOscillators(settings->parameters);
    ParameterService::getInstance()->removeParameters(settings->parameters);
}

// A shader's parameters and, below them, those of its own optional shaders.
void releaseShader(const std::shared_ptr<Shader>& shader) {
    // Optional shaders can carry optional shaders of their own, so the release recurses. A shader
    // without settings ends its branch here.
    if (!shader || !shader->shaderSettings) return;
    releaseSettings(shader->shaderSettings);
    for (const auto& optional : shader->optionalShaders) releaseShader(optional);
}

// Builds one of the text kinds around a fresh DisplayText. The settings go to deserialize
// unchecked because the text kinds ignore anything but an object, and the position argument is
// stored last so that it has the final word.
template <class Kind>
std::shared_ptr<VideoSource> makeTextKind(const std::string& name, const std::string& id, const json& settings,
                                          CanvasPosition position) {
    auto source = std::make_shared<Kind>(id, name, std::make_shared<DisplayText>());
    source->deserialize(settings);
    source->x = position.x;
    source->y = position.y;
    return source;
}

}  // namespace

VideoSourceService* VideoSourceService::getInstance() {
    // Setup runs after the static instance is complete, and the flag is set before it starts. Code
    // reached from setup() may therefore call getInstance() again without entering the
    // initialisation or the setup twice.
    static VideoSourceService* instance = new VideoSourceService();
    static std::atomic<bool> setupStarted{false};
    if (!setupStarted.exchange(true)) instance->setup();
    return instance;
}

void VideoSourceService::setup() { buildCatalogue(); }

// ---------------------------------------------------------------------------------------------
// The registry

void VideoSourceService::update() {
    // The sources as they are now: the jobs run between them may add and remove sources.
    std::vector<std::shared_ptr<VideoSource>> now;
    now.reserve(sources.size());
    for (const auto& [id, source] : sources) now.push_back(source);
    // The copied pointers also keep a source alive through its own pass if something drops it from
    // the map meanwhile.
    for (const auto& source : now) {
        // The frame is left undrawn, or a job reshaped the graph (the next tick plans afresh).
        if (engineStopping() || engineWalkCut()) return;
        if (!source) continue;
        // A paused source keeps its last picture; one it drew reduced (seen only small) is drawn
        // once more, at full size, in the tick that finds it paused, so that whoever looks at the
        // paused picture whole later finds it sharp.
        const bool paused = !source->active.load(std::memory_order_relaxed);
        // A running source is drawn only when something needs its picture. A paused one is drawn
        // only while its last picture is a reduced one, whether needed or not.
        if (paused ? !source->drawnReduced() : !NodeDemand::getInstance()->isNeeded(*source)) continue;
        const ofkit::OwnClock clock;
        source->update();
        source->applyOptionalShaders();
        ofkit::finish();  // drawn before it counts (Shader::drawPass)
        // The clock spans the drawing, the optional effects and the finish() call, so the cost
        // noted for the source covers all three.
        NodeDemand::getInstance()->notePass(*source, clock.seconds());
        // The extra pass of a paused source stays out of the feedback ring, so only running
        // sources add to its history.
        if (!paused && source->feedbackSource && source->outputFbo)
            source->feedbackSource->pushFrame(source->outputFbo);
        ++source->frameCounter;
        ofkit::GlTurn::yield();  // the front end's frames go between the sources
        engineHandOver();        // and the jobs queued meanwhile
    }
}

// Returns a copy with the empty entries left out. The caller can walk it without the lock, and the
// sources in it stay alive as long as the copy does.
std::vector<std::shared_ptr<VideoSource>> VideoSourceService::allVideoSources() const {
    std::lock_guard<std::mutex> lock(sourcesMutex);
    std::vector<std::shared_ptr<VideoSource>> result;
    result.reserve(sources.size());
    for (const auto& [id, source] : sources)
        if (source) result.push_back(source);
    return result;
}

std::shared_ptr<VideoSource> VideoSourceService::videoSourceForId(const std::string& id) const {
    std::lock_guard<std::mutex> lock(sourcesMutex);
    auto it = sources.find(id);
    return it == sources.end() ? nullptr : it->second;
}

// The reader runs while sourcesMutex is held, so the source cannot leave the map under it. The
// mutex is not recursive: a reader that calls videoSourceForId or another locking method of this
// service would deadlock, so keep readers short. An unknown id means the reader is not called.
void VideoSourceService::readVideoSource(const std::string& id,
                                         const std::function<void(const VideoSource&)>& reader) const {
    std::lock_guard<std::mutex> lock(sourcesMutex);
    auto it = sources.find(id);
    if (it != sources.end() && it->second) reader(*it->second);
}

void VideoSourceService::attachFeedbackSource(const std::shared_ptr<VideoSource>& source) {
    // The ring is built with the source's own id and shares its settings object, which is why
    // removal can find it by that id.
    auto ring = std::make_shared<FeedbackSource>(source->sourceId, source->videoSourceSettings);
    FeedbackSourceService::getInstance()->registerFeedbackSource(ring);
    source->feedbackSource = ring;
}

void VideoSourceService::addVideoSource(std::shared_ptr<VideoSource> source, const std::string& id,
                                        const json& settings) {
    if (!source) return;
    {
        // The lock covers only the insertion. The deserialize and setup calls below run without
        // it, so they may look up sources themselves.
        std::lock_guard<std::mutex> lock(sourcesMutex);
        sources[id] = source;
    }
    noteGraphReshaped();
    attachFeedbackSource(source);
    // Callers whose source has already read its settings pass json(0), which is not an object and
    // skips this step. The settings must be in before setup(), which opens what they name.
    if (settings.is_object()) source->deserialize(settings);
    source->setup();
    source->createOptionalShaders();
    // The callback holds the source weakly. A shared pointer here would keep the source alive for
    // as long as its own subscription exists.
    std::weak_ptr<VideoSource> weak = source;
    source->resolutionSubscription = LayoutStateService::getInstance()->subscribe([weak] {
        if (auto alive = weak.lock()) alive->setup();
    });
}

// Covers the three places a source keeps parameters: its plain settings, its optional effects and,
// for a generator, the shader that draws it.
void VideoSourceService::releaseParameters(const std::shared_ptr<VideoSource>& source) {
    releaseSettings(source->videoSourceSettings);
    for (const auto& optional : source->optionalShaders) releaseShader(optional);
    if (auto generatorSource = std::dynamic_pointer_cast<ShaderSource>(source)) releaseShader(generatorSource->shader);
}

void VideoSourceService::removeVideoSource(const std::string& sourceId) {
    const std::string id = sourceId;  // the caller's reference may be a key erased below
    noteGraphReshaped();
    std::shared_ptr<VideoSource> source = videoSourceForId(id);
    if (source) {
        // The subscription goes first, so that a size change cannot call setup() on a source that
        // is being torn down. The map entry goes last, and the local pointer keeps the object
        // valid through all the steps and the log line.
        source->resolutionSubscription.unsubscribe();
        source->teardown();
        releaseParameters(source);
        FeedbackSourceService::getInstance()->removeFeedbackSource(id);
        source->feedbackSource.reset();
        if (auto* graph = NodeGraph::shared()) graph->removeConnectionsForConnectable(source);
        {
            std::lock_guard<std::mutex> lock(sourcesMutex);
            sources.erase(id);
        }
        logFormatted("removeVideoSource(%s): source.use_count=%ld (anything > 1 is held by undo or copies)", id.c_str(),
                     static_cast<long>(source.use_count()));
    } else {
        std::lock_guard<std::mutex> lock(sourcesMutex);
        // Reached when the id is unknown, where erase does nothing, or when its entry holds a null
        // pointer, which is dropped here.
        sources.erase(id);
    }
    // The configuration is saved even when no source had the id.
    saveConfigurationNow();
}

// Swaps a source for a new generator under the same id and at the same place. The replacement
// starts with default settings, since nothing is read from the old one but its id, position and
// connections. Returns null when there is no old source.
std::shared_ptr<VideoSource> VideoSourceService::replaceShaderSource(const std::shared_ptr<VideoSource>& old,
                                                                     int shaderSourceType) {
    if (!old) return nullptr;
    const CanvasPosition position{old->x.load(), old->y.load()};
    const std::string id = old->sourceId;
    auto replacement = makeShaderSource(shaderSourceType, id, json(0), position);
    // The connections move before the removal, because removeVideoSource drops those still
    // attached to the old source. The removal must also come before the adding: both share one id,
    // and the other order would take out the replacement.
    if (auto* graph = NodeGraph::shared()) graph->transferConnections(old, replacement);
    removeVideoSource(id);
    addVideoSource(replacement, id, json(0));
    // makeShaderSource takes no display name, so the name is set here from the generator type.
    replacement->sourceName = shaderSourceTypeName(shaderSourceType);
    replacement->x = position.x;
    replacement->y = position.y;
    return replacement;
}

void VideoSourceService::clear() {
    std::map<std::string, std::shared_ptr<VideoSource>> cleared;
    {
        std::lock_guard<std::mutex> lock(sourcesMutex);
        // The swap empties the registry in one step under the lock. The teardown then works on the
        // local map, and lookups made meanwhile already find nothing.
        cleared.swap(sources);
    }
    noteGraphReshaped();
    for (const auto& [id, source] : cleared) {
        if (!source) continue;
        // The same release order as in removeVideoSource, but this loop neither removes graph
        // connections nor saves the configuration.
        source->resolutionSubscription.unsubscribe();
        source->teardown();
        releaseParameters(source);
        FeedbackSourceService::getInstance()->removeFeedbackSource(id);
        source->feedbackSource.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Factories

bool VideoSourceService::startAccessingPath(const std::string& path) {
    // Access takes three steps: get the bookmark of the path, resolve it, then start access on the
    // resolved location. A failure at any of them is logged and gives false, on which the file and
    // image makers return null.
    std::shared_ptr<std::string> bookmark = BookmarkService::getInstance()->bookmarkDataForPath(path);
    if (!bookmark || bookmark->empty()) {
        logFormatted("Failed to create or retrieve bookmark for path: %s", path.c_str());
        return false;
    }
    std::string error;
    std::optional<std::string> resolved = platformfiles::resolveBookmark(*bookmark, &error);
    if (!resolved) {
        logFormatted("Failed to resolve bookmark data for path: %s", path.c_str());
        logFormatted("Bookmark Resolution Error");
        return false;
    }
    if (!platformfiles::startAccessing(*resolved)) {
        logFormatted("Failed to access security-scoped resource for URL: %s", path.c_str());
        return false;
    }
    return true;
}

std::shared_ptr<VideoSource> VideoSourceService::makeWebcamSource(const std::string& name, int deviceIndex,
                                                                  const std::string& id, const json& settings,
                                                                  CanvasPosition position) {
    auto source = std::make_shared<WebcamSource>(id, name);
    source->x = position.x;
    source->y = position.y;
    // The device index and position are stored before the settings are read, so whatever the
    // settings change wins over the arguments. The file, image, icon and library makers store the
    // position afterwards instead.
    source->webcamSettings->device->intValue = deviceIndex;
    if (settings.is_object()) source->deserialize(settings);
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeFileSource(const std::string& name, const std::string& path,
                                                                const std::string& id, const json& settings,
                                                                CanvasPosition position) {
    // An empty path makes a placeholder named "Empty". No access is requested for it and the
    // settings are not read.
    if (path.empty()) {
        auto source = std::make_shared<FileSource>(id, "Empty", path);
        source->x = position.x;
        source->y = position.y;
        return source;
    }
    if (!startAccessingPath(path)) return nullptr;
    // The display name is the file name up to its last dot.
    const size_t dot = name.rfind('.');
    // A name such as "take.2.mov" becomes "take.2", and a name without a dot is kept whole.
    auto source = std::make_shared<FileSource>(id, dot == std::string::npos ? name : name.substr(0, dot), path);
    if (settings.is_object()) source->deserialize(settings);
    source->x = position.x;
    source->y = position.y;
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeImageSource(const std::string& name, const std::string& path,
                                                                 const std::string& id, const json& settings,
                                                                 CanvasPosition position) {
    // Access has to be granted before the source is built with the path. The name is used as
    // given, extension included, unlike that of a file source.
    if (!startAccessingPath(path)) return nullptr;
    auto source = std::make_shared<ImageSource>(id, name, path);
    if (settings.is_object()) source->deserialize(settings);
    source->x = position.x;
    source->y = position.y;
    return source;
}

// The name argument is ignored: each icon source is called "Icon".
std::shared_ptr<VideoSource> VideoSourceService::makeIconSource(const std::string&, const std::string& id,
                                                                const json& settings, CanvasPosition position) {
    auto source = std::make_shared<IconSource>(id, "Icon");
    if (settings.is_object()) source->deserialize(settings);
    source->x = position.x;
    source->y = position.y;
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeShaderSource(int shaderSourceType, const std::string& id,
                                                                  const json& settings, CanvasPosition position) {
    auto source = std::make_shared<ShaderSource>(id, shaderSourceType);
    if (settings.is_object() && source->shader && source->shader->shaderSettings) {
        // Only the "shader" object of the settings is read here. Its parameters are registered
        // after they are deserialized, so registration sees the loaded state.
        auto saved = settings.find("shader");
        if (saved != settings.end() && saved->is_object()) {
            source->shader->shaderSettings->deserialize(*saved);
            source->shader->shaderSettings->registerParameters();
        }
    }
    source->x = position.x;
    source->y = position.y;
    // The selector stores the position of the generator in generatorEntries, not its type number:
    // a type found in the third entry gives 2. A type with no entry leaves -1.
    int index = -1;
    for (size_t i = 0; i < generatorEntries.size(); ++i) {
        if (generatorEntries[i] && generatorEntries[i]->shaderSourceType == shaderSourceType) {
            index = static_cast<int>(i);
            break;
        }
    }
    source->videoSourceSettings->selector->setValue(static_cast<float>(index));
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeTextSource(const std::string& name, const std::string& id,
                                                                const json& settings, CanvasPosition position) {
    // The three text makers differ only in the class they name; makeTextKind does the shared work.
    return makeTextKind<TextSource>(name, id, settings, position);
}

std::shared_ptr<VideoSource> VideoSourceService::makeTypewriterTextSource(const std::string& name,
                                                                          const std::string& id, const json& settings,
                                                                          CanvasPosition position) {
    return makeTextKind<TypewriterTextSource>(name, id, settings, position);
}

std::shared_ptr<VideoSource> VideoSourceService::makeScrollingTextSource(const std::string& name,
                                                                         const std::string& id, const json& settings,
                                                                         CanvasPosition position) {
    return makeTextKind<ScrollingTextSource>(name, id, settings, position);
}

std::shared_ptr<VideoSource> VideoSourceService::makeLibrarySource(const std::shared_ptr<LibraryFile>& libraryFile,
                                                                   const std::string& id, const json& settings,
                                                                   CanvasPosition position) {
    // A missing clip gives null, which addVideoSource and loadVideoSource both accept as nothing
    // to add.
    if (!libraryFile) return nullptr;
    auto source = std::make_shared<LibrarySource>(id, libraryFile);
    if (settings.is_object()) source->deserialize(settings);
    source->x = position.x;
    source->y = position.y;
    return source;
}

// ---------------------------------------------------------------------------------------------
// The "sources" section

json VideoSourceService::config() {
    // The section begins as JSON null and turns into an object at the first assignment, so a
    // registry with nothing to write gives null rather than an empty object.
    json section;
    for (const auto& source : allVideoSources()) {
        auto generator = std::dynamic_pointer_cast<ShaderSource>(source);
        // A generator of the empty type is left out of the saved section, so it does not come back
        // on the next load.
        if (generator && generator->shaderSourceType == ShaderSourceTypeEmpty) continue;
        section[source->sourceId] = source->serialize();
    }
    return section;
}

void VideoSourceService::loadConfig(const json& section) { loadVideoSources(section); }

std::vector<std::string> VideoSourceService::loadVideoSources(const json& section, DocumentOrigin origin,
                                                              bool freshIds) {
    // A section that is not an object raises the JSON library's type error here, outside the try
    // block, so it reaches the caller. Errors within one entry are caught below, logged, and the
    // remaining entries still load.
    const auto& entries = section.get_ref<const json::object_t&>();
    std::vector<std::string> ids;
    for (const auto& [key, value] : entries) {
        // Quitting cuts a long load short (the configuration service then saves nothing of it).
        if (engineStopping()) break;
        try {
            value.get_ref<const json::object_t&>();  // each entry is an object
            const json* entry = &value;
            const std::string id = memberOrNull(value, "id").get<std::string>();
            std::string loadedAs = key;
            json renamed;  // a copy of the entry only when it takes a fresh id
            // An entry is renamed only when its id is taken. If "a" already exists, the incoming
            // "a" gets a new UUID, the graph is told of the pair, and the copy loses its parameter
            // ids so that two nodes do not claim the same ones. The caller's document stays
            // unchanged.
            if (freshIds && videoSourceForId(id)) {
                loadedAs = generateUUID();
                if (auto* graph = NodeGraph::shared()) graph->noteRenamedNode(id, loadedAs);
                renamed = value;
                renamed["id"] = loadedAs;
                dropParameterIds(renamed);
                entry = &renamed;
            }
            loadVideoSource(*entry, origin);
            ids.push_back(loadedAs);
        } catch (const std::exception& error) {
            logFormatted("Error loading source %s: %s", key.c_str(), error.what());
        }
        ofkit::GlTurn::yield();  // a big workspace takes long: the windows draw between its nodes
    }
    return ids;
}

// Builds the source of one entry and registers it. False means that no source came out of it,
// because the type is unknown or access to the file was refused. A required key that is missing or
// of the wrong type raises an exception instead.
bool VideoSourceService::loadVideoSource(const json& entry, DocumentOrigin origin) {
    const int type = memberOrNull(entry, "videoSourceType").get<int>();
    const std::string id = memberOrNull(entry, "id").get<std::string>();
    const CanvasPosition position{numberOrZero(entry, "x"), numberOrZero(entry, "y")};
    // Read on demand, only by the kinds that take a name. A missing name becomes "New Source",
    // while one that is not a text raises the JSON library's error.
    auto sourceName = [&entry] {
        auto it = entry.find("sourceName");
        return it == entry.end() ? std::string("New Source") : it->get<std::string>();
    };

    std::shared_ptr<VideoSource> source;
    switch (type) {
        case VideoSource_Webcam: {
            auto webcam = std::make_shared<WebcamSource>(id, sourceName());
            webcam->x = position.x;
            webcam->y = position.y;
            // Device 0 is the starting value, set before deserialize so that the entry can replace
            // it.
            webcam->webcamSettings->device->intValue = 0;
            webcam->deserialize(entry);
            source = webcam;
            break;
        }
        case VideoSource_File:
        case VideoSource_Image: {
            const std::string path = memberOrNull(entry, "path").get<std::string>();
            // A shared document may name any file of this machine: it is never opened.
            if (origin == DocumentOrigin::fetched)
                throw std::runtime_error("a fetched document's local file is not opened");
            source = type == VideoSource_File ? makeFileSource(sourceName(), path, id, entry, position)
                                              : makeImageSource(sourceName(), path, id, entry, position);
            break;
        }
        case VideoSource_Icon: {
            auto icon = std::make_shared<IconSource>(id, "Icon");
            icon->deserialize(entry);
            icon->x = position.x;
            icon->y = position.y;
            source = icon;
            break;
        }
        case VideoSource_Shader:
            source = makeShaderSource(memberOrNull(entry, "shaderSourceType").get<int>(), id, entry, position);
            break;
        case VideoSource_Text:
            source = makeTextSource(sourceName(), id, entry, position);
            break;
        case VideoSource_Typewriter:
            source = makeTypewriterTextSource(sourceName(), id, entry, position);
            break;
        case VideoSource_ScrollingText:
            source = makeScrollingTextSource(sourceName(), id, entry, position);
            break;
        case VideoSource_Library: {
            // The index's record of the clip wins over the document's; a document's own record is
            // used only when it points into the clip library.
            auto record = entry.find("libraryFile");
            // The clip service receives a null pointer when the entry has no record of its own,
            // and then has only the id to go by. A missing "libraryFileId" raises a type error
            // before the call.
            auto clip = LibraryService::getInstance()->clipForDocument(
                memberOrNull(entry, "libraryFileId").get<std::string>(), record == entry.end() ? nullptr : &*record);
            if (!clip) throw std::runtime_error("the library clip of the source cannot be used");
            source = makeLibrarySource(clip, id, entry, position);
            break;
        }
        default:
            // The playlist number 11 also ends here, since no case builds it. The source stays
            // null and the function returns false.
            logFormatted("Source %s has the type %d, which this version cannot build; it was not loaded", id.c_str(), type);
            break;
    }
    if (!source) return false;
    // The entry was already read while the source was built, so json(0) keeps addVideoSource from
    // reading it a second time.
    addVideoSource(source, id, json(0));
    return true;
}
