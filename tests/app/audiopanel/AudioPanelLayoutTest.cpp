// The audio panel without an engine (its reads made up by the test): where its pieces go at and
// between the height limits, the engine's values on the first frame, the tempo rows per mode and
// source, the overlay's buttons, the top bar's model, the listening dot's pulse, and the panel in
// the editor's frame: made when it shows, gone with its timers when it hides, empty when it comes
// back.
#include <gtest/gtest.h>

#include "app/audiopanel/AudioPanelView.h"
#include "app/audiopanel/TempoViews.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/audiopanel/AudioPanelTestSupport.h"
#include "tests/support/ImGuiHarness.h"

using namespace audiopaneltest;

namespace {

// The panel alone in a headless window, over made-up engine answers.
struct PanelAlone {
    // The member initializer sets the manual clock to 0 in a comma expression, before the harness
    // is built. As harness is the first member, nothing in this struct is made while the steady
    // clock still runs. With `top` and `height` a test chooses where the panel sits in the 1280 ×
    // 700 window.
    explicit PanelAlone(float height = 250, float top = 0)
        : harness((ui::UiClock::useManual(0.0), ImGuiHarness::FrontEnd{}), ImVec2(1280, 700), ImVec2(1280, 700)),
          height(height), top(top) {
        ui::MainQueue::shared().bindToCurrentThread();
        vm = NodeEditorViewModel::create();
        // The lambda looks up `view` when a frame is drawn, not when it is set here. The view is
        // null until show(), so a test must call show() before it asks the harness for a frame.
        harness.draw = [this] {
            DSThemeScope scope(theme);
            ViewContext context = ViewContext::of(*vm, theme);
            view->draw(ui::Rect{0, this->top, 1280, this->height}, context);
        };
    }
    // The order matters: first no frame can reach the view, then the view goes while the engine
    // its reads point to is still alive, then whatever is left in the shared queue is dropped. The
    // clock and the queue are shared by the process, so the next test would otherwise inherit
    // them.
    ~PanelAlone() {
        harness.draw = nullptr;
        view.reset();
        ui::MainQueue::shared().clear();
        ui::UiClock::useSteady();
    }
    // The view is made here and not in the constructor, so that a test can fill `engine` first and
    // see those values on the first frame.
    void show() {
        view = std::make_unique<AudioPanelView>(nullptr, engine.reads());
        harness.frame();
    }
    ImGuiHarness harness;
    float height, top;
    FakeEngine engine;
    ThemeManager theme;
    std::shared_ptr<NodeEditorViewModel> vm;
    std::unique_ptr<AudioPanelView> view;
};

}  // namespace

