// The tour's arrows and cards: the arrows' common bobbing, the step card's width limit, texts
// and button rules, the completion card's "Let me in!" kept across a relaunch, and a screenshot
// of an arrow with a card and of the completion card under <build>/screens; a node's tooltip
// beside its node, inside the bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "app/design/TourCards.h"
#include "app/shell/TourOverlay.h"
#include "app/client/HelpGuideViewModel.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Symbols.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"

namespace {

using Dir = HelpArrowDirection;

// Each arrow gets the same time value, so one clock reading puts them in the same phase; the
// direction only picks the axis and the sign of the offset.
TEST(TourCardsTest, ArrowsBobTogetherAlongTheirAxis) {
    const double peak = M_PI / 10;  // sin(5 t) = 1
    struct Case {
        Dir direction;
        // The expected offset five pixels out at the peak. Left and up are negative because screen
        // x grows rightwards and y downwards.
        ui::Vec2 atPeak;
    };
    for (const Case& c : {Case{Dir::left, {-5, 0}}, Case{Dir::right, {5, 0}}, Case{Dir::up, {0, -5}}, Case{Dir::down, {0, 5}}}) {
        SCOPED_TRACE(helpArrowSymbol(c.direction));
        EXPECT_TRUE(ui::isKnownSymbol(helpArrowSymbol(c.direction)));
        const ui::Vec2 at = helpArrowOffset(c.direction, peak);
        EXPECT_NEAR(at.x, c.atPeak.x, 1e-4);
        EXPECT_NEAR(at.y, c.atPeak.y, 1e-4);
        // At time 0 the sine is exactly 0, so the rest position can be compared without a
        // tolerance.
        const ui::Vec2 rest = helpArrowOffset(c.direction, 0.0);
        EXPECT_EQ(rest.x, 0.f);
        EXPECT_EQ(rest.y, 0.f);
    }
}

// Finds the first control drawn with exactly this text and returns a copy of its record, so the
// caller can still use its rectangle after the table changes. An empty result means no such
// control is recorded, which the tests also use to prove a button's absence.
std::optional<ui::ControlRecord> control(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text == text) return c;
    return std::nullopt;
}

TEST(TourCardsTest, StepCardsWrapAtTheirLimitAndShowAButtonOnlyWithAnAction) {
    // The clock is shared by the whole process: it is held at 0 here, and the test hands the
    // steady clock back at its end so that later tests see running time.
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(900, 700), ImVec2(900, 700));
    int pressed = 0;
    const std::string longBody(400, 'x');
    // The values of a card are its title, body, small print, button title and action. The second
    // card mixes short words with two unbroken runs of 60 letters to force wrapping; the third has
    // a button title but an empty action, the fourth has both.
    std::vector<HelpStepCard> cards = {
        {"Title alone", std::nullopt, std::nullopt, std::nullopt, {}},
        {"Wrapped", std::string("word ") + std::string(60, 'y') + " " + std::string(60, 'z') + " and more words to wrap",
         "Small print", std::nullopt, {}},
        {"Title without action", "Body", std::nullopt, "Okay!", {}},
        {"With a button", "Body", std::nullopt, "Got it!", [&] { ++pressed; }},
    };
    // Written anew on every frame, so the checks below read the sizes of the last frame drawn.
    std::vector<ui::Vec2> sizes(cards.size());
    // Stacks the cards from the top, each starting 10 below the previous one by the height that
    // card has just returned; the fourth card's button therefore stays clear of the cards above
    // it.
    harness.draw = [&] {
        float y = 0;
        for (size_t i = 0; i < cards.size(); ++i) {
            ImGui::SetCursorScreenPos(ImVec2(0, y));
            sizes[i] = HelpStepCardView(cards[i]);
            y += sizes[i].y + 10;
        }
    };
    harness.frames(3);
    EXPECT_LT(sizes[0].x, HelpCardMaxWidth) << "as wide as its title needs";
    EXPECT_LE(sizes[1].x, HelpCardMaxWidth) << "a long body wraps at the limit";
    // Wrapping breaks between words, so a line may end short of the limit; the card must still
    // come within 24 of it rather than shrink to a narrow column.
    EXPECT_GT(sizes[1].x, HelpCardMaxWidth - 24);
    EXPECT_GT(sizes[1].y, sizes[0].y * 2);
    EXPECT_TRUE(harness.showsText("Small print"));
    EXPECT_FALSE(control("Okay!").has_value()) << "a title without an action shows no button";
    const auto button = control("Got it!");
    ASSERT_TRUE(button);
    // The rectangle comes from the control table, so the click follows the layout instead of a
    // fixed position. The count must be exactly 1, although the card is drawn on several frames.
    harness.click(ImVec2(button->rect.center().x, button->rect.center().y));
    EXPECT_EQ(pressed, 1);
    // The drawing function refers to the cards and sizes, which are declared after the harness and
    // so destroyed before it; clearing it keeps a late frame from reaching them.
    harness.draw = nullptr;
    ui::UiClock::useSteady();
}

