#include "app/client/EditorModels.h"

#include <array>

#include "app/client/VeloranEngine.h"

namespace {

// The shader types that offer the auxiliary output: feedback, luma mask and colour mask.
constexpr std::array<int64_t, 3> AuxOutputShaderTypes = {7, 41, 45};

bool offersAuxOutput(const NodeModel::NodeType& type) {
    if (type.kind != NodeModel::NodeType::Kind::shader) return false;
    for (int64_t t : AuxOutputShaderTypes)
        if (t == type.raw) return true;
    return false;
}

NodeModel makeNode(const std::string& id, const std::string& name, NodeModel::NodeType type, int64_t inputCount,
                   float x, float y) {
    NodeModel node;
    node.id = id;
    node.name = name;
    node.nodeType = type;
    node.inputCount = inputCount;
    node.position = {x, y};
    node.supportsAuxOutput = offersAuxOutput(type);
    node.isAudioReactive = VeloranEngine::shared().shaderIsAudioReactive(id);
    return node;
}

}  // namespace

NodeModel NodeModel::fromConnectable(const ConnectableInfo& info) {
    const NodeType type = info.connectableType == ConnectableInfo::ConnectableType::source
                              ? NodeType::source(info.shaderTypeRaw)
                              : NodeType::shader(info.shaderTypeRaw);
    return makeNode(info.id, info.name, type, info.inputCount, info.posX, info.posY);
}

NodeModel NodeModel::fromVideoSource(const VideoSourceInfo& info) {
    return makeNode(info.id, info.name, NodeType::source(info.sourceType), info.inputCount, info.posX, info.posY);
}

bool NodeModel::operator==(const NodeModel& other) const {
    return id == other.id && position.x == other.position.x && position.y == other.position.y &&
           isActive == other.isActive && isBypassed == other.isBypassed && inputCount == other.inputCount &&
           supportsAuxOutput == other.supportsAuxOutput && downloadProgress == other.downloadProgress &&
           downloadPaused == other.downloadPaused;
}

ConnectionModel ConnectionModel::fromConnection(const ConnectionInfo& info) {
    return {info.id, info.startId, info.endId, info.outputSlot, info.inputSlot, info.connectionType};
}