TEST(AudioPanelLayoutTest, TheGraphHeightAndTheColumnsAtAndBetweenTheHeightLimits) {
    // The rule is the content height less 100, but at least 40: 160 gives 60 and 342 gives 242,
    // while 130 would give 30 and 100 would give 0, so both are raised to 40.
    const struct {
        float content, graph;
    } graphs[] = {{130, 40}, {160, 60}, {100, 40}, {342, 242}};
    for (const auto& g : graphs) EXPECT_EQ(AudioPanelLayout::graphHeightFor(g.content), g.graph) << g.content;

    const AudioPanelMetrics m = AudioPanelMetrics::of(ThemeManager());
    // The two height limits and one height between them. The panel starts at y = 500, so a piece
    // placed from the window's top instead of the panel's would fail.
    for (const float height : {150.f, 250.f, 400.f}) {
        SCOPED_TRACE(height);
        const AudioPanelLayout l = AudioPanelLayout::of(ui::Rect{0, 500, 1280, height}, m, BpmRows{true, false});
        // One point below the panel's top edge, which its top line takes.
        EXPECT_EQ(l.topBar.y, 501);
        EXPECT_EQ(l.content.y, l.bottomLine.maxY() + 8);
        // The same padding of 8 as above the content: at a height of 250 the content ends at 742.
        EXPECT_EQ(l.content.maxY(), 500 + height - 8);
        EXPECT_EQ(l.content.x, 12);
        EXPECT_EQ(l.graphHeight, std::max(l.content.h - 100, 40.f));
        EXPECT_EQ(l.loudnessGraph.h, l.graphHeight);
        EXPECT_EQ(l.frequencyGraph.h, l.graphHeight);
        // Three equal columns, 1-point lines between them, 12 between everything.
        EXPECT_FLOAT_EQ(l.loudnessColumn.w, (1256 - 2 - 48) / 3.f);
        // With 12 at either side, 1256 remain; two lines and four gaps of 12 leave 1206, so a
        // column is 402 wide. From the left: the first column spans 12 to 414, the first line
        // stands at 426, the tempo column spans 439 to 841, and the frequency column 866 to 1268.
        EXPECT_EQ(l.tempoColumn.w, l.loudnessColumn.w);
        EXPECT_EQ(l.frequencyColumn.w, l.loudnessColumn.w);
        EXPECT_FLOAT_EQ(l.firstSeparator.x, l.loudnessColumn.maxX() + 12);
        EXPECT_FLOAT_EQ(l.tempoColumn.x, l.firstSeparator.maxX() + 12);
        EXPECT_FLOAT_EQ(l.frequencyColumn.maxX(), 1268);
        // The loudness and frequency columns stand centred; the tempo column fills the height.
        EXPECT_NEAR(l.loudnessColumn.center().y, l.content.center().y, 0.01);
        EXPECT_NEAR(l.frequencyColumn.center().y, l.content.center().y, 0.01);
        EXPECT_EQ(l.tempoCaption.y, l.content.y);
        // The caption holds the top of the column and the controls its bottom, so the beat
        // indicator starts under the caption and gets the height between them. The check of the
        // manual row below depends on this.
        EXPECT_NEAR(l.bpmControls.maxY(), l.content.maxY(), 0.01);
        EXPECT_EQ(l.beatIndicator.y, l.tempoCaption.maxY() + m.stackSpacing);
    }
    // Between the limits the graphs grow one for one with the panel.
    const auto at = [&](float h) { return AudioPanelLayout::of(ui::Rect{0, 0, 1280, h}, m, BpmRows{}).graphHeight; };
    // Both heights must be above the point where the minimum of 40 takes over, or the difference
    // would be less than 50.
    EXPECT_EQ(at(300) - at(250), 50);
    EXPECT_EQ(at(150), 40) << "the minimum at the lower limit";
    // The manual row takes its height from the beat indicator.
    const float rest = AudioPanelLayout::of(ui::Rect{0, 0, 1280, 300}, m, BpmRows{true, false}).beatIndicator.h;
    const float manual = AudioPanelLayout::of(ui::Rect{0, 0, 1280, 300}, m, BpmRows{true, true}).beatIndicator.h;
    // The row is as high as the taller of its buttons and its slider, plus a gap of 4, and the
    // indicator shrinks by exactly that.
    EXPECT_EQ(rest - manual, std::max(m.buttonHeight, m.bareSlider) + 4);
}

