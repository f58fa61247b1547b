#include "engine/workspace/ConfigService.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/graph/Strand.h"
#include "engine/model/ConfigurationChanged.h"
#include "engine/model/Constants.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/persistence/BookmarkService.h"
#include "platform/files/JsonInput.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/StrandService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/VideoSource.h"
#include "platform/files/CoalescedWriter.h"
#include "platform/files/Files.h"
#include "platform/kit/ofLog.h"

using json = nlohmann::json;

namespace {

// The order in which the document's sections are built (each service is created on first use in
// this order) and the order in which they are loaded: nodes exist before the connections between
// them, and parameters are restored after the nodes that own them.
const std::array<const std::string*, 11> BuildOrder = {
    &MidiJsonKey,   &MidiSmoothingJsonKey, &OscJsonKey,     &ShadersJsonKey,    &LayoutJsonKey,
    &SourcesJsonKey, &ConnectionsJsonKey,  &StrandsJsonKey, &ParametersJsonKey, &AudioJsonKey,
    &WebServicesJsonKey};
const std::array<const std::string*, 11> LoadOrder = {
    &WebServicesJsonKey, &LayoutJsonKey, &MidiJsonKey,     &MidiSmoothingJsonKey, &SourcesJsonKey, &ShadersJsonKey,
    &ConnectionsJsonKey, &OscJsonKey,    &StrandsJsonKey,  &ParametersJsonKey,    &AudioJsonKey};

// The sections a strand file carries, in loading order, with the member that keys an element when
// the section comes as an array (the shared-strand document); none for object-only sections.
struct StrandSection {
    const std::string& key;
    const char* arrayKey;
};
const std::array<StrandSection, 4> StrandSections = {{
    {ShadersJsonKey, "shaderId"},
    {SourcesJsonKey, "id"},
    {ConnectionsJsonKey, "id"},
    {ParametersJsonKey, nullptr},
}};

// Turns an array of entries into an object keyed by each entry's own id, moving the entries out of
// the array; entries without a string id are dropped, and a later entry with the same id replaces
// an earlier one.
json keyedByMember(json& array, const char* member) {
    json keyed = json::object();
    for (json& element : array) {
        if (!element.is_object()) continue;
        auto id = element.find(member);
        if (id != element.end() && id->is_string()) {
            std::string key = id->get<std::string>();
            keyed[key] = std::move(element);
        }
    }
    return keyed;
}

// The JSON text of a NaN or an infinity is null, which readers take as "no value": documents
// carry 0 in their place. The services write their own stand-ins where they know better ones.
// Walks with a list of its own, so a deep document cannot exhaust the stack.
void replaceNonFiniteNumbers(json& document) {
    std::vector<json*> pending{&document};
    while (!pending.empty()) {
        json& value = *pending.back();
        pending.pop_back();
        if (value.is_number_float() && !std::isfinite(value.get<double>())) {
            value = 0.0;
        } else if (value.is_structured()) {
            for (json& member : value) pending.push_back(&member);
        }
    }
}

void reportSectionError(const std::string& displayName, const std::exception& error) {
    std::cerr << "Error loading " << displayName << " config: " << error.what() << std::endl;
}

// Clears the loading flag on every way out of a load.
struct LoadingScope {
    std::atomic<bool>& flag;
    explicit LoadingScope(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~LoadingScope() { flag = false; }
};

}  // namespace

json Workspace::toJson() const { return json{{"name", name}, {"path", path}}; }

json makeSharedStrandDocument(const std::string& name, json connections, json shaders, json sources) {
    auto asArray = [](json& value) { return value.is_array() ? std::move(value) : json::array(); };
    json document = json::object();
    document["name"] = name;
    document[ConnectionsJsonKey] = asArray(connections);
    document[ShadersJsonKey] = asArray(shaders);
    document[SourcesJsonKey] = asArray(sources);
    return document;
}

ConfigService* ConfigService::getInstance() {
    static ConfigService* instance = new ConfigService();
    return instance;
}

namespace {

// The edits below this service that save the whole document at once save it through this one.
[[maybe_unused]] const bool configurationSaveProvided =
    (provideConfigurationSave([] { ConfigService::getInstance()->saveConfig(); }), true);

}  // namespace

ConfigService::ConfigService()
    : sections(defaultConfigSections()),
      lastSavedConfig_(std::make_unique<json>(0)),
      writer_(std::make_unique<platformfiles::CoalescedWriter>(SaveCoalesceSeconds)) {
    configurationChangedSubscription_ = configurationChanged().subscribe([this] { saveConfig(); });
}

ConfigService::~ConfigService() = default;

const ConfigSection* ConfigService::section(const std::string& key) const {
    for (const ConfigSection& row : sections)
        if (row.key == key) return &row;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Folders

// ---------------------------------------------------------------------------------------------
// The configuration document

std::string ConfigService::configText(const json& document) {
    return document.dump(4, ' ', false, json::error_handler_t::ignore);
}

std::string ConfigService::strandText(const json& document) {
    return document.dump(4, ' ', false, json::error_handler_t::replace);
}

std::string ConfigService::shaderFolderPath(int shaderType) {
    return appFolderPath() + formatString("/shaders/%s", shaderTypeName(shaderType).c_str());
}

std::vector<std::string> ConfigService::shaderFolderPaths() {
    std::vector<std::string> paths;
    // One folder per entry of the effect catalogue's category tables (a type listed in two
    // categories comes twice; making it again does nothing).
    for (const ShaderCategoryTable& table : shaderCategoryTables())
        for (ShaderType type : table.types) paths.push_back(shaderFolderPath(type));
    return paths;
}

json ConfigService::currentConfig() {
    json document;
    for (const std::string* key : BuildOrder)
        if (const ConfigSection* row = section(*key); row && row->write) document[*key] = row->write();
    if (auto workspace = currentWorkspace()) document[WorkspaceJsonKey] = workspace->toJson();
    document[ConfigTypeJsonKey] = FullConfigType;
    replaceNonFiniteNumbers(document);
    return document;
}

void ConfigService::saveConfig() {
    // A load writes nothing: what it asks for is not even noted for a hold to save at its end.
    if (loading_) return;
    if (deferConfigurationSave()) return;
    if (!maySave(defaultConfigPath(), nullptr)) return;
    submitSave(currentConfig());
}

bool ConfigService::maySave(const std::string& path, std::string* reason) {
    if (loading_) {
        if (reason) *reason = "a document is being opened";
        return false;
    }
    if (cutShort_) {
        ofLogWarning("ConfigService") << "Not saved to " << path
                                      << ": quitting cut the open of a document short, the graph holds only part of it";
        if (reason) *reason = "the graph holds only part of the document being opened";
        return false;
    }
    return true;
}

uint64_t ConfigService::submitSave(json document) {
    auto held = std::make_shared<json>(std::move(document));
    return writer_->submit([this, held]() -> std::optional<std::string> {
        std::string reason;
        if (writeDocument(defaultConfigPath(), std::move(*held), &reason)) return std::nullopt;
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handler = saveFailureHandler_;
        }
        if (handler) handler(reason);
        return reason;
    });
}

bool ConfigService::saveConfigToPath(const std::string& path, std::string* reason) {
    if (!maySave(path, reason)) return false;
    json document = currentConfig();
    if (path != defaultConfigPath()) return writeDocument(path, std::move(document), reason);
    // In turn with the autosaves still waiting, so none of theirs, older, replaces it.
    const auto failure = writer_->flush(submitSave(std::move(document)));
    if (failure && reason) *reason = *failure;
    return !failure;
}

bool ConfigService::writeDocument(const std::string& path, json document, std::string* reason) {
    if (!keepPreviousFileBeforeSaving(path, reason)) {  // says why itself
        ofLogError("ConfigService") << "Failed to save config to: " << path;
        return false;
    }
    std::string error;
    int errorNumber = 0;
    if (!platformfiles::writeFileAtomically(path, configText(document), &error, &errorNumber)) {
        ofLogError("ConfigService") << "Failed to save config to: " << path;
        ofLogError("ConfigService") << error;
        if (reason) *reason = errorNumber ? std::strerror(errorNumber) : error;
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    *lastSavedConfig_ = std::move(document);
    return true;
}

bool ConfigService::flushSaves() { return !writer_->flush(); }

void ConfigService::setSaveFailureHandler(std::function<void(const std::string& reason)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    saveFailureHandler_ = std::move(handler);
}

json ConfigService::lastSavedConfig() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return *lastSavedConfig_;
}

void ConfigService::loadConfig() {
    // A first start has no file to reach yet (nor a bookmark of it): nothing to report.
    if (std::error_code ignored; std::filesystem::exists(defaultConfigPath(), ignored))
        BookmarkService::getInstance()->startAccessingPath(defaultConfigPath());
    // Saves cut short by a crash leave their hidden temporary files beside the files they replace.
    for (const std::string& folder : {containerPath(), strandsFolderPath(), platformfiles::preferencesFolderPath()})
        for (const std::string& removed : platformfiles::removeStaleTemporaryFiles(folder))
            ofLogNotice("ConfigService") << "Removed " << removed << " left by an interrupted save";

    const std::string path = defaultConfigPath();
    json document;
    std::string reason;
    const ConfigFileState state = readConfigFile(path, document, &reason);
    if (state == ConfigFileState::unreadable) {
        setAsideUnreadableConfig(path, reason);
    } else if (state == ConfigFileState::missing) {
        // A first start: the lines above about the missing file are expected, and this says so.
        ofLogNotice("ConfigService") << "No configuration yet (a first start): the defaults apply, and the first "
                                        "save writes "
                                     << path;
    } else if (state == ConfigFileState::loaded) {
        // The next save would write the document without what was skipped.
        if (const DroppedParts dropped = droppedPartsOf(document); dropped.entries > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            keepBeforeSaving_.insert(path);
            ofLogWarning("ConfigService") << "Some entries of " << path << " could not be loaded (in " << dropped.first
                                          << "); the file is kept as it is before it is next saved";
        }
    }
}

void ConfigService::setAsideUnreadableConfig(const std::string& path, const std::string& reason) {
    // The file is kept for the user: the next autosave would replace it with the defaults.
    const std::string aside = platformfiles::stampedSibling(path, ".unreadable-");
    const std::string why = reason.empty() ? "" : " (" + reason + ")";
    std::string error;
    if (!platformfiles::renameNoReplace(path, aside, &error)) {
        ofLogError("ConfigService") << "Could not read " << path << why << " and could not move it aside to " << aside
                                    << ": " << error;
        return;
    }
    ofLogError("ConfigService") << "Could not read " << path << why << "; moved it to " << aside
                                << " and started with the default configuration";
}

std::string ConfigService::tooLargeReason() {
    return "it is larger than the " + std::to_string(MaxWorkspaceBytes >> 20) + " MB a workspace may be";
}

bool ConfigService::keepPreviousFileBeforeSaving(const std::string& path, std::string* reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!keepBeforeSaving_.count(path)) return true;
    }
    auto done = [this, &path] {
        std::lock_guard<std::mutex> lock(mutex_);
        keepBeforeSaving_.erase(path);
        return true;
    };
    std::string text;
    int readError = 0;
    if (!platformfiles::readRegularFile(path, text, &readError)) {
        if (readError == ENOENT) return done();  // gone: nothing left to keep
        ofLogError("ConfigService") << "Could not keep a copy of " << path << ": " << std::strerror(readError);
        if (reason) *reason = std::string("the file's copy could not be kept: ") + std::strerror(readError);
        return false;
    }
    // Written whole under a temporary name first, so the kept file is never a part of one.
    const std::string kept = platformfiles::stampedSibling(path, ".before-");
    std::string error = "could not create a temporary file";
    const auto temporary = platformfiles::createTemporaryFileFor(path);
    int errorNumber = temporary ? 0 : errno;
    if (!temporary || !platformfiles::writeFileAtomically(*temporary, text, &error, &errorNumber) ||
        !platformfiles::renameNoReplace(*temporary, kept, &error)) {
        if (temporary) std::remove(temporary->c_str());
        ofLogError("ConfigService") << "Could not keep a copy of " << path << " as " << kept << ": " << error;
        if (reason) *reason = "the file's copy could not be kept: " + (errorNumber ? std::strerror(errorNumber) : error);
        return false;
    }
    ofLogWarning("ConfigService") << "Kept " << path << " as " << kept
                                  << " before saving over it: some of its entries could not be loaded";
    return done();
}

