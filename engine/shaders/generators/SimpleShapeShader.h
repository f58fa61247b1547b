#pragma once
// The simple shape generator: a square, triangle or circle with an outline, drawn on the processor
// over a flat background. It can be moved, scaled, coloured and spun, and its panel can randomise
// the shape and the node's oscillators. It loads no program.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"

// The settings, from the kind's record, with a member per parameter.
class SimpleShapeSettings : public CatalogueSettings {
public:
    using CatalogueSettings::CatalogueSettings;

    std::shared_ptr<Parameter> shape = tableParameter("Shape");
    std::shared_ptr<Parameter> scale = tableParameter("Scale");
    std::shared_ptr<Parameter> xPosition = tableParameter("X Position");
    std::shared_ptr<WaveformOscillator> xPositionOscillator = tableOscillator("X Position");
    std::shared_ptr<Parameter> yPosition = tableParameter("Y Position");
    std::shared_ptr<WaveformOscillator> yPositionOscillator = tableOscillator("Y Position");
    std::shared_ptr<Parameter> fillColor = tableParameter("FillColor");
    std::shared_ptr<Parameter> backgroundColor = tableParameter("Background Color");
    std::shared_ptr<Parameter> strokeColor = tableParameter("StrokeColor");
    std::shared_ptr<Parameter> strokeWidth = tableParameter("Stroke Width");
    std::shared_ptr<WaveformOscillator> strokeWidthOscillator = tableOscillator("Stroke Width");
    std::shared_ptr<Parameter> rotate = tableParameter("Rotate");
    std::shared_ptr<WaveformOscillator> rotateOscillator = tableOscillator("Rotate");
    std::shared_ptr<Parameter> autoRotate = tableParameter("Auto-Rotate");
    std::shared_ptr<WaveformOscillator> autoRotateOscillator = tableOscillator("Auto-Rotate");
};

class SimpleShapeShader : public Shader {
public:
    explicit SimpleShapeShader(SimpleShapeSettings* settings) : Shader(settings), typedSettings(settings) {}

    int type() override { return 123; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    // Clears the canvas to "Background Color", then draws the outline shape and the fill shape over
    // it, centred at the position (fractions of the frame's size) and turned by "Rotate" plus
    // 50 x "Auto-Rotate" degrees per second. Leaves the drawing style as it found it.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    // New random values for every parameter but "Background Color".
    void randomizeShape();
    void randomizeOscillators();

    SimpleShapeSettings* typedSettings;
};
