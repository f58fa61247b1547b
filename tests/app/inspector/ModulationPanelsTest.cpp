// The panels under a row and the inspector's own life, in the harness over a real engine: the
// oscillator panel (nothing sent as it opens, the engine's changes followed without being sent
// back), the audio driver assigned and removed, MIDI learned from a port
// of the run's JACK server, cancelled, stopped by hiding while another panel's learning is kept;
// optional effects switched elsewhere; the pad above the list following an oscillator; one refresh
// timer while the inspector is on screen; the guided tour's marks and its pointer's frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/inspector/OptionalEffects.h"
#include "app/inspector/ParameterControlView.h"
#include "app/inspector/PositionPads.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "tests/app/inspector/InspectorTestSupport.h"
#include "tests/engine/midi/MidiTestSupport.h"

using namespace inspectortest;

namespace {


// Clicks the control; true when the click sent nothing to the engine.
bool clickSendsNothing(Inspector& inspector, const std::string& id) {
    EXPECT_TRUE(inspector.idle());
    const uint64_t sent = inspector.vm().editsSent();
    EXPECT_TRUE(inspector.click(id)) << id;
    EXPECT_TRUE(inspector.idle());
    return inspector.vm().editsSent() == sent;
}
}  // namespace

TEST(ModulationPanelsTest, TheOscillatorPanelSendsOnlyWhatTheUserChanges) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ParameterInfo mix = *inspector.parameterNamed("Feedback Mix");
    const ParameterInfo alpha = *inspector.parameterNamed("Feedback Alpha");
    const auto engineMix = [&] { return *inspector.engineParameter(feedback, mix.id); };

    // An oscillator that runs already: opening its panel sends nothing.
    inspector.engine().await([id = mix.id](VeloranEngine& e) { e.setOscillatorEnabled(id, true); });
    inspector.tick();
    EXPECT_TRUE(clickSendsNothing(inspector, "osc-toggle-" + mix.id));
    inspector.settle();
    ASSERT_TRUE(control("osc-controls-" + mix.id));
    EXPECT_EQ(control("osc-waveshape-" + mix.id)->text, "Sine");
    EXPECT_FALSE(control("param-slider-" + mix.id)->enabled) << "the oscillator drives it";

    // The user's changes go at once: a wave shape, a frequency dragged to the end of its 0..12.
    ASSERT_TRUE(inspector.click("osc-waveshape-" + mix.id));
    inspector.harness().frame();
    ASSERT_TRUE(controlWithText("Moire"));
    inspector.harness().click(centre(*controlWithText("Moire")));
    inspector.idle();
    EXPECT_EQ(engineMix().oscillatorWaveShape, WaveShape::moireOscillation);
    const auto frequency = control("osc-frequency-" + mix.id)->rect;
    inspector.harness().drag(ImVec2(frequency.x + 10, frequency.maxY() - 4), ImVec2(frequency.maxX() + 40, frequency.maxY() - 4));
    inspector.idle();
    EXPECT_FLOAT_EQ(engineMix().oscillatorFrequency, 12.f);
    // The inspector's record has them without a read (the row and panel draw from it).
    EXPECT_EQ(inspector.parameterNamed(mix.name)->oscillatorWaveShape, WaveShape::moireOscillation);
    EXPECT_FLOAT_EQ(inspector.parameterNamed(mix.name)->oscillatorFrequency, 12.f);

    // The engine's own change shows in the panel and is not sent back.
    inspector.engine().await([id = mix.id](VeloranEngine& e) { e.setOscillatorMaxOutput(id, 0.4f); });
    ASSERT_TRUE(inspector.tickSendsNothing());
    EXPECT_FLOAT_EQ(inspector.parameterNamed(mix.name)->oscillatorMaxOutput, 0.4f);

    // The switch turns it off (the menu and sliders go, the preview shows it off).
    ASSERT_TRUE(inspector.click("osc-enable-" + mix.id));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_FALSE(engineMix().oscillatorEnabled);
    EXPECT_FALSE(control("osc-waveshape-" + mix.id));
    EXPECT_EQ(control("osc-preview-" + mix.id)->text, "Oscillator Off");
    EXPECT_TRUE(control("param-slider-" + mix.id)->enabled);

    // Another row's toggle whose oscillator is off turns it on; closing leaves it on.
    ASSERT_TRUE(inspector.click("osc-toggle-" + alpha.id));
    inspector.settle();
    EXPECT_TRUE(inspector.engineParameter(feedback, alpha.id)->oscillatorEnabled);
    EXPECT_FALSE(control("param-slider-" + alpha.id)->enabled);
    ASSERT_TRUE(inspector.click("osc-toggle-" + alpha.id));
    inspector.settle();
    EXPECT_FALSE(control("osc-controls-" + alpha.id));
    EXPECT_TRUE(inspector.engineParameter(feedback, alpha.id)->oscillatorEnabled);

    // Opening: MIDI closes the other two; the oscillator closes only the audio driver's.
    auto& modulation = inspector.view->row(alpha.id)->modulation;
    ASSERT_TRUE(inspector.click("driver-toggle-" + alpha.id));
    ASSERT_TRUE(inspector.click("midi-toggle-" + alpha.id));
    EXPECT_TRUE(modulation.showMidi && !modulation.showAudioDriver && !modulation.showOscillator);
    ASSERT_TRUE(inspector.click("osc-toggle-" + alpha.id));
    EXPECT_TRUE(modulation.showMidi && modulation.showOscillator);
    inspector.settle();
    inspector.engine().await([id = alpha.id](VeloranEngine& e) {
        e.stopMidiLearning();
        e.setOscillatorEnabled(id, false);
    });
}