bool ConfigService::hasLoadableSection(const json& document) const {
    if (!document.is_object()) return false;
    for (const ConfigSection& row : sections) {
        if (!row.load) continue;
        auto it = document.find(row.key);
        if (it != document.end() && it->is_object()) return true;
    }
    return false;
}

ConfigService::DroppedParts ConfigService::droppedPartsOf(const json& document) const {
    // Null and empty values hold nothing to lose (an empty graph saves its sections as null).
    auto holdsSomething = [](const json& value) { return !value.is_null() && !(value.is_structured() && value.empty()); };
    // Counted rather than matched by key: some entries (the cables) are loaded under new ids.
    auto entries = [&](const json& section) {
        return section.is_structured() ? int(std::count_if(section.begin(), section.end(), holdsSomething)) : 1;
    };
    // Numbers the load could not read count as entries left out: the next save writes other values.
    DroppedParts dropped = unreadNumbers_;
    if (!document.is_object()) return dropped;
    for (const auto& [key, value] : document.items()) {
        if (key == ConfigTypeJsonKey || !holdsSomething(value)) continue;
        int lost = 0;
        if (key == WorkspaceJsonKey) {
            lost = currentWorkspace() ? 0 : 1;
        } else if (const ConfigSection* row = section(key); !row || !row->load || !row->write || !value.is_object()) {
            lost = entries(value);
        } else {
            const json written = row->write();
            lost = std::max(0, entries(value) - (written.is_object() ? entries(written) : 0));
        }
        if (lost == 0) continue;
        if (dropped.first.empty()) dropped.first = "\"" + key + "\"";
        dropped.entries += lost;
    }
    return dropped;
}

