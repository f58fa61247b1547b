// Cabling of the graph and the "shaders" and "connections" sections of the configuration.
#include <exception>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/ConfigurationChanged.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/ParameterService.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/GlTurn.h"

// Enters the cable in three places that must agree: the start node's list for the output slot, the
// end node's single entry for the input slot, and the connections map under its id. An output slot
// can feed many cables while an input slot holds one, so an occupant goes first. Gives empty when
// either node is absent.
std::shared_ptr<Connection> ShaderChainerService::makeConnection(std::shared_ptr<Connectable> start,
                                                                 std::shared_ptr<Connectable> end, int connectionType,
                                                                 int outputSlot, int inputSlot, bool saveConfig) {
    if (!start || !end) {
        logFormatted("Tried to make a connection without both nodes");
        return nullptr;
    }
    auto occupied = end->inputs.find(inputSlot);
    if (occupied != end->inputs.end()) {
        logFormatted("Breaking Connection");
        // A null entry has no id to remove by, so it is erased directly.
        if (occupied->second)
            removeConnection(occupied->second->id);
        else
            end->inputs.erase(occupied);
    }
    auto connection = std::make_shared<Connection>(start, end, connectionType, outputSlot, inputSlot);
    noteGraphReshaped();
    start->outputs[outputSlot].push_back(connection);
    end->inputs[inputSlot] = connection;
    {
        // The lock covers only the map insertion, so the shader's callback, the stage toggles and
        // the saving below run without it.
        std::lock_guard<std::mutex> lock(stateMutex);
        connections[connection->id] = connection;
    }
    // The static cast relies on connectableType reporting Shader for Shader objects only.
    if (end->connectableType() == ConnectableType_Shader) {
        auto shader = std::static_pointer_cast<Shader>(end);
        if (shader->feedbackDestination) shader->feedbackDestination->settings = start->sourceSettings();
        shader->inputConnected();
    }
    auto* parameters = ParameterService::getInstance();
    const std::string startId = start->id();
    // The stage mark moves along the cable: with A marked and B not, cabling A into B takes the
    // mark from A and gives it to B.
    if (parameters->isStageShader(startId)) {
        parameters->toggleStageShader(startId);
        parameters->toggleStageShader(end->id());
    }
    // Saving comes last, when the cable, the feedback settings and the stage mark are all in
    // place. Callers that make several cables in a row can pass false.
    if (saveConfig) saveConfigurationNow();
    return connection;
}

void ShaderChainerService::transferConnections(std::shared_ptr<Connectable> from, std::shared_ptr<Connectable> to) {
    if (!from || !to) {
        logFormatted("Tried to transfer connections without both nodes");
        return;
    }
    // Input cables are made a second time towards the new node. The old ones stay on from, because
    // makeConnection breaks only what occupies the slot on to; replaceShader gets rid of from
    // afterwards.
    std::vector<std::shared_ptr<Connection>> inputsCopy;
    for (const auto& [slot, connection] : from->inputs) inputsCopy.push_back(connection);
    for (const auto& c : inputsCopy)
        if (c && c->start) makeConnection(c->start, to, c->type, c->outputSlot, c->inputSlot, true);

    // Output cables really move: the new cable needs the input slot that the old one holds on
    // c->end, so makeConnection breaks the old one. That can change from->outputs during the work,
    // hence the copy.
    std::vector<std::pair<int, std::shared_ptr<Connection>>> outputsCopy;
    for (const auto& [slot, list] : from->outputs)
        for (const auto& c : list) outputsCopy.emplace_back(slot, c);
    // The type tells findStart where to look for the start node when the document is loaded again.
    // It is taken from the old node, so from and to have to be of the same kind, as they are in
    // replaceShader.
    const int type = from->connectableType() == ConnectableType_Shader ? ConnectionType_Shader : ConnectionType_Source;
    for (const auto& [slot, c] : outputsCopy)
        if (c && c->end) makeConnection(to, c->end, type, slot, c->inputSlot, true);
}

std::shared_ptr<Shader> ShaderChainerService::replaceShader(std::shared_ptr<Shader> shader, int shaderType) {
    if (!shader) return nullptr;
    auto replacement = addShaderByType(shaderType);
    // A type without a kind makes nothing: the old node keeps its place and its cables.
    if (!replacement) return nullptr;
    // The cables go over before the old node is removed, while its inputs and outputs still list
    // them.
    transferConnections(shader, replacement);
    removeShader(shader, true);
    return replacement;
}

