#pragma once
// The audio graph generator: the live audio waveform as one smoothed line across an opaque black
// picture, with an optional wider outline under it. Drawn on the processor; loads no program and
// ignores its input frame.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"

// The settings, from the kind's record, with a member per parameter.
class AudioGraphSettings : public CatalogueSettings {
public:
    using CatalogueSettings::CatalogueSettings;

    std::shared_ptr<Parameter> thickness = tableParameter("Thickness");
    std::shared_ptr<WaveformOscillator> thicknessOscillator = tableOscillator("Thickness");
    std::shared_ptr<Parameter> amplitude = tableParameter("Amplitude");
    std::shared_ptr<WaveformOscillator> amplitudeOscillator = tableOscillator("Amplitude");
    std::shared_ptr<Parameter> yTranslate = tableParameter("Y Translate");
    std::shared_ptr<WaveformOscillator> yTranslateOscillator = tableOscillator("Y Translate");
    std::shared_ptr<Parameter> stroke = tableParameter("Stroke");
    std::shared_ptr<Parameter> strokeThickness = tableParameter("Stroke Thickness");
    std::shared_ptr<Parameter> color = tableParameter("Color");
    std::shared_ptr<Parameter> strokeColor = tableParameter("Stroke Color");
};

class AudioGraphShader : public Shader {
public:
    // Vertices of the line: one per waveform sample.
    static constexpr int PointCount = 256;

    explicit AudioGraphShader(AudioGraphSettings* settings) : Shader(settings), typedSettings(settings) {}

    int type() override { return 155; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    // Clears the canvas to opaque black and, when the current audio source has analysed at least
    // 256 waveform samples, draws them as a line (smoothed over 8 neighbours) around the zero line
    // at "Y Translate" of the height, "Amplitude" x half the height high. Leaves the drawing style
    // as it found it.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    AudioGraphSettings* typedSettings;
};