TEST(ModulationPanelsTest, AnAudioDriverIsAssignedAndRemoved) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ParameterInfo alpha = *inspector.parameterNamed("Feedback Alpha");
    const auto options = inspector.engine().await([](VeloranEngine& e) { return e.getAudioSourceEntries(); });
    ASSERT_FALSE(options.empty()) << "the selected audio source offers no drivers";

    // The menu lists the selected source's drivers in the engine's order.
    ASSERT_TRUE(inspector.click("driver-toggle-" + alpha.id));
    inspector.settle();
    ASSERT_TRUE(control("driver-controls-" + alpha.id));
    ASSERT_TRUE(inspector.click("driver-assign-" + alpha.id));
    inspector.harness().frame();
    for (const auto& option : options)
        EXPECT_EQ(control("driver-option-" + alpha.id + "-" + std::to_string(option.index))->text, option.name);
    const AudioDriverOption chosen = options.back();
    ASSERT_TRUE(inspector.click("driver-option-" + alpha.id + "-" + std::to_string(chosen.index)));
    inspector.idle();
    inspector.tick();
    const auto assigned = *inspector.engineParameter(feedback, alpha.id);
    EXPECT_TRUE(assigned.hasDriver);
    EXPECT_EQ(assigned.driverName, chosen.name);
    EXPECT_EQ(control("driver-name-" + alpha.id)->text, chosen.name);
    EXPECT_EQ(control("driver-toggle-" + alpha.id)->text, "music.note.list");
    EXPECT_FALSE(control("param-slider-" + alpha.id)->enabled) << "a driver moves it";

    // Shift dragged to its end; a refresh shows what the engine has and sends nothing.
    const auto shift = control("driver-shift-" + alpha.id)->rect;
    inspector.harness().drag(ImVec2(shift.x + 10, shift.maxY() - 4), ImVec2(shift.maxX() + 40, shift.maxY() - 4));
    inspector.idle();
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, alpha.id)->driverShift, 1.f);
    EXPECT_FLOAT_EQ(inspector.parameterNamed(alpha.name)->driverShift, 1.f) << "the record has it without a read";
    EXPECT_TRUE(inspector.tickSendsNothing());

    // Removed: the unassigned layout at the next refresh.
    ASSERT_TRUE(inspector.click("driver-remove-" + alpha.id));
    inspector.idle();
    inspector.tick();
    EXPECT_FALSE(inspector.engineParameter(feedback, alpha.id)->hasDriver);
    EXPECT_TRUE(control("driver-assign-" + alpha.id));
    EXPECT_FALSE(control("driver-name-" + alpha.id));
}

