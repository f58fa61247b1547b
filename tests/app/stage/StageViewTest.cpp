// The stage in the harness over a real engine, checked in the control table and the engine: the
// empty and two-column states, strips per kind with solo and bypass, drops that reorder and are
// remembered, the output column's rules and the tempo poll on the test clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/client/EditorServices.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/stage/StageSupport.h"

namespace {

using namespace stagetest;

// Preview windows the tests open by hand.
struct ListedWindows : PreviewWindowManager {
    std::set<std::string> open;
    std::set<std::string> openWindowIds() const override { return open; }
    void openPreviewWindow(const std::string& id, const std::string&) override { open.insert(id); }
    void closePreviewWindow(const std::string& id) override { open.erase(id); }
};

class StageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::UserDefaults::standard().remove("stageStripOrder");
        windows = std::make_shared<ListedWindows>();
        PreviewWindowManager::install(windows);
    }
    void TearDown() override { PreviewWindowManager::install(nullptr); }
    std::shared_ptr<ListedWindows> windows;
};

TEST_F(StageViewTest, AnEmptyGraphShowsWhatToDoAndLeavesStageMode) {
    StageEditor stage;
    ASSERT_NO_FATAL_FAILURE(stage.start());
    stage.vm().stage.enterStageMode();
    stage.editor.harness.frames(2);
    EXPECT_EQ(textOf("stage-empty-message"), StageModeView::EmptyMessage);
    EXPECT_EQ(textOf("stage-exit-button"), "Exit Stage Mode");
    for (const char* absent : {"stage-mode-caption", "output-picture", "stage-bpm", "pop-out-button"})
        EXPECT_FALSE(shows(absent)) << absent;
    EXPECT_FALSE(stage.view->bottomBar().isPolling());
    stage.editor.harness.click(centre(*control("stage-exit-button")));
    EXPECT_FALSE(*stage.vm().stage.stageModeEnabled);
}

TEST_F(StageViewTest, TwoColumnsWithStripsPerKindSoloAndBypass) {
    StageEditor stage;
    ASSERT_NO_FATAL_FAILURE(stage.start());
    const auto source = stage.add(true, SourceTypeIsoFract);
    const auto effect = stage.add(false, ShaderTypeFeedback, {300, 0});
    stage.connect(source, effect);
    stage.vm().stage.enterStageMode();
    stage.idle();  // the strips' parameters are read on the worker
    auto& harness = stage.editor.harness;
    harness.frames(3);

    // The header and the columns: the strips 450 wide beside the output.
    EXPECT_EQ(textOf("stage-mode-caption"), "All Parameters");
    EXPECT_EQ(textOf("stage-favorites-toggle"), "Show favorites only");
    EXPECT_FALSE(shows("stage-reset-order"));
    EXPECT_EQ(StageModeView::stripsColumnWidth(1100), 450.f);
    EXPECT_EQ(StageModeView::stripsColumnWidth(600), 350.f);
    const auto strip = control("strip-" + source);
    ASSERT_TRUE(strip);
    EXPECT_GE(strip->rect.x, 12.f);
    EXPECT_LE(strip->rect.maxX(), 450.f - 12);
    EXPECT_EQ(control("strip-thumbnail-" + source)->rect.w, 64.f);
    EXPECT_EQ(control("strip-thumbnail-" + source)->rect.h, 64.f);
    EXPECT_GE(control("output-picture")->rect.x, 451.f);

    // Kinds: a source has S only; an effect S and B.
    EXPECT_EQ(textOf("strip-kind-" + source), "Source");
    EXPECT_EQ(textOf("strip-kind-" + effect), "Effect");
    EXPECT_TRUE(shows("strip-solo-" + source));
    EXPECT_FALSE(shows("strip-bypass-" + source));
    EXPECT_EQ(textOf("strip-bypass-" + effect), "B");
    EXPECT_EQ(control("strip-solo-" + effect)->rect.w, 28.f);

    // Solo: one strip at a time; again turns it off. The badge and the frame follow.
    harness.click(centre(*control("strip-solo-" + effect)));
    harness.frame();
    EXPECT_EQ(*stage.vm().stage.soloedNodeId, effect);
    EXPECT_TRUE(control("strip-solo-" + effect)->selected);
    EXPECT_EQ(textOf("solo-badge"), "SOLO: " + stage.vm().graph.findNode(effect)->name);
    EXPECT_TRUE(control("output-picture")->selected) << "the solo frame glows";
    harness.click(centre(*control("strip-solo-" + source)));
    harness.frame();
    EXPECT_EQ(*stage.vm().stage.soloedNodeId, source);
    EXPECT_FALSE(control("strip-solo-" + effect)->selected);
    harness.click(centre(*control("solo-badge")));
    harness.frame();
    EXPECT_FALSE(stage.vm().stage.soloedNodeId->has_value());
    EXPECT_FALSE(shows("solo-badge"));

    // Bypass reaches the engine; the strip shows it after the next rebuild.
    harness.click(centre(*control("strip-bypass-" + effect)));
    stage.idle();
    EXPECT_TRUE(stage.editor.engine.await([&](VeloranEngine& e) { return e.getShaderFlag(effect); }));
    ui::UiClock::advance(0.5);
    harness.frame();  // the stage's rebuild reads the engine
    stage.idle();
    harness.frame();
    EXPECT_TRUE(control("strip-bypass-" + effect)->selected);
    const ImU32 orange = ds::u32(systemColor(SystemColor::orange, stage.theme.colorScheme()).withOpacity(0.5));
    EXPECT_TRUE(harness.drewColor(orange)) << "a bypassed strip is drawn at half opacity, its B orange";

    // Favourites only: nothing is a favourite here.
    harness.click(centre(*control("stage-favorites-toggle")));
    harness.frame();
    EXPECT_EQ(textOf("stage-mode-caption"), "Favorites Only");
    EXPECT_EQ(textOf("stage-favorites-toggle"), "Showing favorites only");
    EXPECT_TRUE(control("stage-favorites-toggle")->selected);
    EXPECT_EQ(textOf("strip-no-favorites-" + source), "No favorited parameters");
    harness.click(centre(*control("stage-favorites-toggle")));
    harness.frame();
    EXPECT_FALSE(shows("strip-no-favorites-" + source)) << "all parameters: a strip without favourites just ends";
}