std::optional<std::string> ConfigService::workspaceRefusal(const json& document) const {
    if (!document.is_object()) return std::nullopt;
    size_t nodes = 0, feedbackNodes = 0;
    for (const std::string* key : {&ShadersJsonKey, &SourcesJsonKey}) {
        const auto found = document.find(*key);
        if (found == document.end() || !found->is_object()) continue;  // not loaded
        nodes += found->size();
        if (key != &ShadersJsonKey) continue;
        for (const json& entry : *found) {
            const auto type = entry.is_object() ? entry.find("shaderType") : entry.end();
            if (type != entry.end() && type->is_number_integer() && *type == ShaderTypeFeedback) ++feedbackNodes;
        }
    }
    if (nodes > MaxWorkspaceNodes)
        return formatString("it has %zu nodes, more than the %zu a workspace may have", nodes, MaxWorkspaceNodes);
    // The output size the document sets, else the present one.
    auto* layout = LayoutStateService::getInstance();
    double width = layout->outputWidth(), height = layout->outputHeight();
    if (const auto section = document.find(LayoutJsonKey); section != document.end() && section->is_object()) {
        const auto preset = section->find(ResolutionJsonKey);
        if (preset != section->end() && preset->is_number_integer() && *preset >= 0 &&
            *preset < int64_t(ResolutionPresets.size())) {
            width = ResolutionPresets[preset->get<size_t>()].width;
            height = ResolutionPresets[preset->get<size_t>()].height;
        }
    }
    const double frameBytes = std::max(width, 1.0) * std::max(height, 1.0) * 4.0;
    const double needed = double(nodes * 2 + feedbackNodes * FeedbackSource::FrameCount) * frameBytes;
    constexpr double GiB = double(uint64_t(1) << 30);
    if (needed > double(MaxWorkspaceFrameBytes))
        return formatString("its nodes' frames at %d x %d would take %.1f GB, more than the %.0f GB a workspace may take",
                            int(width), int(height), needed / GiB, double(MaxWorkspaceFrameBytes) / GiB);
    return std::nullopt;
}

