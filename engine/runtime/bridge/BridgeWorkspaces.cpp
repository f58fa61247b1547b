// The bridge's workspace files, the clearing of the graph, the output resolution and the two
// change callbacks (graph changed, resolution changed).
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/GraphCommands.h"
#include "engine/graph/Command.h"
#include "engine/graph/CommandService.h"
#include "engine/nodes/Connection.h"
#include "engine/shaders/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Constants.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Settings.h"
#include "engine/workspace/ConfigService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/files/Files.h"
#include "platform/files/JsonInput.h"
#include "platform/kit/ofLog.h"
#include "platform/observable/observable.h"

using nlohmann::json;

namespace {

constexpr const char* Module = "Bridge";

std::atomic<VLRGraphChangedCallback> graphChangedCallback{nullptr};

// The subscription of the registered resolution callback; ended when it is replaced or at exit.
std::mutex resolutionMutex;
observable::unique_subscription& resolutionSubscription() {
    static observable::unique_subscription subscription;
    return subscription;
}

// The workspace's name: the file name without the part from its last "." on.
std::string workspaceNameFor(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

// The undoable clearing of the graph: it keeps the cleared nodes and cables, so that its undo
// puts the same nodes back (sources, then shaders, then cables under new ids).
class ClearGraphCommand : public Command {
public:
    void execute() override {
        auto* graph = ShaderChainerService::getInstance();
        auto* sourceService = VideoSourceService::getInstance();
        shaders = graph->allShaders();
        sources = sourceService->allVideoSources();
        connections = graph->allConnections();
        values.clear();
        for (const auto& source : sources) values.emplace_back(source);
        for (const auto& shader : shaders) values.emplace_back(shader);
        sourceService->clear();
        graph->clear();
        ConfigService::getInstance()->clearWorkspace();
    }

    void undo() override {
        auto* graph = ShaderChainerService::getInstance();
        auto* sourceService = VideoSourceService::getInstance();
        for (const auto& source : sources) sourceService->addVideoSource(source, source->id(), json(0));
        for (const auto& shader : shaders) graph->addShader(shader);
        for (const auto& node : values) node.restore();
        for (const auto& connection : connections)
            if (connection->start && connection->end)
                graph->makeConnection(connection->start, connection->end, connection->type, connection->outputSlot,
                                      connection->inputSlot, false);
    }

    std::vector<std::shared_ptr<Shader>> shaders;
    std::vector<std::shared_ptr<VideoSource>> sources;
    std::vector<std::shared_ptr<Connection>> connections;
    std::vector<NodeValues> values;  // of the sources, then of the shaders
};

}  // namespace

namespace bridge {

void notifyGraphChanged() {
    if (auto callback = graphChangedCallback.load()) callback();
}

}  // namespace bridge

extern "C" {

// ---------------------------------------------------------------------------------------------
// Workspaces

bool vlr_load_workspace(const char* path) { return vlr_load_workspace_reporting(path, nullptr, nullptr); }

bool vlr_load_workspace_reporting(const char* path, int* entriesNotLoaded, char** refusal) {
    if (entriesNotLoaded) *entriesNotLoaded = 0;
    if (refusal) *refusal = nullptr;
    if (!path) return false;
    const std::string filePath = path;
    auto* config = ConfigService::getInstance();
    // Read, parsed and checked here, on the caller's thread: the engine thread (and the state
    // lock it holds while it runs queued work) only loads a document that fits. Regular files
    // only, opened without waiting: a FIFO or a device named like a workspace would otherwise
    // hold the caller until someone writes to it.
    const auto refuse = [&](const std::string& why) {
        ofLogError(Module) << "vlr_load_workspace: " << filePath << " not opened: " << why;
        if (refusal) *refusal = bridge::copyString(why);
        return false;
    };
    std::string text;
    int readError = 0;
    if (!platformfiles::readRegularFile(filePath, text, &readError, ConfigService::MaxWorkspaceBytes)) {
        if (readError == EFBIG) return refuse(ConfigService::tooLargeReason());
        if (readError == EISDIR) return refuse("it is a folder");
        if (readError == EINVAL) return refuse("it is not a regular file");
        return refuse(std::strerror(readError));
    }
    json document;
    std::string parseError;
    switch (parseJsonInput(text, document, filePath, &parseError)) {
        case JsonInputStatus::ok: break;
        case JsonInputStatus::tooDeep: return refuse("it holds " + parseError);
        case JsonInputStatus::invalid:
            ofLogError(Module) << "vlr_load_workspace: " << parseError;
            return refuse("it is not valid JSON");
    }
    text = std::string();
    if (document.is_object()) document.erase(WorkspaceJsonKey);
    if (!config->hasLoadableSection(document)) return refuse("it holds no workspace");
    if (const auto why = config->workspaceRefusal(document)) return refuse(*why);
    const int skipped = bridge::runOnEngineThread(
        [&] {
            // Quitting began while the file was read: the open never starts, so nothing of it is
            // half made or waited for.
            if (engineStopping()) return -1;
            ofLogNotice(Module) << "Opening the workspace " << filePath;
            return config->loadWorkspaceDocument(document, filePath, workspaceNameFor(filePath));
        },
        -1);
    if (skipped < 0) return false;
    if (entriesNotLoaded) *entriesNotLoaded = skipped;
    return true;
}

bool vlr_save_workspace_to_path(const char* path, const char* name) {
    return vlr_save_workspace_to_path_reporting(path, name, nullptr);
}

bool vlr_save_workspace_to_path_reporting(const char* path, const char* name, char** reason) {
    if (reason) *reason = nullptr;
    if (!path || !name) return false;
    const std::string filePath = path;
    const std::string workspaceName = name;
    std::string why = "the engine stopped";
    const bool saved = bridge::runOnEngineThread(
        [&] {
            auto* config = ConfigService::getInstance();
            // Written without a "workspace" member: the file is the workspace itself.
            auto previous = config->takeCurrentWorkspace();
            if (!config->saveConfigToPath(filePath, &why)) {
                config->setCurrentWorkspace(std::move(previous));
                return false;
            }
            config->setCurrentWorkspace(std::make_shared<Workspace>(Workspace{workspaceName, filePath}));
            return true;
        },
        false);
    if (!saved && reason) *reason = bridge::copyString(why);
    return saved;
}

void vlr_clear_graph(void) {
    bridge::runOnEngineThread([] { CommandService::getInstance().executeCommand(std::make_shared<ClearGraphCommand>()); });
    bridge::notifyGraphChanged();
}

char* vlr_get_current_workspace_path(void) {
    auto workspace = ConfigService::getInstance()->currentWorkspace();
    return workspace ? bridge::copyString(workspace->path) : nullptr;
}

char* vlr_get_current_workspace_name(void) {
    auto workspace = ConfigService::getInstance()->currentWorkspace();
    return workspace ? bridge::copyString(workspace->name) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Output resolution

void vlr_set_resolution(int presetIndex) {
    bridge::runOnEngineThread([&] { LayoutStateService::getInstance()->setResolution(presetIndex); });
}

int vlr_get_resolution_index(void) { return LayoutStateService::getInstance()->resolution(); }

float vlr_get_resolution_width(void) { return LayoutStateService::getInstance()->outputWidth(); }

float vlr_get_resolution_height(void) { return LayoutStateService::getInstance()->outputHeight(); }

// ---------------------------------------------------------------------------------------------
// Change callbacks

void vlr_register_graph_changed_callback(VLRGraphChangedCallback callback) { graphChangedCallback = callback; }

void vlr_register_resolution_changed_callback(VLRResolutionChangedCallback callback) {
    std::lock_guard<std::mutex> lock(resolutionMutex);
    auto& subscription = resolutionSubscription();
    subscription.unsubscribe();
    if (callback) subscription = LayoutStateService::getInstance()->subscribe([callback] { callback(); });
}

}  // extern "C"
