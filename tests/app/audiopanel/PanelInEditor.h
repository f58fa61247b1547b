#pragma once
// The audio panel over a real engine in the headless harness, driven by clicks on its controls,
// with the UI clock in the test's hands (each poll is a step of the clock). The engine's data root
// links the build's and adds an audio/ folder of sample tracks made with ffmpeg:
//   120Click.wav   clicks at 120 BPM over faint noise, 20 s
//   090Tone.flac   2 s of 1 kHz at amplitude 0.5
//   060Silence.wav 2 s of silence
//   100Low.wav, 100High.wav  2 s tones of 150 Hz and 5 kHz (far apart in the mel bands)
// Listed by name: Click 0, High 1, Low 2, Silence 3, Tone 4.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>

#include "app/audiopanel/AudioPanelView.h"
#include "app/audiopanel/TempoViews.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "platform/kit/ofUtils.h"
#include "tests/app/audiopanel/AudioPanelTestSupport.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Processes.h"

namespace audiopaneltest {

namespace fs = std::filesystem;

enum Track { Click = 0, High, Low, Silence, Tone };

// The sample tracks, made once per build folder (a failure leaves no folder behind).
inline fs::path sampleTracks() {
    const fs::path folder = veloran::test::buildDir() / "audiopanel-tracks";
    if (fs::exists(folder / "done")) return folder;
    const fs::path making = veloran::test::testRoot() / "tracks";
    fs::create_directories(making);
    const struct {
        const char* file;
        const char* expression;
        int seconds;
    } tracks[] = {
        {"120Click.wav", "0.9*exp(-mod(t,0.5)/0.004)*sin(2*PI*1000*t)*lt(mod(t,0.5),0.02)+0.004*(2*random(0)-1)", 20},
        {"090Tone.flac", "0.5*sin(2*PI*1000*t)", 2},
        {"060Silence.wav", "0", 2},
        {"100Low.wav", "0.5*sin(2*PI*150*t)", 2},
        {"100High.wav", "0.5*sin(2*PI*5000*t)", 2},
    };
    for (const auto& t : tracks) {
        const std::string source =
            std::string("aevalsrc='") + t.expression + "':s=44100:d=" + std::to_string(t.seconds);
        const int status = veloran::test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                               source, (making / t.file).string()},
                                              {}, making / "ffmpeg.log");
        if (status != 0) {
            ADD_FAILURE() << "ffmpeg could not make " << t.file << ": " << veloran::test::readFile(making / "ffmpeg.log");
            return {};
        }
    }
    std::ofstream(making / "done") << "made by the audio panel's tests\n";
    std::error_code error;
    fs::rename(making, folder, error);  // another test may have made them meanwhile: theirs stay
    return folder;
}

// Makes the engine read a data root of this test's own: the build's with the sample tracks. Only
// before the engine starts (the tracks are listed when its audio service is set up).
struct DataRootWithTracks {
    DataRootWithTracks() {
        if (VeloranEngine::shared().isInitialized()) return;  // the process's engine already has its root
        const fs::path tracks = sampleTracks();
        if (tracks.empty()) return;
        const fs::path root = veloran::test::testRoot() / "data";
        fs::create_directories(root);
        for (const auto& entry : fs::directory_iterator(ofGetDataPathRoot()))
            fs::create_symlink(fs::absolute(entry.path()), root / entry.path().filename());
        fs::create_directory_symlink(tracks, root / "audio");
        ofSetDataPathRoot(root.string() + "/");
    }
};

// The panel drawn over the top of a harness window of 1280 × 700 (room below for its menus).
struct PanelInEditor {
    static constexpr float Height = 300;

    PanelInEditor() {
        // What the engine says when onToggleAudio runs: the toggle has been carried out by then.
        view = std::make_unique<AudioPanelView>([this] { enabledAtToggle.push_back(engine().getAudioEnabled()); });
    }
    ~PanelInEditor() {
        editor.harness.draw = nullptr;
        view.reset();
    }
    // Call first (ASSERT_NO_FATAL_FAILURE): the engine runs, the model is set up, the panel shows.
    void start() {
        ASSERT_NO_FATAL_FAILURE(editor.start());
        editor.harness.draw = [this] {
            DSThemeScope scope(theme);
            ViewContext context = ViewContext::of(*editor.vm, theme);
            view->draw(ui::Rect{0, 0, 1280, Height}, context);
        };
        editor.harness.frame();
    }

    // One fast poll (and a frame that draws it).
    void fastPoll() {
        ui::UiClock::advance(AudioPanelView::FastInterval);
        editor.harness.frame();
    }
    // One slow poll (with one fast poll) and a frame.
    void slowPoll() {
        ui::UiClock::advance(AudioPanelView::SlowInterval);
        editor.harness.frame();
    }
    // Fast polls in step with real time, for `seconds`; `each` runs after every poll.
    void pollInRealTime(double seconds, const std::function<void()>& each = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::duration<double>(AudioPanelView::FastInterval));
            fastPoll();
            if (each) each();
        }
    }
    // Frames until the model's edits have reached the engine.
    void settle() {
        EXPECT_TRUE(editor.engine.framesUntil([&] { return editor.vm->isIdle(); }, 20)) << "an edit did not complete";
    }

    bool click(const std::string& id) {
        const auto c = control(id);
        if (!c) return false;
        editor.harness.click(centre(*c));
        return true;
    }
    // Clicks the slider's track at a fraction of its width.
    bool clickSlider(const std::string& id, float fraction) {
        const auto c = control(id);
        if (!c) return false;
        editor.harness.click(ImVec2(c->rect.x + std::min(fraction * c->rect.w, c->rect.w - 0.5f), c->rect.center().y));
        return true;
    }
    // Opens the menu picker and chooses the option with the text.
    bool choose(const std::string& id, const std::string& option) {
        if (!click(id)) return false;
        editor.harness.frame();
        const auto item = withText(option);
        if (!item || !editor.harness.popupOpen()) return false;
        editor.harness.click(centre(*item));
        return true;
    }
    // Clicks the segment (of a segmented picker) with the text.
    bool clickText(const std::string& text) {
        const auto c = withText(text);
        if (!c) return false;
        editor.harness.click(centre(*c));
        return true;
    }

    static VeloranEngine& engine() { return VeloranEngine::shared(); }
    static ExtendedAudioAnalysisSnapshot analysis() { return engine().getAudioAnalysis(); }

    DataRootWithTracks dataRoot;
    veloran::test::EditorInHarness editor{ImVec2(1280, 700)};
    ThemeManager theme;
    std::unique_ptr<AudioPanelView> view;
    std::vector<bool> enabledAtToggle;
};

}  // namespace audiopaneltest