int ConfigService::loadWorkspaceDocument(const json& document, const std::string& path, const std::string& name) {
    if (!loadConfigDocument(document) || cutShort_) return -1;
    setCurrentWorkspace(std::make_shared<Workspace>(Workspace{name, path}));
    const DroppedParts dropped = droppedPartsOf(document);
    if (dropped.entries > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        keepBeforeSaving_.insert(path);
        ofLogWarning("ConfigService") << dropped.entries << " entries of " << path << " could not be loaded (the first in "
                                      << dropped.first << "); the file is kept as it is before it is next saved";
    }
    return dropped.entries;
}

ConfigService::ConfigFileState ConfigService::loadConfigFromPath(const std::string& path) {
    json document;
    return readConfigFile(path, document);
}

ConfigService::ConfigFileState ConfigService::readConfigFile(const std::string& path, json& document,
                                                             std::string* reason) {
    std::string text;
    int openError = 0;
    // The budget of a workspace opened from the File menu: the configuration holds the same graph.
    if (platformfiles::readRegularFile(path, text, &openError, MaxWorkspaceBytes)) {
        if (text.empty()) return ConfigFileState::empty;  // nothing to load
        if (parseJsonInput(text, document, path) != JsonInputStatus::ok) return ConfigFileState::unreadable;
        // Something that no service can load ("null", sections that are all texts) is not a
        // configuration: the defaults written at the next save would replace it.
        if (document.is_object() && !document.empty() && !hasLoadableSection(document))
            return ConfigFileState::unreadable;
        return loadConfigDocument(document) ? ConfigFileState::loaded : ConfigFileState::unreadable;
    }
    if (openError == EFBIG && reason) *reason = tooLargeReason();
    if (openError != ENOENT) return ConfigFileState::unreadable;  // a folder, a FIFO, too large, a file we may not read
    return ConfigFileState::missing;  // a first start: nothing to load, nothing wrong
}

