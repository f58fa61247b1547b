#pragma once
// The Full House generator: "Count" coloured trails wandering around the middle of the frame, each
// a chain of "Length" circles following a two-dimensional noise field a short stretch of time ahead
// of the present; the head is the largest and most opaque circle. Drawn on the processor; the
// program it loads is never bound.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "platform/kit/ofColor.h"

// The settings, from the kind's record, with a member per parameter.
class FullHouseSettings : public CatalogueSettings {
public:
    using CatalogueSettings::CatalogueSettings;

    std::shared_ptr<Parameter> count = tableParameter("Count");
    std::shared_ptr<WaveformOscillator> countOscillator = tableOscillator("Count");
    std::shared_ptr<Parameter> length = tableParameter("Length");
    std::shared_ptr<WaveformOscillator> lengthOscillator = tableOscillator("Length");
    std::shared_ptr<Parameter> speed = tableParameter("Speed");
    std::shared_ptr<WaveformOscillator> speedOscillator = tableOscillator("Speed");
};

class FullHouseShader : public Shader {
public:
    explicit FullHouseShader(FullHouseSettings* settings) : Shader(settings), typedSettings(settings) {}

    int type() override { return 79; }
    int inputCount() override { return 1; }
    // Loads "shaders/FullHouse" and appends 100 random seed pairs, each number in [0, 1000).
    void setup() override;
    bool drawsWithoutProgram() override { return true; }
    // Draws the trails of `circles` at the kit's elapsed time, centred on the frame, in as few
    // batches as the kit makes of consecutive shapes. Leaves the drawing style as it found it.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    struct Circle {
        float x, y;  // from the frame's centre
        float radius;
        ofColor color;
    };
    // The circles of every trail at an elapsed time, in drawing order. The trail count is "Count"
    // no greater than the seeds held; the circles per trail are "Length" rounded up, at most the
    // parameter's maximum; none when either is 0 or less (or not a number).
    std::vector<Circle> circles(float elapsed) const;

    FullHouseSettings* typedSettings;
    std::vector<std::pair<float, float>> seeds;
};