TEST(TourCardsTest, LetMeInCompletesTheTourForGood) {
    // A completion stored by an earlier test or run would make the final checks pass without the
    // click, so the key is removed before the view model is made.
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(900, 800), ImVec2(900, 800));
    HelpGuideViewModel guide;
    ui::Vec2 size;
    // The card is built from the guide again on each frame, and the button's action therefore
    // works on the same guide the test inspects afterwards.
    harness.draw = [&] { size = HelpCompletionView(completionCard(guide)); };
    harness.frames(3);
    // Unlike a step card, which may be narrower than its limit, this card takes its full width.
    EXPECT_EQ(size.x, HelpCompletionMaxWidth);
    EXPECT_TRUE(harness.showsText("Thank you for being")) << harness.renderedText();
    const auto button = control("Let me in!");
    ASSERT_TRUE(button);
    // Compares a screen coordinate with a height: the button ends above the line where a card
    // drawn from the top of the display would end.
    EXPECT_LT(button->rect.maxY(), size.y);
    harness.click(ImVec2(button->rect.center().x, button->rect.center().y));
    EXPECT_TRUE(*guide.completed());
    // A second view model shares no object with the first, so it can only know of the click
    // through the stored defaults.
    EXPECT_TRUE(*HelpGuideViewModel().completed()) << "kept for the next launch";
    harness.draw = nullptr;
    ui::UiClock::useSteady();
    // Leaves the defaults without the key, so that the finished tour does not carry over into
    // other tests.
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
}

TEST(TourCardsTest, ScreenshotOfTheCards) {
    auto window = ui::UiWindow::create({"tourcards", "Tour cards", 980, 620});
    // Skipping comes before the manual clock is set, so there is nothing to restore on this path.
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UiClock::useManual(M_PI / 10);  // the arrows at their furthest
    ThemeManager theme;
    veloran::test::paintBackground(*window, theme);
    HelpGuideViewModel guide;
    const HelpStepCard welcome{HelpStrings::welcomeTitle,
                               std::string(HelpStrings::welcomeThanks) + "\n\n" + HelpStrings::welcomeSources + "\n\n" +
                                   HelpStrings::welcomeDragSource,
                               std::nullopt, std::nullopt, {}};
    // The empty function still counts as an action; with no function at all the card would leave
    // out its button, and the picture would lack it.
    const HelpStepCard actions{HelpStrings::shareTitle, HelpStrings::shareBody, HelpStrings::shareFooter, "Got it!",
                               [] {}};
    window->draw = [&] {
        // Lives until the end of the drawing function, so the arrow and all three cards are drawn
        // under the theme.
        DSThemeScope scope(theme);
        ImGui::SetCursorScreenPos(ImVec2(20, 30));
        HelpArrowView(HelpArrowDirection::left);
        ImGui::SetCursorScreenPos(ImVec2(70, 20));
        HelpStepCardView(welcome);
        ImGui::SetCursorScreenPos(ImVec2(70, 360));
        HelpStepCardView(actions);
        ImGui::SetCursorScreenPos(ImVec2(420, 20));
        HelpCompletionView(completionCard(guide));
    };
    for (int i = 0; i < 4; ++i) window->frame();
    EXPECT_TRUE(window->screenshot((veloran::test::screensFolder() / "tour-cards.png").string()));
    // The function holds references to the theme, guide and cards, which are destroyed before the
    // window.
    window->draw = nullptr;
    ui::UiClock::useSteady();
}

}  // namespace

