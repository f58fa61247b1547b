#pragma once
// The selected node's optional effects: the post-effects the engine can run over the node's
// output. A switch per effect, the parameters of one effect that is on unfolded below it, and a
// button that switches every effect off. The list is read from the engine when the section first
// shows, when another node is selected and after each switch; a switch asks the engine for the
// state the user chose, so an effect switched elsewhere meanwhile is not flipped back.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorEdits.h"
#include "app/inspector/InspectorKit.h"
#include "app/inspector/ParameterControlView.h"

namespace inspector {

// The parameters of one effect, read once when it unfolds: its rows draw from and edit that list,
// which does not follow the engine.
class OptionalShaderParametersView {
public:
    OptionalShaderParametersView(const std::string& nodeId, int64_t optionalIndex, InspectorContext& c);
    void draw(InspectorContext& c);
    std::vector<ParameterInfo> parameters;

private:
    std::map<std::string, std::unique_ptr<ParameterControlView>> rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class OptionalShadersSection {
public:
    OptionalShadersSection(const std::string& nodeId, InspectorContext& c);
    void draw(const std::string& nodeId, InspectorContext& c);

    std::vector<EditorEdits::OptionalEffect> optionalShaders;
    std::optional<int64_t> expandedIndex;

    // What the controls do.
    void setEnabled(const EditorEdits::OptionalEffect& effect, bool enabled, InspectorContext& c);
    void disableAll(InspectorContext& c);
    void fold(int64_t index);

private:
    void read(InspectorContext& c);
    std::string nodeId_;
    std::optional<std::string> seenSelection_;
    std::map<int64_t, std::unique_ptr<OptionalShaderParametersView>> unfolded_;
    // Reads asked for before the newest one are not taken.
    std::shared_ptr<uint64_t> serial_ = std::make_shared<uint64_t>(0);
};

}  // namespace inspector
