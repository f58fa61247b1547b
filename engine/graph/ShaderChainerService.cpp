/*
 * Registers and removes shader nodes, takes cables off the graph and, on each tick, hands the
 * frame of a video source to the shaders cabled to it at input slot 0. addShader gives a node its
 * feedback ring and layout subscription, and removeShader takes both back before the map entry
 * goes. A cable is held in the connections map and in the inputs and outputs of its end nodes, so
 * removeConnection clears both places, the second through detachConnection. stateMutex is not
 * recursive: it is released before calling another method that locks it.
 */
#include "engine/graph/ShaderChainerService.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/model/ConfigurationChanged.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"

namespace {

// The nodes and the services below the graph reach it through NodeGraph.
[[maybe_unused]] const bool nodeGraphProvided =
    (NodeGraph::provide([]() -> NodeGraph* { return ShaderChainerService::getInstance(); }), true);

}  // namespace

ShaderChainerService* ShaderChainerService::getInstance() {
    static auto* instance = new ShaderChainerService();
    // Set up once, after the instance exists: the catalogue's previews make shaders, and a kind
    // may ask for the service while it is made or shaded.
    static std::atomic<bool> setupStarted{false};
    // exchange sets the flag before setup runs, so a getInstance call made from inside setup gets
    // the instance at once instead of starting setup again. Such a caller can still find
    // availableShaders unfilled.
    if (!setupStarted.exchange(true)) instance->setup();
    return instance;
}

void ShaderChainerService::setup() { availableShaders = buildAvailableShaderLists(); }

bool ShaderChainerService::canMakeShader(int shaderType) { return canMakeShaderOfKind(shaderType); }

std::shared_ptr<Shader> ShaderChainerService::makeShader(int shaderType, const std::string& id,
                                                         const nlohmann::json& settings) {
    return makeShaderOfKind(shaderType, id, settings);
}

std::shared_ptr<Shader> ShaderChainerService::addShaderByType(int shaderType) {
    auto shader = makeShader(shaderType, generateUUID(), nlohmann::json(0));
    // An empty shader is logged and not registered, and is then returned as it is, so callers test
    // the result as pasteConnectables does.
    addShader(shader);
    return shader;
}

void ShaderChainerService::addShader(std::shared_ptr<Shader> shader) {
    if (!shader) {
        logFormatted("Tried to add a null Shader");
        return;
    }
    const std::string id = shader->shaderId;
    // A second node with the same id is logged but still goes in, and replaces the first in the
    // map.
    if (shaders.count(id)) logFormatted("Reregistering Shader %s", id.c_str());

    auto ringSettings = std::make_shared<VideoSourceSettings>(generateUUID(), nlohmann::json(0));
    auto ring = std::make_shared<FeedbackSource>(id, ringSettings);
    FeedbackSourceService::getInstance()->registerFeedbackSource(ring);
    // The ring is in place before the node enters the map, so shaderForId on another thread does
    // not hand out a newly added node that lacks it.
    shader->feedbackDestination = ring;

    // Its output is made at its first pass, at the size planned for it: a node nobody looks at
    // holds no picture.
    shader->createOptionalShaders();
    if (shader->shaderSettings && shader->shaderSettings->selector)
        shader->shaderSettings->selector->setValue(static_cast<float>(shader->type()));

    {
        std::lock_guard<std::mutex> lock(stateMutex);
        shaders[id] = shader;
    }
    noteGraphReshaped();

    // The shader keeps this subscription itself, so a strong pointer in the callback could keep
    // the node alive through its own member. With the weak one, a callback that comes after the
    // node is gone does nothing.
    std::weak_ptr<Shader> weak = shader;
    shader->resolutionSubscription = LayoutStateService::getInstance()->subscribe([weak] {
        if (auto node = weak.lock()) node->rebuild();
    });

    saveConfigurationNow();
}

void ShaderChainerService::removeShader(std::shared_ptr<Shader> shader, bool removeFromMap) {
    if (!shader) return;
    const std::string id = shader->shaderId;
    if (!shaders.count(id)) {
        logFormatted("Tried to remove Shader %s, but it doesn't exist", id.c_str());
        return;
    }
    noteGraphReshaped();
    // Unsubscribed before the buffers are released, so that a later layout change does not rebuild
    // a node that is being taken apart.
    shader->resolutionSubscription.unsubscribe();
    shader->releaseFbos();
    auto* rings = FeedbackSourceService::getInstance();
    rings->unassignFeedbackSource(id);
    if (shader->feedbackDestination) {
        rings->removeFeedbackSource(shader->feedbackDestination->id);
        shader->feedbackDestination.reset();
    } else {
        logFormatted("Warning: Shader %s (%s) did not have a feedbackDestination pointer during removal.",
                     shader->name().c_str(), id.c_str());
    }
    releaseShaderValues(*shader);
    removeConnectionsForConnectable(shader);
    auto* parameters = ParameterService::getInstance();
    if (shader->shaderSettings)
        for (const auto& parameter : shader->shaderSettings->parameters)
            if (parameter && parameter->favorited) parameters->removeFavoriteParameter(parameter);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // clear passes false and erases the entry itself. The parameter is a shared pointer held
        // by value, so the node lives on past this erase until the method returns.
        if (removeFromMap) shaders.erase(id);
        if (selectedConnectable == shader) selectedConnectable.reset();
    }
    parameters->removeStageShader(id);
    saveConfigurationNow();
}

