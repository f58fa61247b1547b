// The tour overlay: what each step shows and whether it takes clicks, the inspector card's
// placements (unmeasured, measured, clamped), and in the harness the cards' places, clicks that
// pass through to the canvas beneath, and the card buttons; then every step with a card in a real
// window under <build>/screens.
#include <gtest/gtest.h>

#include "app/shell/TourOverlay.h"
#include "app/client/HelpGuideViewModel.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"

namespace {

using Step = HelpStep;
using C = HelpOverlayContent;
using shelltest::graphFor;

// The table names all eleven steps. The contents are compared as listed, but the click rule is
// derived from the enum's order: with placeSource at 0 and completion at 10, actionButtonsTour is
// 8, so steps 8, 9 and 10 take clicks and 0 to 7 let them through. A step inserted in the enum
// moves that boundary, so it needs a row here too.
TEST(TourOverlayTest, ContentAndClicksByStep) {
    const std::pair<Step, C> table[] = {
        {Step::placeSource, C::arrowCard},      {Step::placeEffect, C::arrowCard},
        {Step::connectSourceToEffect, C::none}, {Step::placeSecondSource, C::arrowCard},
        {Step::blendViaOutputs, C::none},       {Step::openInspector, C::none},
        {Step::editBlendMode, C::inspectorCard}, {Step::editAlpha, C::inspectorCard},
        {Step::actionButtonsTour, C::commonActions}, {Step::shareHelp, C::sharing},
        {Step::completion, C::completion},
    };
    for (const auto& [step, content] : table) {
        EXPECT_EQ(helpOverlayContent(step), content) << int(step);
        EXPECT_EQ(helpOverlayTakesClicks(step), int(step) >= int(Step::actionButtonsTour)) << int(step);
    }
}

// The expected centres are relative to the overlay's own corner, not to the window, while the row
// is given in window coordinates. Horizontally the card keeps 8 from the right edge: 600 - 8 = 592
// while its width is unknown, and 600 - 8 - 150 = 442 once it is 300 wide. The row's x never
// enters into it.
TEST(TourOverlayTest, InspectorCardPlacements) {
    const ui::Rect frame{100, 50, 600, 450};  // W 600, H 450
    struct Case {
        const char* what;
        ui::Vec2 card;
        ui::Rect row;
        ui::Vec2 centre;
    };
    // Without a row the centre sits a third down, 450 / 3 = 150. With one it is the row's middle
    // less the frame's top: 350 + 12 - 50 = 312. A card 100 high is held between 8 + 50 = 58 and
    // 450 - 8 - 50 = 392, which catches the rows that give 7 and 442. At 500 high the limits
    // cross, 258 above 192, and 192 is expected.
    const Case cases[] = {
        {"unmeasured, no row", {0, 0}, {}, {592, 150}},
        {"measured, no row", {300, 100}, {}, {442, 150}},
        {"measured, a row", {300, 100}, {720, 350, 200, 24}, {442, 312}},
        {"a row near the top", {300, 100}, {720, 52, 200, 10}, {442, 58}},
        {"a row near the bottom", {300, 100}, {720, 480, 200, 24}, {442, 392}},
        {"a card taller than the overlay: the bottom limit wins", {300, 500}, {720, 300, 200, 24}, {442, 192}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::Vec2 at = inspectorCardCentre(frame, c.card, c.row);
        EXPECT_FLOAT_EQ(at.x, c.centre.x);
        EXPECT_FLOAT_EQ(at.y, c.centre.y);
    }
}

// Finds a control by its visible text and returns a copy of the first match, so the record stays
// valid when later frames change the table. Texts need not be unique in the table; the callers
// below use button labels.
std::optional<ui::ControlRecord> control(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text == text) return c;
    return std::nullopt;
}

// One guide, model and overlay go through all the steps in turn, so each pass also checks that the
// overlay leaves the previous card behind. The second half goes on from the same objects and walks
// the last three steps by their buttons alone.
TEST(TourOverlayTest, CardsStandInPlaceAndLetClicksThroughUntilTheLastSteps) {
    // Completion is stored in the user defaults and makes a new guide inactive, so a value left by
    // another test would hide every card. The key must go before the guide is constructed.
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1000, 700), ImVec2(1000, 700));
    auto vm = NodeEditorViewModel::create();
    vm->panels.helpEnabled.set(true);
    HelpGuideViewModel guide;
    guide.setViewModel(vm);
    HelpOverlayView overlay;
    ViewContext context = ViewContext::of(*vm, DSEnvironment::theme(), &guide);
    const ui::Rect frame{100, 50, 800, 600};
    int canvasClicks = 0;
    harness.draw = [&] {
        // The canvas beneath: one button over the whole column.
        ImGui::SetCursorScreenPos(ImVec2(frame.x, frame.y));
        // The button is submitted before the overlay in the same frame and covers the same
        // rectangle. Its counter therefore tells whether a click got past the overlay.
        if (ImGui::InvisibleButton("canvas", ImVec2(frame.w, frame.h))) ++canvasClicks;
        overlay.draw(frame, context);
    };
    // Moves the manual clock by 0.6 s over three frames. More than one frame is needed because a
    // card is placed by its measured size, which is not known before it has been drawn.
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            ui::UiClock::advance(0.2);
            harness.frame();
        }
    };
    for (const Step step : allHelpSteps) {
        SCOPED_TRACE(int(step));
        graphFor(*vm, guide, step);
        settle();
        const auto card = overlay.lastCardRect();
        // Fatal, because the rest of the pass reads the card through the optional and picks its
        // expectations by the same content value.
        ASSERT_EQ(card.has_value(), helpOverlayContent(step) != C::none);
        const int before = canvasClicks;
        // A step without a card is clicked at the middle of the frame, 100 + 400 and 50 + 300. The
        // canvas must count that click as well, since such steps take none.
        const ImVec2 inside = card ? ImVec2(card->center().x, card->center().y) : ImVec2(500, 350);
        harness.click(inside);
        EXPECT_EQ(canvasClicks - before, helpOverlayTakesClicks(step) ? 0 : 1) << "a click on the card";
        if (!card) continue;
        // The expected places are in window coordinates, with the frame spanning 100 to 900 across
        // and 50 to 650 down. Arrow cards centre on (300, 350), the inspector card ends at x 892
        // and centres on y 250, and the common actions card ends at (884, 586). The sharing and
        // completion cards fall to the default and centre on (500, 350).
        switch (helpOverlayContent(step)) {
        case C::arrowCard:
            EXPECT_NEAR(card->center().x, frame.x + 200, 1);
            EXPECT_NEAR(card->center().y, frame.y + frame.h / 2, 1);
            break;
        case C::inspectorCard:
            EXPECT_NEAR(card->maxX(), frame.maxX() - 8, 1) << "measured: the right edge 8 inside";
            EXPECT_NEAR(card->center().y, frame.y + frame.h / 3, 1);
            break;
        case C::commonActions:
            EXPECT_NEAR(card->maxX(), frame.maxX() - 16, 1);
            EXPECT_NEAR(card->maxY(), frame.maxY() - 64, 1);
            EXPECT_LE(card->w, 360);
            break;
        default:
            EXPECT_NEAR(card->center().x, frame.center().x, 1);
            EXPECT_NEAR(card->center().y, frame.center().y, 1);
        }
    }
    // The row reports its frame: the inspector card follows it.
    graphFor(*vm, guide, Step::editBlendMode);
    // The row's middle is 400 + 12 = 412. lastCardRect is in window coordinates, so unlike in the
    // placement table the frame's top is not subtracted.
    guide.inspectorTargetFrame.set({900, 400, 200, 24});
    settle();
    EXPECT_NEAR(overlay.lastCardRect()->center().y, 412, 1);

    // The buttons of the last steps move the tour on.
    graphFor(*vm, guide, Step::actionButtonsTour);
    settle();
    auto okay = control("Okay!");
    ASSERT_TRUE(okay);
    // From here on no step is set by hand: each click has to move the guide to the next step, and
    // settle then draws that step's card so that its button is in the control table.
    harness.click(ImVec2(okay->rect.center().x, okay->rect.center().y));
    EXPECT_TRUE(*guide.hasSeenActionButtons);
    EXPECT_EQ(guide.currentStep(), Step::shareHelp);
    settle();
    auto gotIt = control("Got it!");
    ASSERT_TRUE(gotIt);
    harness.click(ImVec2(gotIt->rect.center().x, gotIt->rect.center().y));
    EXPECT_EQ(guide.currentStep(), Step::completion);
    settle();
    auto letMeIn = control("Let me in!");
    ASSERT_TRUE(letMeIn);
    harness.click(ImVec2(letMeIn->rect.center().x, letMeIn->rect.center().y));
    EXPECT_TRUE(*guide.completed());
    EXPECT_FALSE(guide.isActive());
    // The overlay learns of the completion when it is drawn again, so one more frame has to pass
    // before its last card is gone.
    harness.frame();
    EXPECT_FALSE(overlay.lastCardRect().has_value());
    // The closure refers to locals declared after the harness, which are destroyed before it, so
    // it must not stay installed.
    harness.draw = nullptr;
    ui::UiClock::useSteady();
    // The last button stored the completion. Left in place, it would make the guides of later
    // tests start as completed.
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
}

