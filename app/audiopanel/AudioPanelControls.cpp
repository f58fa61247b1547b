/*
 * Draws the loudness, tempo and frequency controls and turns what the user does with them into
 * audio edits. Each view's draw reads the polled snapshot, places its widgets by hand inside the
 * rectangle it gets, and passes changes to EditorAudio::edit with a pointer to an engine method.
 * The snapshot is not written here; new values come in with a later poll. Static tables bind
 * sliders and buttons to their ids, texts and actions, while pickers work with option indices that
 * chooseMode and chooseSmoothing map back to enum values.
 */
#include "app/audiopanel/AudioPanelControls.h"

#include <algorithm>
#include <cstdio>

#include "app/audiopanel/Placement.h"
#include "app/client/EditorAudio.h"
#include "app/design/DSControls.h"
#include "platform/ui/Symbols.h"

namespace {

using audiopanel::ItemArea;
using audiopanel::drawPicker;

constexpr float RowGap = 4;     // between the rows of the tempo controls, and in the nudge row
constexpr float ManualGap = 6;  // in the manual row
constexpr float NudgeValueWidth = 36;
constexpr float FreqGap = 8;

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Reads the value through the slider's member pointer, so one function serves all the tables. The
// slider's address goes along as the last argument and stays the same from frame to frame, because
// the tables are function-local statics.
void drawSlider(const ThemeManager& theme, const AudioSlider& slider, ui::Rect rect,
                const ExtendedAudioAnalysisSnapshot& snapshot, EditorAudio& audio, bool labelled) {
    audiopanel::drawSlider(
        theme, slider.id, rect, snapshot.*(slider.value), slider.lower, slider.upper,
        labelled ? std::optional<std::string>(slider.label) : std::nullopt, slider.format, slider.valueText(snapshot),
        [&](float next) { slider.set(audio, next); }, &slider);
}

// The width DSButton takes for a small button with this title and symbol.
float smallButtonWidth(const ThemeManager& theme, const std::string& title, const char* symbol) {
    // The tempo draw moves x on by this width instead of asking ImGui for the drawn item, so it
    // has to follow DSButton's own layout. The gap counts whenever there is a symbol, also with an
    // empty title.
    const float icon = symbol ? ds::textSize(ds::symbols(10), ui::symbolText(symbol)).x : 0.f;
    const float gap = symbol ? float(theme.spacing().sm) : 0.f;
    const float text = ds::textSize(ds::font(theme.typography().captionFont()), title).x;
    return icon + gap + text + 2 * float(theme.spacing().md);
}

void drawButton(const BpmControlsView::ButtonRow& row, ImVec2 at, const AudioControlData& data, EditorAudio& audio) {
    ImGui::SetCursorScreenPos(at);
    // Four of the five buttons have the same empty title; the pushed id gives each its own ImGui
    // scope.
    ImGui::PushID(row.id);
    ui::setNextControlId(row.id);
    DSButton(row.title, DSButtonVariant::secondary, DSButtonSize::sm,
             row.symbol ? std::optional<std::string>(row.symbol) : std::nullopt, false,
             [&] { BpmControlsView::perform(row.button, data, audio); });
    ImGui::PopID();
}

// Uses the enum value as the row number, so buttons() must list its rows in the order of the
// Button enum.
const BpmControlsView::ButtonRow& rowOf(BpmControlsView::Button button) {
    return BpmControlsView::buttons()[size_t(button)];
}

template <class E>
std::vector<std::string> labelsOf() {
    std::vector<std::string> labels;
    for (const char* name : EnumCases<E>::names) labels.push_back(name);
    return labels;
}

// The position in EnumCases::all doubles as the picker option, so names and all must run in the
// same order. A value not listed gives the list's size, one past the last option.
template <class E>
int indexOf(E value) {
    const auto& all = EnumCases<E>::all;
    return int(std::find(all.begin(), all.end(), value) - all.begin());
}

}  // namespace

