#pragma once
// The audio panel under the editor: what the engine hears (loudness and band histories, the mel
// spectrum, the waveform, a beat indicator with the tempo) and the controls of the audio source,
// sample track, tempo, loudness and frequency analysis. It fills the editor's "audio-panel" place,
// made when the panel shows and destroyed when it hides.
//
// It learns the engine's state only by polling: when it comes on screen it reads the controls'
// state at once, then a fast timer (every 1/15 s) feeds the graphs and a slow one (every 1/3 s) the
// controls. Its controls send their changes through the editor model's audio edits and never
// write the polled data, so a change shows at the next slow poll. The timers go with the panel.
#include <functional>
#include <memory>
#include <optional>

#include "app/audiopanel/AudioPanelControls.h"
#include "app/audiopanel/AudioPanelData.h"
#include "app/audiopanel/AudioPanelLayout.h"
#include "app/audiopanel/AudioPanelTopBar.h"
#include "app/client/View.h"

namespace ui {
class Timer;
}

// The right-hand column: one of three graphs (bands, bars, waveform) chosen with its picker, and
// the frequency analysis controls. The mode is the column's own and starts at bands.
struct FrequencyColumnView {
    FreqViewMode viewMode = FreqViewMode::bands;
    void draw(const ThemeManager& theme, const AudioPanelLayout& layout, const AudioGraphData& graphs,
              const AudioControlData& controls, EditorAudio& audio, const Color& backdrop);
};

class AudioPanelView : public View {
public:
    static constexpr double FastInterval = 1.0 / 15;
    static constexpr double SlowInterval = 1.0 / 3;

    // onToggleAudio runs after the start/stop button's toggle has been carried out (and the
    // editor's isAudioActive follows the engine). Without reads the panel reads the editor
    // model's audio part.
    explicit AudioPanelView(std::function<void()> onToggleAudio = {}, std::optional<AudioReads> reads = std::nullopt);
    ~AudioPanelView() override;
    AudioPanelView(const AudioPanelView&) = delete;
    AudioPanelView& operator=(const AudioPanelView&) = delete;

    void draw(ui::Rect area, ViewContext& context) override;

    // The polled data and the column's mode; the data exists from the first draw on.
    const AudioGraphData* graphs() const { return graphs_.get(); }
    const AudioControlData* controls() const { return controls_.get(); }
    FrequencyColumnView& frequencyColumn() { return frequency_; }
    // The layout of the last draw.
    const AudioPanelLayout& layout() const { return layout_; }

private:
    void comeOnScreen(EditorAudio& audio);

    std::function<void()> onToggleAudio_;
    std::optional<AudioReads> reads_;
    std::unique_ptr<AudioGraphData> graphs_;
    std::unique_ptr<AudioControlData> controls_;
    std::shared_ptr<ui::Timer> fastTimer_, slowTimer_;
    AudioPanelTopBar topBar_;
    FrequencyColumnView frequency_;
    AudioPanelLayout layout_;
};
