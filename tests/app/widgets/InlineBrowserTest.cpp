// The inline browser in the harness over a real engine: its chips and the category codes they ask
// the engine for, the search typed in capitals, the one onSelect or onCancel of each way it ends
// with no engine preview left after any of them; the card's swap popover above its button (below
// where there is no room, on the roomier side and shorter where neither has room) that swaps an effect or a generator, and closes by its button, a click
// outside or Cancel; and the container that centres a panel over a dimming that does nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/widgets/Catalogue.h"
#include "app/widgets/Search.h"
#include "app/widgets/InlineBrowser.h"
#include "tests/app/browsers/BrowsersTestSupport.h"
#include "tests/app/canvas/CanvasTestSupport.h"

using namespace canvastest;
using browserstest::enginePreviews;
using browserstest::names;

namespace {

class InlineBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(canvas.start());
        canvas.editor.engine.await([](VeloranEngine& e) { e.destroyAllPreviews(); });
    }
    void TearDown() override { browser.reset(); }
    NodeEditorViewModel& vm() { return canvas.vm(); }
    // Draws the browser at 300 x 420 in place of the canvas while it is kept, counting its calls;
    // a host that hides it in its callbacks, as the swap popover does.
    void host(bool effects) {
        selected.clear();
        cancels = 0;
        browser = std::make_unique<NodeInlineBrowserView>(
            BrowserPreviewManager::shared(), effects,
            [this](int64_t type) {
                selected.push_back(type);
                hide = true;
            },
            [this] {
                ++cancels;
                hide = true;
            });
        hide = false;
        canvas.drawView = false;
        h.draw = [this] {
            ViewContext context = ViewContext::of(vm(), canvas.theme);
            if (browser && !hide) browser->draw(ui::Rect{100, 80, 300, 420}, context);
        };
        h.frames(2);
    }
    // Until the engine's previews are the kinds of the tiles on screen (at least one).
    bool previewsShown() {
        return canvas.editor.engine.framesUntil([&] { return !enginePreviews().empty() && vm().isIdle(); }, 30);
    }
    bool noPreviewLeft() {
        canvas.settle();
        return canvas.editor.engine.framesUntil([&] { return enginePreviews().empty(); }, 10);
    }
    std::vector<std::string> tilesShown() {
        std::vector<std::string> shown;
        for (const auto& c : ui::ControlTable::shared().controls("harness"))
            if (c.id.rfind("preview-tile-", 0) == 0) shown.push_back(c.text);
        return shown;
    }
    void typeSearch(const std::string& text) {
        h.click(centreOf(*control("inline-browser-search")));
        h.type(text);
        h.frames(2);
    }

    CanvasHarness canvas;
    ImGuiHarness& h = canvas.harness();
    std::unique_ptr<NodeInlineBrowserView> browser;
    std::vector<int64_t> selected;
    int cancels = 0;
    bool hide = false;
};

}  // namespace

