// The browser preview manager against the real engine, on the manual UI clock: one preview per
// kind however many hold it (and alive until the last lets go), a preview whose holders left
// before its id came given back at once, ids of a destroyed generation that name newer previews
// left alone, stills taken on request with their retries, the preload two kinds at a time and a
// refresh in the middle of it, and closing the browsers destroying every preview.
#include <gtest/gtest.h>

#include <optional>

#include "app/client/NodeEditorViewModel.h"
#include "app/browsers/SidebarTiles.h"
#include "app/client/BrowserPreviewManager.h"
#include "tests/app/browsers/BrowsersTestSupport.h"

using namespace browserstest;

namespace {

constexpr int Hsb = VLR_SHADER_TYPE_HSB;
constexpr int Kaleidoscope = VLR_SHADER_TYPE_KALEIDOSCOPE;
constexpr int Mirror = VLR_SHADER_TYPE_MIRROR;

class PreviewManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.start());
        manager.attach(h.vm().browsers, TextureProvider::shared());
    }
    void TearDown() override {
        manager.destroyAllPreviews();
        h.idle();
    }
    // Frames until the engine holds exactly these previews.
    bool enginePreviewsAre(std::vector<std::pair<int, bool>> kinds) {
        std::sort(kinds.begin(), kinds.end());
        return h.until([&] {
            h.idle();
            return enginePreviews() == kinds;
        }, 20);
    }
    // Frames until the engine has drawn the kind's preview and shares its picture: a still taken
    // from then on has one. The engine's ticks take what they take (under a sanitizer several
    // times as long), so the bound is a generous one and the wait ends at the picture.
    bool previewDrawn(int type) {
        return h.until([&] {
            const auto id = manager.previewId(type, false);
            if (!id) return false;
            const uint64_t drawn = bridge::runOnEngineThread(
                [&] { return BrowserPreviews::getInstance()->drawnCount(*id); }, uint64_t(0));
            return drawn > 0 && VeloranEngine::shared().getWholeSharedTextureSurface(*id) != nullptr;
        }, 60);
    }
    BrowsersHarness h;
    BrowserPreviewManager& manager = BrowserPreviewManager::shared();
};

TEST_F(PreviewManagerTest, HoldsAreCountedGivenBackAndVoidAfterEveryPreviewWent) {
    PreviewHold first, second, source;
    first.want(manager, Hsb, false, true);
    second.want(manager, Hsb, false, true);
    source.want(manager, Hsb, true, true);  // a generator of the same number is another kind
    ASSERT_TRUE(h.until([&] { return first.id() && source.id(); }));
    EXPECT_EQ(first.id(), second.id());
    EXPECT_NE(first.id(), source.id());
    EXPECT_EQ(manager.holders(Hsb, false), 2);
    EXPECT_TRUE(enginePreviewsAre({{Hsb, false}, {Hsb, true}}));

    // One of the two leaves the screen: the other still shows the kind.
    first.let();
    EXPECT_TRUE(second.id());
    EXPECT_TRUE(enginePreviewsAre({{Hsb, false}, {Hsb, true}})) << "destroyed under the tile still on screen";
    second.let();
    source.let();
    EXPECT_TRUE(enginePreviewsAre({}));

    // A preview whose holders left before its id came is given back when it comes.
    {
        PreviewHold hold;
        hold.want(manager, Kaleidoscope, false, true);
        EXPECT_FALSE(hold.id()) << "the id comes later";
    }  // the tile went in the same frame
    EXPECT_EQ(manager.holders(Kaleidoscope, false), 0);
    h.idle();
    h.idle();
    EXPECT_TRUE(enginePreviewsAre({}));
    EXPECT_FALSE(manager.previewId(Kaleidoscope, false));

    // Ids of a destroyed generation neither draw nor destroy newer previews. (The numbering
    // starts again at every destroy-all.)
    h.vm().browsers.closeBrowsers();
    h.idle();
    manager.attach(h.vm().browsers, TextureProvider::shared());
    PreviewHold stale;
    stale.want(manager, Hsb, false, true);
    ASSERT_TRUE(h.until([&] { return stale.id().has_value(); }));
    const std::string oldId = *stale.id();
    // A still requested for another kind: its attempt is posted with the old generation.
    manager.requestSnapshot(Mirror, false);
    ASSERT_TRUE(h.until([&] { return manager.previewId(Mirror, false).has_value(); }));

    // The browser closes: every preview goes and the engine numbers from preview_1 again.
    h.vm().browsers.closeBrowsers();
    h.idle();
    manager.attach(h.vm().browsers, TextureProvider::shared());
    EXPECT_TRUE(enginePreviewsAre({}));
    PreviewHold fresh;
    fresh.want(manager, Kaleidoscope, false, true);
    ASSERT_TRUE(h.until([&] { return fresh.id().has_value(); }));
    EXPECT_EQ(*fresh.id(), oldId) << "the engine reuses the number";
    EXPECT_FALSE(stale.id()) << "the stale hold draws nothing";

    // The stale hold lets go and the old attempt comes due: the new preview stays.
    stale.let();
    h.advance(1.5);
    EXPECT_TRUE(enginePreviewsAre({{Kaleidoscope, false}}));
    EXPECT_FALSE(manager.hasSnapshot(Mirror, false)) << "the old attempt stored nothing";
    EXPECT_EQ(fresh.id(), std::optional<std::string>(oldId));
    // A stale hold wanted again is taken anew.
    stale.want(manager, Hsb, false, true);
    ASSERT_TRUE(h.until([&] { return stale.id().has_value(); }));
    EXPECT_TRUE(enginePreviewsAre({{Hsb, false}, {Kaleidoscope, false}}));
}

