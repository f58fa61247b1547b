/*
 * Builds a cable under a fresh id and writes it to JSON, naming its two nodes by id.
 */
#include "engine/nodes/Connection.h"

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/nodes/Connectable.h"

// Only stores the nodes; entering the cable in their inputs and outputs maps is left to the
// caller.
Connection::Connection(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end, int type,
                       int outputSlot, int inputSlot)
    : id(generateUUID()),
      start(std::move(start)),
      end(std::move(end)),
      type(type),
      inputSlot(inputSlot),
      outputSlot(outputSlot) {}

Connection::~Connection() = default;

nlohmann::json Connection::serialize() const {
    nlohmann::json j;
    j["id"] = id;
    j["start"] = start ? start->id() : std::string();
    j["end"] = end ? end->id() : std::string();
    j["type"] = type;
    j["inputSlot"] = inputSlot;
    j["outputSlot"] = outputSlot;
    return j;
}