TEST(ModulationPanelsTest, MidiIsLearnedFromAJackPortCancelledAndStoppedByHiding) {
    if (!miditest::waitForJack()) GTEST_SKIP() << "no JACK server answers (scripts/test.sh starts one)";
    ASSERT_TRUE(miditest::engineTakesJackMidi()) << miditest::JackMidiHint;
    miditest::JackSender knob("knob");
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    ASSERT_TRUE(inspector.engine().framesUntil(
        [&] {
            for (const auto& input : inspector.engine().await([](VeloranEngine& e) { return e.getMidiInputs(); }))
                if (input.name == knob.fullName() && input.isOpen) return true;
            return false;
        },
        20))
        << "the engine opened no input for " << knob.fullName();
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ParameterInfo alpha = *inspector.parameterNamed("Feedback Alpha");
    const ParameterInfo mix = *inspector.parameterNamed("Feedback Mix");
    const auto bound = [&](const ParameterInfo& p) { return inspector.engineParameter(feedback, p.id)->hasMidiBinding; };

    // Opened for an unbound parameter, the panel listens at once; the next control learned.
    ASSERT_TRUE(inspector.click("midi-toggle-" + alpha.id));
    inspector.settle();
    EXPECT_EQ(control("midi-listening-" + alpha.id)->text, "Listening for MIDI...");
    EXPECT_EQ(inspector.vm().edits.midiLearningParameterId(), alpha.id);
    ASSERT_TRUE(inspector.engine().framesUntil(
        [&] {
            knob.send({0xB0, 21, 100});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return bound(alpha);
        },
        20));
    inspector.tick();
    ASSERT_TRUE(control("midi-binding-" + alpha.id)) << "the refresh shows the binding";
    EXPECT_EQ(control("midi-binding-" + alpha.id)->text, "CC 21 \u00b7 Ch 1");
    EXPECT_FALSE(control("midi-listening-" + alpha.id));
    EXPECT_EQ(control("midi-toggle-" + alpha.id)->text, "pianokeys.inverse");

    // Cancel: the other row listens, then stops; the knob binds nothing.
    ASSERT_TRUE(inspector.click("midi-toggle-" + mix.id));
    inspector.settle();
    ASSERT_TRUE(control("midi-listening-" + mix.id));
    ASSERT_TRUE(inspector.click("midi-cancel-" + mix.id));
    inspector.idle();
    inspector.harness().frame();
    EXPECT_EQ(control("midi-title-" + mix.id)->text, "MIDI");
    knob.send({0xB0, 22, 100});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bound(mix));

    // Hiding a panel that listens stops it; hiding one whose learning another took over since
    // leaves the other learning. The row of "Feedback Mix" listens, then "Key Value"'s takes over.
    const ParameterInfo key = *inspector.parameterNamed("Key Value");
    ASSERT_TRUE(inspector.click("midi-learn-" + mix.id));
    inspector.idle();
    ASSERT_TRUE(inspector.click("midi-toggle-" + key.id));
    inspector.settle();
    EXPECT_EQ(inspector.vm().edits.midiLearningParameterId(), key.id);
    ASSERT_TRUE(inspector.click("midi-toggle-" + mix.id));  // hides the first panel
    inspector.settle();
    EXPECT_FALSE(control("midi-controls-" + mix.id));
    EXPECT_EQ(inspector.vm().edits.midiLearningParameterId(), key.id) << "the other panel keeps learning";
    ASSERT_TRUE(inspector.engine().framesUntil(
        [&] {
            knob.send({0xB0, 23, 100});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return bound(key);
        },
        20));
    EXPECT_FALSE(bound(mix));
    // The remove button: unbound, not listening.
    inspector.tick();
    ASSERT_TRUE(inspector.click("midi-remove-" + key.id));
    inspector.idle();
    inspector.harness().frame();
    EXPECT_FALSE(bound(key));
    EXPECT_TRUE(control("midi-learn-" + key.id));

    // The panel of a parameter that listens goes with the inspector: learning stops.
    ASSERT_TRUE(inspector.click("midi-learn-" + key.id));
    inspector.idle();
    inspector.view.reset();
    inspector.idle();
    EXPECT_EQ(inspector.vm().edits.midiLearningParameterId(), std::nullopt);
    knob.send({0xB0, 24, 100});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bound(key));
    inspector.engine().await([&](VeloranEngine& e) { e.removeMidiBinding(alpha.id); });
}

