// The second half's panes as plain functions, table by table: the movie's times and symbols, the
// icon pane's chips, search, columns and thumbnail geometry, the crop pad's hit order and edge,
// corner and body rules, the placement pad's scaling and limits, the readouts, the mask presets and
// the code editor's states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/inspector/IconSourceControls.h"
#include "app/inspector/NodePanes.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "app/inspector/SourcePanes.h"
#include "app/inspector/TransformPads.h"

using namespace inspector;

namespace {

// NaN and Inf can't be converted to an int at all, so the time table expects "0:00" for them,
// while finite times that are too large are held at a limit.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// The other fields keep their defaults, so the speaker table varies volume and mute alone.
FileSourceState fileState(float volume, bool muted) {
    FileSourceState s;
    s.volume = volume;
    s.isMuted = muted;
    return s;
}

IconInfo icon(int64_t id, const std::string& name, const std::string& category) {
    return IconInfo{id, name, "/icons/" + name + ".png", category};
}

// Marks a selected chip with a trailing star, so that one comparison of vectors checks the chips'
// texts, their order and which one is selected.
std::vector<std::string> titles(const std::vector<IconChip>& chips) {
    std::vector<std::string> out;
    for (const auto& c : chips) out.push_back(c.title + (c.selected ? "*" : ""));
    return out;
}

// Turns the pointers into ids, which checks both the choice of icons and their order. The pointers
// are followed here, so the icons they point to must still be alive.
std::vector<int64_t> ids(const std::vector<const IconInfo*>& icons) {
    std::vector<int64_t> out;
    for (const auto* i : icons) out.push_back(i->id);
    return out;
}

void expectCrop(const CropValues& got, const CropValues& want, const char* what) {
    EXPECT_NEAR(got.minX, want.minX, 1e-5) << what;
    EXPECT_NEAR(got.maxX, want.maxX, 1e-5) << what;
    EXPECT_NEAR(got.minY, want.minY, 1e-5) << what;
    EXPECT_NEAR(got.maxY, want.maxY, 1e-5) << what;
}

}  // namespace

TEST(PaneRulesTest, TheMoviesTimesSymbolsAndTexts) {
    // Seconds are cut, not rounded (59.9 gives 0:59), and minutes don't roll over into hours (3600
    // gives 60:00). The largest int, 2147483647 s, is 35791394 whole minutes and 7 s, which gives
    // the text for both 3e9 and 1e12.
    const struct {
        float seconds;
        const char* shown;
    } times[] = {
        {0, "0:00"},       {59.9f, "0:59"},  {45, "0:45"},      {3600, "60:00"}, {-3, "0:00"},
        {NaN, "0:00"},     {Inf, "0:00"},    {-Inf, "0:00"},    {0.99f, "0:00"},
        // Past what an int holds: held at its largest, not undefined.
        {1e12f, "35791394:07"}, {3e9f, "35791394:07"},
    };
    for (const auto& t : times) EXPECT_EQ(formatTime(t.seconds), t.shown) << t.seconds;
    // The time played of a 90 s movie halfway through.
    EXPECT_EQ(formatTime(0.5f * 90), "0:45");

    // Mute wins over the volume, even at 0. Unmuted, 0 has its own symbol, anything above it up to
    // and including 0.5 shows one wave, and 0.51 already shows three.
    const struct {
        float volume;
        bool muted;
        const char* symbol;
    } speakers[] = {{0.5f, false, "speaker.wave.1.fill"}, {0.51f, false, "speaker.wave.3.fill"},
                    {0, false, "speaker.fill"},           {0.01f, false, "speaker.wave.1.fill"},
                    {1, true, "speaker.slash.fill"},      {0, true, "speaker.slash.fill"}};
    // The symbols are C strings, so their characters are compared rather than their addresses.
    for (const auto& s : speakers)
        EXPECT_STREQ(speakerSymbol(fileState(s.volume, s.muted)), s.symbol) << s.volume << " " << s.muted;

    EXPECT_EQ(speedText(1), "1.0x");
    EXPECT_EQ(speedText(0), "0.0x");
    FileSourceState cache;
    cache.useCachedMode = true;
    // Asking for the cached mode is not enough: the switch stays off while there is no cache to
    // play from.
    EXPECT_FALSE(cacheSwitchOn(cache));
    EXPECT_EQ(cacheStatusText(cache), "no cache");
    cache.cacheAvailable = true;
    cache.cachedFrameCount = 1;
    EXPECT_TRUE(cacheSwitchOn(cache));
    // The text has no singular form, so one frame also reads "frames".
    EXPECT_EQ(cacheStatusText(cache), "1 frames cached");
    cache.cachedFrameCount = 240;
    EXPECT_EQ(cacheStatusText(cache), "240 frames cached");
}

