/*
 * Paints the audio panel each frame and keeps its polled data fresh. The first draw makes the
 * graph and control data and starts two main-queue timers that update them; after that, drawing
 * only reads those two objects, while edits go out through the EditorAudio handed down to the
 * control views. Each draw computes the layout anew from the area and the tempo controls' rows,
 * then paints the top bar, loudness, tempo and frequency inside nested clips. The destructor has
 * to cancel the timers, because their callbacks hold a bare pointer to the panel.
 */
#include "app/audiopanel/AudioPanelView.h"

#include "app/audiopanel/GraphViews.h"
#include "app/audiopanel/Placement.h"
#include "app/audiopanel/TempoViews.h"
#include "app/client/EditorAudio.h"
#include "app/design/DSControls.h"
#include "app/design/SystemColors.h"
#include "platform/ui/MainQueue.h"

namespace {

using audiopanel::maxOf;
using audiopanel::minOf;

// Only the rectangle's origin is used: the text is neither wrapped nor cut to its size, and the
// control is recorded over the measured text instead. The id is set first because it applies to
// the next control recorded.
void caption(const char* id, const char* text, ui::Rect rect, float size, const Color& color) {
    ImFont* font = ds::font(Font::system(size, FontWeight::semibold));
    ds::drawText(ImGui::GetWindowDrawList(), font, ImVec2(rect.x, rect.y), ds::u32(color), text);
    const ImVec2 extent = ds::textSize(font, text);
    ui::setNextControlId(id);
    ds::recordControl(minOf(rect), ImVec2(rect.x + extent.x, rect.y + extent.y), text, true);
}

// A separator is a filled rectangle, so its thickness is whatever width or height the layout gave
// it.
void line(ui::Rect rect, const Color& color) {
    ImGui::GetWindowDrawList()->AddRectFilled(minOf(rect), maxOf(rect), ds::u32(color));
}

}  // namespace

// The graph is drawn before the picker is asked, so a newly chosen mode shows from the next frame
// on.
void FrequencyColumnView::draw(const ThemeManager& theme, const AudioPanelLayout& layout, const AudioGraphData& graphs,
                               const AudioControlData& controls, EditorAudio& audio, const Color& backdrop) {
    const ColorScheme scheme = theme.colorScheme();
    const auto colour = [scheme](SystemColor c) { return systemColor(c, scheme); };
    const ui::Rect graph = layout.frequencyGraph;
    switch (viewMode) {
        case FreqViewMode::bands:
            audiograph::MultiLineScrollingGraphView{{{*graphs.lowsValues, colour(SystemColor::purple)},
                                                     {*graphs.midsValues, colour(SystemColor::yellow)},
                                                     {*graphs.highsValues, colour(SystemColor::green)}}}
                .draw(graph, backdrop);
            break;
        case FreqViewMode::bars:
            audiograph::BarChartView{*graphs.melSpectrum, colour(SystemColor::cyan)}.draw(graph, backdrop);
            break;
        case FreqViewMode::waveform:
            audiograph::WaveformGraphView{*graphs.waveform, colour(SystemColor::mint)}.draw(graph, backdrop);
            break;
    }
    ui::setNextControlId("audio-frequency-graph");
    ds::recordControl(minOf(graph), maxOf(graph), freqViewModeName(viewMode), true);

    // The picker works with positions in this list, and viewMode is cast to and from such a
    // position. The labels must therefore stay in the order of the FreqViewMode values.
    const std::vector<std::string> labels = {freqViewModeName(FreqViewMode::bands), freqViewModeName(FreqViewMode::bars),
                                             freqViewModeName(FreqViewMode::waveform)};
    const int chosen = audiopanel::drawPicker("audio-frequency-mode", layout.frequencyModePicker, labels, int(viewMode), true);
    // A negative result means nothing was picked in this frame, and the mode stays as it was.
    if (chosen >= 0) viewMode = FreqViewMode(chosen);
    FreqControlsView::draw(theme, layout.frequencyControls, controls, audio);
}

AudioPanelView::AudioPanelView(std::function<void()> onToggleAudio, std::optional<AudioReads> reads)
    : onToggleAudio_(std::move(onToggleAudio)), reads_(std::move(reads)) {}

