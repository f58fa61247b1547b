#pragma once
// The Isofractal generator: an isometric fractal steered by "alpha", "beta", "gamma", "delta" and
// the global time.
#include <memory>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/IsoFractSettings.h"

class IsoFractShader : public Shader {
public:
    explicit IsoFractShader(IsoFractSettings* settings) : Shader(settings), isoFractSettings(settings) {}

    int type() override { return 91; }
    int inputCount() override { return 1; }
    void setup() override;
    // Renders into the canvas; when the canvas is not the node's output, the picture is copied into
    // the output too (allocated at the input's size on first use).
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    // Opaque when its program writes only alpha 1 over a frame of the canvas's size.
    Coverage canvasCoverage(const ofFbo& frame, const ofFbo& canvas) override;
    void drawSettings() override;

    IsoFractSettings* isoFractSettings;
};
