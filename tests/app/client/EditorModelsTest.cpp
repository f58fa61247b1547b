// The editor's node, cable, pin and strip models: the builders from the bridge's lists, the kinds
// a node can be, and a node's equality over every field.
#include <gtest/gtest.h>

#include <unordered_set>

#include "app/client/EditorModels.h"

namespace clienttest {
namespace {

// Both coordinates are exact binary fractions, so they survive the widening from float and can be
// compared with plain equality. The id, name and input count are fixed; a caller varies just the
// type number and the kind.
ConnectableInfo shaderInfo(int64_t type,
                           ConnectableInfo::ConnectableType kind = ConnectableInfo::ConnectableType::shader) {
    return {"node", "Node", type, kind, 2, 12.5f, -3.25f};
}

TEST(NodeModelBuilders, AuxiliaryOutputBelongsToFeedbackAndTheTwoMasks) {
    using Kind = ConnectableInfo::ConnectableType;
    struct Row {
        int64_t type;
        Kind kind;
        bool aux;
    };
    // Type 7 appears under both kinds: as a shader it has the auxiliary output, as a source it has
    // not, so the number alone must not decide. 46 and 8 sit next to accepted numbers and catch a
    // range check used in place of exact matches.
    const std::vector<Row> rows = {{45, Kind::shader, true},  {7, Kind::shader, true},  {41, Kind::shader, true},
                                   {46, Kind::shader, false}, {8, Kind::shader, false}, {0, Kind::shader, false},
                                   {7, Kind::source, false}};
    for (const auto& row : rows) {
        const NodeModel node = NodeModel::fromConnectable(shaderInfo(row.type, row.kind), false);
        EXPECT_EQ(node.supportsAuxOutput, row.aux) << row.type;
        EXPECT_EQ(node.nodeType.raw, row.type);
        EXPECT_EQ(node.isSource(), row.kind == Kind::source);
    }
}

TEST(NodeModelBuilders, CopyTheRecordAndStartActiveWithoutDownload) {
    const NodeModel node = NodeModel::fromConnectable(shaderInfo(91), false);
    EXPECT_EQ(node.id, "node");
    EXPECT_EQ(node.name, "Node");
    EXPECT_EQ(node.inputCount, 2);
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(node.position, (CanvasPoint{12.5, -3.25}));
    EXPECT_TRUE(node.isActive);
    EXPECT_FALSE(node.isBypassed || node.downloadPaused || node.isAudioReactive);
    // These two are tested for presence, not value: a stored progress of 0 would count as present
    // and fail here.
    EXPECT_FALSE(node.downloadProgress || node.libraryFileId);

    struct Row {
        int64_t sourceType;
        bool shaderSource;
    };
    // Type 4 alone among these rows is a shader source, and for sources hasShaderCode must agree
    // with isShaderSource. The effect node below has shader code without being a source.
    for (const Row& row : std::vector<Row>{{4, true}, {2, false}, {8, false}}) {
        const NodeModel source = NodeModel::fromVideoSource({"s", "Source", row.sourceType, 0, 1.f, 2.f}, false);
        EXPECT_TRUE(source.isSource());
        EXPECT_FALSE(source.isEffect());
        EXPECT_FALSE(source.supportsAuxOutput);
        EXPECT_EQ(source.isShaderSource(), row.shaderSource) << row.sourceType;
        EXPECT_EQ(source.hasShaderCode(), row.shaderSource) << row.sourceType;
    }
    EXPECT_TRUE(node.hasShaderCode());
    EXPECT_TRUE(node.isEffect());
    // The builder's second argument carries the audio-reactive mark, which is not part of the
    // record.
    EXPECT_TRUE(NodeModel::fromConnectable(shaderInfo(91), true).isAudioReactive);
}

TEST(NodeModelEquality, ComparesEveryField) {
    const NodeModel base = NodeModel::fromConnectable(shaderInfo(91), false);
    EXPECT_EQ(NodeModel(base), base);
    struct Row {
        const char* what;
        std::function<void(NodeModel&)> change;
    };
    // One field changes per row, so a comparison that skips it fails under that row's name. The
    // 1e-9 step on x rules out a tolerance, and progress 0 must differ from no progress.
    const std::vector<Row> rows = {
        {"name", [](NodeModel& n) { n.name = "Other"; }},
        {"audio reactive", [](NodeModel& n) { n.isAudioReactive = true; }},
        {"kind", [](NodeModel& n) { n.nodeType = NodeModel::NodeType::source(4); }},
        {"clip id", [](NodeModel& n) { n.libraryFileId = "clip"; }},
        {"x by a tiny amount", [](NodeModel& n) { n.position.x += 1e-9; }},
        {"y", [](NodeModel& n) { n.position.y = 0; }},
        {"download progress 0", [](NodeModel& n) { n.downloadProgress = 0.f; }},
        {"download paused", [](NodeModel& n) { n.downloadPaused = true; }},
        {"active", [](NodeModel& n) { n.isActive = false; }},
        {"bypassed", [](NodeModel& n) { n.isBypassed = true; }},
        {"inputs", [](NodeModel& n) { n.inputCount = 3; }},
        {"aux output", [](NodeModel& n) { n.supportsAuxOutput = true; }},
    };
    for (const auto& row : rows) {
        // A fresh copy for each row keeps earlier changes from hiding a field that the comparison
        // misses.
        NodeModel changed = base;
        row.change(changed);
        EXPECT_FALSE(changed == base) << row.what;
    }
    // Equal raw numbers of different kinds must stay distinct.
    EXPECT_NE(NodeModel::NodeType::shader(4), NodeModel::NodeType::source(4));
}

TEST(CableAndPinModels, KeepTheirSlotsAndIdentity) {
    // The slots differ (input 1, output 0) so that swapping them while copying would show.
    const ConnectionModel cable =
        ConnectionModel::fromConnection({"c", "from", "to", ConnectionInfo::ConnectionType::source, 1, 0});
    EXPECT_EQ(cable.inputSlot, 1);
    EXPECT_EQ(cable.outputSlot, 0);
    EXPECT_EQ(cable.startNodeId, "from");
    EXPECT_EQ(cable.endNodeId, "to");
    EXPECT_EQ(cable.connectionType, ConnectionInfo::ConnectionType::source);

    const PinKey input{"n", 0, false}, output{"n", 0, true};
    EXPECT_NE(input, output);
    // The third key repeats the first, so three entries collapse to two. That needs the hash and
    // the equality to agree, and the direction flag to take part in the equality.
    std::unordered_set<PinKey> pins = {input, output, PinKey{"n", 0, false}};
    EXPECT_EQ(pins.size(), 2u);

    // A strip has no id of its own and answers with its node's.
    const ChainStrip strip{0, 1, NodeModel::fromConnectable(shaderInfo(91), false), {}, {}, true};
    EXPECT_EQ(strip.id(), "node");
    EXPECT_NE((ShaderCodeEditorTarget{"n", "A"}), (ShaderCodeEditorTarget{"n", "B"}));
}

}  // namespace
}  // namespace clienttest