TEST(PaneRulesTest, IconChipsSearchAndColumns) {
    // With no icons there is still the "All" chip, and it is the selected one when no category is
    // chosen.
    EXPECT_EQ(titles(iconChips({}, std::nullopt)), std::vector<std::string>{"All*"});
    // The list holds two names that differ in case ("star-outline", "Star"), one name with a space
    // and categories of mixed case, so the chips and the searches below can share it.
    const std::vector<IconInfo> icons = {icon(0, "star-outline", "ui elements"), icon(1, "zap", "Zebra"),
                                         icon(2, "apple pie", "apple"), icon(3, "Star", "ui elements"),
                                         icon(4, "moon", "Zebra")};
    // One chip per category, sorted by the stored text's code points ("Zebra" before "apple").
    EXPECT_EQ(titles(iconChips(icons, std::nullopt)),
              (std::vector<std::string>{"All*", "Zebra", "Apple", "Ui Elements"}));
    // The category is chosen by its stored text, not by the chip's title. Choosing one moves the
    // selection and leaves the order alone.
    EXPECT_EQ(titles(iconChips(icons, std::string("Zebra"))),
              (std::vector<std::string>{"All", "Zebra*", "Apple", "Ui Elements"}));
    // A title raises each word's first letter and lowers the rest, so stored capitals don't
    // survive.
    EXPECT_EQ(categoryTitle("ui ELEMENTS"), "Ui Elements");

    // Category and search must both hold: "star" within "Zebra" finds nothing. The search ignores
    // case and looks at names, not categories: a single space finds "apple pie" but not the icons
    // filed under "ui elements".
    const struct {
        std::optional<std::string> category;
        std::string search;
        std::vector<int64_t> shown;
    } searches[] = {
        {std::nullopt, "", {0, 1, 2, 3, 4}},
        {std::nullopt, "STAR", {0, 3}},
        {std::nullopt, " ", {2}},  // one space is a search: names holding a space
        {std::string("ui elements"), "star", {0, 3}},
        {std::string("Zebra"), "star", {}},
        {std::string("apple"), "", {2}},
        {std::string("Apple"), "", {}},  // the category matches exactly
    };
    for (const auto& s : searches)
        EXPECT_EQ(ids(shownIcons(icons, s.category, s.search)), s.shown) << s.category.value_or("all") << "/" << s.search;

    // As many columns of 52 to 60 points as fit, 4 apart.
    const struct {
        // For 288 points, (288 + 4) / (52 + 4) is 5.2, so 5 columns fit, and the four gaps leave
        // (288 − 16) / 5 = 54.4 for each. At 20 points there is still one column, and it keeps the
        // minimum of 52 although that is wider than the room.
        float width;
        int count;
        float column;
    } grids[] = {{288, 5, 54.4f}, {52, 1, 52}, {20, 1, 52}, {60, 1, 60}, {111, 2, 53.5f}, {112, 2, 54}};
    for (const auto& g : grids) {
        EXPECT_EQ(iconColumns(g.width).count, g.count) << g.width;
        EXPECT_NEAR(iconColumns(g.width).width, g.column, 1e-4) << g.width;
    }
}

