#pragma once
// The simple bars generator: a row of equal, evenly spaced bars in one colour, vertical or
// horizontal, each across the whole frame, drawn on the processor over a transparent background.
// Its panel can randomise the bars and the node's oscillators.
#include <memory>
#include <string>

#include "engine/graph/Shader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"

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
