#pragma once
// Where the audio panel's pieces go, from the outside in: a border line, the top bar, another
// line, then the content padded 12 left and right and 8 top and bottom. With H the content's
// height the graphs are G = max(H - 100, 40) high. The content is a row of three columns of equal
// width (loudness, tempo, frequency) with a 1-point border line between them and 12 between
// everything; the loudness and frequency columns stand centred in the row, the tempo column fills
// its height and its beat indicator takes what its caption and controls leave.
#include "platform/ui/Geometry.h"

class ThemeManager;

// The heights the layout needs of the controls, in points (from the theme's tokens).
struct AudioPanelMetrics {
    float caption = 11;         // the caption font's size
    float caption2 = 10;        // the smaller caption
    float body = 13;            // the default font
    float pickerHeight = 28;    // a small picker
    float buttonHeight = 28;    // a small bordered button
    float labelledSlider = 33;  // a slider with its label row
    float bareSlider = 14;      // a slider's track alone
    float stackSpacing = 8;     // a stack's default spacing

    static AudioPanelMetrics of(const ThemeManager& theme);
    float topBarHeight() const;
};

// Which rows the tempo controls show: the mode picker unless the sample track is the source, the
// manual row in manual mode, the nudge row always.
struct BpmRows {
    bool modePicker = true;
    bool manual = false;
    float height(const AudioPanelMetrics& m) const;
};

struct AudioPanelLayout {
    static constexpr float GraphMinimum = 40;
    static constexpr float GraphAllowance = 100;
    static constexpr float ColumnSpacing = 12;

    ui::Rect topLine, topBar, bottomLine, content;
    float graphHeight = 0;  // G
    ui::Rect loudnessColumn, firstSeparator, tempoColumn, secondSeparator, frequencyColumn;
    ui::Rect loudnessCaption, loudnessGraph, loudnessControls;
    ui::Rect tempoCaption, beatIndicator, bpmControls;
    ui::Rect frequencyCaption, frequencyGraph, frequencyModePicker, frequencyControls;

    static float graphHeightFor(float contentHeight);
    static AudioPanelLayout of(ui::Rect panel, const AudioPanelMetrics& metrics, BpmRows rows);
};
