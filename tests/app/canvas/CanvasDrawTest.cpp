// What the canvas draws, read from the control table and the draw data over a real engine: card
// sizes and texts at two zooms, the token colours of selection, drop target, hints, the download
// ring and the pins, cables lit and dimmed by a drag with their solid core on the curve, the
// overlay of each gesture, the drop outline, the tour's hint beside its card, and the dot grid.
// Zooming from 0.2 to 3 bakes no font.
#include <gtest/gtest.h>

#include <cmath>

#include "app/canvas/CanvasPaint.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Fonts.h"
#include "tests/app/canvas/CanvasTestSupport.h"

using namespace canvastest;

namespace {

constexpr int64_t Waveform = 18;  // an audio-reactive generator

ImU32 ink(const Color& c, double opacity) { return canvas::ink(c, opacity); }

// Whether every vertex lies within `reach` of the cable's curve.
bool onCurve(const std::vector<std::array<ImVec2, 3>>& triangles, const canvas::Cable& cable, ImVec2 origin, float reach) {
    const auto points = cable.samples(400);
    for (const auto& triangle : triangles)
        for (const ImVec2& v : triangle) {
            double best = 1e9;
            for (const EditorPoint& p : points) best = std::min(best, std::hypot(v.x - origin.x - p.x, v.y - origin.y - p.y));
            if (best > reach) return false;
        }
    return true;
}

// The node's download as the model's watch would set it.
void setDownload(NodeEditorViewModel& vm, const std::string& id, float progress, bool paused) {
    vm.graph.nodes.modify([&](std::vector<NodeModel>& nodes) {
        for (auto& n : nodes)
            if (n.id == id) {
                n.downloadProgress = progress;
                n.downloadPaused = paused;
            }
    });
}

bool within(const ImVec4& bounds, const ui::Rect& r, float slack) {
    return bounds.x >= r.x - slack && bounds.y >= r.y - slack && bounds.z <= r.maxX() + slack && bounds.w <= r.maxY() + slack;
}

}  // namespace