// Sends the value as it is: lower and upper go to the drawn slider and are not applied here.
void AudioSlider::set(EditorAudio& audio, float value) const { audio.edit(send, value); }

std::string AudioSlider::valueText(const ExtendedAudioAnalysisSnapshot& snapshot) const {
    return formatted(format, double(snapshot.*value));
}

// ---- Loudness

const std::vector<AudioSlider>& LoudnessControlsView::sliders() {
    static const std::vector<AudioSlider> table = {
        {"audio-loudness-release", "Release", 0.01f, 1.f, "%.2f", &ExtendedAudioAnalysisSnapshot::loudnessRelease,
         &VeloranEngine::setLoudnessRelease},
        {"audio-loudness-scale", "Scale", 0.1f, 5.f, "%.1fx", &ExtendedAudioAnalysisSnapshot::loudnessScale,
         &VeloranEngine::setLoudnessScale},
    };
    return table;
}

void LoudnessControlsView::draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data,
                                EditorAudio& audio) {
    const auto& rows = sliders();
    // Shares the height equally after taking out the gaps: 70 high with two rows gives (70 - 4) /
    // 2 = 33 each.
    const float height = (rect.h - RowGap * float(rows.size() - 1)) / float(rows.size());
    float y = rect.y;
    for (const AudioSlider& slider : rows) {
        drawSlider(theme, slider, ui::Rect{rect.x, y, rect.w, height}, *data.snapshot, audio, true);
        y += height + RowGap;
    }
}

// ---- Tempo

const std::vector<BpmControlsView::ButtonRow>& BpmControlsView::buttons() {
    static const std::vector<ButtonRow> table = {
        {Button::minus, "audio-bpm-minus", "minus", ""},
        {Button::plus, "audio-bpm-plus", "plus", ""},
        {Button::tap, "audio-bpm-tap", nullptr, "Tap"},
        {Button::nudgeMinus, "audio-bpm-nudge-minus", "minus", ""},
        {Button::nudgePlus, "audio-bpm-nudge-plus", "plus", ""},
    };
    return table;
}

// BpmRows::height adds up the same rows for the layout, so a row added to draw needs its height
// there too.
BpmRows BpmControlsView::rows(const AudioControlData& data) {
    return BpmRows{!data.fileState->isFileSource, data.snapshot->bpmMode == BpmMode::manual};
}

std::vector<std::string> BpmControlsView::modeLabels() { return labelsOf<BpmMode>(); }

int BpmControlsView::selectedMode(const ExtendedAudioAnalysisSnapshot& snapshot) { return indexOf(snapshot.bpmMode); }

std::string BpmControlsView::nudgeText(const ExtendedAudioAnalysisSnapshot& snapshot) {
    return formatted("%.2f", double(snapshot.bpmNudge));
}

const AudioSlider& BpmControlsView::tempoSlider() {
    static const AudioSlider slider{"audio-bpm-slider", "BPM", 1.f, 300.f, "%.0f", &ExtendedAudioAnalysisSnapshot::bpm,
                                    &VeloranEngine::setBpmValue};
    return slider;
}

// Minus and plus send an absolute tempo worked out from the last poll: at 120 they send 119 and
// 121. The nudge buttons send just the step, without reading the current nudge.
void BpmControlsView::perform(Button button, const AudioControlData& data, EditorAudio& audio) {
    const float bpm = data.snapshot->bpm;
    switch (button) {
        case Button::minus: audio.edit(&VeloranEngine::setBpmValue, bpm - 1); break;
        case Button::plus: audio.edit(&VeloranEngine::setBpmValue, bpm + 1); break;
        case Button::tap: audio.edit(&VeloranEngine::tapBpm); break;
        case Button::nudgeMinus: audio.edit(&VeloranEngine::nudgeBpm, -0.1f); break;
        case Button::nudgePlus: audio.edit(&VeloranEngine::nudgeBpm, 0.1f); break;
    }
}

