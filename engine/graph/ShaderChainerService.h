#pragma once
// The shader graph: every shader node by id and every connection by id. Once per engine tick it
// renders each chain that starts at a video source; it registers and removes shaders with their
// feedback rings, buffers, optional post-effects, parameters and resolution subscriptions; it
// builds nodes by type (the factory), cables them, and writes and reads the "shaders" and
// "connections" sections of the configuration.
//
// Threads: the graph is changed on the thread that holds the engine's OpenGL context only. The
// bridge's direct readers (shaderForId, allShaders, allConnections, getSelectedConnectable) may run
// on another thread: the maps and the selection are changed and copied under `stateMutex`.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/graph/Strand.h"
#include "engine/model/ConfigurableService.h"
#include "engine/nodes/NodeGraph.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "platform/observable/observable.h"

class Connectable;
class Connection;
class Settings;
class Shader;

class ShaderChainerService : public ConfigurableService, public NodeGraph {
public:
    static ShaderChainerService* getInstance();
    // Builds the catalogue lists; run once by getInstance.
    void setup();

    // Registry.
    std::shared_ptr<Shader> addShaderByType(int shaderType);
    void addShader(std::shared_ptr<Shader> shader);
    void removeShader(std::shared_ptr<Shader> shader, bool removeFromMap);
    void clear();
    std::shared_ptr<Shader> shaderForId(const std::string& id);
    // Every shader, ordered by creation time (whole seconds; ties in no defined order).
    std::vector<std::shared_ptr<Shader>> allShaders();
    // The last shader of the chain below the given one (the last cable to a shader wins). A node
    // met twice on the walk ends that branch, so a cycle of cables cannot loop.
    std::shared_ptr<Shader> finalNode(std::shared_ptr<Shader> shader);
    void processFrame();
    void setSelectedConnectable(std::shared_ptr<Connectable> connectable);
    void clearSelectedConnectable();
    std::shared_ptr<Connectable> getSelectedConnectable() const override;
    void subscribe(std::function<void()> callback);

    // Removing cables.
    void removeConnection(const std::string& id) override;
    void removeConnectionsForConnectable(std::shared_ptr<Connectable> node) override;
    void detachConnection(std::shared_ptr<Connection> connection);

    // The factory: a node of the type with the id and the settings document (the JSON number 0 for
    // a new node), its setup run; empty for a type without a kind.
    std::shared_ptr<Shader> makeShader(int shaderType, const std::string& id, const nlohmann::json& settings);
    // True when the factory makes a node for the type.
    static bool canMakeShader(int shaderType);

    // Cabling.
    std::shared_ptr<Connection> makeConnection(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end,
                                               int connectionType, int outputSlot, int inputSlot, bool saveConfig);
    void transferConnections(std::shared_ptr<Connectable> from, std::shared_ptr<Connectable> to) override;
    // A new node of the type takes over the old node's cables; the old node is removed. Empty, and
    // the old node untouched, when the type has no kind.
    std::shared_ptr<Shader> replaceShader(std::shared_ptr<Shader> shader, int shaderType);
    std::vector<std::shared_ptr<Connection>> allConnections();

    // Configuration sections. The readers treat documents as outside input: an entry that is not
    // in the expected form is reported and skipped, and the rest of the section still loads.
    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;
    // Creates the section's shaders and returns their ids in creation order. A saved node id that
    // is already live (a strand loaded twice, or saved from the current graph) is given a fresh id,
    // recorded in `renamedNodeIds` (cleared at the start of each call) so that loadConnections
    // cables the new node. Parameter ids that belong to live parameters are kept apart by the
    // settings' own loading.
    std::vector<std::string> loadShaders(const nlohmann::json& section);
    nlohmann::json connectionsConfig();
    // Makes the section's cables (each with a new id), retrying once for nodes not found yet.
    // Node ids found in `renamedNodeIds` are read as their new ids; the map is emptied afterwards.
    void loadConnections(const nlohmann::json& section);

    // Strands.
    Strand strandForConnectable(std::shared_ptr<Connectable> start);

    // Paste: copies of the clipboard nodes with fresh ids, and the cables into them.
    std::vector<std::shared_ptr<Connectable>> pasteConnectables(std::vector<std::shared_ptr<Connectable>> clipboard);

    std::map<std::string, std::shared_ptr<Shader>> shaders;
    std::map<std::string, std::shared_ptr<Connection>> connections;
    observable::subject<void()> graphChanged;
    std::atomic<bool> clearOnDisconnect{true};
    AvailableShaderLists availableShaders;
    // Saved id -> id given on loading, for nodes whose saved id was taken (see loadShaders). The
    // loaders of other node kinds add their renames here before the connections are loaded.
    std::map<std::string, std::string> renamedNodeIds;

    // The rest of NodeGraph.
    std::shared_ptr<Connectable> nodeForId(const std::string& id) override;
    std::shared_ptr<Connectable> lastNodeBelow(const std::shared_ptr<Connectable>& node) override;
    void noteRenamedNode(const std::string& savedId, const std::string& loadedId) override;

private:
    ShaderChainerService() = default;
    std::shared_ptr<Connectable> findStart(int type, const std::string& startId);

    mutable std::mutex stateMutex;  // guards changes to shaders, connections and the selection
    std::shared_ptr<Connectable> selectedConnectable;
};