TEST_F(InlineBrowserTest, ChipsAskTheEngineForTheirCategoryCodesAndASearchInCapitalsMatchesLowerCase) {
    // The effect chips in the order shown, and the code each asks for ("Mix", the sixth, asks 2).
    struct Chip {
        const char* name;
        int64_t code;
    };
    const Chip chips[] = {{"All", VLR_SHADER_CATEGORY_ALL},         {"Basic", VLR_SHADER_CATEGORY_BASIC},
                          {"Filter", VLR_SHADER_CATEGORY_FILTER},   {"Glitch", VLR_SHADER_CATEGORY_GLITCH},
                          {"Transform", VLR_SHADER_CATEGORY_TRANSFORM}, {"Mix", VLR_SHADER_CATEGORY_MIX},
                          {"Mask", VLR_SHADER_CATEGORY_MASK}};
    std::vector<std::string> expected;
    for (const Chip& chip : chips) {
        expected.push_back(chip.name);
        EXPECT_EQ(NodeInlineBrowserView::categoryCode(chip.name), chip.code) << chip.name;
        const auto engine = vm().browsers.availableShaders(chip.code);
        EXPECT_FALSE(engine.empty()) << chip.name;
        EXPECT_EQ(names(NodeInlineBrowserView::entries(vm().browsers, true, chip.name, "")), names(engine)) << chip.name;
    }
    EXPECT_EQ(NodeInlineBrowserView::categories(vm().browsers, true), expected);
    EXPECT_EQ(VLR_SHADER_CATEGORY_MIX, 2);
    for (const char* other : {"mix", "", "Sources"}) EXPECT_EQ(NodeInlineBrowserView::categoryCode(other), 0) << other;

    // The generators: "All", then their categories by character codes; a chip keeps exactly its
    // category, and what has none shows under "All" only.
    const auto sources = vm().browsers.availableShaderSources();
    const auto sourceChips = NodeInlineBrowserView::categories(vm().browsers, false);
    ASSERT_GE(sourceChips.size(), 3u);
    EXPECT_EQ(sourceChips[0], "All");
    EXPECT_TRUE(std::is_sorted(sourceChips.begin() + 1, sourceChips.end()));
    EXPECT_EQ(names(NodeInlineBrowserView::entries(vm().browsers, false, "All", "")), names(sources));
    size_t categorised = 0;
    for (size_t i = 1; i < sourceChips.size(); ++i) {
        const auto kept = NodeInlineBrowserView::entries(vm().browsers, false, sourceChips[i], "");
        EXPECT_FALSE(kept.empty()) << sourceChips[i];
        for (const auto& e : kept) EXPECT_EQ(e.category, sourceChips[i]);
        categorised += kept.size();
    }
    EXPECT_EQ(categorised, size_t(std::count_if(sources.begin(), sources.end(), [](const auto& e) { return e.category; })));

    // Drawn: "All" chosen, the grid lazily made of the engine's list.
    host(true);
    ASSERT_TRUE(control("inline-browser-chip-All"));
    EXPECT_TRUE(control("inline-browser-chip-All")->selected);
    EXPECT_FALSE(control("inline-browser-chip-Basic")->selected);
    EXPECT_EQ(control("inline-browser-cancel")->text, "Cancel");
    EXPECT_TRUE(h.showsText("Search...")) << "the field's placeholder";
    const auto all = vm().browsers.availableShaders(VLR_SHADER_CATEGORY_ALL);
    EXPECT_GT(browser->tilesOnScreen(), 0u);
    EXPECT_LT(browser->tilesOnScreen(), all.size()) << "tiles only as they come into view";
    EXPECT_EQ(tilesShown().front(), all.front().name);

    // "Mix" shows the engine's list for code 2.
    h.click(centreOf(*control("inline-browser-chip-Mix")));
    h.frames(1);
    EXPECT_EQ(browser->selectedCategory, "Mix");
    EXPECT_TRUE(control("inline-browser-chip-Mix")->selected);
    const auto mix = vm().browsers.availableShaders(VLR_SHADER_CATEGORY_MIX);
    ASSERT_FALSE(mix.empty());
    EXPECT_EQ(tilesShown().front(), mix.front().name);
    h.click(centreOf(*control("inline-browser-chip-All")));

    // A search typed in capitals matches names in lower case; no match, no tile; cleared, all again.
    typeSearch("KALEIDO");
    EXPECT_EQ(control("inline-browser-search")->text, "KALEIDO");
    std::vector<std::string> kaleido;
    for (const auto& e : all)
        if (nameMatches(e.name, "kaleido")) kaleido.push_back(e.name);
    ASSERT_GE(kaleido.size(), 2u);
    EXPECT_EQ(tilesShown(), kaleido);
    EXPECT_EQ(names(NodeInlineBrowserView::entries(vm().browsers, true, "All", "KALEIDO")), kaleido);
    h.click(centreOf(*control("inline-browser-chip-All")));  // the field lets go of its text
    browser->searchText = "no such effect";
    h.frames(2);
    EXPECT_TRUE(tilesShown().empty());
    EXPECT_EQ(browser->tilesOnScreen(), 0u);
    browser->searchText.clear();
    h.frames(2);
    EXPECT_EQ(tilesShown().front(), all.front().name);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(cancels, 0);
}