// An index outside the list, such as a picker's negative result for no choice, sends nothing.
void BpmControlsView::chooseMode(int index, EditorAudio& audio) {
    const auto& all = EnumCases<BpmMode>::all;
    if (index >= 0 && index < int(all.size())) audio.edit(&VeloranEngine::setBpmMode, all[size_t(index)]);
}

void BpmControlsView::draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio,
                           const AudioPanelMetrics& metrics) {
    const ExtendedAudioAnalysisSnapshot& snapshot = *data.snapshot;
    // Fixed for the whole frame: a mode chosen in the picker below does not add or drop the manual
    // row until a poll brings it back in the snapshot.
    const BpmRows shown = rows(data);
    float y = rect.y;
    if (shown.modePicker) {
        const int chosen = drawPicker("audio-bpm-mode", ui::Rect{rect.x, y, rect.w, metrics.pickerHeight}, modeLabels(),
                                      selectedMode(snapshot), true);
        if (chosen >= 0) chooseMode(chosen, audio);
        y += metrics.pickerHeight + RowGap;
    }
    if (shown.manual) {
        // The row is as high as its tallest piece and the others are centred in it: with buttons
        // of 28 and a slider of 14, the slider starts 7 below y.
        const float h = std::max(metrics.buttonHeight, metrics.bareSlider);
        const float minusW = smallButtonWidth(theme, "", "minus"), plusW = smallButtonWidth(theme, "", "plus"),
                    tapW = smallButtonWidth(theme, "Tap", nullptr);
        // The slider takes what the three buttons and three gaps leave: 300 wide with buttons of
        // 30, 30 and 40 gives 300 - 100 - 18 = 182. In a narrow panel it stops at 0 rather than
        // going negative.
        const float sliderW = std::max(0.f, rect.w - minusW - plusW - tapW - 3 * ManualGap);
        float x = rect.x;
        drawButton(rowOf(Button::minus), ImVec2(x, y + (h - metrics.buttonHeight) / 2), data, audio);
        x += minusW + ManualGap;
        drawSlider(theme, tempoSlider(), ui::Rect{x, y + (h - metrics.bareSlider) / 2, sliderW, metrics.bareSlider},
                   snapshot, audio, false);
        x += sliderW + ManualGap;
        drawButton(rowOf(Button::plus), ImVec2(x, y + (h - metrics.buttonHeight) / 2), data, audio);
        x += plusW + ManualGap;
        drawButton(rowOf(Button::tap), ImVec2(x, y + (h - metrics.buttonHeight) / 2), data, audio);
        y += h + RowGap;
    }
    // The nudge row, left-aligned.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float h = metrics.buttonHeight;
    ImFont* caption2 = ds::font(Font::system(metrics.caption2, FontWeight::regular));
    ImFont* digits = ds::font(Font::mono(metrics.caption2, FontWeight::regular));
    float x = rect.x;
    const ImVec2 label = ds::textSize(caption2, "Nudge");
    const ImVec2 labelAt(x, y + (h - label.y) / 2);
    ds::drawText(list, caption2, labelAt, ds::u32(theme.colors().textSecondary), "Nudge");
    // Text put straight on the draw list is not an ImGui item, so its rectangle is recorded by
    // hand, under the id set just before.
    ui::setNextControlId("audio-bpm-nudge-label");
    ds::recordControl(labelAt, ImVec2(labelAt.x + label.x, labelAt.y + label.y), "Nudge", true);
    x += label.x + RowGap;
    drawButton(rowOf(Button::nudgeMinus), ImVec2(x, y), data, audio);
    x += smallButtonWidth(theme, "", "minus") + RowGap;
    const std::string nudge = nudgeText(snapshot);
    const ImVec2 size = ds::textSize(digits, nudge);
    // Centred in a cell of fixed width, so the plus button stays put when the number gets longer
    // or shorter: text 24 wide starts 6 into the 36. The recorded rectangle spans the whole cell.
    const ImVec2 valueAt(x + (NudgeValueWidth - size.x) / 2, y + (h - size.y) / 2);
    ds::drawText(list, digits, valueAt, ds::u32(theme.colors().textPrimary), nudge);
    ui::setNextControlId("audio-bpm-nudge-value");
    ds::recordControl(ImVec2(x, valueAt.y), ImVec2(x + NudgeValueWidth, valueAt.y + size.y), nudge, true);
    x += NudgeValueWidth + RowGap;
    drawButton(rowOf(Button::nudgePlus), ImVec2(x, y), data, audio);
}