TEST(AudioPanelLayoutTest, TheFirstFrameShowsTheEnginesValuesAndTheTempoRowsFollowModeAndSource) {
    PanelAlone panel;
    // The values are set before show() and differ from what a panel without an engine would
    // display, so a default left on the screen fails the checks below.
    panel.engine.snapshot.bpmMode = BpmMode::manual;
    panel.engine.snapshot.bpmNudge = -0.1f;
    panel.engine.snapshot.loudnessScale = 2.5f;
    panel.engine.snapshot.smoothingMode = SmoothingMode::none;
    panel.engine.snapshot.bpmLocked = true;
    panel.engine.sources = {{"system-audio-source", "System Audio", 2}};
    panel.engine.currentSourceId = "system-audio-source";
    panel.show();
    // Not the defaults: the panel read the engine before its first frame.
    EXPECT_EQ(textOf("audio-bpm-mode"), "Manual");
    EXPECT_EQ(textOf("audio-bpm-nudge-value"), "-0.10");
    EXPECT_EQ(textOf("audio-loudness-scale"), "2.5x");
    EXPECT_EQ(textOf("audio-smoothing"), "None");
    EXPECT_EQ(textOf("audio-source"), "System Audio");
    // The button names what a click would do, so a locked tempo reads "Unlock BPM"; the lock
    // itself shows in `selected`.
    EXPECT_EQ(textOf("audio-bpm-lock"), "Unlock BPM");
    EXPECT_TRUE(control("audio-bpm-lock")->selected);
    EXPECT_EQ(textOf("audio-frequency-graph"), "Bands") << "a new column starts with the bands";
    EXPECT_EQ(freqViewModeNamed("Waveform"), FreqViewMode::waveform);
    EXPECT_FALSE(freqViewModeNamed("waveform")) << "only the exact names";
    EXPECT_EQ(textOf("audio-bpm-value"), "120") << "the graphs' tempo before their first poll";

    // The two conditions are independent: the mode picker depends only on the source not being a
    // file, the manual row only on the mode being manual. Manual with a file therefore has the row
    // without the picker.
    const struct {
        BpmMode mode;
        bool file;
        bool picker, manual;
    } rows[] = {{BpmMode::auto_, false, true, false},
                {BpmMode::manual, false, true, true},
                {BpmMode::link, false, true, false},
                {BpmMode::manual, true, false, true},
                {BpmMode::auto_, true, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(EnumCases<BpmMode>::names[size_t(r.mode)]) + (r.file ? " with the sample track" : ""));
        panel.engine.snapshot.bpmMode = r.mode;
        panel.engine.fileState.isFileSource = r.file;
        // Mode and file state reach the panel with the slow poll, so the clock must move a whole
        // interval before the frame; without it the rows of the previous case would still be
        // drawn.
        ui::UiClock::advance(AudioPanelView::SlowInterval);
        panel.harness.frame();
        EXPECT_EQ(control("audio-bpm-mode").has_value(), r.picker);
        for (const char* id : {"audio-bpm-minus", "audio-bpm-slider", "audio-bpm-plus", "audio-bpm-tap"})
            EXPECT_EQ(control(id).has_value(), r.manual) << id;
        // The nudge controls stay in all five cases, unlike the manual row above.
        for (const char* id : {"audio-bpm-nudge-minus", "audio-bpm-nudge-value", "audio-bpm-nudge-plus"})
            EXPECT_TRUE(control(id)) << id;
        EXPECT_EQ(control("audio-play-pause").has_value(), r.file);
    }
}