TEST_F(InlineBrowserTest, EachEndCallsOnSelectOrOnCancelOnceAndLeavesNoPreview) {
    // A tile, Cancel, or the host taking it away unchosen; each followed by more clicks.
    enum class End { tile, cancel, hidden };
    for (const End end : {End::tile, End::cancel, End::hidden}) {
        SCOPED_TRACE(int(end));
        host(true);
        ASSERT_TRUE(previewsShown()) << "the tiles on screen hold previews";
        const auto first = vm().browsers.availableShaders(VLR_SHADER_CATEGORY_ALL).front();
        const auto tile = control("preview-tile-effect-" + std::to_string(first.shaderTypeRaw));
        ASSERT_TRUE(tile);
        switch (end) {
            case End::tile: h.click(centreOf(*tile)); break;
            case End::cancel: h.click(centreOf(*control("inline-browser-cancel"))); break;
            case End::hidden: browser.reset(); break;
        }
        // The host goes on drawing what it keeps: an ended browser draws and takes nothing.
        hide = false;
        h.click(centreOf(*tile));
        if (browser) {
            browser->select(first.shaderTypeRaw);
            browser->cancel();
        }
        EXPECT_EQ(selected, end == End::tile ? std::vector<int64_t>{first.shaderTypeRaw} : std::vector<int64_t>{});
        EXPECT_EQ(cancels, end == End::cancel ? 1 : 0);
        EXPECT_TRUE(noPreviewLeft()) << "previews left in the engine: " << enginePreviews().size();
        EXPECT_FALSE(control("inline-browser"));
    }
}