// ---- Frequency analysis

std::vector<std::string> FreqControlsView::smoothingLabels() { return labelsOf<SmoothingMode>(); }

int FreqControlsView::selectedSmoothing(const ExtendedAudioAnalysisSnapshot& snapshot) {
    return indexOf(snapshot.smoothingMode);
}

void FreqControlsView::chooseSmoothing(int index, EditorAudio& audio) {
    const auto& all = EnumCases<SmoothingMode>::all;
    if (index >= 0 && index < int(all.size())) audio.edit(&VeloranEngine::setAudioSmoothingMode, all[size_t(index)]);
}

const std::vector<AudioSlider>& FreqControlsView::sliders() {
    static const std::vector<AudioSlider> table = {
        {"audio-freq-release", "Release", 0.f, 2.f, "%.2f", &ExtendedAudioAnalysisSnapshot::frequencyRelease,
         &VeloranEngine::setFrequencyRelease},
        {"audio-freq-scale", "Scale", 0.01f, 2.f, "%.2f", &ExtendedAudioAnalysisSnapshot::frequencyScale,
         &VeloranEngine::setFrequencyScale},
    };
    return table;
}

void FreqControlsView::draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data,
                            EditorAudio& audio) {
    const ExtendedAudioAnalysisSnapshot& snapshot = *data.snapshot;
    const AudioPanelMetrics metrics = AudioPanelMetrics::of(theme);
    const float pickerW = std::min(PickerWidth, rect.w);
    const int chosen =
        drawPicker("audio-smoothing", ui::Rect{rect.x, rect.y + (rect.h - metrics.pickerHeight) / 2, pickerW, metrics.pickerHeight},
                   smoothingLabels(), selectedSmoothing(snapshot), false);
    if (chosen >= 0) chooseSmoothing(chosen, audio);
    const auto& rows = sliders();
    // One gap goes before each slider, so there are as many gaps as sliders: 374 wide with a
    // picker of 150 gives (374 - 150 - 16) / 2 = 104.
    const float sliderW = std::max(0.f, (rect.w - pickerW - FreqGap * float(rows.size())) / float(rows.size()));
    float x = rect.x + pickerW + FreqGap;
    for (const AudioSlider& slider : rows) {
        drawSlider(theme, slider,
                   ui::Rect{x, rect.y + (rect.h - metrics.labelledSlider) / 2, sliderW, metrics.labelledSlider},
                   snapshot, audio, true);
        x += sliderW + FreqGap;
    }
}

// The names stand in the order of the enum, which indexes them unchecked; a new mode needs its
// name at the same place and an entry in the loop of freqViewModeNamed.
const char* freqViewModeName(FreqViewMode mode) {
    static const char* const names[] = {"Bands", "Bars", "Waveform"};
    return names[size_t(mode)];
}

// Compares with the names above, so the two directions cannot drift apart. The match is exact,
// including case.
std::optional<FreqViewMode> freqViewModeNamed(const std::string& name) {
    for (FreqViewMode mode : {FreqViewMode::bands, FreqViewMode::bars, FreqViewMode::waveform})
        if (name == freqViewModeName(mode)) return mode;
    return std::nullopt;
}