TEST(PaneRulesTest, ThumbnailsFitTheSquareCentredWithAClearMargin) {
    // The longer side decides the scale: 48 / 96 = 0.5 makes the picture 48 × 24, and half of the
    // 24 points left over puts it at y = 12. Pictures smaller than the square are enlarged by the
    // same rule.
    EXPECT_EQ(thumbnailPlacement(96, 48, 48), (ThumbnailPlacement{0, 12, 48, 24}));
    EXPECT_EQ(thumbnailPlacement(16, 16, 48), (ThumbnailPlacement{0, 0, 48, 48}));
    EXPECT_EQ(thumbnailPlacement(48, 96, 48), (ThumbnailPlacement{12, 0, 24, 48}));
    EXPECT_EQ(thumbnailPlacement(0, 10, 48), ThumbnailPlacement{});

    // A red 96 × 48 picture: red from row 12 to 35, clear above and below.
    TextureProvider::Image wide{96, 48, {}};
    // The buffer must hold four bytes per pixel, width × height × 4 in all; otherwise the picture
    // counts as having no pixels for its size.
    for (int i = 0; i < 96 * 48; ++i) wide.rgba.insert(wide.rgba.end(), {255, 0, 0, 255});
    const auto thumb = makeThumbnail(wide, 48);
    ASSERT_EQ(thumb.width, 48);
    ASSERT_EQ(thumb.rgba.size(), 48u * 48 * 4);
    // Rows follow each other from the top, 48 pixels of four bytes each; index 0 is red and index
    // 3 is alpha.
    const auto at = [&](int x, int y) { return &thumb.rgba[(size_t(y) * 48 + x) * 4]; };
    // Rows 11 and 36 are the clear rows right next to the picture, which starts at 12 and ends
    // before 12 + 24 = 36. An offset wrong by one row shows up here or in the loop below.
    for (int y : {0, 11, 36, 47}) EXPECT_EQ(at(24, y)[3], 0) << y;
    for (int y : {12, 24, 35}) {
        EXPECT_EQ(at(24, y)[3], 255) << y;
        EXPECT_EQ(at(24, y)[0], 255) << y;
        EXPECT_EQ(at(0, y)[3], 255) << y;
    }
    // A 16 × 16 picture enlarged over the whole square: its corners' colours in the corners.
    TextureProvider::Image small{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &small.rgba[(size_t(y) * 16 + x) * 4];
            // The left half is red and the right half blue, so a thumbnail mirrored left to right
            // would fail the colour checks.
            p[0] = x < 8 ? 255 : 0;
            p[2] = x < 8 ? 0 : 255;
            p[3] = 255;
        }
    const auto big = makeThumbnail(small, 48);
    EXPECT_EQ(big.rgba[3], 255);
    EXPECT_EQ(big.rgba[0], 255);
    // The blue byte of the top-right pixel: column 47 of row 0.
    EXPECT_EQ(big.rgba[(47) * 4 + 2], 255);
    EXPECT_EQ(big.rgba[(size_t(47) * 48 + 47) * 4 + 3], 255);
    // Not a picture (no pixels for its size): a clear square.
    const auto none = makeThumbnail(TextureProvider::Image{10, 10, {}}, 48);
    // A 10 × 10 picture would need 400 bytes and has none. The answer is still a full buffer of 48
    // × 48 × 4 = 9216 zero bytes, not an empty one.
    EXPECT_EQ(none.rgba, std::vector<uint8_t>(48 * 48 * 4, 0));
}

