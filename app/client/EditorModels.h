#pragma once
// The editor's own value models of nodes, cables, pins, a cable being dragged, stage strips and
// the node whose shader code is open, with the builders that make nodes and cables from the
// bridge's lists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"

// A point on the canvas, in canvas units.
struct CanvasPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CanvasPoint&) const = default;
};

struct NodeModel {
    // A shader node of a shader type, or a source node of a source type.
    struct NodeType {
        enum class Kind { shader, source };
        Kind kind = Kind::shader;
        int64_t raw = 0;  // the shader type or the source type

        static NodeType shader(int64_t shaderTypeRaw) { return {Kind::shader, shaderTypeRaw}; }
        static NodeType source(int64_t sourceType) { return {Kind::source, sourceType}; }
        bool operator==(const NodeType&) const = default;
    };

    std::string id;
    std::string name;
    NodeType nodeType;
    int64_t inputCount = 0;
    CanvasPoint position;
    bool isActive = true;
    bool isBypassed = false;
    bool supportsAuxOutput = false;
    bool isAudioReactive = false;
    std::optional<float> downloadProgress;  // while a library clip is not downloaded yet
    bool downloadPaused = false;
    std::optional<std::string> libraryFileId;

    // `audioReactive`: whether the engine says the node's shader reacts to audio.
    static NodeModel fromConnectable(const ConnectableInfo& info, bool audioReactive);
    static NodeModel fromVideoSource(const VideoSourceInfo& info, bool audioReactive);

    bool isSource() const { return nodeType.kind == NodeType::Kind::source; }
    bool isEffect() const { return nodeType.kind == NodeType::Kind::shader; }
    // A generator offered as a source (source type 4).
    bool isShaderSource() const { return isSource() && nodeType.raw == VLR_VIDEO_SOURCE_SHADER; }
    bool hasShaderCode() const { return isEffect() || isShaderSource(); }

    // Every field: a list of nodes stored again raises its revision when anything shown of a node
    // changed, its name and kind too.
    bool operator==(const NodeModel& other) const = default;
};

struct ConnectionModel {
    std::string id;
    std::string startNodeId;
    std::string endNodeId;
    int64_t outputSlot = 0;
    int64_t inputSlot = 0;
    ConnectionInfo::ConnectionType connectionType = ConnectionInfo::ConnectionType::shader;

    static ConnectionModel fromConnection(const ConnectionInfo& info);
    bool operator==(const ConnectionModel& other) const { return id == other.id; }
};

// One pin of one node.
struct PinKey {
    std::string nodeId;
    int64_t slotIndex = 0;
    bool isOutput = false;
    bool operator==(const PinKey&) const = default;
};

// A cable being dragged from a pin; not comparable.
struct DragConnectionState {
    std::string fromNodeId;
    int64_t fromSlotIndex = 0;
    bool fromIsOutput = false;
    CanvasPoint fromPosition;
    CanvasPoint currentPosition;
};

// One node as a channel strip of the stage view; identified by its node's id.
struct ChainStrip {
    int64_t chainIndex = 0;
    int64_t depth = 0;
    NodeModel node;
    std::vector<ParameterInfo> favoriteParams;
    std::vector<ParameterInfo> allParams;
    bool isTerminal = false;
    const std::string& id() const { return node.id; }
};

// The node whose shader code editor is open.
struct ShaderCodeEditorTarget {
    std::string id;
    std::string name;
    bool operator==(const ShaderCodeEditorTarget&) const = default;
};

template <>
struct std::hash<NodeModel::NodeType> {
    size_t operator()(const NodeModel::NodeType& t) const {
        return std::hash<int>{}(static_cast<int>(t.kind)) * 31u ^ std::hash<int64_t>{}(t.raw);
    }
};
template <class T>
requires isOneOf<T, NodeModel, ConnectionModel>
struct std::hash<T> : IdHash<T> {};
template <>
struct std::hash<PinKey> {
    size_t operator()(const PinKey& p) const {
        size_t h = std::hash<std::string>{}(p.nodeId);
        h = h * 31u ^ std::hash<int64_t>{}(p.slotIndex);
        return h * 31u ^ std::hash<bool>{}(p.isOutput);
    }
};