// A preview let go by its last tile (a tab switch, the sidebar put away) or destroyed with every
// other (the swap popover closing) leaves its last picture as the kind's still: a tile showing the
// kind again shows it until its new preview's picture comes, never the kind's symbol.
TEST_F(PreviewManagerTest, APreviewLetGoOrDestroyedLeavesItsLastPictureAsTheKindsStill) {
    manager.setSnapshotSource([](const std::string& id) { return TextureProvider::shared().snapshot(id); });
    const auto pictured = [&](const PreviewHold& hold) {
        return h.until([&] { return hold.id() && TextureProvider::shared().snapshot(*hold.id()).has_value(); });
    };
    {
        PreviewHold tile;
        tile.want(manager, Hsb, false, true);
        ASSERT_TRUE(pictured(tile));
        EXPECT_FALSE(manager.hasSnapshot(Hsb, false));
    }
    EXPECT_TRUE(enginePreviewsAre({}));
    EXPECT_TRUE(manager.hasSnapshot(Hsb, false)) << "the last picture went with the preview";
    SidebarTileView again("HSB", Hsb, false);
    EXPECT_EQ(again.picture(manager, true), SidebarTileView::Picture::still) << "a tile shown again";

    PreviewHold shown;
    shown.want(manager, Kaleidoscope, false, true);
    ASSERT_TRUE(pictured(shown));
    manager.destroyAllPreviews();
    EXPECT_TRUE(manager.hasSnapshot(Kaleidoscope, false)) << "the last picture went with every preview";
    EXPECT_FALSE(shown.id());
}

// A tile's preview is drawn at the tile's size: let go, it leaves that last frame as the kind's
// still, as the tile showed it, though the engine never drew it whole.
TEST_F(PreviewManagerTest, APreviewDrawnAtItsTilesSizeLeavesThatPictureAsTheKindsStill) {
    auto& textures = TextureProvider::shared();
    std::optional<PreviewHold> tile(std::in_place);
    tile->want(manager, Hsb, false, true);
    ASSERT_TRUE(h.until([&] { return tile->id().has_value(); }));
    const std::string id = *tile->id();
    // The tile's picture drawn in a real window at a sidebar card's size.
    h.window->draw = [&] { textures.texture(id, 96, 54, false, PictureNeed::inTurn); };
    ASSERT_TRUE(h.until([&] {
        h.window->frame();
        h.window->makeCurrent();
        return VeloranEngine::shared().getSharedTextureWidth(id) == 96;
    })) << "the tile's preview is not drawn at its size";
    h.window->draw = nullptr;
    tile.reset();
    EXPECT_TRUE(enginePreviewsAre({}));
    ASSERT_TRUE(manager.hasSnapshot(Hsb, false)) << "the last picture went with the preview";
    EXPECT_EQ(manager.snapshot(Hsb, false)->width(), 96);
}