TEST(ModulationPanelsTest, OptionalEffectsSwitchedElsewhereAreNotFlippedBack) {
    Inspector inspector(ImVec2(380, 2400));  // tall enough to show the whole list
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.addShader(ShaderTypeFeedback);
    const std::string other = inspector.addShader(ShaderTypeBounce);
    inspector.select(feedback);
    inspector.tick();
    auto* section = inspector.view->optionalEffects();
    ASSERT_TRUE(section);
    ASSERT_GE(section->optionalShaders.size(), 3u);
    EXPECT_FALSE(control("optional-effects-disable-all")) << "none is on";
    const auto engineEffects = [&] {
        return inspector.engine().await([&](VeloranEngine& e) { return e.getOptionalShaders(feedback); });
    };

    // Switched on: on in the engine, its parameters unfolded, the disable-all button shown.
    ASSERT_TRUE(inspector.click("optional-effect-1"));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_TRUE(engineEffects()[1].enabled);
    EXPECT_EQ(section->expandedIndex, 1);
    EXPECT_TRUE(control("optional-effects-disable-all"));
    EXPECT_EQ(control("optional-effect-fold-1")->text, "chevron.up");

    // Effect 2 switched on elsewhere while the section still shows it off: the switch asks for
    // "on", so the engine keeps it on.
    inspector.engine().await([&](VeloranEngine& e) { e.toggleOptionalShader(feedback, 2); });
    EXPECT_FALSE(section->optionalShaders[2].enabled);
    ASSERT_TRUE(inspector.click("optional-effect-2"));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_TRUE(engineEffects()[2].enabled);
    EXPECT_TRUE(section->optionalShaders[2].enabled);
    EXPECT_EQ(section->expandedIndex, 2) << "switching one on unfolds it and folds the other";

    // Disable all: exactly those on go off, everything folds.
    ASSERT_TRUE(inspector.click("optional-effects-disable-all"));
    inspector.idle();
    inspector.harness().frames(2);
    for (const auto& effect : engineEffects()) EXPECT_FALSE(effect.enabled) << effect.name;
    EXPECT_EQ(section->expandedIndex, std::nullopt);

    // Another node selected: folded, its own list read.
    ASSERT_TRUE(inspector.click("optional-effect-0"));
    inspector.idle();
    inspector.select(other);
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_EQ(section->expandedIndex, std::nullopt);
    EXPECT_FALSE(control("optional-effects-disable-all"));
}

TEST(ModulationPanelsTest, ThePadAboveTheListFollowsAnOscillatorWithoutSendingItBack) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ParameterInfo x = *inspector.parameterNamed("X");  // -1 to 1
    inspector.engine().await([id = x.id](VeloranEngine& e) {
        e.setOscillatorMinOutput(id, -1);
        e.setOscillatorMaxOutput(id, 1);
        e.setOscillatorFrequency(id, 5);
        e.setOscillatorEnabled(id, true);
    });
    std::set<float> seen;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        ASSERT_TRUE(inspector.tickSendsNothing()) << "tick " << i;
        const float value = inspector.parameterNamed("X")->value;
        EXPECT_NEAR(inspector.view->sectionPad()->padX, (value + 1) / 2, 1e-5) << "tick " << i;
        seen.insert(inspector.view->sectionPad()->padX);
    }
    EXPECT_GT(seen.size(), 1u) << "the handle moved with the oscillator";
    inspector.engine().await([id = x.id](VeloranEngine& e) { e.setOscillatorEnabled(id, false); });
}

