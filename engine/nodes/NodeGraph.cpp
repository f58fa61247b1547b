/*
 * Reaches the graph by calling a registered getter.
 */
#include "engine/nodes/NodeGraph.h"

#include <atomic>

namespace {

std::atomic<NodeGraph* (*)()> provider{nullptr};

}  // namespace

NodeGraph* NodeGraph::shared() {
    // Loaded once, so the pointer tested is the one called.
    auto graph = provider.load();
    return graph ? graph() : nullptr;
}

void NodeGraph::provide(NodeGraph* (*graph)()) { provider.store(graph); }