TEST_F(StageViewTest, DropsMoveStripsAndTheOrderIsRememberedAndASelectionScrollsIntoView) {
    // The moves a drop makes, on strips A B C D.
    std::vector<ChainStrip> strips(4);
    for (size_t i = 0; i < 4; ++i) strips[i].node.id = std::string(1, char('A' + i));
    struct Case {
        std::string dragged;
        size_t target;
        std::optional<std::pair<size_t, size_t>> move;
    };
    for (const Case& c : std::vector<Case>{{"A", 2, std::pair<size_t, size_t>{0, 3}},
                                           {"D", 1, std::pair<size_t, size_t>{3, 1}},
                                           {"B", 1, std::nullopt},
                                           {"gone", 0, std::nullopt}})
        EXPECT_EQ(StripDropDelegate::move(strips, c.dragged, c.target), c.move) << c.dragged << " on " << c.target;
    EXPECT_EQ(StripDropDelegate::draggedId("strip:abc"), "abc");
    EXPECT_EQ(StripDropDelegate::draggedId("hello"), std::nullopt);

    StageEditor stage(ImVec2(1100, 560));
    ASSERT_NO_FATAL_FAILURE(stage.start());
    const auto a = stage.add(true, SourceTypeIsoFract, {0, 0});
    const auto b = stage.add(true, SourceTypeIsoFract, {0, 300});
    const auto c = stage.add(true, SourceTypeIsoFract, {0, 600});
    stage.vm().stage.enterStageMode();
    stage.idle();  // the strips' parameters are read on the worker
    auto& harness = stage.editor.harness;
    harness.frames(3);
    std::vector<std::string> before;
    for (const auto& s : *stage.vm().stage.orderedChainStrips) before.push_back(s.id());
    ASSERT_EQ(before.size(), 3u);

    // Text that is not a strip's, or a strip on its own row, changes nothing.
    EXPECT_FALSE(StripDropDelegate::performDrop(stage.vm().stage, "hello", 0));
    EXPECT_FALSE(StripDropDelegate::performDrop(stage.vm().stage, "strip:" + before[1], 1));
    EXPECT_FALSE(stage.vm().stage.stageStripOrder->has_value());

    // Dragging the first strip by its handle over the third shows the indicator there only.
    const auto handle = control("strip-handle-" + before[0]);
    const auto third = control("strip-" + before[2]);
    ASSERT_TRUE(handle && third);
    harness.moveMouse(centre(*handle));
    harness.mouseDown();
    for (int i = 1; i <= 6; ++i) {
        const ImVec2 from = centre(*handle), to(centre(*third).x, third->rect.y + third->rect.h - 8);
        harness.moveMouse(ImVec2(from.x + (to.x - from.x) * float(i) / 6, from.y + (to.y - from.y) * float(i) / 6));
    }
    harness.frames(2);
    EXPECT_EQ(stage.view->dropTargetIndex, std::optional<size_t>(2));
    EXPECT_TRUE(shows("stage-drop-indicator-2"));
    EXPECT_FALSE(shows("stage-drop-indicator-1"));
    harness.mouseUp();
    harness.frames(2);
    EXPECT_EQ(stage.view->dropTargetIndex, std::nullopt);
    std::vector<std::string> after;
    for (const auto& s : *stage.vm().stage.orderedChainStrips) after.push_back(s.id());
    EXPECT_EQ(after, (std::vector<std::string>{before[1], before[2], before[0]}));
    const auto stored = ui::UserDefaults::standard().jsonForKey("stageStripOrder");
    ASSERT_TRUE(stored);
    EXPECT_EQ(nlohmann::json::parse(*stored), nlohmann::json(after));
    EXPECT_TRUE(shows("stage-reset-order"));

    // The order holds across rebuilds; the reset restores the default and hides itself.
    ui::UiClock::advance(0.5);
    harness.frame();
    stage.idle();
    harness.frame();
    EXPECT_EQ(stage.vm().stage.orderedChainStrips->front().id(), before[1]);
    harness.click(centre(*control("stage-reset-order")));
    harness.frame();
    EXPECT_FALSE(shows("stage-reset-order"));
    EXPECT_FALSE(ui::UserDefaults::standard().has("stageStripOrder"));
    EXPECT_EQ(stage.vm().stage.orderedChainStrips->front().id(), before[0]);
    (void)a, (void)b, (void)c;

    // Selecting a parameter of the last strip scrolls its control to the middle of the list;
    // clearing the selection leaves the scroll where it is.
    ASSERT_GT(stage.view->scrollMax(), 0.f) << "three strips overflow the list";
    const auto& last = stage.vm().stage.orderedChainStrips->back();
    ASSERT_FALSE(last.allParams.empty());
    const std::string selected = last.allParams.back().id;
    stage.vm().graph.selectedParameterId.set(selected);
    harness.frame();
    ui::UiClock::advance(0.2);
    harness.frames(2);
    const auto row = control("param-row-" + selected);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->selected);
    const auto list = harness.windowRects("stage-strips");
    ASSERT_FALSE(list.empty());
    const float middle = (list[0].y + list[0].w) / 2;
    // Centred, unless the list could not scroll that far.
    const bool atEnd = stage.view->scrollY() >= stage.view->scrollMax() - 1;
    EXPECT_TRUE(std::fabs(row->rect.center().y - middle) <= 2 || (atEnd && row->rect.center().y > middle))
        << row->rect.center().y << " vs " << middle << ", scroll " << stage.view->scrollY() << " of "
        << stage.view->scrollMax();
    const float scrolled = stage.view->scrollY();
    EXPECT_GT(scrolled, 0.f);
    stage.vm().graph.selectedParameterId.set(std::nullopt);
    ui::UiClock::advance(0.3);
    harness.frames(2);
    EXPECT_EQ(stage.view->scrollY(), scrolled);
}

