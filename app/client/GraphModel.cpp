/*
 * Subscribes to the engine's graph changes and answers each by reading the shaders, sources,
 * cables and selection again into published values.
 */
#include "app/client/GraphModel.h"

#include "app/client/VeloranEngine.h"

GraphModel::GraphModel() : engine(VeloranEngine::shared()) {
    graphChanged_ = engine.observeGraphChanged([this] { refresh(); });
}

void GraphModel::refresh() {
    shaders_.set(engine.getShaders());
    videoSources_.set(engine.getVideoSources());
    connections_.set(engine.getConnections());
    selectedConnectableId_.set(engine.getSelectedConnectableId());
}