namespace {

TEST(TourCardsTest, NodeTooltipsStandBesideTheirNodeCastTheirWholeShadowAndTakeNoClicks) {
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1000, 700), ImVec2(1000, 700));
    // Spans x 400 to 560 and y 300 to 390, with its centre at (480, 345); there is room for the
    // tooltip on all four sides, so none of the requested sides has to be swapped.
    const ui::Rect node{400, 300, 160, 90};
    std::map<HelpTooltipSide, ui::Rect> drawn;
    int nodeClicks = 0;
    HelpTooltipSide side = HelpTooltipSide::leading;
    // The canvas button fills the window and is submitted before the tooltip, so a click on the
    // tooltip reaches the canvas only if the tooltip lets the mouse through. The side is read
    // through a reference, which lets the loop below change it between frames.
    harness.draw = [&] {
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        if (ImGui::InvisibleButton("canvas", ImVec2(1000, 700))) ++nodeClicks;
        drawn[side] = HelpNodeTooltipView("n1", HelpStrings::connectTitle, std::string(HelpStrings::connectBody), side, node,
                                          ui::Rect{0, 0, 1000, 700});
    };
    for (const auto s : {HelpTooltipSide::leading, HelpTooltipSide::trailing, HelpTooltipSide::below, HelpTooltipSide::above}) {
        side = s;
        harness.frames(3);
        const ui::Rect r = drawn[s];
        SCOPED_TRACE(int(s));
        switch (s) {
        // The gap is 8: the right edge is expected at 400 - 8 = 392, with the vertical centres
        // level at 345.
        case HelpTooltipSide::leading:
            EXPECT_NEAR(r.maxX(), node.x - 8, 1);
            EXPECT_NEAR(r.center().y, node.center().y, 1);
            break;
        // Mirrors the leading case: the left edge is expected at 560 + 8 = 568.
        case HelpTooltipSide::trailing:
            EXPECT_NEAR(r.x, node.maxX() + 8, 1);
            EXPECT_NEAR(r.center().y, node.center().y, 1);
            break;
        // The top edge is expected at 390 + 8 = 398, and the centres now agree horizontally, at
        // 480.
        case HelpTooltipSide::below:
            EXPECT_NEAR(r.y, node.maxY() + 8, 1);
            EXPECT_NEAR(r.center().x, node.center().x, 1);
            break;
        // The bottom edge is expected at 300 - 8 = 292.
        case HelpTooltipSide::above:
            EXPECT_NEAR(r.maxY(), node.y - 8, 1);
            EXPECT_NEAR(r.center().x, node.center().x, 1);
            break;
        }
        // The card's shadow reaches past the window the card sits in and is drawn there, unclipped.
        int outside = 0, clipped = 0;
        const ImDrawData* data = harness.drawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& cmd : list->CmdBuffer)
                for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                    // Indices in a command are relative to its vertex offset, so both offsets are
                    // needed to find the right vertex. A vertex shared by several triangles is
                    // visited once for each index, which makes the counts below counts of indices.
                    const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset) + list->IdxBuffer[int(cmd.IdxOffset + i)]];
                    // The colour's top byte is its alpha and the other three are its channels:
                    // 0x40000000 is translucent black and counts as shadow, while 0x00000000 is
                    // invisible and does not.
                    const bool shadow = (v.col & 0x00FFFFFF) == 0 && (v.col >> 24) > 0;
                    if (!shadow || r.contains({v.pos.x, v.pos.y})) continue;
                    ++outside;
                    // The clip rectangle holds left, top, right and bottom in x, y, z and w; the
                    // comparison adds 1 for a vertex beyond any of them.
                    clipped += v.pos.x < cmd.ClipRect.x || v.pos.y < cmd.ClipRect.y || v.pos.x > cmd.ClipRect.z ||
                               v.pos.y > cmd.ClipRect.w;
                }
        }
        // Without this a tooltip that drew no shadow would pass the clipping check, having nothing
        // to clip.
        EXPECT_GT(outside, 0);
        EXPECT_EQ(clipped, 0) << "of " << outside << " shadow vertices outside the card's window";
        // The counter runs on through all four sides, so each click is measured against its value
        // just before.
        const int before = nodeClicks;
        harness.click(ImVec2(r.center().x, r.center().y));
        EXPECT_EQ(nodeClicks, before + 1) << "the click reaches the canvas beneath";
    }
    harness.draw = nullptr;
    ui::UiClock::useSteady();
}