TEST_F(StageViewTest, TheOutputColumnFollowsSoloPinAndTheDeepestOutput) {
    StageEditor stage;
    ASSERT_NO_FATAL_FAILURE(stage.start());
    auto& harness = stage.editor.harness;
    auto& vm = stage.vm();
    const auto s = stage.add(true, SourceTypeIsoFract, {0, 0});
    const auto e = stage.add(false, ShaderTypeFeedback, {300, 0});
    const auto lone = stage.add(true, SourceTypeIsoFract, {0, 400});
    stage.connect(s, e);
    vm.stage.enterStageMode();
    stage.idle();
    harness.frames(3);
    // The deepest terminal strip is the output.
    EXPECT_EQ(vm.stage.effectiveOutputId(), e);
    EXPECT_EQ(textOf("output-picker"), "Auto");
    EXPECT_EQ(textOf("output-name"), vm.graph.findNode(e)->name);
    EXPECT_TRUE(control("pop-out-button")->enabled);

    // Pinning through the picker; a pin whose node is gone reads "Auto" again.
    harness.click(centre(*control("output-picker")));
    harness.frame();
    EXPECT_TRUE(control("output-picker-auto")->selected);
    harness.click(centre(*control("output-picker-" + lone)));
    harness.frame();
    EXPECT_EQ(*vm.stage.pinnedOutputId, lone);
    EXPECT_EQ(textOf("output-picker"), vm.graph.findNode(lone)->name);
    EXPECT_EQ(vm.stage.effectiveOutputId(), lone);
    vm.stage.pinnedOutputId.set("gone");
    harness.frame();
    EXPECT_EQ(textOf("output-picker"), "Auto");
    EXPECT_EQ(vm.stage.effectiveOutputId(), e);

    // A solo without a node: no badge, but the warning frame; the output falls back.
    vm.stage.soloedNodeId.set("gone");
    harness.frame();
    EXPECT_FALSE(shows("solo-badge"));
    EXPECT_TRUE(control("output-picture")->selected);
    const auto frame = StageOutputView::frame(ViewContext::of(vm, stage.theme));
    EXPECT_EQ(frame.width, 2.f);
    EXPECT_EQ(frame.color, stage.theme.colors().warning.withOpacity(0.8));
    vm.stage.soloedNodeId.set(std::nullopt);
    EXPECT_EQ(StageOutputView::frame(ViewContext::of(vm, stage.theme)).color, Color::white(0.08));

    // Pop Out opens the output's window; the rows are in ascending id order with names (or ids).
    harness.click(centre(*control("pop-out-button")));
    windows->open.insert("0000-not-a-node");
    vm.stage.refreshOpenPreviewWindowIds();
    harness.frame();
    EXPECT_TRUE(windows->open.count(e));
    EXPECT_EQ(textOf("windows-heading"), "WINDOWS");
    const auto rows = StageOutputView::windowRows(ViewContext::of(vm, stage.theme));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"0000-not-a-node", "0000-not-a-node"}));
    EXPECT_EQ(rows[1].second, vm.graph.findNode(e)->name);
    EXPECT_LT(control("window-row-0000-not-a-node")->rect.y, control("window-row-" + e)->rect.y);
    harness.click(centre(*control("window-close-" + e)));
    harness.frame();
    EXPECT_FALSE(windows->open.count(e));

    // No strips at all: "No output" and Pop Out disabled (the rules, without drawing).
    vm.stage.orderedChainStrips.set({});
    EXPECT_EQ(vm.stage.effectiveOutputId(), std::nullopt);
    EXPECT_FALSE(StageOutputView::canPopOut(ViewContext::of(vm, stage.theme)));
}