TEST(TourOverlayTest, ScreenshotsOfEveryStepWithACard) {
    auto window = ui::UiWindow::create({"tour", "Tour", 1000, 700});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
    ui::UiClock::useManual(M_PI / 10);
    ThemeManager theme;
    veloran::test::paintBackground(*window, theme);
    auto vm = NodeEditorViewModel::create();
    vm->panels.helpEnabled.set(true);
    HelpGuideViewModel guide;
    guide.setViewModel(vm);
    HelpOverlayView overlay;
    ViewContext context = ViewContext::of(*vm, theme, &guide);
    window->draw = [&] {
        DSThemeScope scope(theme);
        overlay.draw({0, 0, 1000, 700}, context);
    };
    for (const Step step : allHelpSteps) {
        // Eight steps remain, so the pictures are numbered by step with gaps: 0, 1, 3, 6, 7, 8, 9
        // and 10.
        if (helpOverlayContent(step) == C::none) continue;
        graphFor(*vm, guide, step);
        for (int i = 0; i < 4; ++i) {
            ui::UiClock::advance(0.2);
            window->frame();
        }
        const auto file = veloran::test::screensFolder() / ("tour-step-" + std::to_string(int(step)) + ".png");
        EXPECT_TRUE(window->screenshot(file.string())) << file;
    }
    // The closure holds the overlay, the context and the theme by reference, and all of them go
    // before the window does.
    window->draw = nullptr;
    ui::UiClock::useSteady();
}

}  // namespace