TEST(ModulationPanelsTest, OneRefreshTimerRunsWhileTheInspectorIsOnScreen) {
    ui::UiClock::useManual(0.0);
    VeloranApp app;  // the editor without an engine: the view's life is the place's
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    app.viewModel->panels.showWelcomeScreen.set(false);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    DSThemeScope theme(app.themeManager);
    harness.draw = [&] { app.drawRoot(); };
    const int before = ParameterInspectorView::runningTimers();
    harness.frame();
    EXPECT_EQ(ParameterInspectorView::runningTimers(), before);
    app.viewModel->graph.selectedNodeIds.set({"node"});
    harness.frames(3);
    EXPECT_EQ(ParameterInspectorView::runningTimers(), before + 1);
    EXPECT_TRUE(control("parameter-inspector"));
    app.viewModel->graph.selectedNodeIds.set({});
    harness.frames(2);
    EXPECT_EQ(ParameterInspectorView::runningTimers(), before) << "hidden: the timer stopped";
    app.viewModel->graph.selectedNodeIds.set({"node", "other"});
    harness.frames(2);
    EXPECT_EQ(ParameterInspectorView::runningTimers(), before + 1) << "shown again: a new one";
    harness.draw = nullptr;
    ui::UiClock::useSteady();
}

TEST(ModulationPanelsTest, TheToursMarksAndItsPointersFrame) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    HelpGuideViewModel guide;
    guide.setViewModel(inspector.editor.vm);
    guide.setCompleted(false);
    inspector.tour = &guide;
    const std::string first = inspector.addSource(SourceTypeIsoFract);
    const std::string second = inspector.addSource(SourceTypeIsoFract);
    inspector.vm().graph.blendNodes(first, second);
    ASSERT_TRUE(inspector.idle());
    std::string blend;
    for (const auto& n : *inspector.vm().graph.nodes)
        if (HelpGuideViewModel::isBlendNode(n)) blend = n.id;
    ASSERT_FALSE(blend.empty());
    inspector.vm().panels.helpEnabled.set(true);
    inspector.select(blend);
    ASSERT_TRUE(guide.isActive());
    inspector.tick();
    ASSERT_EQ(guide.currentStep(), HelpStep::editBlendMode);

    // The row the tour points at reports its frame.
    const ParameterInfo mode = *inspector.parameterNamed("Mode");
    EXPECT_EQ(*guide.inspectorTargetFrame, control("param-row-" + mode.id)->rect);

    // The mode changed from 0 to 3 marks its step at the next tick; back to 0 marks nothing more.
    inspector.engine().await([id = mode.id](VeloranEngine& e) { e.setParameterIntValue(id, 3); });
    inspector.tick();
    EXPECT_TRUE(*guide.hasEditedBlendMode);
    ASSERT_EQ(guide.currentStep(), HelpStep::editAlpha);
    const ParameterInfo strength = *inspector.parameterNamed("Main Input Strength");
    inspector.harness().frame();
    EXPECT_EQ(*guide.inspectorTargetFrame, control("param-row-" + strength.id)->rect);

    // The strength moved by 0.005 marks nothing; by 0.02 it does.
    const auto setStrength = [&](float v) {
        inspector.engine().await([id = strength.id, v](VeloranEngine& e) { e.setParameterValue(id, v); });
        inspector.tick();
    };
    setStrength(0.995f);
    EXPECT_FALSE(*guide.hasEditedAlpha);
    setStrength(0.98f);
    EXPECT_TRUE(*guide.hasEditedAlpha);
    inspector.tour = nullptr;
}
