// Pins, node cards and cables as drawn: sizes, reported positions, dashes and hit testing.
#include "tests/app/design/DesignTestSupport.h"

#include <algorithm>

using ds::u32;

namespace {

// The side of an anti-aliased fill: its solid core stops half a point inside the edge.
float side(const std::vector<ImVec4>& bounds) { return bounds.empty() ? 0.f : bounds[0].z - bounds[0].x + 1; }

}  // namespace

TEST_F(DesignTest, SnappingGrowsAPinFromFourteenToTwentyOverAFifteenthOfASecondAndBack) {
    for (const bool withId : {true, false}) {
        DSPinState state = DSPinState::disconnected;
        float reported = 0;
        show([&] {
            reported = DSPin(ui::Vec2{100, 100}, state, std::nullopt,
                             withId ? std::optional<std::string>("pin") : std::nullopt);
        });
        const std::string what = withId ? "with id" : "without id";
        // The halo, the pin's largest layer, in success at 0.2 × its progress.
        auto halo = [&](double progress) { return harness.colorBounds(u32(theme.colors().success.withOpacity(0.2 * progress))); };
        EXPECT_FLOAT_EQ(reported, 14) << what;
        EXPECT_TRUE(halo(1).empty()) << what;

        state = DSPinState::snapped;
        harness.frame();  // the change starts here
        EXPECT_FLOAT_EQ(reported, 14) << what;
        ui::UiClock::advance(0.075);  // halfway: ease in and out is at half its way
        harness.frame();
        EXPECT_NEAR(reported, 17, 0.2) << what;
        EXPECT_NEAR(side(halo(0.5)), 17, 0.5) << what;
        ui::UiClock::advance(0.08);
        harness.frame();
        EXPECT_FLOAT_EQ(reported, 20) << what;
        EXPECT_NEAR(side(halo(1)), 20, 0.5) << what;

        state = DSPinState::connected;
        harness.frame();
        ui::UiClock::advance(0.2);
        harness.frame();
        EXPECT_FLOAT_EQ(reported, 14) << what;
        EXPECT_TRUE(harness.drewColor(u32(theme.colors().accent))) << what;  // the dot
    }
}

TEST_F(DesignTest, PinsReportTheirCentresAndTheLaterReportOfAnIdWins) {
    std::map<std::string, ui::Vec2> positions;
    show([&] {
        DSPinPositionScope chain(ui::Vec2{50, 40});
        DSPin(ui::Vec2{60, 60}, DSPinState::connected, std::nullopt, std::string("a"));
        DSPin(ui::Vec2{90, 70}, DSPinState::disconnected, std::nullopt, std::nullopt);  // reports nothing
        DSPin(ui::Vec2{150, 140}, DSPinState::snapped, std::string("B"), std::string("a"));
        DSPin(ui::Vec2{70, 50}, DSPinState::dimmed, std::nullopt, std::string("c"));
        positions = chain.positions();
    });
    const std::map<std::string, ui::Vec2> expected = {{"a", {100, 100}}, {"c", {20, 10}}};
    EXPECT_EQ(positions, expected);
}

TEST_F(DesignTest, NodeCardPinsCarryIdsFromTheNodeAndStandHalfAPinOutOfTheEdges) {
    struct Case {
        std::optional<std::string> nodeId;
        std::vector<DSPinState> inputs, outputs;
        std::optional<std::string> aux;
        std::map<std::string, ui::Vec2> expected;  // relative to the card's top-left corner
    };
    // A card 160 × 110: its edges at x 0 and 160, its middle at y 55; pins 14 square (20
    // snapped), stacked 4 apart and centred in their column.
    const Case cases[] = {
        {"n", {DSPinState::connected, DSPinState::disconnected}, {DSPinState::connected}, "A",
         {{"n-in-0", {2, 46}}, {"n-in-1", {2, 64}}, {"n-out-0", {158, 46}}, {"n-aux", {158, 64}}}},
        {"s", {DSPinState::snapped, DSPinState::connected}, {}, std::nullopt,
         {{"s-in-0", {5, 46}}, {"s-in-1", {5, 67}}}},
        {std::nullopt, {DSPinState::connected}, {DSPinState::connected}, "A", {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, ui::Vec2> positions;
        show([&] {
            DSPinPositionScope chain(ui::Vec2{100, 100});
            DSNodeView card;
            card.title = "Card";
            card.nodeId = c.nodeId;
            card.inputPins = c.inputs;
            card.outputPins = c.outputs;
            card.auxiliaryLabel = c.aux;
            card.previewColors = {Color::hex(0x7C3AED), Color::hex(0x0EA5E9)};
            card.nodeWidth = 160;
            card.nodeHeight = 110;
            card.pinSize = 10;
            card.draw(ui::Vec2{100, 100});
            positions = chain.positions();
        });
        EXPECT_EQ(positions, c.expected) << c.nodeId.value_or("no id");
    }
}

TEST_F(DesignTest, DraggingCableIsDashedSixOnFourOffFromItsStart) {
    show([&] { DSCableView(ui::Vec2{100, 300}, ui::Vec2{400, 300}, DSCableStyle::dragging); });
    const Color accent = theme.colors().accent;
    // A level cable: its dashes are the x spans of the line's solid triangles, joined where they touch.
    std::vector<std::pair<float, float>> spans;
    for (const auto& t : harness.triangles(u32(accent.withOpacity(0.7)))) {
        const float lo = std::min({t[0].x, t[1].x, t[2].x}), hi = std::max({t[0].x, t[1].x, t[2].x});
        if (hi - lo > 1e-3f) spans.emplace_back(lo, hi);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<float, float>> dashes;
    for (const auto& span : spans) {
        if (!dashes.empty() && span.first <= dashes.back().second + 0.01f)
            dashes.back().second = std::max(dashes.back().second, span.second);
        else
            dashes.push_back(span);
    }
    ASSERT_EQ(dashes.size(), 30u);  // 300 points of 6 on and 4 off
    for (size_t k = 0; k < dashes.size(); ++k) {
        EXPECT_NEAR(dashes[k].first, 100 + 10 * float(k), 0.05) << k;
        EXPECT_NEAR(dashes[k].second, 106 + 10 * float(k), 0.05) << k;
    }
    // The line is 2.5 wide (its solid core half a point narrower on each side), over the glow.
    const auto line = harness.colorBounds(u32(accent.withOpacity(0.7)));
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line[0].w - line[0].y + 1, 2.5, 0.01);
    EXPECT_TRUE(harness.drewColor(u32(accent.withOpacity(0.15))));
}

TEST_F(DesignTest, ClicksPassThroughCablesOfEveryStyle) {
    for (const DSCableStyle style : {DSCableStyle::established, DSCableStyle::dimmed, DSCableStyle::dragging}) {
        int runs = 0;
        show([&] {
            ImGui::SetCursorScreenPos(ImVec2(150, 280));
            DSButton("Below", DSButtonVariant::secondary, DSButtonSize::lg, std::nullopt, false, [&] { ++runs; });
            DSCableView(ui::Vec2{100, 300}, ui::Vec2{400, 300}, style);
        });
        harness.click(ImVec2(160, 300));  // on the cable's line
        EXPECT_EQ(runs, 1) << int(style);
        harness.moveMouse(ImVec2(161, 300));
        settle();
        EXPECT_TRUE(harness.drewColor(u32(theme.colors().surfaceHover))) << int(style);  // hovered through it
        harness.moveMouse(ImVec2(700, 800));
    }
}