TEST(PaneRulesTest, TheCropPadsHitOrderAndEdges) {
    const float W = 320, H = 180;
    // Default crop values cover the whole frame, from 0 to 1 on both axes.
    const ui::Rect full = cropRect(CropValues{}, W, H);
    EXPECT_EQ(full, (ui::Rect{0, 0, 320, 180}));
    // A reversed pair stands at the low value with no width.
    EXPECT_EQ(cropRect(CropValues{0.6f, 0.4f, 0, 1}, W, H), (ui::Rect{192, 0, 0, 180}));

    const ui::Rect crop{100, 50, 100, 80};  // left 100, right 200, top 50, bottom 130
    using M = CropDragMode;
    // Corners are tried before edges: (108, 58) is 8 points from two edges but 11.3 from the
    // corner, so the corner gets it. At (110, 60) the corner is 14.1 away and out of reach, the
    // left and top edges are both 10 away, and the left one wins. An edge is not grabbed beyond
    // its ends, so (100, 36), 14 points above the corner, falls through to the body.
    const struct {
        ui::Vec2 press;
        M mode;
        const char* what;
    } presses[] = {
        {{108, 58}, M::cornerTL, "near the top-left corner and both its edges"},
        {{110, 60}, M::edgeLeft, "14 points from the corner: its edge"},
        {{109, 59}, M::cornerTL, "13 points is within reach"},
        {{195, 45}, M::cornerTR, "top-right"},
        {{100, 140}, M::cornerBL, "bottom-left"},
        {{205, 135}, M::cornerBR, "bottom-right"},
        {{95, 90}, M::edgeLeft, "the left edge"},
        {{210, 90}, M::edgeRight, "the right edge"},
        {{150, 40}, M::edgeTop, "the top edge"},
        {{150, 140}, M::edgeBottom, "the bottom edge"},
        {{150, 90}, M::body, "inside, away from every edge"},
        {{20, 20}, M::body, "outside every grab zone"},
        {{100, 36}, M::body, "beyond the left edge's length and the corner's reach"},
    };
    for (const auto& p : presses) EXPECT_EQ(cropHitTest(p.press, crop), p.mode) << p.what;
    // Among corners within reach the order is top-left, top-right, bottom-left, bottom-right.
    const ui::Rect tiny{100, 100, 10, 10};
    // The order decides, not the distance: this press is 8.5 points from the top-left corner and
    // only 5.7 from the bottom-right one.
    EXPECT_EQ(cropHitTest({106, 106}, tiny), M::cornerTL);
    EXPECT_EQ(cropHitTest({115, 95}, ui::Rect{100, 100, 20, 30}), M::cornerTR);
    // Narrower than 26 points: every press inside grabs an edge or a corner.
    const ui::Rect narrow{100, 20, 24, 140};
    // The height of 90 is 70 points from the nearest corner, so the edges alone must cover the
    // width. The worst press, at x = 112, is 12 points from either side.
    for (float x = 100; x <= 124; x += 4) EXPECT_NE(cropHitTest({x, 90}, narrow), M::body) << x;
    // A full-frame crop's corners are grabbed from inside the pad.
    EXPECT_EQ(cropHitTest({5, 5}, full), M::cornerTL);
    EXPECT_EQ(cropHitTest({315, 175}, full), M::cornerBR);
}

TEST(PaneRulesTest, TheCropPadsEdgeCornerAndBodyRules) {
    using M = CropDragMode;
    const CropValues full{}, half{0.25f, 0.75f, 0.25f, 0.75f};
    const struct {
        const char* what;
        M mode;
        // The crop as it was at the press. Each result is worked out from it and the whole
        // movement since, which is why coming back to zero restores it exactly.
        CropValues start;
        // The movement in fractions of the pad, not in points. A body drag is cut to the room left
        // so that the size stays: half a pad to the right becomes 0.25, since the right edge
        // starts at 0.75.
        float dx, dy;
        // Where the limits clash, the lower bound has the last word. A high edge is first capped
        // at 1, then raised to low + 0.02, so a low of 0.99 gives 1.01. A low edge is first held
        // at high − 0.02, then raised to 0, so a high of 0.01 gives 0 rather than −0.01.
        CropValues result;
    } drags[] = {
        {"the full frame's body does not move", M::body, full, 0.3f, -0.2f, full},
        {"a half crop's body stops at the right edge", M::body, half, 0.5f, 0, {0.5f, 1, 0.25f, 0.75f}},
        {"and at the top", M::body, half, 0, -0.9f, {0.25f, 0.75f, 0, 0.5f}},
        {"the left edge stops 0.02 before the right one", M::edgeLeft, half, 2, 0, {0.73f, 0.75f, 0.25f, 0.75f}},
        {"and at the pad's left edge", M::edgeLeft, half, -2, 0, {0, 0.75f, 0.25f, 0.75f}},
        {"the bottom-right corner beyond the pad", M::cornerBR, half, 3, 3, {0.25f, 1, 0.25f, 1}},
        {"the right edge stops 0.02 past the left one", M::edgeRight, half, -1, 0, {0.25f, 0.27f, 0.25f, 0.75f}},
        {"the top edge moves only the top", M::edgeTop, half, 0.1f, 0.1f, {0.25f, 0.75f, 0.35f, 0.75f}},
        {"the bottom-left corner: left and bottom", M::cornerBL, half, 0.1f, 0.1f, {0.35f, 0.75f, 0.25f, 0.85f}},
        {"the top-right corner: right and top", M::cornerTR, half, 0.1f, 0.1f, {0.25f, 0.85f, 0.35f, 0.75f}},
        {"out and back restores the start", M::edgeLeft, half, 0, 0, half},
        // A press applies the rules at once: a crop narrower than 0.02.
        {"a press on a narrow crop's corner", M::cornerTL, {0.5f, 0.51f, 0.2f, 0.8f}, 0, 0, {0.49f, 0.51f, 0.2f, 0.8f}},
        {"a high edge above 1 − 0.02 goes to low + 0.02", M::edgeRight, {0.99f, 0.995f, 0, 1}, 0, 0,
         {0.99f, 1.01f, 0, 1}},
        {"a low edge below 0.02 of a high one under 0.02", M::edgeLeft, {0, 0.01f, 0, 1}, 0.5f, 0, {0, 0.01f, 0, 1}},
        {"no mode moves nothing", M::none, half, 0.3f, 0.3f, half},
    };
    // Compares all four values, so an edge that the mode must leave alone is checked along with
    // the one it moves.
    for (const auto& d : drags) expectCrop(cropDrag(d.mode, d.start, d.dx, d.dy), d.result, d.what);
    EXPECT_EQ(cropRangeText("X", 0.1f, 0.9f), "X 0.10 \u2013 0.90");
    EXPECT_EQ(cropRangeText("Y", 0, 1), "Y 0.00 \u2013 1.00");
}