bool ConfigService::loadConfigDocument(const json& document) {
    LoadingScope scope(loading_);
    if (!document.is_object()) {
        logFormatted("Failed to parse JSON file.");
        return false;
    }
    cutShort_ = false;

    unreadNumbers_ = {};
    for (const std::string* key : LoadOrder) {
        const ConfigSection* row = section(*key);
        auto it = document.find(*key);
        if (!row || !row->load || it == document.end() || !it->is_object()) continue;
        const uint64_t numbersBefore = unreadNumbersSoFar();
        try {
            row->load(*it);
        } catch (const std::exception& error) {
            reportSectionError(row->displayName, error);
        }
        // A number no float holds (a card placed at 1e300) leaves the value it would replace.
        if (const uint64_t unread = unreadNumbersSoFar() - numbersBefore; unread > 0) {
            ofLogWarning("ConfigService") << unread << " numbers of the \"" << *key
                                          << "\" section lie beyond what a float holds: the values they would set stay";
            if (unreadNumbers_.first.empty()) unreadNumbers_.first = "\"" + *key + "\"";
            unreadNumbers_.entries += int(std::min<uint64_t>(unread, uint64_t(1) << 30));
        }
    }
    // The node loads stop building once the engine is stopping: whatever of the document was
    // left out is not to be saved as if the file held no more.
    if (engineStopping()) {
        cutShort_ = true;
        ofLogWarning("ConfigService") << "Quitting cut a load short: nothing is saved until a whole document is loaded";
        return true;
    }

    auto workspace = document.find(WorkspaceJsonKey);
    if (workspace != document.end() && workspace->is_object()) {
        try {
            auto loaded = std::make_shared<Workspace>();
            loaded->name = workspace->at("name").get<std::string>();
            loaded->path = workspace->at("path").get<std::string>();
            setCurrentWorkspace(std::move(loaded));
        } catch (const std::exception& error) {
            reportSectionError("Workspace", error);
        }
    }
    return true;
}

std::shared_ptr<const Workspace> ConfigService::currentWorkspace() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return currentWorkspace_;
}

void ConfigService::setCurrentWorkspace(std::shared_ptr<const Workspace> workspace) {
    std::lock_guard<std::mutex> lock(mutex_);
    currentWorkspace_ = std::move(workspace);
}

std::shared_ptr<const Workspace> ConfigService::takeCurrentWorkspace() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(currentWorkspace_, nullptr);
}

void ConfigService::clearWorkspace() { setCurrentWorkspace(nullptr); }

