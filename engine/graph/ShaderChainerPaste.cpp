// Paste: duplicates the clipboard's nodes with fresh ids and re-makes the cables into them.
#include <map>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Settings.h"
#include "engine/nodes/Connection.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"

namespace {

void copyPosition(Parameter& to, const Parameter& from) { to.setValue(from.value.load()); }

}  // namespace

// Works in two passes because a cable can come from a node later in the clipboard: with B listed
// before A and a cable from A to B, A has no copy yet while B is being copied.
std::vector<std::shared_ptr<Connectable>> ShaderChainerService::pasteConnectables(
    std::vector<std::shared_ptr<Connectable>> clipboard) {
    std::vector<std::shared_ptr<Connectable>> result;
    std::map<std::shared_ptr<Connectable>, std::shared_ptr<Connectable>> copies;

    for (const auto& node : clipboard) {
        if (!node) continue;
        if (node->connectableType() == ConnectableType_Source) {
            auto* sources = VideoSourceService::getInstance();
            auto copy = sources->makeCopy(std::dynamic_pointer_cast<VideoSource>(node));
            if (!copy) continue;
            sources->addVideoSource(copy, copy->id(), nlohmann::json(0));
            copies[node] = copy;
            result.push_back(copy);
            continue;
        }
        if (node->connectableType() != ConnectableType_Shader) continue;
        auto original = std::static_pointer_cast<Shader>(node);
        // addShaderByType registers the copy and saves the configuration before the values below
        // are carried over, and returns empty for a type the factory cannot make.
        auto copy = addShaderByType(original->type());
        if (!copy) continue;
        if (copy->shaderSettings && original->shaderSettings) {
            copyPosition(*copy->shaderSettings->x, *original->shaderSettings->x);
            copyPosition(*copy->shaderSettings->y, *original->shaderSettings->y);
            copyParameterValues(*copy->shaderSettings, *original->shaderSettings);
        }
        copies[node] = copy;
        result.push_back(copy);
    }

    for (const auto& node : clipboard) {
        auto found = copies.find(node);
        // Null entries, other node types and failed copies have no entry in the map, so node is
        // not null from here on.
        if (found == copies.end()) continue;
        const auto& copy = found->second;
        std::vector<std::shared_ptr<Connection>> cables;
        for (const auto& [slot, connection] : node->inputs) cables.push_back(connection);
        for (const auto& c : cables) {
            if (!c || !c->start) continue;
            // A start outside the clipboard is kept: if A and B are pasted and X also feeds B, the
            // new B gets cables from the new A and from the old X. Cables from a pasted node to
            // nodes outside the clipboard are not re-made.
            auto start = copies.count(c->start) ? copies[c->start] : c->start;
            makeConnection(start, copy, c->type, c->outputSlot, c->inputSlot, true);
        }
    }
    return result;
}
