// The sidebar in the harness over the real engine: the catalogues' sections against the engine's
// lists (the "Input" rules, searches, categories, folds kept), the tab bar and the toolbar, the
// favourite star kept across an engine restart, the cards dropped on a target that hands their
// payload to the model, and a scripted run (scroll, fold, filter, tabs, live switch, Refresh)
// after each step of which the engine's previews are exactly the kinds on screen, live off
// leaving each card the last frame of its preview.
#include <gtest/gtest.h>

#include <fstream>

#include "app/widgets/Search.h"
#include "app/browsers/SidebarBrowser.h"
#include "app/design/DSSupport.h"
#include "app/design/DragPayload.h"
#include "app/browsers/SidebarTiles.h"
#include "app/browsers/StrandTile.h"
#include "app/widgets/TileButton.h"
#include "engine/workspace/ConfigService.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/ImageClipboard.h"
#include "tests/app/browsers/BrowsersTestSupport.h"

using namespace browserstest;
using Tab = EditorBrowsers::SidebarTab;

namespace {


class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.start());
        ui::UserDefaults::standard().remove("sidebarLivePreview");
        sidebar = std::make_unique<SidebarBrowserView>(ui::UserDefaults::standard());
    }
    void TearDown() override {
        h.harness().draw = nullptr;
        sidebar.reset();
        BrowserPreviewManager::shared().destroyAllPreviews();
        h.idle();
    }
    void show(Tab tab, float width = 240, float height = 660) {
        h.vm().browsers.sidebarActiveTab.set(tab);
        h.harness().draw = [this, width, height] {
            if (sidebar) sidebar->draw(ui::Rect{0, 0, width, height}, h.ctx());
            drawTarget();
        };
        h.harness().frames(2);
    }
    // A drop target right of the sidebar that hands what is dropped to the model, as the canvas does.
    void drawTarget() {
        ImGui::SetCursorScreenPos(ImVec2(400, 100));
        ImGui::InvisibleButton("drop-target", ImVec2(400, 400));
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(ds::DragPayloadType)) {
                const std::string text = ds::dragPayloadText(payload->Data, payload->DataSize);
                const ImVec2 at = ImGui::GetMousePos();
                dropped.push_back(text);
                h.vm().canvas.handleDrop(text, std::nullopt, std::nullopt, EditorPoint{at.x, at.y});
            }
            ImGui::EndDragDropTarget();
        }
    }
    // Frames until the engine's previews are exactly the kinds whose cards are on screen.
    ::testing::AssertionResult previewsAreTheKindsShown(const char* step) {
        std::vector<std::pair<int, bool>> shown;
        const bool same = h.until([&] {
            h.idle();
            shown.clear();
            // With live previews off no card holds one.
            if (sidebar->livePreview)
                for (auto [type, isSource] : sidebar->kindsOnScreen()) shown.emplace_back(int(type), isSource);
            std::sort(shown.begin(), shown.end());
            return enginePreviews() == shown;
        }, 30);
        if (same) return ::testing::AssertionSuccess() << step;
        return ::testing::AssertionFailure() << step << ": " << enginePreviews().size() << " previews for " << shown.size()
                                             << " cards";
    }
    BrowsersHarness h{ImVec2(1000, 700)};
    std::unique_ptr<SidebarBrowserView> sidebar;
    std::vector<std::string> dropped;
};