TEST_F(InlineBrowserTest, TheSwapPopoverStandsAboveItsButtonSwapsTheKindAndEveryCloseLeavesNoPreview) {
    const std::string hsb = canvas.addEffect(Hsb, {500, 560});
    const std::string plasma = canvas.addSource(Plasma, {300, 120});
    const auto openSwap = [&](const std::string& id) {
        vm().graph.selectNode(id);
        canvas.settle();
        h.click(centreOf(*control("node-swap-" + id)));
        h.frames(2);
    };
    const auto popover = [&]() -> std::optional<ImVec4> {
        const auto rects = h.windowRects("##Popup_");
        if (rects.empty()) return std::nullopt;
        return rects.front();
    };

    // Above the button, centred on it, 300 x 420, an effect browser from "All".
    openSwap(hsb);
    EXPECT_EQ(*vm().browsers.swapTargetNodeId, hsb);
    const ui::Rect button = control("node-swap-" + hsb)->rect;
    ASSERT_TRUE(popover());
    const ImVec4 shown = *popover();
    EXPECT_FLOAT_EQ(shown.z - shown.x, NodeInlineBrowserView::PopoverWidth);
    EXPECT_FLOAT_EQ(shown.w - shown.y, NodeInlineBrowserView::PopoverHeight);
    EXPECT_NEAR(shown.w, button.y - 8, 1) << "its bottom edge above the button, the arrow between";
    EXPECT_NEAR((shown.x + shown.z) / 2, button.center().x, 1);
    ASSERT_TRUE(canvas.view->swapBrowser());
    EXPECT_TRUE(canvas.view->swapBrowser()->isShaderBrowser());
    EXPECT_TRUE(control("inline-browser-chip-All")->selected);
    EXPECT_EQ(control("node-swap-popover-" + hsb)->text, vm().graph.findNode(hsb)->name);
    ASSERT_TRUE(previewsShown());

    // Its button again closes it; so does a click outside it, which selects nothing.
    h.click(centreOf(*control("node-swap-" + hsb)));
    h.frames(1);
    EXPECT_FALSE(vm().browsers.swapTargetNodeId->has_value());
    EXPECT_FALSE(popover());
    EXPECT_TRUE(noPreviewLeft());
    openSwap(hsb);
    ASSERT_TRUE(popover());
    h.click(ImVec2(900, 650));
    h.frames(1);
    EXPECT_FALSE(vm().browsers.swapTargetNodeId->has_value());
    EXPECT_FALSE(popover());
    EXPECT_EQ(*vm().graph.selectedNodeIds, std::set<std::string>{hsb}) << "the click only closed the popover";
    EXPECT_TRUE(noPreviewLeft());

    // Reopened afresh; a search in capitals, then a tile swaps the effect's kind.
    openSwap(hsb);
    ASSERT_TRUE(canvas.view->swapBrowser());
    EXPECT_TRUE(canvas.view->swapBrowser()->searchText.empty());
    typeSearch("KALEIDOSCOPE");
    const auto tile = control("preview-tile-effect-" + std::to_string(Kaleidoscope));
    ASSERT_TRUE(tile);
    h.click(centreOf(*tile));
    EXPECT_FALSE(vm().browsers.swapTargetNodeId->has_value());
    EXPECT_FALSE(canvas.view->swapBrowser());
    EXPECT_TRUE(noPreviewLeft());
    EXPECT_EQ(canvas.engineShaderCount(Hsb), 0u);
    EXPECT_EQ(canvas.engineShaderCount(Kaleidoscope), 1u);
    EXPECT_FALSE(popover());

    // A generator near the top: a source browser below its button (no room above); Cancel
    // changes nothing.
    openSwap(plasma);
    const ui::Rect sourceButton = control("node-swap-" + plasma)->rect;
    ASSERT_TRUE(popover());
    EXPECT_NEAR(popover()->y, sourceButton.maxY() + 8, 1) << "below the button";
    ASSERT_TRUE(canvas.view->swapBrowser());
    EXPECT_FALSE(canvas.view->swapBrowser()->isShaderBrowser());
    const auto sources = vm().browsers.availableShaderSources();
    EXPECT_TRUE(control("preview-tile-source-" + std::to_string(sources.front().shaderTypeRaw)));
    h.click(centreOf(*control("inline-browser-cancel")));
    EXPECT_FALSE(vm().browsers.swapTargetNodeId->has_value());
    EXPECT_TRUE(noPreviewLeft());
    ASSERT_EQ(canvas.engine().getVideoSources().size(), 1u);
    EXPECT_EQ(canvas.engine().getVideoSources()[0].id, plasma);

    // A generator tile swaps the generator's kind under the same id.
    const AvailableShaderInfo other = *std::find_if(sources.begin(), sources.end(), [](const auto& e) {
        return e.shaderTypeRaw != Plasma;
    });
    openSwap(plasma);
    canvas.view->swapBrowser()->searchText = other.name;
    h.frames(2);
    ASSERT_TRUE(control("preview-tile-source-" + std::to_string(other.shaderTypeRaw)));
    h.click(centreOf(*control("preview-tile-source-" + std::to_string(other.shaderTypeRaw))));
    canvas.settle();
    EXPECT_TRUE(noPreviewLeft());
    const auto* swapped = vm().graph.findNode(plasma);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->nodeType.raw, VLR_VIDEO_SOURCE_SHADER);
    EXPECT_NE(swapped->name, "Plasma");

    // In the middle of a low window neither side has room for the whole popover: it opens on the
    // roomier side, inside the window and shorter (its grid gives up the height), with its
    // search field and Cancel inside it.
    const std::string middle = canvas.addEffect(Hsb, {760, 300});
    openSwap(middle);
    const ui::Rect middleButton = control("node-swap-" + middle)->rect;
    const float display = h.io().DisplaySize.y;
    ASSERT_LT(middleButton.y - 8, NodeInlineBrowserView::PopoverHeight) << "no room above";
    ASSERT_LT(display - middleButton.maxY() - 8, NodeInlineBrowserView::PopoverHeight) << "no room below";
    ASSERT_TRUE(popover());
    const ImVec4 fitted = *popover();
    EXPECT_GE(fitted.y, 0);
    EXPECT_LE(fitted.w, display);
    if (middleButton.y > display - middleButton.maxY()) {
        EXPECT_NEAR(fitted.w, middleButton.y - 8, 1) << "above, the roomier side";
    } else {
        EXPECT_NEAR(fitted.y, middleButton.maxY() + 8, 1) << "below, the roomier side";
    }
    for (const char* id : {"inline-browser-search", "inline-browser-cancel"}) {
        const auto shown = control(id);
        ASSERT_TRUE(shown) << id;
        EXPECT_GE(shown->rect.y, fitted.y - 0.5f) << id;
        EXPECT_LE(shown->rect.maxY(), fitted.w + 0.5f) << id;
    }
    h.click(centreOf(*control("inline-browser-cancel")));
    EXPECT_FALSE(vm().browsers.swapTargetNodeId->has_value());
    EXPECT_TRUE(noPreviewLeft());

    // While the add/swap browser is up the popover does not show, and the target stays.
    vm().graph.selectNode(plasma);
    vm().browsers.swapTargetNodeId.set(plasma);
    vm().browsers.showSourceBrowser.set(true);
    h.frames(2);
    EXPECT_FALSE(popover());
    EXPECT_EQ(*vm().browsers.swapTargetNodeId, plasma);
    vm().browsers.closeBrowsers();
}