std::vector<std::shared_ptr<Connection>> ShaderChainerService::allConnections() {
    // Copies the map under the lock, so the caller can go through the result without holding it.
    std::lock_guard<std::mutex> lock(stateMutex);
    std::vector<std::shared_ptr<Connection>> result;
    result.reserve(connections.size());
    for (const auto& [id, connection] : connections) result.push_back(connection);
    return result;
}

nlohmann::json ShaderChainerService::config() {
    nlohmann::json section;  // null while there is no shader
    for (const auto& [id, shader] : shaders) {
        if (!shader) continue;
        nlohmann::json j = shader->serialize();
        // The first assignment by key turns the null section into an object. A shader that
        // serializes to something other than an object is left out.
        if (j.is_object()) section[id] = std::move(j);
    }
    return section;
}

nlohmann::json ShaderChainerService::connectionsConfig() {
    nlohmann::json section;  // null while there is no connection
    for (const auto& [id, connection] : connections)
        if (connection) section[connection->id] = connection->serialize();
    return section;
}

void ShaderChainerService::loadConfig(const nlohmann::json& section) { loadShaders(section); }

namespace {

// Visits the entries of a section: an object's members (key, value), an array's elements (index
// text, value), nothing for null. Anything else is reported and yields nothing.
template <class Visit>
void forEachEntry(const nlohmann::json& section, const char* what, Visit visit) {
    if (section.is_object()) {
        for (auto it = section.begin(); it != section.end(); ++it) visit(it.key(), it.value());
    } else if (section.is_array()) {
        // An array element gets its index as its key, so the third shader of an array is loaded
        // under the id 2 unless that id is taken.
        for (size_t i = 0; i < section.size(); ++i) visit(std::to_string(i), section[i]);
    } else if (!section.is_null()) {
        logFormatted("Ignoring %s section of type %s", what, section.type_name());
    }
}

}  // namespace

// Gives the ids under which the shaders were really added, which differ from the document's keys
// where one was taken. Those renames stay in renamedNodeIds for loadConnections, so a document's
// shaders must be loaded before its connections.
std::vector<std::string> ShaderChainerService::loadShaders(const nlohmann::json& section) {
    std::vector<std::string> result;
    // Renames from an earlier load would send this document's cables to the wrong nodes.
    renamedNodeIds.clear();
    forEachEntry(section, "shaders", [&](const std::string& key, const nlohmann::json& entry) {
        // Quitting cuts a long load short (the configuration service then saves nothing of it).
        if (engineStopping()) return;
        // Each entry is loaded on its own: a malformed one is reported and skipped, the rest load.
        std::shared_ptr<Shader> shader;
        try {
            // A missing shaderType, or one that is not a number, throws here, before anything has
            // been added to the graph.
            const int type = entry.at("shaderType").get<int>();
            std::string id = key;
            // The id may be in use already, for instance when the same document is loaded twice.
            // The newcomer then gets a fresh id, and its old key is mapped to it so that its
            // cables follow it and not the node already there.
            if (shaders.count(id)) {
                id = generateUUID();
                renamedNodeIds[key] = id;
            }
            shader = makeShader(type, id, entry);
            if (!shader) {
                logFormatted("Shader %s has the type %d, which this version cannot build; it was not loaded", key.c_str(), type);
                return;
            }
            // From here on the node is in the graph. An exception in the steps below is logged,
            // but the node and its id in the result stay.
            addShader(shader);
            result.push_back(shader->shaderId);
            shader->loadOptionalShaders(entry);
            const auto x = entry.find("x");
            const auto y = entry.find("y");
            // The position is read only as a pair: with a numeric x but no numeric y, neither is
            // touched here.
            if (x != entry.end() && y != entry.end() && x->is_number() && y->is_number() && shader->shaderSettings) {
                readFinite(*x, shader->shaderSettings->x->value);
                readFinite(*y, shader->shaderSettings->y->value);
            }
            if (shader->shaderSettings) shader->shaderSettings->deserialize(entry);
        } catch (const std::exception& e) {
            logFormatted("Skipping malformed shader entry %s: %s", key.c_str(), e.what());
        }
        ofkit::GlTurn::yield();  // a big workspace takes long: the windows draw between its nodes
    });
    return result;
}

// A type other than these two gives empty, so loadConnections reports such an entry as one whose
// start is missing.
std::shared_ptr<Connectable> ShaderChainerService::findStart(int type, const std::string& startId) {
    if (type == ConnectionType_Shader) return shaderForId(startId);
    if (type == ConnectionType_Source) return VideoSourceService::getInstance()->videoSourceForId(startId);
    return nullptr;
}