TEST(AudioPanelLayoutTest, TheOverlayAndTheTopBarShowTheLastSlowPoll) {
    // The button helpers are pure functions of a snapshot, so they are checked without a view. The
    // empty snapshot counts as unlocked and enabled.
    ExtendedAudioAnalysisSnapshot s = ExtendedAudioAnalysisSnapshot::empty();
    EXPECT_STREQ(BpmOverlayView::lockButton(s).symbol, "lock.open");
    EXPECT_EQ(BpmOverlayView::lockButton(s).opacity, 0.4);
    EXPECT_STREQ(BpmOverlayView::pauseButton(s).symbol, "pause.fill");
    EXPECT_STREQ(BpmOverlayView::pauseButton(s).help, "Pause BPM");
    s.bpmLocked = true;
    s.bpmEnabled = false;
    EXPECT_STREQ(BpmOverlayView::lockButton(s).symbol, "lock.fill");
    EXPECT_EQ(BpmOverlayView::lockButton(s).opacity, 0.7);
    EXPECT_STREQ(BpmOverlayView::lockButton(s).help, "Unlock BPM");
    // The symbol shows the action and not the state: a tempo that is paused offers "play".
    EXPECT_STREQ(BpmOverlayView::pauseButton(s).symbol, "play.fill");
    EXPECT_STREQ(BpmOverlayView::pauseButton(s).help, "Resume BPM");

    FakeEngine engine;
    // reads() captures the engine by pointer, so later changes to `engine` are seen by the next
    // update(), and `engine` must outlive `data`. The model is built from `data` alone, hence the
    // update() before each new model.
    AudioControlData data(engine.reads());
    // The initial data: a green Start, no sources, Inactive, no transport.
    auto m = AudioPanelTopBar::model(data);
    EXPECT_EQ(m.startStopTitle, "Start");
    EXPECT_STREQ(m.startStopSymbol, "play.fill");
    EXPECT_EQ(m.tint, SystemColor::green);
    EXPECT_TRUE(m.sourceNames.empty());
    EXPECT_EQ(m.selectedSource, -1);
    EXPECT_EQ(m.badge, "Inactive");
    EXPECT_FALSE(m.transport);
    // Active with a selected id missing from the list: "Listening" without "via".
    engine.snapshot.audioActive = true;
    engine.sources = {{"mic-1", "Built-in", 0}};
    engine.currentSourceId = "gone";
    data.update();
    m = AudioPanelTopBar::model(data);
    EXPECT_EQ(m.badge, "Listening");
    EXPECT_FALSE(m.listeningVia);
    EXPECT_EQ(m.tint, SystemColor::red);
    // A file source with no tracks: transport without a track picker; index -1 matches no track.
    engine.fileState = {0.5f, true, 0.5f, 200, true, -1};
    data.update();
    m = AudioPanelTopBar::model(data);
    EXPECT_TRUE(m.transport);
    EXPECT_FALSE(m.trackPicker);
    EXPECT_STREQ(m.playPauseSymbol, "play.fill");
    // Progress times duration: 0.5 of 200 s is 100 s, or 1:40, and the whole is 3:20.
    EXPECT_EQ(m.elapsed, "1:40");
    EXPECT_EQ(m.total, "3:20");
    engine.tracks = {{"Click", "a", 120, 0}};
    data.update();
    m = AudioPanelTopBar::model(data);
    // The picker depends on there being tracks, not on one being selected: with one track and
    // index -1 it appears with no selection.
    EXPECT_TRUE(m.trackPicker);
    EXPECT_EQ(m.selectedTrack, -1);
    // The elapsed time is a product with the duration, so a NaN here spoils both times; both must
    // fall back to "0:00".
    engine.fileState.totalDuration = std::nanf("");
    data.update();
    EXPECT_EQ(AudioPanelTopBar::model(data).total, "0:00");
    EXPECT_EQ(AudioPanelTopBar::model(data).elapsed, "0:00");
}

TEST(AudioPanelLayoutTest, TheListeningDotPulsesFromItsFirstAppearance) {
    // Starting at 10 instead of 0 shows that the pulse counts from start() and not from the
    // clock's zero.
    ui::UiClock::useManual(10.0);
    ListeningPulse pulse;
    pulse.start();
    // The opacity rises from 0.4 to 1.0 in 0.8 s and falls back in the next 0.8 s, passing 0.7
    // halfway. The last step, 2.4 s, is one full period of 1.6 s plus 0.8 s, so it is at the top
    // again.
    const struct {
        double at, opacity;
    } steps[] = {{0, 0.4}, {0.4, 0.7}, {0.8, 1.0}, {1.2, 0.7}, {1.6, 0.4}, {2.4, 1.0}};
    double now = 0;
    for (const auto& step : steps) {
        // The table holds times since the start, but advance() takes a step, so the time already
        // passed is subtracted: from 0.8 to 1.2 it moves 0.4.
        ui::UiClock::advance(step.at - now);
        now = step.at;
        EXPECT_NEAR(pulse.opacity(), step.opacity, 1e-3) << step.at;
    }
    ui::UiClock::useSteady();

    // In the bar: a new pulse each time the badge turns to "Listening".
    PanelAlone panel;
    panel.engine.snapshot.audioActive = true;
    panel.show();
    ASSERT_TRUE(panel.view);
    ui::UiClock::advance(0.8);
    panel.harness.frame();
    panel.engine.snapshot.audioActive = false;
    // The badge follows the slow poll, so each change of `audioActive` needs a whole interval and
    // a frame before its text is read.
    ui::UiClock::advance(AudioPanelView::SlowInterval);
    panel.harness.frame();
    EXPECT_EQ(textOf("audio-status"), "Inactive");
    panel.engine.snapshot.audioActive = true;
    ui::UiClock::advance(AudioPanelView::SlowInterval);
    panel.harness.frame();
    EXPECT_EQ(textOf("audio-status"), "Listening");
}