TEST(InlineBrowserContainerTest, ThePanelStandsCentredAndAClickOnTheDimmingDoesNothing) {
    const ui::Rect area{0, 0, 1000, 700};
    const ui::Vec2 offer = InlineBrowserContainer::offer(area);
    EXPECT_EQ(offer.x, 920);
    EXPECT_EQ(offer.y, 620);
    struct Case {
        ui::Vec2 size;
        ui::Rect expected;
    };
    // The inline browser's size, the whole offer, and a panel larger than the offer (it keeps its
    // size, centred, over the padding).
    const Case cases[] = {{{300, 420}, {350, 140, 300, 420}}, {{920, 620}, {40, 40, 920, 620}},
                          {{960, 690}, {20, 5, 960, 690}}};
    for (const Case& c : cases) {
        const ui::Rect r = InlineBrowserContainer::panelRect(area, c.size);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }

    // Drawn over a button: a click on the dimming reaches nothing; the panel takes its own.
    struct Panel : View {
        int clicks = 0;
        ui::Rect drawnAt;
        void draw(ui::Rect area, ViewContext&) override {
            drawnAt = area;
            ImGui::SetCursorScreenPos(ImVec2(area.x, area.y));
            if (ImGui::InvisibleButton("panel", ImVec2(area.w, area.h))) ++clicks;
        }
    } panel;
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    int behind = 0;
    InlineBrowserContainer container(panel, [](ui::Vec2) { return ui::Vec2{300, 420}; });
    canvas.editor.harness.draw = [&] {
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        if (ImGui::InvisibleButton("behind", ImVec2(1000, 700))) ++behind;
        ViewContext context = ViewContext::of(canvas.vm(), canvas.theme);
        container.draw(area, context);
    };
    canvas.frame();
    canvas.harness().click(ImVec2(100, 100));
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(panel.clicks, 0);
    canvas.harness().click(ImVec2(500, 350));
    EXPECT_EQ(panel.clicks, 1);
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(panel.drawnAt.x, 350);
    EXPECT_TRUE(canvas.harness().drewColor(ImGui::ColorConvertFloat4ToU32(ImVec4(0, 0, 0, 0.4f))));
}
