#pragma once
// The guided tour's state: the current step, recomputed on every read from the editor's graph
// (nodes, cables, selection, a cable being dragged) and four progress flags; what follows from
// it (whether the tour shows, node tooltips, the highlighted parameter, the sidebar tab); and
// whether the tour was completed, kept in the user defaults under "veloran_help_completed".
// Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/Published.h"
#include "app/client/TourSteps.h"
#include "platform/ui/Geometry.h"

class HelpGuideViewModel;

// What the inspector's refresh tells the tour while a Blend node is inspected and the tour is
// active: the first sight of a node records its mode (the first parameter whose lower-cased name
// contains "mode", as an integer) and its "Main Input Strength"; later sights mark the mode edited
// once its integer differs, and the strength once it moved by more than 0.01. Another node starts
// afresh.
class HelpEditMarks {
public:
    void observe(HelpGuideViewModel& guide, const std::string& nodeId, const std::vector<ParameterInfo>& parameters);

private:
    std::string nodeId_;
    std::optional<int64_t> mode_;
    std::optional<float> strength_;
};

class HelpGuideViewModel {
public:
    using TooltipSide = HelpTooltipSide;  // where a node's tooltip stands (drawn by HelpNodeTooltipView)
    struct NodeTooltip {
        std::string title;
        std::optional<std::string> bodyText;
        TooltipSide side = TooltipSide::trailing;
        bool operator==(const NodeTooltip&) const = default;
    };

    // Reads the completion from the user defaults (missing: not completed).
    HelpGuideViewModel();

    // The editor model whose graph is read (the attach at start-up); always notifies.
    void setViewModel(const std::shared_ptr<NodeEditorViewModel>& model);
    std::shared_ptr<NodeEditorViewModel> viewModel() const { return viewModel_.get().lock(); }
    uint64_t viewModelRevision() const { return viewModel_.revision(); }

    Published<bool> hasEditedBlendMode{false};
    Published<bool> hasEditedAlpha{false};
    Published<bool> hasSeenActionButtons{false};
    Published<bool> hasSeenShareHelp{false};
    // The inspector's highlighted parameter row, in window points.
    Published<ui::Rect> inspectorTargetFrame;

    const Published<bool>& completed() const { return completed_; }
    // Stores the completion and writes it to the user defaults, equal or not.
    void setCompleted(bool completed);

    HelpStep currentStep() const;
    bool isActive() const;
    std::optional<NodeTooltip> nodeTooltip(const NodeModel& node) const;
    std::optional<std::string> highlightedParameterName() const;
    std::optional<EditorBrowsers::SidebarTab> sidebarTabToHighlight() const;
    // The nodes that may start a blend: not Blend nodes, starting no cable, in node order.
    std::vector<std::string> blendCandidateIds() const;

    // Clears the four flags and the completion (the frame and the editor model stay).
    void resetGuide();
    void markEditedBlendMode() { hasEditedBlendMode.set(true); }
    void markEditedAlpha() { hasEditedAlpha.set(true); }

    static constexpr const char* CompletedKey = "veloran_help_completed";
    static constexpr int64_t BlendShaderType = VLR_SHADER_TYPE_BLEND;
    static bool isBlendNode(const NodeModel& node) { return node.isEffect() && node.nodeType.raw == BlendShaderType; }

private:
    // The editor model while the tour can show: attached, help on, not completed.
    std::shared_ptr<NodeEditorViewModel> showingModel() const;

    Published<std::weak_ptr<NodeEditorViewModel>, Notify::always> viewModel_;
    Published<bool> completed_;
};