TEST_F(StageViewTest, TheTempoIsPolledTwiceASecondAndNoPollOutlivesTheBar) {
    struct Case {
        float bpm;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{120.7f, "120 BPM"},
                                           {99.9f, "99 BPM"},
                                           {0.f, "0 BPM"},
                                           {NAN, "-- BPM"},
                                           {INFINITY, "-- BPM"},
                                           {1e20f, "-- BPM"}})
        EXPECT_EQ(StageBottomBarView::tempoText(c.bpm), c.text) << c.bpm;

    ui::UiClock::useManual(0);
    {
        StageBottomBarView bar;
        int reads = 0;
        bar.appear([&] {
            ++reads;
            return 99.9f;
        });
        bar.appear([&] { return 1.f; });  // on screen already: one poll
        ui::MainQueue::shared().runDue();
        EXPECT_EQ(bar.bpm, 120.f) << "no read before the first tick";
        ui::UiClock::advance(0.49);
        ui::MainQueue::shared().runDue();
        EXPECT_EQ(reads, 0);
        ui::UiClock::advance(0.01);
        ui::MainQueue::shared().runDue();
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(StageBottomBarView::tempoText(bar.bpm), "99 BPM");
        bar.disappear();
        ui::UiClock::advance(5);
        ui::MainQueue::shared().runDue();
        EXPECT_EQ(reads, 1);
        EXPECT_FALSE(bar.isPolling());
        bar.appear([&] {
            ++reads;
            return 80.f;
        });
    }  // gone with its poll
    ui::UiClock::advance(5);
    EXPECT_NO_FATAL_FAILURE(ui::MainQueue::shared().runDue());
    ui::UiClock::useSteady();

    // In the stage: polling while the columns show, not once stage mode is left.
    StageEditor stage;
    ASSERT_NO_FATAL_FAILURE(stage.start());
    stage.add(true, SourceTypeIsoFract);
    for (int round = 0; round < 3; ++round) {
        stage.vm().stage.enterStageMode();
        stage.editor.harness.frames(2);
        EXPECT_EQ(textOf("stage-bpm"), "120 BPM");
        EXPECT_TRUE(stage.view->bottomBar().isPolling());
        ui::UiClock::advance(0.5);
        stage.idle();
        stage.vm().stage.exitStageMode();
        stage.vm().stage.orderedChainStrips.set({});  // what the stage shows once left (the view is gone then)
        stage.editor.harness.frame();
        EXPECT_FALSE(stage.view->bottomBar().isPolling());
    }
}

}  // namespace