TEST_F(SidebarTest, CataloguesFollowTheEnginesListsAndTheirRules) {
    auto& vm = h.vm();
    auto& ctx = h.ctx();
    const auto headers = [](const std::vector<SidebarBrowserView::Section>& sections) {
        std::vector<std::string> out;
        for (const auto& s : sections) out.push_back(s.header.value_or("(none)"));
        return out;
    };
    // Effects, All: six sections in the fixed order, each the engine's list for its category.
    auto sections = sidebar->catalogueSections(ctx, Tab::shaders);
    EXPECT_EQ(headers(sections), (std::vector<std::string>{"Basic", "Filter", "Glitch", "Transform", "Mix", "Mask"}));
    for (const auto& s : sections) {
        int64_t code = -1;
        for (const auto& c : effectCategories())
            if (s.header == c.name) code = c.code;
        EXPECT_EQ(names(s.generators), names(vm.browsers.availableShaders(code))) << *s.header;
    }
    // Favourites only, with none: nothing at all.
    sidebar->toggleFavoritesOnly(Tab::shaders);
    EXPECT_TRUE(sidebar->catalogueSections(ctx, Tab::shaders).empty());
    EXPECT_FALSE(sidebar->favoritesOnly(Tab::sources)) << "each tab has its own flag";
    sidebar->toggleFavoritesOnly(Tab::shaders);

    // Sources, All: "Input" with the four other kinds first, then the categories by character codes.
    sections = sidebar->catalogueSections(ctx, Tab::sources);
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections[0].header, "Input");
    std::vector<std::string> others;
    for (const auto& o : sections[0].others) others.push_back(o.name);
    EXPECT_EQ(others, (std::vector<std::string>{"Text", "Icon", "Image", "Webcam"}));
    const auto categories = catalogue::sourceCategories(vm.browsers.availableShaderSources());
    const auto shownHeaders = headers(sections);
    EXPECT_EQ(std::vector<std::string>(shownHeaders.begin() + 1, shownHeaders.end()), categories);
    const auto menu = sidebar->categoryItems(ctx, Tab::sources);
    EXPECT_EQ(menu[0], "All");
    EXPECT_EQ(menu[1], "Input");
    // A search shrinks the generator sections and leaves "Input" whole.
    sidebar->searchText = "PLASMA";
    const auto searched = sidebar->catalogueSections(ctx, Tab::sources);
    EXPECT_EQ(searched[0].others.size(), 4u);
    size_t found = 0;
    for (size_t i = 1; i < searched.size(); ++i)
        for (const auto& e : searched[i].generators) {
            EXPECT_TRUE(nameMatches(e.name, "plasma"));
            ++found;
        }
    EXPECT_GT(found, 0u);
    sidebar->searchText.clear();
    // "Input" alone; a category alone, without a header and without "Input".
    sidebar->chooseCategory(Tab::sources, "Input");
    EXPECT_EQ(headers(sidebar->catalogueSections(ctx, Tab::sources)), std::vector<std::string>{"Input"});
    sidebar->chooseCategory(Tab::sources, categories[0]);
    sections = sidebar->catalogueSections(ctx, Tab::sources);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_FALSE(sections[0].header);
    for (const auto& e : sections[0].generators) EXPECT_EQ(e.category, categories[0]);

    // Folding "Basic" eases its tiles away over 0.2 s: half-way the next header stands between
    // its places; then Filter and back: still folded.
    show(Tab::shaders);
    ASSERT_TRUE(control("sidebar-section-Basic"));
    const float openAt = control("sidebar-section-Filter")->rect.y;
    const float foldedAt = control("sidebar-section-Basic")->rect.maxY();
    h.harness().click(centre(*control("sidebar-section-Basic")));
    EXPECT_TRUE(sidebar->collapsedSections.count("Basic"));
    h.harness().frames(1);  // the fold begins
    ui::UiClock::advance(0.1);
    h.harness().frames(1);
    const float halfway = control("sidebar-section-Filter")->rect.y;
    EXPECT_LT(halfway, openAt - 10) << "folding";
    EXPECT_GT(halfway, foldedAt + 10) << "folding";
    ui::UiClock::advance(0.15);
    h.harness().frames(1);
    EXPECT_NEAR(control("sidebar-section-Filter")->rect.y, foldedAt, 0.5) << "folded";
    sidebar->chooseCategory(Tab::shaders, "Filter");
    h.harness().frames(2);
    EXPECT_FALSE(control("sidebar-section-Basic")) << "no headers in a single category";
    sidebar->chooseCategory(Tab::shaders, "All");
    h.harness().frames(2);
    ASSERT_TRUE(control("sidebar-section-Basic"));
    EXPECT_FALSE(control("sidebar-section-Basic")->selected) << "still folded";
    EXPECT_TRUE(control("sidebar-section-Filter")->selected);
}

