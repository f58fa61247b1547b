#pragma once
// What the nodes and the services below the graph ask of the graph that holds them, without
// including it: finding a node by id, the end of a chain, the selection, and keeping the cables
// right when a source is removed, replaced or loaded under a fresh id. The graph service
// (ShaderChainerService) implements it and provides itself (provide) as soon as the program holds
// it; shared() then makes the service on first use, as its own getter does.
#include <memory>
#include <string>

class Connectable;

class NodeGraph {
public:
    // The engine's graph; nullptr when the program holds none (and so no cable either).
    static NodeGraph* shared();
    static void provide(NodeGraph* (*graph)());

    // A video source first, then a shader, by id; empty for neither.
    virtual std::shared_ptr<Connectable> nodeForId(const std::string& id) = 0;
    // The last shader of the chain below a shader (the last cable to a shader wins); empty for a
    // node that is no shader.
    virtual std::shared_ptr<Connectable> lastNodeBelow(const std::shared_ptr<Connectable>& node) = 0;
    virtual std::shared_ptr<Connectable> getSelectedConnectable() const = 0;
    virtual void removeConnection(const std::string& id) = 0;
    virtual void removeConnectionsForConnectable(std::shared_ptr<Connectable> node) = 0;
    virtual void transferConnections(std::shared_ptr<Connectable> from, std::shared_ptr<Connectable> to) = 0;
    // A node of a document loaded under a fresh id because its saved id was taken: the
    // connections loaded next read the saved id as the new one.
    virtual void noteRenamedNode(const std::string& savedId, const std::string& loadedId) = 0;

protected:
    ~NodeGraph() = default;
};