TEST(TourCardsTest, ANodeTooltipStaysInsideTheBoundsBesideItsNode) {
    using Side = HelpTooltipSide;
    const ui::Rect bounds{0, 0, 1000, 700};
    const ui::Vec2 across{360, 150}, along{320, 190};  // beside the node, and over or under it
    const struct {
        const char* what;
        Side side;
        ui::Rect node;
        // The side differs from the requested one only when that side lacks room. At the right
        // edge the hint would end at 960 + 8 + 360 = 1328, past 1000, so it goes to the leading
        // side at 800 - 8 - 360 = 432.
        Side placed;
        // Centred on the node, then pushed inside the bounds: low down, 650 + 45 - 75 = 620
        // becomes 700 - 150 = 550. With no room on either side, 300 on the left beats 280 on the
        // right, and 300 - 368 = -68 becomes 0.
        ui::Vec2 at;
    } cases[] = {
        {"room on its side", Side::trailing, {400, 300, 160, 90}, Side::trailing, {568, 270}},
        {"at the right edge", Side::trailing, {800, 300, 160, 90}, Side::leading, {432, 270}},
        {"at the left edge", Side::leading, {100, 300, 160, 90}, Side::trailing, {268, 270}},
        {"at the bottom", Side::below, {400, 600, 160, 90}, Side::above, {320, 402}},
        {"at the top", Side::above, {400, 40, 160, 90}, Side::below, {320, 138}},
        {"past the left edge", Side::below, {-100, 100, 160, 90}, Side::below, {0, 198}},
        {"low down", Side::trailing, {400, 650, 160, 90}, Side::trailing, {568, 550}},
        {"no room either side: the roomier", Side::trailing, {300, 280, 420, 130}, Side::leading, {0, 270}},
    };
    for (const auto& c : cases) {
        // A swap goes to the opposite side, never round the corner, in these cases, so the size
        // chosen for the requested side also fits the side used.
        const ui::Vec2 size = c.side == Side::below || c.side == Side::above ? along : across;
        const HelpTooltipPlace place = placeHelpTooltip(c.side, size, c.node, bounds);
        EXPECT_EQ(int(place.side), int(c.placed)) << c.what;
        EXPECT_NEAR(place.at.x, c.at.x, 0.01) << c.what;
        EXPECT_NEAR(place.at.y, c.at.y, 0.01) << c.what;
    }
}

