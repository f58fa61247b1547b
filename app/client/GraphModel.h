#pragma once
// A small mirror of the engine's graph (shader nodes, source nodes, cables, the selected node),
// read again from the engine after every graph change. Lists are compared by their mirrors' ids,
// so a list with the same ids in the same order is stored without telling observers. It listens
// beside the editor's graph-changed handler, never in its place. Main thread only.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/Published.h"

class VeloranEngine;

class GraphModel {
public:
    GraphModel();
    GraphModel(const GraphModel&) = delete;
    GraphModel& operator=(const GraphModel&) = delete;

    // Reads the shaders, the sources, the cables and the selected node, in this order.
    void refresh();

    const Published<std::vector<ConnectableInfo>>& shaders() const { return shaders_; }
    const Published<std::vector<VideoSourceInfo>>& videoSources() const { return videoSources_; }
    const Published<std::vector<ConnectionInfo>>& connections() const { return connections_; }
    const Published<std::optional<std::string>>& selectedConnectableId() const { return selectedConnectableId_; }

    VeloranEngine& engine;
    std::set<std::string> sharingTextureIds;

private:
    Published<std::vector<ConnectableInfo>> shaders_;
    Published<std::vector<VideoSourceInfo>> videoSources_;
    Published<std::vector<ConnectionInfo>> connections_;
    Published<std::optional<std::string>> selectedConnectableId_;
    std::shared_ptr<void> graphChanged_;  // the listener goes with the model
};