TEST(AudioPanelLayoutTest, InTheEditorThePanelComesWithItsPlaceAndGoesWithItsTimers) {
    // The inner block ends before the queue is cleared and the clock is set back, so the app, its
    // panel and the harness are gone by then.
    ui::UiClock::useManual(0.0);
    {
        ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
        VeloranApp app;
        app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
        app.viewModel->panels.showWelcomeScreen.set(false);
        DSThemeScope theme(app.themeManager);
        harness.draw = [&] { app.drawRoot(); };
        FakeEngine engine;
        // The editor owns the view; `made` only remembers the latest one. It is not reset when the
        // panel hides, so it may be dereferenced only while the editor holds that view.
        AudioPanelView* made = nullptr;
        app.editor().setViewMaker(EditorPlace::audioPanel, [&] {
            auto view = std::make_unique<AudioPanelView>(nullptr, engine.reads());
            made = view.get();
            return std::unique_ptr<View>(std::move(view));
        });
        NodeEditorViewModel& model = *app.viewModel;
        model.panels.showAudioPanel.set(true);
        harness.frame();
        ASSERT_EQ(app.editor().view(EditorPlace::audioPanel), made);
        EXPECT_TRUE(control("audio-start-stop"));
        // The 1 is the panel's top line, the 6 the space above the button inside the bar.
        EXPECT_EQ(control("audio-start-stop")->rect.y, control("audio-panel")->rect.y + 1 + 6)
            << "under the panel's top line, in the bar";
        // Each step makes one fast poll due and the frame runs it, adding one value to the
        // history. Exactly 5 also means that the frame which made the panel added none.
        for (int i = 0; i < 5; ++i) {
            ui::UiClock::advance(AudioPanelView::FastInterval);
            harness.frame();
        }
        EXPECT_EQ(made->graphs()->rmsValues->size(), 5u);

        model.panels.showAudioPanel.set(false);
        // This frame lets the editor notice the change and start moving the panel out; only the
        // frame after the 0.25 s removes it.
        harness.frame();
        ui::UiClock::advance(0.25);  // it moves out, then goes
        harness.frame();
        EXPECT_EQ(app.editor().view(EditorPlace::audioPanel), nullptr);
        // The count is taken after the view is gone. A timer still alive would read the engine in
        // one of the two later frames and raise it.
        const int reads = engine.analysisReads;
        ui::UiClock::advance(2);
        harness.frame();
        ui::UiClock::advance(2);
        harness.frame();
        EXPECT_EQ(engine.analysisReads, reads) << "no timer outlives the panel";

        model.panels.showAudioPanel.set(true);
        harness.frame();
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->graphs()->rmsValues->empty()) << "a new panel starts with empty histories";
        // The harness is declared before the app and so outlives it; its draw function refers to
        // the app and must go first.
        harness.draw = nullptr;
    }
    ui::MainQueue::shared().clear();
    ui::UiClock::useSteady();
}

TEST(AudioPanelLayoutTest, AtTheBottomOfTheWindowTheMenusOpenUpwards) {
    // The panel spans y = 450 to 700, the window's bottom edge, so a menu has no room below its
    // picker.
    PanelAlone panel(250, 450);
    panel.engine.sources = {{"system-audio-source", "System Audio", 2}, {"mic-1", "Built-in", 0}};
    panel.show();
    const auto picker = control("audio-smoothing");
    ASSERT_TRUE(picker);
    panel.harness.click(centre(*picker));
    // One more frame after the click, so that the popup is laid out and its options are in the
    // control table.
    panel.harness.frame();
    const auto popups = panel.harness.windowRects("##Popup_");
    ASSERT_EQ(popups.size(), 1u);
    // `w` is the popup's bottom edge and `y` its top edge, so the two checks keep it between the
    // window's top and the picker.
    EXPECT_LE(popups[0].w, picker->rect.y) << "above the picker, whole on the screen";
    EXPECT_GE(popups[0].y, 0);
    ASSERT_TRUE(withText("Peak Hold"));
    EXPECT_LE(withText("Peak Hold")->rect.maxY(), picker->rect.y);
}