void ShaderChainerService::clear() {
    // Each removal saves the configuration: the emptied graph is written once, at the end.
    ConfigurationSaveHold hold;
    while (!shaders.empty()) {
        auto first = shaders.begin()->second;
        auto key = shaders.begin()->first;
        if (first)
            removeShader(first, false);
        // Locked after removeShader, which takes stateMutex itself. The key is erased even when
        // the entry was null or removeShader turned it away, so each round shortens the map and
        // the loop ends.
        std::lock_guard<std::mutex> lock(stateMutex);
        shaders.erase(key);
    }
    noteGraphReshaped();
    // The hold was declared before this lock and is destroyed after it, so the mutex is free again
    // when the held save is let go.
    std::lock_guard<std::mutex> lock(stateMutex);
    connections.clear();
    selectedConnectable.reset();
    renamedNodeIds.clear();
}

std::shared_ptr<Shader> ShaderChainerService::shaderForId(const std::string& id) {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = shaders.find(id);
    return it == shaders.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Shader>> ShaderChainerService::allShaders() {
    std::vector<std::shared_ptr<Shader>> result;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        result.reserve(shaders.size());
        for (const auto& [id, shader] : shaders) result.push_back(shader);
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return (a ? a->creationTime : 0) < (b ? b->creationTime : 0);
    });
    return result;
}

namespace {

// `path` holds the nodes of the current walk from the start; a cable back onto it (a cycle) is
// not followed, while a node reached again through another branch is walked again as usual.
std::shared_ptr<Shader> finalNodeFrom(const std::shared_ptr<Shader>& shader, std::set<Shader*>& path) {
    // In a cycle the answer depends on the start: with cables from A to B and from B back to A,
    // the walk from A gives B and the walk from B gives A.
    if (!shader || shader->outputs.empty()) return shader;
    path.insert(shader.get());
    auto result = shader;
    for (const auto& [slot, list] : shader->outputs) {
        for (const auto& connection : list) {
            if (!connection) continue;
            auto end = std::dynamic_pointer_cast<Shader>(connection->end);
            if (!end || path.count(end.get())) continue;
            // A later cable overwrites the result of an earlier one: if A feeds B and then C, and
            // C feeds D, the result is first B and then D.
            if (auto r = finalNodeFrom(end, path)) result = r;
        }
    }
    // Taken off again so that path holds the current walk alone. If A feeds B and C, both feed D,
    // and D feeds E, a D left in the set by the walk through B would be skipped under C, and the
    // answer would be C instead of E.
    path.erase(shader.get());
    return result;
}

}  // namespace

std::shared_ptr<Shader> ShaderChainerService::finalNode(std::shared_ptr<Shader> shader) {
    std::set<Shader*> path;
    return finalNodeFrom(shader, path);
}

std::shared_ptr<Connectable> ShaderChainerService::lastNodeBelow(const std::shared_ptr<Connectable>& node) {
    auto shader = std::dynamic_pointer_cast<Shader>(node);
    return shader ? finalNode(shader) : nullptr;
}

std::shared_ptr<Connectable> ShaderChainerService::nodeForId(const std::string& id) {
    // Sources are asked first, so an id known to both sides gives the source.
    if (auto source = VideoSourceService::getInstance()->videoSourceForId(id)) return source;
    return shaderForId(id);
}

void ShaderChainerService::noteRenamedNode(const std::string& savedId, const std::string& loadedId) {
    renamedNodeIds[savedId] = loadedId;
}

