#pragma once
// The panel's controls of the analysis: loudness release and scale under the loudness graph, the
// tempo controls under the beat indicator (mode, manual tempo, tap, nudge) and the frequency
// analysis controls (smoothing, release, scale). Each shows the last slow-polled snapshot and
// sends every change through the editor model's audio edits; the change shows at the next slow
// poll. What the controls are, what they show and what a press sends are plain functions and
// tables; the draws only draw.
#include <optional>
#include <string>
#include <vector>

#include "app/audiopanel/AudioPanelData.h"
#include "app/audiopanel/AudioPanelLayout.h"
#include "app/client/EditorCore.h"

class EditorAudio;

// A slider bound to a snapshot value and an audio edit.
struct AudioSlider {
    const char* id;
    const char* label;
    float lower, upper;
    const char* format;
    float ExtendedAudioAnalysisSnapshot::*value;
    EngineOp<float> send;

    // Sends the value the slider set.
    void set(EditorAudio& audio, float value) const;
    std::string valueText(const ExtendedAudioAnalysisSnapshot& snapshot) const;
};

struct LoudnessControlsView {
    // Release (0.01 to 1, "%.2f") and Scale (0.1 to 5, "%.1fx").
    static const std::vector<AudioSlider>& sliders();
    static void draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio);
};

struct BpmControlsView {
    enum class Button { minus, plus, tap, nudgeMinus, nudgePlus };
    struct ButtonRow {
        Button button;
        const char* id;
        const char* symbol;  // or null
        const char* title;   // or empty
    };
    static const std::vector<ButtonRow>& buttons();

    static BpmRows rows(const AudioControlData& data);
    // The mode picker's options (Auto, Manual, Link) and the one the snapshot selects.
    static std::vector<std::string> modeLabels();
    static int selectedMode(const ExtendedAudioAnalysisSnapshot& snapshot);
    static std::string nudgeText(const ExtendedAudioAnalysisSnapshot& snapshot);
    // The tempo slider: 1 to 300, sends each value.
    static const AudioSlider& tempoSlider();

    // What a press sends: the tempo one below or above the snapshot's (no limit of its own), a
    // tap, or a nudge of -0.1 or +0.1.
    static void perform(Button button, const AudioControlData& data, EditorAudio& audio);
    static void chooseMode(int index, EditorAudio& audio);

    static void draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio,
                     const AudioPanelMetrics& metrics);
};

struct FreqControlsView {
    static constexpr float PickerWidth = 150;
    static std::vector<std::string> smoothingLabels();
    static int selectedSmoothing(const ExtendedAudioAnalysisSnapshot& snapshot);
    static void chooseSmoothing(int index, EditorAudio& audio);
    // Release (0 to 2) and Scale (0.01 to 2), both "%.2f".
    static const std::vector<AudioSlider>& sliders();

    static void draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio);
};

// The frequency column's graph modes, in the order of the mode picker.
enum class FreqViewMode { bands, bars, waveform };
const char* freqViewModeName(FreqViewMode mode);
// "Bands", "Bars" or "Waveform"; none for any other text.
std::optional<FreqViewMode> freqViewModeNamed(const std::string& name);
