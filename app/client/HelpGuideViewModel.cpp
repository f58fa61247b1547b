/*
 * Works out which tour step applies from the attached editor model and four progress flags, then
 * derives the hints from it. No step is stored: currentStep() tests its conditions afresh on each
 * call, so undoing earlier work, such as deleting the only effect, moves the tour back.
 * HelpEditMarks feeds two of the flags by comparing parameter values with the first ones it saw.
 */
#include "app/client/HelpGuideViewModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "platform/ui/Defaults.h"

HelpGuideViewModel::HelpGuideViewModel()
    : completed_(ui::UserDefaults::standard().boolForKey(CompletedKey, false)) {}

void HelpGuideViewModel::setViewModel(const std::shared_ptr<NodeEditorViewModel>& model) { viewModel_.set(model); }

void HelpGuideViewModel::setCompleted(bool completed) {
    completed_.set(completed);
    ui::UserDefaults::standard().setBool(CompletedKey, completed);
}

// The order of the rows is the order of the tour. With one source, one effect and one cable the
// first three rows fail and "sources < 2" gives placeSecondSource; a missing model counts as an
// empty graph.
HelpStep HelpGuideViewModel::currentStep() const {
    const auto model = viewModel();
    if (!model) return HelpStep::placeSource;
    const auto& nodes = *model->graph.nodes;
    const auto sources = std::count_if(nodes.begin(), nodes.end(), [](const NodeModel& n) { return n.isSource(); });
    const auto effect = std::find_if(nodes.begin(), nodes.end(), [](const NodeModel& n) { return n.isEffect(); });
    // The table below evaluates every row before the loop looks at one, so the selection row must
    // test for nodes.end() itself before it reads blend->id; the row above it does not shield it.
    const auto blend = std::find_if(nodes.begin(), nodes.end(), isBlendNode);
    // The first condition that holds names the step.
    const std::pair<bool, HelpStep> rules[] = {
        {sources == 0, HelpStep::placeSource},
        {effect == nodes.end(), HelpStep::placeEffect},
        {model->graph.connections->empty(), HelpStep::connectSourceToEffect},
        {sources < 2, HelpStep::placeSecondSource},
        {blend == nodes.end(), HelpStep::blendViaOutputs},
        {blend == nodes.end() || !model->graph.selectedNodeIds->count(blend->id), HelpStep::openInspector},
        {!*hasEditedBlendMode, HelpStep::editBlendMode},
        {!*hasEditedAlpha, HelpStep::editAlpha},
        {!*hasSeenActionButtons, HelpStep::actionButtonsTour},
        {!*hasSeenShareHelp, HelpStep::shareHelp},
    };
    for (const auto& [holds, step] : rules)
        if (holds) return step;
    return HelpStep::completion;
}

std::shared_ptr<NodeEditorViewModel> HelpGuideViewModel::showingModel() const {
    // This is a shared pointer locked from a weak one, so the caller keeps the model alive while
    // reading from it.
    auto model = viewModel();
    if (!model || !*model->panels.helpEnabled || *completed_) return nullptr;
    return model;
}

bool HelpGuideViewModel::isActive() const { return showingModel() != nullptr; }

// With nodes A, B, C and one cable from A to C, A is left out and the result is B, C; being the
// end of a cable does not exclude a node.
std::vector<std::string> HelpGuideViewModel::blendCandidateIds() const {
    std::vector<std::string> ids;
    const auto model = viewModel();
    if (!model) return ids;
    std::set<std::string> starts;
    for (const auto& c : *model->graph.connections) starts.insert(c.startNodeId);
    for (const auto& n : *model->graph.nodes)
        if (!isBlendNode(n) && !starts.count(n.id)) ids.push_back(n.id);
    return ids;
}