TEST_F(SidebarTest, TabsToolbarAndTheLiveSwitch) {
    show(Tab::sources);
    const std::vector<std::string> labels = {"Sources", "Effects", "Osc", "Library", "Strands"};
    float lastX = -1;
    for (const auto& label : labels) {
        const auto tab = control("sidebar-tab-" + label);
        ASSERT_TRUE(tab) << label;
        EXPECT_EQ(tab->text, label);
        EXPECT_GT(tab->rect.x, lastX) << "in order";
        lastX = tab->rect.x;
    }
    EXPECT_TRUE(control("sidebar-tab-Sources")->selected);
    EXPECT_TRUE(h.harness().drewColor(ds::u32(h.theme.colors().accent))) << "the active tab in the accent colour";
    EXPECT_TRUE(control("sidebar-tab-picker"));
    // With the setting never stored, the switch is on.
    EXPECT_TRUE(sidebar->livePreview);
    ASSERT_TRUE(control("live-preview-toggle"));
    EXPECT_TRUE(control("live-preview-toggle")->selected);

    // Search: open, type in capitals, switch tabs: the row closes and the list is whole again.
    h.harness().click(centre(*control("sidebar-tab-Effects")));
    EXPECT_EQ(*h.vm().browsers.sidebarActiveTab, Tab::shaders);
    h.harness().click(centre(*control("sidebar-search-toggle")));
    ASSERT_TRUE(control("sidebar-search"));
    EXPECT_TRUE(h.harness().showsText("Search effects..."));
    h.harness().frames(1);  // the field takes the keyboard
    h.harness().type("KALEIDO");
    h.harness().frames(2);
    EXPECT_EQ(sidebar->searchText, "KALEIDO");
    EXPECT_TRUE(control("sidebar-tile-Kaleidoscope"));
    EXPECT_FALSE(control("sidebar-tile-HSB"));
    h.harness().click(centre(*control("sidebar-tab-Sources")));
    h.harness().frames(1);
    EXPECT_FALSE(sidebar->searchVisible);
    EXPECT_EQ(sidebar->searchText, "");
    EXPECT_FALSE(control("sidebar-search"));
    // The search button twice leaves no search.
    sidebar->toggleSearch();
    sidebar->searchText = "x";
    sidebar->toggleSearch();
    EXPECT_EQ(sidebar->searchText, "");

    // The favourites buttons are per tab, with their tooltips' states.
    h.harness().click(centre(*control("sidebar-favorites-toggle")));
    EXPECT_TRUE(sidebar->showFavoriteSourcesOnly);
    EXPECT_FALSE(sidebar->showFavoriteShadersOnly);
    h.harness().frames(1);
    EXPECT_EQ(control("sidebar-favorites-toggle")->text, "star.fill");
    sidebar->toggleFavoritesOnly(Tab::sources);

    // The live switch writes the setting at once.
    h.harness().click(centre(*control("live-preview-toggle")));
    EXPECT_FALSE(sidebar->livePreview);
    EXPECT_TRUE(ui::UserDefaults::standard().has("sidebarLivePreview"));
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey("sidebarLivePreview", true));
    EXPECT_FALSE(SidebarBrowserView(ui::UserDefaults::standard()).livePreview) << "a new sidebar reads it";

    // "Refresh Previews" feeds the effect previews from the one selected source only.
    auto& engine = h.editor.engine;
    const auto effect = engine.await([](VeloranEngine& e) { return e.addShader(VLR_SHADER_TYPE_HSB); });
    const auto source = engine.await([](VeloranEngine& e) { return e.addTextVideoSource("Hello"); });
    h.vm().graph.syncFromEngine();
    h.idle();
    h.vm().graph.selectNode(*effect);
    EXPECT_EQ(SidebarBrowserView::refreshSource(h.ctx()), std::nullopt) << "an effect";
    h.vm().graph.toggleNodeSelection(*source);
    EXPECT_EQ(SidebarBrowserView::refreshSource(h.ctx()), std::nullopt) << "two nodes";
    h.vm().graph.selectNode(*source);
    EXPECT_EQ(SidebarBrowserView::refreshSource(h.ctx()), source);
}