TEST(CanvasDrawTest, CardsShowTheirSizesTextsAndTokenColours) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const ColorTokens& colors = canvas.theme.colors();
    ImGuiHarness& h = canvas.harness();
    const std::string fx = canvas.addEffect(Kaleidoscope, {300, 250});
    const std::string wave = canvas.addSource(Waveform, {750, 250});
    const std::string fb = canvas.addEffect(Feedback, {300, 550});
    canvas.settle();

    // At scale 1 and 0.5: 260 × 146 and 130 × 73, centred on the node; the name at 11·s.
    for (const double scale : {1.0, 0.5}) {
        vm.canvas.canvasScale.set(scale);
        canvas.settle();
        const auto card = control("node-Kaleidoscope");
        ASSERT_TRUE(card);
        EXPECT_NEAR(card->rect.w, 260 * scale, 0.01);
        EXPECT_NEAR(card->rect.h, 146 * scale, 0.01);
        EXPECT_NEAR(card->rect.center().x, 300 * scale, 0.01);
        EXPECT_FLOAT_EQ(canvas::scaledFont(canvas::CanvasText::nodeName, scale).size, float(11 * scale));
        EXPECT_TRUE(h.showsText("Kaleidoscope"));
        // The pins: 128·s beside the centre; the Feedback node's second output labelled "A".
        const auto input = control("pin-" + fx + "-in-0");
        ASSERT_TRUE(input);
        EXPECT_NEAR(input->rect.center().x, (300 - 128) * scale, 0.01);
        EXPECT_NEAR(input->rect.w, 14 * scale, 0.01);
        EXPECT_EQ(control("pin-" + fb + "-out-10")->text, "A");
    }
    vm.canvas.canvasScale.set(1.0);
    canvas.settle();

    // The hints: an effect without a source, an audio-reactive source while audio is off.
    EXPECT_EQ(control("node-hint-" + fx)->text, "Connect a source");
    EXPECT_EQ(control("node-hint-" + wave)->text, "Enable audio from the menu bar");
    EXPECT_TRUE(h.showsText("Connect a source"));
    ui::UserDefaults::standard().setBool("showNodeHints", false);
    canvas.settle();
    EXPECT_FALSE(control("node-hint-" + fx));
    EXPECT_FALSE(h.showsText("Connect a source"));
    ui::UserDefaults::standard().setBool("showNodeHints", true);

    // Selected: the accent outline around the card, the footer's buttons; dropped on: the success
    // outline; inactive: the picture's grey at 40 %.
    const ui::Rect card = control("node-Kaleidoscope")->rect;
    // Unselected, the accent marks only the effects' status dots; selected, it outlines the card.
    const auto dots = h.colorBounds(ink(colors.accent, 1));
    EXPECT_TRUE(dots.empty() || dots[0].z - dots[0].x < card.w / 2);
    vm.graph.selectNode(fx);
    vm.canvas.dropHoverNodeId.set(fx);
    canvas.settle();
    ASSERT_TRUE(h.drewColor(ink(colors.accent, 1)));
    EXPECT_LE(h.colorBounds(ink(colors.accent, 1))[0].x, card.x + 3);
    EXPECT_GE(h.colorBounds(ink(colors.accent, 1))[0].z, card.maxX() - 3);
    ASSERT_TRUE(h.drewColor(ink(colors.success, 1)));
    EXPECT_TRUE(within(h.colorBounds(ink(colors.success, 1))[0], card, 3));
    EXPECT_TRUE(control("node-play-" + fx) && control("node-delete-" + fx));
    EXPECT_TRUE(control("node-Kaleidoscope")->selected);
    vm.canvas.dropHoverNodeId.set(std::nullopt);
    vm.graph.toggleNodeActive(fx);
    canvas.settle();
    EXPECT_TRUE(h.drewColor(ink(Color{0.15, 0.15, 0.15, 1}, 0.4)));

    // The download overlay: the percentage truncated, the arc in the accent, orange when paused.
    setDownload(vm, wave, 0.427f, false);
    canvas.frame();
    EXPECT_EQ(control("node-download-" + wave)->text, "42%");
    EXPECT_EQ(control("node-download-status-" + wave)->text, "Downloading...");
    EXPECT_TRUE(h.showsText("42%"));
    const Color orange = systemColor(SystemColor::orange, canvas.theme.colorScheme());
    EXPECT_FALSE(h.drewColor(ink(orange, 1)));
    setDownload(vm, wave, 0.427f, true);
    canvas.frame();
    EXPECT_EQ(control("node-download-status-" + wave)->text, "Paused");
    EXPECT_EQ(control("node-download-" + wave)->text, "42%");
    EXPECT_TRUE(h.drewColor(ink(orange, 1)));
}