// A hint never covers what it asks the user to reach: "Let's connect..." on a Source beside the
// Effect whose input takes the cable, "Complete the connection" on that Effect over the cable's
// start, "Create a Blend" on a card by the canvas's edge beside the next card (on its own side, not
// flipped onto the next card). Each stays clear of the other cards (pins included) and of its own,
// inside the bounds, its arrow meeting its node.
TEST(TourCardsTest, ANodeTooltipKeepsClearOfTheCardsItAsksTheUserToReach) {
    using Side = HelpTooltipSide;
    const ui::Rect bounds{0, 0, 1000, 700};
    const ui::Vec2 across{360, 150}, along{320, 190};
    // Widens a card by 12 on its left and right, leaving its height alone: the effect's 560 to 820
    // becomes 548 to 832.
    const auto pins = [](ui::Rect card) { return ui::Rect{card.x - 12, card.y, card.w + 24, card.h}; };
    // The cards share one row with gaps of 100 and 80 between neighbours, too narrow for a hint
    // that needs 360 plus its gap of 8.
    const ui::Rect source{200, 280, 260, 146}, effect{560, 280, 260, 146}, byTheEdge{700, 280, 260, 146},
        next{360, 280, 260, 146};
    const struct {
        const char* what;
        Side side;
        ui::Rect node;
        std::vector<ui::Rect> others;
    } cases[] = {
        {"Let's connect", Side::trailing, source, {pins(effect)}},
        {"Complete the connection", Side::leading, effect, {pins(source)}},
        {"Create a Blend", Side::trailing, byTheEdge, {pins(next)}},
    };
    // Strict comparisons: rectangles that merely touch along an edge do not overlap.
    const auto overlaps = [](ui::Rect a, ui::Rect b) {
        return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
    };
    for (const auto& c : cases) {
        const HelpTooltipPlace first = placeHelpTooltip(c.side, across, c.node, bounds);
        // Proves that the case depends on the other cards. Placed without them, the first hint
        // covers x 468 to 828 and meets the effect's pins at 548; the third leaves its requested
        // side because 968 + 360 exceeds 1000.
        EXPECT_TRUE(overlaps({first.at.x, first.at.y, across.x, across.y}, c.others[0]) ||
                    int(first.side) != int(c.side))
            << c.what << ": the case does not show the fault";
        HelpTooltipPlace place = placeHelpTooltip(c.side, across, c.node, bounds, c.others);
        const bool turned = (place.side == Side::below || place.side == Side::above);
        const ui::Vec2 size = turned ? along : across;
        // A hint over or under its node has another shape, 320 by 190 instead of 360 by 150, so
        // its position is worked out again for that size before the rectangle is tested.
        if (turned) place = placeHelpTooltip(place.side, size, c.node, bounds, c.others);
        const ui::Rect r{place.at.x, place.at.y, size.x, size.y};
        for (const ui::Rect& other : c.others) EXPECT_FALSE(overlaps(r, other)) << c.what;
        EXPECT_FALSE(overlaps(r, c.node)) << c.what;
        EXPECT_TRUE(r.x >= bounds.x && r.y >= bounds.y && r.maxX() <= bounds.maxX() && r.maxY() <= bounds.maxY()) << c.what;
        // The hint may slide along the node to avoid a neighbour, but its centre must stay within
        // the node's extent: for the source in the sideways case, between y 280 and 426.
        if (place.side == Side::leading || place.side == Side::trailing)
            EXPECT_TRUE(r.center().y >= c.node.y && r.center().y <= c.node.maxY()) << c.what;
        else
            EXPECT_TRUE(r.center().x >= c.node.x && r.center().x <= c.node.maxX()) << c.what;
    }
    // Where nothing else is near, the hint stands on its side as before.
    const HelpTooltipPlace alone = placeHelpTooltip(Side::trailing, across, source, bounds, {pins({0, 600, 100, 60})});
    EXPECT_EQ(int(alone.side), int(Side::trailing));
    // The distant card ends at x 112 and starts at y 600, away from the hint, which keeps its
    // usual place at 460 + 8 = 468.
    EXPECT_NEAR(alone.at.x, source.maxX() + 8, 0.01);
}

}  // namespace