// ---------------------------------------------------------------------------------------------
// Strand files

json strandToJson(const Strand& strand) {
    json connections = json::array();
    for (const auto& connection : strand.connections) connections.push_back(connection->serialize());
    json shaders = json::array();
    json sources = json::array();
    for (const auto& node : strand.nodes) {
        if (node->connectableType() == ConnectableType_Shader) {
            if (auto shader = std::dynamic_pointer_cast<Shader>(node)) shaders.push_back(shader->serialize());
        } else if (auto source = std::dynamic_pointer_cast<VideoSource>(node)) {
            sources.push_back(source->serialize());
        }
    }
    json document =
        makeSharedStrandDocument(strand.name, std::move(connections), std::move(shaders), std::move(sources));
    replaceNonFiniteNumbers(document);
    return document;
}

bool ConfigService::saveStrand(const Strand& strand, const std::string& filePath, const std::string& previewPath) {
    return saveStrand(strand.name, filePath, previewPath);
}

bool ConfigService::saveStrand(const std::string& strandName, const std::string& filePath,
                               const std::string& previewPath) {
    json document = json::object();
    for (const StrandSection& entry : StrandSections)
        if (const ConfigSection* row = section(entry.key); row && row->write) document[entry.key] = row->write();
    document[ConfigTypeJsonKey] = StrandConfigType;
    document[PreviewJsonKey] = previewPath;
    document[ResolutionJsonKey] = LayoutStateService::getInstance()->resolution();
    replaceNonFiniteNumbers(document);

    std::string text = strandText(document);
    std::cout << text << std::endl;
    std::string error;
    if (!platformfiles::writeFileAtomically(filePath, text, &error)) {
        logFormatted("Problem saving config.");
        logFormatted("%s: %s", filePath.c_str(), error.c_str());
        return false;
    }
    StrandService::getInstance()->addSavedStrand(strandName, filePath, previewPath);
    subject.notify();
    return true;
}

std::vector<std::string> ConfigService::loadStrandDocument(json& document, bool acceptArrays, bool fetched) {
    std::vector<std::string> ids;
    if (!document.is_object()) return ids;
    // Every node and cable added saves the configuration: the loaded strand is written once.
    SaveHold hold;
    std::optional<FetchedDocumentScope> outsideInput;
    if (fetched) outsideInput.emplace();
    for (const StrandSection& entry : StrandSections) {
        auto it = document.find(entry.key);
        if (it == document.end()) continue;
        json* value = &*it;
        json keyed;
        if (acceptArrays && entry.arrayKey && value->is_array()) {
            keyed = keyedByMember(*value, entry.arrayKey);
            value = &keyed;
        }
        const ConfigSection* row = section(entry.key);
        const auto& load = fetched && row && row->loadFetchedStrand ? row->loadFetchedStrand : row->loadStrand;
        if (!value->is_object() || !row || !load) continue;
        try {
            load(*value, ids);
        } catch (const std::exception& error) {
            reportSectionError(row->displayName, error);
        }
    }
    return ids;
}

std::vector<std::string> ConfigService::loadStrandFile(const std::string& path) {
    std::string text;
    int openError = 0;
    const bool read = platformfiles::readRegularFile(path, text, &openError);
    BookmarkService::getInstance()->startAccessingPath(path);
    if (!read) {
        std::cerr << "Error opening file: " << path << std::endl;
        std::cerr << "Error code: " << openError << " (" << std::strerror(openError) << ")" << std::endl;
        return {};
    }
    json document;
    if (parseJsonInput(text, document, path) != JsonInputStatus::ok) {
        logFormatted("Could not load chainer file for %s.", path.c_str());
        return {};
    }
    return loadStrandDocument(document, false);
}

std::vector<std::string> ConfigService::loadStrandFromJson(const std::string& text, bool fetched) {
    json document;
    std::string error;
    if (parseJsonInput(text, document, fetched ? "a fetched strand document" : "a strand document", &error) !=
        JsonInputStatus::ok) {
        logFormatted("Could not parse strand JSON: %s", error.c_str());
        return {};
    }
    return loadStrandDocument(document, true, fetched);
}