TEST(CanvasDrawTest, CablesAreLitOrDimmedByADragAndTheirCoreLiesOnTheCurve) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const ColorTokens& colors = canvas.theme.colors();
    ImGuiHarness& h = canvas.harness();
    const std::string x = canvas.addEffect(Hsb, {250, 200});
    const std::string y = canvas.addEffect(Kaleidoscope, {700, 420});
    const std::string z = canvas.addSource(Plasma, {250, 550});
    canvas.connect(x, y);
    const auto cable = canvas::cableOf(vm.graph.connections->front(), *vm.canvas.pinPositions);
    ASSERT_TRUE(cable);

    // No drag: lit, glow 0.12 and core 0.8; the core's solid triangles within 1.25 points of the curve.
    EXPECT_TRUE(h.drewColor(ink(colors.accent, 0.12)));
    const auto core = h.triangles(ink(colors.accent, 0.8));
    ASSERT_FALSE(core.empty());
    EXPECT_TRUE(onCurve(core, *cable, ImVec2(0, 0), 1.25f + 0.5f));

    // A drag out of x's input: the cable touches no pin that may end it, so it dims to 0.3 and 0.05.
    h.moveMouse(canvas.pin(x, 0, false));
    h.mouseDown();
    h.moveMouse(ImVec2(500, 360));
    EXPECT_FALSE(h.drewColor(ink(colors.accent, 0.8)));
    EXPECT_TRUE(h.drewColor(ink(colors.accent, 0.05)));
    EXPECT_TRUE(onCurve(h.triangles(ink(colors.accent, 0.3)), *cable, ImVec2(0, 0), 1.75f));
    // The dragged cable: the accent at 0.7, dashed, free; snapped to z's output: the system green.
    EXPECT_TRUE(h.drewColor(ink(colors.accent, 0.7)));
    EXPECT_EQ(control("canvas-dragged-cable")->selected, false);
    const Color green = systemColor(SystemColor::green, canvas.theme.colorScheme());
    h.moveMouse(ImVec2(canvas.pin(z, 0, true).x + 6, canvas.pin(z, 0, true).y));
    EXPECT_TRUE(control("canvas-dragged-cable")->selected);
    EXPECT_TRUE(h.drewColor(ink(green, 0.9)));
    EXPECT_TRUE(h.drewColor(ink(green, 0.3))) << "the snap marker's halo";
    h.mouseUp();
    canvas.settle();
    EXPECT_FALSE(control("canvas-dragged-cable"));
    EXPECT_FALSE(h.drewColor(ink(green, 0.9)));

    // Selected: a 12-point accent band at 0.4 and a 4-point core over it, faded in over 0.1 s.
    const std::string xy = canvas::connectionAtPin(*vm.graph.connections, x, 0, true)->id;
    vm.graph.selectConnection(xy);
    canvas.settle();
    // (Joins of the wide band reach a little past its half width.)
    EXPECT_TRUE(onCurve(h.triangles(ink(colors.accent, 0.4)), *cable, ImVec2(0, 0), 8.f));
    EXPECT_TRUE(control("cable-" + xy)->selected);
    // The cable a drop would split: warning only, with the diamond where the effect would go.
    vm.canvas.dropHoverCableId.set(xy);
    vm.canvas.dropCableInsertionPoint.set(EditorPoint{480, 300});
    canvas.frame();
    EXPECT_TRUE(h.drewColor(ink(colors.warning, 0.9)));
    EXPECT_TRUE(h.drewColor(ink(colors.warning, 0.25)));
    const auto diamond = h.triangles(ink(colors.warning, 1));
    ASSERT_FALSE(diamond.empty());
    for (const auto& t : diamond)
        for (const ImVec2& v : t) EXPECT_LE(std::fabs(v.x - 480) + std::fabs(v.y - 300), 10.01f);
}