TEST_F(SidebarTest, TheStarTogglesFavouritesKeptAcrossAnEngineRestart) {
    show(Tab::shaders);
    ASSERT_TRUE(control("sidebar-tile-favorite-HSB"));
    EXPECT_EQ(control("sidebar-tile-favorite-HSB")->text, "star");
    h.harness().click(centre(*control("sidebar-tile-favorite-HSB")));
    ASSERT_TRUE(h.until([&] { return control("sidebar-tile-favorite-HSB")->text == "star.fill"; }));
    EXPECT_TRUE(h.harness().drewColor(ds::u32(h.theme.colors().warning))) << "a favourite's star in warning";
    const auto favourite = [&](int type) {
        for (const auto& e : h.vm().browsers.availableShaders(VLR_SHADER_CATEGORY_ALL))
            if (e.shaderTypeRaw == type) return e.isFavorited;
        return false;
    };
    EXPECT_TRUE(favourite(VLR_SHADER_TYPE_HSB));
    // Favourites only: only HSB; its context menu offers "Unfavorite", which removes its card.
    sidebar->toggleFavoritesOnly(Tab::shaders);
    h.harness().frames(2);
    EXPECT_TRUE(control("sidebar-tile-HSB"));
    EXPECT_FALSE(control("sidebar-tile-Kaleidoscope"));
    h.harness().click(centre(*control("sidebar-tile-HSB")), 1);
    h.harness().frames(1);
    ASSERT_TRUE(control("sidebar-tile-menu-Unfavorite"));
    EXPECT_EQ(control("sidebar-tile-menu-Unfavorite")->text, "Unfavorite (star.slash)");
    // Clicking a card outside its star does nothing.
    EXPECT_EQ(h.vm().graph.nodes->size(), 0u);

    // Kept across an engine restart: in the saved configuration and in the engine started again.
    auto& engine = HarnessEngine::engine();
    engine.stop();
    ASSERT_TRUE(engine.saveConfiguration());
    std::ifstream config(ConfigService::defaultConfigPath());
    std::stringstream text;
    text << config.rdbuf();
    const auto json = nlohmann::json::parse(text.str());
    bool stored = false;
    std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& j) {
        if (j.is_object())
            for (auto& [key, value] : j.items()) {
                if (key == "favoriteShaders" && value.is_array())
                    for (const auto& v : value) stored = stored || v == VLR_SHADER_TYPE_HSB;
                find(value);
            }
    };
    find(json);
    EXPECT_TRUE(stored) << text.str().substr(0, 400);
    engine.start();
    EXPECT_TRUE(favourite(VLR_SHADER_TYPE_HSB));
    h.harness().click(ImVec2(centre(*control("sidebar-tile-menu-Unfavorite"))));
    ASSERT_TRUE(h.until([&] { return !favourite(VLR_SHADER_TYPE_HSB); }));
    h.idle();
    h.harness().frames(2);
    EXPECT_FALSE(control("sidebar-tile-HSB")) << "un-starred while favourites only: gone";
}

