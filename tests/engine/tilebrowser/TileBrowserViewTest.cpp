/*
 * Checks how the tile browser groups, sorts and lays out its items and how it reacts to clicks on
 * headers, tiles, marks and badges. A test builds items with the helpers below, gives them to a
 * TileBrowserView and lets the harness draw it; then it searches the rendered text and the image
 * rectangles. Made-up texture ids tell the pictures apart. A click shows in the output of a later
 * frame, so tests often draw once more before they look. Favourites live in the ParameterService
 * singleton, and a download state is shared between the item and the test, in one case with a
 * worker thread.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/model/ParameterService.h"
#include "engine/tilebrowser/TileBrowserView.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// The tests look for these glyphs in the rendered text byte for byte, so they must equal what the
// view draws.
constexpr const char* Favorite = "\xEE\xA1\xBD";
constexpr const char* NotFavorite = "\xEE\xA1\xBE";
constexpr const char* OnDisk = "\xEE\x85\xA1";
constexpr const char* Online = "\xEE\x8A\xBD";
constexpr const char* CreditBadge = "\xEE\xA2\x8E";

// A made-up texture id, different for each n and never null for the small numbers used here:
// picture(1) is 0x501. The tests only compare it with the ids of drawn images.
void* picture(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(0x500 + n)); }

// The third argument joins category and title, as in "A/One". Without a texture the tile has no
// picture and shows its title instead.
std::shared_ptr<TileItem> tile(const std::string& title, const std::string& category, void* texture = nullptr,
                               int shaderType = 1000, int kind = 1) {
    return std::make_shared<TileItem>(title, category, category + "/" + title, texture, shaderType, kind);
}

std::vector<std::string> titles(const std::vector<std::shared_ptr<TileItem>>& tiles) {
    std::vector<std::string> result;
    for (const auto& t : tiles) result.push_back(t->title);
    return result;
}

TEST(TileBrowserView, GroupsByCategoryLargestFirstAndSortsTitlesByteWise) {
    std::vector<std::shared_ptr<TileItem>> tiles;
    for (int i = 0; i < 3; ++i) tiles.push_back(tile("a" + std::to_string(i), "A"));
    for (int i = 0; i < 5; ++i) tiles.push_back(tile("b" + std::to_string(i), "B"));
    tiles.push_back(tile("c", "C"));
    // Added out of order and in mixed case. By bytes "B" (0x42) comes before "a" (0x61), and "a"
    // before "a0" because it is a prefix of it.
    for (const char* t : {"b", "a", "B"}) tiles.push_back(tile(t, "A"));
    // A now holds 6, B 5, C 1.
    TileBrowserView view(tiles, TileBrowserView::Grouped);
    EXPECT_EQ(view.categories, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view.selectedCategory, "A");
    EXPECT_EQ(titles(view.tilesByCategory["A"]), (std::vector<std::string>{"B", "a", "a0", "a1", "a2", "b"}));

    // Now B holds two tiles and A one, so B leads. The selection moves to B although A still
    // exists.
    view.setTiles({tile("x", "A"), tile("y", "B"), tile("z", "B")});
    EXPECT_EQ(view.categories, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(view.selectedCategory, "B");
    view.setTiles({});
    EXPECT_TRUE(view.categories.empty());
    EXPECT_EQ(view.selectedCategory, "B") << "an empty list keeps the open category";
    EXPECT_EQ(view.id.size(), 36u);
}

TEST(TileBrowserView, TileSizeSharesTheWidthBetweenThreeTiles) {
    // Three tiles of 128 and two gaps of 8 take 400 of the 404 pixels.
    EXPECT_EQ(TileBrowserView::tileSize(404, 8), std::make_pair(128.0f, 80.0f));

    ImGuiHarness harness(ImVec2(420, 900));  // content 404 wide
    TileBrowserView view({tile("One", "A", picture(1)), tile("Two", "A")}, TileBrowserView::Grouped);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    // Each tile is a child window, so its rectangle can be found by the start of the window's
    // name, with or without a picture.
    const auto rects = harness.windowRects("##tile_");
    ASSERT_EQ(rects.size(), 2u);
    for (const ImVec4& r : rects) {
        EXPECT_FLOAT_EQ(r.z - r.x, 128.0f);
        EXPECT_FLOAT_EQ(r.w - r.y, 80.0f);
    }
    const auto image = harness.imageRects(static_cast<ImTextureID>(picture(1)));
    ASSERT_EQ(image.size(), 1u);
    // The picture takes up the full width of its tile.
    EXPECT_FLOAT_EQ(image[0].z - image[0].x, 128.0f);
}

TEST(TileBrowserView, DrawsRowsOfThree) {
    ImGuiHarness harness(ImVec2(420, 900));
    std::vector<std::shared_ptr<TileItem>> tiles;
    for (int i = 0; i < 7; ++i) tiles.push_back(tile("t" + std::to_string(i), "Only", picture(i)));
    TileBrowserView view(tiles, TileBrowserView::Grouped);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    std::vector<float> rowTops;
    std::vector<int> perRow;
    for (int i = 0; i < 7; ++i) {
        const auto r = harness.imageRects(static_cast<ImTextureID>(picture(i)));
        ASSERT_EQ(r.size(), 1u) << i;
        // A picture starts a new row when its top lies more than one pixel below the last row's
        // top; the pixel absorbs rounding. This works because the tiles are visited in drawing
        // order, t0 to t6.
        if (rowTops.empty() || r[0].y > rowTops.back() + 1) {
            rowTops.push_back(r[0].y);
            perRow.push_back(0);
        }
        ++perRow.back();
    }
    // Seven tiles fill two rows and leave one over.
    EXPECT_EQ(perRow, (std::vector<int>{3, 3, 1}));
    EXPECT_FALSE(harness.showsText("Only")) << "one category has no header";
}

TEST(TileBrowserView, FlatModeDrawsOnlyTheFirstCategoryWithoutAHeader) {
    ImGuiHarness harness;
    TileBrowserView view({tile("One", "A"), tile("Two", "A"), tile("Three", "B")}, TileBrowserView::Flat);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    // A comes first because it holds two tiles against one in B. Neither a header nor "Three" may
    // appear.
    EXPECT_EQ(harness.renderedText(), "One\nTwo");
}

TEST(TileBrowserView, HeadersKeepAtMostOneCategoryOpen) {
    ImGuiHarness harness;
    TileBrowserView view({tile("One", "A"), tile("Two", "A"), tile("Three", "B")}, TileBrowserView::Grouped);
    harness.draw = [&] { view.draw(); };
    // Each tile is a child window: its text comes after the host window's headers.
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "A\nB\nOne\nTwo");

    harness.click(ImVec2(100, 15));  // the open header
    // A click on the open header closes it, and the empty name stands for no open category.
    EXPECT_EQ(view.selectedCategory, "");
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "A\nB");

    // With A closed no tiles lie between the headers, so B's header is found at y = 39.
    harness.click(ImVec2(100, 15 + 20 + 4));  // B's header, right below A's
    EXPECT_EQ(view.selectedCategory, "B");
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "A\nB\nThree");
}

TEST(TileBrowserView, LongTitlesWithoutAPictureUseTheSmallFont) {
    ImGuiHarness harness;
    TileBrowserView view({tile("Kaleidoscope", "A"), tile("Mirror", "A")}, TileBrowserView::Flat);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    // Twelve letters get the small font and six the normal one; the exact limit is not tested
    // here.
    EXPECT_EQ(harness.fontOfLine("Kaleidoscope"), harness.ui().fonts().small);
    // GetIO works on the current ImGui context, so the harness's own has to be made current first.
    // Its first font is the default one.
    harness.withContext([&] { EXPECT_EQ(harness.fontOfLine("Mirror"), ImGui::GetIO().Fonts->Fonts[0]); });
}

TEST(TileBrowserView, PressingATileCallsTheHandlerAndTheMenuActions) {
    ImGuiHarness harness;
    TileBrowserView view({tile("One", "A", picture(1)), tile("Two", "A")}, TileBrowserView::Flat);
    std::vector<std::string> selected;
    std::vector<std::string> removed;
    view.setTileSelectedHandler([&](std::shared_ptr<TileItem> t) { selected.push_back(t->title); });
    view.contextActions.emplace_back("Remove", [&](std::shared_ptr<TileItem> t) { removed.push_back(t->title); });
    // An entry without a function must still be listed in the menu.
    view.contextActions.emplace_back("Nothing", nullptr);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    // x = 60 lies in the first tile and x = 200 in the second.
    harness.click(ImVec2(60, 60));
    harness.click(ImVec2(200, 60));
    EXPECT_EQ(selected, (std::vector<std::string>{"One", "Two"}));

    // Mouse button 1 is the right one. The menu is looked for only after one more frame.
    harness.click(ImVec2(200, 60), 1);
    harness.frame();
    ASSERT_TRUE(harness.popupOpen());
    EXPECT_TRUE(harness.showsText("Remove\nNothing"));
    harness.click(harness.popupItemCenter(0));
    // The action gets the tile that was right-clicked, not the first one in the list.
    EXPECT_EQ(removed, (std::vector<std::string>{"Two"}));
}

TEST(TileBrowserView, ShaderTilesToggleTheirFavouriteMark) {
    ImGuiHarness harness(ImVec2(420, 900));
    const int shaderType = 4711;
    ParameterService* parameters = ParameterService::getInstance();
    // Put straight into the set, so that the tile starts out as a favourite.
    parameters->favoriteShaders.insert(shaderType);
    TileBrowserView view({tile("Blur", "A", picture(1), shaderType, TileItem::ShaderTile)}, TileBrowserView::Flat);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    EXPECT_TRUE(harness.showsText(Favorite));
    // The glyph sits in the tile's top right corner: P + (128 - 24, 4).
    harness.click(ImVec2(8 + 104 + 8, 8 + 4 + 8));
    // The click takes the shader out again, which also leaves the shared service without this
    // made-up entry.
    EXPECT_FALSE(parameters->isFavoriteShader(shaderType));
    harness.frame();
    EXPECT_TRUE(harness.showsText(NotFavorite));
    EXPECT_FALSE(harness.showsText(Favorite));
}

TEST(TileBrowserView, LibraryTilesShowTheirDownloadState) {
    ImGuiHarness harness;
    auto state = std::make_shared<LibraryDownloadState>();
    auto clip = std::make_shared<LibraryTileItem>("Clip", "A", "clip", picture(1), 0, "file-1", state);
    // An item may come without any download state and must still be drawn.
    auto unknown = std::make_shared<LibraryTileItem>("Other", "A", "other", picture(2), 0, "file-2", nullptr);
    TileBrowserView view({clip, unknown}, TileBrowserView::Flat);
    harness.draw = [&] { view.draw(); };

    harness.frame();
    // Three line breaks mean four lines of text for the two tiles.
    EXPECT_EQ(std::count(harness.renderedText().begin(), harness.renderedText().end(), '\n'), 3);
    EXPECT_TRUE(harness.showsText(Online));

    state->state = 1;
    state->progress = 0.42f;
    harness.frame();
    EXPECT_TRUE(harness.showsText("42 %"));

    // The state is still 1 and the progress 0.42, but a finished download takes precedence over
    // both.
    state->downloaded = true;
    harness.frame();
    EXPECT_TRUE(harness.showsText(OnDisk));
    EXPECT_FALSE(harness.showsText("42 %"));
}

TEST(TileBrowserView, ReadsDownloadProgressWhileAWorkerWritesIt) {
    ImGuiHarness harness;
    auto state = std::make_shared<LibraryDownloadState>();
    state->state = 1;
    TileBrowserView view({std::make_shared<LibraryTileItem>("Clip", "A", "clip", picture(1), 0, "f", state)},
                         TileBrowserView::Flat);
    harness.draw = [&] { view.draw(); };
    // Lets the worker stop early once the frames are drawn.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // i % 101 runs from 0 to 100, so the progress climbs from 0.0 to 1.0 and starts over.
        for (int i = 0; i <= 1000 && !done; ++i) state->progress = static_cast<float>(i % 101) / 100.0f;
        state->downloaded = true;
    });
    for (int i = 0; i < 50; ++i) harness.frame();
    done = true;
    // The worker sets `downloaded` after its loop, whether it ran out or was stopped. Only after
    // the join is the mark certain to be set for the last frame.
    worker.join();
    harness.frame();
    EXPECT_TRUE(harness.showsText(OnDisk));
}

TEST(TileBrowserView, CreditBadgeOpensTheCreditModal) {
    ImGuiHarness harness;
    auto credit = std::make_shared<CommunityCredit>(CommunityCredit{"Tunnel", "Ada", ""});
    // Only shader type 7 has a credit; the second tile has type 8 and gets null.
    harness.ui().inputs().communityCredit = [&](int shaderType) -> std::shared_ptr<const CommunityCredit> {
        return shaderType == 7 ? credit : nullptr;
    };
    TileBrowserView view({tile("Tunnel", "A", picture(1), 7), tile("Zebra", "A", picture(2), 8)},
                         TileBrowserView::Flat);
    harness.draw = [&] { view.draw(); };
    harness.frame();
    // The first and the last find must be the same place, which means there is one badge in all
    // the text.
    const size_t badge = harness.renderedText().find(CreditBadge);
    ASSERT_NE(badge, std::string::npos);
    EXPECT_EQ(badge, harness.renderedText().rfind(CreditBadge)) << "only the credited tile has a badge";
    // The badge sits in the top left corner of the first tile: 8 for the window's padding, 4
    // inside the tile and 8 more into the glyph.
    harness.click(ImVec2(8 + 4 + 8, 8 + 4 + 8));
    harness.frames(2);  // an auto-sized modal shows from its second frame on
    // The modal's text, wrapped at its width; an empty extra line adds nothing.
    const std::string text = harness.renderedText();
    EXPECT_NE(text.find("Tunnel\nCreated by a community member named\nAda\nClose"), std::string::npos) << text;
}

}  // namespace