TEST(CanvasDrawTest, TheOverlayTheDropOutlineTheTourHintAndTheGrid) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const ColorTokens& colors = canvas.theme.colors();
    const ColorScheme scheme = canvas.theme.colorScheme();
    ImGuiHarness& h = canvas.harness();

    // The grid alone: a dot every 40 points, 3 points across at any zoom, none below 4-point cells.
    canvas.frame();
    const ImU32 dot = ink(colors.textTertiary, 0.3);
    EXPECT_EQ(h.triangles(dot).size(), 2u * 26 * 18);
    vm.canvas.canvasScale.set(2.0);
    canvas.frame();
    for (const auto& t : h.triangles(dot)) {
        const float w = std::max({t[0].x, t[1].x, t[2].x}) - std::min({t[0].x, t[1].x, t[2].x});
        EXPECT_FLOAT_EQ(w, 3.f);
    }
    vm.canvas.canvasScale.set(0.1);
    canvas.frame();
    EXPECT_TRUE(h.triangles(dot).empty());
    vm.canvas.canvasScale.set(1.0);

    const std::string src = canvas.addSource(Plasma, {250, 250});
    const std::string fx = canvas.addEffect(Kaleidoscope, {700, 250});
    // The rubber band: the control accent at 0.08 inside, the touched card outlined at 0.5.
    const Color controlAccent = systemColor(SystemColor::blue, scheme);
    h.moveMouse(ImVec2(950, 650));
    h.mouseDown();
    h.moveMouse(ImVec2(800, 300));
    EXPECT_TRUE(h.drewColor(ink(controlAccent, 0.08)));
    EXPECT_TRUE(h.drewColor(ink(controlAccent, 0.5)));
    EXPECT_TRUE(control("canvas-marquee"));
    h.mouseUp();
    canvas.frame();
    EXPECT_FALSE(h.drewColor(ink(controlAccent, 0.08)));
    // The cut line in orange.
    h.setModifiers(false, false, true);
    h.moveMouse(ImVec2(450, 600));
    h.mouseDown();
    h.moveMouse(ImVec2(480, 650));
    EXPECT_TRUE(h.drewColor(ink(systemColor(SystemColor::orange, scheme), 0.9)));
    h.mouseUp();
    h.setModifiers(false);

    // The drop outline fades in over 0.15 s.
    vm.canvas.isDropTargetActive.set(true);
    canvas.frame();
    ui::UiClock::advance(0.2);
    canvas.frame();
    EXPECT_TRUE(h.drewColor(ink(colors.accent, 0.6)));
    EXPECT_TRUE(control("canvas-drop-target"));
    vm.canvas.isDropTargetActive.set(false);
    canvas.frame();
    ui::UiClock::advance(0.2);
    canvas.frame();
    EXPECT_FALSE(h.drewColor(ink(colors.accent, 0.6)));

    // The tour's hint for the source while it is to be connected: 8 points right of the card,
    // centred on it (the effect moved well out of its way: a hint keeps clear of other cards).
    vm.canvas.moveNodeLocally(fx, 2000, 250);
    HelpGuideViewModel guide;
    guide.setViewModel(canvas.editor.vm);
    vm.panels.helpEnabled.set(true);
    canvas.tour = &guide;
    canvas.harness().frames(3);
    const auto hint = control("node-help-" + src);
    ASSERT_TRUE(hint);
    EXPECT_FALSE(control("node-help-" + fx));
    EXPECT_NEAR(hint->rect.x, 250 + 130 + 8, 1.0);
    EXPECT_NEAR(hint->rect.center().y, 250, 1.0);
    EXPECT_FALSE(hint->text.empty());
    // Near the canvas's right edge, or zoomed out, or in its bottom corner: beside the card, clear
    // of it, inside the canvas.
    const ui::Rect canvasArea{0, 0, 1000, 700};
    const struct {
        EditorPoint offset;
        double scale;
        const char* what;
    } places[] = {{{600, 0}, 1.0, "at the right edge"}, {{0, 0}, 0.5, "zoomed out"}, {{700, 400}, 1.0, "in the corner"}};
    for (const auto& place : places) {
        vm.canvas.canvasOffset.set(place.offset);
        vm.canvas.canvasScale.set(place.scale);
        canvas.harness().frames(3);
        const auto card = control("node-" + vm.graph.findNode(src)->name), shown = control("node-help-" + src);
        ASSERT_TRUE(card && shown) << place.what;
        const ui::Rect c = card->rect, r = shown->rect;
        EXPECT_TRUE(r.x >= canvasArea.x - 0.5f && r.maxX() <= canvasArea.maxX() + 0.5f && r.y >= canvasArea.y - 0.5f &&
                    r.maxY() <= canvasArea.maxY() + 0.5f)
            << place.what << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_TRUE(r.maxX() <= c.x - 7 || r.x >= c.maxX() + 7 || r.maxY() <= c.y - 7 || r.y >= c.maxY() + 7)
            << place.what << ": the hint covers its card";
    }
    vm.canvas.canvasOffset.set({0, 0});
    vm.canvas.canvasScale.set(1.0);
    canvas.tour = nullptr;
}