// Works in stages: read the entries and find their nodes, look once more for those not found,
// settle which input slots are valid, and only then make the cables. The slots are judged with the
// whole document known, because a node's pin count can depend on all its cables together.
void ShaderChainerService::loadConnections(const nlohmann::json& section) {
    struct PendingConnection {
        int type;
        std::string startId;
        std::string endId;
        int inputSlot;
        int outputSlot;
    };
    // One whose nodes were found.
    struct Found {
        PendingConnection entry;
        std::shared_ptr<Connectable> start, end;
    };
    // Takes the renames over for this load only. A moved-from map has no guaranteed content, so
    // the member is cleared explicitly.
    const auto renamed = std::move(renamedNodeIds);
    renamedNodeIds.clear();
    auto currentId = [&](const std::string& id) {
        auto it = renamed.find(id);
        return it == renamed.end() ? id : it->second;
    };
    std::vector<Found> found;
    // The end is looked up among the shaders only, while the start may be a shader or a video
    // source, depending on the type.
    auto tryFind = [&](const PendingConnection& p) {
        auto end = shaderForId(p.endId);
        auto start = findStart(p.type, p.startId);
        if (!start || !end) return false;
        found.push_back({p, std::move(start), std::move(end)});
        return true;
    };

    std::vector<PendingConnection> retry;
    forEachEntry(section, "connections", [&](const std::string& key, const nlohmann::json& entry) {
        try {
            // The values follow the member order of PendingConnection, with inputSlot ahead of
            // outputSlot. Both are int, so swapping them would still compile.
            PendingConnection p{entry.at("type").get<int>(), currentId(entry.at("start").get<std::string>()),
                                currentId(entry.at("end").get<std::string>()), entry.at("inputSlot").get<int>(),
                                entry.at("outputSlot").get<int>()};
            if (!tryFind(p)) retry.push_back(std::move(p));
        } catch (const std::exception& e) {
            logFormatted("Skipping malformed connection entry %s: %s", key.c_str(), e.what());
        }
    });
    if (!retry.empty()) {
        logFormatted("Retrying %zu failed connections...", retry.size());
        std::vector<PendingConnection> failed;
        // An entry that fails this second lookup is dropped after being logged.
        for (const auto& p : retry)
            if (!tryFind(p)) failed.push_back(p);
        if (failed.empty()) {
            logFormatted("All connections loaded successfully after retry");
        } else {
            logFormatted("WARNING: %zu connections failed to load:", failed.size());
            for (const auto& p : failed) {
                // Looked up again only so that the log can say which end is missing.
                const bool startExists = findStart(p.type, p.startId) != nullptr;
                const bool endExists = shaderForId(p.endId) != nullptr;
                logFormatted("  - %s -> %s (start: %s, end: %s)", p.startId.c_str(), p.endId.c_str(),
                             startExists ? "exists" : "MISSING", endExists ? "exists" : "MISSING");
            }
        }
    }

    // A cable goes only into a pin its end node has once the document's cables are in (slots 0 to
    // its inputCount - 1): one into another slot would be kept, drawn nowhere, and saved again. It
    // is skipped, and the load counts it among the entries it could not load.
    std::map<Connectable*, std::set<int>> pins;
    // Each end node's set starts with the slots already cabled on it, then gains the slot of every
    // cable the document wants to add. All sets are complete before any is checked.
    for (const Found& f : found)
        pins.try_emplace(f.end.get(), f.end->connectedSlots()).first->second.insert(f.entry.inputSlot);
    for (auto& [node, slots] : pins) {
        // Slots cabled before this load are never dropped, whatever the pin count says.
        const std::set<int> own = node->connectedSlots();
        // For example, if slots 0, 1 and 5 give a count of 4, slot 5 is dropped and the count is
        // asked again for 0 and 1. When a pass drops nothing the loop ends, and it must end
        // because the set only shrinks.
        for (bool dropped = true; dropped;) {
            // A kind whose pins follow its cables shows fewer once some are dropped: again until none is.
            const int count = node->inputCountWith(slots);
            dropped = std::erase_if(slots, [&](int slot) { return (slot < 0 || slot >= count) && !own.count(slot); }) > 0;
        }
    }
    // Follows the order in which the nodes were found. When two entries want the same input slot,
    // the later one displaces the earlier.
    for (const Found& f : found) {
        const PendingConnection& p = f.entry;
        if (!pins[f.end.get()].count(p.inputSlot)) {
            logFormatted("Skipping the connection %s -> %s: %s has no input slot %d", p.startId.c_str(), p.endId.c_str(),
                         p.endId.c_str(), p.inputSlot);
            continue;
        }
        // Passes false so that no configuration is saved while only part of the document's cables
        // are in.
        makeConnection(f.start, f.end, p.type, p.outputSlot, p.inputSlot, false);
    }
}