TEST(PaneRulesTest, ThePlacementPadsScalingAndLimits) {
    const float W = 320, H = 180;
    EXPECT_EQ(placedRect(PlaceValues{}, 1, 1, W, H), (ui::Rect{0, 0, 320, 180}));
    // The size is crop × scale × pad, here 0.5 × 1 × 320 = 160 wide.
    EXPECT_EQ(placedRect(PlaceValues{}, 0.5f, 0.5f, W, H), (ui::Rect{0, 0, 160, 90}));
    // A negative scale gives an empty rectangle at its offset, not one with negative sides.
    EXPECT_EQ(placedRect(PlaceValues{0.5f, 0.5f, -1}, 1, 1, W, H), (ui::Rect{160, 90, 0, 0}));

    using M = PlaceDragMode;
    const ui::Rect r{0, 0, 320, 180};
    EXPECT_EQ(placeHitTest({8, 8}, r), M::cornerTL);
    // Unlike the crop pad, this one has no edge grabs: a press 10 points from two sides but out of
    // the corner's reach moves the body.
    EXPECT_EQ(placeHitTest({10, 10}, r), M::body) << "14 points from the corner";
    EXPECT_EQ(placeHitTest({312, 8}, r), M::cornerTR);
    EXPECT_EQ(placeHitTest({8, 172}, r), M::cornerBL);
    EXPECT_EQ(placeHitTest({312, 172}, r), M::cornerBR);
    EXPECT_EQ(placeHitTest({160, 90}, r), M::body);
    // A small rectangle with every corner in reach: the top-left one wins, then top-right.
    EXPECT_EQ(placeHitTest({105, 105}, ui::Rect{100, 100, 10, 10}), M::cornerTL);
    // The bottom-right corner is also within reach, 10 points away, but top-right comes first.
    EXPECT_EQ(placeHitTest({119, 100}, ui::Rect{100, 100, 20, 10}), M::cornerTR);

    const PlaceValues start{};
    const struct {
        const char* what;
        M mode;
        PlaceValues start;
        // The crop's width and height, then the movement, all in fractions of the pad. A corner's
        // movement is divided by the crop's size to get the scale: 0.25 over a crop of 0.5 adds
        // 0.5 and gives 1.5.
        float cw, ch, dx, dy;
        // The larger of the two axes' scales is taken, held between 0.05 and 5, and the opposite
        // corner stays put. For top-right at 1.5 with a crop of 0.5, the height grows to 0.75
        // while the bottom stays at 0.5, so y becomes −0.25. The offset must come from the limited
        // scale: top-left at 0.05 lands on 1 − 0.05 = 0.95.
        PlaceValues result;
    } drags[] = {
        {"the body keeps its size and offset", M::body, start, 1, 1, 0.1f, 0.2f, {0.1f, 0.2f, 1}},
        {"far right stops at 2", M::body, start, 1, 1, 9, 0, {2, 0, 1}},
        {"far up stops at −2", M::body, start, 1, 1, 0, -9, {0, -2, 1}},
        {"the bottom-right corner a quarter right", M::cornerBR, start, 1, 1, 0.25f, 0, {0, 0, 1.25f}},
        {"the top-left corner a quarter right: sy wins", M::cornerTL, start, 1, 1, 0.25f, 0, {0, 0, 1}},
        {"the top-left corner a quarter both ways", M::cornerTL, start, 1, 1, 0.25f, 0.25f, {0.25f, 0.25f, 0.75f}},
        {"beyond the opposite corner: the smallest scale", M::cornerBR, start, 1, 1, -3, -3, {0, 0, 0.05f}},
        {"the top-left past the bottom-right, anchored there", M::cornerTL, start, 1, 1, 3, 3, {0.95f, 0.95f, 0.05f}},
        {"never above 5", M::cornerBR, start, 1, 1, 50, 0, {0, 0, 5}},
        {"top-right moves only the top", M::cornerTR, start, 0.5f, 0.5f, 0.25f, 0, {0, -0.25f, 1.5f}},
        {"bottom-left moves only the left", M::cornerBL, start, 0.5f, 0.5f, 0, 0.25f, {-0.25f, 0, 1.5f}},
        {"no crop does not divide by zero", M::cornerBR, start, 0, 0, 0.1f, 0.1f, {0, 0, 5}},
    };
    for (const auto& d : drags) {
        const PlaceValues v = placeDrag(d.mode, d.start, d.cw, d.ch, d.dx, d.dy);
        EXPECT_NEAR(v.x, d.result.x, 1e-4) << d.what;
        EXPECT_NEAR(v.y, d.result.y, 1e-4) << d.what;
        EXPECT_NEAR(v.scale, d.result.scale, 1e-4) << d.what;
    }
    EXPECT_EQ(placeOffsetText(0.25f, -0.1f), "X 0.25  Y -0.10");
    EXPECT_EQ(placeScaleText(1.5f), "Scale 1.50");
    EXPECT_EQ(textPositionText(0.25f, 0.4f), "0.25, 0.40");
    // A text may lie outside the frame: its position is shown as it is, not held to 0 to 1.
    EXPECT_EQ(textPositionText(1.2f, -0.1f), "1.20, -0.10");
    // The size is cut to a whole number, not rounded.
    EXPECT_EQ(fontSizeOf(12.7f), 12);
    EXPECT_EQ(fontSizeOf(8.9f), 8);
}

