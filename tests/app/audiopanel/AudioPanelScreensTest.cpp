// The audio panel in a real window, written under <build>/screens with a contact sheet: silence,
// mid-flash in each frequency mode, a sample track, and both height limits. The engine's answers
// are made up here (the same every run); the panel polls them on its timers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/audiopanel/AudioPanelView.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/app/audiopanel/AudioPanelTestSupport.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"

using audiopaneltest::FakeEngine;

namespace {

// The window's name, which is also the key for looking up controls: the checks below pass it so
// that they read this window's controls and not those of another one.
constexpr const char* Window = "audio-panel-screens";

// A lively analysis at poll n: levels that rise and fall, a spectrum and a waveform.
ExtendedAudioAnalysisSnapshot lively(int n) {
    // The result depends on `n` alone, which keeps the pictures the same from run to run. The
    // levels swing at different rates and stay between 0 and 1: the lows, for example, between 0.2
    // and 0.9.
    ExtendedAudioAnalysisSnapshot s = ExtendedAudioAnalysisSnapshot::empty();
    const double t = n / 15.0;
    s.rms = float(0.45 + 0.3 * std::sin(t * 2.1) * std::sin(t * 0.7 + 1));
    s.lows = float(0.55 + 0.35 * std::sin(t * 3.0));
    s.mids = float(0.35 + 0.2 * std::sin(t * 1.7 + 2));
    s.highs = float(0.2 + 0.15 * std::sin(t * 5.3 + 1));
    s.bpm = 124.6f;
    // Integer division: the count goes up once in 7 polls, so polls 0 to 6 have 0 and poll 7 has
    // 1.
    s.beatCount = uint32_t(n / 7);
    s.audioActive = true;
    s.audioSourceType = AudioSourceType::system;
    // The bands fall off exponentially, from at most 0.85 in the first to about 0.06 in the last.
    for (int i = 0; i < 13; ++i) s.melSpectrum.push_back(float(0.85 * std::exp(-i * 0.22) * (0.8 + 0.2 * std::sin(t + i))));
    for (int i = 0; i < 256; ++i)
        s.waveform.push_back(float(0.6 * std::sin(i * 0.19 + t) + 0.25 * std::sin(i * 0.71 + 2 * t)));
    return s;
}

struct PanelWindow {
    explicit PanelWindow(int height) {
        window = ui::UiWindow::create({Window, "Audio panel", 1280, height});
        // If the window cannot be made, the view and the model stay null, so a test must check
        // `window` before it uses anything else.
        if (!window) return;
        ui::UiClock::useManual(0.0);
        ui::MainQueue::shared().bindToCurrentThread();
        engine.sources = {{"file-audio-source", "Sample Track", 1},
                          {"system-audio-source", "System Audio", 2},
                          {"mic-1", "Built-in Microphone", 0}};
        engine.currentSourceId = "system-audio-source";
        vm = NodeEditorViewModel::create();
        view = std::make_unique<AudioPanelView>(nullptr, engine.reads());
        veloran::test::paintBackground(*window, theme);
        // `height` is a constructor parameter and is copied into the lambda, which runs long after
        // the constructor has returned.
        window->draw = [this, height] {
            DSThemeScope scope(theme);
            ViewContext context = ViewContext::of(*vm, theme);
            view->draw(ui::Rect{0, 0, 1280, float(height)}, context);
        };
    }
    ~PanelWindow() {
        // The window may be null here after a failed start. Otherwise its draw function goes
        // before the view that it uses.
        if (window) window->draw = nullptr;
        view.reset();
        ui::MainQueue::shared().clear();
        ui::UiClock::useSteady();
    }
    // Polls as the panel's timers would, `count` fast polls long, each with the analysis of its
    // number; then a frame.
    void run(int count, int from = 0) {
        window->frame();
        for (int n = from; n < from + count; ++n) {
            // The snapshot is replaced before the clock moves, so the poll that falls due reads
            // the analysis with its own number. runDue() carries out the polls without drawing,
            // which fills the histories without a frame for each.
            engine.snapshot = lively(n);
            ui::UiClock::advance(AudioPanelView::FastInterval);
            ui::MainQueue::shared().runDue();
        }
        for (int i = 0; i < 3; ++i) window->frame();  // fonts baked
    }
    // The name must begin with "audio-panel-", or the contact sheet will not pick the picture up.
    bool shoot(const std::string& name) {
        return window->screenshot((veloran::test::screensFolder() / name).string());
    }

    std::shared_ptr<ui::UiWindow> window;
    FakeEngine engine;
    ThemeManager theme;
    std::shared_ptr<NodeEditorViewModel> vm;
    std::unique_ptr<AudioPanelView> view;
};

}  // namespace

