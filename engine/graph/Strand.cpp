/*
 * Collects the graph piece around a node by a recursive walk over both inputs and outputs, then
 * names it by a second, downstream-only walk over the collected nodes.
 */
#include "engine/graph/Strand.h"

#include <functional>
#include <set>

#include "engine/nodes/Connectable.h"
#include "engine/nodes/Connection.h"

Strand Strand::forConnectable(const std::shared_ptr<Connectable>& start) {
    Strand strand;
    std::set<Connectable*> visitedNodes;
    std::set<std::string> visitedConnections;
    // Depth first: a node's inputs by slot, each branch explored fully, then its outputs.
    std::function<void(const std::shared_ptr<Connectable>&)> walk = [&](const std::shared_ptr<Connectable>& node) {
        // Marked before its cables are followed, so a feedback loop ends here instead of recursing
        // forever.
        if (!node || !visitedNodes.insert(node.get()).second) return;
        strand.nodes.push_back(node);
        for (const auto& [slot, connection] : node->inputs) {
            // Cables are told apart by id, nodes by address; a null cable is skipped.
            if (!connection || !visitedConnections.insert(connection->id).second) continue;
            strand.connections.push_back(connection);
            walk(connection->start);
        }
        for (const auto& [slot, list] : node->outputs) {
            for (const auto& connection : list) {
                if (!connection || !visitedConnections.insert(connection->id).second) continue;
                strand.connections.push_back(connection);
                walk(connection->end);
            }
        }
    };
    walk(start);
    strand.name = strandName(strand.nodes);
    return strand;
}

std::string Strand::strandName(std::vector<std::shared_ptr<Connectable>> nodes) {
    std::string text;
    std::set<Connectable*> visited;
    std::function<void(const std::shared_ptr<Connectable>&)> visit = [&](const std::shared_ptr<Connectable>& node) {
        if (!node || !visited.insert(node.get()).second) return;
        if (!text.empty()) text += "->";
        text += node->name();
        // Checked after appending, so the name can pass 20 bytes; siblings still waiting in a
        // caller's loop are added too.
        if (text.size() > 20) return;
        for (const auto& [slot, list] : node->outputs)
            for (const auto& connection : list)
                if (connection) visit(connection->end);
    };
    // A piece where every node has inputs, such as a closed loop, gets an empty name.
    for (const auto& node : nodes)
        if (node && node->inputs.empty()) visit(node);
    return text;
}
