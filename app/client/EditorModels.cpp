/*
 * Converts the engine bridge's records into the editor's own node and cable values. Both node
 * builders go through one helper, which copies identity, type, input count and position and
 * derives the auxiliary output flag from the type. Fields the helper does not touch keep
 * NodeModel's defaults: active, not bypassed, no download progress, no library file id.
 */
#include "app/client/EditorModels.h"

#include <array>

namespace {

// The shader types that offer the auxiliary output: feedback, luma mask and colour mask.
constexpr std::array<int64_t, 3> AuxOutputShaderTypes = {VLR_SHADER_TYPE_FEEDBACK, VLR_SHADER_TYPE_LUMA_MASK_MAKER,
                                                          VLR_SHADER_TYPE_COLOR_KEY_MASK_MAKER};

// The kind is tested first because raw holds a source type for sources: a source whose number
// equals a listed shader type must not match.
bool offersAuxOutput(const NodeModel::NodeType& type) {
    if (type.kind != NodeModel::NodeType::Kind::shader) return false;
    for (int64_t t : AuxOutputShaderTypes)
        if (t == type.raw) return true;
    return false;
}

NodeModel makeNode(const std::string& id, const std::string& name, NodeModel::NodeType type, int64_t inputCount,
                   float x, float y, bool audioReactive) {
    NodeModel node;
    node.id = id;
    node.name = name;
    node.nodeType = type;
    node.inputCount = inputCount;
    node.position = {x, y};
    node.supportsAuxOutput = offersAuxOutput(type);
    node.isAudioReactive = audioReactive;
    return node;
}

}  // namespace

NodeModel NodeModel::fromConnectable(const ConnectableInfo& info, bool audioReactive) {
    const NodeType type = info.connectableType == ConnectableInfo::ConnectableType::source
                              ? NodeType::source(info.shaderTypeRaw)
                              : NodeType::shader(info.shaderTypeRaw);
    return makeNode(info.id, info.name, type, info.inputCount, info.posX, info.posY, audioReactive);
}

NodeModel NodeModel::fromVideoSource(const VideoSourceInfo& info, bool audioReactive) {
    return makeNode(info.id, info.name, NodeType::source(info.sourceType), info.inputCount, info.posX, info.posY,
                    audioReactive);
}

ConnectionModel ConnectionModel::fromConnection(const ConnectionInfo& info) {
    // Filled by position in ConnectionModel's field order; swapping its two ids or its two slots
    // there would swap them here without a compile error.
    return {info.id, info.startId, info.endId, info.outputSlot, info.inputSlot, info.connectionType};
}
