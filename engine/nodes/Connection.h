#pragma once
// One cable of the graph: from an output slot of its start node into an input slot of its end
// node. Both nodes hold the connection and the connection holds both nodes; removing the
// connection from the graph (ShaderChainerService::removeConnection) breaks that cycle.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Lifecycle.h"

class Connectable;

// 0: the start is a shader; 1: the start is a video source (rendering starts at these).
enum ConnectionType : int {
    ConnectionType_Shader = 0,
    ConnectionType_Source = 1,
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Note the order: the output slot comes before the input slot.
    Connection(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end, int type,
               int outputSlot, int inputSlot);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // {"id", "start", "end", "type", "inputSlot", "outputSlot"}; a missing node writes "".
    nlohmann::json serialize() const;

    const std::string id;
    std::shared_ptr<Connectable> start;
    std::shared_ptr<Connectable> end;
    int type;
    int inputSlot;
    int outputSlot;

private:
    lifecycle::Tracker tracker{"Connection"};
};