TEST(AudioPanelScreensTest, SilenceMidFlashInEachModeASampleTrackAndBothHeightLimits) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    // The first window is the root of the shared OpenGL objects: it stays for all the pictures.
    const auto root = ui::UiWindow::create({"audio-panel-root", "Root", 64, 64, false});
    ASSERT_TRUE(root);
    {
        PanelWindow silence(250);
        ASSERT_TRUE(silence.window);
        silence.engine.snapshot = ExtendedAudioAnalysisSnapshot{};  // no current source: all zeros
        silence.engine.currentSourceId.reset();
        silence.window->frame();
        // The same stepping as in run(), written out because run() would replace the silent
        // snapshot with a lively one.
        for (int n = 0; n < 130; ++n) {
            ui::UiClock::advance(AudioPanelView::FastInterval);
            ui::MainQueue::shared().runDue();
        }
        for (int i = 0; i < 3; ++i) silence.window->frame();
        EXPECT_EQ(audiopaneltest::textOf("audio-bpm-value", Window), "0");
        EXPECT_EQ(audiopaneltest::textOf("audio-bpm-mode", Window), "Auto");
        EXPECT_EQ(audiopaneltest::textOf("audio-status", Window), "Inactive");
        EXPECT_TRUE(silence.shoot("audio-panel-silence.png"));
    }
    {
        PanelWindow panel(250);
        ASSERT_TRUE(panel.window);
        for (FreqViewMode mode : {FreqViewMode::bands, FreqViewMode::bars, FreqViewMode::waveform}) {
            // The one view is used for all three modes, so the mode is set on its column directly
            // and the histories carry on from picture to picture.
            panel.view->frequencyColumn().viewMode = mode;
            // The later modes start at poll 125 or beyond, moved on by 7 polls, one beat of
            // lively(), for each step in the mode's number.
            panel.run(125, mode == FreqViewMode::bands ? 0 : 125 + 7 * int(mode));
            // A beat, then one more poll: the flash at exp(-8/15), about 0.59.
            panel.engine.snapshot.beatCount += 1;
            // The first poll sees the higher beat count and sets the flash to 1; the second lets
            // it decay. run() cannot be used here, as it would overwrite the count just raised.
            for (int poll = 0; poll < 2; ++poll) {
                ui::UiClock::advance(AudioPanelView::FastInterval);
                ui::MainQueue::shared().runDue();
            }
            panel.window->frame();
            EXPECT_NEAR(*panel.view->graphs()->beatFlash, std::exp(-8.0 / 15), 1e-3);
            EXPECT_TRUE(panel.shoot(std::string("audio-panel-flash-") + freqViewModeName(mode) + ".png"));
        }
    }
    {
        PanelWindow track(250);
        ASSERT_TRUE(track.window);
        track.engine.currentSourceId = "file-audio-source";
        // 0.42 of 187 s is 78.54 s, shown as 1:18 with the fraction cut off, and 187 s is 3:07.
        // The last value, 1, selects the second track, "Deep House".
        track.engine.fileState = {0.8f, false, 0.42f, 187.f, true, 1};
        track.engine.tracks = {{"Click", "audio/120Click.wav", 120, 0}, {"Deep House", "audio/124Deep House.wav", 124, 1}};
        track.run(125);
        // A whole slow interval, so that the bar has surely taken in the file state and the tracks
        // before its texts are read.
        ui::UiClock::advance(AudioPanelView::SlowInterval);
        ui::MainQueue::shared().runDue();
        track.window->frame();
        EXPECT_EQ(audiopaneltest::textOf("audio-track", Window), "Deep House");
        EXPECT_EQ(audiopaneltest::textOf("audio-elapsed", Window), "1:18");
        EXPECT_EQ(audiopaneltest::textOf("audio-total", Window), "3:07");
        EXPECT_FALSE(audiopaneltest::control("audio-bpm-mode", Window)) << "no mode picker for the sample track";
        EXPECT_TRUE(track.shoot("audio-panel-sample-track.png"));
    }
    for (const int height : {150, 400}) {
        // A window gets its height when it is created, so each limit has a window and a panel of
        // its own.
        PanelWindow limit(height);
        ASSERT_TRUE(limit.window);
        limit.run(125);
        EXPECT_TRUE(limit.shoot("audio-panel-height-" + std::to_string(height) + ".png"));
    }
    // This comes last because the sheet is put together from the files in the folder at that
    // moment.
    audiopaneltest::writePanelContactSheet();
}