std::optional<HelpGuideViewModel::NodeTooltip> HelpGuideViewModel::nodeTooltip(const NodeModel& node) const {
    const auto model = showingModel();
    if (!model) return std::nullopt;
    const bool dragging = model->canvas.dragConnection->has_value();
    const auto& nodes = *model->graph.nodes;
    // Gives the first match in node order, so just one of several fitting nodes carries the
    // tooltip; an empty result equals no id.
    auto firstId = [&nodes](auto&& matches) -> std::optional<std::string> {
        auto it = std::find_if(nodes.begin(), nodes.end(), matches);
        if (it == nodes.end()) return std::nullopt;
        return it->id;
    };
    switch (currentStep()) {
    case HelpStep::connectSourceToEffect:
        if (!dragging) {
            if (node.isSource() && firstId([](const NodeModel& n) { return n.isSource(); }) == node.id)
                return NodeTooltip{HelpStrings::connectTitle, HelpStrings::connectBody, TooltipSide::trailing};
        } else {
            auto plainEffect = [](const NodeModel& n) { return n.isEffect() && !isBlendNode(n); };
            if (plainEffect(node) && firstId(plainEffect) == node.id)
                return NodeTooltip{HelpStrings::completeConnectionTitle, HelpStrings::completeConnectionBody,
                                   TooltipSide::leading};
        }
        return std::nullopt;
    case HelpStep::blendViaOutputs: {
        const auto candidates = blendCandidateIds();
        if (!dragging && !candidates.empty() && candidates[0] == node.id)
            return NodeTooltip{HelpStrings::createBlendTitle, HelpStrings::createBlendBody, TooltipSide::trailing};
        // The first candidate starts the cable and the second is its target, so with B, C the hint
        // moves from B to C once the drag begins.
        if (dragging && candidates.size() >= 2 && candidates[1] == node.id)
            return NodeTooltip{HelpStrings::dropBlendTitle, std::nullopt, TooltipSide::trailing};
        return std::nullopt;
    }
    case HelpStep::openInspector:
        if (isBlendNode(node))
            return NodeTooltip{HelpStrings::openSettingsTitle, HelpStrings::openSettingsBody, TooltipSide::below};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// This depends on the step alone and not on showingModel(), so it can name a parameter while the
// tour is hidden; a caller that needs both asks isActive() too.
std::optional<std::string> HelpGuideViewModel::highlightedParameterName() const {
    switch (currentStep()) {
    case HelpStep::editBlendMode:
        return "Mode";
    case HelpStep::editAlpha:
        return "Main Input Strength";
    default:
        return std::nullopt;
    }
}

std::optional<EditorBrowsers::SidebarTab> HelpGuideViewModel::sidebarTabToHighlight() const {
    if (!showingModel()) return std::nullopt;
    using Tab = EditorBrowsers::SidebarTab;
    switch (currentStep()) {
    case HelpStep::placeSource:
    case HelpStep::placeSecondSource:
        return Tab::sources;
    case HelpStep::placeEffect:
        return Tab::shaders;
    default:
        return std::nullopt;
    }
}

// Of these five values, the completion is the one also written to the user defaults.
void HelpGuideViewModel::resetGuide() {
    hasEditedBlendMode.set(false);
    hasEditedAlpha.set(false);
    hasSeenActionButtons.set(false);
    hasSeenShareHelp.set(false);
    setCompleted(false);
}

void HelpEditMarks::observe(HelpGuideViewModel& guide, const std::string& nodeId,
                            const std::vector<ParameterInfo>& parameters) {
    if (nodeId != nodeId_) {
        nodeId_ = nodeId;
        mode_.reset();
        strength_.reset();
    }
    auto lower = [](std::string text) {
        // tolower() is undefined for negative values other than EOF, which a plain char can hold
        // for non-ASCII bytes, hence the cast.
        for (char& c : text) c = char(std::tolower((unsigned char)c));
        return text;
    };
    const auto mode = std::find_if(parameters.begin(), parameters.end(),
                                   [&](const ParameterInfo& p) { return lower(p.name).find("mode") != std::string::npos; });
    const auto strength = std::find_if(parameters.begin(), parameters.end(),
                                       [](const ParameterInfo& p) { return p.name == "Main Input Strength"; });
    if (mode != parameters.end()) {
        if (!mode_)
            mode_ = mode->intValue;
        else if (mode->intValue != *mode_)
            guide.markEditedBlendMode();
    }
    if (strength != parameters.end()) {
        // The baseline stays at the first value, so small moves add up: from 0.500, a value of
        // 0.507 marks nothing, but 0.514 does.
        if (!strength_)
            strength_ = strength->value;
        else if (std::fabs(strength->value - *strength_) > 0.01f)
            guide.markEditedAlpha();
    }
}