TEST(PaneRulesTest, MaskPresetsAndTheStrandsTexts) {
    // The second value of a write is optional: with `output` false it stays empty, which is not
    // the same as writing 0.
    const struct {
        size_t place;
        bool output;
        MaskPresetWrite write;
    } presses[] = {{0, true, {0, 0}}, {1, true, {1, 0}}, {2, true, {2, 1}}, {2, false, {2, std::nullopt}}};
    for (const auto& p : presses) EXPECT_EQ(maskPresetWrite(p.place, p.output), p.write) << p.place;
    EXPECT_EQ(chosenMaskPreset(1), 1u);
    // Values on either side of the presets choose none, so a stray number can't be taken for a
    // place in the list.
    EXPECT_EQ(chosenMaskPreset(3), std::nullopt);
    EXPECT_EQ(chosenMaskPreset(-1), std::nullopt);
    EXPECT_EQ(FeedbackAuxStrandView::addTitle(0), "Add Filter");
    EXPECT_EQ(FeedbackAuxStrandView::addTitle(2), "Add");
}

TEST(PaneRulesTest, TheCodeEditorsStates) {
    using Close = ShaderCodeEditorState::Close;
    using Compile = ShaderCodeEditorState::Compile;
    // The members are success, the log, the error's line and whether an override is in place
    // afterwards; `hasOverride` follows the last one.
    const Compile ok{true, std::nullopt, 0, true};
    const Compile line12{false, std::string("0:12(3): error: x"), 12, false};
    const Compile noLine{false, std::string(), 0, false};

    ShaderCodeEditorState s;
    EXPECT_FALSE(s.editable());
    // `edit` answers whether there is now something to compile. Before `load` the text is refused,
    // so it can't be overwritten when the file's text arrives.
    EXPECT_FALSE(s.edit("typed before the text came"));
    s.load({"file", false});
    // Clean: nothing to apply, no symbol, no revert.
    EXPECT_FALSE(s.canApply());
    EXPECT_FALSE(s.canRevert());
    EXPECT_EQ(s.statusSymbol(), std::nullopt);
    EXPECT_FALSE(s.beginApply());
    // Typing and then restoring the applied text: nothing to compile.
    EXPECT_TRUE(s.edit("filex"));
    EXPECT_FALSE(s.edit("file"));
    EXPECT_FALSE(s.beginApply());
    // A failed compile: its title and log; the text stays unapplied.
    EXPECT_TRUE(s.edit("broken"));
    // `beginApply` hands out the text to compile and marks a compile as running. Until `applied`
    // reports back, another call gives nothing and `canApply` is false, although the text is still
    // unapplied.
    EXPECT_EQ(s.beginApply(), "broken");
    EXPECT_FALSE(s.beginApply()) << "one compile at a time";
    EXPECT_FALSE(s.canApply());
    s.applied("broken", line12);
    EXPECT_EQ(s.errorTitle(), "Compile error \u2014 line 12");
    EXPECT_TRUE(s.showsErrorLog());
    EXPECT_EQ(s.statusSymbol(), "exclamationmark.triangle.fill");
    EXPECT_TRUE(s.canApply());
    EXPECT_FALSE(s.hasOverride);
    // Reported without a new `beginApply`: only how the result is shown matters here.
    s.applied("broken", noLine);
    EXPECT_EQ(s.errorTitle(), "Compile error");
    EXPECT_FALSE(s.showsErrorLog());
    // Then one that compiles: the mark, "MODIFIED", revert possible, no error.
    EXPECT_TRUE(s.edit("fixed"));
    // Dereferencing needs a text to be there, which the edit just before ensures. `beginApply`
    // runs first as the argument, so the state is already compiling when `applied` is entered.
    s.applied(*s.beginApply(), ok);
    EXPECT_EQ(s.statusSymbol(), "checkmark.circle.fill");
    EXPECT_EQ(s.errorTitle(), "");
    EXPECT_TRUE(s.hasOverride);
    EXPECT_TRUE(s.canRevert());
    EXPECT_FALSE(s.canApply());
    // Revert: the file's text, no symbol, no badge.
    ASSERT_TRUE(s.beginRevert());
    // A revert under way blocks a second one until `reverted` brings the file's text, which also
    // clears the last compile's mark.
    EXPECT_FALSE(s.canRevert());
    s.reverted({"file", false});
    EXPECT_EQ(s.source, "file");
    EXPECT_EQ(s.statusSymbol(), std::nullopt);
    EXPECT_FALSE(s.hasOverride);
    EXPECT_FALSE(s.canRevert());

    // Closing: clean closes; unapplied compiles first and closes once it compiled.
    ShaderCodeEditorState clean;
    clean.load({"a", false});
    EXPECT_EQ(clean.requestClose(), Close::now);
    EXPECT_TRUE(clean.dismissed);

    ShaderCodeEditorState pending;
    pending.load({"a", false});
    pending.edit("ab");
    // The state doesn't compile by itself: the caller must follow this answer with `beginApply`
    // and then `applied`, and it is `applied` that closes.
    EXPECT_EQ(pending.requestClose(), Close::compileFirst);
    EXPECT_FALSE(pending.editable()) << "the text waits for its compile";
    pending.applied(*pending.beginApply(), ok);
    EXPECT_TRUE(pending.dismissed);

    // A pending text that fails at the close asks; Keep Editing stays, Discard closes.
    ShaderCodeEditorState failing;
    failing.load({"a", false});
    failing.edit("bad");
    EXPECT_EQ(failing.requestClose(), Close::compileFirst);
    failing.applied(*failing.beginApply(), line12);
    EXPECT_TRUE(failing.askingDiscard);
    EXPECT_FALSE(failing.dismissed);
    failing.keepEditing();
    EXPECT_TRUE(failing.editable());
    // The same failed text closed again asks at once, without compiling.
    EXPECT_EQ(failing.requestClose(), Close::ask);
    EXPECT_FALSE(failing.isApplying);
    failing.discard();
    EXPECT_TRUE(failing.dismissed);
    // Discarding never makes the failed text the applied one: "a" from the load still stands.
    EXPECT_EQ(failing.lastAppliedSource, "a");

    // A close during a compile waits for it.
    ShaderCodeEditorState busy;
    busy.load({"a", false});
    busy.edit("ab");
    busy.beginApply();
    // The close is remembered and no second compile is asked for; the result of the running one
    // completes it.
    EXPECT_EQ(busy.requestClose(), Close::waitForCompile);
    busy.applied("ab", ok);
    EXPECT_TRUE(busy.dismissed);
}