TEST_F(PreviewManagerTest, StillsAreTriedSixTimesAtMostAndPreloadedTwoKindsAtATime) {
    struct Attempts {
        int count = 0;
        int succeedAt = 0;  // 0: never
    };
    auto attempts = std::make_shared<Attempts>();
    manager.setSnapshotSource([attempts](const std::string& id) -> std::optional<TextureProvider::Image> {
        ++attempts->count;
        if (attempts->succeedAt && attempts->count >= attempts->succeedAt) return TextureProvider::shared().snapshot(id);
        return std::nullopt;
    });
    // The third attempt succeeds: the still is stored and the preview goes.
    attempts->succeedAt = 3;
    manager.requestSnapshot(Hsb, false);
    manager.requestSnapshot(Hsb, false);  // a second request while one is under way does nothing
    ASSERT_TRUE(previewDrawn(Hsb));
    h.advance(0.2);
    EXPECT_EQ(attempts->count, 1);
    h.advance(0.5);  // two more attempts, each a frame after it came due
    EXPECT_EQ(attempts->count, 3);
    ASSERT_TRUE(manager.hasSnapshot(Hsb, false));
    EXPECT_GT(manager.snapshot(Hsb, false)->width(), 0);
    EXPECT_TRUE(enginePreviewsAre({}));
    manager.requestSnapshot(Hsb, false);
    h.idle();
    EXPECT_TRUE(enginePreviewsAre({})) << "a kind with a still asks for none";

    // Never an image: six attempts, then the preview goes without a still.
    attempts->count = 0;
    attempts->succeedAt = 0;
    manager.requestSnapshot(Mirror, false);
    ASSERT_TRUE(h.until([&] { return manager.previewId(Mirror, false).has_value(); }));
    h.advance(2.0);
    EXPECT_EQ(attempts->count, 6);
    EXPECT_FALSE(manager.hasSnapshot(Mirror, false));
    EXPECT_TRUE(enginePreviewsAre({}));

    // A tile that holds the kind while its still is taken keeps its live picture.
    attempts->count = 0;
    attempts->succeedAt = 1;
    manager.requestSnapshot(Kaleidoscope, false);
    PreviewHold tile;
    tile.want(manager, Kaleidoscope, false, true);
    ASSERT_TRUE(h.until([&] { return tile.id().has_value(); }));
    ASSERT_TRUE(previewDrawn(Kaleidoscope));
    h.advance(0.4);
    EXPECT_TRUE(manager.hasSnapshot(Kaleidoscope, false));
    EXPECT_TRUE(enginePreviewsAre({{Kaleidoscope, false}}));
    EXPECT_TRUE(tile.id());
    tile.let();
    EXPECT_TRUE(enginePreviewsAre({}));

    // The preload: two kinds at a time; a refresh starts one sequence afresh.
    manager.setSnapshotSource([](const std::string&) {
        return std::optional<TextureProvider::Image>(TextureProvider::Image{4, 4, std::vector<uint8_t>(64, 200)});
    });
    manager.refreshPreviews(std::nullopt);
    EXPECT_TRUE(manager.isPreloading());
    // Each step: two previews alive, then two stills and two more previews 0.5 s later.
    size_t most = 0;
    for (int step = 1; step <= 3; ++step) {
        h.idle();
        const auto alive = enginePreviews();
        most = std::max(most, alive.size());
        EXPECT_EQ(alive.size(), 2u) << "step " << step;
        h.advance(0.5, 0.1);
        h.idle();
    }
    EXPECT_LE(most, 2u);
    const auto effects = h.vm().browsers.availableShaders(VLR_SHADER_CATEGORY_ALL);
    ASSERT_GE(effects.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(manager.hasSnapshot(effects[i].shaderTypeRaw, false)) << i;

    // A refresh in the middle: the stills go, the old sequence's steps do nothing, one new
    // sequence runs from the start.
    manager.refreshPreviews(std::nullopt);
    EXPECT_FALSE(manager.hasSnapshot(effects[0].shaderTypeRaw, false));
    h.idle();
    EXPECT_EQ(enginePreviews().size(), 2u);
    h.advance(0.5, 0.1);
    h.idle();
    EXPECT_EQ(enginePreviews().size(), 2u) << "the old sequence's step made no batch of its own";
    EXPECT_TRUE(manager.hasSnapshot(effects[0].shaderTypeRaw, false));
    EXPECT_TRUE(manager.hasSnapshot(effects[1].shaderTypeRaw, false));
    EXPECT_FALSE(manager.hasSnapshot(effects[2].shaderTypeRaw, false));

    // Every preview destroyed mid-sequence (the browser closing): the sequence ends.
    h.vm().browsers.closeBrowsers();
    h.advance(1.0, 0.1);
    h.idle();
    manager.attach(h.vm().browsers, TextureProvider::shared());
    EXPECT_FALSE(manager.isPreloading());
    EXPECT_TRUE(enginePreviewsAre({}));
}

}  // namespace
