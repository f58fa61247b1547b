#pragma once
// The stage: the editor's performance layout, shown in place of the canvas while stage mode is
// on. Every node of the graph is a channel strip (ChannelStrip.h) in one scrolling column, ordered
// chain by chain (or as the performer dragged them), beside the output column and its bottom bar
// (StageOutput.h). With no strips it shows what to do instead and a way back.
//
// The view keeps only its local state: the row a strip is dragged over, the compact controls'
// local values by parameter, the strips' stills and the scroll. Everything else is read from the
// model each frame; every action is a model operation.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/ParameterEditing.h"
#include "app/client/View.h"
#include "app/stage/ChannelStrip.h"
#include "app/stage/CompactControls.h"
#include "app/stage/StageOutput.h"
#include "platform/ui/Tween.h"

class StageModeView : public View {
public:
    StageModeView();
    ~StageModeView() override;

    static constexpr const char* EmptyMessage =
        "No active chains yet. Set up your visuals in the node editor, then come back here to perform.";
    // The header's texts for the favourites switch.
    static const char* modeCaption(bool showAll) { return showAll ? "All Parameters" : "Favorites Only"; }
    static const char* favoritesSymbol(bool showAll) { return showAll ? "heart" : "heart.fill"; }
    static const char* favoritesHelp(bool showAll) { return showAll ? "Show favorites only" : "Showing favorites only"; }
    // The strips column: at least 350, ideally 450 points wide.
    static float stripsColumnWidth(float areaWidth);

    void draw(ui::Rect area, ViewContext& context) override;

    // Local state, for tests.
    std::optional<size_t> dropTargetIndex;
    CompactParameterControl* control(const std::string& paramId);
    StageBottomBarView& bottomBar() { return bar_; }
    const StripStills& stills() const { return stills_; }
    // The list's scroll offset and the largest one.
    float scrollY() const { return scrollY_; }
    float scrollMax() const { return scrollMax_; }

private:
    struct Row {
        float top = 0;     // in the list's content, from its top
        float height = 0;  // the strip with its padding
        bool measured = false;
    };
    void drawEmpty(ui::Rect area, ViewContext& context);
    void drawHeader(ui::Rect row, ViewContext& context);
    void drawList(ui::Rect list, ViewContext& context);
    float drawStrip(ui::Vec2 at, float width, const ChainStrip& strip, size_t index, ViewContext& context);
    void applySteps(ViewContext& context);
    void pruneControls(ViewContext& context);

    std::unordered_map<std::string, std::unique_ptr<CompactParameterControl>> controls_;
    std::unordered_map<std::string, float> stripHeights_;  // measured, by node id
    std::unordered_map<std::string, float> controlCentres_;  // in the list's content, by parameter id
    StripStills stills_;
    StageOutputView output_;
    StageBottomBarView bar_;
    std::vector<ParameterStepAnimated> pendingSteps_;
    std::shared_ptr<void> stepToken_;
    std::optional<uint64_t> selectionSeen_;
    std::optional<uint64_t> prunedAt_;
    bool prunedShowAll_ = true;
    ui::Animated<float> scroll_{0.f};
    bool scrolling_ = false;
    float scrollY_ = 0, scrollMax_ = 0;
    ui::Animated<float> indicator_{0.f};
    std::optional<size_t> indicatorIndex_;
};
