// The add/swap browser in the harness over the real engine: its titles by mode, its lists against
// the engine's catalogues (categories, chips, a search in capitals, a blank, non-ASCII), a tile
// that swaps the target's kind or adds a node, and every way of closing it (a tile, Cancel, Escape
// in the field or on the canvas) resetting the flags and leaving no preview in the engine.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "app/browsers/BrowserPanel.h"
#include "app/widgets/Catalogue.h"
#include "app/widgets/Search.h"
#include "app/shell/Shortcuts.h"
#include "tests/app/browsers/BrowsersTestSupport.h"

using namespace browserstest;

namespace {


class BrowserPanelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(h.start()); }
    void TearDown() override {
        h.harness().draw = nullptr;
        panel.reset();
        h.vm().browsers.closeBrowsers();
        h.idle();
    }
    // Opens the browser as the editor does and draws it every frame.
    void open(bool effects, bool swap, std::optional<std::string> target = std::nullopt) {
        auto& vm = h.vm();
        vm.browsers.browserMode.set(swap ? EditorBrowsers::BrowserMode::swap : EditorBrowsers::BrowserMode::add);
        vm.browsers.swapTargetNodeId.set(target);
        (effects ? vm.browsers.showShaderBrowser : vm.browsers.showSourceBrowser).set(true);
        panel = std::make_unique<BrowserPanelView>();
        h.harness().draw = [this] {
            auto& vm = h.vm();
            if (!*vm.browsers.showShaderBrowser && !*vm.browsers.showSourceBrowser) {
                panel.reset();  // the place goes with the flags
                return;
            }
            if (!panel) panel = std::make_unique<BrowserPanelView>();
            panel->draw(ui::Rect{50, 40, 500, 420}, h.ctx());
        };
        h.harness().frames(3);
    }
    bool closedClean() {
        const auto& vm = h.vm();
        return !*vm.browsers.showShaderBrowser && !*vm.browsers.showSourceBrowser && *vm.browsers.browserMode == EditorBrowsers::BrowserMode::add &&
               !vm.browsers.swapTargetNodeId->has_value();
    }
    BrowsersHarness h;
    std::unique_ptr<BrowserPanelView> panel;
};