TEST(CanvasDrawTest, ZoomingFromAFifthToThreeTimesBakesNoFont) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const std::string fx = canvas.addEffect(Kaleidoscope, {400, 300});
    const std::string fb = canvas.addEffect(Feedback, {400, 600});
    vm.graph.selectNode(fx);
    canvas.settle();
    canvas.harness().frames(3);
    const uint64_t baked = ui::FontAtlas::shared().generation();
    canvas.harness().moveMouse(ImVec2(400, 300));
    for (int i = 0; i < 60; ++i) canvas.harness().scroll(-2);
    EXPECT_DOUBLE_EQ(*vm.canvas.canvasScale, 0.2);
    for (int i = 0; i < 120; ++i) canvas.harness().scroll(2);
    EXPECT_DOUBLE_EQ(*vm.canvas.canvasScale, 3.0);
    EXPECT_EQ(ui::FontAtlas::shared().generation(), baked);
}

// Over the tour's steps on the canvas, each hint stays clear of what it asks the user to reach:
// "Let's connect..." of the Effect's input, "Complete the connection" of the Source the cable
// starts from, "Create a Blend" of the card beside it (on its own side, inside the canvas).
TEST(CanvasDrawTest, EachTourHintKeepsClearOfTheCardsItPointsTheUserTo) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    // Near enough for a hint beside one card to reach the next.
    const std::string src = canvas.addSource(Plasma, {250, 250});
    const std::string fx = canvas.addEffect(Kaleidoscope, {600, 250});
    HelpGuideViewModel guide;
    guide.setViewModel(canvas.editor.vm);
    vm.panels.helpEnabled.set(true);
    canvas.tour = &guide;
    const auto overlaps = [](ui::Rect a, ui::Rect b) {
        return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
    };
    // The hint on `on`, clear of the cards (and pins) of `clearOf`.
    const auto expectClear = [&](const std::string& on, const std::vector<std::string>& clearOf, const char* what) {
        canvas.harness().frames(3);
        const auto hint = control("node-help-" + on);
        ASSERT_TRUE(hint) << what;
        for (const auto& id : clearOf) {
            const auto card = control("node-" + vm.graph.findNode(id)->name);
            ASSERT_TRUE(card) << what;
            EXPECT_FALSE(overlaps(hint->rect, card->rect)) << what << ": covers " << id << "'s card";
            for (const char* pin : {"-in-0", "-out-0"}) {
                if (const auto p = control("pin-" + id + pin)) {
                    EXPECT_FALSE(overlaps(hint->rect, p->rect)) << what << ": covers pin " << id << pin;
                }
            }
        }
        const auto own = control("node-" + vm.graph.findNode(on)->name);
        ASSERT_TRUE(own);
        EXPECT_FALSE(overlaps(hint->rect, own->rect)) << what << ": covers its own card";
    };
    expectClear(src, {fx}, "Let's connect");
    DragConnectionState drag;
    drag.fromNodeId = src;
    drag.fromIsOutput = true;
    drag.fromPosition = drag.currentPosition = {385, 250};
    vm.canvas.dragConnection.set(drag);
    expectClear(fx, {src}, "Complete the connection");
    vm.canvas.dragConnection.set(std::nullopt);
    canvas.connect(src, fx);
    const std::string second = canvas.addSource(Plasma, {950, 250});
    ASSERT_EQ(guide.currentStep(), HelpStep::blendViaOutputs);
    const auto candidates = guide.blendCandidateIds();
    ASSERT_FALSE(candidates.empty());
    std::vector<std::string> others;
    for (const auto& id : {src, fx, second})
        if (id != candidates[0]) others.push_back(id);
    expectClear(candidates[0], others, "Create a Blend");
    canvas.tour = nullptr;
}
