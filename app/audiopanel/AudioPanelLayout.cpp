#include "app/audiopanel/AudioPanelLayout.h"

#include <algorithm>

#include "app/design/Theme.h"

namespace {

constexpr float ContentInsetX = 12, ContentInsetY = 8;
constexpr float TopBarInsetY = 6;
constexpr float ColumnGap = 6;    // inside the loudness and frequency columns
constexpr float ControlsGap = 4;  // between the rows of the tempo and loudness controls

// A column's pieces from the top, each a height, `gap` apart.
struct Stacked {
    float y;
    float gap;
    ui::Rect take(ui::Rect column, float height) {
        const ui::Rect piece{column.x, y, column.w, std::max(0.f, height)};
        y += piece.h + gap;
        return piece;
    }
};

}  // namespace

AudioPanelMetrics AudioPanelMetrics::of(const ThemeManager& theme) {
    const auto& type = theme.typography();
    const auto& sizing = theme.sizing();
    AudioPanelMetrics m;
    m.caption = float(type.captionSize);
    m.caption2 = float(type.captionSize - 1);
    m.pickerHeight = float(sizing.buttonHeightSm);
    m.buttonHeight = float(sizing.buttonHeightSm);
    // A slider's label row is as high as its value text with 4 of padding.
    m.labelledSlider = float(type.captionSize + 4 + theme.spacing().xs + sizing.sliderThumbSize);
    m.bareSlider = float(sizing.sliderThumbSize);
    return m;
}

float AudioPanelMetrics::topBarHeight() const {
    // The start button: its label padded 4 and 8, then 4 more of hit area all round.
    return 2 * TopBarInsetY + std::max({body + 16, pickerHeight, caption2 + 8});
}

float BpmRows::height(const AudioPanelMetrics& m) const {
    float h = m.buttonHeight;  // the nudge row
    if (manual) h += std::max(m.buttonHeight, m.bareSlider) + ControlsGap;
    if (modePicker) h += m.pickerHeight + ControlsGap;
    return h;
}

float AudioPanelLayout::graphHeightFor(float contentHeight) {
    return std::max(contentHeight - GraphAllowance, GraphMinimum);
}

AudioPanelLayout AudioPanelLayout::of(ui::Rect panel, const AudioPanelMetrics& m, BpmRows rows) {
    AudioPanelLayout l;
    const float barHeight = m.topBarHeight();
    l.topLine = {panel.x, panel.y, panel.w, 1};
    l.topBar = {panel.x, panel.y + 1, panel.w, barHeight};
    l.bottomLine = {panel.x, l.topBar.maxY(), panel.w, 1};
    const float top = l.bottomLine.maxY() + ContentInsetY;
    l.content = {panel.x + ContentInsetX, top, std::max(0.f, panel.w - 2 * ContentInsetX),
                 std::max(0.f, panel.maxY() - ContentInsetY - top)};
    const float H = l.content.h;
    const float G = graphHeightFor(H);
    l.graphHeight = G;

    // Three equal shares of what the separators and the spacing leave.
    const float share = std::max(0.f, (l.content.w - 2 - 4 * ColumnSpacing) / 3);
    float x = l.content.x;
    const auto next = [&](float width) {
        const ui::Rect r{x, l.content.y, width, H};
        x += width + ColumnSpacing;
        return r;
    };
    l.loudnessColumn = next(share);
    l.firstSeparator = next(1);
    l.tempoColumn = next(share);
    l.secondSeparator = next(1);
    l.frequencyColumn = next(share);

    // Loudness: caption, graph, two sliders; centred in the row.
    const float loudnessHeight = m.caption + ColumnGap + G + ColumnGap + 2 * m.labelledSlider + ControlsGap;
    Stacked loud{l.content.y + (H - loudnessHeight) / 2, ColumnGap};
    l.loudnessCaption = loud.take(l.loudnessColumn, m.caption);
    l.loudnessGraph = loud.take(l.loudnessColumn, G);
    l.loudnessControls = loud.take(l.loudnessColumn, 2 * m.labelledSlider + ControlsGap);
    l.loudnessColumn = {l.loudnessColumn.x, l.loudnessCaption.y, l.loudnessColumn.w, loudnessHeight};

    // Tempo: caption, the beat indicator in what is left, the controls at the bottom.
    Stacked tempo{l.content.y, m.stackSpacing};
    const float controls = rows.height(m);
    l.tempoCaption = tempo.take(l.tempoColumn, m.caption);
    l.beatIndicator = tempo.take(l.tempoColumn, H - m.caption - controls - 2 * m.stackSpacing);
    l.bpmControls = tempo.take(l.tempoColumn, controls);

    // Frequency: caption, graph, mode picker, the analysis controls; centred in the row.
    const float controlsRow = std::max(m.pickerHeight, m.labelledSlider);
    const float frequencyHeight = m.caption + G + m.pickerHeight + controlsRow + 3 * ColumnGap;
    Stacked freq{l.content.y + (H - frequencyHeight) / 2, ColumnGap};
    l.frequencyCaption = freq.take(l.frequencyColumn, m.caption);
    l.frequencyGraph = freq.take(l.frequencyColumn, G);
    l.frequencyModePicker = freq.take(l.frequencyColumn, m.pickerHeight);
    l.frequencyControls = freq.take(l.frequencyColumn, controlsRow);
    l.frequencyColumn = {l.frequencyColumn.x, l.frequencyCaption.y, l.frequencyColumn.w, frequencyHeight};
    return l;
}