TEST_F(SidebarTest, EachCardKindDroppedOnATargetAddsItsKindThere) {
    // A saved strand for the strand card.
    auto& engine = h.editor.engine;
    const auto folder = HarnessEngine::engine().getStrandsDirectory();
    ASSERT_TRUE(folder);
    ASSERT_TRUE(engine.await([&](VeloranEngine& e) {
        const std::string g = e.addShaderVideoSource(39).value_or("");
        return e.saveStrandFromNode(g, (*folder / "dropped.json").string(), "Dropped");
    }));
    engine.await([](VeloranEngine& e) { e.clearGraph(); });
    h.vm().graph.syncFromEngine();
    h.idle();

    struct Case {
        Tab tab;
        std::string card;
        std::string payloadPrefix;
        std::function<bool()> added;
    };
    const auto shaders = [] { return HarnessEngine::engine().getShaders(); };
    const auto sources = [] { return HarnessEngine::engine().getVideoSources(); };
    const auto generator = h.vm().browsers.availableShaderSources().at(0);
    const Case cases[] = {
        {Tab::shaders, "sidebar-tile-HSB", "shader:" + std::to_string(VLR_SHADER_TYPE_HSB),
         [&] { return shaders().size() == 1 && shaders()[0].shaderTypeRaw == VLR_SHADER_TYPE_HSB; }},
        {Tab::sources, "sidebar-tile-" + generator.name, "source:" + std::to_string(generator.shaderTypeRaw),
         [&] { return sources().size() == 1 && sources()[0].sourceType == VLR_VIDEO_SOURCE_SHADER; }},
        {Tab::sources, "sidebar-tile-Text", "nonsrc:" + std::to_string(VLR_VIDEO_SOURCE_TEXT),
         [&] { return sources().size() == 2; }},
        {Tab::strands, "strand-tile-", "strand:", [&] { return sources().size() == 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payloadPrefix);
        show(c.tab);
        h.harness().frames(2);
        std::optional<ui::ControlRecord> card;
        for (const auto& r : ui::ControlTable::shared().controls("harness"))
            if (r.id.rfind(c.card, 0) == 0 && r.id.find("favorite") == std::string::npos) {
                card = r;
                break;
            }
        ASSERT_TRUE(card) << c.card;
        dropped.clear();
        h.harness().drag(centre(*card), ImVec2(600, 300));
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(dropped[0].rfind(c.payloadPrefix, 0), 0u) << dropped[0];
        ASSERT_TRUE(h.until([&] {
            h.idle();
            return c.added();
        }, 20));
        // The new node stands where the drop was.
        h.vm().graph.syncFromEngine();
        h.idle();
        bool atDrop = false;
        for (const auto& n : *h.vm().graph.nodes)
            atDrop = atDrop || (std::abs(n.position.x - 600) < 1 && std::abs(n.position.y - 300) < 1);
        EXPECT_TRUE(atDrop);
    }
}

TEST_F(SidebarTest, AScriptedRunKeepsTheEnginesPreviewsToTheKindsOnScreen) {
    // A still picture as the effects' input, so that an effect's frames do not change over time.
    const std::string picture = (std::filesystem::path(std::getenv("VELORAN_TEST_ROOT")) / "input.png").string();
    {
        std::vector<unsigned char> rgba(64 * 36 * 4);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                unsigned char* p = &rgba[(size_t(y) * 64 + x) * 4];
                p[0] = x < 32 && y < 18 ? 255 : 0, p[1] = x >= 32 ? 255 : 0, p[2] = y >= 18 ? 255 : 0, p[3] = 255;
            }
        const auto png = ui::encodePng(rgba.data(), 64, 36);
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    auto& engine = h.editor.engine;
    const auto image = engine.await([&](VeloranEngine& e) { return e.addImageVideoSource("input", picture); });
    ASSERT_TRUE(image);
    h.vm().graph.syncFromEngine();
    h.idle();
    h.vm().graph.selectNode(*image);

    show(Tab::shaders, 240, 420);
    EXPECT_TRUE(previewsAreTheKindsShown("shown"));
    EXPECT_GT(sidebar->cardsOnScreen(), 4u);
    sidebar->scrollTo = 500;
    h.harness().frames(2);
    EXPECT_TRUE(previewsAreTheKindsShown("scrolled"));
    sidebar->scrollTo = 0;
    h.harness().frames(2);
    h.harness().click(centre(*control("sidebar-section-Basic")));
    h.harness().frames(1);
    EXPECT_TRUE(previewsAreTheKindsShown("folded"));
    sidebar->chooseCategory(Tab::shaders, "Glitch");
    h.harness().frames(2);
    EXPECT_TRUE(previewsAreTheKindsShown("filtered"));
    sidebar->chooseCategory(Tab::shaders, "All");
    sidebar->toggleSection("Basic");
    h.harness().click(centre(*control("sidebar-tab-Sources")));
    EXPECT_TRUE(previewsAreTheKindsShown("sources"));
    h.harness().click(centre(*control("sidebar-tab-Osc")));
    EXPECT_TRUE(previewsAreTheKindsShown("oscillators"));
    EXPECT_EQ(sidebar->cardsOnScreen(), 0u);
    h.harness().click(centre(*control("sidebar-tab-Effects")));
    EXPECT_TRUE(previewsAreTheKindsShown("effects again"));

    // Refresh with the picture's node selected: the effects show it; the stills preload two at a
    // time while the cards keep their previews.
    auto& manager = BrowserPreviewManager::shared();
    h.harness().click(centre(*control("sidebar-refresh-previews")));
    EXPECT_TRUE(manager.isPreloading());
    manager.setSnapshotSource([](const std::string&) {
        return std::optional<TextureProvider::Image>(TextureProvider::Image{2, 2, std::vector<uint8_t>(16, 9)});
    });
    for (int step = 0; step < 3; ++step) {
        h.idle();
        EXPECT_LE(enginePreviews().size(), sidebar->kindsOnScreen().size() + 2) << "at most two more";
        h.advance(0.5, 0.25);
    }
    EXPECT_TRUE(manager.isPreloading());
    // Every preview destroyed (a browser closing elsewhere): the preload ends, the cards on screen
    // take theirs again.
    h.vm().browsers.closeBrowsers();
    for (int i = 0; i < 3; ++i) {
        h.idle();
        h.advance(0.6, 0.2);
    }
    manager.setSnapshotSource(nullptr);
    EXPECT_TRUE(previewsAreTheKindsShown("refreshed"));
    EXPECT_FALSE(manager.isPreloading());

    // Live off: no preview left, and each card keeps its preview's last frame.
    const auto hsbId = manager.previewId(VLR_SHADER_TYPE_HSB, false);
    ASSERT_TRUE(hsbId);
    h.until([&] { return false; }, 0.5);
    const auto lastFrame = TextureProvider::shared().snapshot(*hsbId);
    ASSERT_TRUE(lastFrame);
    h.uploads.clear();
    h.harness().click(centre(*control("live-preview-toggle")));
    EXPECT_TRUE(previewsAreTheKindsShown("live off"));
    EXPECT_TRUE(enginePreviews().empty());
    h.harness().frames(2);
    ASSERT_TRUE(manager.snapshot(VLR_SHADER_TYPE_HSB, false));
    bool equal = false;
    for (const auto& still : h.uploads)
        equal = equal || (still.width == lastFrame->width && still.height == lastFrame->height && still.rgba == lastFrame->rgba);
    EXPECT_TRUE(equal) << "the HSB card's still is its preview's last frame, pixel for pixel";
    EXPECT_EQ(h.uploads.size(), sidebar->cardsOnScreen()) << "one still per card, uploaded once";
    h.harness().frames(3);
    EXPECT_EQ(h.uploads.size(), sidebar->cardsOnScreen());
    // Live on again: the previews come back for the cards on screen.
    h.harness().click(centre(*control("live-preview-toggle")));
    EXPECT_TRUE(previewsAreTheKindsShown("live on"));
}

}  // namespace