TEST_F(BrowserPanelTest, TitlesFollowTheKindAndTheModeAndListsTheEnginesCatalogues) {
    struct Case {
        bool effects, swap;
        const char* title;
        const char* prompt;
    };
    const Case cases[] = {{true, false, "Add Effect", "Search effects..."},
                          {true, true, "Swap Effect", "Search effects..."},
                          {false, false, "Add Video Source", "Search sources..."},
                          {false, true, "Swap Source", "Search sources..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        h.vm().browsers.closeBrowsers();
        open(c.effects, c.swap, c.swap ? std::optional<std::string>("node") : std::nullopt);
        EXPECT_EQ(BrowserPanelView::title(h.vm().browsers), c.title);
        ASSERT_TRUE(control("browser-title"));
        EXPECT_EQ(control("browser-title")->text, c.title);
        EXPECT_EQ(control("browser-cancel")->text, "Cancel");
        EXPECT_TRUE(h.harness().showsText(c.prompt)) << "the search field's prompt";
        const auto title = control("browser-title")->rect;
        EXPECT_TRUE(h.harness().drewColor(ImGui::ColorConvertFloat4ToU32(ImVec4(
            float(h.theme.colors().backgroundSecondary.red), float(h.theme.colors().backgroundSecondary.green),
            float(h.theme.colors().backgroundSecondary.blue), 1.f))))
            << "the panel's backgroundSecondary";
        EXPECT_GT(title.w, 0);
    }
    h.vm().browsers.closeBrowsers();
    h.harness().frames(1);

    auto& vm = h.vm();
    using Kind = BrowserPanelView::Kind;
    // Every category's grid is the engine's list for its code, in the engine's order.
    for (const auto& category : effectCategories()) {
        const auto engine = vm.browsers.availableShaders(category.code);
        EXPECT_EQ(names(BrowserPanelView::entries(vm.browsers, Kind::effects, category.code, "", "")), names(engine))
            << category.name;
        EXPECT_FALSE(engine.empty()) << category.name;
    }
    const auto all = vm.browsers.availableShaders(VLR_SHADER_CATEGORY_ALL);
    for (const std::string text : {"KALEIDO", "kaleido", " ", "Ü", "glitch", "no such effect"}) {
        std::vector<std::string> expected;
        for (const auto& e : all)
            if (nameMatches(e.name, text)) expected.push_back(e.name);
        EXPECT_EQ(names(BrowserPanelView::entries(vm.browsers, Kind::effects, VLR_SHADER_CATEGORY_ALL, "", text)), expected)
            << "'" << text << "'";
    }
    EXPECT_EQ(names(BrowserPanelView::entries(vm.browsers, Kind::effects, VLR_SHADER_CATEGORY_ALL, "", "KALEIDO")),
              names(BrowserPanelView::entries(vm.browsers, Kind::effects, VLR_SHADER_CATEGORY_ALL, "", "kaleido")));
    for (const auto& name : names(BrowserPanelView::entries(vm.browsers, Kind::effects, VLR_SHADER_CATEGORY_ALL, "", " ")))
        EXPECT_NE(name.find(' '), std::string::npos) << "a blank keeps only names with one";

    // The source chips: "All", then the engine's categories by character codes; a chip and the
    // search combine.
    const auto sources = vm.browsers.availableShaderSources();
    auto chips = BrowserPanelView::chips(vm.browsers);
    ASSERT_GE(chips.size(), 3u);
    EXPECT_EQ(chips[0], "All");
    EXPECT_TRUE(std::is_sorted(chips.begin() + 1, chips.end()));
    EXPECT_EQ(std::vector<std::string>(chips.begin() + 1, chips.end()), catalogue::sourceCategories(sources));
    const std::string chip = chips[1];
    for (const auto& e : BrowserPanelView::entries(vm.browsers, Kind::sources, 0, chip, "a")) {
        EXPECT_EQ(e.category, chip);
        EXPECT_TRUE(nameMatches(e.name, "a"));
    }

    // Drawn: the segments and chips are controls; picking one changes the grid, the search stays.
    open(true, false);
    panel->searchText = "o";
    h.harness().frames(2);
    ASSERT_TRUE(control("browser-category"));
    EXPECT_EQ(control("browser-category")->text, "All");
    std::optional<ui::ControlRecord> filter;
    for (const auto& c : ui::ControlTable::shared().controls("harness"))
        if (c.text == "Filter") filter = c;
    ASSERT_TRUE(filter);
    h.harness().click(centre(*filter));
    EXPECT_EQ(panel->effectCategory, VLR_SHADER_CATEGORY_FILTER);
    EXPECT_EQ(panel->searchText, "o") << "the search is kept";
    h.harness().frames(2);
    const auto filtered = BrowserPanelView::entries(vm.browsers, Kind::effects, VLR_SHADER_CATEGORY_FILTER, "", "o");
    ASSERT_FALSE(filtered.empty());
    const auto first = control("preview-tile-effect-" + std::to_string(filtered[0].shaderTypeRaw));
    ASSERT_TRUE(first) << "the first tile of the filtered grid";
    EXPECT_EQ(first->text, filtered[0].name);
    h.vm().browsers.closeBrowsers();
    h.harness().frames(2);
    open(false, false);
    h.harness().frames(2);
    ASSERT_TRUE(control("browser-chip-" + chip));
    h.harness().click(centre(*control("browser-chip-" + chip)));
    h.harness().frames(1);
    EXPECT_EQ(panel->sourceCategory, chip);
    EXPECT_TRUE(control("browser-chip-" + chip)->selected);
}

TEST_F(BrowserPanelTest, ATileSwapsTheTargetOrAddsANodeAndClosingLeavesNoPreview) {
    auto& engine = h.editor.engine;
    const auto target = engine.await([](VeloranEngine& e) { return e.addShader(VLR_SHADER_TYPE_HSB); });
    ASSERT_TRUE(target);
    h.vm().graph.syncFromEngine();
    h.idle();
    const auto shaders = [] { return HarnessEngine::engine().getShaders(); };

    // Swap with a target: that node's kind changes, no node is added.
    open(true, true, target);
    ASSERT_TRUE(h.until([&] { return enginePreviews().size() >= 3; })) << "the tiles on screen hold previews";
    panel->searchText = "Kaleidoscope";
    h.harness().frames(2);
    const auto tile = control("preview-tile-effect-" + std::to_string(VLR_SHADER_TYPE_KALEIDOSCOPE));
    ASSERT_TRUE(tile);
    h.harness().click(centre(*tile));
    EXPECT_TRUE(closedClean());
    h.idle();
    h.idle();
    ASSERT_EQ(shaders().size(), 1u);
    EXPECT_EQ(shaders()[0].shaderTypeRaw, VLR_SHADER_TYPE_KALEIDOSCOPE);
    // The previews go in background jobs, which the edit passed.
    EXPECT_TRUE(h.until([] { return enginePreviews().empty(); }));

    // Swap without a target: a node is added.
    open(true, true, std::nullopt);
    panel->searchText = "Mirror";
    h.harness().frames(3);
    ASSERT_TRUE(control("preview-tile-effect-" + std::to_string(VLR_SHADER_TYPE_MIRROR)));
    h.harness().click(centre(*control("preview-tile-effect-" + std::to_string(VLR_SHADER_TYPE_MIRROR))));
    EXPECT_TRUE(closedClean());
    h.idle();
    h.idle();
    EXPECT_EQ(shaders().size(), 2u);
    EXPECT_TRUE(h.until([] { return enginePreviews().empty(); }));

    // A source added from the source browser.
    const auto sources = h.vm().browsers.availableShaderSources();
    open(false, false);
    h.harness().frames(2);
    const auto sourceTile = control("preview-tile-source-" + std::to_string(sources[0].shaderTypeRaw));
    ASSERT_TRUE(sourceTile);
    h.harness().click(centre(*sourceTile));
    h.idle();
    h.idle();
    EXPECT_EQ(HarnessEngine::engine().getVideoSources().size(), 1u);
    EXPECT_TRUE(closedClean());

    // Cancel, Escape in the search field, Escape on the canvas (the editor's keys): each closes
    // the browser, resets the flags and destroys the previews.
    const std::function<void()> closers[] = {
        [&] { h.harness().click(centre(*control("browser-cancel"))); },
        [&] {
            h.harness().click(centre(*control("browser-search")));
            h.harness().type("kal");
            h.harness().pressKey(ImGuiKey_Escape);
        },
        [&] {
            EditorShortcuts shortcuts(h.editor.vm);
            EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_ESCAPE, {}, {"main"}));
        },
    };
    int which = 0;
    for (const auto& close : closers) {
        SCOPED_TRACE(which++);
        open(true, true, target);
        ASSERT_TRUE(h.until([&] { return !enginePreviews().empty(); }));
        close();
        h.harness().frames(2);
        EXPECT_TRUE(closedClean());
        h.idle();
        EXPECT_TRUE(h.until([] { return enginePreviews().empty(); }));
        EXPECT_EQ(panel, nullptr);
    }
}

}  // namespace
