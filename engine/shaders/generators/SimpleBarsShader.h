#pragma once
// The simple bars generator: a row of equal, evenly spaced bars in one colour, vertical or
// horizontal, each across the whole frame, drawn on the processor over a transparent background.
// Its panel can randomise the bars and the node's oscillators.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"

// The settings, from the kind's record, with a member per parameter.
class SimpleBarsSettings : public CatalogueSettings {
public:
    using CatalogueSettings::CatalogueSettings;

    std::shared_ptr<Parameter> vertical = tableParameter("Vertical");
    std::shared_ptr<Parameter> barCount = tableParameter("Bar Count");
    std::shared_ptr<WaveformOscillator> barCountOscillator = tableOscillator("Bar Count");
    std::shared_ptr<Parameter> barWidth = tableParameter("Bar Width");
    std::shared_ptr<WaveformOscillator> barWidthOscillator = tableOscillator("Bar Width");
    std::shared_ptr<Parameter> barSpacing = tableParameter("Bar Spacing");
    std::shared_ptr<WaveformOscillator> barSpacingOscillator = tableOscillator("Bar Spacing");
    std::shared_ptr<Parameter> fillColor = tableParameter("FillColor");
};

class SimpleBarsShader : public Shader {
public:
    explicit SimpleBarsShader(SimpleBarsSettings* settings) : Shader(settings), typedSettings(settings) {}

    int type() override { return 126; }
    int inputCount() override { return 1; }
    // Loads "shaders/SimpleBars", which the drawing never binds.
    void setup() override;
    bool drawsWithoutProgram() override { return true; }
    // Bar k (k = i - n/2 for i = 0..n-1, n = "Bar Count") starts k x (width + spacing) from the
    // frame's centre line. Leaves the drawing style as it found it.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    void randomizeBars();
    void randomizeOscillators();

    SimpleBarsSettings* typedSettings;
};
