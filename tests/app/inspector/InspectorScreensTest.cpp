// The inspector in a real window over a real engine, written as pictures under <build>/screens
// with a contact sheet: a Feedback node with its picture and pad, each panel (oscillator, audio
// driver, MIDI), a node with texts, a switch and a pad in its list, optional effects unfolded, two
// nodes selected, and the light theme. The states are set up in the harness; the window draws the
// same view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/app/inspector/InspectorScreens.h"
#include "tests/app/inspector/InspectorTestSupport.h"
#include "tests/support/Screens.h"

using namespace inspectortest;
namespace fs = std::filesystem;

namespace {

constexpr int ShaderTypeWindows = 159;
constexpr float Width = 380, Height = 1000;

}  // namespace

TEST(InspectorScreensTest, WritesEachPanelPadAndSelectionInARealWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    Inspector inspector(ImVec2(Width, 2400));
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    InspectorWindow screen(inspector, "inspector", Width, Height);
    ASSERT_TRUE(screen.window);
    auto& window = screen.window;
    const auto shoot = [&](const std::string& name, float from) { screen.shoot(name, from); };
    const auto above = InspectorWindow::above;

    // A Feedback node fed by a generator: its picture, the pad above the list, its actions.
    const std::string generator = inspector.addSource(SourceTypeIsoFract);
    const std::string feedback = inspector.addShader(ShaderTypeFeedback);
    inspector.vm().graph.makeConnection(generator, feedback, 0, 0);
    inspector.idle();
    inspector.select(feedback);
    inspector.tick();
    shoot("feedback", 0);

    // The oscillator panel, running.
    const ParameterInfo mix = *inspector.parameterNamed("Feedback Mix");
    ASSERT_TRUE(inspector.click("osc-toggle-" + mix.id));
    shoot("oscillator", above("param-row-" + mix.id, 40));

    // An audio driver assigned, with its shift and scale.
    const ParameterInfo alpha = *inspector.parameterNamed("Feedback Alpha");
    const auto options = inspector.engine().await([](VeloranEngine& e) { return e.getAudioSourceEntries(); });
    if (!options.empty())
        inspector.engine().await([&](VeloranEngine& e) { e.setParameterDriver(alpha.id, options[1 % options.size()].name); });
    inspector.tick();
    ASSERT_TRUE(inspector.click("driver-toggle-" + alpha.id));
    shoot("audio-driver", above("param-row-" + alpha.id, 40));

    // MIDI: one row listening, the next one's panel not.
    const ParameterInfo key = *inspector.parameterNamed("Key Value");
    const ParameterInfo threshold = *inspector.parameterNamed("Key Threshold");
    ASSERT_TRUE(inspector.click("midi-toggle-" + threshold.id));
    inspector.settle();
    ASSERT_TRUE(inspector.click("midi-cancel-" + threshold.id));
    ASSERT_TRUE(inspector.click("midi-toggle-" + key.id));
    shoot("midi", above("param-row-" + key.id, 40));
    inspector.engine().await([](VeloranEngine& e) { e.stopMidiLearning(); });

    // Optional effects, one on and unfolded.
    ASSERT_TRUE(inspector.click("optional-effect-0"));
    inspector.idle();
    shoot("optional-effects", above("optional-effects-header", 120));

    // A value being typed into a row.
    const ParameterInfo delay = *inspector.parameterNamed("Delay Amount");
    ASSERT_TRUE(inspector.click("param-value-" + delay.id));
    inspector.harness().frames(2);
    inspector.harness().type("12.5");
    shoot("typed-value", above("param-row-" + delay.id, 200));
    inspector.harness().pressKey(ImGuiKey_Escape);

    // The light theme.
    inspector.theme.setColorScheme(ColorScheme::light);
    veloran::test::paintBackground(*window, inspector.theme);
    shoot("light", above("param-row-" + mix.id, 300));
    inspector.theme.setColorScheme(ColorScheme::dark);
    veloran::test::paintBackground(*window, inspector.theme);

    // Texts, a switch and the pad that stands for "X Position" and "Y Position" in the list.
    const std::string windows = inspector.show(ShaderTypeWindows);
    shoot("texts-and-list-pad", above("inspector-edit-shader-code", 60));

    // Two selected: the list of both.
    inspector.vm().graph.toggleNodeSelection(generator);
    inspector.idle();
    shoot("two-selected", 0);

    inspector.engine().await([&](VeloranEngine& e) { e.removeParameterDriver(alpha.id); });
    inspectortest::refreshContactSheet();
    EXPECT_TRUE(fs::exists(veloran::test::screensFolder() / "inspector-contact-sheet.png"));
}
