/*
 * Walks a node's input cables upstream to look for a node type, and lists the cables attached to a
 * node. The search goes depth first. The overloads without a visited set start it with a fresh
 * one.
 */
#include "engine/graph/Connectable.h"

#include "engine/graph/Connection.h"

Connectable::~Connectable() = default;

std::shared_ptr<Connectable> Connectable::findUpstreamOfType(int type, VisitedSet& visited) {
    auto self = shared_from_this();
    // A node met before ends its branch, so a loop of cables cannot recurse forever.
    if (!visited.insert(self).second) return nullptr;
    for (const auto& [slot, connection] : inputs) {
        if (!connection || !connection->start) continue;
        const auto& start = connection->start;
        // The type is tested on the upstream node, so the asking node is found only when a loop
        // leads back to it.
        if (static_cast<int>(start->connectableType()) == type) return start;
        if (auto found = start->findUpstreamOfType(type, visited)) return found;
    }
    return nullptr;
}

bool Connectable::hasUpstreamOfType(int type, VisitedSet& visited) {
    return findUpstreamOfType(type, visited) != nullptr;
}

bool Connectable::hasUpstreamOfType(int type) {
    VisitedSet visited;
    return hasUpstreamOfType(type, visited);
}

std::shared_ptr<Connectable> Connectable::findUpstreamOfType(int type) {
    VisitedSet visited;
    return findUpstreamOfType(type, visited);
}

bool Connectable::hasOutputConnections(int slot) const {
    auto it = outputs.find(slot);
    // A slot whose list is empty counts as unconnected, like one never used.
    return it != outputs.end() && !it->second.empty();
}

std::vector<std::shared_ptr<Connection>> Connectable::connections() const {
    std::vector<std::shared_ptr<Connection>> result;
    // Null input entries are copied too, so callers check each element.
    for (const auto& [slot, connection] : inputs) result.push_back(connection);
    for (const auto& [slot, list] : outputs) result.insert(result.end(), list.begin(), list.end());
    return result;
}