AudioPanelView::~AudioPanelView() {
    // Dropping a handle leaves a timer running: cancel both.
    for (const auto& timer : {fastTimer_, slowTimer_})
        if (timer) timer->cancel();
}

void AudioPanelView::comeOnScreen(EditorAudio& audio) {
    // Reads given to the constructor take the place of the editor model's; both data objects share
    // the same set.
    const AudioReads reads = reads_ ? *reads_ : AudioReads::of(audio);
    graphs_ = std::make_unique<AudioGraphData>(reads);
    controls_ = std::make_unique<AudioControlData>(reads);
    // The controls show the engine's state at once, not a slow poll later.
    controls_->update();
    ui::MainQueue& queue = ui::MainQueue::shared();
    // Both callbacks dereference the data through `this`, so the objects are made before the
    // timers start and the timers are cancelled before the panel goes. The graphs get no update
    // here: their first one comes with the first fast tick.
    fastTimer_ = queue.schedule(FastInterval, true, [this](ui::Timer&) { graphs_->update(); });
    slowTimer_ = queue.schedule(SlowInterval, true, [this](ui::Timer&) { controls_->update(); });
}

void AudioPanelView::draw(ui::Rect area, ViewContext& context) {
    // The data pointers are null until this has run, so it must stay ahead of the dereferences
    // below.
    if (!graphs_) comeOnScreen(context.audio);
    const ThemeManager& theme = context.theme;
    DSThemeScope themeScope(context.theme);
    const ColorTokens& colors = theme.colors();
    const AudioPanelMetrics metrics = AudioPanelMetrics::of(theme);
    const AudioControlData& controls = *controls_;
    const AudioGraphData& graphs = *graphs_;
    // The number of tempo control rows depends on the polled state, so the layout can change
    // between frames even when the area does not.
    layout_ = AudioPanelLayout::of(area, metrics, BpmControlsView::rows(controls));
    const AudioPanelLayout& l = layout_;

    ImDrawList* list = ImGui::GetWindowDrawList();
    // Two clips are pushed in this method, and both must be popped at its end or they would go on
    // cutting whatever is drawn next in the window.
    ImGui::PushClipRect(minOf(area), maxOf(area), true);
    list->AddRectFilled(minOf(area), maxOf(area), ds::u32(colors.backgroundSecondary));
    line(l.topLine, colors.border);
    topBar_.draw(theme, l.topBar, controls, context.audio, onToggleAudio_);
    line(l.bottomLine, colors.border);
    // The columns stay below the top bar when the panel is too low for them.
    ImGui::PushClipRect(ImVec2(area.x, l.bottomLine.maxY()), maxOf(area), true);

    const Color& backdrop = colors.backgroundSecondary;
    const ColorScheme scheme = theme.colorScheme();
    // Loudness.
    caption("audio-caption-loudness", "Loudness", l.loudnessCaption, metrics.caption, colors.textSecondary);
    audiograph::ScrollingGraphView{*graphs.rmsValues, systemColor(SystemColor::green, scheme)}.draw(l.loudnessGraph,
                                                                                                   backdrop);
    ui::setNextControlId("audio-loudness-graph");
    ds::recordControl(minOf(l.loudnessGraph), maxOf(l.loudnessGraph), "", true);
    LoudnessControlsView::draw(theme, l.loudnessControls, controls, context.audio);
    line(l.firstSeparator, colors.border);

    // Tempo.
    caption("audio-caption-bpm", "BPM", l.tempoCaption, metrics.caption, colors.textSecondary);
    BeatIndicatorView::draw(l.beatIndicator, *graphs.beatFlash, *graphs.bpm, scheme, backdrop);
    // The overlay sits on the indicator's rectangle, so it is left out when the layout has no
    // height for the indicator.
    if (l.beatIndicator.h > 0) BpmOverlayView::draw(theme, l.beatIndicator, controls, context.audio);
    BpmControlsView::draw(theme, l.bpmControls, controls, context.audio, metrics);
    line(l.secondSeparator, colors.border);

    // Frequency.
    caption("audio-caption-frequency", "Frequency", l.frequencyCaption, metrics.caption, colors.textSecondary);
    frequency_.draw(theme, l, graphs, controls, context.audio, backdrop);
    ImGui::PopClipRect();
    ImGui::PopClipRect();
}