// The work is collected first and done afterwards: erasing from connections, or a removeConnection
// call, inside the first loop would invalidate its iterator. The shared pointers in
// sourceConnections also keep those cables alive if the map changes while shaders are drawn.
void ShaderChainerService::processFrame() {
    std::vector<std::string> bad;
    std::vector<std::shared_ptr<Connection>> sourceConnections;
    for (const auto& [key, connection] : connections) {
        if (!connection) {
            bad.push_back(key);
            continue;
        }
        if (!connection->start || !connection->end) {
            logFormatted("Bad connection found, deleting - %s", connection->id.c_str());
            bad.push_back(key);
        }
        if (connection->type == ConnectionType_Source) sourceConnections.push_back(connection);
    }
    if (!bad.empty()) {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const auto& key : bad) connections.erase(key);
    }
    for (const auto& connection : sourceConnections) {
        if (engineWalkCut()) return;  // a job reshaped the graph at a hand-over: drawn next tick
        // A source cable into another slot does not start a walk; a shader fed by a source on
        // slots 0 and 1 is started once, by the cable on slot 0.
        if (connection->inputSlot != 0) continue;
        auto source = std::dynamic_pointer_cast<VideoSource>(connection->start);
        auto shader = std::dynamic_pointer_cast<Shader>(connection->end);
        if (source && shader) {
            shader->sourceInactive = !source->active.load(std::memory_order_relaxed);
            shader->traverseFrame(source->frame());
        } else {
            removeConnection(connection->id);
        }
    }
}

void ShaderChainerService::setSelectedConnectable(std::shared_ptr<Connectable> connectable) {
    std::lock_guard<std::mutex> lock(stateMutex);
    selectedConnectable = std::move(connectable);
}

void ShaderChainerService::clearSelectedConnectable() {
    std::lock_guard<std::mutex> lock(stateMutex);
    selectedConnectable.reset();
}

std::shared_ptr<Connectable> ShaderChainerService::getSelectedConnectable() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return selectedConnectable;
}

void ShaderChainerService::subscribe(std::function<void()> callback) {
    // release gives up the handle, whose destructor would otherwise end the subscription here. The
    // callback stays subscribed, so what it captures must live as long as the service.
    graphChanged.subscribe(std::move(callback)).release();
}

void ShaderChainerService::removeConnection(const std::string& id) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        auto it = connections.find(id);
        if (it == connections.end()) {
            logFormatted("Connection %s not found", id.c_str());
            return;
        }
        if (!it->second) {
            logFormatted("Removing null Connection");
            connections.erase(it);
            return;
        }
        connection = it->second;
    }
    auto end = connection->end;
    const int inputSlot = connection->inputSlot;
    detachConnection(connection);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        connections.erase(id);
    }
    // Tested after the detach, so a newer cable already in slot 0 keeps the picture. The output is
    // cleared when the main input is left empty, while a loss on slot 1 or above leaves it alone.
    // A node not yet drawn may have no output, hence the check for one.
    if (clearOnDisconnect && end && inputSlot == 0 && end->connectableType() == ConnectableType_Shader &&
        !end->inputs.count(0)) {
        auto shader = std::dynamic_pointer_cast<Shader>(end);
        if (shader && shader->output && shader->output->isAllocated()) shader->clearOutput();
    }
    if (auto shader = std::dynamic_pointer_cast<Shader>(end)) shader->inputDisconnected();
    saveConfigurationNow();
}

void ShaderChainerService::removeConnectionsForConnectable(std::shared_ptr<Connectable> node) {
    if (!node) return;
    // Ids are gathered before the first removal because removeConnection reaches detachConnection,
    // which erases from these same inputs and outputs while they would be looped over.
    std::vector<std::string> ids;
    for (const auto& [slot, connection] : node->inputs)
        if (connection) ids.push_back(connection->id);
    for (const auto& [slot, list] : node->outputs)
        for (const auto& connection : list)
            if (connection) ids.push_back(connection->id);
    for (const auto& id : ids) removeConnection(id);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const auto& id : ids) connections.erase(id);
    }
    saveConfigurationNow();
}

void ShaderChainerService::detachConnection(std::shared_ptr<Connection> connection) {
    if (!connection) return;
    noteGraphReshaped();
    if (auto start = connection->start) {
        auto slot = start->outputs.find(connection->outputSlot);
        if (slot != start->outputs.end()) {
            auto& list = slot->second;
            list.erase(std::remove(list.begin(), list.end(), connection), list.end());
            // An emptied slot is erased too, so that outputs.empty() in finalNodeFrom keeps
            // meaning that no cable leaves the node.
            if (list.empty()) start->outputs.erase(slot);
        }
    }
    if (auto end = connection->end) {
        auto slot = end->inputs.find(connection->inputSlot);
        // The slot is cleared if it still holds this cable, by pointer or by id. A different cable
        // that has since taken the slot stays.
        if (slot != end->inputs.end() &&
            (slot->second == connection || (slot->second && slot->second->id == connection->id)))
            end->inputs.erase(slot);
    }
}

Strand ShaderChainerService::strandForConnectable(std::shared_ptr<Connectable> start) {
    return Strand::forConnectable(start);
}
